#pragma once

#include <QString>

#include "common/db/session.h"

// The bound statements of the index and storage windows: a prepared text
// command created afresh on the window's connection, with text inputs.
namespace sirol::storage {

inline db::Command bound_command(db::Connection& conn, const char* sql)
{
    db::Command cmd;
    cmd.setActiveConnection(&conn);
    cmd.setCommandText(QString::fromLatin1(sql));
    cmd.setCommandType(db::CommandType::Text);
    cmd.setPrepared(true);
    return cmd;
}

// An input string parameter; size 0 leaves the length to the driver.
inline void add_text(db::Command& cmd, const char* name, const QString& value, int size = 0)
{
    cmd.append(db::Command::createParameter(QString::fromLatin1(name), db::ParamType::String, db::ParamDirection::Input, size,
                                            db::Value::text(value)));
}

}  // namespace sirol::storage
