#include "sim/utilities/table_source.h"

#include <QFile>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/catalog.h"

namespace sirol::sim::utilities {

namespace {

class ReadOnly {
public:
    explicit ReadOnly(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            fail();
        sqlite3_busy_timeout(db_, 5000);
    }
    ~ReadOnly() { sqlite3_close_v2(db_); }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    std::vector<QStringList> rows(const char* sql, const QStringList& binds = {})
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) fail();
        for (int i = 0; i < binds.size(); ++i) {
            const QByteArray b = binds[i].toUtf8();
            sqlite3_bind_text(st, i + 1, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        }
        std::vector<QStringList> out;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            out.push_back(row);
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) fail();
        return out;
    }

private:
    [[noreturn]] void fail()
    {
        throw db::DbError::ora(600, QStringLiteral("internal error code, arguments: [export], [%1]")
                                        .arg(QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "no database")));
    }
    sqlite3* db_ = nullptr;
};

}  // namespace

QStringList schemaTables(const QString& schemaFile)
{
    if (!QFile::exists(schemaFile)) return {};
    ReadOnly db(schemaFile);
    QStringList out;
    for (const QStringList& r : db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                        "ESCAPE '\\' ORDER BY name"))
        out << r[0];
    return out;
}

void readDefinition(const QString& schemaFile, DumpTable& t)
{
    ReadOnly db(schemaFile);
    const auto table = db.rows("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {t.name});
    const QString tableSql = table.empty() ? QString() : table.front()[0];
    for (const QStringList& c : db.rows("SELECT name, type, \"notnull\" OR pk > 0 FROM pragma_table_info(?) ORDER BY cid", {t.name}))
        t.columns.push_back({c[0], c[1].toUpper() == u"INT" ? QStringLiteral("INTEGER") : c[1], c[2] != u"1"});
    for (const QStringList& i :
         db.rows("SELECT l.name, l.\"unique\", l.origin, m.rootpage FROM pragma_index_list(?) l "
                 "LEFT JOIN sqlite_master m ON m.name = l.name ORDER BY l.name",
                 {t.name})) {
        QStringList cols;
        for (const QStringList& c : db.rows("SELECT name FROM pragma_index_info(?) ORDER BY seqno", {i[0]})) cols << c[0];
        const QString name = oracleIndexName(tableSql, i[0], i[3].toLongLong());
        if (i[2] == u"pk" || i[2] == u"u") {
            // A constraint the instance named itself is created unnamed again.
            t.constraints.push_back({name.startsWith(QStringLiteral("SYS_C")) ? QString() : name,
                                     i[2] == u"pk" ? QStringLiteral("P") : QStringLiteral("U"), cols});
        } else {
            t.indexes.push_back({name, i[1] == u"1", cols});
        }
    }
    // The primary key first, as a definition reads.
    std::stable_sort(t.constraints.begin(), t.constraints.end(),
                     [](const DumpConstraint& a, const DumpConstraint& b) { return a.kind == u"P" && b.kind != u"P"; });
}

}  // namespace sirol::sim::utilities
