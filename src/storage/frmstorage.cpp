#include "storage/frmstorage.h"

#include "storage/window_parts.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>

#include "common/db/session.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/keyed_tree.h"
#include "common/services.h"
#include "common/twips.h"

namespace sirol::storage {

namespace {

const QColor kGrey(224, 224, 224);
enum Image { RootImage = 1, ChildImage = 2 };

struct Branch {
    const char* root;
    QChar letter;
};
const Branch kBranches[] = {{"Tablespaces", u'a'}, {"Datafiles", u'b'}, {"Controlfiles", u'c'}, {"Redo Logfile", u'd'}, {"Rollback segs", u'e'}};

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAccessibleName(text.simplified().isEmpty() ? QLatin1String(name) : text.simplified());
    l->move(twipsToPixels(left), twipsToPixels(top));
    l->adjustSize();
    return l;
}

// A value label that sizes itself to its text, named by its caption.
QLabel* value(QWidget* parent, const char* name, QLabel* caption, int left, int top)
{
    QLabel* l = label(parent, name, QString(), left, top);
    l->setAccessibleName(caption->text().simplified());
    caption->setBuddy(l);
    return l;
}

// A detail grid under its caption, hidden until its branch fills it.
StorageGrid* detailGrid(QWidget* page, const char* name, const QString& caption, int top, int height)
{
    auto* g = new StorageGrid(page, QLatin1String(name), caption);
    place(g, 120, top, 7575, height);
    g->hide();
    return g;
}

// A right-aligned figure of the undo-wait panel.
QLabel* waitFigure(QWidget* page, const QString& name, const QString& accessible, int left, int top)
{
    auto* l = new QLabel(page);
    l->setObjectName(name);
    l->setAccessibleName(accessible);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(l, left, top, 1095, 255);
    return l;
}

void setText(QLabel* l, const QString& text)
{
    l->setText(text);
    l->adjustSize();
}

}  // namespace

// ---- the grid -----------------------------------------------------------

StorageGrid::StorageGrid(QWidget* parent, const QString& name, const QString& caption) : QTableWidget(parent)
{
    setObjectName(name);
    setAccessibleName(caption);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setStyleSheet(QStringLiteral("QTableWidget { background: white; }"
                                 "QHeaderView::section:horizontal { background: rgb(224, 224, 224); border: 1px solid gray; }"
                                 "QHeaderView::section:vertical { background: white; border: 1px solid lightgray; }"));
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setCornerButtonEnabled(false);
    corner_ = new QLabel(this);
    corner_->setObjectName(name + QStringLiteral("_corner"));
    corner_->setAutoFillBackground(true);
    QPalette p = corner_->palette();
    p.setColor(QPalette::Window, kGrey);
    corner_->setPalette(p);
    corner_->setFrameShape(QFrame::Box);
    clearToTitles();
}

void StorageGrid::clearToTitles()
{
    clearSpans();
    setRowCount(0);
}

void StorageGrid::fill(const GridFill& g)
{
    clearSpans();
    titles_ = g.titles;
    setColumnCount(std::max<int>(0, static_cast<int>(g.titles.size()) - 1));
    setHorizontalHeaderLabels(g.titles.mid(1));
    corner_->setText(g.titles.value(0));
    setRowCount(static_cast<int>(g.rows.size()));
    QStringList firsts;
    for (int r = 0; r < static_cast<int>(g.rows.size()); ++r) {
        const QStringList& row = g.rows[static_cast<size_t>(r)];
        firsts << row.value(0);
        for (int c = 1; c < row.size(); ++c) {
            auto* item = new QTableWidgetItem(row[c]);
            item->setBackground(Qt::white);
            setItem(r, c - 1, item);
        }
        if (static_cast<size_t>(r) < g.merged.size() && g.merged[static_cast<size_t>(r)] && columnCount() > 2)
            setSpan(r, 1, 1, columnCount() - 1);
    }
    for (int gridRow : g.greyCells)
        if (QTableWidgetItem* i = item(gridRow - 1, 0)) i->setBackground(kGrey);
    setVerticalHeaderLabels(firsts);
    resizeEvent(nullptr);
}

