#include "shell/frmmain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "common/twips.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "shell/frmabout.h"
#include "shell/tool_window.h"
#include "shell/toolbar_style.h"
#include "shell/version.h"
#include "shell/window_arrange.h"

namespace sirol::shell {

namespace {

// Window codes run 1 to kWindowCodes; the switcher holds a pair for each:
// a spacer, then the tool's button.
constexpr int kWindowCodes = static_cast<int>(kToolCount);
constexpr std::size_t spacerPlace(int windowCode) { return static_cast<std::size_t>(2 * windowCode - 2); }
constexpr std::size_t buttonPlace(int windowCode) { return static_cast<std::size_t>(2 * windowCode - 1); }

const QString kSection = QStringLiteral("Settings");

double read_twips(const QString& key, double fallback)
{
    bool ok = false;
    const float v = settings().read(kSection, key).trimmed().toFloat(&ok);
    return ok ? static_cast<double>(v) : fallback;
}

QString twips_text(double twips)
{
    return QString::number(static_cast<long long>(std::llround(twips)));
}

// Pictures of the two bars, drawn here so the program ships no image files.
QIcon launch_picture(const QString& key, const QColor& colour)
{
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(160));
    if (key == QLatin1String("shutdown")) {
        p.drawEllipse(QRectF(2.5, 2.5, 13, 13));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(9, 4.5), QPointF(9, 9.5));
    } else {
        p.drawRoundedRect(QRectF(1.5, 1.5, 15, 15), 3, 3);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 18, 18), Qt::AlignCenter, key.left(1).toUpper());
    }
    return QIcon(pm);
}

QIcon switcher_picture(const QString& label, const QColor& colour)
{
    QPixmap pm(55, 17);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(160));
    p.drawRoundedRect(QRectF(0.5, 0.5, 54, 16), 3, 3);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 55, 17), Qt::AlignCenter, label);
    return QIcon(pm);
}

QColor picture_colour(Tool t) { return QColor::fromRgb(tool_info(t).rgb); }

QWidget* placeholder(int width)
{
    auto* w = new QWidget;
    w->setFixedWidth(width);
    return w;
}

}  // namespace

QString web_address()
{
    const QString v = settings().read(kSection, QStringLiteral("web_site")).trimmed();
    return v.isEmpty() ? QStringLiteral("https://sirol.example.org/") : v;
}

MainRect read_main_rect()
{
    return MainRect{read_twips(QStringLiteral("MainLeft"), 1000), read_twips(QStringLiteral("MainTop"), 1000),
                    read_twips(QStringLiteral("MainWidth"), 6500), read_twips(QStringLiteral("MainHeight"), 6500)};
}

void save_main_rect(const MainRect& r)
{
    settings().saveAll(kSection, {{QStringLiteral("MainLeft"), twips_text(r.left)},
                                  {QStringLiteral("MainTop"), twips_text(r.top)},
                                  {QStringLiteral("MainWidth"), twips_text(r.width)},
                                  {QStringLiteral("MainHeight"), twips_text(r.height)}});
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Sirol [Oracle Tuning Tool]"));
    setAccessibleName(windowTitle());
    setWindowIcon(launch_picture(QStringLiteral("plan"), QColor(40, 90, 170)));

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("mdiClient"));
    mdi_->setAccessibleName(QStringLiteral("Tool windows"));
    mdi_->setBackground(QColor(0x80, 0x80, 0x80));
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (sub) activateTool(qobject_cast<ToolWindow*>(sub->widget()));
    });

    buildMenus();
    buildToolBars();
    buildStatusBar();
    setToolHost(this);
    MDIForm_Load();
}

frmMain::~frmMain()
{
    // Tool windows still open go with their own unload work, while they are
    // still whole.
    for (ToolWindow* w : openToolWindows()) w->unload();
    if (toolHost() == this) setToolHost(nullptr);
}

void frmMain::activateTool(ToolWindow* window)
{
    // The area announces the current window again whenever the main window
    // comes back from a dialog or another program; only a change of window
    // is an activation.
    if (!window || window == activated_ || window->isUnloaded()) return;
    activated_ = window;
    try {
        window->activate();
    } catch (...) {
    }
}

