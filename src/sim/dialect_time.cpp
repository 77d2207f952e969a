// TIMESTAMP and INTERVAL in the Oracle-dialect layer: literals, pseudo-columns, CAST and column types.
#include "sim/dialect_time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "common/db/error.h"
#include "sim/dialect_rules.h"
#include "sim/nodes.h"
#include "sim/stored_time.h"

namespace sirol::sim {

using db::DbError;

namespace {

Token made(TokenKind kind, const QString& text, const Token& from)
{
    Token t = from;
    t.kind = kind;
    t.text = text;
    t.rewritten = false;
    return t;
}

bool isField(const Token& t)
{
    static const QStringList fields = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
    return t.kind == TokenKind::Word && fields.contains(t.text);
}

QString literalText(const Token& t) { return t.text.mid(1, t.text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")); }

[[noreturn]] void refuse(int code) { throw DbError::ora(code, QString::fromLatin1(timeError(code))); }

// The stored form of a TIMESTAMP literal: 'YYYY-MM-DD HH24:MI:SS[.FF] [TZH:TZM | region]'.
QString timestampLiteral(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d*))?)?)?"
        "\\s*(?:([+-])(\\d{1,2}):(\\d{2})|([A-Za-z_]+(?:/[A-Za-z_]+)+|UTC|GMT))?\\s*$"));
    const auto m = form.match(text);
    if (!m.hasMatch()) throw DbError::ora(1861, QStringLiteral("literal does not match format string"));
    const int year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    if (month < 1 || month > 12) refuse(1843);
    if (year < 1 || day < 1 || day > QDate(year, month, 1).daysInMonth()) refuse(1847);
    if (hour > 23) refuse(1850);
    if (minute > 59) refuse(1851);
    if (second > 59) refuse(1852);
    if (m.captured(7).size() > 9) refuse(1880);
    Timestamp t{QDate(year, month, day), hour * 3600 + minute * 60 + second, m.captured(7).leftJustified(9, u'0').toInt(), std::nullopt};
    if (!m.captured(8).isEmpty()) {
        const int h = m.captured(9).toInt(), mi = m.captured(10).toInt();
        if (h > 14) refuse(1874);
        if (mi > 59) refuse(1875);
        t.offset = (m.captured(8) == u"-" ? -1 : 1) * (h * 60 + mi);
    } else if (!m.captured(11).isEmpty()) {
        const QString name = m.captured(11).toUpper() == u"GMT" || m.captured(11).toUpper() == u"UTC" ? QStringLiteral("UTC") : m.captured(11);
        const QTimeZone zone(name.toLatin1());
        if (!zone.isValid()) refuse(1882);
        t.offset = zone.offsetFromUtc(QDateTime(t.day, QTime(0, 0).addSecs(t.seconds), zone)) / 60;
    }
    return storedTimestamp(t);
}

// A "(n)" or "(n, m)" precision at t[k]: the numbers, and k moved past it.
std::vector<int> precisionAt(const std::vector<Token>& t, size_t& k)
{
    std::vector<int> out;
    if (k >= t.size() || t[k].kind != TokenKind::LParen) return out;
    size_t j = k + 1;
    while (j < t.size() && t[j].kind == TokenKind::Number) {
        out.push_back(t[j].text.toInt());
        ++j;
        if (j < t.size() && t[j].kind == TokenKind::Comma) ++j;
    }
    if (j >= t.size() || t[j].kind != TokenKind::RParen || out.empty()) throw DbError::ora(907, QStringLiteral("missing right parenthesis"));
    for (int p : out)
        if (p > 9) throw DbError::ora(30088, QStringLiteral("datetime/interval precision is out of range"));
    k = j + 1;
    return out;
}

