// The shared state and the lookups of the tool table.
#include "shell/shared_state.h"

#include "common/db/error.h"

namespace sirol::shell {

const ToolInfo& tool_info(Tool t)
{
    return kTools[static_cast<std::size_t>(t)];
}

std::uint8_t login_tool_code(Tool t) { return tool_info(t).login_code; }

std::uint8_t window_tool_code(Tool t) { return tool_info(t).window_code; }

std::optional<Tool> tool_from_login_code(int code)
{
    for (const ToolInfo& i : kTools)
        if (i.login_code == code) return i.tool;
    return std::nullopt;
}

std::optional<Tool> tool_from_window_code(int code)
{
    for (const ToolInfo& i : kTools)
        if (i.window_code == code) return i.tool;
    return std::nullopt;
}

// The table is indexed by Tool.
static_assert([] {
    for (std::size_t i = 0; i < kToolCount; ++i)
        if (static_cast<std::size_t>(kTools[i].tool) != i) return false;
    return true;
}());

SharedState& state()
{
    static SharedState s;
    return s;
}

db::Connection& Session::connection()
{
    if (!conn) throw db::DbError(QStringLiteral("The connection is not open."));
    return *conn;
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
