// DDL of the objects the demo instance keeps as dictionary entries:
// sequences, synonyms, clusters, stored programs and triggers.
#include <QRegularExpression>

#include <sqlite3.h>

#include "common/db/error.h"
#include "platform/clock.h"
#include "sim/partitions.h"
#include "sim/catalog.h"
#include "sim/identity_columns.h"
#include "sim/plsql_stored.h"
#include "sim/plsql_triggers.h"
#include "sim/rights.h"
#include "sim/session.h"
#include "sim/table_stats.h"
#include "sim/temporary_tables.h"

namespace sirol::sim {

using db::DbError;

namespace {

const char* const maxAscending = "999999999999999999999999999";
const char* const minDescending = "-99999999999999999999999999";

}  // namespace

void SimSession::runCatalog(const CatalogStatement& st)
{
    Connection& c = connection();
    const QString owner = st.owner.isEmpty() ? c.user : st.owner;
    if (owner != c.user && !c.dba) throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
    if (owner != u"PUBLIC" && c.databaseOf(owner).isEmpty()) throw DbError::ora(1918, QStringLiteral("user '%1' does not exist").arg(owner));
    const QString now = sirol::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    auto exists = [&](const QString& sql, const QStringList& binds) { return !c.catalog->query(sql, binds).empty(); };
    // A name of the schema's namespace: tables, views, sequences, synonyms, clusters, programs.
    auto nameTaken = [&](const QString& skipType) {
        if (owner != u"PUBLIC") {
            if (SchemaCatalog* s = c.catalog->byDatabase(c.databaseOf(owner)); s && s->isView.contains(st.name)) return true;
        }
        static const char* const kinds[][3] = {{"SEQUENCE", "SEQUENCES", "SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"},
                                               {"SYNONYM", "SYNONYMS", "OWNER = ? AND SYNONYM_NAME = ?"},
                                               {"CLUSTER", "CLUSTERS", "OWNER = ? AND CLUSTER_NAME = ?"},
                                               {"PROGRAM", "PROGRAMS", "OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE <> 'PACKAGE BODY'"}};
        for (const auto& k : kinds)
            if (skipType != QLatin1String(k[0])
                && exists(QStringLiteral("SELECT 1 FROM SYS.%1 WHERE %2").arg(QLatin1String(k[1]), QLatin1String(k[2])), {owner, st.name}))
                return true;
        return false;
    };
    const DbError taken = DbError::ora(955, QStringLiteral("name is already used by an existing object"));
    const bool program = st.type == u"PROCEDURE" || st.type == u"FUNCTION" || st.type.startsWith(QStringLiteral("PACKAGE"));

    plain("SAVEPOINT oracle_catalog");
    try {
        if (st.type == u"SEQUENCE") {
            const bool found = exists(QStringLiteral("SELECT 1 FROM SYS.SEQUENCES WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"),
                                      {owner, st.name});
            const auto& o = st.options;
            if (st.verb == u"DROP") {
                if (!found) throw DbError::ora(2289, QStringLiteral("sequence does not exist"));
                internal(QStringLiteral("DELETE FROM SYS.SEQUENCES WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?"), {owner, st.name});
                dropObjectGrants(c, owner, st.name);
            } else if (st.verb == u"ALTER") {
                if (!found) throw DbError::ora(2289, QStringLiteral("sequence does not exist"));
                if (o.contains(QStringLiteral("START WITH")))
                    throw DbError::ora(2283, QStringLiteral("cannot alter starting sequence number"));
                const std::pair<const char*, const char*> columns[] = {{"INCREMENT BY", "INCREMENT_BY"}, {"MINVALUE", "MIN_VALUE"},
                                                                       {"MAXVALUE", "MAX_VALUE"}, {"CACHE", "CACHE_SIZE"},
                                                                       {"CYCLE", "CYCLE_FLAG"}, {"ORDER", "ORDER_FLAG"}};
                for (const auto& [key, column] : columns)
                    if (o.contains(QLatin1String(key)))
                        internal(QStringLiteral("UPDATE SYS.SEQUENCES SET %1 = ? WHERE SEQUENCE_OWNER = ? AND SEQUENCE_NAME = ?")
                                     .arg(QLatin1String(column)),
                                 {o.value(QLatin1String(key)), owner, st.name});
            } else {
                if (found || nameTaken(QStringLiteral("SEQUENCE"))) throw taken;
                const QString step = o.value(QStringLiteral("INCREMENT BY"), QStringLiteral("1"));
                if (step.toDouble() == 0) throw DbError::ora(4002, QStringLiteral("INCREMENT must be a non-zero integer"));
                const bool up = step.toDouble() > 0;
                const QString minValue = o.value(QStringLiteral("MINVALUE"), up ? QStringLiteral("1") : QLatin1String(minDescending));
                const QString maxValue = o.value(QStringLiteral("MAXVALUE"), up ? QLatin1String(maxAscending) : QStringLiteral("-1"));
                const QString start = o.value(QStringLiteral("START WITH"), up ? minValue : maxValue);
                if (minValue.toDouble() >= maxValue.toDouble())
                    throw DbError::ora(4004, QStringLiteral("MINVALUE must be less than MAXVALUE"));
                if (start.toDouble() < minValue.toDouble())
                    throw DbError::ora(4006, QStringLiteral("START WITH cannot be less than MINVALUE"));
                if (start.toDouble() > maxValue.toDouble())
                    throw DbError::ora(4008, QStringLiteral("START WITH cannot be more than MAXVALUE"));
                auto number = [](const QString& s) {
                    bool ok = false;
                    s.toLongLong(&ok);
                    return ok ? QStringLiteral("CAST(? AS INTEGER)") : QStringLiteral("?");
                };
                internal(QStringLiteral("INSERT INTO SYS.SEQUENCES (SEQUENCE_OWNER, SEQUENCE_NAME, MIN_VALUE, MAX_VALUE, INCREMENT_BY, "
                                        "CYCLE_FLAG, ORDER_FLAG, CACHE_SIZE, LAST_NUMBER, CREATED) "
                                        "VALUES (?, ?, %1, %2, CAST(? AS INTEGER), ?, ?, CAST(? AS INTEGER), CAST(? AS INTEGER), ?)")
                             .arg(number(minValue), number(maxValue)),
                         {owner, st.name, minValue, maxValue, step, o.value(QStringLiteral("CYCLE"), QStringLiteral("N")),
                          o.value(QStringLiteral("ORDER"), QStringLiteral("N")), o.value(QStringLiteral("CACHE"), QStringLiteral("20")),
                          start, now});
            }
        } else if (st.type == u"SYNONYM") {
            const bool found = exists(QStringLiteral("SELECT 1 FROM SYS.SYNONYMS WHERE OWNER = ? AND SYNONYM_NAME = ?"), {owner, st.name});
            if (st.verb == u"DROP") {
                if (!found)
                    throw st.isPublic ? DbError::ora(1432, QStringLiteral("public synonym to be dropped does not exist"))
                                      : DbError::ora(1434, QStringLiteral("private synonym to be dropped does not exist"));
                internal(QStringLiteral("DELETE FROM SYS.SYNONYMS WHERE OWNER = ? AND SYNONYM_NAME = ?"), {owner, st.name});
                if (owner == c.user || owner == u"PUBLIC") internal(QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(quotedName(st.name)));
            } else {
                if ((found && !st.orReplace) || nameTaken(QStringLiteral("SYNONYM"))) throw taken;
                const QString forOwner = st.options.value(QStringLiteral("FOR OWNER")).isEmpty()
                                             ? (owner == u"PUBLIC" ? c.user : owner) : st.options.value(QStringLiteral("FOR OWNER"));
                internal(QStringLiteral("DELETE FROM SYS.SYNONYMS WHERE OWNER = ? AND SYNONYM_NAME = ?"), {owner, st.name});
                internal(QStringLiteral("INSERT INTO SYS.SYNONYMS (OWNER, SYNONYM_NAME, TABLE_OWNER, TABLE_NAME, DB_LINK, CREATED) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                         {owner, st.name, forOwner, st.options.value(QStringLiteral("FOR NAME")),
                          st.options.value(QStringLiteral("DB LINK")), now});
                if (owner == c.user || owner == u"PUBLIC") synonymView(st.name, forOwner, st.options.value(QStringLiteral("FOR NAME")));
            }
        } else if (st.type == u"CLUSTER") {
            const bool found = exists(QStringLiteral("SELECT 1 FROM SYS.CLUSTERS WHERE OWNER = ? AND CLUSTER_NAME = ?"), {owner, st.name});
            if (st.verb == u"DROP") {
                if (!found) throw DbError::ora(943, QStringLiteral("cluster does not exist"));
                internal(QStringLiteral("DELETE FROM SYS.CLUSTERS WHERE OWNER = ? AND CLUSTER_NAME = ?"), {owner, st.name});
            } else {
                if (found || nameTaken(QStringLiteral("CLUSTER"))) throw taken;
                const bool hash = st.options.contains(QStringLiteral("HASHKEYS"));
                internal(QStringLiteral("INSERT INTO SYS.CLUSTERS (OWNER, CLUSTER_NAME, CLUSTER_TYPE, KEY_COLUMNS, HASHKEYS, KEY_SIZE, CREATED) "
                                        "VALUES (?, ?, ?, ?, CAST(? AS INTEGER), CAST(? AS INTEGER), ?)"),
                         {owner, st.name, hash ? QStringLiteral("HASH") : QStringLiteral("INDEX"), st.options.value(QStringLiteral("KEY COLUMNS")),
                          st.options.value(QStringLiteral("HASHKEYS"), QStringLiteral("0")), st.options.value(QStringLiteral("SIZE")), now});
            }
        } else if (program) {
            const bool found = exists(QStringLiteral("SELECT 1 FROM SYS.PROGRAMS WHERE OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE = ?"),
                                      {owner, st.name, st.type});
            if (st.verb == u"DROP") {
                if (!found) throw DbError::ora(4043, QStringLiteral("object %1 does not exist").arg(st.name));
                const QString types = st.type == u"PACKAGE" ? QStringLiteral("('PACKAGE', 'PACKAGE BODY')") : QStringLiteral("(?)");
                QStringList binds{owner, st.name};
                if (st.type != u"PACKAGE") binds << st.type;
                internal(QStringLiteral("DELETE FROM SYS.PROGRAMS WHERE OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE IN %1").arg(types), binds);
                if (st.type == u"PACKAGE") internal(QStringLiteral("DELETE FROM SYS.PROGRAM_UNITS WHERE OWNER = ? AND OBJECT_NAME = ?"), {owner, st.name});
                if (st.type != u"PACKAGE BODY") dropObjectGrants(c, owner, st.name);
            } else {
                if (found && !st.orReplace) throw taken;
                if (!found && st.type != u"PACKAGE BODY" && nameTaken(QStringLiteral("PROGRAM"))) throw taken;
                checkStoredUnit(st.type, st.source);
                internal(QStringLiteral("DELETE FROM SYS.PROGRAMS WHERE OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE = ?"), {owner, st.name, st.type});
                internal(QStringLiteral("INSERT INTO SYS.PROGRAMS (OWNER, OBJECT_NAME, OBJECT_TYPE, SOURCE, CREATED, LAST_DDL_TIME) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                         {owner, st.name, st.type, st.source, now, now});
                if (st.type == u"FUNCTION" && owner == c.user) registerStoredFunction(c, owner, st.name);
                if (st.type == u"PACKAGE BODY" && owner == c.user) registerPackageFunctions(c, owner, st.name);
                if (st.type == u"PACKAGE") {
                    internal(QStringLiteral("DELETE FROM SYS.PROGRAM_UNITS WHERE OWNER = ? AND OBJECT_NAME = ?"), {owner, st.name});
                    const QStringList units = st.options.value(QStringLiteral("UNITS")).split(u',', Qt::SkipEmptyParts);
                    for (int k = 0; k < units.size(); ++k)
                        internal(QStringLiteral("INSERT INTO SYS.PROGRAM_UNITS (OWNER, OBJECT_NAME, PROCEDURE_NAME, SUBPROGRAM_ID) "
                                                "VALUES (?, ?, ?, CAST(? AS INTEGER))"),
                                 {owner, st.name, units[k], QString::number(k + 1)});
                }
            }
        } else if (st.type == u"TRIGGER") {
            const bool found = exists(QStringLiteral("SELECT 1 FROM SYS.TRIGGERS WHERE OWNER = ? AND TRIGGER_NAME = ?"), {owner, st.name});
            if (st.verb == u"DROP") {
                if (!found) throw DbError::ora(4080, QStringLiteral("trigger '%1' does not exist").arg(st.name));
                for (const QString& sql : dropTriggerCode(c, owner, st.name)) internal(sql);
                internal(QStringLiteral("DELETE FROM SYS.TRIGGERS WHERE OWNER = ? AND TRIGGER_NAME = ?"), {owner, st.name});
            } else {
                if (found && !st.orReplace) throw DbError::ora(4081, QStringLiteral("trigger '%1' already exists").arg(st.name));
                const QString tableOwner = st.options.value(QStringLiteral("TABLE OWNER")).isEmpty() ? owner : st.options.value(QStringLiteral("TABLE OWNER"));
                const QString table = st.options.value(QStringLiteral("TABLE"));
                SchemaCatalog* s = c.catalog->byDatabase(c.databaseOf(tableOwner));
                if (!s || !s->isView.contains(table)) throw DbError::ora(942, QStringLiteral("table or view does not exist"));
                const QString timing = st.options.value(QStringLiteral("TIMING"));
                const QString type = timing == u"INSTEAD OF" ? timing
                                     : timing + (st.options.value(QStringLiteral("LEVEL")) == u"ROW" ? QStringLiteral(" EACH ROW") : QStringLiteral(" STATEMENT"));
                static const QRegularExpression body(QStringLiteral("\\b(DECLARE|BEGIN|CALL)\\b"), QRegularExpression::CaseInsensitiveOption);
                const auto m = body.match(st.source);
                QStringList code;
                try {
                    code = triggerCode(c, st, owner, tableOwner);
                } catch (const DbError& e) {
                    throw compilationFailed(e);
                }
                for (const QString& sql : dropTriggerCode(c, owner, st.name)) internal(sql);
                for (const QString& sql : code) internal(sql);
                internal(QStringLiteral("DELETE FROM SYS.TRIGGERS WHERE OWNER = ? AND TRIGGER_NAME = ?"), {owner, st.name});
                internal(QStringLiteral("INSERT INTO SYS.TRIGGERS (OWNER, TRIGGER_NAME, TRIGGER_TYPE, TRIGGERING_EVENT, TABLE_OWNER, TABLE_NAME, "
                                        "TRIGGER_BODY, SOURCE, CREATED) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {owner, st.name, type, st.options.value(QStringLiteral("EVENT")), tableOwner, table,
                          m.hasMatch() ? st.source.mid(m.capturedStart()) : QString(), st.source, now});
            }
        }
    } catch (...) {
        sqlite3_exec(c.db, "ROLLBACK TO oracle_catalog; RELEASE oracle_catalog", nullptr, nullptr, nullptr);
        throw;
    }
    plain("RELEASE oracle_catalog");
}

void SimSession::forgetTable(const QString& owner, const QString& table)
{
    // the engine drops the table's own triggers; their dictionary rows stay here
    internal(QStringLiteral("DELETE FROM SYS.TRIGGERS WHERE TABLE_OWNER = ? AND TABLE_NAME = ?"), {owner, table});
    dropObjectGrants(connection(), owner, table);
    internal(QStringLiteral("DELETE FROM SYS.COMMENTS WHERE OWNER = ? AND TABLE_NAME = ?"), {owner, table});
    forgetTableStatistics(connection(), owner, table);
    forgetGeneratedColumns(connection(), owner, table);
    forgetTemporaryTable(connection(), owner, table);
    forgetPartitions(connection(), owner, table);
}

}  // namespace sirol::sim
