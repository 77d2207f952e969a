#include "sqltool/frmplan.h"

#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyle>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include "common/db/session.h"
#include "common/error.h"
#include "common/fonts.h"
#include "common/keyed_tree.h"
#include "common/numeric_filter.h"
#include "common/services.h"
#include "common/twips.h"
#include "platform/clock.h"
#include "shell/frmlogin.h"
#include "shell/shared_state.h"
#include "sqltool/plan_tree.h"
#include "sqltool/reference_tree.h"
#include "sqltool/result_grid.h"
#include "sqltool/run_flow.h"
#include "sqltool/runner_logic.h"
#include "sqltool/sql_files.h"
#include "sqltool/tab_strip.h"

namespace sirol::sqltool {

namespace {

const QString kResultCaption = QStringLiteral("Result Data [ Time ]");

db::Connection& plan_conn() { return shell::state().session(shell::Tool::Plan).connection(); }

db::Recordset& plan_rs()
{
    auto& rs = shell::state().session(shell::Tool::Plan).rs;
    if (!rs) rs = std::make_unique<db::Recordset>();
    return *rs;
}

void close_rs()
{
    if (auto& rs = shell::state().session(shell::Tool::Plan).rs) rs->close();
}

QRect px(const TwipRect& r) { return twipsRect(r.left, r.top, r.width, r.height); }

QIcon std_icon(QStyle::StandardPixmap p) { return QApplication::style()->standardIcon(p); }

// Schema root, hint root, category, syntax line, function root, entry.
QList<QIcon> tree_images()
{
    return {std_icon(QStyle::SP_DriveNetIcon), std_icon(QStyle::SP_MessageBoxInformation),
            std_icon(QStyle::SP_DirIcon),      std_icon(QStyle::SP_FileDialogDetailedView),
            std_icon(QStyle::SP_DirHomeIcon),  std_icon(QStyle::SP_FileIcon)};
}

// Statement or other operation, table access, index, sort.
QList<QIcon> plan_images()
{
    return {std_icon(QStyle::SP_ComputerIcon), std_icon(QStyle::SP_FileDialogListView),
            std_icon(QStyle::SP_FileDialogContentsView), std_icon(QStyle::SP_ArrowDown)};
}

QWidget* grey_bar(QWidget* parent, const QString& name)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(name);
    bar->setAccessibleName(QStringLiteral("Split bar"));
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    bar->setPalette(pal);
    bar->hide();
    return bar;
}

QFont fixed_font(double points)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(points);
    return f;
}

}  // namespace

frmplan::frmplan() : ToolWindow(shell::Tool::Plan, QStringLiteral("SQL Tool"))
{
    setObjectName(QStringLiteral("frmplan"));
    build();
    setMinimumSize(twipsToPixels(kMinWidth), twipsToPixels(kMinHeight));
}

frmplan::~frmplan()
{
    // The combo box's focus-out while the window goes can still report a
    // pick, after the trees it would rebuild are gone.
    if (cmschema) QObject::disconnect(cmschema, nullptr, this, nullptr);
}

