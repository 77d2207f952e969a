#pragma once

namespace sirol::shell {

class frmMain;

// Start-up: the shared state at its start values, the login dialog loaded
// (its service list read), the main window created and shown at its saved
// place, then the first login, for the SQL tool, shown modally. Returns the
// main window once that first login has returned.
frmMain* Main();

}  // namespace sirol::shell
