#include "sim/conversions.h"

#include <QRegularExpression>
#include <QSet>

#include "common/db/error.h"
#include "sim/exact_number.h"
#include "sim/nodes.h"

namespace sirol::sim {

using db::DbError;

namespace {

// Char: a CHAR or NCHAR column, compared blank-padded; Text: other text.
enum class Kind { Unknown, Number, Text, Char, Date, Timestamp };

Kind kindOfType(const QString& declared)
{
    const QString t = declared.toUpper();
    if (t.startsWith(QStringLiteral("DATE"))) return Kind::Date;
    if (t.startsWith(QStringLiteral("TIMESTAMP"))) return Kind::Timestamp;
    if (t.startsWith(QStringLiteral("INTERVAL"))) return Kind::Unknown;
    static const QRegularExpression fixed(QStringLiteral("^N?CHAR(ACTER)?\\s*(\\(|$)"));
    if (fixed.match(t).hasMatch()) return Kind::Char;
    static const QStringList numbers = {"NUMBER", "INT", "FLOAT", "DECIMAL", "NUMERIC", "REAL", "DOUBLE", "BINARY_", "SMALLINT"};
    static const QStringList texts = {"VARCHAR", "CHAR", "NVARCHAR", "NCHAR", "CLOB", "NCLOB", "TEXT", "LONG"};
    for (const QString& p : numbers)
        if (t.startsWith(p)) return Kind::Number;
    for (const QString& p : texts)
        if (t.startsWith(p)) return Kind::Text;
    return Kind::Unknown;
}

// The canonical text of a number literal that SQLite's own types would
// not hold exactly, or nullopt. A literal may come as "(-12)" from a
// converted text.
std::optional<QByteArray> longNumber(const QString& literal)
{
    QString text = literal;
    if (text.startsWith(u'(') && text.endsWith(u')')) text = text.mid(1, text.size() - 2);
    if (text.size() <= 15) return std::nullopt;
    std::optional<Decimal> d = parseDecimal(text.toLatin1());
    if (!d) return std::nullopt;
    *d = roundToDigits(*d, numberDigits);
    if (fitsEngine(*d)) return std::nullopt;
    return decimalText(*d);
}

// Whether a "-" after this node is a sign rather than a subtraction.
bool signFollows(const Node& before)
{
    static const QSet<QString> words = {"SELECT", "WHERE", "AND", "OR", "NOT", "VALUES", "SET", "THEN", "ELSE", "WHEN", "RETURN",
                                        "BY", "IN", "BETWEEN", "DEFAULT", "IS", "LIKE", "ON", "HAVING", "CASE", "RETURNING"};
    switch (before.token.kind) {
    case TokenKind::Op: case TokenKind::Comma: return true;
    case TokenKind::Word: return words.contains(before.token.text);
    default: return false;
    }
}

struct Item {
    QString name, owner, table;  // table empty for a subquery
    bool schemaTable = false;    // a table or view of a schema, not of the dictionary
};

// The tables the level reads or writes: FROM items, the target of UPDATE, DELETE and INSERT.
std::vector<Item> scopeOf(const std::vector<Node>& nodes)
{
    static const QSet<QString> ends = {"WHERE", "GROUP", "ORDER", "HAVING", "CONNECT", "START", "UNION", "INTERSECT", "MINUS",
                                       "EXCEPT", "SET", "VALUES", "SELECT", "LIMIT", "FETCH", "OFFSET", "FOR"};
    static const QSet<QString> joinWords = {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL"};
    std::vector<Item> items;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const bool from = isWordNode(nodes[i], "FROM") || (i == 0 && isWordNode(nodes[i], "UPDATE"))
                          || (isWordNode(nodes[i], "INTO") && i > 0 && isWordNode(nodes[i - 1], "INSERT"));
        if (!from) continue;
        size_t k = i + 1;
        while (k < nodes.size() && !(nodes[k].token.kind == TokenKind::Word && ends.contains(nodes[k].token.text))) {
            // one item: [owner.]table [alias] or (subquery) [alias]
            Item item;
            const Node& n = nodes[k];
            if (n.isGroup()) {
                ++k;
            } else if (isNameNode(n) && !joinWords.contains(n.token.text)) {
                item.table = nodeName(n);
                ++k;
                if (k + 1 < nodes.size() && nodes[k].token.kind == TokenKind::Dot && isNameNode(nodes[k + 1])) {
                    item.owner = item.table == u"MAIN" ? QString() : item.table;
                    item.table = nodeName(nodes[k + 1]);
                    k += 2;
                }
            } else {
                ++k;
                continue;
            }
            item.name = item.table;
            if (k < nodes.size() && isWordNode(nodes[k], "AS")) ++k;
            if (k < nodes.size() && isNameNode(nodes[k]) && !joinWords.contains(nodes[k].token.text) && !isWordNode(nodes[k], "ON")
                && !isWordNode(nodes[k], "USING") && !(nodes[k].token.kind == TokenKind::Word && ends.contains(nodes[k].token.text)))
                item.name = nodeName(nodes[k++]);
            if (!item.table.isEmpty() || !item.name.isEmpty()) items.push_back(item);
            // skip to the next item: past a comma, or a join's ON / USING condition
            while (k < nodes.size() && nodes[k].token.kind != TokenKind::Comma && !joinWords.contains(nodes[k].token.text)
                   && !(nodes[k].token.kind == TokenKind::Word && ends.contains(nodes[k].token.text)))
                ++k;
            while (k < nodes.size() && (nodes[k].token.kind == TokenKind::Comma || joinWords.contains(nodes[k].token.text))) ++k;
        }
        i = k > i ? k - 1 : i;
    }
    return items;
}

class Converter {
public:
    Converter(const Context& context, std::vector<Item> scope) : context_(context), scope_(std::move(scope)) {}

