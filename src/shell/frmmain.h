#pragma once

#include <array>
#include <functional>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "shell/main_dbconnect.h"
#include "shell/shared_state.h"

class QAction;
class QDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

namespace sirol::shell {

class ToolWindow;
class frmabout;

// The window's place in twips as the settings keep it.
struct MainRect {
    double left = 1000, top = 1000, width = 6500, height = 6500;
};
MainRect read_main_rect();                   // section "Settings", defaults for absent or bad values
void save_main_rect(const MainRect& r);

// The main window: a multiple-document window whose children are the tool
// windows, with its menus, launch tool bar, window switcher and status bar.
class frmMain : public QMainWindow, public ToolHost {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Shows the login dialog for login_target; set by start-up. Without one
    // the Tool entries only set login_target.
    void setLoginPrompt(std::function<void()> prompt) { loginPrompt_ = std::move(prompt); }

    QMdiArea* clientArea() const { return mdi_; }
    QToolBar* launchBar() const { return Toolbar1; }
    QToolBar* switcherBar() const { return Toolbar2; }
    // Buttons by their place from 1, as the bars number them.
    QAction* launchButton(int place) const { return launchButtons_.at(place - 1); }
    QAction* switcherButton(int place) const { return switcherButtons_.at(place - 1); }

    // ToolHost
    ToolWindow* loadedWindow(Tool tool) override;
    void adoptWindow(ToolWindow* window) override;
    void showWindow(ToolWindow* window) override;
    void discardWindow(ToolWindow* window) override;
    QWidget* dialogParent() override { return this; }

public slots:
    void mnuFileConnect_Click();
    void mnuFileDC_Click();
    void mnuFileExit_Click();
    void mnuViewToolbar_Click();
    void mnuViewStatusBar_Click();
    void mnuWindowCascade_Click();
    void mnuWindowTileHorizontal_Click();
    void mnuWindowTileVertical_Click();
    void mnuWindowArrangeIcons_Click();
    void mnuHelpAbout_Click();
    void tlPt_Click();
    void tlBu_Click();
    void tlRv_Click();
    void tlindexm_Click();
    void tlstorage_Click();
    void tlim_Click();
    void Toolbar1_ButtonClick(QAction* button);
    void Toolbar2_ButtonClick(QAction* button);
    void Timer1_Timer();
    void Timer2_Timer();

    // No menu of bars: the launch bar shows exactly while "Show Toolbar(&T)"
    // is ticked, and only that entry toggles it.
    QMenu* createPopupMenu() override { return nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void MDIForm_Load();
    void MDIForm_Unload();
    void buildMenus();
    void buildToolBars();
    // The switcher stays hidden until a tool window is up: its pictures are
    // drawn when it first shows, not at start-up.
    void showSwitcher();
    void buildStatusBar();
    void updateClockPanels();
    void fillWindowList();
    void toolEntry(Tool tool);
    void activateTool(ToolWindow* window);
    QMdiSubWindow* subWindowOf(Tool tool) const;
    std::vector<ToolWindow*> openToolWindows() const;

    QMdiArea* mdi_ = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QToolBar* Toolbar2 = nullptr;
    std::vector<QAction*> launchButtons_;
    std::vector<QAction*> switcherButtons_;
    QAction* mnuViewToolbar = nullptr;
    QAction* mnuViewStatusBar = nullptr;
    QMenu* windowMenu_ = nullptr;
    std::vector<QAction*> windowListActions_;
    QLabel* panelText_ = nullptr;
    QLabel* panelDate_ = nullptr;
    QLabel* panelTime_ = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* clockTimer_ = nullptr;
    std::array<QPointer<ToolWindow>, 6> windows_{};
    std::function<void()> loginPrompt_;
    QPointer<ToolWindow> activated_;
    QPointer<frmabout> about_;
};

// The product's web address: a setting with a neutral default.
QString web_address();

}  // namespace sirol::shell