QString StorageGrid::cell(int row, int col) const
{
    if (row == 0) return col == 0 ? corner_->text() : (horizontalHeaderItem(col - 1) ? horizontalHeaderItem(col - 1)->text() : QString());
    if (col == 0) return verticalHeaderItem(row - 1) ? verticalHeaderItem(row - 1)->text() : QString();
    const QTableWidgetItem* i = item(row - 1, col - 1);
    return i ? i->text() : QString();
}

bool StorageGrid::merged(int row) const { return row >= 1 && columnSpan(row - 1, 1) > 1; }

void StorageGrid::setColumnWidthsTwips(const std::vector<int>& widths)
{
    if (widths.empty()) return;
    verticalHeader()->setFixedWidth(std::max(1, twipsToPixels(widths[0])));
    for (size_t c = 1; c < widths.size() && static_cast<int>(c) <= columnCount(); ++c)
        setColumnWidth(static_cast<int>(c) - 1, twipsToPixels(widths[c]));
    resizeEvent(nullptr);
}

void StorageGrid::resizeEvent(QResizeEvent* event)
{
    if (event) QTableWidget::resizeEvent(event);
    corner_->setGeometry(frameWidth(), frameWidth(), verticalHeader()->width(), horizontalHeader()->height());
    corner_->raise();
}

// ---- the window -----------------------------------------------------------