// INTERVAL 'text' leading [(p[, s])] [TO trailing [(s)]] at in[i]; returns the stored text and moves i to its last token.
QString intervalAt(const std::vector<Token>& in, size_t& i)
{
    size_t k = i + 2;
    if (k >= in.size() || !isField(in[k])) throw DbError::ora(30089, QStringLiteral("missing or invalid <datetime field>"));
    const QString leading = in[k++].text;
    std::vector<int> p = precisionAt(in, k);
    int precision = p.empty() ? 2 : p[0];
    int fraction = leading == u"SECOND" && p.size() > 1 ? p[1] : 6;
    QString trailing;
    if (k < in.size() && isWordToken(in[k], "TO")) {
        if (k + 1 >= in.size() || !isField(in[k + 1])) throw DbError::ora(30089, QStringLiteral("missing or invalid <datetime field>"));
        trailing = in[k + 1].text;
        k += 2;
        const std::vector<int> s = precisionAt(in, k);
        if (!s.empty()) fraction = s[0];
    }
    const auto r = intervalLiteral(literalText(in[i + 1]), leading, precision, trailing, fraction);
    if (const int* code = std::get_if<int>(&r)) refuse(*code);
    i = k - 1;
    return std::get<QString>(r);
}

}  // namespace

bool rewriteTimeToken(const std::vector<Token>& in, size_t& i, std::vector<Token>& out)
{
    const Token& t = in[i];
    if (t.kind != TokenKind::Word || (i > 0 && in[i - 1].kind == TokenKind::Dot)) return false;
    const Token* next = i + 1 < in.size() ? &in[i + 1] : nullptr;
    if (next && next->kind == TokenKind::Dot) return false;
    const bool literal = next && next->kind == TokenKind::String;
    if (literal && (t.text == u"TIMESTAMP" || t.text == u"INTERVAL")) {
        const size_t first = i;
        QString stored;
        if (t.text == u"TIMESTAMP") {
            stored = timestampLiteral(literalText(*next));
            ++i;
        } else {
            stored = intervalAt(in, i);
        }
        Token lit = made(TokenKind::String, u'\'' + stored + u'\'', t);
        lit.original.clear();
        for (size_t k = first; k <= i; ++k) lit.original += in[k].original;
        out.push_back(lit);
        return true;
    }
    static const QHash<QString, QString> calls = {{"SYSTIMESTAMP", "ORA_SYSTIMESTAMP()"},
                                                  {"CURRENT_TIMESTAMP", "ORA_SYSTIMESTAMP()"},
                                                  {"LOCALTIMESTAMP", "ORA_LOCALTIMESTAMP()"},
                                                  {"CURRENT_DATE", "ORA_SYSDATE()"},
                                                  {"SESSIONTIMEZONE", "ORA_SESSIONTIMEZONE()"},
                                                  {"DBTIMEZONE", "ORA_DBTIMEZONE()"}};
    const auto call = calls.constFind(t.text);
    if (call == calls.constEnd()) return false;
    Token r = t;
    const bool asDefault = i > 0 && isWordToken(in[i - 1], "DEFAULT");
    QString text = *call;
    if (asDefault && i >= 2 && (t.text == u"SYSTIMESTAMP" || t.text == u"CURRENT_TIMESTAMP")) {
        // a default is kept as its column's type: a DATE or a TIMESTAMP has no time zone
        size_t type = i - 2;
        if (in[type].kind == TokenKind::RParen)
            while (type > 0 && in[type].kind != TokenKind::LParen) --type;
        if (in[type].kind == TokenKind::LParen && type > 0) --type;
        if (isWordToken(in[type], "DATE")) text = QStringLiteral("ORA_SYSDATE()");
        else if (isWordToken(in[type], "TIMESTAMP") || isWordToken(in[type], "TIMESTAMP_LTZ")) text = QStringLiteral("ORA_LOCALTIMESTAMP()");
    }
    r.text = asDefault ? u'(' + text + u')' : text;
    r.rewritten = true;
    if (next && next->kind == TokenKind::LParen) {
        // CURRENT_TIMESTAMP (p), LOCALTIMESTAMP (p): the precision changes nothing kept here
        if (t.text != u"CURRENT_TIMESTAMP" && t.text != u"LOCALTIMESTAMP") return false;
        size_t k = i + 1;
        precisionAt(in, k);
        for (size_t j = i + 1; j < k; ++j) r.original += in[j].original;
        i = k - 1;
    }
    out.push_back(r);
    return true;
}

