// ALTER SESSION, FLASHBACK TABLE and PURGE: statements about the session
// and the recycle bin, which end no transaction and reach no table.
#include "sim/session_statements.h"

#include <QSet>

#include "common/db/error.h"
#include "sim/current_schema.h"
#include "sim/dialect_rules.h"
#include "sim/function_support.h"
#include "sim/session.h"
#include "sim/stored_time.h"

namespace sirol::sim {

using db::DbError;

namespace {

QString valueText(const Token& t)
{
    if (t.kind == TokenKind::String) return t.text.mid(1, t.text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return t.original;
}

// ALTER SESSION SET name = value ...
void alterSession(Connection& c, const std::vector<Token>& t)
{
    const DbError invalid = DbError::ora(2248, QStringLiteral("invalid option for ALTER SESSION"));
    if (!isWordAt(t, 2, "SET") || t.size() < 6) throw invalid;
    // settings the instance keeps as they are: accepted when they ask for what it does already
    static const QSet<QString> effectless = {"SQL_TRACE", "TIMED_STATISTICS", "STATISTICS_LEVEL", "OPTIMIZER_MODE", "TRACEFILE_IDENTIFIER",
                                             "OPTIMIZER_INDEX_COST_ADJ", "OPTIMIZER_INDEX_CACHING", "SORT_AREA_SIZE", "HASH_AREA_SIZE",
                                             "DB_FILE_MULTIBLOCK_READ_COUNT", "EVENTS", "MAX_DUMP_FILE_SIZE", "SKIP_UNUSABLE_INDEXES"};
    static const QHash<QString, QString> fixed = {{"NLS_LANGUAGE", "AMERICAN"}, {"NLS_DATE_LANGUAGE", "AMERICAN"},
                                                  {"NLS_TERRITORY", "AMERICA"}, {"NLS_NUMERIC_CHARACTERS", ".,"},
                                                  {"NLS_SORT", "BINARY"}, {"NLS_COMP", "BINARY"}, {"NLS_CALENDAR", "GREGORIAN"},
                                                  {"NLS_CURRENCY", "$"}};
    QString dateFormat = c.dateFormat, timestampFormat = c.timestampFormat, timestampTzFormat = c.timestampTzFormat;
    std::optional<QString> schema;
    size_t i = 3;
    while (i < t.size()) {
        if (i + 2 >= t.size() || t[i].kind != TokenKind::Word || t[i + 1].text != u"=") throw invalid;
        const QString name = t[i].text;
        const QString value = valueText(t[i + 2]);
        if (name == u"NLS_DATE_FORMAT") {
            if (t[i + 2].kind != TokenKind::String) throw invalid;
            if (value.trimmed().isEmpty() || !formatDate(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), value))
                throw DbError::ora(1821, QStringLiteral("date format not recognized"));
            dateFormat = value;
        } else if (name == u"NLS_TIMESTAMP_FORMAT" || name == u"NLS_TIMESTAMP_TZ_FORMAT") {
            if (t[i + 2].kind != TokenKind::String) throw invalid;
            if (value.trimmed().isEmpty() || !formatTimestamp(Timestamp{QDate(2000, 1, 1), 0, 0, std::nullopt}, value, 6))
                throw DbError::ora(1821, QStringLiteral("date format not recognized"));
            (name == u"NLS_TIMESTAMP_FORMAT" ? timestampFormat : timestampTzFormat) = value;
        } else if (name == u"CURRENT_SCHEMA") {
            if (!isNameAt(t, i + 2)) throw invalid;
            schema = t[i + 2].kind == TokenKind::Quoted ? unquoted(t[i + 2]) : t[i + 2].text;
        } else if (fixed.contains(name)) {
            if (value.compare(fixed.value(name), Qt::CaseInsensitive) != 0)
                throw DbError::ora(3001, QStringLiteral("unimplemented feature"));
        } else if (!effectless.contains(name)) {
            throw invalid;
        }
        i += 3;
    }
    if (schema) setCurrentSchema(c, *schema);
    c.dateFormat = dateFormat;
    c.timestampFormat = timestampFormat;
    c.timestampTzFormat = timestampTzFormat;
}

}  // namespace

bool sessionStatement(Connection& c, const QString& sql)
{
    std::vector<Token> t = tokenize(sql);
    if (!t.empty() && t.back().kind == TokenKind::Semicolon) t.pop_back();
    if (isWordAt(t, 0, "ALTER") && isWordAt(t, 1, "SESSION")) {
        alterSession(c, t);
        return true;
    }
    // The instance keeps no recycle bin: a dropped table is gone at once.
    if (isWordAt(t, 0, "FLASHBACK") && isWordAt(t, 1, "TABLE")) {
        for (size_t i = 2; i < t.size(); ++i)
            if (isWordAt(t, i, "BEFORE") && isWordAt(t, i + 1, "DROP"))
                throw DbError::ora(38305, QStringLiteral("object not in RECYCLE BIN"));
        throw DbError::ora(8189, QStringLiteral("cannot flashback the table because row movement is not enabled"));
    }
    if (isWordAt(t, 0, "PURGE")) {
        if ((isWordAt(t, 1, "RECYCLEBIN") || isWordAt(t, 1, "DBA_RECYCLEBIN")) && t.size() == 2) {
            if (t[1].text == u"DBA_RECYCLEBIN" && !c.dba) throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
            return true;
        }
        if (isWordAt(t, 1, "TABLE") || isWordAt(t, 1, "INDEX")) throw DbError::ora(38307, QStringLiteral("object not in RECYCLE BIN"));
        throw DbError::ora(38302, QStringLiteral("invalid PURGE option"));
    }
    return false;
}

}  // namespace sirol::sim
