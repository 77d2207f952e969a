// Oracle's numeric and byte-semantics functions SQLite lacks or has
// otherwise: MOD (n, 0 is n), REMAINDER,
// WIDTH_BUCKET, BITAND, BIN_TO_NUM, NANVL, LNNVL, ASCII, LENGTHB, INSTRB,
// ORA_HASH and SYS_GUID.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <sqlite3.h>

#include "sim/function_support.h"
#include "sim/functions.h"

namespace sirol::sim {

namespace {

// A number argument: numbers as they are, texts read as Oracle converts them.
std::optional<double> numberArgument(sqlite3_context* ctx, sqlite3_value* v)
{
    if (isNumeric(v)) return sqlite3_value_double(v);
    bool ok = false;
    const double d = textOf(v).trimmed().toDouble(&ok);
    if (ok && std::isfinite(d)) return d;
    resultError(ctx, 1722, "invalid number");
    return std::nullopt;
}

void resultNumber(sqlite3_context* ctx, double v)
{
    if (v == std::trunc(v) && std::fabs(v) < 9e15) return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    sqlite3_result_double(ctx, v);
}

// REMAINDER (n2, n1): n2 - n1 * N, N the integer nearest n2 / n1 (the even one at a half).
void fnRemainder(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const auto n2 = numberArgument(ctx, argv[0]);
    const auto n1 = n2 ? numberArgument(ctx, argv[1]) : std::nullopt;
    if (!n1) return;
    if (*n1 == 0) return resultError(ctx, 1476, "divisor is equal to zero");
    resultNumber(ctx, *n2 - *n1 * std::nearbyint(*n2 / *n1));
}

// A decimal computed in doubles, cut to the 15 significant digits they hold.
double decimal15(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", v);
    return std::strtod(text, nullptr);
}

// MOD (n2, n1): n2 - n1 * TRUNC (n2 / n1), with the sign of n2; n2 itself when n1 is 0.
void fnMod(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const sqlite3_int64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        return sqlite3_result_int64(ctx, b == 0 ? a : b == -1 ? 0 : a % b);
    }
    const auto n2 = numberArgument(ctx, argv[0]);
    const auto n1 = n2 ? numberArgument(ctx, argv[1]) : std::nullopt;
    if (!n1) return;
    if (*n1 == 0) return resultNumber(ctx, *n2);
    const double r = *n2 - *n1 * std::trunc(decimal15(*n2 / *n1));
    // what is left of binary drift below the operands' digits is no remainder: MOD (0.3, 0.1) is 0
    resultNumber(ctx, std::fabs(r) < std::max(std::fabs(*n2), std::fabs(*n1)) * 1e-14 ? 0 : decimal15(r));
}

// WIDTH_BUCKET (expr, min, max, buckets): the bucket of an equiwidth histogram,
// 0 below it and buckets + 1 above; min above max counts downwards.
void fnWidthBucket(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    for (int i = 1; i < 4; ++i)
        if (isNull(argv[i])) {
            const QByteArray m = QStringLiteral("ORA-30494: The argument [%1] of WIDTH_BUCKET function is NULL or invalid.").arg(i + 1).toUtf8();
            return sqlite3_result_error(ctx, m.constData(), static_cast<int>(m.size()));
        }
    std::optional<double> v[4];
    for (int i = 0; i < 4; ++i)
        if (!(v[i] = numberArgument(ctx, argv[i]))) return;
    const double x = *v[0], low = *v[1], high = *v[2];
    const double buckets = std::trunc(*v[3]);
    const int bad = buckets < 1 ? 4 : low == high ? 3 : 0;
    if (bad) {
        const QByteArray m = QStringLiteral("ORA-30494: The argument [%1] of WIDTH_BUCKET function is NULL or invalid.").arg(bad).toUtf8();
        return sqlite3_result_error(ctx, m.constData(), static_cast<int>(m.size()));
    }
    const bool up = low < high;
    if (up ? x < low : x > low) return sqlite3_result_int64(ctx, 0);
    if (up ? x >= high : x <= high) return resultNumber(ctx, buckets + 1);
    resultNumber(ctx, std::floor((x - low) * buckets / (high - low)) + 1);
}

// BITAND (a, b): the bitwise AND of two integers.
void fnBitand(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const auto a = numberArgument(ctx, argv[0]);
    const auto b = a ? numberArgument(ctx, argv[1]) : std::nullopt;
    if (!b) return;
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(std::trunc(*a)) & static_cast<sqlite3_int64>(std::trunc(*b)));
}

// BIN_TO_NUM (bit, ...): the number the bits spell, most significant first.
void fnBinToNum(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_int64 n = 0;
    for (int i = 0; i < argc; ++i) {
        const auto bit = isNull(argv[i]) ? std::optional<double>(-1) : numberArgument(ctx, argv[i]);
        if (!bit) return;
        if (*bit != 0 && *bit != 1) return resultError(ctx, 1760, "illegal argument for function");
        n = n * 2 + static_cast<sqlite3_int64>(*bit);
    }
    sqlite3_result_int64(ctx, n);
}

