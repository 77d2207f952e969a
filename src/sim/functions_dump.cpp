// DUMP: the type of a value from the translation, its bytes from Oracle's
// storage formats (NUMBER's exponent and base-100 digits, DATE's seven
// bytes, AL32UTF8 text, TIMESTAMP and INTERVAL fields).
#include "sim/functions_dump.h"

#include <sqlite3.h>

#include <functional>

#include <QMap>
#include <QSet>
#include <QStringList>

#include "sim/exact_number.h"
#include "sim/function_support.h"
#include "sim/functions_time.h"
#include "sim/nodes.h"
#include "sim/stored_date.h"
#include "sim/stored_time.h"

namespace sirol::sim {

namespace {

enum TypeCode { Varchar = 1, Number = 2, Date = 12, DateValue = 13, Raw = 23, Char = 96, Timestamp = 180, YearToMonth = 182, DayToSecond = 183 };

int typeOfDeclared(const QString& declared)
{
    const QString d = declared.toUpper();
    if (d.contains(QLatin1String("VARCHAR"))) return Varchar;
    if (d.contains(QLatin1String("CHAR"))) return Char;
    if (d.startsWith(QLatin1String("DATE"))) return Date;
    if (d.startsWith(QLatin1String("TIMESTAMP"))) return Timestamp;
    for (const char* number : {"NUMBER", "INT", "DEC", "NUMERIC", "SMALLINT", "FLOAT", "REAL", "DOUBLE"})
        if (d.startsWith(QLatin1String(number))) return Number;
    return 0;
}

// The tables of a level's FROM clause by the names a column may be qualified with.
struct Source {
    QString owner, table;
};

QMap<QString, Source> sources(const std::vector<Node>& nodes)
{
    static const QSet<QString> notAlias = {"WHERE", "GROUP", "ORDER", "HAVING", "CONNECT", "START", "JOIN", "INNER", "LEFT",
                                           "RIGHT", "FULL", "CROSS", "NATURAL", "ON", "USING", "UNION", "MINUS", "INTERSECT",
                                           "EXCEPT", "FETCH", "OFFSET", "FOR", "PARTITION", "SAMPLE", "AS", "PIVOT", "UNPIVOT"};
    QMap<QString, Source> out;
    const size_t from = findWord(nodes, "FROM");
    bool itemStart = true;
    for (size_t i = from + 1; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (isWordNode(n, "WHERE") || isWordNode(n, "GROUP") || isWordNode(n, "ORDER") || isWordNode(n, "UNION")
            || isWordNode(n, "MINUS") || isWordNode(n, "INTERSECT"))
            break;
        if (n.token.kind == TokenKind::Comma || isWordNode(n, "JOIN")) {
            itemStart = true;
            continue;
        }
        if (!itemStart || !isNameNode(n)) {
            itemStart = false;
            continue;
        }
        itemStart = false;
        Source s;
        size_t k = i;
        if (k + 2 < nodes.size() && nodes[k + 1].token.kind == TokenKind::Dot && isNameNode(nodes[k + 2])) {
            s.owner = nodeName(nodes[k]);
            k += 2;
        }
        s.table = nodeName(nodes[k]);
        out.insert(s.table, s);
        if (k + 1 < nodes.size() && isNameNode(nodes[k + 1]) && !notAlias.contains(nodes[k + 1].token.text)) out.insert(nodeName(nodes[k + 1]), s);
        i = k;
    }
    return out;
}

int typeOfArgument(const std::vector<Node>& x, const QMap<QString, Source>& from, const Context& context)
{
    // a text literal is CHAR; DATE '...' and USER are strings made of other words
    if (x.size() == 1 && x[0].token.kind == TokenKind::String && !x[0].token.original.isEmpty()
        && (x[0].token.original.front() == u'\'' || x[0].token.original.front().toUpper() == u'N'))
        return Char;
    if (!context.columns) return 0;
    QString qualifier, column;
    if (x.size() == 1 && isNameNode(x[0])) column = nodeName(x[0]);
    else if (x.size() == 3 && isNameNode(x[0]) && x[1].token.kind == TokenKind::Dot && isNameNode(x[2])) qualifier = nodeName(x[0]), column = nodeName(x[2]);
    else return 0;
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (!qualifier.isEmpty() && it.key() != qualifier) continue;
        for (const ColumnType& c : context.columns(it->owner, it->table))
            if (c.name.compare(column, Qt::CaseInsensitive) == 0) return typeOfDeclared(c.type);
    }
    return 0;
}

void rewriteDumps(std::vector<Node>& nodes, const QMap<QString, Source>& from, const Context& context)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        Node& n = nodes[i];
        if (n.isGroup() && !isSubquery(n)) rewriteDumps(n.children, from, context);
        if (!isWordNode(n, "DUMP") || i + 1 >= nodes.size() || !nodes[i + 1].isGroup() || isSubquery(nodes[i + 1])) continue;
        if (i > 0 && nodes[i - 1].token.kind == TokenKind::Dot) continue;
        std::vector<Node>& args = nodes[i + 1].children;
        size_t comma = 0;
        while (comma < args.size() && args[comma].token.kind != TokenKind::Comma) ++comma;
        const std::vector<Node> x(args.begin(), args.begin() + static_cast<long>(comma));
        const int type = typeOfArgument(x, from, context);
        n.token.original = headingOf({nodes[i], nodes[i + 1]});
        n.token.text = QStringLiteral("ORA_DUMP");
        n.token.rewritten = true;
        const Node& near = args.empty() ? nodes[i + 1] : args.front();
        const std::vector<Node> typeArg{madeNode(TokenKind::Comma, QStringLiteral(","), near, false), madeNode(TokenKind::Number, QString::number(type), near)};
        args.insert(args.begin() + static_cast<long>(comma), typeArg.begin(), typeArg.end());
        nodes[i + 1].token.original.clear();
        rewriteDumps(args, from, context);
        ++i;
    }
}