namespace {

// Where the operand ending at t[last] starts: a name (maybe qualified), a
// literal, a call or a parenthesised expression; t.size() when none is there.
size_t operandStart(const std::vector<Token>& t, size_t last)
{
    if (t[last].kind == TokenKind::RParen) {
        int depth = 0;
        for (size_t k = last + 1; k-- > 0;) {
            if (t[k].kind == TokenKind::RParen) ++depth;
            if (t[k].kind == TokenKind::LParen && --depth == 0) {
                if (k == 0 || t[k - 1].kind != TokenKind::Word) return k;
                size_t start = k - 1;
                while (start >= 2 && t[start - 1].kind == TokenKind::Dot) start -= 2;
                return start;
            }
        }
        return t.size();
    }
    if (t[last].kind == TokenKind::String && last > 0 && (isWordToken(t[last - 1], "TIMESTAMP") || isWordToken(t[last - 1], "DATE")))
        return last - 1;
    if (t[last].kind != TokenKind::Word && t[last].kind != TokenKind::Quoted && t[last].kind != TokenKind::String) return t.size();
    size_t start = last;
    while (start >= 2 && t[start - 1].kind == TokenKind::Dot) start -= 2;
    return start;
}

// x AT TIME ZONE zone, x AT LOCAL.
void atTimeZone(std::vector<Token>& t)
{
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (!isWordToken(t[i], "AT")) continue;
        const bool local = isWordToken(t[i + 1], "LOCAL");
        const bool zone = i + 3 < t.size() && isWordToken(t[i + 1], "TIME") && isWordToken(t[i + 2], "ZONE");
        if (!local && !zone) continue;
        const size_t start = operandStart(t, i - 1);
        if (start >= i) continue;
        Token place = local ? made(TokenKind::Word, QStringLiteral("SESSIONTIMEZONE"), t[i + 1]) : t[i + 3];
        place.spaceBefore = true;
        place.original = QString();
        const size_t end = local ? i + 2 : i + 4;
        QString written;
        for (size_t k = i; k < end; ++k) written += t[k].original;
        std::vector<Token> call{made(TokenKind::Word, QStringLiteral("ORA_AT_ZONE"), t[start]), made(TokenKind::LParen, QStringLiteral("("), t[start])};
        call[0].original.clear();
        call[1].original.clear();
        call[1].spaceBefore = false;
        call.insert(call.end(), t.begin() + static_cast<long>(start), t.begin() + static_cast<long>(i));
        call[2].spaceBefore = false;
        Token comma = made(TokenKind::Comma, QStringLiteral(","), t[i]);
        comma.original = written;
        comma.spaceBefore = false;
        call.push_back(comma);
        call.push_back(place);
        Token close = made(TokenKind::RParen, QStringLiteral(")"), t[i]);
        close.original.clear();
        close.spaceBefore = false;
        call.push_back(close);
        t.erase(t.begin() + static_cast<long>(start), t.begin() + static_cast<long>(end));
        t.insert(t.begin() + static_cast<long>(start), call.begin(), call.end());
        i = start + call.size() - 1;
    }
}

}  // namespace

std::vector<Token> rewriteTimeForms(const std::vector<Token>& in)
{
    bool any = false;
    for (const Token& t : in) any = any || isWordToken(t, "CAST") || isWordToken(t, "AT");
    if (!any) return in;
    std::vector<Token> t = in;
    atTimeZone(t);
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (!isWordToken(t[i], "CAST") || t[i + 1].kind != TokenKind::LParen) continue;
        const size_t close = closing(t, i + 1);
        if (close >= t.size()) continue;
        size_t as = t.size();
        int depth = 0;
        for (size_t k = i + 2; k < close; ++k) {
            if (t[k].kind == TokenKind::LParen) ++depth;
            else if (t[k].kind == TokenKind::RParen) --depth;
            else if (depth == 0 && isWordToken(t[k], "AS")) as = k;
        }
        if (as >= close || as + 1 >= close) continue;
        QStringList words;
        QString original, type;
        for (size_t k = as + 1; k < close; ++k) {
            if (t[k].kind == TokenKind::Word) {
                words << t[k].text;
                if (!type.isEmpty()) type += u' ';
            } else if (t[k].kind != TokenKind::LParen && t[k].kind != TokenKind::RParen && t[k].kind != TokenKind::Number
                       && t[k].kind != TokenKind::Comma) {
                type.clear();
                break;
            }
            type += t[k].text;
            original += t[k].original;
        }
        const QString base = words.value(0);
        const bool timed = (base == u"DATE" && words.size() == 1) || base == u"TIMESTAMP"
                           || (base == u"INTERVAL" && (words.value(1) == u"DAY" || words.value(1) == u"YEAR"));
        if (!timed || type.isEmpty()) continue;
        t[i].text = QStringLiteral("ORA_CAST_TIME");
        Token comma = made(TokenKind::Comma, QStringLiteral(","), t[as]);
        comma.original = t[as].original;
        comma.spaceBefore = false;
        Token name = made(TokenKind::String, u'\'' + type + u'\'', t[as]);
        name.original = original;
        name.spaceBefore = true;
        t.erase(t.begin() + static_cast<long>(as), t.begin() + static_cast<long>(close));
        t.insert(t.begin() + static_cast<long>(as), {comma, name});
    }
    return t;
}

