#include "backup/bound_query.h"

#include "common/db/session.h"

namespace sirol::backup {

void openBound(db::Connection& conn, db::Recordset& rs, const QString& sql, const NamedValues& params)
{
    db::Command cmd;
    cmd.setActiveConnection(&conn);
    cmd.setCommandType(db::CommandType::Text);
    cmd.setPrepared(true);
    cmd.setCommandText(sql);
    for (const auto& [name, value] : params)
        cmd.append(db::Command::createParameter(name, db::ParamType::String, db::ParamDirection::Input, 0, db::Value::text(value)));
    cmd.execute(rs);
}

}  // namespace sirol::backup
