#include "sim/functions.h"

#include <charconv>
#include <cmath>

#include <sqlite3.h>

#include "platform/clock.h"
#include "sim/dictionary.h"

namespace sirol::sim {

QString formatNumber(double d)
{
    if (std::isnan(d)) return QStringLiteral("NaN");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("~") : QStringLiteral("-~");
    if (d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(static_cast<long long>(d));
    char buf[400];
    const double mag = std::fabs(d);
    const bool plain = mag >= 1e-10 && mag < 1e20;
    const auto r = std::to_chars(buf, buf + sizeof buf, d, plain ? std::chars_format::fixed : std::chars_format::scientific);
    QString s = QString::fromLatin1(buf, r.ptr - buf);
    if (plain) return s;
    // 1.5e+30 -> 1.5E+30, 1e-07 -> 1E-7
    const qsizetype e = s.indexOf(u'e');
    QString mantissa = s.left(e);
    QString exp = s.mid(e + 1);
    const QChar sign = exp[0];
    exp = exp.mid(1);
    while (exp.size() > 1 && exp[0] == u'0') exp.remove(0, 1);
    return mantissa + u'E' + sign + exp;
}

namespace {

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// The text Oracle would convert a value to; a null QString for NULL.
QString textOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return formatNumber(sqlite3_value_double(v));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

// Oracle has no empty strings: an empty result is NULL.
void resultText(sqlite3_context* ctx, const QString& s)
{
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

bool isNumeric(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// DECODE's comparison: NULL matches NULL; numbers compare as numbers.
bool same(sqlite3_value* a, sqlite3_value* b)
{
    if (isNull(a) || isNull(b)) return isNull(a) && isNull(b);
    if (isNumeric(a) || isNumeric(b)) {
        bool okA = true, okB = true;
        const double x = isNumeric(a) ? sqlite3_value_double(a) : textOf(a).trimmed().toDouble(&okA);
        const double y = isNumeric(b) ? sqlite3_value_double(b) : textOf(b).trimmed().toDouble(&okB);
        if (okA && okB) return x == y;
    }
    return textOf(a) == textOf(b);
}

void fnConcat(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) && isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, textOf(argv[0]) + textOf(argv[1]));
}

void fnDiv(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const double den = sqlite3_value_double(argv[1]);
    if (den == 0) {
        sqlite3_result_error(ctx, "ORA-01476: divisor is equal to zero", -1);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const sqlite3_int64 n = sqlite3_value_int64(argv[0]);
        const sqlite3_int64 d = sqlite3_value_int64(argv[1]);
        if (d != -1 && n % d == 0) return sqlite3_result_int64(ctx, n / d);
    }
    sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) / den);
}

void fnNvl(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_value(ctx, isNull(argv[0]) ? argv[1] : argv[0]);
}

void fnNvl2(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_value(ctx, isNull(argv[0]) ? argv[2] : argv[1]);
}

void fnDecode(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 3) {
        sqlite3_result_error(ctx, "ORA-00938: not enough arguments for function", -1);
        return;
    }
    for (int i = 1; i + 1 < argc; i += 2)
        if (same(argv[0], argv[i])) {
            sqlite3_result_value(ctx, argv[i + 1]);
            return;
        }
    if (argc % 2 == 0)
        sqlite3_result_value(ctx, argv[argc - 1]);
    else
        sqlite3_result_null(ctx);
}

void fnInitcap(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    QString s = textOf(argv[0]).toLower();
    bool start = true;
    for (QChar& c : s) {
        if (start && c.isLetter()) c = c.toUpper();
        start = !c.isLetterOrNumber();
    }
    resultText(ctx, s);
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv) { resultText(ctx, textOf(argv[0]).toUpper()); }
void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv) { resultText(ctx, textOf(argv[0]).toLower()); }

void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]);
    long long pos = static_cast<long long>(std::trunc(sqlite3_value_double(argv[1])));
    if (pos == 0) pos = 1;
    const long long start = pos > 0 ? pos - 1 : s.size() + pos;
    if (start < 0 || start >= s.size()) return sqlite3_result_null(ctx);
    long long len = s.size() - start;
    if (argc == 3) len = std::min(len, static_cast<long long>(std::trunc(sqlite3_value_double(argv[2]))));
    if (len < 1) return sqlite3_result_null(ctx);
    resultText(ctx, s.mid(start, len));
}

void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]);
    const QString sub = textOf(argv[1]);
    const long long pos = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    const long long nth = argc > 3 ? sqlite3_value_int64(argv[3]) : 1;
    if (nth < 1) {
        sqlite3_result_error(ctx, "ORA-01428: argument is out of range", -1);
        return;
    }
    qsizetype found = -1;
    if (pos > 0) {
        qsizetype from = pos - 1;
        for (long long k = 0; k < nth && from <= s.size(); ++k) {
            found = s.indexOf(sub, from);
            if (found < 0) break;
            from = found + 1;
        }
    } else if (pos < 0) {
        qsizetype from = s.size() + pos;
        for (long long k = 0; k < nth && from >= 0; ++k) {
            found = s.lastIndexOf(sub, from);
            if (found < 0) break;
            from = found - 1;
        }
    }
    sqlite3_result_int64(ctx, found < 0 ? 0 : found + 1);
}

void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, sirol::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void fnType(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const OracleType t = oracleType(textOf(argv[0]));
    const QString part = textOf(argv[1]);
    int n = -1;
    if (part == u"TYPE") return resultText(ctx, t.name);
    if (part == u"LENGTH") n = t.length;
    else if (part == u"PRECISION") n = t.precision;
    else if (part == u"SCALE") n = t.scale;
    if (n < 0)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int(ctx, n);
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

void add(sqlite3* db, const char* name, int argc, Fn fn, bool deterministic = true)
{
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, name, argc, flags, nullptr, fn, nullptr, nullptr, nullptr);
}

}  // namespace

void registerFunctions(sqlite3* db)
{
    add(db, "ORA_CONCAT", 2, fnConcat);
    add(db, "ORA_DIV", 2, fnDiv);
    add(db, "NVL", 2, fnNvl);
    add(db, "NVL2", 3, fnNvl2);
    add(db, "DECODE", -1, fnDecode);
    add(db, "INITCAP", 1, fnInitcap);
    add(db, "UPPER", 1, fnUpper);
    add(db, "LOWER", 1, fnLower);
    add(db, "SUBSTR", 2, fnSubstr);
    add(db, "SUBSTR", 3, fnSubstr);
    for (int n = 2; n <= 4; ++n) add(db, "INSTR", n, fnInstr);
    add(db, "ORA_SYSDATE", 0, fnSysdate, false);
    add(db, "ORA_TYPE", 2, fnType);
}

}  // namespace sirol::sim
