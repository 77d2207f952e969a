#pragma once

#include <memory>

#include <QString>

#include "shell/tool_window.h"
#include "storage/index_logic.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;

namespace sirol {
class KeyedTree;
}

namespace sirol::storage {

// Index management: the index tree of the users, and for the index clicked
// its information, key columns, space usage and wasted space, with the four
// maintenance statements.
class frmindex : public shell::ToolWindow {
    Q_OBJECT
public:
    frmindex();
    ~frmindex() override;

    // Controls.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QRadioButton* op_account_open = nullptr;
    QRadioButton* op_account_all = nullptr;
    QPushButton* cmd_refresh = nullptr;
    QTreeWidget* TreeView = nullptr;
    QGroupBox* frm_im = nullptr;
    QTableWidget* msh_im = nullptr;
    QGroupBox* frm_tc = nullptr;
    QTableWidget* msh_tc = nullptr;
    QGroupBox* frm_u = nullptr;
    QLabel* lbl_blue = nullptr;
    QLabel* lbl_brown = nullptr;
    QLabel* lbl_white = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* lbl_used_blocks = nullptr;
    QLabel* lbl_free_blocks = nullptr;
    QLabel* lbl_free = nullptr;
    QLabel* lbl_unused_blocks = nullptr;
    QLabel* lbl_total_blocks = nullptr;
    QLabel* lbl_total_bytes = nullptr;
    QLabel* lbl_wastage = nullptr;
    QGroupBox* frm_tuning = nullptr;
    QRadioButton* op_t_no = nullptr;
    QRadioButton* op_t_rebuild = nullptr;
    QRadioButton* op_t_coalesce = nullptr;
    QRadioButton* op_t_allocate = nullptr;
    QRadioButton* op_t_deallocate = nullptr;
    QPlainTextEdit* txt_tuning = nullptr;
    QCheckBox* chk_imformation = nullptr;
    QCheckBox* chk_usage = nullptr;
    QPushButton* cmd_tuning = nullptr;

    // Window state.
    QString sel_owner, sel_index, sel_table, sel_tablespace;
    BarFractions bar;

    KeyedTree& tree() { return *tree_; }

    // Handlers.
    void cmd_refresh_Click();
    void TreeView_Click();
    void cmd_tuning_Click();
    void index_management();
    void Form_Resize();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    db::Connection& conn();
    void index_treeview();
    void index_imformation();
    void msh_im_init();
    void msh_tc_init();
    void index_usage();
    void wasted_space_step();
    void clearInformation();
    void clearFigures();
    void setBarVisible(bool visible);
    void tuningOption(Tuning option, QRadioButton* button);
    void collapseTuning();
    void expandTuning();

    std::unique_ptr<KeyedTree> tree_;
};

}  // namespace sirol::storage