    // Quoted names are exact, unquoted ones upper case: a name that matches
    // only in another case is not the object's (ORA-00942, ORA-00904).
    void names(const std::vector<Node>& nodes)
    {
        if (!context_.tableName) return;
        for (Item& item : scope_) {
            if (item.table.isEmpty()) continue;
            const QString stored = context_.tableName(item.owner, item.table);
            if (!stored.isEmpty() && stored != item.table) throw DbError::ora(942, QStringLiteral("table or view does not exist"));
            item.schemaTable = !stored.isEmpty();
        }
        columnNames(nodes);
    }

    void columnNames(const std::vector<Node>& nodes) const
    {
        static const QSet<QString> before = {"SELECT", "WHERE", "AND", "OR", "NOT", "ON", "SET", "WHEN", "THEN", "ELSE", "HAVING",
                                             "DISTINCT", "BETWEEN", "LIKE", "IN", "IS", "GROUP", "PRIOR", "CASE"};
        for (size_t i = 0; i < nodes.size(); ++i) {
            const Node& n = nodes[i];
            if (isWordNode(n, "ORDER")) return;  // ORDER BY may name the select list's aliases
            if (n.isGroup()) {
                if (!isSubquery(n)) columnNames(n.children);
                continue;
            }
            if (!isNameNode(n) || n.token.rewritten) continue;
            if (i + 1 < nodes.size() && (nodes[i + 1].isGroup() || nodes[i + 1].token.kind == TokenKind::Dot)) continue;
            QString qualifier;
            if (i > 0) {
                const Node& p = nodes[i - 1];
                if (p.token.kind == TokenKind::Dot) {
                    if (i < 2 || (i >= 3 && nodes[i - 3].token.kind == TokenKind::Dot)) continue;
                    qualifier = nodeName(nodes[i - 2]);
                } else if (!(p.token.kind == TokenKind::Comma || p.token.kind == TokenKind::Op
                             || (p.token.kind == TokenKind::Word && before.contains(p.token.text)))) {
                    continue;  // an alias
                }
            }
            const QString written = nodeName(n);
            const bool quoted = n.token.kind == TokenKind::Quoted && written != written.toUpper();
            for (const Item& item : scope_) {
                if (item.table.isEmpty() || (!qualifier.isEmpty() && item.name.compare(qualifier, Qt::CaseInsensitive) != 0)) continue;
                if (!quoted && !item.schemaTable) continue;  // only a schema's own tables have mixed-case columns
                for (const ColumnType& c : columns(item)) {
                    if (c.name.compare(written, Qt::CaseInsensitive) != 0 || c.name == written) continue;
                    const bool mixed = c.name != c.name.toUpper();
                    if (quoted || mixed)
                        throw DbError::ora(904, QStringLiteral("\"%1\": invalid identifier").arg(written));
                }
            }
        }
    }

