#pragma once

#include "shell/standin_window.h"

namespace sirol::sqltool {

class frmplan : public shell::StandInWindow {
    Q_OBJECT
public:
    frmplan() : StandInWindow(shell::Tool::Plan, QStringLiteral("frmplan"), QStringLiteral("SQL Tool")) {}
};

}  // namespace sirol::sqltool
