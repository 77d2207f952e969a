// MERGE read into steps: the source joined to the target once into a
// temporary table, then the update, the delete and the insert from it.
#include <QSet>

#include "common/db/error.h"
#include "sim/dialect_rules.h"
#include "sim/session.h"
#include "sim/statement_forms.h"

namespace sirol::sim {

using db::DbError;

namespace {

const QString kJoined = QStringLiteral("SIROL$MERGE");

DbError missingKeyword() { return DbError::ora(905, QStringLiteral("missing keyword")); }

// The name a token stands for as the dictionary keeps it.
QString storedName(const Token& t) { return t.kind == TokenKind::Quoted ? unquoted(t) : t.text; }

// [owner.]name at t[i]: its last token's index; i moves past it.
size_t readObject(const std::vector<Token>& t, size_t& i)
{
    if (!isNameAt(t, i)) throw DbError::ora(903, QStringLiteral("invalid table name"));
    if (i + 2 < t.size() && t[i + 1].kind == TokenKind::Dot && isNameAt(t, i + 2)) i += 2;
    return i++;
}

// An alias at t[i] unless it is the keyword that follows.
QString readAlias(const std::vector<Token>& t, size_t& i, const char* next)
{
    if (!isNameAt(t, i) || isWordToken(t[i], next)) return {};
    return t[i++].original;
}

// The index of the first top-level token in [i, end) that is one of words, or end.
size_t findTop(const std::vector<Token>& t, size_t i, size_t end, std::initializer_list<const char*> words)
{
    for (; i < end; ++i) {
        if (t[i].kind == TokenKind::LParen) {
            i = closing(t, i);
            continue;
        }
        for (const char* w : words)
            if (isWordToken(t[i], w)) return i;
    }
    return end;
}

struct Range {
    size_t a = 0, b = 0;
    bool empty() const { return a >= b; }
};

struct SetItem {
    QString column;  // as stored
    QString name;    // as written
    Range value;
};

}  // namespace

std::vector<FormStep> mergeSteps(const std::vector<Token>& t, const Context& context)
{
    const size_t n = t.size();
    size_t i = 1;
    if (i >= n || !isWordToken(t[i], "INTO")) throw DbError::ora(925, QStringLiteral("missing INTO keyword"));
    ++i;
    const size_t targetStart = i;
    const size_t targetLast = readObject(t, i);
    const QString targetText = tokensText(t, targetStart, i);
    const QString targetOwner = targetLast > targetStart ? storedName(t[targetStart]).toUpper() : QString();
    const QString targetAlias = readAlias(t, i, "USING");
    const QString targetRef = targetAlias.isEmpty() ? t[targetLast].original : targetAlias;
    if (i >= n || !isWordToken(t[i], "USING")) throw missingKeyword();
    ++i;
    const size_t sourceStart = i;
    QString sourceRef;
    if (i < n && t[i].kind == TokenKind::LParen) {
        i = closing(t, i) + 1;
        sourceRef = QStringLiteral("\"SIROL$SRC\"");
    } else {
        sourceRef = t[readObject(t, i)].original;
    }
    const QString sourceText = tokensText(t, sourceStart, i);
    if (const QString alias = readAlias(t, i, "ON"); !alias.isEmpty()) sourceRef = alias;
    if (i >= n || !isWordToken(t[i], "ON")) throw DbError::ora(969, QStringLiteral("missing ON keyword"));
    ++i;
    if (i >= n || t[i].kind != TokenKind::LParen) throw DbError::ora(906, QStringLiteral("missing left parenthesis"));
    const Range on{i + 1, closing(t, i)};
    i = on.b + 1;

    bool update = false, insert = false;
    std::vector<SetItem> sets;
    Range updateWhere, deleteWhere, insertColumns, insertValues, insertWhere;
    while (i < n) {
        if (!isWordToken(t[i], "WHEN")) throw DbError::ora(933, QStringLiteral("SQL command not properly ended"));
        const bool notMatched = i + 1 < n && isWordToken(t[i + 1], "NOT");
        const size_t matched = i + (notMatched ? 2 : 1);
        if (matched + 1 >= n || !isWordToken(t[matched], "MATCHED") || !isWordToken(t[matched + 1], "THEN")) throw missingKeyword();
        i = matched + 2;
        const size_t branchEnd = findTop(t, i, n, {"WHEN"});
        if (!notMatched) {
            if (update) throw missingKeyword();
            update = true;
            if (i + 1 >= n || !isWordToken(t[i], "UPDATE") || !isWordToken(t[i + 1], "SET")) throw missingKeyword();
            i += 2;
            const size_t where = findTop(t, i, branchEnd, {"WHERE"});
            const size_t del = findTop(t, i, branchEnd, {"DELETE"});
            const size_t setEnd = std::min(where, del);
            for (size_t a = i; a < setEnd;) {
                size_t b = a;
                while (b < setEnd && t[b].kind != TokenKind::Comma) b = t[b].kind == TokenKind::LParen ? closing(t, b) + 1 : b + 1;
                size_t col = a;
                if (col + 2 < b && t[col + 1].kind == TokenKind::Dot) col += 2;
                if (!isNameAt(t, col)) throw DbError::ora(904, QStringLiteral("invalid identifier"));
                if (col + 1 >= b || t[col + 1].kind != TokenKind::Op || t[col + 1].text != u"=")
                    throw DbError::ora(927, QStringLiteral("missing equal sign"));
                sets.push_back({storedName(t[col]), t[col].original, {col + 2, b}});
                if (sets.back().value.empty()) throw DbError::ora(936, QStringLiteral("missing expression"));
                a = b + 1;
            }
            if (sets.empty()) throw DbError::ora(904, QStringLiteral("invalid identifier"));
            if (where < del) updateWhere = {where + 1, del};
            if (del < branchEnd) {
                if (del + 1 >= branchEnd || !isWordToken(t[del + 1], "WHERE")) throw missingKeyword();
                deleteWhere = {del + 2, branchEnd};
            }
        } else {
            if (insert) throw missingKeyword();
            insert = true;
            if (i >= n || !isWordToken(t[i], "INSERT")) throw missingKeyword();
            ++i;
            if (i < n && t[i].kind == TokenKind::LParen) {
                insertColumns = {i + 1, closing(t, i)};
                i = insertColumns.b + 1;
            }
            if (i >= n || !isWordToken(t[i], "VALUES")) throw DbError::ora(926, QStringLiteral("missing VALUES keyword"));
            ++i;
            if (i >= n || t[i].kind != TokenKind::LParen) throw DbError::ora(906, QStringLiteral("missing left parenthesis"));
            insertValues = {i + 1, closing(t, i)};
            i = insertValues.b + 1;
            if (i < branchEnd && isWordToken(t[i], "WHERE")) insertWhere = {i + 1, branchEnd};
            else if (i < branchEnd) throw DbError::ora(933, QStringLiteral("SQL command not properly ended"));
        }
        i = branchEnd;
    }
    if (!update && !insert) throw missingKeyword();

    // An inserted row has no target row to read from.
    const QString targetName = (targetAlias.isEmpty() ? storedName(t[targetLast]) : storedName(t[targetLast + 1])).toUpper();
    for (size_t k = insertValues.a; k + 2 < insertValues.b; ++k)
        if (isNameAt(t, k) && t[k + 1].kind == TokenKind::Dot && isNameAt(t, k + 2) && storedName(t[k]).toUpper() == targetName
            && (k == insertValues.a || t[k - 1].kind != TokenKind::Dot))
            throw DbError::ora(38101, QStringLiteral("Invalid column in the INSERT VALUES Clause: \"%1\".\"%2\"")
                                          .arg(targetName, storedName(t[k + 2]).toUpper()));

    // The target's columns named in ON may not change: the row would move between matched and not.
    if (update) {
        QSet<QString> targetColumns;
        if (context.columns)
            for (const ColumnType& c : context.columns(targetOwner, storedName(t[targetLast]))) targetColumns << c.name.toUpper();
        const QString& ref = targetName;
        QSet<QString> onColumns;
        for (size_t k = on.a; k < on.b; ++k) {
            if (!isNameAt(t, k) || (k > on.a && t[k - 1].kind == TokenKind::Dot)) continue;
            if (k + 2 < on.b && t[k + 1].kind == TokenKind::Dot) {
                if (storedName(t[k]).toUpper() == ref && isNameAt(t, k + 2)) onColumns << storedName(t[k + 2]).toUpper();
                continue;
            }
            if (k + 1 < on.b && t[k + 1].kind == TokenKind::LParen) continue;
            if (targetColumns.contains(storedName(t[k]).toUpper())) onColumns << storedName(t[k]).toUpper();
        }
        for (const SetItem& s : sets)
            if (onColumns.contains(s.column.toUpper()))
                throw DbError::ora(38104, QStringLiteral("Columns referenced in the ON Clause cannot be updated: \"%1\".\"%2\"")
                                              .arg(ref, s.column.toUpper()));
    }

    auto text = [&](const Range& r) { return tokensText(t, r.a, r.b); };
    // INSERT (t.a, t.b): SQLite names the columns alone.
    std::vector<Token> columns;
    for (size_t k = insertColumns.a; k < insertColumns.b; ++k)
        if (t[k].kind != TokenKind::Dot && !(k + 1 < insertColumns.b && t[k + 1].kind == TokenKind::Dot)) columns.push_back(t[k]);
    const QString row = sourceRef + QStringLiteral(".\"SIROL$ROW\"");
    const QString joined = quotedName(kJoined) + u' ' + sourceRef;
    std::vector<FormStep> steps;
    FormStep fill;
    fill.kind = FormStep::Kind::Fill;
    fill.table = kJoined;
    fill.sql = QStringLiteral("SELECT %1.*, %2.ROWID AS \"SIROL$ROW\", CASE WHEN %2.ROWID IS NOT NULL%3 THEN 1 ELSE 0 END AS \"SIROL$UPD\", "
                              "CASE WHEN %2.ROWID IS NULL%4 THEN 1 ELSE 0 END AS \"SIROL$INS\" FROM %5 %1 LEFT JOIN %6 %7 ON (%8)")
                   .arg(sourceRef, targetRef, updateWhere.empty() ? QString() : QStringLiteral(" AND (%1)").arg(text(updateWhere)),
                        insertWhere.empty() ? QString() : QStringLiteral(" AND (%1)").arg(text(insertWhere)), sourceText, targetText,
                        targetAlias, text(on));
    steps.push_back(fill);
    if (update) {
        steps.push_back({FormStep::Kind::Internal,
                         QStringLiteral("CREATE INDEX temp.\"SIROL$MERGE_ROW\" ON \"SIROL$MERGE\" (\"SIROL$ROW\")"), true, {}, 0, {}});
        // A target row matched by two source rows would be updated twice.
        steps.push_back({FormStep::Kind::NoRow,
                         QStringLiteral("SELECT 1 FROM temp.\"SIROL$MERGE\" WHERE \"SIROL$UPD\" = 1 GROUP BY \"SIROL$ROW\" HAVING COUNT(*) > 1"),
                         true, {}, 30926, QStringLiteral("unable to get a stable set of rows in the source tables")});
        QStringList assignments;
        for (const SetItem& s : sets) assignments << s.name + QStringLiteral(" = ") + text(s.value);
        steps.push_back({FormStep::Kind::Change,
                         QStringLiteral("UPDATE %1 AS %2 SET %3 FROM %4 WHERE %5 = %2.ROWID AND %6.\"SIROL$UPD\" = 1")
                             .arg(targetText, targetRef, assignments.join(QStringLiteral(", ")), joined, row, sourceRef),
                         true, {}, 0, {}});
        // Only rows this statement updated go, judged by their new values.
        if (!deleteWhere.empty())
            steps.push_back({FormStep::Kind::Change,
                             QStringLiteral("DELETE FROM %1 AS %2 WHERE %2.ROWID IN (SELECT %3 FROM %4 WHERE %5.\"SIROL$UPD\" = 1 AND (%6))")
                                 .arg(targetText, targetRef, row, joined, sourceRef, text(deleteWhere)),
                             false, {}, 0, {}});
    }
    if (insert)
        steps.push_back({FormStep::Kind::Change,
                         QStringLiteral("INSERT INTO %1%2 SELECT %3 FROM %4 WHERE %5.\"SIROL$INS\" = 1 ORDER BY %5.ROWID")
                             .arg(targetText, columns.empty() ? QString() : QStringLiteral(" (%1)").arg(tokensText(columns, 0, columns.size())),
                                  text(insertValues), joined, sourceRef),
                         true, {}, 0, {}});
    return steps;
}

}  // namespace sirol::sim
