#include "shell/tool_window.h"

#include <map>

#include <QCloseEvent>

namespace sirol::shell {

ToolWindow::ToolWindow(Tool tool, const QString& designCaption, QWidget* parent)
    : QWidget(parent), tool_(tool), designCaption_(designCaption)
{
    setWindowTitle(designCaption);
    setAccessibleName(designCaption);
}

ToolWindow::~ToolWindow()
{
    // Last resort for a window deleted outright: its own unload work can no
    // longer run here, but its flags and session are left as an unload would.
    if (loaded_ && !unloaded_) {
        try {
            unload();
        } catch (...) {
        }
    }
}

void ToolWindow::load()
{
    state().window_closed(tool_) = false;
    loaded_ = true;
    Form_Load();
}

void ToolWindow::activate()
{
    state().active_tool = window_tool_code(tool_);
    Form_Activate();
}

void ToolWindow::runUnloadWork()
{
    try {
        Form_Unload();
    } catch (...) {
        // The window goes all the same.
    }
}

void ToolWindow::unload()
{
    if (unloaded_) return;
    unloaded_ = true;
    if (loaded_) runUnloadWork();
    auto& s = state();
    s.window_closed(tool_) = true;
    s.not_open(tool_) = true;
    Session& session = s.session(tool_);
    if (session.rs) session.rs->close();
    if (session.conn) {
        try {
            session.conn->close();
        } catch (...) {
        }
    }
    session.conn.reset();
    const ToolInfo& info = tool_info(tool_);
    if (!info.keeps_recordset) session.rs.reset();
    if (info.shares_command) s.ado_cmd.reset();
}

void ToolWindow::discardFailedLoad()
{
    if (unloaded_) return;
    unloaded_ = true;
    if (loaded_) runUnloadWork();
    state().window_closed(tool_) = true;
    if (auto& rs = state().session(tool_).rs) rs->close();
}

void ToolWindow::closeAnswered()
{
    answered_ = true;
    if (QWidget* frame = parentWidget(); frame && frame->inherits("QMdiSubWindow"))
        frame->close();
    else
        close();
}

void ToolWindow::closeEvent(QCloseEvent* event)
{
    bool mayClose = true;
    if (!answered_) {
        try {
            mayClose = queryClose();
        } catch (...) {
            mayClose = true;  // a question that fails does not hold the window
        }
    }
    if (!mayClose) {
        event->ignore();
        return;
    }
    unload();
    event->accept();
}

bool ToolWindow::event(QEvent* event)
{
    if (event->type() == QEvent::DeferredDelete) unload();
    else if (event->type() == QEvent::ParentAboutToChange && parentWidget()) parentWidget()->removeEventFilter(this);
    else if (event->type() == QEvent::ParentChange && parentWidget()) parentWidget()->installEventFilter(this);
    return QWidget::event(event);
}

bool ToolWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The frame is about to be deleted, and this window with it.
    if (watched == parentWidget() && event->type() == QEvent::DeferredDelete) unload();
    return QWidget::eventFilter(watched, event);
}

namespace {
std::map<Tool, ToolFactory>& factories()
{
    static std::map<Tool, ToolFactory> f;
    return f;
}
}  // namespace

void registerToolFactory(Tool tool, ToolFactory factory) { factories()[tool] = std::move(factory); }

ToolWindow* createToolWindow(Tool tool)
{
    auto it = factories().find(tool);
    return it == factories().end() || !it->second ? nullptr : it->second();
}

}  // namespace sirol::shell