void frmMain::MDIForm_Load()
{
    const MainRect r = read_main_rect();
    const double dpi = logicalDpiX();
    move(twipsToPixels(r.left, dpi), twipsToPixels(r.top, dpi));
    resize(twipsToPixels(r.width, dpi), twipsToPixels(r.height, dpi));

    auto& s = state();
    for (Tool t : kAllTools)
        if (t != Tool::Plan) s.not_open(t) = true;

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    Timer1->start();
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(10);
    connect(Timer2, &QTimer::timeout, this, &frmMain::Timer2_Timer);
    Timer2->start();
}

void frmMain::buildMenus()
{
    auto add = [this](QMenu* menu, const char* name, const QString& text, void (frmMain::*slot)()) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    auto menu = [this](const char* name, const QString& text) {
        QMenu* m = menuBar()->addMenu(text);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    QMenu* file = menu("mnuFile", QStringLiteral("File(&F)"));
    add(file, "mnuFileConnect", QStringLiteral("Connect(&C)"), &frmMain::mnuFileConnect_Click);
    add(file, "mnuFileDC", QStringLiteral("Disconnect(&D)"), &frmMain::mnuFileDC_Click);
    file->addSeparator();
    add(file, "mnuFileExit", QStringLiteral("Exit(&X)"), &frmMain::mnuFileExit_Click);

    QMenu* view = menu("mnuView", QStringLiteral("View(&V)"));
    mnuViewToolbar = add(view, "mnuViewToolbar", QStringLiteral("Show Toolbar(&T)"), &frmMain::mnuViewToolbar_Click);
    mnuViewStatusBar =
        add(view, "mnuViewStatusBar", QStringLiteral("Show Statusbar (&B)"), &frmMain::mnuViewStatusBar_Click);
    for (QAction* a : {mnuViewToolbar, mnuViewStatusBar}) {
        a->setCheckable(true);
        a->setChecked(true);
    }

    QMenu* tool = menu("mnuTool", QStringLiteral("Tool(&T)"));
    add(tool, "tlPt", QStringLiteral("SQL Tool(&P)"), &frmMain::tlPt_Click);
    add(tool, "tlBu", QStringLiteral("Backup Tool(&B)"), &frmMain::tlBu_Click);
    add(tool, "tlRv", QStringLiteral("Recovery Tool(&R)"), &frmMain::tlRv_Click);
    tool->addSeparator();
    add(tool, "tlindexm", QStringLiteral("Index Management(&M)"), &frmMain::tlindexm_Click);
    add(tool, "tlstorage", QStringLiteral("Storage Management(&S)"), &frmMain::tlstorage_Click);
    tool->addSeparator();
    add(tool, "tlim", QStringLiteral("Instance Monitor(&I)"), &frmMain::tlim_Click);

    windowMenu_ = menu("mnuWindow", QStringLiteral("Window(&W)"));
    add(windowMenu_, "mnuWindowCascade", QStringLiteral("Cascade(&C)"), &frmMain::mnuWindowCascade_Click);
    add(windowMenu_, "mnuWindowTileHorizontal", QStringLiteral("Tile Horizontal(&H)"),
        &frmMain::mnuWindowTileHorizontal_Click);
    add(windowMenu_, "mnuWindowTileVertical", QStringLiteral("Tile Vertical(&V)"),
        &frmMain::mnuWindowTileVertical_Click);
    add(windowMenu_, "mnuWindowArrangeIcons", QStringLiteral("ArrangeIcons(&A)"),
        &frmMain::mnuWindowArrangeIcons_Click);
    connect(windowMenu_, &QMenu::aboutToShow, this, &frmMain::fillWindowList);

    QMenu* help = menu("mnuHelp", QStringLiteral("Help(&H)"));
    add(help, "mnuHelpAbout", QStringLiteral("About....(&A)"), &frmMain::mnuHelpAbout_Click);

    for (QAction* a : findChildren<QAction*>()) a->setShortcut(QKeySequence());
}

void frmMain::buildToolBars()
{
    // The switcher stands above the launch bar, each on a row of its own.
    Toolbar2 = new QToolBar(QStringLiteral("Window switcher"), this);
    Toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    Toolbar2->setAccessibleName(QStringLiteral("Window switcher"));
    Toolbar2->setMovable(false);
    Toolbar2->setIconSize(QSize(55, 17));
    addToolBar(Qt::TopToolBarArea, Toolbar2);
    addToolBarBreak(Qt::TopToolBarArea);
    Toolbar1 = new QToolBar(QStringLiteral("Launch"), this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setAccessibleName(QStringLiteral("Launch"));
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(18, 18));
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    // Drawn as the application's style draws them, without starting painter
    // threads on the first paint.
    if (QStyle* barStyle = make_toolbar_style(QApplication::style(), this))
        for (QToolBar* bar : {Toolbar2, Toolbar1}) bar->setStyle(barStyle);

    auto keyed = [](QToolBar* bar, const QString& key, const QIcon& icon, const QString& tip) {
        QAction* a = bar->addAction(icon, tip);
        a->setObjectName(key);
        a->setData(key);
        a->setToolTip(tip);
        return a;
    };
    auto noKey = [](QToolBar* bar, QWidget* w) {
        QAction* a = bar->addWidget(w);
        a->setData(QString());
        return a;
    };

    // Launch bar: eleven buttons in bar order.
    launchButtons_.push_back(noKey(Toolbar1, placeholder(0)));
    launchButtons_.push_back(keyed(Toolbar1, QStringLiteral("shutdown"),
                                   launch_picture(QStringLiteral("shutdown"), QColor(150, 30, 30)),
                                   QStringLiteral("Disconnect")));
    {
        QAction* plain = Toolbar1->addAction(QString());
        plain->setData(QString());
        plain->setObjectName(QStringLiteral("Toolbar1_3"));
        launchButtons_.push_back(plain);
    }
    auto launch = [&](Tool t) {
        const ToolInfo& i = tool_info(t);
        launchButtons_.push_back(keyed(Toolbar1, QString::fromLatin1(i.key),
                                       launch_picture(QString::fromLatin1(i.key), picture_colour(t)),
                                       QString::fromLatin1(i.title)));
    };
    for (Tool t : {Tool::Plan, Tool::Backup, Tool::Recovery}) launch(t);
    launchButtons_.push_back(noKey(Toolbar1, placeholder(0)));
    for (Tool t : {Tool::Index, Tool::Storage}) launch(t);
    launchButtons_.push_back(noKey(Toolbar1, placeholder(0)));
    launch(Tool::Monitor);
    connect(Toolbar1, &QToolBar::actionTriggered, this, &frmMain::Toolbar1_ButtonClick);

    // Switcher: six pairs in window_tool_code order; the odd button spaces,
    // the even one carries the tool's picture and its pressed state.
    for (int k = 1; k <= kWindowCodes; ++k) {
        const Tool t = *tool_from_window_code(k);
        const ToolInfo& i = tool_info(t);
        switcherButtons_.push_back(noKey(Toolbar2, placeholder(k == 1 ? 0 : 6)));
        QAction* b = keyed(Toolbar2, QString::fromLatin1(i.key) + QStringLiteral("_window"), QIcon(), QString());
        b->setData(QString::fromLatin1(i.key));
        b->setText(QString::fromLatin1(i.title));
        b->setToolTip(QString());
        b->setCheckable(true);
        switcherButtons_.push_back(b);
    }
    connect(Toolbar2, &QToolBar::actionTriggered, this, &frmMain::Toolbar2_ButtonClick);
    Toolbar2->hide();
}

void frmMain::showSwitcher()
{
    for (int k = 1; k <= kWindowCodes; ++k) {
        QAction* b = switcherButtons_[buttonPlace(k)];
        if (!b->icon().isNull()) continue;
        const Tool t = *tool_from_window_code(k);
        b->setIcon(switcher_picture(QString::fromLatin1(tool_info(t).short_name), picture_colour(t)));
    }
    Toolbar2->setVisible(true);
}

void frmMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbStatusBar"));
    bar->setAccessibleName(QStringLiteral("Status"));
    bar->setSizeGripEnabled(true);
    const QString text = QStringLiteral("Sirol %1 Version [%2] Sirol project  Next Version - PL/SQL Tool")
                             .arg(QLatin1String(kVersion), web_address());
    panelText_ = new QLabel(text);
    panelText_->setObjectName(QStringLiteral("sbStatusBar_text"));
    panelText_->setToolTip(text);
    panelText_->setAccessibleName(QStringLiteral("Version"));
    panelDate_ = new QLabel;
    panelDate_->setObjectName(QStringLiteral("sbStatusBar_date"));
    panelDate_->setAccessibleName(QStringLiteral("Date"));
    panelTime_ = new QLabel;
    panelTime_->setObjectName(QStringLiteral("sbStatusBar_time"));
    panelTime_->setAccessibleName(QStringLiteral("Time"));
    const int minWidth = twipsToPixels(1440, logicalDpiX());
    for (QLabel* l : {panelDate_, panelTime_}) {
        l->setMinimumWidth(minWidth);
        l->setAlignment(Qt::AlignCenter);
    }
    bar->addWidget(panelText_, 1);
    bar->addPermanentWidget(panelDate_);
    bar->addPermanentWidget(panelTime_);
    updateClockPanels();
    clockTimer_ = new QTimer(this);
    clockTimer_->setInterval(1000);
    connect(clockTimer_, &QTimer::timeout, this, &frmMain::updateClockPanels);
    clockTimer_->start();
}

