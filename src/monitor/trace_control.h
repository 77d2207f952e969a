#pragma once

// Session trace on thresholds: whether a ratio figure asks for SQL trace on
// or off, and which calls a switch makes. The state is the set of sessions
// the monitor actually switched on; trace goes on only while that set is
// empty and off only to the sessions in it.

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "monitor/figures.h"

namespace sirol::monitor {

inline const QString kTraceOn = QStringLiteral("BEGIN sys.dbms_system.set_sql_trace_in_session(?,?,true); END;");
inline const QString kTraceOff = QStringLiteral("BEGIN sys.dbms_system.set_sql_trace_in_session(?,?,false); END;");

enum class TraceRequest { On, Off };
// Hit ratios ask for trace at or below their threshold, redo retries at or above.
TraceRequest traceRequest(Ratio r, int shown, int threshold);

struct TraceCall {
    bool on = false;
    QString sid, serial;
};

using TracedSet = std::set<std::pair<QString, QString>>;

struct TracePlan {
    std::vector<TraceCall> calls;
    QStringList malformed;  // entries whose sid and serial# are not whole numbers
};
TracePlan planTrace(const TracedSet& traced, TraceRequest request, const QStringList& entries);

}  // namespace sirol::monitor