size_t reshapeTimeTypes(std::vector<Token>& t, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < t.size(); ++i) {
        if (i > 0 && t[i - 1].kind == TokenKind::Dot) continue;
        const bool stamp = isWordToken(t[i], "TIMESTAMP");
        const bool interval = isWordToken(t[i], "INTERVAL") && i + 1 < t.size() && (isWordToken(t[i + 1], "YEAR") || isWordToken(t[i + 1], "DAY"));
        if (!stamp && !interval) continue;
        size_t k = i + 1;
        QString type;
        std::vector<int> p;
        if (stamp) {
            p = precisionAt(t, k);
            type = QStringLiteral("TIMESTAMP");
            if (k + 2 < t.size() && isWordToken(t[k], "WITH") && isWordToken(t[k + 1], "TIME") && isWordToken(t[k + 2], "ZONE")) {
                type = QStringLiteral("TIMESTAMP_TZ");
                k += 3;
            } else if (k + 3 < t.size() && isWordToken(t[k], "WITH") && isWordToken(t[k + 1], "LOCAL") && isWordToken(t[k + 2], "TIME")
                       && isWordToken(t[k + 3], "ZONE")) {
                type = QStringLiteral("TIMESTAMP_LTZ");
                k += 4;
            }
        } else {
            const bool days = isWordToken(t[i + 1], "DAY");
            k = i + 2;
            p = precisionAt(t, k);
            if (k + 1 >= t.size() || !isWordToken(t[k], "TO") || !isWordToken(t[k + 1], days ? "SECOND" : "MONTH"))
                throw DbError::ora(30089, QStringLiteral("missing or invalid <datetime field>"));
            k += 2;
            int fraction = 6;
            if (days) {
                const std::vector<int> s = precisionAt(t, k);
                if (!s.empty()) fraction = s[0];
                p = {p.empty() ? 2 : p[0], fraction};
            } else {
                p = {p.empty() ? 2 : p[0]};
            }
            type = days ? QStringLiteral("INTERVAL_DS") : QStringLiteral("INTERVAL_YM");
        }
        std::vector<Token> spelled{made(TokenKind::Word, type, t[i])};
        if (!p.empty()) {
            spelled.push_back(made(TokenKind::LParen, QStringLiteral("("), t[i]));
            spelled.back().spaceBefore = false;
            for (size_t n = 0; n < p.size(); ++n) {
                if (n > 0) {
                    spelled.push_back(made(TokenKind::Comma, QStringLiteral(","), t[i]));
                    spelled.back().spaceBefore = false;
                }
                spelled.push_back(made(TokenKind::Number, QString::number(p[n]), t[i]));
                spelled.back().spaceBefore = n > 0;
            }
            spelled.push_back(made(TokenKind::RParen, QStringLiteral(")"), t[i]));
            spelled.back().spaceBefore = false;
        }
        t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(k));
        t.insert(t.begin() + static_cast<long>(i), spelled.begin(), spelled.end());
        to = to + spelled.size() - (k - i);
        i += spelled.size() - 1;
    }
    return to;
}

