// The shared state where the main window, the login dialog and the tool
// windows meet: one record per tool, the tool that the next login opens, the
// tool activated last and the values the connect step keeps for a window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "common/db/session.h"

namespace sirol::shell {

// The six tools, in the order of the table below.
enum class Tool { Plan, Index, Monitor, Storage, Backup, Recovery };
inline constexpr std::size_t kToolCount = 6;

// What the shell knows of each tool. Two numberings stand side by side and
// are never merged: the login dialog dispatches on the login code, the
// window switcher and active_tool use the window code.
struct ToolInfo {
    Tool tool;
    std::uint8_t login_code;   // 1 SQL, 2 index, 3 monitor, 4 storage, 5 backup, 6 recovery
    std::uint8_t window_code;  // 1 SQL, 2 backup, 3 recovery, 4 index, 5 storage, 6 monitor
    const char* caption_prefix;
    const char* key;         // of its launch-bar and switcher buttons
    const char* title;       // the launch button's tip and the switcher button's text
    const char* short_name;  // on the switcher button's picture
    std::uint32_t rgb;       // colour of its button pictures
    bool needs_dba;          // the login dialog shows the DBA caution for it
    bool keeps_recordset;    // its unload leaves the recordset for the next opening
    bool shares_command;     // its unload releases the shared command object
};

inline constexpr std::array<ToolInfo, kToolCount> kTools{{
    {Tool::Plan, 1, 1, "SQL Tool - ", "plan", "SQL Tool", "SQL", 0x285AAA, false, false, false},
    {Tool::Index, 2, 4, "Index Management - ", "index", "Index Management", "Index", 0x6E3C96, false, false, true},
    {Tool::Monitor, 3, 6, "Instance Monitor - ", "monitor", "Instance monitor", "Monitor", 0xAA2828, true, true,
     false},
    {Tool::Storage, 4, 5, "Storage Management - ", "storage", "Storage Management", "Storage", 0x147882, true, false,
     true},
    {Tool::Backup, 5, 2, "Backup Tool - ", "backup", "Backup Tool", "Backup", 0x1E8246, false, false, true},
    {Tool::Recovery, 6, 3, "Recovery Tool - ", "recovery", "Recovery Tool", "Recovery", 0xA06414, false, false, true},
}};

inline constexpr std::array<Tool, kToolCount> kAllTools{Tool::Plan,    Tool::Index,  Tool::Monitor,
                                                        Tool::Storage, Tool::Backup, Tool::Recovery};

const ToolInfo& tool_info(Tool t);
std::uint8_t login_tool_code(Tool t);
std::uint8_t window_tool_code(Tool t);
std::optional<Tool> tool_from_login_code(int code);
std::optional<Tool> tool_from_window_code(int code);

// A tool's database session: one connection and one reusable recordset.
struct Session {
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Recordset> rs;

    // The connection; throws DbError while there is none.
    db::Connection& connection();
};

// One tool's entries. not_open is true exactly while no window of the tool
// is open; window_closed exactly while its window is not loaded.
struct ToolState {
    Session session;
    bool not_open = true;
    bool window_closed = true;
};

// Each tool window writes only its own entries.
struct SharedState {
    std::array<ToolState, kToolCount> tools{};  // indexed by Tool

    // The command object bound statements of the monitor, index, storage,
    // backup and recovery windows go through.
    std::unique_ptr<db::Command> ado_cmd;

    std::uint8_t login_target = 1;  // login code
    std::uint8_t active_tool = 0;   // window code, 0 for none

    QString conn_label;
    QString index_user;
    QString backup_user, backup_userid, backup_service;
    QString recovery_user, recovery_userid, recovery_service;

    ToolState& tool(Tool t) { return tools[static_cast<std::size_t>(t)]; }
    bool& not_open(Tool t) { return tool(t).not_open; }
    bool& window_closed(Tool t) { return tool(t).window_closed; }
    Session& session(Tool t) { return tool(t).session; }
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
