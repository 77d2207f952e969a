#pragma once

#include <memory>

#include "common/db/driver.h"

namespace sirol::oracle {

// Real Oracle servers through the Oracle Call Interface, named "oracle". The
// client library (libclntsh.so) is loaded at the first logon; see client.h
// for where it is looked for.
std::shared_ptr<db::Driver> makeDriver();

}  // namespace sirol::oracle
