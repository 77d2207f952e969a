// INSERT ALL / INSERT FIRST read into steps: the subquery's rows once into a
// temporary table, its WHEN tests beside them, then one insert per INTO.
#include "common/db/error.h"
#include "sim/dialect_rules.h"
#include "sim/session.h"
#include "sim/statement_forms.h"

namespace sirol::sim {

using db::DbError;

namespace {

const QString kRows = QStringLiteral("SIROL$INSERT");
const QString kTests = QStringLiteral("SIROL$WHEN");

struct Into {
    QString target;   // [owner.]name as written
    QString columns;  // "(a, b)" or empty
    size_t valuesFrom = 0, valuesTo = 0;  // the expressions; none: the subquery's columns
    int when = -1;    // the WHEN it belongs to; -1: none; -2: ELSE
};

bool startsQuery(const std::vector<Token>& t, size_t i)
{
    if (i >= t.size()) return false;
    if (isWordToken(t[i], "SELECT") || isWordToken(t[i], "WITH")) return true;
    return t[i].kind == TokenKind::LParen && startsQuery(t, i + 1);
}

// INTO [owner.]name [alias] [(columns)] [VALUES (values)] at t[i].
Into readInto(const std::vector<Token>& t, size_t& i)
{
    Into into;
    const size_t start = ++i;
    if (!isNameAt(t, i)) throw DbError::ora(903, QStringLiteral("invalid table name"));
    if (i + 2 < t.size() && t[i + 1].kind == TokenKind::Dot && isNameAt(t, i + 2)) i += 2;
    into.target = tokensText(t, start, ++i);
    static const char* const ends[] = {"VALUES", "INTO", "WHEN", "ELSE", "SELECT", "WITH"};
    bool alias = isNameAt(t, i);
    for (const char* w : ends) alias = alias && !isWordToken(t[i], w);
    if (alias) ++i;  // the alias names nothing the insert uses
    if (i < t.size() && t[i].kind == TokenKind::LParen && !startsQuery(t, i)) {
        const size_t close = closing(t, i);
        into.columns = u'(' + tokensText(t, i + 1, close) + u')';
        i = close + 1;
    }
    if (i < t.size() && isWordToken(t[i], "VALUES")) {
        ++i;
        if (i >= t.size() || t[i].kind != TokenKind::LParen) throw DbError::ora(906, QStringLiteral("missing left parenthesis"));
        const size_t close = closing(t, i);
        into.valuesFrom = i + 1;
        into.valuesTo = close;
        if (close == i + 1) throw DbError::ora(936, QStringLiteral("missing expression"));
        i = close + 1;
    }
    return into;
}

QString testColumn(int k) { return QStringLiteral("\"SIROL$W%1\"").arg(k + 1); }

// [owner.]sequence.NEXTVAL | CURRVAL at t[k]: its length, and the sequence as key.
size_t sequenceAt(const std::vector<Token>& t, size_t k, size_t end, const QString& user, QString& key, bool& next)
{
    if (!isNameAt(t, k) || (k > 0 && t[k - 1].kind == TokenKind::Dot)) return 0;
    for (const size_t length : {size_t(3), size_t(5)}) {
        if (k + length > end) return 0;
        const Token& last = t[k + length - 1];
        bool dotted = true;
        for (size_t d = k + 1; d < k + length; d += 2) dotted = dotted && t[d].kind == TokenKind::Dot && isNameAt(t, d + 1);
        if (!dotted) return 0;
        if (isWordToken(last, "NEXTVAL") || isWordToken(last, "CURRVAL")) {
            next = isWordToken(last, "NEXTVAL");
            key = length == 5 ? unquoted(t[k]).toUpper() + u'.' + unquoted(t[k + 2]).toUpper() : user + u'.' + unquoted(t[k]).toUpper();
            return length;
        }
    }
    return 0;
}

}  // namespace

std::vector<FormStep> multiInsertSteps(const std::vector<Token>& t, const Context& context)
{
    const QString user = context.user.toUpper();
    const bool first = isWordToken(t[1], "FIRST");
    const size_t n = t.size();
    std::vector<Into> intos;
    QStringList tests;  // the WHEN conditions
    int current = -1;
    bool conditional = false, otherwise = false;
    size_t i = 2;
    while (i < n) {
        if (isWordToken(t[i], "WHEN")) {
            if (otherwise || (!conditional && !intos.empty())) throw DbError::ora(928, QStringLiteral("missing SELECT keyword"));
            conditional = true;
            size_t then = i + 1;
            while (then < n && !isWordToken(t[then], "THEN")) then = t[then].kind == TokenKind::LParen ? closing(t, then) + 1 : then + 1;
            if (then >= n || then == i + 1) throw DbError::ora(905, QStringLiteral("missing keyword"));
            current = static_cast<int>(tests.size());
            tests << tokensText(t, i + 1, then);
            i = then + 1;
            if (i >= n || !isWordToken(t[i], "INTO")) throw DbError::ora(925, QStringLiteral("missing INTO keyword"));
        } else if (isWordToken(t[i], "ELSE")) {
            if (!conditional || otherwise) throw DbError::ora(928, QStringLiteral("missing SELECT keyword"));
            otherwise = true;
            current = -2;
            ++i;
            if (i >= n || !isWordToken(t[i], "INTO")) throw DbError::ora(925, QStringLiteral("missing INTO keyword"));
        } else if (isWordToken(t[i], "INTO")) {
            Into into = readInto(t, i);
            into.when = current;
            intos.push_back(std::move(into));
        } else {
            break;
        }
    }
    if (intos.empty()) throw DbError::ora(925, QStringLiteral("missing INTO keyword"));
    if (first && !conditional) throw DbError::ora(905, QStringLiteral("missing keyword"));
    if (!startsQuery(t, i)) throw DbError::ora(928, QStringLiteral("missing SELECT keyword"));

    // A sequence's NEXTVAL is drawn once per row of the subquery: every INTO,
    // and CURRVAL, get that row's number.
    QStringList drawn, draws;
    for (const Into& into : intos)
        for (size_t k = into.valuesFrom; k < into.valuesTo; ++k) {
            QString key;
            bool next = false;
            if (const size_t length = sequenceAt(t, k, into.valuesTo, user, key, next); length > 0 && next && !drawn.contains(key)) {
                drawn << key;
                draws << tokensText(t, k, k + length);
            }
        }
    auto valuesOf = [&](const Into& into) {
        std::vector<Token> out;
        for (size_t k = into.valuesFrom; k < into.valuesTo; ++k) {
            QString key;
            bool next = false;
            const size_t length = sequenceAt(t, k, into.valuesTo, user, key, next);
            if (length == 0 || !drawn.contains(key)) {
                out.push_back(t[k]);
                continue;
            }
            Token column = t[k];
            column.kind = TokenKind::Quoted;
            column.original = QStringLiteral("\"SIROL$S%1\"").arg(drawn.indexOf(key) + 1);
            out.push_back(column);
            k += length - 1;
        }
        return tokensText(out, 0, out.size());
    };

    std::vector<FormStep> steps;
    steps.push_back({FormStep::Kind::Fill, tokensText(t, i, n), true, kRows, 0, {}});
    const QString rows = quotedName(kRows), tested = quotedName(kTests);
    const bool beside = conditional || !drawn.isEmpty();  // a table of tests and numbers beside the rows
    if (beside) {
        QStringList cells{QStringLiteral("ROWID AS \"SIROL$R\"")};
        for (int k = 0; k < tests.size(); ++k)
            cells << QStringLiteral("CASE WHEN (%1) THEN 1 ELSE 0 END AS %2").arg(tests[k], testColumn(k));
        for (int k = 0; k < draws.size(); ++k) cells << QStringLiteral("%1 AS \"SIROL$S%2\"").arg(draws[k]).arg(k + 1);
        steps.push_back({FormStep::Kind::Fill,
                         QStringLiteral("SELECT %1 FROM %2 ORDER BY ROWID").arg(cells.join(QStringLiteral(", ")), rows), true, kTests, 0, {}});
    }
    for (const Into& into : intos) {
        QString from = rows;
        if (beside) from += QStringLiteral(" JOIN %1 ON %1.\"SIROL$R\" = %2.ROWID").arg(tested, rows);
        if (conditional) {
            // ALL: each WHEN that holds; FIRST: the first that holds; ELSE: none holds.
            QStringList filter;
            const int last = into.when == -2 ? static_cast<int>(tests.size()) : into.when;
            for (int k = 0; k < last; ++k)
                if (first || into.when == -2) filter << testColumn(k) + QStringLiteral(" = 0");
            if (into.when >= 0) filter << testColumn(into.when) + QStringLiteral(" = 1");
            from += QStringLiteral(" WHERE ") + filter.join(QStringLiteral(" AND "));
        }
        const QString values = into.valuesTo == 0 ? rows + QStringLiteral(".*") : valuesOf(into);
        steps.push_back({FormStep::Kind::Change,
                         QStringLiteral("INSERT INTO %1%2 SELECT %3 FROM %4 ORDER BY %5.ROWID")
                             .arg(into.target, into.columns.isEmpty() ? QString() : u' ' + into.columns, values, from, rows),
                         true, {}, 0, {}});
    }
    return steps;
}

}  // namespace sirol::sim
