#include "storage/frmindex.h"

#include "storage/window_parts.h"

#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>

#include "common/db/error.h"
#include "common/db/session.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/keyed_tree.h"
#include "common/services.h"
#include "common/twips.h"
#include "platform/settings.h"

namespace sirol::storage {

namespace {

constexpr int kCollapsed = 700, kExpanded = 2985;  // twips, the tuning frame's heights
const QColor kGrey(224, 224, 224);
const QColor kBarGrey(128, 128, 128);
const char* const kSection = "frmindex";
const char* const kAccountStatus = "account_status";

enum Image { UserImage = 1, IndexImage = 2 };

QString readSetting() { return settings().read(QLatin1String(kSection), QLatin1String(kAccountStatus)); }
void saveSetting(const QString& v) { settings().save(QLatin1String(kSection), QLatin1String(kAccountStatus), v); }

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAccessibleName(text.simplified().isEmpty() ? QLatin1String(name) : text.simplified());
    place(l, left, top, width, height);
    return l;
}

QLabel* figure(QWidget* parent, const char* name, QLabel* caption, int left, int top, int width, int height, bool right)
{
    QLabel* l = label(parent, name, QString(), left, top, width, height);
    l->setAccessibleName(caption->text().simplified());
    caption->setBuddy(l);
    if (right) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

void paint(QWidget* w, const QColor& colour)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::Button, colour);
    w->setPalette(p);
}

QTableWidget* grid(QWidget* parent, const char* name, const QString& caption)
{
    auto* g = new QTableWidget(parent);
    g->setObjectName(QLatin1String(name));
    g->setAccessibleName(caption);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setStyleSheet(QStringLiteral("QTableWidget { background: white; }"));
    g->verticalHeader()->setDefaultSectionSize(twipsToPixels(285));
    // The grid is sized to its columns by the layout rule.
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return g;
}

void setCell(QTableWidget* g, int row, int col, const QString& text, const QColor& background = Qt::white, bool small = false,
             bool left = false)
{
    auto* item = g->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        g->setItem(row, col, item);
    }
    item->setText(text);
    item->setBackground(background);
    if (small) {
        QFont f = item->font();
        f.setPointSizeF(9);
        item->setFont(f);
    }
    if (left) item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QRadioButton* option(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height)
{
    return captioned<QRadioButton>(parent, name, text, left, top, width, height);
}

QFrame* rule(QWidget* parent, const char* name, int left, int top, int width)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::HLine);
    place(f, left, top, width, 30);
    return f;
}

}  // namespace

