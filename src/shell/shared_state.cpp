#include "shell/shared_state.h"

namespace sirol::shell {

std::uint8_t login_tool_code(Tool t)
{
    switch (t) {
    case Tool::Plan: return 1;
    case Tool::Index: return 2;
    case Tool::Monitor: return 3;
    case Tool::Storage: return 4;
    case Tool::Backup: return 5;
    case Tool::Recovery: return 6;
    }
    return 0;
}

std::uint8_t window_tool_code(Tool t)
{
    switch (t) {
    case Tool::Plan: return 1;
    case Tool::Backup: return 2;
    case Tool::Recovery: return 3;
    case Tool::Index: return 4;
    case Tool::Storage: return 5;
    case Tool::Monitor: return 6;
    }
    return 0;
}

std::optional<Tool> tool_from_login_code(int code)
{
    for (Tool t : kAllTools)
        if (login_tool_code(t) == code) return t;
    return std::nullopt;
}

std::optional<Tool> tool_from_window_code(int code)
{
    for (Tool t : kAllTools)
        if (window_tool_code(t) == code) return t;
    return std::nullopt;
}

bool& SharedState::not_open(Tool t)
{
    switch (t) {
    case Tool::Plan: return plan_not_open;
    case Tool::Index: return index_not_open;
    case Tool::Monitor: return monitor_not_open;
    case Tool::Storage: return storage_not_open;
    case Tool::Backup: return backup_not_open;
    case Tool::Recovery: return recovery_not_open;
    }
    return plan_not_open;
}

bool& SharedState::window_closed(Tool t)
{
    switch (t) {
    case Tool::Plan: return plan_window_closed;
    case Tool::Index: return index_window_closed;
    case Tool::Monitor: return monitor_window_closed;
    case Tool::Storage: return storage_window_closed;
    case Tool::Backup: return backup_window_closed;
    case Tool::Recovery: return recovery_window_closed;
    }
    return plan_window_closed;
}

Session& SharedState::session(Tool t)
{
    switch (t) {
    case Tool::Plan: return plan;
    case Tool::Index: return index;
    case Tool::Monitor: return monitor;
    case Tool::Storage: return storage;
    case Tool::Backup: return backup;
    case Tool::Recovery: return recovery;
    }
    return plan;
}

SharedState& state()
{
    static SharedState s;
    return s;
}

void reset_state()
{
    state() = SharedState{};
}

void init_window_flags()
{
    auto& s = state();
    for (Tool t : kAllTools) s.window_closed(t) = true;
    s.active_tool = 0;
}

QString ucase(const QString& s)
{
    return s.toUpper();
}

}  // namespace sirol::shell