    void level(std::vector<Node>& nodes)
    {
        insertValues(nodes);
        // UPDATE's SET items assign rather than compare: the value takes the column's type
        bool assigning = false;
        for (size_t i = 0; i < nodes.size(); ++i) {
            Node& n = nodes[i];
            if (n.isGroup()) {
                if (!isSubquery(n)) level(n.children);
                continue;
            }
            if (isWordNode(n, "SET")) assigning = isWordNode(nodes[0], "UPDATE");
            else if (isWordNode(n, "WHERE")) assigning = false;
            if (isComparison(n)) {
                if (!assigning) i += nonPadded(nodes, i);
                compare(nodes, i, assigning);
            }
            else if (isWordNode(n, "BETWEEN")) between(nodes, i);
            else if (isOpNode(n, "||")) i += concatDates(nodes, i);
            else if (isWordNode(n, "IN") && i + 1 < nodes.size() && nodes[i + 1].isGroup() && !isSubquery(nodes[i + 1])) inList(nodes, i);
        }
    }

private:
    static bool isArithmetic(const std::vector<Node>& nodes, size_t k)
    {
        return k < nodes.size() && (isOpNode(nodes[k], "+") || isOpNode(nodes[k], "-") || isOpNode(nodes[k], "*") || isOpNode(nodes[k], "/"));
    }

