// The demo instance's export program: the chosen users, tables or the whole
// instance into a dump file, reported in the export utility's words.

#include <QDateTime>

#include "common/db/error.h"
#include "common/error.h"
#include "sim/instance.h"
#include "sim/utilities/dump_file.h"
#include "sim/utilities/programs.h"
#include "sim/utilities/session_access.h"
#include "sim/utilities/table_source.h"

namespace sirol::sim::utilities {

namespace {

const QStringList kExportKeys = {"USERID", "FILE", "PARFILE", "LOG", "HELP", "FULL", "OWNER", "TABLES", "INCTYPE",
                                 "COMPRESS", "GRANTS", "INDEXES", "DIRECT", "TRIGGERS", "CONSTRAINTS", "ROWS",
                                 "CONSISTENT", "BUFFER", "FEEDBACK", "STATISTICS"};

void help(UtilityLog& log)
{
    log.line(QStringLiteral("Export: keywords, each KEYWORD=value or KEYWORD=(value1,value2,...):"));
    log.line(QStringLiteral("USERID username/password   FULL export entire file (N)"));
    log.line(QStringLiteral("FILE output file (EXPDAT.DMP)   OWNER list of owner usernames"));
    log.line(QStringLiteral("TABLES list of table names   ROWS export data rows (Y)"));
    log.line(QStringLiteral("GRANTS export grants (Y)   INDEXES export indexes (Y)   CONSTRAINTS export constraints (Y)"));
    log.line(QStringLiteral("LOG log file of screen output   PARFILE parameter filename"));
    log.line(QStringLiteral("Accepted without effect here: INCTYPE DIRECT COMPRESS CONSISTENT BUFFER FEEDBACK STATISTICS TRIGGERS"));
}

std::vector<std::vector<db::Value>> tableRows(db::Connection& conn, const QString& owner, const QString& table)
{
    std::vector<std::vector<db::Value>> out;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM ") + qualified(owner, table), conn);
    while (rs.isOpen() && !rs.eof()) {
        std::vector<db::Value> row;
        for (int i = 0; i < rs.fieldCount(); ++i) row.push_back(rs.value(i));
        out.push_back(std::move(row));
        rs.moveNext();
    }
    return out;
}

// The grants the owner made on the table.
std::vector<DumpGrant> tableGrants(db::Connection& conn, const QString& owner, const QString& table)
{
    db::Command cmd;
    cmd.setActiveConnection(&conn);
    cmd.setPrepared(true);
    cmd.setCommandText(QStringLiteral("select grantee, privilege, grantable from all_tab_privs where table_schema = ? "
                                      "and table_name = ? and grantor = ? order by grantee, privilege"));
    for (const QString& v : {owner, table, owner})
        cmd.append(db::Command::createParameter(QStringLiteral("p"), db::ParamType::String, db::ParamDirection::Input, 0,
                                                db::Value::text(v)));
    db::Recordset rs;
    cmd.execute(rs);
    std::vector<DumpGrant> out;
    while (rs.isOpen() && !rs.eof()) {
        out.push_back({rs.value(0).toString(), rs.value(1).toString(), rs.value(2).toString() == u"YES"});
        rs.moveNext();
    }
    return out;
}

QStringList users(db::Connection& conn)
{
    QStringList out;
    db::Recordset rs;
    rs.open(QStringLiteral("select username from sys.all_users order by 1"), conn);
    while (!rs.eof()) {
        out << rs.value(0).toString();
        rs.moveNext();
    }
    return out;
}

}  // namespace

int runExport(const QStringList& args, const QString& instanceFolder)
{
    UtilityLog log;
    Params p;
    bool full = false, rows = true, grants = true, indexes = true, constraints = true;
    const RunStart start{"EXP", "EXP-00019: failed to process parameters, type 'EXP HELP=Y' for help",
                         "EXP-00028: failed to open %1 for write", "Export", help};
    const std::optional<int> ended = startRun(start, args, kExportKeys, p, log, [&](const Params& p) {
        full = p.flag("FULL", false);
        rows = p.flag("ROWS", true);
        grants = p.flag("GRANTS", true);
        indexes = p.flag("INDEXES", true);
        constraints = p.flag("CONSTRAINTS", true);
        for (const char* k : {"COMPRESS", "DIRECT", "TRIGGERS", "CONSISTENT", "HELP"}) p.flag(QLatin1String(k), false);
    });
    if (ended) return *ended;
    const bool byOwner = p.has("OWNER"), byTable = p.has("TABLES");
    if (int(full) + int(byOwner) + int(byTable) > 1) {
        log.line(QStringLiteral("EXP-00026: conflicting modes specified"));
        return log.fail("EXP");
    }
    auto logged = logOn(instanceFolder, p, "EXP", log);
    if (!logged) return log.fail("EXP");
    db::Connection& conn = *logged->conn;
    log.line(QStringLiteral("Export done in UTF8 character set"));

    // (owner, table) pairs to export, or owners whose tables all go.
    QStringList owners;
    std::vector<std::pair<QString, QString>> tables;
    if (full) {
        if (!logged->dba) {
            log.line(QStringLiteral("EXP-00023: must be a DBA to do Full Database or Tablespace export"));
            return log.fail("EXP");
        }
        owners = users(conn);
    } else if (byTable) {
        for (const QString& t : p.names("TABLES")) {
            const qsizetype dot = t.indexOf(u'.');
            tables.emplace_back(dot < 0 ? logged->user : t.left(dot), dot < 0 ? t : t.mid(dot + 1));
        }
    } else {
        owners = byOwner ? p.names("OWNER") : QStringList{logged->user};
    }
    if (!logged->dba) {
        for (const QString& o : owners)
            if (o != logged->user) {
                log.line(QStringLiteral("EXP-00032: Non-DBAs may not export other users"));
                return log.fail("EXP");
            }
        for (const auto& t : tables)
            if (t.first != logged->user) {
                log.line(QStringLiteral("EXP-00032: Non-DBAs may not export other users"));
                return log.fail("EXP");
            }
    }

    Dump dump;
    dump.exportedBy = logged->user;
    dump.byDba = logged->dba;
    dump.mode = full ? QStringLiteral("FULL") : byTable ? QStringLiteral("TABLE") : QStringLiteral("USER");
    dump.created = QDateTime::currentDateTime().toString(Qt::ISODate);
    const auto instance = Instance::open(instanceFolder);
    const QStringList known = users(conn);
    auto exportTable = [&](const QString& owner, const QString& name) {
        DumpTable t;
        t.owner = owner;
        t.name = name;
        readDefinition(instance->schemaFile(owner), t);
        if (!constraints) t.constraints.clear();
        if (!indexes) t.indexes.clear();
        if (grants) t.grants = tableGrants(conn, owner, name);
        t.rowsExported = rows;
        if (rows) t.rows = tableRows(conn, owner, name);
        log.line(tableLine(QStringLiteral("exporting"), name, static_cast<long long>(t.rows.size())));
        dump.tables.push_back(std::move(t));
    };
    try {
        if (full) {
            log.line(QStringLiteral("About to export the entire database ..."));
            log.line(QStringLiteral(". exporting user definitions"));
            log.line(QStringLiteral(". exporting roles"));
        } else if (byTable) {
            log.line(QStringLiteral("About to export specified tables via Conventional Path ..."));
        } else {
            log.line(QStringLiteral("About to export specified users ..."));
        }
        for (const QString& owner : owners) {
            if (!known.contains(owner)) {
                log.warn(QStringLiteral("EXP-00010: %1 is not a valid username").arg(owner));
                continue;
            }
            if (!full) log.line(QStringLiteral("About to export %1's objects ...").arg(owner));
            log.line(QStringLiteral(". about to export %1's tables via Conventional Path ...").arg(owner));
            for (const QString& name : schemaTables(instance->schemaFile(owner))) exportTable(owner, name);
        }
        QString current = logged->user;
        for (const auto& [owner, name] : tables) {
            if (!known.contains(owner) || !schemaTables(instance->schemaFile(owner)).contains(name)) {
                log.warn(QStringLiteral("EXP-00011: %1.%2 does not exist").arg(owner, name));
                continue;
            }
            if (owner != current) log.line(QStringLiteral("Current user changed to %1").arg(current = owner));
            exportTable(owner, name);
        }
        writeDump(p.text("FILE", QStringLiteral("expdat.dmp")), dump);
    } catch (const db::DbError& e) {
        oracleError(log, "EXP", e);
        return log.fail("EXP");
    } catch (const Error& e) {
        log.line(QStringLiteral("EXP-00002: error in writing to export file"));
        log.line(e.description());
        return log.fail("EXP");
    }
    return log.finish(QStringLiteral("Export"));
}

}  // namespace sirol::sim::utilities
