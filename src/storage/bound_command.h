#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "common/db/session.h"

// The bound statements of the index and storage windows: a prepared text
// command created afresh on the window's connection, with text inputs, and
// the reading of what they return.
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

// What a listing that needs a row says when there is none.
inline QString no_current_record() { return QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."); }

// Every row of a result as cells, each made by cell(record, field).
template <class Cell>
std::vector<QStringList> read_rows(db::Recordset& rs, int fields, Cell cell)
{
    std::vector<QStringList> out;
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
        QStringList row;
        for (int f = 0; f < fields; ++f) row << cell(rs, f);
        out.push_back(row);
    }
    return out;
}

// Every row of a statement without inputs, as cells.
template <class Cell>
std::vector<QStringList> query_rows(db::Connection& conn, const char* sql, int fields, Cell cell)
{
    db::Recordset rs;
    rs.open(QString::fromLatin1(sql), conn);
    return read_rows(rs, fields, cell);
}

// A field as the server's text of it.
inline QString plain_cell(db::Recordset& rs, int f) { return rs.value(f).toString(); }

}  // namespace sirol::storage