void frmMain::updateClockPanels()
{
    const QDateTime now = clock().now();
    const QLocale locale;
    panelDate_->setText(locale.toString(now.date(), QLocale::ShortFormat));
    panelTime_->setText(locale.toString(now.time(), QLocale::ShortFormat));
}

// ---- tool windows ----

ToolWindow* frmMain::loadedWindow(Tool tool)
{
    return windows_[static_cast<size_t>(tool)].data();
}

QMdiSubWindow* frmMain::subWindowOf(Tool tool) const
{
    ToolWindow* w = windows_[static_cast<size_t>(tool)].data();
    return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

void frmMain::adoptWindow(ToolWindow* window)
{
    windows_[static_cast<size_t>(window->tool())] = window;
    QMdiSubWindow* sub = mdi_->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setObjectName(window->objectName() + QStringLiteral("_frame"));
    sub->hide();
    // It opens maximised: its opening work and first layout see that size,
    // not the small one a new frame has.
    sub->resize(mdi_->viewport()->size());
}

void frmMain::showWindow(ToolWindow* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        sub->showMaximized();
        mdi_->setActiveSubWindow(sub);
        // The area does not announce an activation while the main window
        // itself is inactive; the tool still becomes the active one, once.
        activateTool(window);
    }
}

void frmMain::discardWindow(ToolWindow* window)
{
    windows_[static_cast<size_t>(window->tool())] = nullptr;
    QWidget* frame = window->parentWidget();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
        mdi_->removeSubWindow(sub);
        sub->deleteLater();
    }
    window->deleteLater();
}

