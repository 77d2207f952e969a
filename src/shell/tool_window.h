#pragma once

#include <functional>

#include <QWidget>

#include "shell/shared_state.h"

namespace sirol::shell {

// The base of the six tool windows. It keeps the contract every tool window
// has with the shell: loading clears its window-closed flag before the
// opening work runs; each activation makes it the active tool; unloading sets
// both of its flags and closes and releases its session.
//
// Form_Unload runs exactly once whenever a loaded window goes: closed (its
// close box, Disconnect, the main window closing, closing itself), discarded
// after failed opening work, or deleted later with deleteLater on it or its
// frame, or with the main window. A plain delete of the window itself runs
// only the shell's part, since a destructor cannot reach the override.
class ToolWindow : public QWidget {
    Q_OBJECT
public:
    ToolWindow(Tool tool, const QString& designCaption, QWidget* parent = nullptr);
    ~ToolWindow() override;

    Tool tool() const { return tool_; }
    QString designCaption() const { return designCaption_; }

    // Clears the window-closed flag, then runs the opening work. Errors of the
    // opening work propagate to the caller (the connect step).
    void load();
    bool isLoaded() const { return loaded_; }
    // True once the window has been unloaded or discarded.
    bool isUnloaded() const { return unloaded_; }

    void activate();

    // The closing question. True lets the window close. The shell asks it
    // once per closing; a window that never refuses keeps the default.
    virtual bool queryClose() { return true; }

    // Unloads without asking again (the question was answered already, or
    // the opening work failed). Safe to call twice.
    void unload();

    // After failed opening work: the window's own unload work runs, the
    // window-closed flag goes back to true and the recordset is closed; the
    // connection stays for the next try and the tool stays not open.
    void discardFailedLoad();

    // Closing that skips the question because it has been answered.
    void closeAnswered();

protected:
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Unload() {}

    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runUnloadWork();

    Tool tool_;
    QString designCaption_;
    bool loaded_ = false;
    bool unloaded_ = false;
    bool answered_ = false;
};

using ToolFactory = std::function<ToolWindow*()>;

// Main registers one factory per tool; the shell creates tool windows only
// through them.
void registerToolFactory(Tool tool, ToolFactory factory);
ToolWindow* createToolWindow(Tool tool);  // null when no factory is registered

}  // namespace sirol::shell