    // a || b: a DATE operand is shown in the session's date format, as
    // TO_CHAR(d) shows it. Returns how far the operator moved.
    long concatDates(std::vector<Node>& nodes, size_t op) const
    {
        auto wrap = [&](size_t first, size_t last) {
            Node call = madeWord(QStringLiteral("TO_CHAR"), nodes[first]);
            call.token.spaceBefore = nodes[first].token.spaceBefore;
            std::vector<Node> inner(nodes.begin() + static_cast<long>(first), nodes.begin() + static_cast<long>(last + 1));
            inner.front().token.spaceBefore = false;
            const Node group = madeGroup(inner, nodes[first], false);
            nodes.erase(nodes.begin() + static_cast<long>(first), nodes.begin() + static_cast<long>(last + 1));
            nodes.insert(nodes.begin() + static_cast<long>(first), {call, group});
            return 2 - static_cast<long>(last - first + 1);
        };
        auto dotted = [&](size_t k) { return k < nodes.size() && nodes[k].token.kind == TokenKind::Dot; };
        // the right operand, from op + 1
        if (op + 1 < nodes.size()) {
            const size_t first = op + 1;
            size_t last = first;
            Kind kind = Kind::Unknown;
            if (nodes[first].token.rewritten) {
                kind = callKind(nodes[first], nullptr);
            } else if (first + 1 < nodes.size() && nodes[first + 1].isGroup() && !isSubquery(nodes[first + 1])) {
                last = first + 1;
                kind = callKind(nodes[first], &nodes[last]);
            } else if (isNameNode(nodes[first]) && dotted(first + 1) && first + 2 < nodes.size() && isNameNode(nodes[first + 2])) {
                last = first + 2;
                if (!dotted(last + 1)) kind = kindOf(nodeName(nodes[first]), nodeName(nodes[last]));
            } else if (isNameNode(nodes[first]) && !dotted(first + 1) && !(first + 1 < nodes.size() && nodes[first + 1].isGroup())) {
                kind = kindOf(QString(), nodeName(nodes[first]));
            }
            if (kind == Kind::Date && !isArithmetic(nodes, last + 1)) wrap(first, last);
        }
        // the left operand, ending at op - 1
        if (op == 0) return 0;
        const size_t last = op - 1;
        size_t first = last;
        Kind kind = Kind::Unknown;
        if (nodes[last].isGroup() && !isSubquery(nodes[last]) && last >= 1 && !nodes[last - 1].isGroup()) {
            first = last - 1;
            kind = callKind(nodes[first], &nodes[last]);
        } else if (nodes[last].token.rewritten) {
            kind = callKind(nodes[last], nullptr);
        } else if (isNameNode(nodes[last]) && last >= 2 && dotted(last - 1) && isNameNode(nodes[last - 2])) {
            first = last - 2;
            if (!(first >= 1 && dotted(first - 1))) kind = kindOf(nodeName(nodes[first]), nodeName(nodes[last]));
        } else if (isNameNode(nodes[last]) && !(last >= 1 && dotted(last - 1))) {
            kind = kindOf(QString(), nodeName(nodes[last]));
        }
        if (kind != Kind::Date || (first >= 1 && isArithmetic(nodes, first - 1))) return 0;
        return wrap(first, last);
    }

    static bool isComparison(const Node& n)
    {
        static const QSet<QString> ops = {"=", "<>", "!=", "<", ">", "<=", ">="};
        return n.token.kind == TokenKind::Op && ops.contains(n.token.text);
    }

    static bool isLiteral(const Node& n) { return n.token.kind == TokenKind::String || n.token.kind == TokenKind::Number; }
    static bool isBound(const Node& n) { return n.token.kind == TokenKind::Bind || n.token.kind == TokenKind::Param; }

    // Whether nodes[i] stands alone: no operator or call binds it to its neighbours.
    static bool freeBefore(const std::vector<Node>& nodes, size_t i)
    {
        return i == 0 || (nodes[i - 1].token.kind != TokenKind::Op && nodes[i - 1].token.kind != TokenKind::Dot) || isComparison(nodes[i - 1]);
    }
    static bool freeAfter(const std::vector<Node>& nodes, size_t i)
    {
        if (i + 1 >= nodes.size()) return true;
        const Node& n = nodes[i + 1];
        return (n.token.kind != TokenKind::Op || isComparison(n)) && n.token.kind != TokenKind::Dot && !n.isGroup();
    }

    // The kind of the column ending at nodes[last], and where its reference starts.
    // The kind of a call's value where the call itself tells: a date from
    // SYSDATE, TO_DATE, ADD_MONTHS, LAST_DAY, NEXT_DAY, or TRUNC and ROUND of a DATE column.
    Kind callKind(const Node& fn, const Node* args) const
    {
        if (fn.token.kind != TokenKind::Word) return Kind::Unknown;
        if (!args) return fn.token.rewritten && fn.token.text == u"ORA_SYSDATE()" ? Kind::Date : Kind::Unknown;
        static const QSet<QString> dates = {"TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY"};
        if (dates.contains(fn.token.text)) return Kind::Date;
        if (fn.token.text != u"TRUNC" && fn.token.text != u"ROUND") return Kind::Unknown;
        const std::vector<Node>& a = args->children;
        size_t end = 0;
        while (end < a.size() && a[end].token.kind != TokenKind::Comma) ++end;
        if (end == 1 && isNameNode(a[0])) return kindOf(QString(), nodeName(a[0])) == Kind::Date ? Kind::Date : Kind::Unknown;
        if (end == 3 && a[1].token.kind == TokenKind::Dot)
            return kindOf(nodeName(a[0]), nodeName(a[2])) == Kind::Date ? Kind::Date : Kind::Unknown;
        return Kind::Unknown;
    }

