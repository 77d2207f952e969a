#pragma once

// The recovery tool's window: the import utility, SQL-script and sam-file
// modes, the user and table grids of the import scope, the log box and the
// Start command.

#include <QString>

#include "backup/shared_controls.h"
#include "backup/window_parts.h"
#include "shell/tool_window.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTextEdit;
class QToolButton;

namespace sirol::backup {

class EditGrid;

class frmrecovery : public shell::ToolWindow, public controls::TopRow, public controls::UtilityRows {
    Q_OBJECT
public:
    frmrecovery();

    // The top row's and the utility options' controls are the bases' members.
    QTextEdit* txt_log;

    QGroupBox *exp_scope, *exp_options, *sql_scope, *sql_options, *sam_options;
    QRadioButton *op_exp_full, *op_exp_owner;
    QCheckBox *chk_exp_owner, *chk_exp_tables;
    QPushButton *cmd_owner_plus, *cmd_owner_minus, *cmd_tables_plus, *cmd_tables_minus;
    QTableWidget *msh_owner, *msh_tables;
    QLineEdit *txt_temp, *txt_temp_1;
    EditGrid *owner_grid, *table_grid;

    QCheckBox *op_exp_Ignore, *op_exp_grants, *op_exp_indexes, *op_exp_commit, *op_exp_rows, *op_exp_constraints,
        *op_exp_SkipUnusableIndexes, *op_exp_Inctype;
    QRadioButton *op_exp_system, *op_exp_restore;

    QComboBox* cmschema;
    QListWidget *lst_sql_table, *lst_sql_columns;

    QComboBox* cb_fs;
    QCheckBox *op_sam_feedback, *op_sam_commit;
    QLineEdit *txt_op_sam_feedback, *txt_op_saml_commit;

    QString sel_schema, sel_table;

    Mode mode() const;
    int owner_rows() const;
    int table_rows() const;

protected:
    void Form_Load() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void setMode(Mode mode);
    void cmschema_Click();
    void lst_sql_table_Click();
    void cmd_start_Click();
    void cmd_exp_file_Click();
    void cmd_op_exp_log_Click();
    void run_imp();
    void run_sql_script();
    void import_sam_file();
};

}  // namespace sirol::backup