// NUMBER: an exponent byte and base-100 digits, each plus one (negative:
// the complements, closed by 102 when there is room).
QByteArray numberBytes(const Decimal& d)
{
    if (d.isZero()) return QByteArray(1, char(128));
    QByteArray digits = d.digits;
    int exponent = d.exponent;
    if (exponent % 2 != 0) {
        digits.prepend('0');
        ++exponent;
    }
    if (digits.size() % 2 != 0) digits.append('0');
    const int base100 = exponent / 2;  // the value is 0.d1d2... times 100 to this power
    QByteArray out;
    out.append(char(d.negative ? 63 - base100 : 192 + base100));
    for (qsizetype k = 0; k < digits.size() && out.size() < 21; k += 2) {
        const int v = (digits[k] - '0') * 10 + (digits[k + 1] - '0');
        out.append(char(d.negative ? 101 - v : v + 1));
    }
    while (out.size() > 1 && uchar(out.back()) == (d.negative ? 101 : 1)) out.chop(1);
    if (d.negative && out.size() < 21) out.append(char(102));
    return out;
}

QByteArray dateBytes(const QDate& day, int seconds, bool stored)
{
    QByteArray out;
    const int year = day.year();
    if (stored) {
        out.append(char(year / 100 + 100)).append(char(year % 100 + 100)).append(char(day.month())).append(char(day.day()));
        out.append(char(seconds / 3600 + 1)).append(char(seconds / 60 % 60 + 1)).append(char(seconds % 60 + 1));
    } else {
        out.append(char(year & 0xff)).append(char((year >> 8) & 0xff)).append(char(day.month())).append(char(day.day()));
        out.append(char(seconds / 3600)).append(char(seconds / 60 % 60)).append(char(seconds % 60)).append(char(0));
    }
    return out;
}

void appendBigEndian(QByteArray& out, unsigned int v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xff));
}

QString byteList(const QByteArray& bytes, int format)
{
    QStringList out;
    for (const char c : bytes) {
        const uchar b = uchar(c);
        if (format == 8) out << QString::number(b, 8);
        else if (format == 16) out << QString::number(b, 16);
        else if (format == 17 && b >= 0x20 && b < 0x7f) out << QString(QChar(b));
        else if (format == 17) out << QString::number(b, 16);
        else out << QString::number(b);
    }
    return out.join(u',');
}

