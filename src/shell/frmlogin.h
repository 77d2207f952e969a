#pragma once

#include <QDialog>
#include <QList>

#include "shell/login/history.h"
#include "shell/main_dbconnect.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace sirol::shell {

// The login dialog. Every tool window gets its session through it: OK saves
// the login and runs the connect step of the tool login_target names.
class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* parent = nullptr);
    ~frmLogin() override;

    // The loaded dialog, or null when it is not loaded.
    static frmLogin* instance();
    // Loads it (without showing) when it is not loaded.
    static frmLogin* load(QWidget* parent);

    QComboBox* txtService = nullptr;
    QLineEdit* txtUser = nullptr;
    QLineEdit* txtPw = nullptr;
    QCheckBox* ch_save = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QTableWidget* msh_history = nullptr;
    QLabel* Label1_0 = nullptr;  // the DBA caution
    QLabel* lblLabels[4] = {};

    int history_rows() const { return history_rows_; }
    LoginFields fields() const;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void msh_history_Click(int row);
    void lblLabels_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void load_service_names();
    void load_history();

    QList<HistoryEntry> history_;
    int history_rows_ = 2;
};

// Shows the login dialog modally for login_target, loading it first when it
// is not loaded. A showing asked for while the dialog is already up waits
// until that one has returned.
void show_login(QWidget* parent);

// The web address as the site labels show it.
QString site_text();

// The login fields as typed in the loaded dialog (empty when not loaded);
// tool windows read them while they open.
LoginFields current_login();

}  // namespace sirol::shell