// NANVL (n2, n1): n1 when n2 is not a number, else n2.
void fnNanvl(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) return sqlite3_result_null(ctx);
    const bool nan = sqlite3_value_type(argv[0]) == SQLITE_FLOAT && std::isnan(sqlite3_value_double(argv[0]));
    sqlite3_result_value(ctx, nan ? argv[1] : argv[0]);
}

// LNNVL (condition): true when the condition is false or unknown.
void fnLnnvl(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_int(ctx, isNull(argv[0]) || sqlite3_value_int64(argv[0]) == 0 ? 1 : 0);
}

QByteArray bytesOf(sqlite3_value* v) { return textOf(v).toUtf8(); }

// ASCII (char): the code of the first character in the instance's character set (AL32UTF8).
void fnAscii(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]);
    const qsizetype first = s.size() > 1 && s[0].isHighSurrogate() ? 2 : 1;
    sqlite3_int64 code = 0;
    for (const char byte : s.left(first).toUtf8()) code = code * 256 + static_cast<unsigned char>(byte);
    sqlite3_result_int64(ctx, code);
}

// LENGTHB (text): its length in bytes.
void fnLengthb(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const QByteArray b = bytesOf(argv[0]);
    if (b.isEmpty()) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, b.size());
}

// INSTRB (text, search [, position [, occurrence]]): INSTR counted in bytes.
void fnInstrb(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QByteArray s = bytesOf(argv[0]), sub = bytesOf(argv[1]);
    const long long pos = argc > 2 ? static_cast<long long>(std::trunc(sqlite3_value_double(argv[2]))) : 1;
    const long long nth = argc > 3 ? static_cast<long long>(std::trunc(sqlite3_value_double(argv[3]))) : 1;
    if (nth < 1 || pos == 0) {
        const QByteArray m = QStringLiteral("ORA-01428: argument '%1' is out of range").arg(textOf(argv[nth < 1 ? 3 : 2])).toUtf8();
        return sqlite3_result_error(ctx, m.constData(), static_cast<int>(m.size()));
    }
    qsizetype found = -1;
    if (pos > 0) {
        qsizetype from = pos - 1;
        for (long long k = 0; k < nth && from <= s.size(); ++k, from = found + 1)
            if ((found = s.indexOf(sub, from)) < 0) break;
    } else {
        qsizetype from = s.size() + pos;
        for (long long k = 0; k < nth && from >= 0; ++k, from = found - 1)
            if ((found = s.lastIndexOf(sub, from)) < 0) break;
    }
    sqlite3_result_int64(ctx, found < 0 ? 0 : found + 1);
}

// ORA_HASH (expr [, max_bucket [, seed]]): a bucket from 0 to max_bucket, stable for a value and seed.
void fnOraHash(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const double most = argc > 1 ? std::trunc(sqlite3_value_double(argv[1])) : 4294967295.0;
    const double seed = argc > 2 ? std::trunc(sqlite3_value_double(argv[2])) : 0;
    if ((argc > 1 && (isNull(argv[1]) || most < 0 || most > 4294967295.0)) || (argc > 2 && (isNull(argv[2]) || seed < 0 || seed > 4294967295.0)))
        return resultError(ctx, 1428, "argument is out of range");
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(QByteArray::number(static_cast<qulonglong>(seed)) + '\x1f' + bytesOf(argv[0]));
    const QByteArray digest = hash.result();
    quint64 h = 0;
    for (int i = 0; i < 8; ++i) h = h * 256 + static_cast<unsigned char>(digest[i]);
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(h % (static_cast<quint64>(most) + 1)));
}

// SYS_GUID (): sixteen random bytes, shown as Oracle shows a RAW: hexadecimal.
void fnSysGuid(sqlite3_context* ctx, int, sqlite3_value**)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray raw(reinterpret_cast<const char*>(words), sizeof words);
    resultText(ctx, QString::fromLatin1(raw.toHex().toUpper()));
}

}  // namespace

void registerNumericFunctions(sqlite3* db)
{
    addFunction(db, "MOD", 2, 2, fnMod);
    addFunction(db, "REMAINDER", 2, 2, fnRemainder);
    addFunction(db, "WIDTH_BUCKET", 4, 4, fnWidthBucket);
    addFunction(db, "BITAND", 2, 2, fnBitand);
    addFunction(db, "BIN_TO_NUM", -1, -1, fnBinToNum);
    addFunction(db, "NANVL", 2, 2, fnNanvl);
    addFunction(db, "LNNVL", 1, 1, fnLnnvl);
    addFunction(db, "ASCII", 1, 1, fnAscii);
    addFunction(db, "LENGTHB", 1, 1, fnLengthb);
    addFunction(db, "INSTRB", 2, 4, fnInstrb);
    addFunction(db, "ORA_HASH", 1, 3, fnOraHash);
    addFunction(db, "SYS_GUID", 0, 0, fnSysGuid, false);
}

}  // namespace sirol::sim