    Kind columnBefore(const std::vector<Node>& nodes, size_t last, size_t& first) const
    {
        if (nodes[last].isGroup() && last >= 1 && !isSubquery(nodes[last]) && freeBefore(nodes, last - 1)) {
            first = last - 1;
            return callKind(nodes[first], &nodes[last]);
        }
        if (nodes[last].token.rewritten) {
            first = last;
            return freeBefore(nodes, last) ? callKind(nodes[last], nullptr) : Kind::Unknown;
        }
        if (!isNameNode(nodes[last]) || !freeAfter(nodes, last)) return Kind::Unknown;
        if (last >= 2 && nodes[last - 1].token.kind == TokenKind::Dot && isNameNode(nodes[last - 2])) {
            first = last - 2;
            if (first >= 1 && nodes[first - 1].token.kind == TokenKind::Dot) return Kind::Unknown;
            return freeBefore(nodes, first) ? kindOf(nodeName(nodes[first]), nodeName(nodes[last])) : Kind::Unknown;
        }
        first = last;
        if (nodes[last].token.rewritten || !freeBefore(nodes, last)) return Kind::Unknown;
        return kindOf(QString(), nodeName(nodes[last]));
    }

    Kind columnAfter(const std::vector<Node>& nodes, size_t first, size_t& last) const
    {
        if (first + 1 < nodes.size() && nodes[first + 1].isGroup() && !isSubquery(nodes[first + 1])) {
            last = first + 1;
            return freeAfter(nodes, last) ? callKind(nodes[first], &nodes[last]) : Kind::Unknown;
        }
        if (first < nodes.size() && nodes[first].token.rewritten) {
            last = first;
            return freeAfter(nodes, last) ? callKind(nodes[first], nullptr) : Kind::Unknown;
        }
        if (first >= nodes.size() || !isNameNode(nodes[first])) return Kind::Unknown;
        if (first + 2 < nodes.size() && nodes[first + 1].token.kind == TokenKind::Dot && isNameNode(nodes[first + 2])) {
            last = first + 2;
            if (!freeAfter(nodes, last)) return Kind::Unknown;
            return kindOf(nodeName(nodes[first]), nodeName(nodes[last]));
        }
        last = first;
        if (nodes[first].token.rewritten || !freeAfter(nodes, last)) return Kind::Unknown;
        return kindOf(QString(), nodeName(nodes[first]));
    }

    Kind kindOf(const QString& qualifier, const QString& column) const
    {
        if (!context_.columns || column.isEmpty()) return Kind::Unknown;
        for (const Item& item : scope_) {
            if (item.table.isEmpty()) continue;
            if (!qualifier.isEmpty() && item.name.compare(qualifier, Qt::CaseInsensitive) != 0) continue;
            for (const ColumnType& c : columns(item))
                if (c.name.compare(column, Qt::CaseInsensitive) == 0) return kindOfType(c.type);
        }
        return Kind::Unknown;
    }

    const std::vector<ColumnType>& columns(const Item& item) const
    {
        const QString key = item.owner + u'.' + item.table;
        auto it = cache_.find(key);
        if (it == cache_.end()) it = cache_.emplace(key, context_.columns(item.owner, item.table)).first;
        return it->second;
    }

