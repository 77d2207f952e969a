#pragma once

#include "shell/standin_window.h"

namespace sirol::monitor {

class frmmonitor : public shell::StandInWindow {
    Q_OBJECT
public:
    frmmonitor() : StandInWindow(shell::Tool::Monitor, QStringLiteral("frmmonitor"), QStringLiteral("Instance Monitor")) {}
};

}  // namespace sirol::monitor