std::vector<ToolWindow*> frmMain::openToolWindows() const
{
    std::vector<ToolWindow*> out;
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (auto* w = qobject_cast<ToolWindow*>(sub->widget())) out.push_back(w);
    return out;
}

// ---- menus ----

void frmMain::mnuFileConnect_Click() { tlPt_Click(); }

void frmMain::mnuFileDC_Click()
{
    // The current child stays known while the main window is inactive.
    if (QMdiSubWindow* sub = mdi_->currentSubWindow()) sub->close();
}

void frmMain::mnuFileExit_Click() { close(); }

void frmMain::mnuViewToolbar_Click()
{
    // The checkable entry has inverted its tick already.
    Toolbar1->setVisible(mnuViewToolbar->isChecked());
}

void frmMain::mnuViewStatusBar_Click()
{
    statusBar()->setVisible(mnuViewStatusBar->isChecked());
}

void frmMain::mnuWindowCascade_Click() { mdi_->cascadeSubWindows(); }

namespace {

// Places the open, not minimized windows by the given layout.
void tileWindows(QMdiArea* mdi, std::vector<QRect> (*layout)(int, const QRect&))
{
    std::vector<QMdiSubWindow*> subs;
    for (QMdiSubWindow* s : mdi->subWindowList())
        if (s->isVisible() && !s->isMinimized()) subs.push_back(s);
    const auto rects = layout(static_cast<int>(subs.size()), mdi->viewport()->rect());
    for (size_t i = 0; i < subs.size(); ++i) {
        subs[i]->showNormal();
        subs[i]->setGeometry(rects[i]);
    }
}

}  // namespace

void frmMain::mnuWindowTileHorizontal_Click() { tileWindows(mdi_, tile_horizontal); }
void frmMain::mnuWindowTileVertical_Click() { tileWindows(mdi_, tile_vertical); }

void frmMain::mnuWindowArrangeIcons_Click()
{
    std::vector<QMdiSubWindow*> icons;
    for (QMdiSubWindow* s : mdi_->subWindowList())
        if (s->isMinimized()) icons.push_back(s);
    if (icons.empty()) return;
    const auto places = arrange_icons(static_cast<int>(icons.size()), mdi_->viewport()->rect(),
                                      icons.front()->size());
    for (size_t i = 0; i < icons.size(); ++i) icons[i]->move(places[i]);
}