frmstorage::frmstorage() : ToolWindow(shell::Tool::Storage, QStringLiteral("Storage Management"))
{
    setObjectName(QStringLiteral("frmstorage"));
    resize(twipsToPixels(11835), twipsToPixels(9150));

    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setAccessibleName(QStringLiteral("Storage tree"));
    TreeView->setHeaderHidden(true);
    place(TreeView, 120, 120, 3015, 9015);
    tree_ = std::make_unique<KeyedTree>(
        TreeView, QList<QIcon>{style()->standardIcon(QStyle::SP_DriveHDIcon), style()->standardIcon(QStyle::SP_FileIcon)});
    connect(TreeView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { TreeView_NodeClick(node); });

    mshf_up = new StorageGrid(this, QStringLiteral("mshf_up"), QStringLiteral("Storage list"));
    place(mshf_up, 3240, 120, 7815, 3615);
    connect(mshf_up, &QTableWidget::cellClicked, this, [this](int row, int) { mshf_up_Click(row + 1); });
    connect(mshf_up->verticalHeader(), &QHeaderView::sectionClicked, this, [this](int row) { mshf_up_Click(row + 1); });

    txt_first_view = new QPlainTextEdit(this);
    txt_first_view->setObjectName(QStringLiteral("txt_first_view"));
    txt_first_view->setAccessibleName(QStringLiteral("Welcome"));
    txt_first_view->setReadOnly(true);
    txt_first_view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgb(224, 224, 224); }"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(12);
    txt_first_view->setFont(fixed);
    place(txt_first_view, 3240, 120, 6735, 2775);

    txt_wait = new QPlainTextEdit(QStringLiteral(" Wait......"), this);
    txt_wait->setObjectName(QStringLiteral("txt_wait"));
    txt_wait->setAccessibleName(QStringLiteral("Wait"));
    txt_wait->setReadOnly(true);
    place(txt_wait, 3240, 120, 4215, 1695);

    SSTab = new QTabWidget(this);
    SSTab->setObjectName(QStringLiteral("SSTab"));
    SSTab->setAccessibleName(QStringLiteral("Details"));
    place(SSTab, 3240, 4560, 7815, 4575);
    for (const char* caption : {" Tablespaces ", " Datafiles ", " Controlfiles ", " Redo Logfile ", " Rollback segs "}) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("tab_%1").arg(SSTab->count()));
        SSTab->addTab(page, QString::fromLatin1(caption));
    }

    // Tab 0: the tablespace panel.
    QWidget* t0 = tab(0);
    label(t0, "lbl_t_1", QStringLiteral("Tablespace name :"), 120, 600);
    lbl_t_2 = value(t0, "lbl_t_2", t0->findChild<QLabel*>(QStringLiteral("lbl_t_1")), 1920, 600);
    QLabel* l3 = label(t0, "lbl_t_3", QStringLiteral("Size : "), 4560, 600);
    lbl_t_4 = value(t0, "lbl_t_4", l3, 5160, 600);
    lbl_t_blue = block(t0, "lbl_t_blue", Qt::blue, 120, 960, 2175, 375);
    lbl_t_white = block(t0, "lbl_t_white", Qt::white, 2280, 960, 5415, 375);
    lbl_t_blue->hide();
    lbl_t_white->hide();
    block(t0, "lbl_t_5", Qt::blue, 120, 1560, 135, 135);
    QLabel* l6 = label(t0, "lbl_t_6", QStringLiteral("Used bytes :"), 360, 1560);
    lbl_t_used_byte = value(t0, "lbl_t_used_byte", l6, 1560, 1560);
    QLabel* l7 = label(t0, "lbl_t_7", QStringLiteral("Persent :"), 4560, 1560);
    lbl_t_used_per = value(t0, "lbl_t_used_per", l7, 5400, 1560);
    block(t0, "lbl_t_8", Qt::white, 120, 1920, 135, 135);
    QLabel* l9 = label(t0, "lbl_t_9", QStringLiteral("Free  bytes :"), 360, 1920);
    lbl_t_free_byte = value(t0, "lbl_t_free_byte", l9, 1560, 1920);
    QLabel* l10 = label(t0, "lbl_t_10", QStringLiteral("Persent :"), 4560, 1920);
    lbl_t_free_per = value(t0, "lbl_t_free_per", l10, 5400, 1920);
    lbl_t_used_per->setAccessibleName(QStringLiteral("Used percent"));
    lbl_t_free_per->setAccessibleName(QStringLiteral("Free percent"));
    label(t0, "Label1", QStringLiteral("Datafiles Information"), 120, 2280);
    mshf_tp = detailGrid(t0, "mshf_tp", QStringLiteral("Datafiles Information"), 2520, 1935);

    Label2 = label(tab(1), "Label2", QStringLiteral("Segments Imformation"), 120, 120);
    mshf_df = detailGrid(tab(1), "mshf_df", QStringLiteral("Segments Imformation"), 400, 3700);
    label(tab(2), "Label3", QStringLiteral("Controlfile Imformation"), 120, 120);
    mshf_cf = detailGrid(tab(2), "mshf_cf", QStringLiteral("Controlfile Imformation"), 400, 3700);
    label(tab(3), "Label4", QStringLiteral("Redo Logfile Imformation"), 120, 120);
    mshf_rl = detailGrid(tab(3), "mshf_rl", QStringLiteral("Redo Logfile Imformation"), 400, 3700);

    // Tab 4: the undo-wait panel.
    QWidget* t4 = tab(4);
    label(t4, "Label5", QStringLiteral("Wait statistics"), 120, 120);
    const char* heads[] = {"Class", "Count", "Wait %"};
    const int headLeft[] = {240, 2880, 4200};
    for (int i = 0; i < 3; ++i) {
        QLabel* h = label(t4, "lbl_rs_head", QString::fromLatin1(heads[i]), headLeft[i], 480);
        h->setStyleSheet(QStringLiteral("color: blue;"));
    }
    const char* classes[] = {"system undo header ", "system undo block  ", "undo header         ", "undo block        "};
    for (int i = 0; i < 4; ++i) {
        QLabel* cls = label(t4, "lbl_rs_class", QString::fromLatin1(classes[i]), 240, 840 + 360 * i);
        const QString name = cls->text().trimmed();
        lbl_rs_c[static_cast<size_t>(i)] =
            waitFigure(t4, QStringLiteral("lbl_rs_c%1").arg(i + 1), name + QStringLiteral(" count"), 2400, 840 + 360 * i);
        lbl_rs_w[static_cast<size_t>(i)] =
            waitFigure(t4, QStringLiteral("lbl_rs_w%1").arg(i + 1), name + QStringLiteral(" wait %"), 3720, 840 + 360 * i);
    }
    label(t4, "lbl_rs_note", QStringLiteral("If any wait% is greater than 1, you may need to add rollbacks."), 240, 2400);
}

frmstorage::~frmstorage() = default;

QWidget* frmstorage::tab(int index) { return SSTab->widget(index); }

db::Connection& frmstorage::conn() { return shell::state().session(shell::Tool::Storage).connection(); }

