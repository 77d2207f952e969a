#include "common/db/error.h"

namespace sirol::db {

DbError::DbError(const QString& description, int oraCode)
    : Error(description), oraCode_(oraCode)
{
}

DbError DbError::ora(int code, const QString& message)
{
    return DbError(QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(message), code);
}

}  // namespace sirol::db