    // The literal at nodes[i] as the kind of column it meets.
    void convert(std::vector<Node>& nodes, size_t i, Kind column) const
    {
        Node& lit = nodes[i];
        const bool signedNumber = i > 0 && lit.token.kind == TokenKind::Number && isOpNode(nodes[i - 1], "-");
        const bool datetime = column == Kind::Date || column == Kind::Timestamp;
        if (datetime && lit.token.kind == TokenKind::String) {
            Node call = madeWord(column == Kind::Date ? QStringLiteral("TO_DATE") : QStringLiteral("TO_TIMESTAMP"), lit);
            call.token.spaceBefore = lit.token.spaceBefore;
            Node arg = lit;
            arg.token.spaceBefore = false;
            lit = madeGroup({arg}, lit, false);
            nodes.insert(nodes.begin() + static_cast<long>(i), call);
        } else if (datetime && lit.token.kind == TokenKind::Number) {
            throw DbError::ora(932, QStringLiteral("inconsistent datatypes: expected %1 got NUMBER")
                                        .arg(column == Kind::Date ? QStringLiteral("DATE") : QStringLiteral("TIMESTAMP")));
        } else if (column == Kind::Number && lit.token.kind == TokenKind::String) {
            static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
            const QString text = lit.token.text.mid(1, lit.token.text.size() - 2);
            if (!number.match(text).hasMatch()) throw DbError::ora(1722, QStringLiteral("invalid number"));
            QString n = text.trimmed();
            if (n.startsWith(u'+')) n.remove(0, 1);
            lit.token.text = n.startsWith(u'-') ? QStringLiteral("(%1)").arg(n) : n;
            lit.token.kind = TokenKind::Number;
        }
        (void)signedNumber;
    }

    // A value bound for a NUMBER column: its text keeps every digit.
    static void exactBind(std::vector<Node>& nodes, size_t at)
    {
        Node call = madeWord(QStringLiteral("ORA_NUMBER"), nodes[at]);
        call.token.spaceBefore = nodes[at].token.spaceBefore;
        call.token.rewritten = true;
        Node group = madeGroup({nodes[at]}, nodes[at], false);
        nodes[at] = group;
        nodes.insert(nodes.begin() + static_cast<long>(at), call);
    }

    // A text column compared with a number is read as a number.
    static void asNumber(std::vector<Node>& nodes, size_t first, size_t last)
    {
        std::vector<Node> ref(nodes.begin() + static_cast<long>(first), nodes.begin() + static_cast<long>(last + 1));
        Node call = madeWord(QStringLiteral("TO_NUMBER"), ref.front());
        call.token.spaceBefore = ref.front().token.spaceBefore;
        ref.front().token.spaceBefore = false;
        Node group = madeGroup(ref, ref.front(), false);
        nodes.erase(nodes.begin() + static_cast<long>(first), nodes.begin() + static_cast<long>(last + 1));
        nodes.insert(nodes.begin() + static_cast<long>(first), {call, group});
    }

    void meet(std::vector<Node>& nodes, size_t first, size_t last, Kind column, size_t literal, bool assigning)
    {
        Node& lit = nodes[literal];
        if ((column == Kind::Text || column == Kind::Char) && lit.token.kind == TokenKind::Number) {
            if (assigning) numberAsText(lit);
            else asNumber(nodes, first, last);
        } else if (column == Kind::Date || column == Kind::Timestamp || column == Kind::Number) {
            convert(nodes, literal, column);
        }
    }

    // A number literal stored into a text column: its digits, however many.
    static void numberAsText(Node& literal)
    {
        if (const std::optional<QByteArray> text = longNumber(literal.token.text)) {
            literal.token.text = QStringLiteral("'%1'").arg(QString::fromLatin1(*text));
            literal.token.kind = TokenKind::String;
        }
    }

