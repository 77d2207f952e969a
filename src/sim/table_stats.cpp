// Optimizer statistics of tables and columns: gathering them (ANALYZE TABLE,
// DBMS_STATS), deleting them, and what the dictionary views read of them.
#include "sim/partitions.h"
#include "sim/table_stats.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include <QRegularExpression>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/catalog.h"
#include "sim/dictionary.h"
#include "sim/procedures.h"
#include "sim/session.h"
#include "sim/storage_model.h"

namespace sirol::sim {

using db::BoundParam;
using db::DbError;

namespace {

QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// A table the login named, found in its schema.
struct TableRef {
    QString owner, name, database;
};

// How many rows a gathering reads: all (COMPUTE) or a sample.
struct Sample {
    std::optional<long long> rows;
    std::optional<double> percent;
    long long of(long long total) const
    {
        if (rows) return std::min(*rows, total);
        if (percent) return std::min(total, static_cast<long long>(static_cast<double>(total) * *percent / 100.0 + 0.5));
        return total;
    }
};

std::optional<TableRef> findTable(Connection& c, const QString& owner, const QString& name)
{
    const QString database = c.databaseOf(owner);
    if (database.isEmpty()) return std::nullopt;
    const auto found = c.catalog->query(
        QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name = ?").arg(quoted(database)), {name});
    if (found.empty()) return std::nullopt;
    return TableRef{owner, name, database};
}

// Whether the login may gather or delete statistics of another's table.
bool mayAnalyze(const Connection& c, const QString& owner) { return owner == c.user || c.dba || c.rights.has(QStringLiteral("ANALYZE ANY")); }

// The stored length of a value as Oracle counts it: numbers in base-100
// digits, dates in seven bytes, text in its bytes.
QString storedLength(const QString& column, const QString& declared)
{
    const QString type = declared.toUpper();
    if (type.startsWith(u"DATE")) return QStringLiteral("CASE WHEN %1 IS NULL THEN 0 ELSE 7 END").arg(column);
    return QStringLiteral("CASE WHEN %1 IS NULL THEN 0 WHEN typeof(%1) IN ('integer', 'real') THEN (length(%1) + 1) / 2 + 1 "
                          "ELSE length(CAST(%1 AS BLOB)) END")
        .arg(column);
}

void gather(Connection& c, const TableRef& t, const Sample& sample, const std::vector<storage::Segment>& segments)
{
    SchemaCatalog* schema = c.catalog->byOwner(t.owner);
    if (!schema) return;
    const std::vector<Catalog::Column> columns = c.catalog->columns(*schema, t.name);
    QStringList figures{QStringLiteral("count(*)")};
    for (const Catalog::Column& col : columns) {
        const QString q = quoted(col.name);
        figures << QStringLiteral("count(%1)").arg(q) << QStringLiteral("count(DISTINCT %1)").arg(q)
                << QStringLiteral("avg(%1)").arg(storedLength(q, col.declared));
    }
    const QStringList row =
        c.catalog->query(QStringLiteral("SELECT %1 FROM %2.%3").arg(figures.join(QStringLiteral(", ")), quoted(t.database), quoted(t.name)))
            .front();
    const long long rows = row[0].toLongLong();
    long long rowLength = 0;
    c.catalog->query(QStringLiteral("DELETE FROM SYS.COLUMN_STATISTICS WHERE OWNER = ? AND TABLE_NAME = ?"), {t.owner, t.name});
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto at = static_cast<qsizetype>(1 + 3 * i);
        const long long present = row[at].toLongLong();
        const long long distinct = row[at + 1].toLongLong();
        // a column's length byte counts too, but not for a column never set
        const long long length = present > 0 ? static_cast<long long>(std::ceil(row[at + 2].toDouble())) + 1 : 0;
        rowLength += length;
        c.catalog->query(QStringLiteral("INSERT INTO SYS.COLUMN_STATISTICS (OWNER, TABLE_NAME, COLUMN_NAME, NUM_DISTINCT, NUM_NULLS, "
                                        "DENSITY, AVG_COL_LEN, SAMPLE_SIZE, LAST_ANALYZED) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ORA_SYSDATE())"),
                         {t.owner, t.name, columns[i].name.toUpper(), QString::number(distinct), QString::number(rows - present),
                          QString::number(distinct > 0 ? 1.0 / static_cast<double>(distinct) : 0.0, 'g', 15), QString::number(length),
                          QString::number(sample.of(present))});
    }
    long long blocks = 0, empty = 0;
    for (const storage::Segment& s : segments)
        if (s.type == u"TABLE" && s.owner == t.owner && s.name == t.name) {
            blocks = rows > 0 ? std::max(1LL, s.hwm - 1) : 0;
            empty = std::max(0LL, s.allocated - s.hwm);
        }
    c.catalog->query(QStringLiteral("INSERT OR REPLACE INTO SYS.TABLE_STATISTICS (OWNER, TABLE_NAME, NUM_ROWS, BLOCKS, EMPTY_BLOCKS, "
                                    "AVG_ROW_LEN, SAMPLE_SIZE, LAST_ANALYZED) VALUES (?, ?, ?, ?, ?, ?, ?, ORA_SYSDATE())"),
                     {t.owner, t.name, QString::number(rows), QString::number(blocks), QString::number(empty),
                      QString::number(rows > 0 ? rowLength : 0), QString::number(sample.of(rows))});
    gatherPartitionStatistics(c, t.owner, t.name, t.database);
}

void forget(Connection& c, const TableRef& t) { forgetTableStatistics(c, t.owner, t.name); }

// Runs the work of one gathering or deletion as a transaction of its own,
// after the one the session had: Oracle commits both.
template <typename Work>
void ownTransaction(SimSession& session, Work work)
{
    session.commit();
    session.begin();
    try {
        work();
    } catch (...) {
        session.rollback();
        throw;
    }
    session.commit();
}

// ---- ANALYZE TABLE -----------------------------------------------------

const QString kName = QStringLiteral(R"re((?:"((?:[^"]|"")+)"|([A-Za-z][A-Za-z0-9_$#]*)))re");

QString nameFrom(const QRegularExpressionMatch& m, int quotedGroup)
{
    if (!m.captured(quotedGroup).isNull()) return m.captured(quotedGroup).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return m.captured(quotedGroup + 1).toUpper();
}

DbError invalidAnalyze() { return DbError::ora(1490, QStringLiteral("invalid ANALYZE command")); }

// The options after COMPUTE / ESTIMATE STATISTICS: a sample, then FOR
// clauses that choose what else is gathered (all of it is, here).
Sample readOptions(const QString& action, QString rest)
{
    Sample sample;
    static const QRegularExpression sampleClause(QStringLiteral(R"re(^\s*SAMPLE\s+(\d+(?:\.\d*)?)\s+(ROWS|PERCENT)\b)re"),
                                                 QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = sampleClause.match(rest); m.hasMatch()) {
        if (action != u"ESTIMATE") throw invalidAnalyze();
        const double n = m.captured(1).toDouble();
        if (m.captured(2).compare(u"PERCENT", Qt::CaseInsensitive) == 0) {
            if (n > 100 || n <= 0) throw DbError::ora(1493, QStringLiteral("invalid SAMPLE size specified"));
            sample.percent = n;
        } else {
            if (n <= 0) throw DbError::ora(1493, QStringLiteral("invalid SAMPLE size specified"));
            sample.rows = static_cast<long long>(n);
        }
        rest = rest.mid(m.capturedEnd());
    } else if (action == u"ESTIMATE") {
        sample.rows = 1064;  // Oracle's default sample
    }
    static const QRegularExpression forClause(
        QStringLiteral(R"re(^\s*FOR\s+(?:TABLE|ALL\s+(?:INDEXED\s+|HIDDEN\s+)?COLUMNS(?:\s+SIZE\s+\d+)?|ALL\s+(?:LOCAL\s+)?INDEXES|)re"
                       R"re(COLUMNS(?:\s+SIZE\s+\d+)?\s+%1(?:\s+SIZE\s+\d+)?(?:\s*,\s*%1(?:\s+SIZE\s+\d+)?)*)(?=\s|;|$))re")
            .arg(kName),
        QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatch m = forClause.match(rest); m.hasMatch(); m = forClause.match(rest)) rest = rest.mid(m.capturedEnd());
    if (!QStringView(rest).trimmed().isEmpty() && QStringView(rest).trimmed() != u";") throw invalidAnalyze();
    return sample;
}

}  // namespace

void installTableStatistics(sqlite3* dictionary)
{
    createDictionaryTables(dictionary,
                           "CREATE TABLE IF NOT EXISTS TABLE_STATISTICS (OWNER TEXT, TABLE_NAME TEXT, NUM_ROWS NUMBER, BLOCKS NUMBER, "
                           "EMPTY_BLOCKS NUMBER, AVG_ROW_LEN NUMBER, SAMPLE_SIZE NUMBER, LAST_ANALYZED DATE, "
                           "PRIMARY KEY (OWNER, TABLE_NAME));"
                           "CREATE TABLE IF NOT EXISTS COLUMN_STATISTICS (OWNER TEXT, TABLE_NAME TEXT, COLUMN_NAME TEXT, "
                           "NUM_DISTINCT NUMBER, NUM_NULLS NUMBER, DENSITY NUMBER, AVG_COL_LEN NUMBER, SAMPLE_SIZE NUMBER, "
                           "LAST_ANALYZED DATE, PRIMARY KEY (OWNER, TABLE_NAME, COLUMN_NAME))");
}

void forgetTableStatistics(Connection& c, const QString& owner, const QString& table)
{
    c.catalog->query(QStringLiteral("DELETE FROM SYS.TABLE_STATISTICS WHERE OWNER = ? AND TABLE_NAME = ?"), {owner, table});
    c.catalog->query(QStringLiteral("DELETE FROM SYS.COLUMN_STATISTICS WHERE OWNER = ? AND TABLE_NAME = ?"), {owner, table});
}

QString tableStatisticsColumns(const QString& alias)
{
    return QStringLiteral("%1.NUM_ROWS, %1.BLOCKS, %1.EMPTY_BLOCKS, %1.AVG_ROW_LEN, %1.SAMPLE_SIZE, %1.LAST_ANALYZED").arg(alias);
}

QString columnStatisticsColumns(const QString& alias)
{
    return QStringLiteral("%1.NUM_DISTINCT, %1.DENSITY, %1.NUM_NULLS, %1.AVG_COL_LEN, %1.SAMPLE_SIZE, %1.LAST_ANALYZED").arg(alias);
}

bool runAnalyzeTable(SimSession& session, Connection& c, const QString& sql)
{
    const QStringView head = QStringView(sql).trimmed();
    if (!head.startsWith(u"ANALYZE", Qt::CaseInsensitive)) return false;
    static const QRegularExpression statement(
        QStringLiteral(R"re(^\s*ANALYZE\s+TABLE\s+%1(?:\s*\.\s*%1)?\s+(COMPUTE|ESTIMATE|DELETE)\s+STATISTICS\b(.*)$)re").arg(kName),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression validate(
        QStringLiteral(R"re(^\s*ANALYZE\s+TABLE\s+%1(?:\s*\.\s*%1)?\s+VALIDATE\s+STRUCTURE(?:\s+CASCADE(?:\s+(?:FAST|COMPLETE))?)?)re"
                       R"re((?:\s+(?:ONLINE|OFFLINE))?\s*;?\s*$)re")
            .arg(kName),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyTable(QStringLiteral(R"re(^\s*ANALYZE\s+TABLE\b)re"), QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = statement.match(sql);
    const bool gathering = m.hasMatch();
    if (!gathering) m = validate.match(sql);
    if (!m.hasMatch()) {
        if (anyTable.match(sql).hasMatch()) throw invalidAnalyze();
        return false;  // ANALYZE INDEX and the like are another's
    }
    const bool qualified = !m.captured(3).isNull() || !m.captured(4).isNull();
    const QString owner = qualified ? nameFrom(m, 1) : c.user;
    const QString name = qualified ? nameFrom(m, 3) : nameFrom(m, 1);
    const QString action = gathering ? m.captured(5).toUpper() : QString();
    const Sample sample = gathering && action != u"DELETE" ? readOptions(action, m.captured(6)) : Sample{};
    if (gathering && action == u"DELETE" && !QStringView(m.captured(6)).trimmed().isEmpty() && QStringView(m.captured(6)).trimmed() != u";")
        throw invalidAnalyze();
    session.commit();  // DDL
    const std::optional<TableRef> table = findTable(c, owner, name);
    if (!table || (owner != c.user && !c.dba && !c.rights.knows(owner, name) && !c.rights.has(QStringLiteral("ANALYZE ANY"))))
        throw DbError::ora(942, QStringLiteral("table or view does not exist"));
    if (!mayAnalyze(c, owner)) throw DbError::ora(1031, QStringLiteral("insufficient privileges"));
    if (!gathering) {
        const auto check = c.catalog->query(QStringLiteral("PRAGMA %1.quick_check(%2)").arg(quoted(table->database), quoted(name)));
        if (check.empty() || check.front().value(0) != u"ok")
            throw DbError::ora(1498, QStringLiteral("block check failure - see trace file"));
        return true;
    }
    ownTransaction(session, [&] {
        if (action == u"DELETE") forget(c, *table);
        else gather(c, *table, sample, storage::segments(c));
    });
    return true;
}

// ---- DBMS_STATS --------------------------------------------------------

namespace {

// A name argument as DBMS_STATS reads it: upper case unless in double quotes.
QString nameArgument(const std::vector<BoundParam>& args, size_t at)
{
    if (at >= args.size() || args[at].value.isNull()) return {};
    const QString s = args[at].value.toString().trimmed();
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"')) return s.mid(1, s.size() - 2);
    return s.toUpper();
}

DbError wrongArguments(const char* procedure)
{
    return DbError(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00306: wrong number or types of arguments in call to '%1'\n"
                                  "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored")
                       .arg(QLatin1String(procedure)),
                   6550);
}

Sample percentArgument(const std::vector<BoundParam>& args, size_t at)
{
    Sample sample;
    if (at >= args.size() || args[at].value.isNull()) return sample;
    bool ok = false;
    const double p = args[at].value.toString().trimmed().toDouble(&ok);
    if (!ok) throw DbError::ora(6502, QStringLiteral("PL/SQL: numeric or value error: character to number conversion error"));
    if (p == 0) return sample;  // AUTO_SAMPLE_SIZE: all rows, as Oracle reads small tables
    if (p < 0.000001 || p > 100) throw DbError::ora(20001, QStringLiteral("Illegal sample percent %1: must be in the range [0.000001,100]").arg(p));
    sample.percent = p;
    return sample;
}

SimSession& simSession(ProcedureContext& ctx)
{
    auto* session = dynamic_cast<SimSession*>(&ctx);
    if (!session) throw DbError::ora(600, QStringLiteral("internal error code, arguments: [dbms_stats]"));
    return *session;
}

// The table a DBMS_STATS call names, or ORA-20000 as the package raises it.
TableRef namedTable(Connection& c, const std::vector<BoundParam>& args, const char* procedure, bool deleting)
{
    const QString owner = nameArgument(args, 0);
    const QString name = nameArgument(args, 1);
    if (owner.isEmpty() || name.isEmpty()) throw wrongArguments(procedure);
    const std::optional<TableRef> t = findTable(c, owner, name);
    if (!t || !mayAnalyze(c, owner)) {
        if (deleting)
            throw DbError::ora(20000, QStringLiteral("TABLE \"%1\".\"%2\" does not exist or insufficient privileges").arg(owner, name));
        throw DbError::ora(20000, QStringLiteral("Unable to analyze TABLE \"%1\".\"%2\", insufficient privileges or does not exist").arg(owner, name));
    }
    return *t;
}

// The tables of a schema a DBMS_STATS call names.
std::vector<TableRef> schemaTables(Connection& c, const std::vector<BoundParam>& args, const char* procedure)
{
    const QString owner = nameArgument(args, 0);
    if (owner.isEmpty()) throw wrongArguments(procedure);
    const QString database = c.databaseOf(owner);
    if (database.isEmpty()) throw DbError::ora(44001, QStringLiteral("invalid schema"));
    if (!mayAnalyze(c, owner)) throw DbError::ora(20000, QStringLiteral("Insufficient privileges to analyze an object in Schema"));
    std::vector<TableRef> out;
    for (const QStringList& r : c.catalog->query(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' "
                                                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                                                     .arg(quoted(database))))
        out.push_back(TableRef{owner, r[0], database});
    return out;
}

void gatherTableStats(ProcedureContext& ctx, std::vector<BoundParam>& args)
{
    SimSession& session = simSession(ctx);
    Connection& c = session.simConnection();
    const TableRef t = namedTable(c, args, "GATHER_TABLE_STATS", false);
    const Sample sample = percentArgument(args, 3);
    ownTransaction(session, [&] { gather(c, t, sample, storage::segments(c)); });
}

void gatherSchemaStats(ProcedureContext& ctx, std::vector<BoundParam>& args)
{
    SimSession& session = simSession(ctx);
    Connection& c = session.simConnection();
    const std::vector<TableRef> tables = schemaTables(c, args, "GATHER_SCHEMA_STATS");
    const Sample sample = percentArgument(args, 1);
    ownTransaction(session, [&] {
        const std::vector<storage::Segment> segments = storage::segments(c);
        for (const TableRef& t : tables) gather(c, t, sample, segments);
    });
}

void deleteTableStats(ProcedureContext& ctx, std::vector<BoundParam>& args)
{
    SimSession& session = simSession(ctx);
    Connection& c = session.simConnection();
    const TableRef t = namedTable(c, args, "DELETE_TABLE_STATS", true);
    ownTransaction(session, [&] { forget(c, t); });
}

void deleteSchemaStats(ProcedureContext& ctx, std::vector<BoundParam>& args)
{
    SimSession& session = simSession(ctx);
    Connection& c = session.simConnection();
    const std::vector<TableRef> tables = schemaTables(c, args, "DELETE_SCHEMA_STATS");
    ownTransaction(session, [&] {
        for (const TableRef& t : tables) forget(c, t);
    });
}

}  // namespace

void registerStatisticsProcedures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QStringList table{"OWNNAME", "TABNAME", "PARTNAME", "ESTIMATE_PERCENT", "BLOCK_SAMPLE", "METHOD_OPT", "DEGREE",
                                "GRANULARITY", "CASCADE", "STATTAB", "STATID", "STATOWN", "NO_INVALIDATE", "STATTYPE", "FORCE",
                                "CONTEXT", "OPTIONS"};
        const QStringList schema{"OWNNAME", "ESTIMATE_PERCENT", "BLOCK_SAMPLE", "METHOD_OPT", "DEGREE", "GRANULARITY", "CASCADE",
                                 "STATTAB", "STATID", "OPTIONS", "OBJLIST", "STATOWN", "NO_INVALIDATE", "GATHER_TEMP",
                                 "GATHER_FIXED", "STATTYPE", "FORCE", "OBJ_FILTER_LIST"};
        const QStringList deleteTable{"OWNNAME", "TABNAME", "PARTNAME", "STATTAB", "STATID", "CASCADE_PARTS", "CASCADE_COLUMNS",
                                      "CASCADE_INDEXES", "STATOWN", "NO_INVALIDATE", "FORCE", "STAT_CATEGORY"};
        const QStringList deleteSchema{"OWNNAME", "STATTAB", "STATID", "STATOWN", "NO_INVALIDATE", "FORCE", "STAT_CATEGORY"};
        registerProcedure(QStringLiteral("DBMS_STATS.GATHER_TABLE_STATS"), gatherTableStats, false, table);
        registerProcedure(QStringLiteral("DBMS_STATS.GATHER_SCHEMA_STATS"), gatherSchemaStats, false, schema);
        registerProcedure(QStringLiteral("DBMS_STATS.DELETE_TABLE_STATS"), deleteTableStats, false, deleteTable);
        registerProcedure(QStringLiteral("DBMS_STATS.DELETE_SCHEMA_STATS"), deleteSchemaStats, false, deleteSchema);
        BoundParam number;
        number.type = db::ParamType::Number;
        number.value = db::Value::number(0LL);
        registerPackageConstant(QStringLiteral("DBMS_STATS.AUTO_SAMPLE_SIZE"), number);
        number.value = db::Value::number(32768LL);
        registerPackageConstant(QStringLiteral("DBMS_STATS.AUTO_DEGREE"), number);
        BoundParam text;
        text.value = db::Value::text(QStringLiteral("AUTO"));
        registerPackageConstant(QStringLiteral("DBMS_STATS.AUTO_CASCADE"), text);
        registerPackageConstant(QStringLiteral("DBMS_STATS.AUTO_INVALIDATE"), text);
        registerPackageConstant(QStringLiteral("DBMS_STATS.DEFAULT_DEGREE"), number);
    });
}

}  // namespace sirol::sim