void frmstorage::Form_Load()
{
    index_treeview();
    mshf_up->hide();
    SSTab->hide();
    txt_first_view->show();
    txt_wait->hide();
    QString welcome = QStringLiteral("Sirol - Storage Management\r\n\r\n");
    for (const Branch& b : kBranches) welcome += QStringLiteral("         \uFF0D") + QLatin1String(b.root) + QStringLiteral("\r\n\r\n");
    txt_first_view->setPlainText(welcome);
    view_mode = 0;
}

void frmstorage::index_treeview()
{
    KeyedTree& t = tree();
    t.clear();
    QTreeWidgetItem* last = nullptr;
    for (const Branch& b : kBranches) last = t.addRoot(QLatin1String(b.root), QLatin1String(b.root), RootImage);
    t.ensureVisible(last);
    tablespaces_first = datafiles_first = controlfiles_first = redo_first = rollback_first = true;
}

void frmstorage::listBranch(const QString& root, QChar letter, const BranchFill& fill)
{
    KeyedTree& t = tree();
    QTreeWidgetItem* last = nullptr;
    for (const QString& child : fill.children) {
        last = t.addChild(root, child + letter, child, ChildImage);
        t.setData(last, child);
    }
    if (last) t.ensureVisible(last);
    mshf_up->fill(fill.grid);
}

void frmstorage::report(const QString& description)
{
    if (const std::optional<QString> text = failure_message(description)) messages().show(this, *text);
}

void frmstorage::TreeView_NodeClick(QTreeWidgetItem* node)
{
    std::optional<WaitCursor> wait(std::in_place);
    KeyedTree& t = tree();
    const int place = t.place(node);
    if (place == 0) return;
    const bool root = place <= 5;
    try {
        if (root) {
            const QString path = t.fullPath(node);
            mshf_up->hide();
            txt_wait->show();
            // The branch is emptied first, so each listing shows every object once.
            while (node->childCount() > 0) t.remove(node->child(0));
            try {
                if (path == u"Tablespaces") {
                    listBranch(path, u'a', list_tablespaces(conn()));
                    tablespaces_first = false;
                    view_mode = 1;
                    SSTab->setCurrentIndex(0);
                } else if (path == u"Datafiles") {
                    listBranch(path, u'b', list_datafiles(conn()));
                    datafiles_first = false;
                    view_mode = 2;
                    SSTab->setCurrentIndex(1);
                } else if (path == u"Controlfiles") {
                    const ControlFill f = list_control(conn());
                    mshf_cf->fill(f.files);
                    listBranch(path, u'c', f.sections);
                    controlfiles_first = false;
                    view_mode = 3;
                    SSTab->setCurrentIndex(2);
                    mshf_cf->show();
                } else if (path == u"Redo Logfile") {
                    const RedoFill f = list_redo(conn());
                    mshf_rl->fill(f.members);
                    listBranch(path, u'd', f.groups);
                    redo_first = false;
                    view_mode = 4;
                    SSTab->setCurrentIndex(3);
                    mshf_rl->show();
                } else {
                    const RollbackFill f = list_rollback(conn());
                    listBranch(path, u'e', f.segments);
                    for (size_t i = 0; i < 4; ++i) {
                        lbl_rs_c[i]->setText(f.counts.value(static_cast<int>(i)));
                        lbl_rs_w[i]->setText(f.shares.value(static_cast<int>(i)));
                    }
                    rollback_first = false;
                    view_mode = 5;
                    SSTab->setCurrentIndex(4);
                }
            } catch (const Error&) {
                // Nothing of a partial list stays for a row click to act on.
                while (node->childCount() > 0) t.remove(node->child(0));
                mshf_up->clearToTitles();
                view_mode = 0;
                txt_wait->hide();
                throw;
            }
            txt_wait->hide();
            mshf_up->show();
        } else {
            const QString name = t.data(node).toString();
            const QString parent = node->parent() ? node->parent()->text(0) : QString();
            if (parent == u"Tablespaces") {
                tablespace_node(name);
                SSTab->setCurrentIndex(0);
            } else if (parent == u"Datafiles") {
                const auto [id, tablespace] = datafile_lookup(conn(), name);
                mshf_df->fill(datafile_segments(conn(), id, tablespace));
                SSTab->setCurrentIndex(1);
                mshf_df->show();
            }
        }
        mshf_up->setVisible(view_mode != 0 || !root);
        if (view_mode != 0) mshf_up->show();
        SSTab->show();
        txt_first_view->hide();
        Form_Resize();
    } catch (const Error& e) {
        wait.reset();
        report(e.description());
    }
}