    // A CHAR column compared with a VARCHAR2 column or a bound value (which
    // clients bind as VARCHAR2): Oracle counts the trailing blanks then, so
    // the column's blank-padded collation gives way. Returns the nodes added
    // before the operator.
    size_t nonPadded(std::vector<Node>& nodes, size_t op) const
    {
        if (op == 0 || op + 1 >= nodes.size()) return 0;
        size_t first = 0, last = 0;
        const bool leftBound = isBound(nodes[op - 1]) && freeBefore(nodes, op - 1);
        const bool rightBound = isBound(nodes[op + 1]) && freeAfter(nodes, op + 1);
        const Kind left = leftBound ? Kind::Text : columnBefore(nodes, op - 1, first);
        const Kind right = rightBound ? Kind::Text : columnAfter(nodes, op + 1, last);
        if (!((left == Kind::Char && right == Kind::Text) || (left == Kind::Text && right == Kind::Char))) return 0;
        const Node& near = nodes[op - 1];
        nodes.insert(nodes.begin() + static_cast<long>(op), {madeWord(QStringLiteral("COLLATE"), near), madeWord(QStringLiteral("BINARY"), near)});
        return 2;
    }

    void compare(std::vector<Node>& nodes, size_t op, bool assigning)
    {
        if (op == 0 || op + 1 >= nodes.size()) return;
        size_t first = 0, last = 0;
        if (isBound(nodes[op + 1]) && freeAfter(nodes, op + 1)) {
            if (columnBefore(nodes, op - 1, first) == Kind::Number) exactBind(nodes, op + 1);
            return;
        }
        if (isBound(nodes[op - 1]) && freeBefore(nodes, op - 1)) {
            if (columnAfter(nodes, op + 1, last) == Kind::Number) exactBind(nodes, op - 1);
            return;
        }
        size_t right = op + 1;
        if (isOpNode(nodes[right], "-") && right + 1 < nodes.size() && nodes[right + 1].token.kind == TokenKind::Number) ++right;
        if (isLiteral(nodes[right]) && freeAfter(nodes, right)) {
            const Kind k = columnBefore(nodes, op - 1, first);
            if (k != Kind::Unknown) meet(nodes, first, op - 1, k, right, assigning);
            return;
        }
        if (isLiteral(nodes[op - 1]) && freeBefore(nodes, op - 1)) {
            const Kind k = columnAfter(nodes, op + 1, last);
            if (k != Kind::Unknown) meet(nodes, op + 1, last, k, op - 1, assigning);
        }
    }

    // The NUMBER or DATE column that [NOT] BETWEEN or [NOT] IN at nodes[at] tests.
    Kind testedColumn(const std::vector<Node>& nodes, size_t at) const
    {
        size_t first = 0;
        size_t before = at;
        if (before > 0 && isWordNode(nodes[before - 1], "NOT")) --before;
        if (before == 0) return Kind::Unknown;
        const Kind k = columnBefore(nodes, before - 1, first);
        return k == Kind::Text || k == Kind::Char ? Kind::Unknown : k;
    }

    void between(std::vector<Node>& nodes, size_t at)
    {
        const Kind k = testedColumn(nodes, at);
        if (k == Kind::Unknown) return;
        for (size_t i = at + 1; i < nodes.size() && i <= at + 5; ++i) {
            if (isWordNode(nodes[i], "AND")) continue;
            if (isLiteral(nodes[i]) && freeAfter(nodes, i) && (isWordNode(nodes[i - 1], "AND") || i == at + 1)) {
                const size_t size = nodes.size();
                convert(nodes, i, k);
                if (nodes.size() > size) ++i;
            }
            if (i + 1 < nodes.size() && !isWordNode(nodes[i + 1], "AND")) break;
        }
    }

    void inList(std::vector<Node>& nodes, size_t at)
    {
        const Kind k = testedColumn(nodes, at);
        if (k == Kind::Unknown) return;
        std::vector<Node>& list = nodes[at + 1].children;
        for (size_t i = 0; i < list.size(); ++i)
            if (isLiteral(list[i]) && (i == 0 || list[i - 1].token.kind == TokenKind::Comma)
                && (i + 1 == list.size() || list[i + 1].token.kind == TokenKind::Comma)) {
                const size_t size = list.size();
                convert(list, i, k);
                if (list.size() > size) ++i;
            }
    }

