#include "monitor/sample_cycle.h"

#include <QLocale>

#include "common/error.h"
#include "platform/settings.h"
#include "monitor/trace_control.h"

namespace sirol::monitor {

namespace {

QString describe(const std::exception& e)
{
    if (auto* err = dynamic_cast<const Error*>(&e)) return err->description();
    return QString::fromLocal8Bit(e.what());
}

// The separator the system's short format puts between its first two parts.
QChar separatorOf(const QString& format, QChar fallback)
{
    bool inField = false;
    for (QChar c : format) {
        if (c.isLetter()) {
            inField = true;
        } else if (inField && c != u'\'') {
            return c;
        }
    }
    return fallback;
}

std::vector<db::Value> firstRow(MonitorSession& s, const QString& sql)
{
    auto rows = s.rows(sql);
    if (rows.empty() || rows.front().empty()) throw Error(QStringLiteral("The query returned no row: %1").arg(sql));
    return rows.front();
}

}  // namespace

QString stampText(const QDateTime& t)
{
    const QLocale l = QLocale::system();
    const QChar d = separatorOf(l.dateFormat(QLocale::ShortFormat), u'/');
    const QChar c = separatorOf(l.timeFormat(QLocale::ShortFormat), u':');
    return t.toString(QStringLiteral("yy%1MM%1dd HH%2mm%2ss").arg(d, c));
}

QString clockText(const QDateTime& t)
{
    const QChar c = separatorOf(QLocale::system().timeFormat(QLocale::ShortFormat), u':');
    return t.toString(QStringLiteral("HH%1mm%1ss").arg(c));
}

float readPoolSize(MonitorSession& session)
{
    const db::Value v = firstRow(session, kPoolSizeQuery).front();
    const float mb = static_cast<float>(v.toDouble());
    if (!v.isNull() && mb > 0) return mb;
    // Automatic memory management leaves the parameter at 0: the pool is
    // what its parts add up to.
    const db::Value sum = firstRow(session, kPoolSumQuery).front();
    if (sum.isNull()) return kNoValue;
    return static_cast<float>(sum.toDouble());
}

SampleCycle::SampleCycle(MonitorState& state, MonitorSession& session, const OptionsLive& options, const SettingsStore& settings)
    : st_(state), session_(session), options_(options), settings_(settings)
{
}

SampleResult SampleCycle::sample(const QDateTime& now, bool beepOff)
{
    SampleResult out;
    out.clock = clockText(now);
    st_.ring.beginSample();
    const int slot = st_.ring.sample_slot;
    if (st_.shown(0)) sharedPool(slot, out);
    for (Ratio r : kRatios)
        if (st_.shown(graphOf(r))) ratio(r, slot, beepOff, out);
    if (st_.shown(5)) active(slot, out);
    out.counters = st_.ring;
    out.caption = captionAt(st_.ring);
    if (settings_.read(kOptionsSection, QStringLiteral("hr_trace")) == QStringLiteral("False")) {
        st_.sample_times[static_cast<size_t>(slot)] = stampText(now);
        if ((slot == 49 || slot == 100) && report) {
            try {
                report(now);
                out.reported = true;
            } catch (const std::exception& e) {
                out.errors << describe(e);
            }
        }
    }
    st_.ring.advance();
    return out;
}

void SampleCycle::sharedPool(int slot, SampleResult& out)
{
    const auto s = static_cast<size_t>(slot);
    try {
        const db::Value v = firstRow(session_, kFreeMemoryQuery).front();
        const SharedPoolSample p = sharedPoolSample(v.isNull() ? std::nan("") : v.toDouble(), st_.shared_pool_mb);
        st_.shared_free_mb[s] = v.isNull() ? kNoValue : p.freeMb;
        st_.y[0][s] = p.height;
    } catch (const std::exception& e) {
        st_.shared_free_mb[s] = kNoValue;
        st_.y[0][s] = kNoValue;
        out.errors << describe(e);
    }
}

void SampleCycle::ratio(Ratio r, int slot, bool beepOff, SampleResult& out)
{
    const auto s = static_cast<size_t>(slot);
    const int g = graphOf(r);
    std::optional<int> p;
    try {
        CounterStores::Reading now;
        if (r == Ratio::Buffer) {
            // Matched by name: the server gives the rows in no set order.
            for (const auto& row : session_.rows(ratioSpec(r).query)) {
                if (row.size() < 2) continue;
                const QString name = row[0].toString();
                const auto value = static_cast<std::int64_t>(row[1].toLongLong());
                if (name == u"physical reads") now.numerator += value;
                else if (name == u"db block gets" || name == u"consistent gets") now.denominator += value;
            }
        } else {
            const auto row = firstRow(session_, ratioSpec(r).query);
            if (row.size() < 2) throw Error(QStringLiteral("The query returned too few columns: %1").arg(ratioSpec(r).query));
            now = {row[0].toLongLong(), row[1].toLongLong()};
        }
        const CounterStores::Reading delta = st_.stores[static_cast<size_t>(r)].take(slot, now);
        p = ratioPercent(delta.numerator, delta.denominator, ratioSpec(r).factor);
    } catch (const std::exception& e) {
        out.errors << describe(e);
    }
    if (!p) {
        // No value: a gap in the graph, an empty report cell, no beep, no trace step.
        st_.y[static_cast<size_t>(g)][s] = kNoValue;
        return;
    }
    const float height = ratioHeight(r, *p);
    st_.y[static_cast<size_t>(g)][s] = height;
    const int shown = shownRatio(r, height);
    st_.current_ratio[static_cast<size_t>(r)] = shown;
    if (!beepOff && beepDue(r, shown)) beeper().beep();
    traceStep(r, shown, out);
}

void SampleCycle::active(int slot, SampleResult& out)
{
    const auto s = static_cast<size_t>(slot);
    try {
        const db::Value v = firstRow(session_, kActiveQuery).front();
        const int count = static_cast<int>(v.toLongLong());
        st_.active_count[s] = static_cast<float>(count);
        const ActiveSample a = activeSample(count, st_.active_max, localeDecimal());
        st_.y[5][s] = static_cast<float>(a.height);
        if (a.relabel) {
            out.activeLabels = a.labels;
            // Every slot against the new highest count, not only this pass's.
            for (size_t i = 0; i < kSlots; ++i)
                if (hasValue(st_.active_count[i])) st_.y[5][i] = static_cast<float>(activeHeight(static_cast<int>(st_.active_count[i]), st_.active_max));
        }
    } catch (const std::exception& e) {
        st_.active_count[s] = kNoValue;
        st_.y[5][s] = kNoValue;
        out.errors << describe(e);
    }
}

void SampleCycle::traceStep(Ratio r, int shown, SampleResult& out)
{
    if (settings_.read(kOptionsSection, QStringLiteral("ts_trace")) != QStringLiteral("False")) return;
    if (static_cast<int>(options_.chosenLevel()) != static_cast<int>(r)) return;
    const auto threshold = parseThreshold(settings_.read(kOptionsSection, thresholdKeys()[static_cast<size_t>(r)]));
    if (!threshold) return;  // a saved threshold that is no number decides nothing
    const TracePlan plan = planTrace(st_.traced, traceRequest(r, shown, *threshold), options_.traceEntries());
    for (const QString& entry : plan.malformed)
        out.errors << QStringLiteral("The trace entry \"%1\" names no session id and serial number.").arg(entry);
    for (const TraceCall& call : plan.calls) {
        try {
            session_.traceCall(call.on ? kTraceOn : kTraceOff, call.sid, call.serial);
            if (call.on) st_.traced.insert({call.sid, call.serial});
            else st_.traced.erase({call.sid, call.serial});
        } catch (const std::exception& e) {
            // One session that fails does not keep the others from switching;
            // one that cannot be switched off (it has ended) is not retried.
            if (!call.on) st_.traced.erase({call.sid, call.serial});
            out.errors << describe(e);
        }
    }
}

}  // namespace sirol::monitor