void frmstorage::tablespace_node(const QString& name)
{
    lbl_t_blue->show();
    lbl_t_white->show();
    mshf_tp->show();
    setText(lbl_t_2, name);
    const TablespaceDetail d = tablespace_detail(conn(), name);
    if (d.noFiles) {
        // A temporary tablespace keeps its files elsewhere.
        for (QLabel* l : {lbl_t_4, lbl_t_used_byte, lbl_t_free_byte, lbl_t_used_per, lbl_t_free_per}) setText(l, QString());
        setText(lbl_t_4, QStringLiteral("no data files"));
        used_per.clear();
        mshf_tp->fill(d.files);
        return;
    }
    setText(lbl_t_4, d.size);
    setText(lbl_t_used_byte, d.used);
    setText(lbl_t_free_byte, d.free);
    setText(lbl_t_used_per, d.usedPer);
    setText(lbl_t_free_per, d.freePer);
    used_per = d.usedShare;
    mshf_tp->fill(d.files);
}

void frmstorage::mshf_up_Click(int gridRow)
{
    const QString first = mshf_up->cell(gridRow, 0);
    // The hourglass shows on the grid alone.
    struct GridWait {
        QWidget* grid;
        explicit GridWait(QWidget* g) : grid(g) { grid->setCursor(Qt::WaitCursor); }
        ~GridWait() { grid->unsetCursor(); }
    } wait(mshf_up);
    try {
        switch (view_mode) {
        case 1:
            tablespace_node(first);
            SSTab->setCurrentIndex(0);
            break;
        case 2: SSTab->setCurrentIndex(1); break;
        case 3: SSTab->setCurrentIndex(2); break;
        case 4: SSTab->setCurrentIndex(3); break;
        default: SSTab->setCurrentIndex(4); break;
        }
        Form_Resize();
    } catch (const Error& e) {
        report(e.description());
    }
}

void frmstorage::resizeEvent(QResizeEvent* event)
{
    ToolWindow::resizeEvent(event);
    Form_Resize();
}

void frmstorage::Form_Resize()
{
    const double W = pixelsToTwips(width()), H = pixelsToTwips(height());
    const double w = W - pixelsToTwips(TreeView->width()) - 450;
    if (w <= 0 || H <= 1000) return;  // minimised: nothing to lay out
    if (txt_first_view->isVisible()) txt_first_view->resize(twipsToPixels(w), txt_first_view->height());
    txt_first_view->resize(txt_first_view->width(), twipsToPixels(H - pixelsToTwips(txt_first_view->y()) - 500));
    TreeView->resize(TreeView->width(), twipsToPixels(H - pixelsToTwips(TreeView->y()) - 500));
    SSTab->move(SSTab->x(), twipsToPixels(H - pixelsToTwips(SSTab->height()) - 500));
    const int up = std::max(1, SSTab->y() - twipsToPixels(100) - mshf_up->y());
    mshf_up->resize(twipsToPixels(w), up);
    txt_wait->resize(twipsToPixels(w), up);
    SSTab->resize(twipsToPixels(w), SSTab->height());
    mshf_up->setColumnWidthsTwips(upper_column_widths(view_mode, w));
    const double inner = pixelsToTwips(SSTab->width()) - 250;
    Label2->resize(twipsToPixels(inner), Label2->height());
    const double t = inner / 100;
    const std::optional<double> share = used_per.isEmpty() ? std::optional<double>(0) : used_share(used_per);
    if (share) {
        const double bar = roundHalfAway(*share * t, 0);
        lbl_t_blue->resize(twipsToPixels(bar), lbl_t_blue->height());
        lbl_t_white->setGeometry(lbl_t_blue->x() + twipsToPixels(bar), lbl_t_white->y(), twipsToPixels(inner - bar), lbl_t_white->height());
    }
    for (StorageGrid* g : {mshf_tp, mshf_df, mshf_cf, mshf_rl}) {
        g->resize(twipsToPixels(inner), g->height());
        g->setColumnWidthsTwips(tab_column_widths(g->objectName().toLatin1().constData(), t));
    }
}

}  // namespace sirol::storage
