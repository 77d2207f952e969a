// The demo instance's import program: the tables of a dump file back into
// their users or others, reported in the import utility's words.

#include <map>

#include "common/db/error.h"
#include "common/error.h"
#include "sim/utilities/dump_file.h"
#include "sim/utilities/programs.h"
#include "sim/utilities/session_access.h"

namespace sirol::sim::utilities {

namespace {

const QStringList kImportKeys = {"USERID", "FILE", "PARFILE", "LOG", "HELP", "FULL", "FROMUSER", "TOUSER", "TABLES",
                                 "IGNORE", "GRANTS", "INDEXES", "COMMIT", "ROWS", "CONSTRAINTS",
                                 "SKIP_UNUSABLE_INDEXES", "INCTYPE", "DIRECT", "COMPRESS", "CONSISTENT", "BUFFER",
                                 "FEEDBACK", "STATISTICS"};

void help(UtilityLog& log)
{
    log.line(QStringLiteral("Import: keywords, each KEYWORD=value or KEYWORD=(value1,value2,...):"));
    log.line(QStringLiteral("USERID username/password   FULL import entire file (N)"));
    log.line(QStringLiteral("FILE input file (EXPDAT.DMP)   FROMUSER list of owner usernames   TOUSER list of usernames"));
    log.line(QStringLiteral("TABLES list of table names   IGNORE ignore create errors (N)   ROWS import data rows (Y)"));
    log.line(QStringLiteral("GRANTS import grants (Y)   INDEXES import indexes (Y)   CONSTRAINTS import constraints (Y)"));
    log.line(QStringLiteral("LOG log file of screen output   PARFILE parameter filename   COMMIT commit array insert (N)"));
    log.line(QStringLiteral("Accepted without effect here: INCTYPE DIRECT COMPRESS CONSISTENT BUFFER FEEDBACK STATISTICS "
                            "SKIP_UNUSABLE_INDEXES"));
}

// The table's definition as the log shows it, every name quoted.
QString shownDdl(const DumpTable& t, bool constraints)
{
    QStringList parts;
    for (const DumpColumn& c : t.columns)
        parts << u'"' + c.name + QStringLiteral("\" ") + c.type + (c.nullable ? QString() : QStringLiteral(" NOT NULL"));
    if (constraints)
        for (const DumpConstraint& k : t.constraints) {
            QStringList cols;
            for (const QString& c : k.columns) cols << u'"' + c + u'"';
            parts << (k.name.isEmpty() ? QString() : QStringLiteral("CONSTRAINT \"%1\" ").arg(k.name))
                         + (k.kind == u"P" ? QStringLiteral("PRIMARY KEY (") : QStringLiteral("UNIQUE ("))
                         + cols.join(QStringLiteral(", ")) + u')';
        }
    return QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(t.name, parts.join(QStringLiteral(", ")));
}

QString createTable(const QString& owner, const DumpTable& t, bool constraints)
{
    QStringList parts;
    for (const DumpColumn& c : t.columns)
        parts << sqlName(c.name) + u' ' + c.type + (c.nullable ? QString() : QStringLiteral(" NOT NULL"));
    if (constraints)
        for (const DumpConstraint& k : t.constraints) {
            QStringList cols;
            for (const QString& c : k.columns) cols << sqlName(c);
            parts << (k.name.isEmpty() ? QString() : QStringLiteral("CONSTRAINT %1 ").arg(sqlName(k.name)))
                         + (k.kind == u"P" ? QStringLiteral("PRIMARY KEY (") : QStringLiteral("UNIQUE ("))
                         + cols.join(QStringLiteral(", ")) + u')';
        }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(qualified(owner, t.name), parts.join(QStringLiteral(", ")));
}

bool tableExists(db::Connection& conn, const QString& owner, const QString& table)
{
    db::Command cmd;
    cmd.setActiveConnection(&conn);
    cmd.setPrepared(true);
    cmd.setCommandText(QStringLiteral("select table_name from all_all_tables where owner = ? and table_name = ?"));
    cmd.append(db::Command::createParameter("owner", db::ParamType::String, db::ParamDirection::Input, 0, db::Value::text(owner)));
    cmd.append(db::Command::createParameter("table_name", db::ParamType::String, db::ParamDirection::Input, 0, db::Value::text(table)));
    db::Recordset rs;
    cmd.execute(rs);
    return rs.isOpen() && !rs.eof();
}

db::ParamType bindType(const db::Value& v)
{
    switch (v.kind()) {
    case db::Value::Kind::Number: return db::ParamType::Number;
    case db::Value::Kind::Date: return db::ParamType::Date;
    default: return db::ParamType::String;
    }
}

// Loads the rows; a rejected row is reported and the others go on.
long long loadRows(db::Connection& conn, const QString& owner, const DumpTable& t, UtilityLog& log)
{
    QStringList cols, marks;
    for (const DumpColumn& c : t.columns) {
        cols << sqlName(c.name);
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(qualified(owner, t.name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    long long loaded = 0;
    conn.beginTrans();
    for (const auto& row : t.rows) {
        db::Command cmd;
        cmd.setActiveConnection(&conn);
        cmd.setPrepared(true);
        cmd.setCommandText(sql);
        for (size_t i = 0; i < row.size(); ++i)
            cmd.append(db::Command::createParameter(QStringLiteral("p%1").arg(i + 1), bindType(row[i]),
                                                    db::ParamDirection::Input, 0, row[i]));
        try {
            cmd.execute();
            ++loaded;
        } catch (const db::DbError& e) {
            log.warn(QStringLiteral("IMP-00019: row rejected due to ORACLE error %1").arg(e.oraCode()));
            oracleError(log, "IMP", e);
        }
    }
    conn.commitTrans();
    return loaded;
}

}  // namespace

int runImport(const QStringList& args, const QString& instanceFolder)
{
    UtilityLog log;
    Params p;
    bool full = false, ignore = false, rows = true, grants = true, indexes = true, constraints = true;
    const RunStart start{"IMP", "IMP-00022: failed to process parameters, type 'IMP HELP=Y' for help",
                         "IMP-00021: failed to open %1 for write", "Import", help};
    const std::optional<int> ended = startRun(start, args, kImportKeys, p, log, [&](const Params& p) {
        full = p.flag("FULL", false);
        ignore = p.flag("IGNORE", false);
        rows = p.flag("ROWS", true);
        grants = p.flag("GRANTS", true);
        indexes = p.flag("INDEXES", true);
        constraints = p.flag("CONSTRAINTS", true);
        for (const char* k : {"COMMIT", "SKIP_UNUSABLE_INDEXES", "HELP"}) p.flag(QLatin1String(k), false);
    });
    if (ended) return *ended;
    auto logged = logOn(instanceFolder, p, "IMP", log);
    if (!logged) return log.fail("IMP");
    db::Connection& conn = *logged->conn;

    const QString file = p.text("FILE", QStringLiteral("expdat.dmp"));
    Dump dump;
    try {
        dump = readDump(file);
    } catch (const DumpError& e) {
        log.line(e.message);
        return log.fail("IMP");
    } catch (const Error&) {
        log.line(QStringLiteral("IMP-00002: failed to open %1 for read").arg(file));
        return log.fail("IMP");
    }
    log.line();
    log.line(QStringLiteral("Export file created by EXPORT:V01.06.00 via conventional path"));
    log.line(QStringLiteral("import done in UTF8 character set"));

    const QStringList from = p.names("FROMUSER"), to = p.names("TOUSER"), only = p.names("TABLES");
    if (!full && from.isEmpty() && only.isEmpty()) {
        log.line(QStringLiteral("IMP-00031: Must specify FULL=Y or provide FROMUSER/TOUSER or TABLES arguments"));
        return log.fail("IMP");
    }
    // Source owner -> target owner.
    std::map<QString, QString> target;
    if (!from.isEmpty()) {
        for (qsizetype i = 0; i < from.size(); ++i) target[from[i]] = i < to.size() ? to[i] : from[i];
    } else {
        for (const DumpTable& t : dump.tables) target[t.owner] = full || logged->dba ? t.owner : logged->user;
    }
    if (!logged->dba) {
        bool othersInFile = false;
        for (const DumpTable& t : dump.tables) othersInFile |= t.owner != logged->user;
        if (dump.byDba && othersInFile && from.isEmpty()) {
            log.line(QStringLiteral("IMP-00013: only a DBA can import a file exported by another DBA"));
            return log.fail("IMP");
        }
        for (const auto& [source, dest] : target)
            if (dest != logged->user) {
                log.line(QStringLiteral("IMP-00007: must be a DBA to import objects to another user's account"));
                return log.fail("IMP");
            }
    }
    for (const QString& f : from) {
        bool found = false;
        for (const DumpTable& t : dump.tables) found |= t.owner == f;
        if (!found) log.warn(QStringLiteral("IMP-00034: Warning: FromUser \"%1\" not found in export file").arg(f));
    }

    QString currentPair;
    for (const DumpTable& t : dump.tables) {
        const auto it = target.find(t.owner);
        if (it == target.end() || (!only.isEmpty() && !only.contains(t.name))) continue;
        const QString& owner = it->second;
        const QString pair = t.owner + u'>' + owner;
        if (pair != currentPair) {
            log.line(QStringLiteral(". importing %1's objects into %2").arg(t.owner, owner));
            currentPair = pair;
        }
        try {
            if (tableExists(conn, owner, t.name)) {
                if (!ignore) {
                    log.warn(QStringLiteral("IMP-00015: following statement failed because the object already exists:"));
                    log.line(QStringLiteral(" \"%1\"").arg(shownDdl(t, constraints)));
                    continue;
                }
            } else {
                conn.execute(createTable(owner, t, constraints));
            }
        } catch (const db::DbError& e) {
            log.warn(QStringLiteral("IMP-00017: following statement failed with ORACLE error %1:").arg(e.oraCode()));
            log.line(QStringLiteral(" \"%1\"").arg(shownDdl(t, constraints)));
            oracleError(log, "IMP", e);
            continue;
        }
        try {
            if (rows && t.rowsExported) log.line(tableLine(QStringLiteral("importing"), t.name, loadRows(conn, owner, t, log)));
            if (indexes)
                for (const DumpIndex& i : t.indexes) {
                    QStringList cols;
                    for (const QString& c : i.columns) cols << sqlName(c);
                    const QString sql = QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                            .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), qualified(owner, i.name),
                                                 qualified(owner, t.name), cols.join(QStringLiteral(", ")));
                    try {
                        conn.execute(sql);
                    } catch (const db::DbError& e) {
                        if (ignore && e.oraCode() == 955) continue;  // it is there already
                        log.warn(QStringLiteral("IMP-00017: following statement failed with ORACLE error %1:").arg(e.oraCode()));
                        log.line(QStringLiteral(" \"%1\"").arg(sql));
                        oracleError(log, "IMP", e);
                    }
                }
            if (grants)
                for (const DumpGrant& g : t.grants) {
                    const QString sql = QStringLiteral("GRANT %1 ON %2 TO %3%4")
                                            .arg(g.privilege, qualified(owner, t.name), sqlName(g.grantee),
                                                 g.grantable ? QStringLiteral(" WITH GRANT OPTION") : QString());
                    try {
                        conn.execute(sql);
                    } catch (const db::DbError& e) {
                        log.warn(QStringLiteral("IMP-00017: following statement failed with ORACLE error %1:").arg(e.oraCode()));
                        log.line(QStringLiteral(" \"%1\"").arg(sql));
                        oracleError(log, "IMP", e);
                    }
                }
        } catch (const db::DbError& e) {
            oracleError(log, "IMP", e);
            return log.fail("IMP");
        }
    }
    return log.finish(QStringLiteral("Import"));
}

}  // namespace sirol::sim::utilities
