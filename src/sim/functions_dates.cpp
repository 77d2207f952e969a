// Oracle's arithmetic on dates and decimals (+ and - as ORA_ADD, ORA_SUB),
// NEXT_DAY, EXTRACT, the session's SYS_CONTEXT('USERENV', ...) and the
// one-row check of scalar subqueries.
#include <charconv>
#include <cmath>
#include <limits>

#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include "sim/function_support.h"
#include "sim/functions.h"
#include "sim/functions_time.h"
#include "sim/session.h"

namespace sirol::sim {

namespace {

// Decimal places of the shortest text that reads back as d.
int placesOf(double d)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    const std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
    const size_t e = s.find('e');
    const std::string_view mantissa = s.substr(0, e);
    const size_t point = mantissa.find('.');
    int places = point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    if (e != std::string_view::npos) {
        int exp = 0;
        std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
        places -= exp;
    }
    return std::max(places, 0);
}

// A sum or difference of decimals as the decimal it is: 0.1 + 0.2 is 0.3.
double decimalResult(double r, double a, double b)
{
    const int places = std::max(placesOf(a), placesOf(b));
    if (places == 0 || places > 15 || !std::isfinite(r) || std::fabs(r) >= 1e15) return r;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", places, r);
    return std::strtod(buf, nullptr);
}

// A number operand: numbers as they are, texts converted as Oracle does.
std::optional<double> numberOf(sqlite3_value* v)
{
    if (isNumeric(v)) return sqlite3_value_double(v);
    bool ok = false;
    const double d = textOf(v).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

QDateTime plusDays(const QDateTime& dt, double days)
{
    return dt.addSecs(static_cast<qint64>(std::llround(days * 86400.0)));
}

void arithmetic(sqlite3_context* ctx, sqlite3_value** argv, int sign)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        const sqlite3_int64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        sqlite3_int64 r = 0;
        if (!(sign > 0 ? __builtin_add_overflow(a, b, &r) : __builtin_sub_overflow(a, b, &r))) return sqlite3_result_int64(ctx, r);
        return sqlite3_result_double(ctx, static_cast<double>(a) + sign * static_cast<double>(b));
    }
    if ((ta == SQLITE_TEXT || tb == SQLITE_TEXT) && timeArithmetic(ctx, argv, sign)) return;
    const auto da = ta == SQLITE_TEXT ? dateOf(argv[0]) : std::nullopt;
    const auto db = tb == SQLITE_TEXT ? dateOf(argv[1]) : std::nullopt;
    if (da && db) {
        if (sign > 0) return resultError(ctx, 975, "date + date not allowed");
        const double days = static_cast<double>(db->secsTo(*da)) / 86400.0;
        if (days == std::trunc(days)) return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(days));
        return sqlite3_result_double(ctx, days);
    }
    if (da || db) {
        const auto n = numberOf(da ? argv[1] : argv[0]);
        if (!n) return resultError(ctx, 1722, "invalid number");
        if (db && sign < 0) return resultError(ctx, 932, "inconsistent datatypes: expected NUMBER got DATE");
        return resultDate(ctx, plusDays(da ? *da : *db, sign * *n));
    }
    const auto a = numberOf(argv[0]), b = numberOf(argv[1]);
    if (!a || !b) return resultError(ctx, 1722, "invalid number");
    const double r = *a + sign * *b;
    if (r == std::trunc(r) && std::fabs(r) < 9e15) return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(r));
    sqlite3_result_double(ctx, decimalResult(r, *a, *b));
}

void fnAdd(sqlite3_context* ctx, int, sqlite3_value** argv) { arithmetic(ctx, argv, 1); }
void fnSub(sqlite3_context* ctx, int, sqlite3_value** argv) { arithmetic(ctx, argv, -1); }

// NEXT_DAY (date, day name): the first such weekday after the date.
void fnNextDay(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const auto dt = dateOf(argv[0]);
    if (!dt) return resultError(ctx, 1861, "literal does not match format string");
    const QString name = textOf(argv[1]).trimmed().toUpper();
    int weekday = -1;  // 0 = Sunday
    for (int k = 0; k < 7 && weekday < 0; ++k) {
        const QString day = QLatin1String(dayNames[k]);
        if (name.size() >= 3 && day.startsWith(name)) weekday = k;
    }
    if (weekday < 0) return resultError(ctx, 1846, "not a valid day of the week");
    const int today = dt->date().dayOfWeek() % 7;
    int ahead = (weekday - today + 7) % 7;
    if (ahead == 0) ahead = 7;
    resultDate(ctx, dt->addDays(ahead));
}

