#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "common/db/session.h"

namespace sirol::shell {

// The six tools. Two numberings stand side by side and are never merged:
// the login dialog dispatches on login_tool_code, the window switcher and
// active_tool use window_tool_code.
enum class Tool { Plan, Index, Monitor, Storage, Backup, Recovery };

inline constexpr std::array<Tool, 6> kAllTools{Tool::Plan, Tool::Index, Tool::Monitor,
                                               Tool::Storage, Tool::Backup, Tool::Recovery};

std::uint8_t login_tool_code(Tool t);   // 1 SQL, 2 index, 3 monitor, 4 storage, 5 backup, 6 recovery
std::uint8_t window_tool_code(Tool t);  // 1 SQL, 2 backup, 3 recovery, 4 index, 5 storage, 6 monitor
std::optional<Tool> tool_from_login_code(int code);
std::optional<Tool> tool_from_window_code(int code);

// A tool's database session: one connection and one reusable recordset.
struct Session {
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Recordset> rs;
};

// The state where the main window, the login dialog and the tool windows
// meet. Each tool window writes only its own entries.
struct SharedState {
    bool plan_not_open = true, index_not_open = true, monitor_not_open = true,
         storage_not_open = true, backup_not_open = true, recovery_not_open = true;
    bool plan_window_closed = true, backup_window_closed = true, recovery_window_closed = true,
         index_window_closed = true, storage_window_closed = true, monitor_window_closed = true;

    Session plan, index, monitor, storage, backup, recovery;
    // The command object bound statements of the monitor, index, storage,
    // backup and recovery windows go through.
    std::unique_ptr<db::Command> ado_cmd;

    std::uint8_t login_target = 1;  // login_tool_code
    std::uint8_t active_tool = 0;   // window_tool_code, 0 for none

    QString conn_label;
    QString index_user;
    QString backup_user, backup_userid, backup_service;
    QString recovery_user, recovery_userid, recovery_service;

    bool& not_open(Tool t);
    bool& window_closed(Tool t);
    Session& session(Tool t);
};

SharedState& state();
// Back to the start values (tests, and the start of Main).
void reset_state();

// Sets the six window-closed flags and clears active_tool.
void init_window_flags();

// Upper-casing of user and service names wherever they are saved, compared,
// shown or used as a schema name.
QString ucase(const QString& s);

}  // namespace sirol::shell
