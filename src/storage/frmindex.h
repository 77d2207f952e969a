#pragma once

#include "shell/standin_window.h"

namespace sirol::storage {

class frmindex : public shell::StandInWindow {
    Q_OBJECT
public:
    frmindex() : StandInWindow(shell::Tool::Index, QStringLiteral("frmindex"), QStringLiteral("Index Management")) {}
};

}  // namespace sirol::storage
