#pragma once

#include <array>
#include <memory>

#include <QByteArray>
#include <QString>

#include "shell/tool_window.h"
#include "sqltool/plan_layout.h"
#include "sqltool/schema_tree.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QToolButton;
class QTreeWidget;

namespace sirol {
class KeyedTree;
}

namespace sirol::sqltool {

class ResultGrid;
class TabStrip;

// The SQL tool: ten editor tabs, each with its result grid and plan tree,
// the schema and reference tree on the left, all on one session.
class frmplan : public shell::ToolWindow {
    Q_OBJECT
public:
    frmplan();
    ~frmplan() override;

    // The models behind TV, the grids and the plan trees.
    KeyedTree& tree() { return *tv_; }
    ResultGrid& grid(int tab) { return *grids_.at(static_cast<size_t>(tab)); }
    KeyedTree& planTree(int tab) { return *planTrees_.at(static_cast<size_t>(tab)); }

    // Window state, as the window shows it.
    bool splitterMoving() const { return splitter_moving; }
    bool inTransaction(int tab) const { return tab_in_transaction.at(static_cast<size_t>(tab)); }
    QString connUser() const { return conn_user; }
    QString connService() const { return conn_service; }
    // One per schema category: its objects have been listed for the schema
    // chosen last.
    bool loaded(SchemaCategory category) const { return loaded_[static_cast<size_t>(category)]; }
    const PlanLayout& layoutTwips() const { return layout_; }

    int currentTab() const;

    // Layout (twips).
    void Form_Resize();
    void SizeControls(int x);
    void hSizeControls(int tab, int y);
    void imgSplitter_MouseDown();
    void imgSplitter_MouseMove(int x);
    void imgSplitter_MouseUp();
    void imgSplitterw_MouseDown();
    void imgSplitterw_MouseMove(int y);
    void imgSplitterw_MouseUp();

    // True when the key is consumed.
    bool richtxt_KeyDown(int index, int key, Qt::KeyboardModifiers shift);
    void msh_MouseDown(int index, const QModelIndex& cell);

    // The schema tree and the reference tool tips. TV_Click works on the
    // selected node; x and y of TV_MouseMove are in the tree's viewport.
    void TV_Click();
    void cmschema_Click();
    void TV_MouseMove(Qt::MouseButtons button, Qt::KeyboardModifiers shift, int x, int y);

    void cmd_open_Click();
    void cmd_store_Click();
    void cmd_output_Click();
    void cmd_commit_Click();
    void cmd_rollback_Click();
    void cmddata_Click();
    void cmdplan_Click();

    // The closing questions; the SQL tool never stays open.
    bool queryClose() override;

protected:
    void Form_Load() override;
    void Form_Activate() override;

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void endTabTransaction(const QString& question, bool commit);
    void build();
    void buildTab(int i);
    void applyLayout();
    void applyWidths(int tab);
    QSize outerSize() const;
    void finishRun(int t, std::int64_t t0);
    bool saveEditor(int t, bool askAgainOnFailure);
    void addSchemaCategories();
    void listCategory(SchemaCategory category);

    // Controls.
    QComboBox* cmschema = nullptr;
    QTreeWidget* TV = nullptr;
    QWidget* imgSplitter = nullptr;
    QWidget* picSplitter = nullptr;
    QToolButton* cmd_open = nullptr;
    QToolButton* cmd_store = nullptr;
    QToolButton* cmd_output = nullptr;
    QToolButton* cmd_commit = nullptr;
    QToolButton* cmd_rollback = nullptr;
    QToolButton* cmddata = nullptr;
    QToolButton* cmdplan = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txt_limit = nullptr;
    TabStrip* SSTab1 = nullptr;
    std::array<QPlainTextEdit*, kTabCount> richtxt{};
    std::array<QWidget*, kTabCount> imgSplitterw{};
    std::array<QWidget*, kTabCount> picSplitterw{};
    std::array<TabStrip*, kTabCount> SSTab2{};
    std::array<QTableView*, kTabCount> msh{};
    std::array<QLineEdit*, kTabCount> txt_temp{};
    std::array<QTreeWidget*, kTabCount> TreeView{};


    bool splitter_moving = false;
    std::array<bool, kTabCount> tab_in_transaction{};
    QString conn_user, conn_service;
    std::array<bool, kSchemaCategoryCount> loaded_{};
    QString lastFileName_;  // the name last used in the window's file dialog
    PlanLayout layout_ = design_layout();
    std::unique_ptr<KeyedTree> tv_;
    std::array<ResultGrid*, kTabCount> grids_{};
    std::array<std::unique_ptr<KeyedTree>, kTabCount> planTrees_;
    // The encoding each tab's SQL file was read in; it is saved back in it.
    std::array<QByteArray, kTabCount> fileEncoding_{};
};

}  // namespace sirol::sqltool