void frmplan::build()
{
    cmschema = new QComboBox(this);
    cmschema->setObjectName(QStringLiteral("cmschema"));
    cmschema->setAccessibleName(QStringLiteral("Schema"));
    cmschema->setEditable(true);
    cmschema->setInsertPolicy(QComboBox::NoInsert);
    // Typing raises no event and is bound as typed: no completion, and
    // leaving the box or Return does not turn a typed name into a pick.
    cmschema->setCompleter(nullptr);
    QObject::disconnect(cmschema->lineEdit(), SIGNAL(editingFinished()), cmschema, SLOT(_q_editingFinished()));

    TV = new QTreeWidget(this);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setAccessibleName(QStringLiteral("Schema objects, functions and hints"));
    TV->setHeaderHidden(true);
    TV->setSelectionMode(QAbstractItemView::SingleSelection);
    // All rows are one line high, so a large listing is not measured row by row.
    TV->setUniformRowHeights(true);
    // Long names scroll sideways rather than being cut short.
    TV->setTextElideMode(Qt::ElideNone);
    TV->header()->setStretchLastSection(false);
    TV->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    TV->viewport()->setMouseTracking(true);
    TV->viewport()->installEventFilter(this);
    tv_ = std::make_unique<KeyedTree>(TV, tree_images());
    // A listed category's objects and columns get their rows when opened.
    tv_->setItemsOnDemand(true);
    connect(cmschema, &QComboBox::activated, this, [this] { cmschema_Click(); });

    imgSplitter = new QWidget(this);
    imgSplitter->setObjectName(QStringLiteral("imgSplitter"));
    imgSplitter->setAccessibleName(QStringLiteral("Split"));
    imgSplitter->setCursor(Qt::SplitHCursor);
    imgSplitter->installEventFilter(this);
    picSplitter = grey_bar(this, QStringLiteral("picSplitter"));

    struct ButtonSpec {
        QToolButton** button;
        const char* name;
        const char* tip;
        QStyle::StandardPixmap icon;
        void (frmplan::*click)();
    };
    const ButtonSpec buttons[] = {
        {&cmd_open, "cmd_open", "파일열기", QStyle::SP_DialogOpenButton, &frmplan::cmd_open_Click},
        {&cmd_store, "cmd_store", "파일저장", QStyle::SP_DialogSaveButton, &frmplan::cmd_store_Click},
        {&cmd_output, "cmd_output", "출력저장", QStyle::SP_FileDialogDetailedView, &frmplan::cmd_output_Click},
        {&cmd_commit, "cmd_commit", "Commit [F1]", QStyle::SP_DialogApplyButton, &frmplan::cmd_commit_Click},
        {&cmd_rollback, "cmd_rollback", "Rollback [F2]", QStyle::SP_BrowserReload, &frmplan::cmd_rollback_Click},
        {&cmddata, "cmddata", "Result Data [F5]", QStyle::SP_MediaPlay, &frmplan::cmddata_Click},
        {&cmdplan, "cmdplan", "Explain Plan [F7]", QStyle::SP_FileDialogListView, &frmplan::cmdplan_Click},
    };
    for (const ButtonSpec& b : buttons) {
        auto* tb = new QToolButton(this);
        tb->setObjectName(QString::fromLatin1(b.name));
        tb->setToolTip(QString::fromUtf8(b.tip));
        tb->setAccessibleName(QString::fromUtf8(b.tip));
        tb->setIcon(std_icon(b.icon));
        tb->setFocusPolicy(Qt::NoFocus);
        connect(tb, &QToolButton::clicked, this, b.click);
        *b.button = tb;
    }

    Label1 = new QLabel(QStringLiteral("Result Rows Limit : "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleName(Label1->text());
    Label1->setFont(koreanFont(8.25));
    txt_limit = new QLineEdit(QStringLiteral("100"), this);
    txt_limit->setObjectName(QStringLiteral("txt_limit"));
    txt_limit->setAccessibleName(Label1->text());
    txt_limit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txt_limit->setFont(koreanFont(8.25));
    Label1->setBuddy(txt_limit);
    installNumericFilter(txt_limit);

    SSTab1 = new TabStrip(TabStrip::Tabs::Top, this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setAccessibleName(QStringLiteral("SQL"));
    SSTab1->tabBar()->setFont(fixed_font(9));
    for (int i = 0; i < kTabCount; ++i) buildTab(i);
    for (int i = 0; i < kTabCount; ++i) grid(i).resetEmpty();
    applyLayout();
}

void frmplan::buildTab(int i)
{
    const size_t k = static_cast<size_t>(i);
    const QString n = QString::number(i);
    QWidget* page = SSTab1->addTab(QStringLiteral(" SQL %1 ").arg(i + 1));
    page->setObjectName(QStringLiteral("SSTab1_page_") + n);

    auto* editor = new QPlainTextEdit(page);
    editor->setObjectName(QStringLiteral("richtxt_") + n);
    editor->setAccessibleName(QStringLiteral("SQL %1").arg(i + 1));
    editor->setFont(fixed_font(12));
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->installEventFilter(this);
    richtxt[k] = editor;

    auto* handle = new QWidget(page);
    handle->setObjectName(QStringLiteral("imgSplitterw_") + n);
    handle->setAccessibleName(QStringLiteral("Split"));
    handle->setCursor(Qt::SplitVCursor);
    handle->installEventFilter(this);
    imgSplitterw[k] = handle;
    picSplitterw[k] = grey_bar(page, QStringLiteral("picSplitterw_") + n);

    auto* strip = new TabStrip(TabStrip::Tabs::Bottom, page);
    strip->setObjectName(QStringLiteral("SSTab2_") + n);
    strip->setAccessibleName(QStringLiteral("Result"));
    QWidget* dataPage = strip->addTab(kResultCaption);
    QWidget* planPage = strip->addTab(QStringLiteral("Explain Plan"));
    SSTab2[k] = strip;

    grids_[k] = new ResultGrid(this);
    auto* view = new QTableView(dataPage);
    view->setObjectName(QStringLiteral("msh_") + n);
    view->setAccessibleName(QStringLiteral("Result Data"));
    view->setFont(koreanFont(9));
    view->setModel(grids_[k]);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setWordWrap(false);
    view->horizontalHeader()->setMinimumSectionSize(0);
    view->horizontalHeader()->setHighlightSections(false);
    view->verticalHeader()->setMinimumSectionSize(0);
    // Fixed row heights keep a large result cheap to lay out.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    connect(view, &QTableView::pressed, this, [this, i](const QModelIndex& cell) { msh_MouseDown(i, cell); });
    connect(grids_[k], &ResultGrid::widthsChanged, this, [this, i] { applyWidths(i); });
    msh[k] = view;

    auto* cellBox = new QLineEdit(dataPage);
    cellBox->setObjectName(QStringLiteral("txt_temp_") + n);
    cellBox->setAccessibleName(QStringLiteral("Cell"));
    cellBox->hide();
    txt_temp[k] = cellBox;

    auto* plan = new QTreeWidget(planPage);
    plan->setObjectName(QStringLiteral("TreeView_") + n);
    plan->setAccessibleName(QStringLiteral("Explain Plan"));
    plan->setHeaderHidden(true);
    TreeView[k] = plan;
    planTrees_[k] = std::make_unique<KeyedTree>(plan, plan_images());
}

int frmplan::currentTab() const { return std::max(0, SSTab1->currentIndex()); }

// ---- layout ----

QSize frmplan::outerSize() const
{
    // The rules are written for the outer size, frame and caption included.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) return frame->size();
    return frameGeometry().size();
}

void frmplan::applyLayout()
{
    const PlanLayout& l = layout_;
    cmschema->setGeometry(px(l.cmschema));
    TV->setGeometry(px(l.TV));
    imgSplitter->setGeometry(px(l.imgSplitter));
    picSplitter->setGeometry(px(l.picSplitter));
    QWidget* row[kButtonRowSize] = {cmd_open, cmd_store, cmd_output, cmd_commit, cmd_rollback,
                                    cmddata,  cmdplan,   Label1,     txt_limit};
    for (int i = 0; i < kButtonRowSize; ++i) row[i]->setGeometry(px(l.row[static_cast<size_t>(i)]));
    SSTab1->setGeometry(px(l.SSTab1));
    for (size_t k = 0; k < kTabCount; ++k) {
        const TabLayout& t = l.tabs[k];
        richtxt[k]->setGeometry(px(t.richtxt));
        imgSplitterw[k]->setGeometry(px(t.imgSplitterw));
        picSplitterw[k]->setGeometry(px(t.picSplitterw));
        SSTab2[k]->setGeometry(px(t.SSTab2));
        msh[k]->setGeometry(px(t.msh));
        TreeView[k]->setGeometry(px(t.TreeView));
    }
    imgSplitter->raise();
    picSplitter->raise();
}

void frmplan::applyWidths(int tab)
{
    QTableView* view = msh[static_cast<size_t>(tab)];
    const ResultGrid& g = grid(tab);
    view->verticalHeader()->setFixedWidth(twipsToPixels(g.columnWidthTwips(0)));
    for (int c = 1; c < g.cols(); ++c) view->horizontalHeader()->resizeSection(c - 1, twipsToPixels(g.columnWidthTwips(c)));
}

void frmplan::resizeEvent(QResizeEvent* event)
{
    ToolWindow::resizeEvent(event);
    // Laid out from its showing on: a pass at the small size a frame has
    // before it is maximised would clamp the split there for good.
    if (isVisible()) Form_Resize();
}

void frmplan::showEvent(QShowEvent* event)
{
    ToolWindow::showEvent(event);
    Form_Resize();
}

void frmplan::Form_Resize()
{
    const QSize outer = outerSize();
    form_resize(layout_, pixelsToTwips(outer.width()), pixelsToTwips(outer.height()));
    applyLayout();
}

void frmplan::SizeControls(int x)
{
    size_controls(layout_, x, pixelsToTwips(outerSize().width()));
    applyLayout();
}

void frmplan::hSizeControls(int tab, int y)
{
    h_size_controls(layout_, tab, y);
    applyLayout();
}

void frmplan::imgSplitter_MouseDown()
{
    const TwipRect& img = layout_.imgSplitter;
    layout_.picSplitter = {img.left, img.top, bar_thickness(img.width), img.height - 20};
    picSplitter->setGeometry(px(layout_.picSplitter));
    picSplitter->show();
    picSplitter->raise();
    splitter_moving = true;
}

void frmplan::imgSplitter_MouseMove(int x)
{
    if (!splitter_moving) return;
    layout_.picSplitter.left = vertical_bar_left(layout_.imgSplitter.left, x, pixelsToTwips(outerSize().width()));
    picSplitter->setGeometry(px(layout_.picSplitter));
}

void frmplan::imgSplitter_MouseUp()
{
    SizeControls(layout_.picSplitter.left);
    picSplitter->hide();
    splitter_moving = false;
}

void frmplan::imgSplitterw_MouseDown()
{
    const size_t t = static_cast<size_t>(currentTab());
    const TwipRect& img = layout_.tabs[t].imgSplitterw;
    layout_.tabs[t].picSplitterw = {img.left, img.top, img.width, bar_thickness(img.height)};
    picSplitterw[t]->setGeometry(px(layout_.tabs[t].picSplitterw));
    picSplitterw[t]->show();
    picSplitterw[t]->raise();
    splitter_moving = true;
}

void frmplan::imgSplitterw_MouseMove(int y)
{
    if (!splitter_moving) return;
    const size_t t = static_cast<size_t>(currentTab());
    layout_.tabs[t].picSplitterw.top =
        horizontal_bar_top(layout_.tabs[t].imgSplitterw.top, y, pixelsToTwips(outerSize().height()));
    picSplitterw[t]->setGeometry(px(layout_.tabs[t].picSplitterw));
}

void frmplan::imgSplitterw_MouseUp()
{
    const int t = currentTab();
    hSizeControls(t, layout_.tabs[static_cast<size_t>(t)].picSplitterw.top);
    picSplitterw[static_cast<size_t>(t)]->hide();
    splitter_moving = false;
}

bool frmplan::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                       type == QEvent::MouseButtonRelease;
    if (mouse && watched == imgSplitter) {
        const auto* m = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonPress) imgSplitter_MouseDown();
        else if (type == QEvent::MouseMove) imgSplitter_MouseMove(pixelsToTwips(m->position().x()));
        else imgSplitter_MouseUp();
        return true;
    }
    if (watched == TV->viewport()) {
        if (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            TV_Click();
        } else if (type == QEvent::MouseMove) {
            const auto* m = static_cast<QMouseEvent*>(event);
            const QPoint at = m->position().toPoint();
            TV_MouseMove(m->buttons(), m->modifiers(), at.x(), at.y());
        } else if (type == QEvent::ToolTip) {
            // The tree has one tip for the whole control, also over its
            // empty area.
            const auto* help = static_cast<QHelpEvent*>(event);
            if (TV->toolTip().isEmpty()) QToolTip::hideText();
            else QToolTip::showText(help->globalPos(), TV->toolTip(), TV->viewport());
            return true;
        }
        return ToolWindow::eventFilter(watched, event);
    }
    for (size_t k = 0; k < kTabCount; ++k) {
        if (mouse && watched == imgSplitterw[k]) {
            const auto* m = static_cast<QMouseEvent*>(event);
            if (type == QEvent::MouseButtonPress) imgSplitterw_MouseDown();
            else if (type == QEvent::MouseMove) imgSplitterw_MouseMove(pixelsToTwips(m->position().y()));
            else imgSplitterw_MouseUp();
            return true;
        }
        if (type == QEvent::KeyPress && watched == richtxt[k]) {
            const auto* key = static_cast<QKeyEvent*>(event);
            return richtxt_KeyDown(static_cast<int>(k), key->key(), key->modifiers());
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

// ---- keys, cell box, activation ----

bool frmplan::richtxt_KeyDown(int index, int key, Qt::KeyboardModifiers)
{
    bool consumed = false;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // A tab character, with or without Shift; the focus stays put.
        richtxt[static_cast<size_t>(index)]->insertPlainText(QStringLiteral("\t"));
        consumed = true;
    }
    switch (key) {
    case Qt::Key_F5: cmddata_Click(); break;
    case Qt::Key_F7: cmdplan_Click(); break;
    case Qt::Key_F1: cmd_commit_Click(); break;
    case Qt::Key_F2: cmd_rollback_Click(); break;
    default: break;
    }
    txt_temp[static_cast<size_t>(currentTab())]->hide();
    return consumed;
}

void frmplan::msh_MouseDown(int, const QModelIndex& cell)
{
    const size_t t = static_cast<size_t>(currentTab());
    QTableView* view = msh[t];
    QLineEdit* box = txt_temp[t];
    if (!cell.isValid()) return;
    QRect r = view->visualRect(cell);
    r.moveTopLeft(view->viewport()->mapTo(box->parentWidget(), r.topLeft()));
    box->setGeometry(r);
    // The cell's text as it stands, so that what is copied is the value.
    box->setText(grid(static_cast<int>(t)).text(cell.row() + 1, cell.column() + 1));
    box->show();
    box->raise();
}

void frmplan::Form_Activate()
{
    // The editor the user sees takes the keys.
    richtxt[static_cast<size_t>(currentTab())]->setFocus();
}

// ---- opening work ----

void frmplan::Form_Load()
{
    db::Connection& conn = plan_conn();
    db::Recordset& rs = plan_rs();

    for (int i = 0; i < kTabCount; ++i) {
        tab_in_transaction[static_cast<size_t>(i)] = false;
        grid(i).resetEmpty();
    }
    opening_layout(layout_, pixelsToTwips(outerSize().height()));
    applyLayout();

    const shell::LoginFields login = shell::current_login();
    conn_user = shell::ucase(login.user);
    conn_service = shell::ucase(login.service);
    cmschema->setEditText(conn_user);

    cmschema->addItems(read_schema_list(conn, rs));
    cmschema->setEditText(conn_user);

    KeyedTree& t = tree();
    t.addRoot(QString::fromLatin1(kSchemaRootKey), schema_root_text(conn_user, conn_service), tree_image::SchemaRoot);
    add_reference_nodes(t);
    addSchemaCategories();

    ensure_plan_table(conn, rs);
}

// ---- schema object tree ----

void frmplan::addSchemaCategories()
{
    KeyedTree& t = tree();
    const QString root = QString::fromLatin1(kSchemaRootKey);
    for (SchemaCategory c : schema_categories()) t.addChild(root, category_name(c), category_name(c), tree_image::Category);
    t.ensureVisible(t.item(category_name(SchemaCategory::Trigger)));
}

void frmplan::TV_Click()
{
    const QList<QTreeWidgetItem*> selected = TV->selectedItems();
    if (selected.isEmpty()) return;
    QStringList path;
    for (const QTreeWidgetItem* n = selected.first(); n; n = n->parent()) path.prepend(n->text(0));

    WaitCursor wait;
    try {
        const std::optional<SchemaCategory> category = clicked_category(path);
        if (category && !loaded(*category)) {
            listCategory(*category);
            loaded_[static_cast<size_t>(*category)] = true;
        }
    } catch (const std::exception&) {
        // Silent: the category stays not listed and holds nothing, so the
        // next click lists it afresh.
        close_rs();
    }
}

void frmplan::listCategory(SchemaCategory category)
{
    // All queries first: a failing one leaves the tree as it was.
    const std::vector<SchemaNode> nodes =
        list_schema_objects(category, cmschema->currentText(), plan_conn(), plan_rs());
    KeyedTree& t = tree();
    QTreeWidgetItem* under = t.item(category_name(category));
    const QSignalBlocker quiet(TV);
    TV->setUpdatesEnabled(false);
    try {
        t.addChildren(nodes);
    } catch (...) {
        // A key that is already taken: the category goes back to empty.
        t.removeChildren(under);
        TV->setUpdatesEnabled(true);
        throw;
    }
    TV->setUpdatesEnabled(true);
}

void frmplan::cmschema_Click()
{
    loaded_.fill(false);
    KeyedTree& t = tree();
    {
        const QSignalBlocker quiet(TV);
        TV->setUpdatesEnabled(false);
        for (int place : kCategoryRemovalPlaces) t.removeAt(place);
        TV->setUpdatesEnabled(true);
    }
    addSchemaCategories();
    t.setText(t.itemAt(1), schema_root_text(cmschema->currentText(), conn_service));
}

void frmplan::TV_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y)
{
    const QTreeWidgetItem* over = TV->itemAt(x, y);
    const std::optional<QString> text = over ? std::optional<QString>(over->text(0)) : std::nullopt;
    TV->setToolTip(tree_tip_after_move(text, TV->toolTip()));
}

// ---- statement runner ----

void frmplan::cmddata_Click()
{
    const int t = currentTab();
    const size_t k = static_cast<size_t>(t);
    std::optional<WaitCursor> wait(std::in_place);
    const std::int64_t t0 = clock().millis();
    RunOutcome outcome;
    try {
        outcome = run_text(richtxt[k]->toPlainText(), plan_conn(), plan_rs(), txt_limit->text(),
                           tab_in_transaction[k], grid(t));
    } catch (const std::exception& e) {
        outcome = {RunOutcome::Kind::Failed, describe(e)};
    }
    wait.reset();
    if (outcome.kind == RunOutcome::Kind::Failed) {
        SSTab2[k]->setTabText(0, kResultCaption);
        messages().show(this, outcome.message);
    } else {
        // A statement's time includes its message box.
        if (outcome.kind == RunOutcome::Kind::Statement) messages().show(this, outcome.message);
        finishRun(t, t0);
    }
    richtxt[k]->setFocus();
}

void frmplan::finishRun(int t, std::int64_t t0)
{
    const size_t k = static_cast<size_t>(t);
    // Cell (1, 1) when there is a record; with the header alone nothing.
    if (grid(t).rows() > 1 && grid(t).cols() > 1)
        msh[k]->setCurrentIndex(grid(t).index(0, 0));
    else
        msh[k]->setCurrentIndex(QModelIndex());
    SSTab2[k]->setCurrentIndex(0);
    const std::int64_t t1 = clock().millis();
    SSTab2[k]->setTabText(0, run_caption(t1 - t0, QLocale().decimalPoint()));
}

// ---- explain plan ----

void frmplan::cmdplan_Click()
{
    const int t = currentTab();
    const size_t k = static_cast<size_t>(t);
    KeyedTree& plan = planTree(t);
    {
        WaitCursor wait;
        try {
            const std::vector<PlanNode> nodes = plan_nodes(read_plan(richtxt[k]->toPlainText(), plan_conn(), plan_rs()));
            plan.clear();
            for (const PlanNode& n : nodes) {
                QTreeWidgetItem* item = n.parentKey.isEmpty() ? plan.addRoot(n.key, n.text, n.image)
                                                              : plan.addChild(n.parentKey, n.key, n.text, n.image);
                if (n.red) plan.setColor(item, QColor(Qt::red));
                plan.ensureVisible(item);
            }
            SSTab2[k]->setCurrentIndex(1);
            SSTab2[k]->setTabText(1, QStringLiteral("Explain Plan"));
        } catch (const std::exception&) {
            // No message: the caption tells, and the tree stays empty.
            close_rs();
            SSTab2[k]->setCurrentIndex(1);
            SSTab2[k]->setTabText(1, QStringLiteral("Explain Plan Error"));
            plan.clear();
        }
    }
    richtxt[k]->setFocus();
}

// ---- transactions and closing ----

void frmplan::cmd_commit_Click() { endTabTransaction(QStringLiteral("COMMIT 하시겠습니까?"), true); }

void frmplan::cmd_rollback_Click() { endTabTransaction(QStringLiteral("ROLLBACK 하시겠습니까?"), false); }

void frmplan::endTabTransaction(const QString& question, bool commit)
{
    const size_t t = static_cast<size_t>(currentTab());
    if (messages().ask(this, question) && tab_in_transaction[t]) {
        try {
            commit ? plan_conn().commitTrans() : plan_conn().rollbackTrans();
            tab_in_transaction[t] = false;
        } catch (const std::exception& e) {
            messages().show(this, describe(e));  // the tab stays marked
        }
    }
    richtxt[t]->setFocus();
}

bool frmplan::queryClose()
{
    for (size_t i = 0; i < kTabCount; ++i) {
        if (!tab_in_transaction[i]) continue;
        const bool commit =
            messages().ask(this, QStringLiteral("트랜잭션 처리해야합니다. COMMIT(확인), ROLLBACK(취소) 하시겠습니까?"));
        try {
            if (commit) plan_conn().commitTrans();
            else plan_conn().rollbackTrans();
        } catch (const std::exception& e) {
            messages().show(this, describe(e));
        }
        tab_in_transaction[i] = false;
    }
    for (int i = kTabCount - 1; i >= 0; --i) {
        if (richtxt[static_cast<size_t>(i)]->toPlainText().isEmpty()) continue;
        if (messages().ask(this, QStringLiteral("[SQL%1] 문을 저장하시겠습니까?").arg(i + 1))) saveEditor(i, true);
    }
    for (int i = 0; i < kTabCount; ++i) hSizeControls(i, kFirstSplit);
    return true;
}

// ---- files ----

bool frmplan::saveEditor(int t, bool askAgainOnFailure)
{
    for (;;) {
        const std::optional<QString> path =
            fileChooser().saveFile(this, QString::fromUtf8(kSqlFilter), file_preset(t));
        if (!path || path->isEmpty()) return false;
        lastFileName_ = *path;
        try {
            write_file_bytes(*path, sql_file_bytes(richtxt[static_cast<size_t>(t)]->toPlainText(),
                                                   fileEncoding_[static_cast<size_t>(t)]));
            return true;
        } catch (const Error& e) {
            messages().show(this, e.description());
            if (!askAgainOnFailure) return false;
        }
    }
}

void frmplan::cmd_open_Click()
{
    const size_t t = static_cast<size_t>(currentTab());
    // The dialog offers the name last used in it.
    const std::optional<QString> path = fileChooser().openFile(this, QString::fromUtf8(kSqlFilter), lastFileName_);
    if (!path || path->isEmpty()) return;
    lastFileName_ = *path;
    try {
        const QByteArray bytes = read_file_bytes(*path);
        richtxt[t]->setPlainText(sql_text_from_file(bytes));
        fileEncoding_[t] = sql_file_encoding(bytes);
    } catch (const Error&) {
        // A file that cannot be read leaves the editor as it was.
    }
}

void frmplan::cmd_store_Click() { saveEditor(currentTab(), false); }

void frmplan::cmd_output_Click()
{
    const int t = currentTab();
    const std::optional<QString> path = fileChooser().saveFile(this, QString::fromUtf8(kResultFilter), file_preset(t));
    if (!path || path->isEmpty()) return;
    lastFileName_ = *path;
    try {
        write_file_bytes(*path, result_file_bytes(grid(t).dataRows()));
    } catch (const Error& e) {
        messages().show(this, e.description());
    }
}

}  // namespace sirol::sqltool