namespace {

// The type ORA_CAST_TIME casts to for a column of the declared type; empty when none.
QString castTypeOf(const QString& declared)
{
    const TimeType t = timeTypeOf(declared);
    switch (t.kind) {
    case TimeKind::Timestamp:
    case TimeKind::TimestampLtz: return QStringLiteral("TIMESTAMP(%1)").arg(t.fraction);
    case TimeKind::TimestampTz: return QStringLiteral("TIMESTAMP(%1) WITH TIME ZONE").arg(t.fraction);
    case TimeKind::DayToSecond: return QStringLiteral("INTERVAL DAY(%1) TO SECOND(%2)").arg(t.leading).arg(t.fraction);
    case TimeKind::YearToMonth: return QStringLiteral("INTERVAL YEAR(%1) TO MONTH").arg(t.leading);
    default: return {};
    }
}

// expr as ORA_CAST_TIME (expr, 'type').
std::vector<Node> castTo(std::vector<Node> expr, const QString& type)
{
    const Node near = expr.front();
    Node call = madeWord(QStringLiteral("ORA_CAST_TIME"), near);
    call.token.spaceBefore = near.token.spaceBefore;
    expr.push_back(madeNode(TokenKind::Comma, QStringLiteral(","), near, false));
    expr.push_back(madeNode(TokenKind::String, u'\'' + type + u'\'', near));
    return {call, madeGroup(std::move(expr), near, false)};
}

// The items of a list at its top-level commas.
std::vector<std::vector<Node>> itemsOf(const std::vector<Node>& list, size_t from, size_t to)
{
    std::vector<std::vector<Node>> items(1);
    for (size_t i = from; i < to; ++i) {
        if (list[i].token.kind == TokenKind::Comma) items.emplace_back();
        else items.back().push_back(list[i]);
    }
    return items;
}

void joinItems(const std::vector<std::vector<Node>>& items, const Node& near, std::vector<Node>& out)
{
    for (size_t k = 0; k < items.size(); ++k) {
        if (k > 0) out.push_back(madeNode(TokenKind::Comma, QStringLiteral(","), near, false));
        out.insert(out.end(), items[k].begin(), items[k].end());
    }
}

}  // namespace

namespace {

// INSERT ... SELECT list: each item written to a time column cast to its type,
// its alias kept. Left alone where the list cannot be matched to the columns.
template <class TypeOf, class Cast>
void castSelected(std::vector<Node>& nodes, size_t select, const QStringList& names, const TypeOf& typeOf, const Cast& cast)
{
    size_t first = select + 1;
    while (first < nodes.size() && (isWordNode(nodes[first], "DISTINCT") || isWordNode(nodes[first], "UNIQUE") || isWordNode(nodes[first], "ALL")))
        ++first;
    const size_t from = findWord(nodes, "FROM", first);
    for (size_t i = from; i < nodes.size(); ++i)
        if (isWordNode(nodes[i], "UNION") || isWordNode(nodes[i], "INTERSECT") || isWordNode(nodes[i], "MINUS") || isWordNode(nodes[i], "EXCEPT"))
            return;
    std::vector<std::vector<Node>> items = itemsOf(nodes, first, from);
    if (static_cast<qsizetype>(items.size()) != names.size()) return;
    for (size_t n = 0; n < items.size(); ++n) {
        std::vector<Node>& item = items[n];
        if (item.empty() || isOpNode(item.back(), "*")) return;
        const QString type = typeOf(names[static_cast<int>(n)]);
        if (type.isEmpty()) continue;
        size_t end = item.size();
        if (end >= 2 && isNameNode(item.back()) && !isWordNode(item.back(), "END") && !item.back().token.rewritten) {
            const Node& before = item[end - 2];
            if (isWordNode(before, "AS")) end -= 2;
            else if (before.token.kind != TokenKind::Op && before.token.kind != TokenKind::Dot) end -= 1;
        }
        std::vector<Node> value(item.begin(), item.begin() + static_cast<long>(end));
        std::vector<Node> alias(item.begin() + static_cast<long>(end), item.end());
        cast(value, type);
        value.insert(value.end(), alias.begin(), alias.end());
        item = std::move(value);
    }
    std::vector<Node> rebuilt(nodes.begin(), nodes.begin() + static_cast<long>(first));
    joinItems(items, nodes[select], rebuilt);
    rebuilt.insert(rebuilt.end(), nodes.begin() + static_cast<long>(from), nodes.end());
    nodes = std::move(rebuilt);
}

}  // namespace

