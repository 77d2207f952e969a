#include "monitor/trace_control.h"

#include "monitor/monitor_settings.h"

namespace sirol::monitor {

TraceRequest traceRequest(Ratio r, int shown, int threshold)
{
    const bool on = ratioSpec(r).retries ? shown >= threshold : shown <= threshold;
    return on ? TraceRequest::On : TraceRequest::Off;
}

TracePlan planTrace(const TracedSet& traced, TraceRequest request, const QStringList& entries)
{
    TracePlan plan;
    if (request == TraceRequest::On) {
        if (!traced.empty()) return plan;
        for (const QString& entry : entries) {
            const auto target = parseSessionItem(entry);
            if (!target) {
                plan.malformed << entry;
                continue;
            }
            plan.calls.push_back({true, target->sid, target->serial});
        }
        return plan;
    }
    for (const auto& [sid, serial] : traced) plan.calls.push_back({false, sid, serial});
    return plan;
}

}  // namespace sirol::monitor
