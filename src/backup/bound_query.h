#pragma once

// A prepared text command with named string parameters, in marker order,
// on a fresh command object, its result put into a recordset.

#include <utility>
#include <vector>

#include <QString>

namespace sirol::db {
class Connection;
class Recordset;
}  // namespace sirol::db

namespace sirol::backup {

using NamedValues = std::vector<std::pair<QString, QString>>;
void openBound(db::Connection& conn, db::Recordset& rs, const QString& sql, const NamedValues& params);

}  // namespace sirol::backup
