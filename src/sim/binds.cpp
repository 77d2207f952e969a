// Bound parameters of the demo instance: Oracle values as SQLite binds.
#include "sim/binds.h"

#include <QDateTime>
#include <QStringEncoder>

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
    // Encoded straight into memory SQLite takes over, rather than into a
    // buffer it would copy again.
    thread_local QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    char* text = static_cast<char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(utf8.requiredSpace(s.size())) + 1));
    if (!text) {
        const QByteArray copy = s.toUtf8();
        sqlite3_bind_text(st, index, copy.constData(), static_cast<int>(copy.size()), SQLITE_TRANSIENT);
        return;
    }
    const char* end = utf8.appendToBuffer(text, s);
    sqlite3_bind_text64(st, index, text, static_cast<sqlite3_uint64>(end - text), sqlite3_free, SQLITE_UTF8);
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
