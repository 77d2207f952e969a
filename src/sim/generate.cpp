#include <QFile>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/dialect.h"
#include "sim/instance.h"
#include "sim/sim.h"

namespace sirol::sim {

void generateSchema(const QString& instanceFolder, const QString& user, int tables, int columns)
{
    const std::shared_ptr<Instance> instance = Instance::open(instanceFolder);
    const SeedUser* u = instance->seed().find(user);
    if (!u) throw db::DbError::ora(1918, QStringLiteral("user '%1' does not exist").arg(user.toUpper()));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(instance->schemaFile(u->name)).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw db::DbError::ora(1034, QStringLiteral("ORACLE not available"));
    }
    sqlite3_busy_timeout(db, 5000);
    QString script = QStringLiteral("BEGIN;");
    for (int t = 1; t <= tables; ++t) {
        QString sql = QStringLiteral("CREATE TABLE T%1 (ID NUMBER(10) CONSTRAINT PK_T%1 PRIMARY KEY").arg(t, 5, 10, QLatin1Char('0'));
        for (int c = 1; c < columns; ++c) sql += QStringLiteral(", C%1 VARCHAR2(30)").arg(c, 2, 10, QLatin1Char('0'));
        script += translate(sql + u')', Context{u->name}).sql + u';';
    }
    script += QStringLiteral("COMMIT;");
    char* err = nullptr;
    const int rc = sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, &err);
    const QString message = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) throw db::DbError::ora(600, QStringLiteral("internal error code, arguments: [generate], [%1]").arg(message));
}

}  // namespace sirol::sim
