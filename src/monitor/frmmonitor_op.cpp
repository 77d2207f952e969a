#include "monitor/frmmonitor_op.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "common/db/session.h"
#include "common/numeric_filter.h"
#include "common/services.h"
#include "monitor/sample_cycle.h"
#include "platform/settings.h"
#include "shell/frmlogin.h"
#include "shell/shared_state.h"

namespace sirol::monitor {

namespace {

QPointer<frmmonitor_op>& loaded()
{
    static QPointer<frmmonitor_op> d;
    return d;
}

template <class W>
W* named(W* w, const QString& name, const QString& accessible)
{
    w->setObjectName(name);
    w->setAccessibleName(accessible);
    return w;
}

const char* const kViewCaptions[6] = {"Shared Pool Size Free Memory", "Library Cache Hit Ratio", "Dictionary Cache Hit Ratio",
                                      "Buffer Cache Hit Ratio", "Redo Buffer Allocation Retries Hit Ratio", "Active Transactions"};
const char* const kLevelNames[4] = {"chk_trace_lib", "chk_trace_dic", "chk_trace_buffer", "chk_trace_redo"};
const char* const kLevelDefaults[4] = {"(99%)", "(90%)", "(90%)", "(01%)"};
const QString kWarning = QStringLiteral("주의 : 모니터링 시작하기 전에 체크하십시오");

// A frame of two option buttons side by side: On and Off.
QGroupBox* onOffFrame(const QString& name, const QString& caption, QRadioButton*& on, const QString& onName, const QString& onText,
                      QRadioButton*& off, const QString& offName, const QString& offText)
{
    auto* frame = named(new QGroupBox(caption), name, caption);
    auto* row = new QHBoxLayout(frame);
    on = named(new QRadioButton(onText), onName, onText);
    off = named(new QRadioButton(offText), offName, offText);
    row->addWidget(on);
    row->addWidget(off);
    return frame;
}

// The confirm and cancel buttons at a dialog's foot, to the right.
QHBoxLayout* okCancelRow(QPushButton*& ok, QPushButton*& cancel)
{
    auto* buttons = new QHBoxLayout;
    ok = named(new QPushButton(QStringLiteral("확 인")), QStringLiteral("cmd_ok"), QStringLiteral("확 인"));
    cancel = named(new QPushButton(QStringLiteral("취 소")), QStringLiteral("cmd_cancel"), QStringLiteral("취 소"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

void askLogin(QWidget* parent)
{
    shell::state().login_target = shell::login_tool_code(shell::Tool::Monitor);
    shell::show_login(parent);
}

}  // namespace

frmmonitor_op* frmmonitor_op::instance() { return loaded().data(); }

frmmonitor_op* frmmonitor_op::load(QWidget* parent)
{
    if (!loaded()) {
        auto* d = new frmmonitor_op(parent);
        loaded() = d;
        // The run ends with the application; the dialog goes with it.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, d, &QObject::deleteLater);
        d->Form_Load();
    }
    return loaded().data();
}

void frmmonitor_op::unloadForTests() { delete loaded().data(); }

frmmonitor_op::frmmonitor_op(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmmonitor_op"));
    setWindowTitle(QStringLiteral("Instance Monitor Options"));
    setAccessibleName(windowTitle());
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    SSTab = named(new QTabWidget, QStringLiteral("SSTab"), QStringLiteral("Options"));
    outer->addWidget(SSTab);

    // View
    auto* view = new QWidget;
    auto* viewLayout = new QVBoxLayout(view);
    Frame1 = named(new QGroupBox(QStringLiteral("Monitoring View Check")), QStringLiteral("Frame1"), QStringLiteral("Monitoring View Check"));
    auto* grid = new QGridLayout(Frame1);
    Label9 = named(new QLabel(kWarning), QStringLiteral("Label9"), kWarning);
    grid->addWidget(Label9, 0, 0, 1, 2);
    chk_view_all = named(new QCheckBox(QStringLiteral("All")), QStringLiteral("chk_view_all"), QStringLiteral("All"));
    grid->addWidget(chk_view_all, 1, 1);
    for (int i = 0; i < 6; ++i) {
        auto* caption = new QLabel(QString::fromLatin1(kViewCaptions[i]));
        chk_view[static_cast<size_t>(i)] = named(new QCheckBox(QStringLiteral("Enable")), QStringLiteral("chk_view_%1").arg(i),
                                                 QString::fromLatin1(kViewCaptions[i]));
        caption->setBuddy(chk_view[static_cast<size_t>(i)]);
        grid->addWidget(caption, i + 2, 0);
        grid->addWidget(chk_view[static_cast<size_t>(i)], i + 2, 1);
    }
    viewLayout->addWidget(Frame1);
    viewLayout->addWidget(onOffFrame(QStringLiteral("Frame2"), QStringLiteral("Beep"), op_beep_on, QStringLiteral("op_beep_on"),
                                     QStringLiteral("Beep On"), op_beep_off, QStringLiteral("op_beep_off"), QStringLiteral("Beep Off")));
    viewLayout->addStretch();
    SSTab->addTab(view, QStringLiteral(" View "));

    // Trace & Session
    auto* trace = new QWidget;
    auto* traceLayout = new QVBoxLayout(trace);
    traceLayout->addWidget(onOffFrame(QStringLiteral("frm_trace"), QStringLiteral("Trace"), op_t_on, QStringLiteral("op_t_on"),
                                      QStringLiteral("Trace On"), op_t_off, QStringLiteral("op_t_off"), QStringLiteral("Trace Off")));
    frm_trace_level = named(new QGroupBox(QStringLiteral("Level")), QStringLiteral("frm_trace_level"), QStringLiteral("Level"));
    auto* levels = new QGridLayout(frm_trace_level);
    for (int i = 0; i < 4; ++i) {
        const auto k = static_cast<size_t>(i);
        const QString caption = QString::fromLatin1(kViewCaptions[i + 1]);
        chk_trace[k] = named(new QRadioButton(caption), QString::fromLatin1(kLevelNames[i]), caption);
        txt_trace[k] = named(new QLineEdit, thresholdKeys()[k], caption + QStringLiteral(" threshold"));
        txt_trace[k]->setMaxLength(2);
        txt_trace[k]->setAlignment(Qt::AlignRight);
        txt_trace[k]->setFixedWidth(32);
        installNumericFilter(txt_trace[k]);
        levels->addWidget(chk_trace[k], i, 0);
        levels->addWidget(txt_trace[k], i, 1);
        levels->addWidget(new QLabel(i == 3 ? QStringLiteral("% 이상") : QStringLiteral("% 이하")), i, 2);
        levels->addWidget(new QLabel(QString::fromLatin1(kLevelDefaults[i])), i, 3);
    }
    traceLayout->addWidget(frm_trace_level);
    frm_session = named(new QGroupBox(QStringLiteral("Session")), QStringLiteral("frm_session"), QStringLiteral("Session"));
    auto* sessions = new QGridLayout(frm_session);
    auto* beforeCaption = new QLabel(QStringLiteral("sid, serial#, username"));
    auto* afterCaption = new QLabel(QStringLiteral("Trace Session"));
    lst_session_before = named(new QListWidget, QStringLiteral("lst_session_before"), beforeCaption->text());
    lst_session_after = named(new QListWidget, QStringLiteral("lst_session_after"), afterCaption->text());
    beforeCaption->setBuddy(lst_session_before);
    afterCaption->setBuddy(lst_session_after);
    sessions->addWidget(beforeCaption, 0, 0);
    sessions->addWidget(afterCaption, 0, 2);
    sessions->addWidget(lst_session_before, 1, 0);
    auto* arrow = new QLabel(QStringLiteral("⇄"));
    arrow->setAlignment(Qt::AlignCenter);
    sessions->addWidget(arrow, 1, 1);
    sessions->addWidget(lst_session_after, 1, 2);
    lst_session_before->viewport()->installEventFilter(this);
    lst_session_after->viewport()->installEventFilter(this);
    traceLayout->addWidget(frm_session);
    SSTab->addTab(trace, QStringLiteral(" Trace && Session "));

    // History Report
    auto* report = new QWidget;
    auto* reportLayout = new QVBoxLayout(report);
    Label20 = named(new QLabel(kWarning), QStringLiteral("Label20"), kWarning);
    reportLayout->addWidget(Label20);
    Report = onOffFrame(QStringLiteral("Report"), QStringLiteral("Report"), op_r_on, QStringLiteral("op_r_on"), QStringLiteral("Report On"),
                        op_r_off, QStringLiteral("op_r_off"), QStringLiteral("Report Off"));
    op_r_off->setChecked(true);
    reportLayout->addWidget(Report);
    auto* dirRow = new QHBoxLayout;
    auto* dirCaption = new QLabel(QStringLiteral("Directory Report"));
    dir_txt = named(new QLineEdit, QStringLiteral("dir_txt"), dirCaption->text());
    dirCaption->setBuddy(dir_txt);
    cmd_dir = named(new QPushButton, QStringLiteral("cmd_dir"), QStringLiteral("Choose the report folder"));
    cmd_dir->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    dirRow->addWidget(dirCaption);
    dirRow->addWidget(dir_txt, 1);
    dirRow->addWidget(cmd_dir);
    reportLayout->addLayout(dirRow);
    reportLayout->addStretch();
    SSTab->addTab(report, QStringLiteral(" History Report "));

    outer->addLayout(okCancelRow(cmd_ok, cmd_cancel));

    time_ts_level = new QTimer(this);
    time_ts_level->setObjectName(QStringLiteral("time_ts_level"));
    time_ts_level->setInterval(1000);

    connect(cmd_ok, &QPushButton::clicked, this, &frmmonitor_op::cmd_ok_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &frmmonitor_op::cmd_cancel_Click);
    connect(cmd_dir, &QPushButton::clicked, this, &frmmonitor_op::cmd_dir_Click);
    connect(time_ts_level, &QTimer::timeout, this, &frmmonitor_op::time_ts_level_Timer);
    connect(chk_view_all, &QCheckBox::clicked, this, [this](bool on) {
        for (QCheckBox* c : chk_view) c->setChecked(on);
    });
    connect(op_t_on, &QRadioButton::toggled, this, [this] { applyTrace(); });
}

void frmmonitor_op::applyTrace()
{
    const bool on = op_t_on->isChecked();
    frm_trace_level->setEnabled(on);
    frm_session->setEnabled(on);
}

bool frmmonitor_op::fillSessions(QStringList* listed)
{
    auto& s = shell::state().session(shell::Tool::Monitor);
    try {
        if (!s.conn || !s.rs) throw db::DbError::ora(3114, QStringLiteral("not connected to ORACLE"));
        s.rs->open(kSessionsQuery, *s.conn);
        while (!s.rs->eof()) {
            const QString item = sessionItem(s.rs->value(0).toString(), s.rs->value(1).toString(), s.rs->value(2).toString());
            if (listed) *listed << item;
            if (!listed || lst_session_after->findItems(item, Qt::MatchExactly).isEmpty()) lst_session_before->addItem(item);
            s.rs->moveNext();
        }
        s.rs->close();
        return true;
    } catch (const std::exception&) {
        if (s.rs) s.rs->close();
        messages().show(parentWidget(), QStringLiteral("DBA 권한이 아닙니다! 다시 확인해주세요"));
        askLogin(parentWidget());
        return false;
    }
}

void frmmonitor_op::Form_Load()
{
    auto& store = settings();
    const MonitorOptions o = loadOptions(store);
    for (size_t i = 0; i < 6; ++i) chk_view[i]->setChecked(o.view[i]);
    (o.beepOff ? op_beep_off : op_beep_on)->setChecked(true);
    (o.traceOff ? op_t_off : op_t_on)->setChecked(true);
    applyTrace();
    chk_trace[static_cast<size_t>(o.level)]->setChecked(true);
    for (size_t i = 0; i < 4; ++i) txt_trace[i]->setText(o.thresholds[i]);
    fillSessions(nullptr);
    // The rest of the load holds even when the session list could not be read.
    if (store.read(kHelpSection, QStringLiteral("session_tip")).isEmpty())
        store.save(kHelpSection, QStringLiteral("session_tip"), QStringLiteral("True"));
    (o.reportOff ? op_r_off : op_r_on)->setChecked(true);
    time_ts_level->start();
}

void frmmonitor_op::refreshSessions()
{
    lst_session_before->clear();
    QStringList listed;
    if (!fillSessions(&listed)) return;
    for (int i = lst_session_after->count() - 1; i >= 0; --i) {
        const auto mine = parseSessionItem(lst_session_after->item(i)->text());
        bool live = false;
        for (const QString& item : listed) {
            const auto other = parseSessionItem(item);
            live = live || (mine && other && mine->sid == other->sid && mine->serial == other->serial);
        }
        if (!live) delete lst_session_after->takeItem(i);
    }
}

void frmmonitor_op::Form_Activate()
{
    const bool still = !viewCheck || viewCheck();
    Frame1->setEnabled(still);
    Report->setEnabled(still);
    const QString colour = still ? QStringLiteral("color: rgb(0,0,0);") : QStringLiteral("color: rgb(0,0,128);");
    Label9->setStyleSheet(colour);
    Label20->setStyleSheet(colour);
    if (op_t_off->isChecked()) {
        frm_trace_level->setEnabled(false);
        frm_session->setEnabled(false);
    }
    dir_txt->setText(settings().read(kOptionsSection, QStringLiteral("directory")));
}

void frmmonitor_op::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

void frmmonitor_op::closeEvent(QCloseEvent* event)
{
    // The close box acts as Cancel: the dialog and its lists stay.
    event->ignore();
    cmd_cancel_Click();
}

void frmmonitor_op::cmd_ok_Click()
{
    std::array<QString, 4> boxes;
    for (size_t i = 0; i < 4; ++i) boxes[i] = txt_trace[i]->text();
    if (const QString problem = thresholdProblem(boxes); !problem.isEmpty()) {
        messages().show(this, problem);
        return;
    }
    auto& store = settings();
    MonitorOptions o;
    for (size_t i = 0; i < 6; ++i) o.view[i] = chk_view[i]->isChecked();
    o.beepOff = op_beep_off->isChecked();
    o.traceOff = op_t_off->isChecked();
    o.level = chosenLevel();
    o.reportOff = loadOptions(store).reportOff;  // saved below, after the monitor has its options
    for (const QString& m : fillThresholdDefaults(boxes)) messages().show(this, m);
    for (size_t i = 0; i < 4; ++i) txt_trace[i]->setText(boxes[i]);
    o.thresholds = boxes;
    saveOptions(store, o);
    if (onOk) onOk();
    store.save(kOptionsSection, QStringLiteral("hr_trace"), op_r_off->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    hide();
    done(QDialog::Accepted);
}

void frmmonitor_op::cmd_cancel_Click()
{
    hide();
    done(QDialog::Rejected);
}

void frmmonitor_op::cmd_dir_Click()
{
    ReportFolderDialog d(this);
    d.exec();
    Form_Activate();
}

void frmmonitor_op::time_ts_level_Timer()
{
    for (size_t i = 0; i < 4; ++i) {
        const bool on = chk_view[i + 1]->isChecked();
        chk_trace[i]->setEnabled(on);
        txt_trace[i]->setEnabled(on);
    }
}

QStringList frmmonitor_op::traceEntries() const
{
    QStringList out;
    for (int i = 0; i < lst_session_after->count(); ++i) out << lst_session_after->item(i)->text();
    return out;
}

TraceLevel frmmonitor_op::chosenLevel() const
{
    for (size_t i = 0; i < 4; ++i)
        if (chk_trace[i]->isChecked()) return static_cast<TraceLevel>(i);
    return TraceLevel::Redo;
}

int frmmonitor_op::traceCount() const { return lst_session_after->count(); }

void frmmonitor_op::moveSelected(QListWidget* from, QListWidget* to)
{
    QListWidgetItem* item = from->currentItem();
    if (!item || !item->isSelected()) return;
    to->addItem(item->text());
    delete from->takeItem(from->row(item));
}

void frmmonitor_op::candidateDoubleClick()
{
    if (settings().read(kHelpSection, QStringLiteral("session_tip")) == QStringLiteral("True")) {
        frmmonitor_op_help help(this);
        help.exec();
        Form_Activate();
    }
    moveSelected(lst_session_before, lst_session_after);
}

bool frmmonitor_op::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == lst_session_before->viewport()) {
            // The item under the pointer is selected by the first click.
            candidateDoubleClick();
            return true;
        }
        if (watched == lst_session_after->viewport()) {
            moveSelected(lst_session_after, lst_session_before);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

frmmonitor_op_help::frmmonitor_op_help(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmmonitor_op_help"));
    setWindowTitle(QStringLiteral("Sirol"));
    setAccessibleName(windowTitle());
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    auto add = [&](const QString& name, const QString& text) {
        auto* l = named(new QLabel(text), name, text);
        l->setWordWrap(name == u"Label1");
        layout->addWidget(l);
    };
    add(QStringLiteral("Label1"), QStringLiteral("이 옵션을 사용하려면은 오라클 서버에 prvtutil.plb script  설치 되여져 있어야 합니다. "
                                                 "만약 설치를 안되여있으면은  다음 절차에 따라 오라클 서버에 설치하십시오."));
    add(QStringLiteral("Label2_7"), QStringLiteral("1. sqlplus.exe [실행]"));
    // No password of any account is printed here.
    add(QStringLiteral("Label2_0"), QStringLiteral("2. connect sys/<password> [접속]"));
    add(QStringLiteral("Label2_1"), QStringLiteral("3. UNIX O.S 경우"));
    add(QStringLiteral("Label2_2"), QStringLiteral("- $ORACLE_HOME/rdbms/admin/prvtutil.plb"));
    add(QStringLiteral("Label2_5"), QStringLiteral("SQL >@ oracle/rdbms/admin/prvtutil.plb; [예제실행]"));
    add(QStringLiteral("Label2_3"), QStringLiteral("NT   O.S 경우"));
    add(QStringLiteral("Label2_4"), QStringLiteral("- %ORACLE_HOME%\\rdbms\\admin\\prvtutil.plb"));
    add(QStringLiteral("Label2_6"), QStringLiteral("SQL >@ C:\\oracle\\ora81\\rdbms\\admin\\prvtutil.plb;          [예제실행]"));
    add(QStringLiteral("Label2_8"), QStringLiteral("설치가 안되여있으면은 Session 추적을 할수 없습니다."));
    add(QStringLiteral("Label3"), QStringLiteral("단 Oracle 9i 는 제외"));
    chk_session = named(new QCheckBox(QStringLiteral("다음부터 이창을 뛰우지 않음.")), QStringLiteral("chk_session"),
                        QStringLiteral("다음부터 이창을 뛰우지 않음."));
    layout->addWidget(chk_session);
    cmd_close = named(new QPushButton(QStringLiteral("닫  기")), QStringLiteral("cmd_close"), QStringLiteral("닫  기"));
    layout->addWidget(cmd_close, 0, Qt::AlignRight);
    connect(cmd_close, &QPushButton::clicked, this, &frmmonitor_op_help::cmd_close_Click);
}

void frmmonitor_op_help::cmd_close_Click()
{
    if (chk_session->isChecked()) settings().save(kHelpSection, QStringLiteral("session_tip"), QStringLiteral("False"));
    accept();
}

QString nearestExistingFolder(const QString& path)
{
    QString p = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (p.isEmpty()) return QDir::homePath();
    while (!QFileInfo(p).isDir()) {
        const QString up = QFileInfo(p).absolutePath();
        if (up == p) return QStringLiteral("/");
        p = up;
    }
    return QFileInfo(p).absoluteFilePath();
}

ReportFolderDialog::ReportFolderDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmmonotor_op_dir"));
    setWindowTitle(QStringLiteral("Directory Report"));
    setAccessibleName(windowTitle());
    resize(420, 420);
    auto* layout = new QVBoxLayout(this);
    drvDriver = named(new QComboBox, QStringLiteral("drvDriver"), QStringLiteral("Volume"));
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady()) drvDriver->addItem(v.rootPath());
    layout->addWidget(drvDriver);
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QStringLiteral("/"));
    dirFolder = named(new QTreeView, QStringLiteral("dirFolder"), QStringLiteral("Folder"));
    dirFolder->setModel(model_);
    for (int c = 1; c < model_->columnCount(); ++c) dirFolder->hideColumn(c);
    dirFolder->header()->hide();
    layout->addWidget(dirFolder, 1);
    layout->addLayout(okCancelRow(cmd_ok, cmd_cancel));
    connect(cmd_ok, &QPushButton::clicked, this, &ReportFolderDialog::cmd_ok_Click);
    connect(cmd_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A saved folder that is gone opens at its nearest existing parent.
    const QString folder = nearestExistingFolder(settings().read(kOptionsSection, QStringLiteral("directory")));
    setFolder(folder);
    const int drive = drvDriver->findText(QStorageInfo(folder).rootPath());
    if (drive >= 0) drvDriver->setCurrentIndex(drive);
    connect(drvDriver, &QComboBox::activated, this, &ReportFolderDialog::drvDriver_Change);
}

void ReportFolderDialog::setFolder(const QString& path)
{
    const QModelIndex at = model_->index(path);
    dirFolder->setCurrentIndex(at);
    dirFolder->scrollTo(at);
    dirFolder->expand(at);
}

QString ReportFolderDialog::currentPath() const
{
    const QModelIndex at = dirFolder->currentIndex();
    return at.isValid() ? model_->filePath(at) : QString();
}

void ReportFolderDialog::drvDriver_Change()
{
    const QString root = drvDriver->currentText();
    if (!QFileInfo(root).isReadable()) {
        messages().show(this, QStringLiteral("The volume %1 cannot be read.").arg(root));
        return;
    }
    setFolder(root);
}

void ReportFolderDialog::cmd_ok_Click()
{
    const QString path = currentPath();
    if (!path.isEmpty()) settings().save(kOptionsSection, QStringLiteral("directory"), QDir::toNativeSeparators(path));
    accept();
}

}  // namespace sirol::monitor
