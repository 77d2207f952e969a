// The table model behind the instance's constraints: reading and writing a
// table's CREATE TABLE text, and the SQL functions of Oracle's type limits.
#include "sim/constraints.h"

#include <charconv>
#include <cmath>

#include <QRegularExpression>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/dialect.h"
#include "sim/dialect_rules.h"
#include "sim/dictionary.h"
#include "sim/exact_number.h"
#include "sim/functions.h"
#include "sim/session.h"

namespace sirol::sim {

namespace {

using Kind = ConstraintDefinition::Kind;

const char* const disabledMark = "ORA$DISABLED";
const char* const keyNotNull = "ORA$KEY";  // the NOT NULL a key's column takes

QString literal(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

QString quotedList(const QStringList& names)
{
    QStringList q;
    for (const QString& n : names) q << quotedName(n);
    return q.join(QStringLiteral(", "));
}

// Reads one statement's tokens; every reader returns false on a form it
// does not know, and the statement is then left as it was.
class Reader {
public:
    Reader(const QString& sql, std::vector<Token> tokens) : sql_(sql), t_(std::move(tokens)) {}

    const std::vector<Token>& tokens() const { return t_; }
    bool word(size_t i, const char* w) const { return i < t_.size() && isWordToken(t_[i], w); }
    bool isName(size_t i) const { return i < t_.size() && (t_[i].kind == TokenKind::Word || t_[i].kind == TokenKind::Quoted); }
    bool open(size_t i) const { return i < t_.size() && t_[i].kind == TokenKind::LParen; }
    // The source text of tokens [a, b).
    QString slice(size_t a, size_t b) const
    {
        if (a >= b || b > t_.size()) return {};
        const int from = t_[a].offset, to = t_[b - 1].offset + static_cast<int>(t_[b - 1].original.size());
        return sql_.mid(from, to - from);
    }
    size_t close(size_t openAt) const { return closing(t_, openAt); }

    // A parenthesised list of names at i; returns the index after it.
    bool names(size_t i, QStringList& out, size_t& next) const
    {
        if (!open(i)) return false;
        const size_t end = close(i);
        for (size_t k = i + 1; k < end; ++k) {
            if (t_[k].kind == TokenKind::Comma) continue;
            if (!isName(k)) return false;
            out << unquoted(t_[k]);
            if (word(k + 1, "ASC") || word(k + 1, "DESC")) ++k;
        }
        next = end + 1;
        return true;
    }

    // The body of a constraint at i (after its CONSTRAINT name): a key,
    // check or reference, then its state. column is set for a column's own.
    bool constraint(size_t& i, size_t end, const QString& column, const QString& name, TableDefinition& table) const
    {
        ConstraintDefinition c;
        c.name = name;
        if (word(i, "NOT") && word(i + 1, "NULL")) {
            c.kind = Kind::NotNull;
            i += 2;
            if (column.isEmpty() && !names(i, c.columns, i)) return false;  // disabled form: NOT NULL (column)
            if (!column.isEmpty()) c.columns << column;
        } else if ((word(i, "PRIMARY") && word(i + 1, "KEY")) || word(i, "UNIQUE")) {
            c.kind = word(i, "UNIQUE") ? Kind::Unique : Kind::PrimaryKey;
            i += c.kind == Kind::Unique ? 1 : 2;
            if (!column.isEmpty()) c.columns << column;
            else if (!names(i, c.columns, i)) return false;
        } else if (word(i, "CHECK") && open(i + 1)) {
            const size_t stop = close(i + 1);
            c.kind = Kind::Check;
            c.condition = slice(i + 2, stop).trimmed();
            i = stop + 1;
            // the instance's own check of the column's type: made again from the type
            if (c.condition.startsWith(QStringLiteral("ORA_FITS_"))) return skipState(i, end);
        } else if ((word(i, "FOREIGN") && word(i + 1, "KEY")) || word(i, "REFERENCES")) {
            c.kind = Kind::Foreign;
            if (word(i, "FOREIGN")) {
                if (!names(i + 2, c.columns, i)) return false;
            } else {
                c.columns << column;
            }
            if (!word(i, "REFERENCES") || !isName(i + 1)) return false;
            ++i;
            c.refTable = unquoted(t_[i]);
            if (i + 2 < end && t_[i + 1].kind == TokenKind::Dot && isName(i + 2)) {
                if (unquoted(t_[i]).compare(table.database.isEmpty() ? QStringLiteral("MAIN") : table.database, Qt::CaseInsensitive) != 0)
                    throw db::DbError::ora(3001, QStringLiteral("unimplemented feature"));
                i += 2;
                c.refTable = unquoted(t_[i]);
            }
            ++i;
            if (open(i) && !names(i, c.refColumns, i)) return false;
            if (word(i, "ON") && word(i + 1, "DELETE")) {
                if (word(i + 2, "CASCADE")) {
                    c.onDelete = QStringLiteral("CASCADE");
                    i += 3;
                } else if (word(i + 2, "SET") && word(i + 3, "NULL")) {
                    c.onDelete = QStringLiteral("SET NULL");
                    i += 4;
                } else if (word(i + 2, "NO") && word(i + 3, "ACTION")) {
                    i += 4;
                } else {
                    return false;
                }
            }
        } else {
            return false;
        }
        if (c.name.startsWith(QLatin1String(keyNotNull)) && c.kind == Kind::NotNull) return skipState(i, end);
        if (!state(i, end, c.enabled)) return false;
        table.constraints.push_back(c);
        return true;
    }

    // ENABLE, DISABLE and the states the instance takes as written.
    bool state(size_t& i, size_t end, bool& enabled) const
    {
        while (i < end) {
            if (word(i, "ENABLE")) enabled = true;
            else if (word(i, "DISABLE")) enabled = false;
            else if (word(i, "VALIDATE") || word(i, "NOVALIDATE") || word(i, "RELY") || word(i, "NORELY") || word(i, "DEFERRABLE")) {
            } else if (word(i, "NOT") && word(i + 1, "DEFERRABLE")) ++i;
            else if (word(i, "INITIALLY") && (word(i + 1, "IMMEDIATE") || word(i + 1, "DEFERRED"))) ++i;
            else if (word(i, "USING") && word(i + 1, "INDEX")) {
                ++i;
                if (open(i + 1)) i = close(i + 1);
            } else break;
            ++i;
        }
        return true;
    }
    bool skipState(size_t& i, size_t end) const
    {
        bool ignored = true;
        return state(i, end, ignored);
    }

private:
    const QString& sql_;
    std::vector<Token> t_;
};

bool isColumnKeyword(const Reader& r, size_t i)
{
    for (const char* w : {"CONSTRAINT", "NOT", "NULL", "PRIMARY", "UNIQUE", "CHECK", "REFERENCES", "DEFAULT", "ENABLE", "DISABLE", "COLLATE"})
        if (r.word(i, w)) return true;
    return false;
}

bool readColumn(const Reader& r, size_t a, size_t b, const QStringList& charColumns, TableDefinition& table)
{
    ColumnDefinition col;
    col.name = unquoted(r.tokens()[a]);
    size_t i = a + 1;
    const size_t typeStart = i;
    while (i < b && r.tokens()[i].kind == TokenKind::Word && !isColumnKeyword(r, i)) {
        ++i;
        if (r.open(i)) i = r.close(i) + 1;
    }
    col.type = r.slice(typeStart, i);
    col.charSemantics = charColumns.contains(col.name, Qt::CaseInsensitive);
    QString pending;
    while (i < b) {
        if (r.word(i, "CONSTRAINT") && r.isName(i + 1)) {
            pending = unquoted(r.tokens()[i + 1]);
            i += 2;
        } else if (r.word(i, "NULL")) {
            ++i;
        } else if (r.word(i, "COLLATE")) {
            i += 2;  // the instance's own, made again from the type
        } else if (r.word(i, "DEFAULT")) {
            const size_t start = ++i;
            while (i < b && !(i > start && isColumnKeyword(r, i))) {
                if (r.open(i)) i = r.close(i);
                ++i;
            }
            col.defaultText = r.slice(start, i);
        } else if (r.word(i, "ENABLE") || r.word(i, "DISABLE")) {
            if (table.constraints.empty()) return false;
            table.constraints.back().enabled = r.word(i, "ENABLE");
            ++i;
        } else {
            if (r.word(i, "CHECK") && r.open(i + 1)) {
                // the instance's own type check keeps the length semantics
                const QString body = r.slice(i + 2, r.close(i + 1));
                static const QRegularExpression chars(QStringLiteral("^ORA_FITS_CHARS\\([^,]+,\\s*\\d+,\\s*1\\b"));
                if (chars.match(body).hasMatch()) col.charSemantics = true;
            }
            if (!r.constraint(i, b, col.name, pending, table)) return false;
            pending.clear();
        }
    }
    table.columns.push_back(col);
    return true;
}

QString constraintSql(const ConstraintDefinition& c)
{
    const QString head = QStringLiteral("CONSTRAINT %1 ").arg(quotedName(c.name));
    switch (c.kind) {
    case Kind::PrimaryKey: return head + QStringLiteral("PRIMARY KEY (%1)").arg(quotedList(c.columns));
    case Kind::Unique: return head + QStringLiteral("UNIQUE (%1)").arg(quotedList(c.columns));
    case Kind::Check: return head + QStringLiteral("CHECK (%1)").arg(c.condition);
    case Kind::NotNull: return head + QStringLiteral("NOT NULL (%1)").arg(quotedList(c.columns));
    case Kind::Foreign: {
        QString s = head + QStringLiteral("FOREIGN KEY (%1) REFERENCES %2").arg(quotedList(c.columns), quotedName(c.refTable));
        if (!c.refColumns.isEmpty()) s += QStringLiteral(" (%1)").arg(quotedList(c.refColumns));
        if (!c.onDelete.isEmpty()) s += QStringLiteral(" ON DELETE ") + c.onDelete;
        return s;
    }
    }
    return {};
}

// The scale a NUMBER column declares, negative ones included.
std::optional<int> declaredScale(const QString& type)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(NUMBER|NUMERIC|DECIMAL|DEC)\\s*\\(\\s*(?:\\d+|\\*)\\s*(?:,\\s*(-?\\d+)\\s*)?\\)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression integer(QStringLiteral("^\\s*(INTEGER|INT|SMALLINT)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    if (integer.match(type).hasMatch()) return 0;
    const auto m = form.match(type);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
}

// The length a CHAR or NCHAR column pads its values to.
struct FixedLength {
    int length = 0;
    bool chars = false;  // in characters, not bytes
};
std::optional<FixedLength> fixedLength(const ColumnDefinition& col)
{
    const OracleType t = oracleType(col.type);
    if (t.name != u"CHAR" && t.name != u"NCHAR") return std::nullopt;
    return FixedLength{t.length, col.charSemantics || t.name == u"NCHAR"};
}

// The instance's check of a column's Oracle type, or empty.
QString typeCheck(const ColumnDefinition& col)
{
    const OracleType t = oracleType(col.type);
    const QString name = quotedName(col.name);
    if (t.name == u"VARCHAR2" || t.name == u"CHAR" || t.name == u"NVARCHAR2" || t.name == u"NCHAR") {
        const bool chars = col.charSemantics || t.name.startsWith(u'N');
        return QStringLiteral("ORA_FITS_CHARS(%1, %2, %3, %4)").arg(name).arg(t.length).arg(chars ? 1 : 0).arg(literal(col.name));
    }
    if (t.name == u"NUMBER" || t.name == u"FLOAT") {
        const std::optional<int> scale = declaredScale(col.type);
        const bool limited = t.name == u"NUMBER" && t.precision > 0 && scale;
        return QStringLiteral("ORA_FITS_NUMBER(%1, %2, %3)").arg(name, limited ? QString::number(t.precision) : QStringLiteral("NULL"),
                                                                 limited ? QString::number(*scale) : QStringLiteral("NULL"));
    }
    return {};
}

bool inKey(const TableDefinition& t, const QString& column)
{
    for (const ConstraintDefinition& c : t.constraints)
        if (c.enabled && c.kind == Kind::PrimaryKey && c.columns.contains(column, Qt::CaseInsensitive)) return true;
    return false;
}

// Rounds d to places decimal places (negative: to tens, hundreds...), half
// away from zero, on the value's shortest decimal form rather than its
// binary one, so 1234.565 becomes 1234.57.
// d read back from its 15 significant digits, a tie rounded away from zero.
double fifteenDigits(double d)
{
    const auto slow = [](double v) { return QString::number(v, 'g', 15).toDouble(); };
    if (!std::isfinite(d)) return slow(d);
    // to_chars breaks a tie to even: exact ties (their 16th and 17th digits
    // read 50) take the slow way.
    char text[40];
    const std::to_chars_result seventeen = std::to_chars(text, text + sizeof text, d, std::chars_format::scientific, 16);
    const char* digits = text + (text[0] == '-' ? 1 : 0);  // d.dddddddddddddddde+xx
    if (seventeen.ec != std::errc() || (digits[16] == '5' && digits[17] == '0')) return slow(d);
    const std::to_chars_result fifteen = std::to_chars(text, text + sizeof text, d, std::chars_format::scientific, 14);
    double out = 0;
    if (fifteen.ec != std::errc() || std::from_chars(text, fifteen.ptr, out).ec != std::errc()) return slow(d);
    return out;
}

double roundTo(double d, int places)
{
    const double scale = std::pow(10.0, std::abs(places));
    const double shifted = places >= 0 ? d * scale : d / scale;
    const double decimal = fifteenDigits(shifted);
    const double rounded = std::round(decimal);
    return places >= 0 ? rounded / scale : rounded * scale;
}

void fail(sqlite3_context* ctx, const QString& message)
{
    const QByteArray m = message.toUtf8();
    sqlite3_result_error(ctx, m.constData(), static_cast<int>(m.size()));
}

// ORA_FITS_CHARS(value, maximum, in characters, column name)
void fnFitsChars(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_int(ctx, 1);
    const long long maximum = sqlite3_value_int64(argv[1]);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    long long actual = bytes;
    if (sqlite3_value_int(argv[2]) != 0 && bytes > maximum) actual = QString::fromUtf8(text, bytes).toUcs4().size();
    if (actual <= maximum) return sqlite3_result_int(ctx, 1);
    const QString column = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[3])));
    fail(ctx, QStringLiteral("ORA-12899: value too large for column %1%2 (actual: %3, maximum: %4)")
                  .arg(columnPlaceholder(), quotedName(column))
                  .arg(actual)
                  .arg(maximum));
}

// ORA_FITS_NUMBER(value, precision, scale): a number, within the precision
// once rounded to the scale.
void fnFitsNumber(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return sqlite3_result_int(ctx, 1);
    const std::optional<Decimal> exact = type == SQLITE_BLOB ? decimalOf(argv[0]) : std::nullopt;
    if (type == SQLITE_TEXT || (type == SQLITE_BLOB && !exact)) return fail(ctx, QStringLiteral("ORA-01722: invalid number"));
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_int(ctx, 1);
    const int precision = sqlite3_value_int(argv[1]);
    const int scale = sqlite3_value_type(argv[2]) == SQLITE_NULL ? 0 : sqlite3_value_int(argv[2]);
    if (exact) {
        // below 10 to the power of the digits the precision leaves before the point
        const Decimal rounded = roundToScale(*exact, scale);
        if (rounded.isZero() || rounded.exponent <= precision - scale) return sqlite3_result_int(ctx, 1);
        return fail(ctx, QStringLiteral("ORA-01438: value larger than specified precision allowed for this column"));
    }
    const double value = type == SQLITE_INTEGER ? static_cast<double>(sqlite3_value_int64(argv[0])) : roundTo(sqlite3_value_double(argv[0]), scale);
    if (std::fabs(value) < std::pow(10.0, precision - scale)) return sqlite3_result_int(ctx, 1);
    fail(ctx, QStringLiteral("ORA-01438: value larger than specified precision allowed for this column"));
}

// ORA_SCALE(value, scale): the value as a NUMBER of that scale keeps it.
void fnScale(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int type = sqlite3_value_type(argv[0]);
    const int scale = sqlite3_value_int(argv[1]);
    if (type == SQLITE_BLOB) {
        if (const std::optional<Decimal> d = decimalOf(argv[0])) return resultDecimal(ctx, roundToScale(*d, scale));
        return sqlite3_result_value(ctx, argv[0]);
    }
    if (type == SQLITE_FLOAT) {
        const double r = roundTo(sqlite3_value_double(argv[0]), scale);
        if (scale <= 0 && std::fabs(r) < 9e15) return sqlite3_result_int64(ctx, static_cast<long long>(r));
        return sqlite3_result_double(ctx, r);
    }
    if (type == SQLITE_INTEGER && scale < 0)
        return sqlite3_result_int64(ctx, static_cast<long long>(roundTo(static_cast<double>(sqlite3_value_int64(argv[0])), scale)));
    sqlite3_result_value(ctx, argv[0]);
}

// ORA_PAD(value, length, in characters): a text blank-padded to the length
// of its CHAR column; NULL, the empty text and other values as they are.
void fnPad(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
    const long long length = sqlite3_value_int64(argv[1]);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    long long have = bytes;
    if (sqlite3_value_int(argv[2]) != 0) {
        have = 0;
        for (int i = 0; i < bytes; ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++have;  // UTF-8 lead bytes
    }
    if (bytes == 0 || have >= length) return sqlite3_result_value(ctx, argv[0]);
    QByteArray padded(text, bytes);
    padded.append(static_cast<qsizetype>(length - have), ' ');
    sqlite3_result_text(ctx, padded.constData(), static_cast<int>(padded.size()), SQLITE_TRANSIENT);
}

}  // namespace

QString ConstraintDefinition::oracleType() const
{
    switch (kind) {
    case Kind::PrimaryKey: return QStringLiteral("P");
    case Kind::Unique: return QStringLiteral("U");
    case Kind::Foreign: return QStringLiteral("R");
    case Kind::Check:
    case Kind::NotNull: return QStringLiteral("C");
    }
    return {};
}

QString ConstraintDefinition::searchCondition() const
{
    if (kind == Kind::NotNull) return QStringLiteral("%1 IS NOT NULL").arg(quotedName(columns.value(0)));
    return kind == Kind::Check ? condition : QString();
}

const ColumnDefinition* TableDefinition::column(const QString& n) const
{
    for (const ColumnDefinition& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

const ConstraintDefinition* TableDefinition::constraint(const QString& n) const
{
    for (const ConstraintDefinition& c : constraints)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

const ConstraintDefinition* TableDefinition::primaryKey() const
{
    for (const ConstraintDefinition& c : constraints)
        if (c.kind == Kind::PrimaryKey) return &c;
    return nullptr;
}

QStringList charLengthColumns(const QString& oracleSql)
{
    QStringList out;
    std::vector<Token> t;
    try {
        t = tokenize(oracleSql);
    } catch (const db::DbError&) {
        return out;
    }
    // name TYPE ( n CHAR ) at any depth: the name is the word before the type
    for (size_t i = 2; i + 3 < t.size(); ++i)
        if (t[i].kind == TokenKind::LParen && t[i + 1].kind == TokenKind::Number && isWordToken(t[i + 2], "CHAR")
            && t[i + 3].kind == TokenKind::RParen && t[i - 1].kind == TokenKind::Word
            && (t[i - 2].kind == TokenKind::Word || t[i - 2].kind == TokenKind::Quoted))
            out << unquoted(t[i - 2]);
    return out;
}

std::optional<TableDefinition> parseTable(const QString& createSql, const QStringList& charColumns)
{
    std::vector<Token> tokens;
    try {
        tokens = tokenize(createSql);
    } catch (const db::DbError&) {
        return std::nullopt;
    }
    const Reader r(createSql, std::move(tokens));
    const auto& t = r.tokens();
    if (!r.word(0, "CREATE") || !r.word(1, "TABLE") || !r.isName(2)) return std::nullopt;
    TableDefinition table;
    size_t i = 2;
    table.name = unquoted(t[i]);
    if (i + 2 < t.size() && t[i + 1].kind == TokenKind::Dot && r.isName(i + 2)) {
        table.database = table.name;
        table.name = unquoted(t[i + 2]);
        i += 2;
    }
    if (!r.open(i + 1)) return std::nullopt;
    const size_t open = i + 1, end = r.close(open);
    if (end + 1 != t.size()) return std::nullopt;  // AS SELECT, WITHOUT ROWID, ...
    size_t a = open + 1;
    while (a < end) {
        size_t b = a;
        while (b < end && t[b].kind != TokenKind::Comma) b = r.open(b) ? r.close(b) + 1 : b + 1;
        if (a == b) return std::nullopt;
        if (r.word(a, "CONSTRAINT") || r.word(a, "PRIMARY") || r.word(a, "UNIQUE") || r.word(a, "CHECK") || r.word(a, "FOREIGN")) {
            QString name;
            size_t k = a;
            if (r.word(k, "CONSTRAINT")) {
                if (!r.isName(k + 1)) return std::nullopt;
                name = unquoted(t[k + 1]);
                k += 2;
            }
            if (!r.constraint(k, b, QString(), name, table) || k != b) return std::nullopt;
        } else if (!r.isName(a) || !readColumn(r, a, b, charColumns, table)) {
            return std::nullopt;
        }
        a = b + 1;
    }
    // disabled constraints, kept in comments the tokenizer passes over
    static const QRegularExpression disabled(QStringLiteral("/\\*ORA\\$DISABLED (.*?)\\*/"), QRegularExpression::DotMatchesEverythingOption);
    for (auto m = disabled.globalMatch(createSql); m.hasNext();) {
        const QString body = m.next().captured(1);
        std::vector<Token> bt;
        try {
            bt = tokenize(body);
        } catch (const db::DbError&) {
            return std::nullopt;
        }
        const Reader d(body, std::move(bt));
        size_t k = 2;
        if (!d.word(0, "CONSTRAINT") || !d.isName(1)) return std::nullopt;
        if (!d.constraint(k, d.tokens().size(), QString(), unquoted(d.tokens()[1]), table)) return std::nullopt;
        table.constraints.back().enabled = false;
    }
    return table;
}

QString tableSql(const TableDefinition& table, const QString& qualifiedName)
{
    QStringList parts;
    for (const ColumnDefinition& col : table.columns) {
        QString s = quotedName(col.name) + u' ' + col.type;
        // blank-padded comparison: trailing blanks do not tell CHAR values apart
        if (fixedLength(col)) s += QStringLiteral(" COLLATE RTRIM");
        if (!col.defaultText.isEmpty()) s += QStringLiteral(" DEFAULT ") + col.defaultText;
        bool notNull = false;
        for (const ConstraintDefinition& c : table.constraints)
            if (c.enabled && c.kind == Kind::NotNull && c.columns.value(0).compare(col.name, Qt::CaseInsensitive) == 0) {
                s += QStringLiteral(" CONSTRAINT %1 NOT NULL").arg(quotedName(c.name));
                notNull = true;
            }
        if (!notNull && inKey(table, col.name)) s += QStringLiteral(" CONSTRAINT \"%1\" NOT NULL").arg(QLatin1String(keyNotNull));
        if (const QString check = typeCheck(col); !check.isEmpty()) s += QStringLiteral(" CHECK (%1)").arg(check);
        parts << s;
    }
    QString disabled;
    for (const ConstraintDefinition& c : table.constraints) {
        if (!c.enabled) disabled += QStringLiteral(" /*%1 %2*/").arg(QLatin1String(disabledMark), constraintSql(c));
        else if (c.kind != Kind::NotNull) parts << constraintSql(c);
    }
    return QStringLiteral("CREATE TABLE %1 (%2%3)").arg(qualifiedName, parts.join(QStringLiteral(", ")), disabled);
}

QStringList storeTriggers(const TableDefinition& table, const std::function<QString()>& nextName)
{
    QStringList when, set, columns;
    for (const ColumnDefinition& col : table.columns) {
        const QString c = quotedName(col.name);
        if (const std::optional<int> scale = declaredScale(col.type)) {
            when << QStringLiteral("NEW.%1 <> ORA_SCALE(NEW.%1, %2)").arg(c).arg(*scale);
            set << QStringLiteral("%1 = ORA_SCALE(%1, %2)").arg(c).arg(*scale);
            columns << c;
        } else if (oracleType(col.type).name.startsWith(u"BINARY_")) {
            // a binary number holds what a double holds, however many digits it was given
            when << QStringLiteral("typeof(NEW.%1) = 'blob'").arg(c);
            set << QStringLiteral("%1 = CAST(%1 AS REAL)").arg(c);
            columns << c;
        } else if (const std::optional<FixedLength> fixed = fixedLength(col); fixed && fixed->length > 1) {
            // only a short value is padded: the empty text stays the NULL it stands for
            const QString length = fixed->chars ? QStringLiteral("length(NEW.%1)").arg(c) : QStringLiteral("length(CAST(NEW.%1 AS BLOB))").arg(c);
            when << QStringLiteral("%1 BETWEEN 1 AND %2").arg(length).arg(fixed->length - 1);
            set << QStringLiteral("%1 = ORA_PAD(%1, %2, %3)").arg(c).arg(fixed->length).arg(fixed->chars ? 1 : 0);
            columns << c;
        }
    }
    if (when.isEmpty()) return {};
    const QString prefix = table.database.isEmpty() ? QString() : quotedName(table.database) + u'.';
    const QString body = QStringLiteral("FOR EACH ROW WHEN %1 BEGIN UPDATE %2 SET %3 WHERE rowid = NEW.rowid; END")
                             .arg(when.join(QStringLiteral(" OR ")), quotedName(table.name), set.join(QStringLiteral(", ")));
    return {QStringLiteral("CREATE TRIGGER %1%2 AFTER INSERT ON %3 %4").arg(prefix, quotedName(nextName()), quotedName(table.name), body),
            QStringLiteral("CREATE TRIGGER %1%2 AFTER UPDATE OF %3 ON %4 %5")
                .arg(prefix, quotedName(nextName()), columns.join(QStringLiteral(", ")), quotedName(table.name), body)};
}

QString padStatement(const TableDefinition& table, const QString& qualifiedName)
{
    QStringList set, when;
    for (const ColumnDefinition& col : table.columns)
        if (const std::optional<FixedLength> fixed = fixedLength(col); fixed && fixed->length > 1) {
            const QString c = quotedName(col.name);
            set << QStringLiteral("%1 = ORA_PAD(%1, %2, %3)").arg(c).arg(fixed->length).arg(fixed->chars ? 1 : 0);
            when << QStringLiteral("%1 IS NOT NULL").arg(c);
        }
    if (set.isEmpty()) return {};
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(qualifiedName, set.join(QStringLiteral(", ")), when.join(QStringLiteral(" OR ")));
}

bool sameColumns(QStringList a, QStringList b)
{
    for (QString& s : a) s = s.toUpper();
    for (QString& s : b) s = s.toUpper();
    a.sort();
    b.sort();
    return a == b;
}

void nameConstraints(TableDefinition& table, const std::function<QString()>& nextName)
{
    for (ConstraintDefinition& c : table.constraints)
        if (c.name.isEmpty()) c.name = nextName();
}

void registerConstraintFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "ORA_FITS_CHARS", 4, flags, nullptr, fnFitsChars, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ORA_FITS_NUMBER", 3, flags, nullptr, fnFitsNumber, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ORA_SCALE", 2, flags, nullptr, fnScale, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ORA_PAD", 3, flags, nullptr, fnPad, nullptr, nullptr, nullptr);
    registerExactNumbers(db);
}

}  // namespace sirol::sim
