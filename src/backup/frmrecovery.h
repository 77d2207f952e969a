#pragma once

#include "shell/standin_window.h"

namespace sirol::backup {

class frmrecovery : public shell::StandInWindow {
    Q_OBJECT
public:
    frmrecovery() : StandInWindow(shell::Tool::Recovery, QStringLiteral("frmrecovery"), QStringLiteral("Recovery Tool")) {}
};

}  // namespace sirol::backup
