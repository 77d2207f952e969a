#pragma once

#include "shell/standin_window.h"

namespace sirol::backup {

class frmbackup : public shell::StandInWindow {
    Q_OBJECT
public:
    frmbackup() : StandInWindow(shell::Tool::Backup, QStringLiteral("frmbackup"), QStringLiteral("Backup Tool")) {}
};

}  // namespace sirol::backup