void fnDump(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    int format = argc > 2 && !isNull(argv[2]) ? sqlite3_value_int(argv[2]) : 10;
    const bool charset = format >= 1000;
    format %= 1000;
    if (format != 8 && format != 16 && format != 17) format = 10;
    if (isNull(argv[0])) return resultText(ctx, QStringLiteral("NULL"));
    int type = sqlite3_value_int(argv[1]);
    QByteArray bytes;
    const int kind = sqlite3_value_type(argv[0]);
    if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT || kind == SQLITE_BLOB || type == Number) {
        if (const std::optional<Decimal> d = decimalOf(argv[0])) {
            type = Number;
            bytes = numberBytes(*d);
        } else if (kind == SQLITE_BLOB) {
            type = Raw;
            bytes = QByteArray(static_cast<const char*>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0]));
        } else {
            return resultError(ctx, 1722, "invalid number");
        }
    } else {
        const auto* s = sqlite3_value_text(argv[0]);
        const int n = sqlite3_value_bytes(argv[0]);
        if (type != Varchar && type != Char) {
            if (const auto date = readStoredDate(s, n)) {
                type = type == Date ? Date : DateValue;
                bytes = dateBytes(date->day, date->time.msecsSinceStartOfDay() / 1000, type == Date);
            } else if (const auto t = readStoredTimestamp(s, n); t && !t->offset) {
                type = Timestamp;
                bytes = dateBytes(t->day, t->seconds, true);
                if (t->nanos) appendBigEndian(bytes, static_cast<unsigned int>(t->nanos));
            } else if (const auto span = readStoredDayToSecond(s, n)) {
                type = DayToSecond;
                const Nanos v = *span;
                const long long days = static_cast<long long>(v / kNanosPerDay);
                const Nanos rest = v - Nanos(days) * kNanosPerDay;
                const long long secs = static_cast<long long>(rest / kNanosPerSecond);
                appendBigEndian(bytes, static_cast<unsigned int>(days + 0x80000000LL));
                bytes.append(char(secs / 3600 + 60)).append(char(secs / 60 % 60 + 60)).append(char(secs % 60 + 60));
                appendBigEndian(bytes, static_cast<unsigned int>(static_cast<long long>(rest % kNanosPerSecond) + 0x80000000LL));
            } else if (const auto months = readStoredYearToMonth(s, n)) {
                type = YearToMonth;
                appendBigEndian(bytes, static_cast<unsigned int>(*months / 12 + 0x80000000LL));
                bytes.append(char(*months % 12 + 60));
            }
        }
        if (bytes.isEmpty()) {
            if (type != Char) type = Varchar;
            bytes = QByteArray(reinterpret_cast<const char*>(s), n);
        }
    }
    const qsizetype length = bytes.size();
    if (argc > 3 && !isNull(argv[3])) {
        qsizetype start = sqlite3_value_int(argv[3]);
        if (start < 0) start = std::max<qsizetype>(length + start, 0);
        else if (start > 0) --start;
        qsizetype take = argc > 4 && !isNull(argv[4]) ? sqlite3_value_int(argv[4]) : length;
        if (take <= 0) take = length;
        bytes = bytes.mid(start, take);
    }
    QString out = QStringLiteral("Typ=%1 Len=%2").arg(type).arg(length);
    if (charset && (type == Varchar || type == Char)) out += QStringLiteral(" CharacterSet=AL32UTF8");
    resultText(ctx, out + QStringLiteral(": ") + byteList(bytes, format));
}

}  // namespace

void dumpCalls(std::vector<Node>& nodes, const Context& context)
{
    const std::function<bool(const std::vector<Node>&)> calls = [&](const std::vector<Node>& level) {
        for (const Node& n : level)
            if (isWordNode(n, "DUMP") || (n.isGroup() && !isSubquery(n) && calls(n.children))) return true;
        return false;
    };
    if (!calls(nodes)) return;
    rewriteDumps(nodes, sources(nodes), context);
}

void registerDumpFunction(sqlite3* db) { addFunction(db, "ORA_DUMP", 2, 5, fnDump); }

}  // namespace sirol::sim