void frmMain::fillWindowList()
{
    for (QAction* a : windowListActions_) {
        windowMenu_->removeAction(a);
        a->deleteLater();
    }
    windowListActions_.clear();
    const auto subs = mdi_->subWindowList();
    if (subs.isEmpty()) return;
    windowListActions_.push_back(windowMenu_->addSeparator());
    int n = 1;
    for (QMdiSubWindow* sub : subs) {
        QAction* a = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(n++).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == mdi_->currentSubWindow());
        QPointer<QMdiSubWindow> target(sub);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) mdi_->setActiveSubWindow(target);
        });
        windowListActions_.push_back(a);
    }
}

void frmMain::mnuHelpAbout_Click()
{
    // "O K" only hides the box, so it shows again as it was; its close box
    // discards it and the next showing makes a new one.
    if (!about_) about_ = new frmabout(this);
    about_->exec();
    if (about_ && about_->unloadedByCloseBox()) delete about_.data();
}

// ---- tools ----

void frmMain::toolEntry(Tool tool)
{
    auto& s = state();
    if (!s.not_open(tool)) return;
    s.login_target = login_tool_code(tool);
    if (loginPrompt_) loginPrompt_();
}

void frmMain::tlPt_Click() { toolEntry(Tool::Plan); }
void frmMain::tlBu_Click() { toolEntry(Tool::Backup); }
void frmMain::tlRv_Click() { toolEntry(Tool::Recovery); }
void frmMain::tlindexm_Click() { toolEntry(Tool::Index); }
void frmMain::tlstorage_Click() { toolEntry(Tool::Storage); }
void frmMain::tlim_Click() { toolEntry(Tool::Monitor); }

void frmMain::Toolbar1_ButtonClick(QAction* button)
{
    const QString key = button ? button->data().toString() : QString();
    if (key == QLatin1String("shutdown")) {
        mnuFileDC_Click();
        return;
    }
    for (const ToolInfo& i : kTools)
        if (key == QLatin1String(i.key)) toolEntry(i.tool);
}

void frmMain::Toolbar2_ButtonClick(QAction* button)
{
    if (!button) return;
    const QString key = button->data().toString();
    for (const ToolInfo& i : kTools) {
        if (key != QLatin1String(i.key)) continue;
        // Only a loaded window is brought forward; the switcher opens none.
        QMdiSubWindow* sub = subWindowOf(i.tool);
        if (sub && !state().window_closed(i.tool)) {
            sub->show();
            mdi_->setActiveSubWindow(sub);
        }
        break;
    }
    Timer2_Timer();
}

void frmMain::Timer1_Timer()
{
    for (int k = 1; k <= kWindowCodes; ++k) {
        const Tool t = *tool_from_window_code(k);
        const bool visible = !state().window_closed(t);
        if (visible) showSwitcher();
        switcherButtons_[spacerPlace(k)]->setVisible(visible);
        switcherButtons_[buttonPlace(k)]->setVisible(visible);
    }
}

void frmMain::Timer2_Timer()
{
    const int active = state().active_tool;
    if (active < 1 || active > kWindowCodes) return;
    for (int k = 1; k <= kWindowCodes; ++k) switcherButtons_[buttonPlace(k)]->setChecked(k == active);
}

// ---- closing ----

void frmMain::closeEvent(QCloseEvent* event)
{
    // Every tool window is asked first; only when none refuses do they go.
    const auto windows = openToolWindows();
    for (ToolWindow* w : windows) {
        bool mayClose = true;
        try {
            mayClose = w->queryClose();
        } catch (...) {
        }
        if (!mayClose) {
            event->ignore();
            return;
        }
    }
    for (ToolWindow* w : windows) {
        w->closeAnswered();
    }
    MDIForm_Unload();
    event->accept();
}

void frmMain::MDIForm_Unload()
{
    if (isMinimized()) return;
    const double dpi = logicalDpiX();
    const QPoint p = pos();
    const QSize sz = size();
    auto tw = [dpi](int px) { return static_cast<double>(pixelsToTwips(px, dpi)); };
    save_main_rect(MainRect{tw(p.x()), tw(p.y()), tw(sz.width()), tw(sz.height())});
}

}  // namespace sirol::shell
