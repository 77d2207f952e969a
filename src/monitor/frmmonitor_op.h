#pragma once

// The instance monitor's options dialog with its trace-package help dialog
// and its report-folder dialog. The options dialog is loaded once, hidden,
// by the monitor's first load and stays for the run; the monitor reads its
// trace list and chosen trace level live.

#include <array>
#include <functional>

#include <QDialog>

#include "monitor/monitor_settings.h"
#include "monitor/monitor_state.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QTreeView;

namespace sirol::monitor {

class frmmonitor_op : public QDialog, public OptionsLive {
    Q_OBJECT
public:
    // The loaded dialog, loading it (hidden) when it is not loaded.
    static frmmonitor_op* load(QWidget* parent);
    static frmmonitor_op* instance();  // null when not loaded
    static void unloadForTests();

    // What the dialog asks of the monitor window while it is loaded.
    std::function<bool()> viewCheck;     // true while monitoring stands still
    std::function<void()> onOk;          // the monitor reloads its options

    // Reads the candidate list again from the monitor's session: at every
    // load of the monitor after the first. Trace-list entries of sessions no
    // longer there are dropped.
    void refreshSessions();

    QStringList traceEntries() const override;
    TraceLevel chosenLevel() const override;
    int traceCount() const;

    QTabWidget* SSTab = nullptr;
    QPushButton* cmd_ok = nullptr;
    QPushButton* cmd_cancel = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label9 = nullptr;
    QCheckBox* chk_view_all = nullptr;
    std::array<QCheckBox*, 6> chk_view{};
    QRadioButton* op_beep_on = nullptr;
    QRadioButton* op_beep_off = nullptr;
    QRadioButton* op_t_on = nullptr;
    QRadioButton* op_t_off = nullptr;
    QGroupBox* frm_trace_level = nullptr;
    std::array<QRadioButton*, 4> chk_trace{};  // lib, dic, buffer, redo
    std::array<QLineEdit*, 4> txt_trace{};
    QGroupBox* frm_session = nullptr;
    QListWidget* lst_session_before = nullptr;
    QListWidget* lst_session_after = nullptr;
    QTimer* time_ts_level = nullptr;
    QGroupBox* Report = nullptr;
    QLabel* Label20 = nullptr;
    QRadioButton* op_r_on = nullptr;
    QRadioButton* op_r_off = nullptr;
    QLineEdit* dir_txt = nullptr;
    QPushButton* cmd_dir = nullptr;

public slots:
    void cmd_ok_Click();
    void cmd_cancel_Click();
    void cmd_dir_Click();
    void time_ts_level_Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit frmmonitor_op(QWidget* parent);
    void Form_Load();
    void Form_Activate();
    void applyTrace();
    // Fills the candidate list; false when the query failed (the message
    // and the login have been asked for).
    bool fillSessions(QStringList* listed);
    void moveSelected(QListWidget* from, QListWidget* to);
    void candidateDoubleClick();
};

// The trace-package help dialog, loaded at each showing.
class frmmonitor_op_help : public QDialog {
    Q_OBJECT
public:
    explicit frmmonitor_op_help(QWidget* parent = nullptr);
    QCheckBox* chk_session = nullptr;
    QPushButton* cmd_close = nullptr;

public slots:
    void cmd_close_Click();
};

// The report-folder dialog: the mounted volumes above a folder tree.
class ReportFolderDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportFolderDialog(QWidget* parent = nullptr);
    QComboBox* drvDriver = nullptr;
    QTreeView* dirFolder = nullptr;
    QPushButton* cmd_ok = nullptr;
    QPushButton* cmd_cancel = nullptr;
    QString currentPath() const;

public slots:
    void cmd_ok_Click();
    void drvDriver_Change();

private:
    void setFolder(const QString& path);
    QFileSystemModel* model_ = nullptr;
};

// The nearest folder of path that exists ("/" at worst).
QString nearestExistingFolder(const QString& path);

}  // namespace sirol::monitor
