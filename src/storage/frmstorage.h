#pragma once

#include <array>
#include <memory>

#include <QString>
#include <QTableWidget>

#include "shell/tool_window.h"
#include "storage/storage_logic.h"

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace sirol {
class KeyedTree;
}

namespace sirol::storage {

// A grid whose title row and first column stay in place when it scrolls:
// the titles stand in the column header, column 0 in the row header, the
// title of column 0 in the corner. Rows and columns count as the grid's
// own, row 0 being the titles.
class StorageGrid : public QTableWidget {
    Q_OBJECT
public:
    StorageGrid(QWidget* parent, const QString& name, const QString& caption);
    void fill(const GridFill& g);
    void clearToTitles();  // the title row alone
    QString cell(int row, int col) const;
    int gridRows() const { return rowCount() + 1; }
    int gridColumns() const { return columnCount() + 1; }
    bool merged(int row) const;  // columns 2 on shown as one
    void setColumnWidthsTwips(const std::vector<int>& widths);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* corner_;
    QStringList titles_;
};

// Storage management: the storage tree of five branches, the list of the
// branch clicked last and a tab per branch for an object's detail.
class frmstorage : public shell::ToolWindow {
    Q_OBJECT
public:
    frmstorage();
    ~frmstorage() override;

    QTreeWidget* TreeView = nullptr;
    StorageGrid* mshf_up = nullptr;
    QPlainTextEdit* txt_first_view = nullptr;
    QPlainTextEdit* txt_wait = nullptr;
    QTabWidget* SSTab = nullptr;
    // Tab 0: the tablespace detail.
    QLabel* lbl_t_2 = nullptr;
    QLabel* lbl_t_4 = nullptr;
    QLabel* lbl_t_blue = nullptr;
    QLabel* lbl_t_white = nullptr;
    QLabel* lbl_t_used_byte = nullptr;
    QLabel* lbl_t_used_per = nullptr;
    QLabel* lbl_t_free_byte = nullptr;
    QLabel* lbl_t_free_per = nullptr;
    StorageGrid* mshf_tp = nullptr;
    StorageGrid* mshf_df = nullptr;
    StorageGrid* mshf_cf = nullptr;
    StorageGrid* mshf_rl = nullptr;
    QLabel* Label2 = nullptr;
    std::array<QLabel*, 4> lbl_rs_c{};
    std::array<QLabel*, 4> lbl_rs_w{};

    int view_mode = 0;
    QString used_per;
    bool tablespaces_first = true, datafiles_first = true, controlfiles_first = true, redo_first = true, rollback_first = true;

    KeyedTree& tree() { return *tree_; }

    void TreeView_NodeClick(QTreeWidgetItem* node);
    void mshf_up_Click(int gridRow);
    void Form_Resize();

protected:
    void Form_Load() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    db::Connection& conn();
    void index_treeview();
    void listBranch(const QString& root, QChar letter, const BranchFill& fill);
    void tablespace_node(const QString& name);
    void report(const QString& description);
    QWidget* tab(int index);

    std::unique_ptr<KeyedTree> tree_;
};

}  // namespace sirol::storage