// ORA_EXTRACT (field, value): EXTRACT (field FROM value).
void fnExtract(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[1])) return sqlite3_result_null(ctx);
    const QString field = textOf(argv[0]);
    if (timeExtract(ctx, field, argv[1])) return;
    const auto dt = dateOf(argv[1]);
    if (!dt) return resultError(ctx, 1861, "literal does not match format string");
    const QDate d = dt->date();
    const QTime t = dt->time();
    if (field == u"YEAR") return sqlite3_result_int(ctx, d.year());
    if (field == u"MONTH") return sqlite3_result_int(ctx, d.month());
    if (field == u"DAY") return sqlite3_result_int(ctx, d.day());
    if (field == u"HOUR") return sqlite3_result_int(ctx, t.hour());
    if (field == u"MINUTE") return sqlite3_result_int(ctx, t.minute());
    if (field == u"SECOND") return sqlite3_result_int(ctx, t.second());
    resultError(ctx, 907, "missing right parenthesis");
}

struct SessionInfo {
    Connection* connection;
    QString service;
};

// SYS_CONTEXT('USERENV', parameter) for this session.
void fnSysContext(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const auto* info = static_cast<const SessionInfo*>(sqlite3_user_data(ctx));
    const Connection& c = *info->connection;
    const QString space = textOf(argv[0]).trimmed().toUpper();
    const QString parameter = textOf(argv[1]).trimmed().toUpper();
    if (argc > 2 && (isNull(argv[2]) || sqlite3_value_int64(argv[2]) < 1 || sqlite3_value_int64(argv[2]) > 4000))
        return resultError(ctx, 2003, "invalid USERENV parameter");
    if (space != u"USERENV") return sqlite3_result_null(ctx);  // an application context nobody set
    const QString host = QStringLiteral("localhost");
    const QHash<QString, QString> values = {
        {"SESSION_USER", c.user}, {"CURRENT_USER", c.user}, {"CURRENT_SCHEMA", c.currentSchema.isEmpty() ? c.user : c.currentSchema}, {"PROXY_USER", QString()},
        {"DB_NAME", info->service}, {"DB_UNIQUE_NAME", info->service}, {"INSTANCE_NAME", info->service.toLower()},
        {"SERVICE_NAME", info->service}, {"CON_NAME", info->service}, {"DB_DOMAIN", QString()},
        {"SERVER_HOST", host}, {"HOST", host}, {"TERMINAL", QStringLiteral("unknown")}, {"IP_ADDRESS", QStringLiteral("127.0.0.1")},
        {"OS_USER", QString::fromLocal8Bit(qgetenv("USER"))}, {"ISDBA", c.dba ? QStringLiteral("TRUE") : QStringLiteral("FALSE")},
        {"LANGUAGE", QStringLiteral("AMERICAN_AMERICA.AL32UTF8")}, {"LANG", QStringLiteral("US")},
        {"NLS_TERRITORY", QStringLiteral("AMERICA")}, {"NLS_CURRENCY", QStringLiteral("$")}, {"NLS_CALENDAR", QStringLiteral("GREGORIAN")},
        {"NLS_SORT", QStringLiteral("BINARY")}, {"NLS_DATE_FORMAT", c.dateFormat}, {"NLS_DATE_LANGUAGE", QStringLiteral("AMERICAN")},
        {"AUTHENTICATION_METHOD", QStringLiteral("PASSWORD")}, {"INSTANCE", QStringLiteral("1")},
        {"MODULE", QString()}, {"ACTION", QString()}, {"CLIENT_INFO", QString()}, {"CLIENT_IDENTIFIER", QString()},
        {"SID", QString::number(c.sid)},
        {"SESSIONID", QString::number(100000 + c.sid)},
    };
    const auto it = values.constFind(parameter);
    if (it == values.constEnd()) return resultError(ctx, 2003, "invalid USERENV parameter");
    resultText(ctx, *it);
}

