#pragma once

#include "shell/tool_window.h"

namespace sirol::shell {

// A tool window that keeps the shell's contract and shows only its name;
// it stands for a tool whose own window is not in this build yet.
class StandInWindow : public ToolWindow {
    Q_OBJECT
public:
    StandInWindow(Tool tool, const QString& windowName, const QString& designCaption);
};

}  // namespace sirol::shell
