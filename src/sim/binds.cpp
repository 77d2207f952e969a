// Bound parameters of the demo instance: Oracle values as SQLite binds.
#include "sim/binds.h"

#include <QDateTime>

#include <sqlite3.h>

#include "sim/stored_date.h"

namespace sirol::sim {

using db::BoundParam;
using db::Value;

namespace {

void bindText(sqlite3_stmt* st, int index, const QString& s)
{
    if (s.isEmpty()) {
        sqlite3_bind_null(st, index);  // Oracle: '' is NULL
        return;
    }
    const QByteArray utf8 = s.toUtf8();
    sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

QString dateText(const Value& v)
{
    if (v.kind() != Value::Kind::Date) return v.toString();
    if (!v.day().isValid()) return {};
    char text[32];
    return QString::fromLatin1(text, writeStoredDate(v.day(), v.time().isValid() ? v.time() : QTime(0, 0), text));
}

}  // namespace

void bind(sqlite3_stmt* st, int index, const BoundParam& p)
{
    const Value& v = p.value;
    if (v.isNull() || p.direction == db::ParamDirection::Output || p.direction == db::ParamDirection::ReturnValue) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (p.type) {
    case db::ParamType::Integer:
        sqlite3_bind_int64(st, index, v.toLongLong());
        return;
    case db::ParamType::Number: {
        const QString s = (v.kind() == Value::Kind::Number ? v.exact() : v.toString()).trimmed();
        bool ok = false;
        if (const long long n = s.toLongLong(&ok); ok) {
            sqlite3_bind_int64(st, index, n);
        } else if (const double d = s.toDouble(&ok); ok) {
            sqlite3_bind_double(st, index, d);
        } else {
            bindText(st, index, s);
        }
        return;
    }
    case db::ParamType::Date:
    case db::ParamType::String:
        bindText(st, index, dateText(v));
        return;
    }
}

}  // namespace sirol::sim