// USERENV (parameter): the older form, for the parameters it has; SESSIONID,
// SID, ENTRYID and INSTANCE are numbers.
void fnUserenv(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return resultError(ctx, 2003, "invalid USERENV parameter");
    const QString parameter = textOf(argv[0]).trimmed().toUpper();
    const auto* info = static_cast<const SessionInfo*>(sqlite3_user_data(ctx));
    const Connection& c = *info->connection;
    if (parameter == u"SESSIONID") return sqlite3_result_int64(ctx, 100000 + c.sid);
    if (parameter == u"SID") return sqlite3_result_int64(ctx, c.sid);
    if (parameter == u"ENTRYID") return sqlite3_result_int64(ctx, 0);
    if (parameter == u"INSTANCE") return sqlite3_result_int64(ctx, 1);
    static const QSet<QString> texts = {"CLIENT_INFO", "ISDBA", "LANG", "LANGUAGE", "TERMINAL"};
    if (!texts.contains(parameter)) return resultError(ctx, 2003, "invalid USERENV parameter");
    const QHash<QString, QString> values = {
        {"CLIENT_INFO", QString()}, {"ISDBA", c.dba ? QStringLiteral("TRUE") : QStringLiteral("FALSE")}, {"LANG", QStringLiteral("US")},
        {"LANGUAGE", QStringLiteral("AMERICAN_AMERICA.AL32UTF8")}, {"TERMINAL", QStringLiteral("unknown")}};
    resultText(ctx, values.value(parameter));
}

// ORA_SINGLE (v): the one value of a subquery that stands for a value.
void singleStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto** kept = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, sizeof(sqlite3_value*) + sizeof(long long)));
    if (!kept) return sqlite3_result_error_nomem(ctx);
    auto* rows = reinterpret_cast<long long*>(kept + 1);
    if (++*rows > 1) return resultError(ctx, 1427, "single-row subquery returns more than one row");
    *kept = sqlite3_value_dup(argv[0]);
}

void singleFinal(sqlite3_context* ctx)
{
    auto** kept = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, 0));
    if (!kept || !*kept) return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, *kept);
    sqlite3_value_free(*kept);
    *kept = nullptr;
}

// ORA_ROWKEY (values...): a row's key on a hierarchical path; ORA_NOLOOP
// (path, key, nocycle): whether the row may join the path, ORA-01436 for a
// row met again unless NOCYCLE.
void fnRowKey(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    QString key(QChar(0x1f));
    for (int i = 0; i < argc; ++i) key += textOf(argv[i]) + QChar(0x1f);
    resultText(ctx, key + QChar(0x1e));
}

void fnNoLoop(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (!textOf(argv[0]).contains(textOf(argv[1]))) return sqlite3_result_int(ctx, 1);
    if (sqlite3_value_int(argv[2])) return sqlite3_result_int(ctx, 0);
    resultError(ctx, 1436, "CONNECT BY loop in user data");
}

// ORA_RAISE (code, message): RAISE_APPLICATION_ERROR of a trigger.
void fnRaise(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const long long code = sqlite3_value_int64(argv[0]);
    if (code > -20000 || code < -20999)
        return resultError(ctx, 21000, "error number argument to raise_application_error is out of range");
    const QByteArray m = QStringLiteral("ORA-%1: %2").arg(-code).arg(textOf(argv[1])).toUtf8();
    sqlite3_result_error(ctx, m.constData(), static_cast<int>(m.size()));
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

void add(sqlite3* db, const char* name, int argc, Fn fn)
{
    sqlite3_create_function_v2(db, name, argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fn, nullptr, nullptr, nullptr);
}

}  // namespace

void registerDateFunctions(Connection& c, const QString& service)
{
    add(c.db, "ORA_ADD", 2, fnAdd);
    add(c.db, "ORA_SUB", 2, fnSub);
    add(c.db, "NEXT_DAY", 2, fnNextDay);
    add(c.db, "ORA_EXTRACT", 2, fnExtract);
    add(c.db, "ORA_ROWKEY", -1, fnRowKey);
    add(c.db, "ORA_NOLOOP", 3, fnNoLoop);
    sqlite3_create_function_v2(c.db, "ORA_RAISE", 2, SQLITE_UTF8, nullptr, fnRaise, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(c.db, "ORA_SINGLE", 1, SQLITE_UTF8, nullptr, nullptr, singleStep, singleFinal, nullptr);
    // one record per form, each freed with its function
    for (int n = 2; n <= 3; ++n)
        sqlite3_create_function_v2(c.db, "SYS_CONTEXT", n, SQLITE_UTF8, new SessionInfo{&c, service}, fnSysContext, nullptr, nullptr,
                                   [](void* p) { delete static_cast<SessionInfo*>(p); });
    sqlite3_create_function_v2(c.db, "USERENV", 1, SQLITE_UTF8, new SessionInfo{&c, service}, fnUserenv, nullptr, nullptr,
                               [](void* p) { delete static_cast<SessionInfo*>(p); });
}

}  // namespace sirol::sim
