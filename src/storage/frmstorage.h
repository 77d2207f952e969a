#pragma once

#include "shell/standin_window.h"

namespace sirol::storage {

class frmstorage : public shell::StandInWindow {
    Q_OBJECT
public:
    frmstorage() : StandInWindow(shell::Tool::Storage, QStringLiteral("frmstorage"), QStringLiteral("Storage Management")) {}
};

}  // namespace sirol::storage