void castTimeWrites(std::vector<Node>& nodes, const Context& context)
{
    if (!context.columns || nodes.size() < 4) return;
    const bool insert = isWordNode(nodes[0], "INSERT") && isWordNode(nodes[1], "INTO");
    const bool update = isWordNode(nodes[0], "UPDATE");
    if (!insert && !update) return;
    size_t k = insert ? 2 : 1;
    if (!isNameNode(nodes[k])) return;
    QString owner, table = nodeName(nodes[k++]);
    if (k + 1 < nodes.size() && nodes[k].token.kind == TokenKind::Dot && isNameNode(nodes[k + 1])) {
        owner = table == u"MAIN" ? QString() : table;
        table = nodeName(nodes[k + 1]);
        k += 2;
    }
    const std::vector<ColumnType> columns = context.columns(owner, table);
    bool timed = false;
    for (const ColumnType& c : columns) timed = timed || !castTypeOf(c.type).isEmpty();
    if (!timed) return;
    auto typeOf = [&](const QString& name) {
        for (const ColumnType& c : columns)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) return castTypeOf(c.type);
        return QString();
    };
    auto cast = [&](std::vector<Node>& value, const QString& type) {
        if (type.isEmpty() || value.empty() || (value.size() == 1 && isWordNode(value[0], "NULL"))) return;
        value = castTo(std::move(value), type);
    };
    if (insert) {
        const size_t values = findWord(nodes, "VALUES", k);
        const size_t source = std::min(values, findWord(nodes, "SELECT", k));
        if (source >= nodes.size()) return;
        QStringList names;
        if (nodes[source - 1].isGroup()) {
            for (const std::vector<Node>& item : itemsOf(nodes[source - 1].children, 0, nodes[source - 1].children.size()))
                names << (item.size() == 1 && isNameNode(item[0]) ? nodeName(item[0]) : QString());
        } else {
            for (const ColumnType& c : columns) names << c.name;
        }
        if (source != values) return castSelected(nodes, source, names, typeOf, cast);
        if (values + 1 >= nodes.size() || !nodes[values + 1].isGroup() || isSubquery(nodes[values + 1])) return;
        std::vector<Node>& list = nodes[values + 1].children;
        if (list.empty()) return;
        std::vector<std::vector<Node>> items = itemsOf(list, 0, list.size());
        for (size_t n = 0; n < items.size() && n < static_cast<size_t>(names.size()); ++n) cast(items[n], typeOf(names[static_cast<int>(n)]));
        const Node near = list.front();
        list.clear();
        joinItems(items, near, list);
        return;
    }
    const size_t set = findWord(nodes, "SET", k);
    if (set >= nodes.size()) return;
    const size_t where = findWord(nodes, "WHERE", set);
    std::vector<std::vector<Node>> items = itemsOf(nodes, set + 1, where);
    for (std::vector<Node>& item : items) {
        // column = value, the column maybe qualified
        size_t eq = 0;
        while (eq < item.size() && !isOpNode(item[eq], "=")) ++eq;
        if (eq == 0 || eq >= item.size() || !isNameNode(item[eq - 1]) || (eq != 1 && eq != 3)) continue;
        std::vector<Node> value(item.begin() + static_cast<long>(eq + 1), item.end());
        cast(value, typeOf(nodeName(item[eq - 1])));
        item.resize(eq + 1);
        item.insert(item.end(), value.begin(), value.end());
    }
    std::vector<Node> rebuilt(nodes.begin(), nodes.begin() + static_cast<long>(set + 1));
    joinItems(items, nodes[set], rebuilt);
    rebuilt.insert(rebuilt.end(), nodes.begin() + static_cast<long>(where), nodes.end());
    nodes = std::move(rebuilt);
}

}  // namespace sirol::sim
