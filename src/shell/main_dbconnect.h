#pragma once

#include <functional>

#include <QString>

#include "shell/shared_state.h"

class QWidget;

namespace sirol::shell {

class ToolWindow;

// What the connect step needs of the main window.
class ToolHost {
public:
    virtual ~ToolHost() = default;
    virtual ToolWindow* loadedWindow(Tool tool) = 0;
    // Takes a newly created window in as a hidden child window.
    virtual void adoptWindow(ToolWindow* window) = 0;
    // Shows it maximised in the client area and brings it to the front.
    virtual void showWindow(ToolWindow* window) = 0;
    // Destroys a window whose opening work failed, without closing questions.
    virtual void discardWindow(ToolWindow* window) = 0;
    virtual QWidget* dialogParent() = 0;
};

void setToolHost(ToolHost* host);
ToolHost* toolHost();

// The three login fields exactly as typed.
struct LoginFields {
    QString service;
    QString user;
    QString password;
};

QString caption_prefix(Tool tool);
// user + "/" + password, and "@" + service only when a service was given.
QString logon_text(const LoginFields& f);

// The connect step of one tool. hideDialog is called once the connection is
// open. Returns true when the tool window was shown; failures are reported
// in a message box here.
bool connect_tool(Tool tool, const LoginFields& fields, const std::function<void()>& hideDialog);

}  // namespace sirol::shell