    // INSERT INTO t [(columns)] VALUES (values): each literal as its column's kind.
    void insertValues(std::vector<Node>& nodes)
    {
        if (nodes.empty() || !isWordNode(nodes[0], "INSERT") || scope_.empty() || scope_.front().table.isEmpty() || !context_.columns)
            return;
        const size_t values = findWord(nodes, "VALUES");
        if (values + 1 >= nodes.size() || !nodes[values + 1].isGroup()) return;
        QStringList names;
        if (nodes[values - 1].isGroup()) {
            for (const Node& n : nodes[values - 1].children)
                if (isNameNode(n)) names << nodeName(n);
        } else {
            for (const ColumnType& c : columns(scope_.front())) names << c.name;
        }
        std::vector<Node>& list = nodes[values + 1].children;
        int column = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].token.kind == TokenKind::Comma) {
                ++column;
                continue;
            }
            const bool alone = (i == 0 || list[i - 1].token.kind == TokenKind::Comma)
                               && (i + 1 == list.size() || list[i + 1].token.kind == TokenKind::Comma);
            // a signed number: "-" and its digits
            const bool signedNumber = isOpNode(list[i], "-") && (i == 0 || list[i - 1].token.kind == TokenKind::Comma)
                                      && i + 1 < list.size() && list[i + 1].token.kind == TokenKind::Number
                                      && (i + 2 == list.size() || list[i + 2].token.kind == TokenKind::Comma);
            if ((!alone && !signedNumber) || column >= names.size()) continue;
            const Kind k = kindOf(scope_.front().name, names[column]);
            if (signedNumber) {
                if ((k == Kind::Text || k == Kind::Char) && longNumber(list[i + 1].token.text)) {
                    list[i + 1].token.text.prepend(u'-');
                    list[i + 1].token.spaceBefore = list[i].token.spaceBefore;
                    list.erase(list.begin() + static_cast<long>(i));
                    numberAsText(list[i]);
                }
                continue;
            }
            if (isBound(list[i]) && k == Kind::Number) {
                exactBind(list, i++);
                continue;
            }
            if (list[i].token.kind == TokenKind::Number && (k == Kind::Text || k == Kind::Char)) {
                numberAsText(list[i]);
                continue;
            }
            if (list[i].token.kind != TokenKind::String) continue;
            if (k == Kind::Date || k == Kind::Timestamp || k == Kind::Number) {
                const size_t size = list.size();
                convert(list, i, k);
                if (list.size() > size) ++i;
            }
        }
    }

    const Context& context_;
    std::vector<Item> scope_;
    mutable std::map<QString, std::vector<ColumnType>> cache_;
};

}  // namespace

void exactNumbers(std::vector<Node>& level)
{
    for (size_t i = 0; i < level.size(); ++i) {
        if (level[i].token.kind != TokenKind::Number) continue;
        std::optional<QByteArray> text = longNumber(level[i].token.text);
        if (!text) continue;
        if (i > 0 && isOpNode(level[i - 1], "-") && (i == 1 || signFollows(level[i - 2]))) {
            text = text->startsWith('-') ? text->mid(1) : '-' + *text;
            level[i].token.spaceBefore = level[i - 1].token.spaceBefore;
            level.erase(level.begin() + static_cast<long>(--i));
        }
        // SQLite keeps a BLOB as it is given, where a number would lose digits
        level[i].token.text = QStringLiteral("X'%1'").arg(QString::fromLatin1(text->toHex().toUpper()));
    }
}

void convertLiterals(std::vector<Node>& level, const Context& context)
{
    if (!context.columns) return;
    std::vector<Item> scope = scopeOf(level);
    if (scope.empty()) return;
    Converter converter(context, std::move(scope));
    converter.names(level);
    converter.level(level);
}

}  // namespace sirol::sim
