#pragma once

// The backup tool's window: the export utility, SQL-script and sam-file modes
// with their scope and option frames, the log box and the Start command.

#include <QString>

#include "backup/shared_controls.h"
#include "backup/window_parts.h"
#include "shell/tool_window.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QToolButton;

namespace sirol::backup {

class frmbackup : public shell::ToolWindow, public controls::TopRow, public controls::UtilityRows {
    Q_OBJECT
public:
    frmbackup();

    // The top row's and the utility options' controls are the bases' members.
    QTextEdit* txt_log;

    QGroupBox *exp_scope, *exp_options, *sql_scope, *sql_options, *sam_options;
    QRadioButton *op_exp_full, *op_exp_owner, *op_exp_tables;
    QComboBox* cb_full;
    QListWidget *lst_owner, *lst_table;

    QCheckBox *op_exp_compress, *op_exp_grants, *op_exp_indexes, *op_exp_direct, *op_exp_triggers, *op_exp_rows,
        *op_exp_consistent, *op_exp_constraints, *op_exp_statistics;
    QRadioButton *op_exp_estimate, *op_exp_compute;

    QComboBox* cmschema;
    QListWidget *lst_sql_table, *lst_sql_columns;
    QPlainTextEdit* txt_sql_where;

    QCheckBox *op_sql_schema, *op_sql_commit, *op_sql_feedback;
    QLineEdit *txt_op_sql_commit, *txt_op_sql_feedback;

    QComboBox* cb_fs;
    QCheckBox *op_sam_header, *op_sam_feedback;
    QLineEdit* txt_op_sam_feedback;

    QString sel_schema, sel_table;

    Mode mode() const;

protected:
    void Form_Load() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void setMode(Mode mode);
    void setScope();
    void cmschema_Click();
    void lst_sql_table_Click();
    void cmd_start_Click();
    void cmd_exp_file_Click();
    void cmd_op_exp_log_Click();
    void run_exp();
    void export_sql_script();
    void export_sam_file();
};

}  // namespace sirol::backup
