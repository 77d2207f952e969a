// The size bounds of the demo instance and the Oracle errors for them.
#include "sim/limits.h"

#include <sqlite3.h>

#include "common/db/error.h"

namespace sirol::sim {

void checkStatementLength(const QString& sql)
{
    if (sql.size() > kMaxStatementLength)
        throw db::DbError::ora(24373, QStringLiteral("invalid length specified for statement"));
}

void nestingTooDeep() { throw db::DbError::ora(1778, QStringLiteral("maximum subquery nesting level exceeded")); }

void limitSizes(sqlite3* db)
{
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, kMaxValueBytes);
}

}  // namespace sirol::sim