frmindex::frmindex() : ToolWindow(shell::Tool::Index, QStringLiteral("Index Management"))
{
    setObjectName(QStringLiteral("frmindex"));
    paint(this, Qt::white);
    resize(twipsToPixels(11400), twipsToPixels(9435));

    Label1 = block(this, "Label1", kGrey, 0, 0, 100005, 405);
    Label2 = label(this, "Label2", QStringLiteral("User Account_Status :"), 120, 120, 1875, 180);
    Label2->adjustSize();
    op_account_open = option(this, "op_account_open", QStringLiteral("open"), 2160, 120, 735, 225);
    op_account_all = option(this, "op_account_all", QStringLiteral("all"), 3000, 120, 495, 225);
    cmd_refresh = captioned<QPushButton>(this, "cmd_refresh", QStringLiteral("Refresh"), 3600, 80, 855, 300);
    connect(cmd_refresh, &QPushButton::clicked, this, [this] { cmd_refresh_Click(); });

    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setAccessibleName(QStringLiteral("Index tree"));
    TreeView->setHeaderHidden(true);
    TreeView->setRootIsDecorated(true);
    TreeView->setUniformRowHeights(true);
    place(TreeView, 0, 480, 4455, 8895);
    // Every click in the tree shows the selected index, on the plus signs
    // and the empty area too.
    TreeView->viewport()->installEventFilter(this);
    tree_ = std::make_unique<KeyedTree>(
        TreeView, QList<QIcon>{style()->standardIcon(QStyle::SP_DirIcon), style()->standardIcon(QStyle::SP_FileIcon)});

    frm_im = captioned<QGroupBox>(this, "frm_im", QStringLiteral("INDEX INFORMATION"), 4560, 480, 5415, 1575);
    msh_im = grid(frm_im, "msh_im", QStringLiteral("INDEX INFORMATION"));
    place(msh_im, 120, 240, 5175, 1260);

    frm_tc = captioned<QGroupBox>(this, "frm_tc", QStringLiteral("TABLE COLUMNS"), 4560, 2160, 5415, 1575);
    msh_tc = grid(frm_tc, "msh_tc", QStringLiteral("TABLE COLUMNS"));
    place(msh_tc, 120, 240, 5175, 1260);

    frm_u = captioned<QGroupBox>(this, "frm_u", QStringLiteral("INDEX USAGE"), 4560, 3840, 9135, 2535);
    paint(frm_u, kGrey);
    lbl_blue = block(frm_u, "lbl_blue", Qt::blue, 120, 240, 1815, 615);
    lbl_brown = block(frm_u, "lbl_brown", kBarGrey, 1920, 240, 2175, 615);
    lbl_white = block(frm_u, "lbl_white", Qt::white, 4080, 240, 2295, 615);
    block(frm_u, "Label3", Qt::blue, 120, 1080, 135, 135);
    Label6 = label(frm_u, "Label6", QStringLiteral("Used blocks"), 360, 1080, 1095, 255);
    block(frm_u, "Label4", kBarGrey, 1680, 1080, 135, 135);
    label(frm_u, "Label7", QStringLiteral("Free blocks"), 1920, 1080, 1095, 255);
    block(frm_u, "Label5", Qt::white, 3120, 1080, 135, 135);
    Label8 = label(frm_u, "Label8", QStringLiteral("Unused blocks"), 3360, 1080, 1695, 255);
    Label9 = label(frm_u, "Label9", QStringLiteral("Used          blocks :"), 120, 1320, 1710, 180);
    lbl_used_blocks = figure(frm_u, "lbl_used_blocks", Label9, 1920, 1320, 1335, 255, true);
    QLabel* Label10 = label(frm_u, "Label10", QStringLiteral("Free           blocks :"), 120, 1560, 1710, 180);
    lbl_free_blocks = figure(frm_u, "lbl_free_blocks", Label10, 1920, 1560, 1335, 255, true);
    lbl_free = label(frm_u, "lbl_free", QString(), 3360, 1560, 10005, 255);
    lbl_free->setAccessibleName(QStringLiteral("Free blocks by fullness"));
    Label11 = label(frm_u, "Label11", QStringLiteral("Unused      blocks :"), 130, 1800, 1680, 180);
    lbl_unused_blocks = figure(frm_u, "lbl_unused_blocks", Label11, 1920, 1800, 1335, 240, true);
    rule(frm_u, "Line1", 120, 2040, 5760);
    QLabel* Label12 = label(frm_u, "Label12", QStringLiteral("Total          blocks : "), 135, 2160, 1755, 180);
    lbl_total_blocks = figure(frm_u, "lbl_total_blocks", Label12, 1920, 2160, 1335, 255, true);
    QLabel* Label13 = label(frm_u, "Label13", QStringLiteral("bytes :"), 3480, 2160, 585, 180);
    lbl_total_bytes = figure(frm_u, "lbl_total_bytes", Label13, 4200, 2160, 1815, 255, false);
    QLabel* Label15 = label(frm_u, "Label15", QStringLiteral("Deleted entries :"), 6120, 2160, 1380, 180);
    lbl_wastage = figure(frm_u, "lbl_wastage", Label15, 7560, 2160, 735, 255, false);
    for (QLabel* l : {Label9, Label10, Label11, Label12, Label13, Label15}) l->adjustSize();

    frm_tuning = captioned<QGroupBox>(this, "frm_tuning", QStringLiteral("INDEX TUNING"), 4560, 6480, 7935, kCollapsed);
    paint(frm_tuning, kGrey);
    op_t_no = option(frm_tuning, "op_t_no", QStringLiteral("No"), 120, 240, 1095, 375);
    op_t_rebuild = option(frm_tuning, "op_t_rebuild", QStringLiteral("Rebuild"), 840, 240, 975, 375);
    op_t_coalesce = option(frm_tuning, "op_t_coalesce", QStringLiteral("Coalesce"), 1920, 240, 1215, 375);
    op_t_allocate = option(frm_tuning, "op_t_allocate", QStringLiteral("Allocate Extent"), 3120, 240, 1695, 375);
    op_t_deallocate = option(frm_tuning, "op_t_deallocate", QStringLiteral("Deallocate Unused"), 4800, 240, 1935, 375);
    op_t_no->setChecked(true);
    for (QRadioButton* b : {op_t_no, op_t_rebuild, op_t_coalesce, op_t_allocate, op_t_deallocate}) b->adjustSize();
    txt_tuning = new QPlainTextEdit(frm_tuning);
    txt_tuning->setObjectName(QStringLiteral("txt_tuning"));
    txt_tuning->setAccessibleName(QStringLiteral("Statement"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(9.75);
    txt_tuning->setFont(fixed);
    txt_tuning->setLineWrapMode(QPlainTextEdit::NoWrap);
    place(txt_tuning, 120, 720, 4215, 2055);
    rule(frm_tuning, "Line2", 4440, 720, 2400);
    label(frm_tuning, "Label14", QStringLiteral("Reload View"), 4440, 960, 2055, 255);
    chk_imformation = captioned<QCheckBox>(frm_tuning, "chk_imformation", QStringLiteral("INDEX  INFORMATION"), 4440, 1320, 2295, 255);
    chk_usage = captioned<QCheckBox>(frm_tuning, "chk_usage", QStringLiteral("INDEX  USAGE"), 4440, 1680, 1695, 255);
    cmd_tuning = captioned<QPushButton>(frm_tuning, "cmd_tuning", QStringLiteral("Run"), 4440, 2040, 1575, 375);
    rule(frm_tuning, "Line3", 4440, 2640, 2400);

    connect(op_t_no, &QRadioButton::clicked, this, [this] {
        if (op_t_no->isChecked()) collapseTuning();
    });
    connect(op_t_rebuild, &QRadioButton::clicked, this, [this] { tuningOption(Tuning::Rebuild, op_t_rebuild); });
    connect(op_t_coalesce, &QRadioButton::clicked, this, [this] { tuningOption(Tuning::Coalesce, op_t_coalesce); });
    connect(op_t_allocate, &QRadioButton::clicked, this, [this] { tuningOption(Tuning::Allocate, op_t_allocate); });
    connect(op_t_deallocate, &QRadioButton::clicked, this, [this] { tuningOption(Tuning::Deallocate, op_t_deallocate); });
    connect(cmd_tuning, &QPushButton::clicked, this, [this] { cmd_tuning_Click(); });
    setBarVisible(false);
}

frmindex::~frmindex() = default;

db::Connection& frmindex::conn() { return shell::state().session(shell::Tool::Index).connection(); }

void frmindex::Form_Load()
{
    if (readSetting().isEmpty()) saveSetting(QStringLiteral("False"));
    bar = BarFractions{};
    index_treeview();
    msh_im_init();
    msh_tc_init();
    msh_tc->setRowCount(2);
}

void frmindex::Form_Activate()
{
    (activation_option(readSetting()) == AccountOption::All ? op_account_all : op_account_open)->setChecked(true);
    collapseTuning();
}

void frmindex::Form_Unload() {}

void frmindex::cmd_refresh_Click()
{
    const WaitCursor wait;
    saveSetting(op_account_open->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    try {
        index_treeview();
    } catch (const Error& e) {
        messages().show(this, e.description());
    }
}

void frmindex::index_treeview()
{
    const IndexTree built = build_index_tree(conn(), readSetting(), shell::state().index_user);
    KeyedTree& t = tree();
    t.clear();
    for (const IndexTreeUser& u : built.users) t.addRoot(user_key(u.user), u.user, UserImage);
    QTreeWidgetItem* last = built.users.empty() ? nullptr : t.item(user_key(built.users.back().user));
    if (last) t.ensureVisible(last);
    for (const IndexTreeUser& u : built.users)
        for (const QString& index : u.indexes) {
            QTreeWidgetItem* node = t.addChild(user_key(u.user), index_key(u.user, index), index, IndexImage);
            t.setData(node, QStringList{u.user, index});
            last = node;
        }
    // The fallback opens its root by showing its last index.
    if (built.fallback && last) t.ensureVisible(last);
}

bool frmindex::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TreeView->viewport() && event->type() == QEvent::MouseButtonRelease)
        TreeView_Click();
    return ToolWindow::eventFilter(watched, event);
}

void frmindex::TreeView_Click()
{
    const WaitCursor wait;
    QTreeWidgetItem* node = TreeView->currentItem();
    if (!node || tree().place(node) == 0) return;
    const QStringList names = tree().data(node).toStringList();
    if (names.size() != 2) return;  // a user
    sel_owner = names[0];
    sel_index = names[1];
    op_t_no->setChecked(true);
    collapseTuning();
    txt_tuning->clear();
    index_management();
}

void frmindex::msh_im_init()
{
    msh_im->setColumnCount(5);
    msh_im->setRowCount(4);
    const char* titles[2][5] = {{"OWNER", "INDEX_NAME", "UNIQUENESS", "PARTITIONED", "TABLE_NAME"},
                                {"TABLE_TYPE", "TABLESPACE_NAME", "PCT_FREE", "STATUS", "LAST_ANALYZED"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c) {
            setCell(msh_im, r * 2, c, QLatin1String(titles[r][c]), kGrey);
            setCell(msh_im, r * 2 + 1, c, QString(), Qt::white, true, r == 1 && (c == 2 || c == 4));
        }
}

void frmindex::msh_tc_init()
{
    msh_tc->setColumnCount(4);
    if (msh_tc->rowCount() < 1) msh_tc->setRowCount(1);
    const char* titles[] = {"POSITION", "COLUMN_NAME", "DATA_TYPE", "LENGTH"};
    for (int c = 0; c < 4; ++c) setCell(msh_tc, 0, c, QLatin1String(titles[c]), kGrey);
}

void frmindex::clearInformation()
{
    for (int r : {1, 3})
        for (int c = 0; c < 5; ++c) setCell(msh_im, r, c, QString(), Qt::white, true, r == 3 && (c == 2 || c == 4));
    sel_table.clear();
    sel_tablespace.clear();
}

void frmindex::index_imformation()
{
    const QStringList f = index_information(conn(), sel_owner, sel_index);
    for (int c = 0; c < 5; ++c) setCell(msh_im, 1, c, f[c], Qt::white, true);
    sel_table = f[4];
    for (int c = 0; c < 5; ++c) setCell(msh_im, 3, c, f[5 + c], Qt::white, true, c == 2 || c == 4);
    sel_tablespace = f[6];
}

void frmindex::index_management()
{
    try {
        index_imformation();
    } catch (const Error& e) {
        // The showing stops: nothing below may use the previous index's table.
        clearInformation();
        clearFigures();
        messages().show(this, e.description());
        return;
    }
    try {
        const std::vector<QStringList> rows = index_columns(conn(), sel_owner, sel_index, sel_table);
        msh_tc->setRowCount(1 + static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
            for (int c = 0; c < 4; ++c) setCell(msh_tc, r + 1, c, rows[static_cast<size_t>(r)][c], Qt::white, true, c == 0 || c == 3);
        msh_tc_init();
    } catch (const Error& e) {
        msh_tc->setRowCount(2);
        for (int c = 0; c < 4; ++c) setCell(msh_tc, 1, c, QString());
        msh_tc_init();
        messages().show(this, e.description());
        return;
    }
    index_usage();
    wasted_space_step();
}

void frmindex::clearFigures()
{
    for (QLabel* l : {lbl_used_blocks, lbl_free_blocks, lbl_free, lbl_unused_blocks, lbl_total_blocks, lbl_total_bytes, lbl_wastage})
        l->clear();
    bar = BarFractions{};
    setBarVisible(false);
}

void frmindex::setBarVisible(bool visible)
{
    for (QLabel* l : {lbl_blue, lbl_brown, lbl_white}) l->setVisible(visible);
}

void frmindex::index_usage()
{
    try {
        const SpaceFigures f = storage::index_usage(conn(), sel_owner, sel_index, sel_tablespace);
        lbl_total_blocks->setText(f.totalBlocks);
        lbl_total_bytes->setText(f.totalBytes);
        lbl_unused_blocks->setText(f.unusedBlocks);
        lbl_free_blocks->setText(f.freeBlocks);
        lbl_used_blocks->setText(f.usedBlocks);
        lbl_free->setText(f.freeBreakdown);
        if (f.manual) {
            Label6->setText(QStringLiteral("Used blocks"));
            Label9->setText(QStringLiteral("Used          blocks :"));
            Label9->move(twipsToPixels(120), Label9->y());
            Label8->setText(QStringLiteral("Unused blocks"));
            Label11->setText(QStringLiteral("Unused      blocks :"));
            Label11->move(twipsToPixels(130), Label11->y());
        } else {
            Label6->setText(QStringLiteral("Full blocks"));
            Label9->setText(QStringLiteral("Full             blocks :"));
            Label9->move(twipsToPixels(100), Label9->y());
            Label8->setText(QStringLiteral("Unformatted blocks"));
            Label11->setText(QStringLiteral("Unformatted blocks :"));
            Label11->move(twipsToPixels(100), Label11->y());
        }
        for (QLabel* l : {Label6, Label8, Label9, Label11}) l->adjustSize();
        lbl_used_blocks->setAccessibleName(Label9->text().simplified());
        lbl_unused_blocks->setAccessibleName(Label11->text().simplified());
        bar = f.bar;
        setBarVisible(true);
        Form_Resize();
    } catch (const Error&) {
        // The space analysis reports nothing; its figures go with it.
        const QString wastage = lbl_wastage->text();
        clearFigures();
        lbl_wastage->setText(wastage);
    }
}

void frmindex::wasted_space_step()
{
    try {
        lbl_wastage->setText(wasted_space(conn(), sel_owner, sel_index));
    } catch (const Error&) {
        lbl_wastage->clear();
    }
}

void frmindex::tuningOption(Tuning option, QRadioButton* button)
{
    if (sel_owner.isEmpty() || !button->isChecked()) return;
    try {
        const QString statement = tuning_statement(option, sel_owner, sel_index);
        expandTuning();
        txt_tuning->setPlainText(statement);
    } catch (const Error& e) {
        messages().show(this, e.description());
    }
}

void frmindex::collapseTuning() { frm_tuning->resize(frm_tuning->width(), twipsToPixels(kCollapsed)); }
void frmindex::expandTuning() { frm_tuning->resize(frm_tuning->width(), twipsToPixels(kExpanded)); }

void frmindex::cmd_tuning_Click()
{
    std::optional<WaitCursor> wait(std::in_place);
    try {
        // The box holds its lines with CR LF, as the statements were written.
        const QString text = txt_tuning->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
        if (text.trimmed().isEmpty()) throw db::DbError::ora(900, QStringLiteral("invalid SQL statement"));
        conn().execute(text);
        if (chk_imformation->isChecked()) {
            try {
                index_imformation();
            } catch (const Error&) {
                clearInformation();
                throw;
            }
        }
        if (chk_usage->isChecked()) index_usage();
        op_t_no->setChecked(true);
        collapseTuning();
    } catch (const Error& e) {
        wait.reset();
        messages().show(this, e.description());
    }
}

void frmindex::resizeEvent(QResizeEvent* event)
{
    ToolWindow::resizeEvent(event);
    Form_Resize();
}

void frmindex::Form_Resize()
{
    const double w = pixelsToTwips(width()), h = pixelsToTwips(height());
    TreeView->resize(TreeView->width(), twipsToPixels(0.95 * h));
    for (QWidget* f : {static_cast<QWidget*>(frm_im), static_cast<QWidget*>(frm_tc), static_cast<QWidget*>(frm_u),
                       static_cast<QWidget*>(frm_tuning)})
        f->resize(twipsToPixels(0.69 * w), f->height());
    for (QTableWidget* g : {msh_im, msh_tc}) g->resize(twipsToPixels(0.675 * w), g->height());
    const double im[] = {0.1, 0.189, 0.1, 0.1, 0.189};
    for (int c = 0; c < 5; ++c) msh_im->setColumnWidth(c, twipsToPixels(roundHalfEven(im[c] * w, 0)));
    for (int c = 0; c < 4; ++c) msh_tc->setColumnWidth(c, twipsToPixels(roundHalfEven(0.168 * w, 0)));
    const BarPlaces p = bar_places(bar, w);
    const int top = lbl_blue->y(), high = lbl_blue->height();
    lbl_blue->setGeometry(twipsToPixels(p.used.left), top, twipsToPixels(p.used.width), high);
    lbl_brown->setGeometry(twipsToPixels(p.free.left), top, twipsToPixels(p.free.width), high);
    lbl_white->setGeometry(twipsToPixels(p.unused.left), top, twipsToPixels(p.unused.width), high);
    txt_tuning->resize(twipsToPixels(0.43 * w), txt_tuning->height());
    for (const char* name : {"Line2", "Line3"})
        if (auto* line = frm_tuning->findChild<QFrame*>(QLatin1String(name)))
            line->setGeometry(twipsToPixels(0.45 * w), line->y(), twipsToPixels(0.22 * w), line->height());
    for (QWidget* c : {static_cast<QWidget*>(frm_tuning->findChild<QLabel*>(QStringLiteral("Label14"))),
                       static_cast<QWidget*>(chk_imformation), static_cast<QWidget*>(chk_usage), static_cast<QWidget*>(cmd_tuning)})
        if (c) c->move(twipsToPixels(0.45 * w), c->y());
}

}  // namespace sirol::storage
