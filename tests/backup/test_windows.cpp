// The backup and recovery windows on the demo instance: start state, modes,
// toggles, lists, grids and the Start commands, driven by clicks and keys.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>

#include "backup/edit_grid.h"
#include "backup/frmbackup.h"
#include "backup/frmrecovery.h"
#include "backup_fixture.h"
#include "common/twips.h"

namespace sirol::test {
namespace {

using backup::frmbackup;
using backup::frmrecovery;
using BackupWindow = BackupWindowTest;
using RecoveryWindow = BackupWindowTest;

TEST_F(BackupWindow, OpensInExpModeAndSwitchesModesAndOptions)
{
    openSession(shell::Tool::Backup);
    auto* w = open<frmbackup>();
    EXPECT_TRUE(w->op_choice_exp->isChecked());
    EXPECT_TRUE(w->exp_scope->isVisible() && w->exp_options->isVisible());
    EXPECT_FALSE(w->sql_scope->isVisible() || w->sql_options->isVisible() || w->sam_options->isVisible());
    EXPECT_EQ(w->cmschema->currentText(), "SCOTT");
    EXPECT_TRUE(items(w->lst_owner).contains("SYSTEM"));
    EXPECT_TRUE(items(w->lst_owner).contains("SCOTT"));
    EXPECT_TRUE(items(w->lst_table).contains("EMP"));
    EXPECT_EQ(items(w->lst_sql_table), items(w->lst_table));
    EXPECT_TRUE(w->op_exp_owner->isChecked());
    EXPECT_FALSE(w->lst_table->isEnabled());
    EXPECT_FALSE(w->cb_full->isEnabled());
    EXPECT_EQ(w->cb_full->currentText(), "NONE");
    EXPECT_EQ(w->cb_fs->currentText(), "semicolon {;}");
    EXPECT_FALSE(w->txt_op_exp_buffer->isEnabled());
    EXPECT_EQ(w->txt_op_exp_buffer->text(), "4096");
    EXPECT_EQ(w->txt_op_exp_feedback->text(), "100");
    EXPECT_TRUE(w->txt_op_exp_log->isEnabled());
    EXPECT_FALSE(w->cmd_op_exp_log->isEnabled());

    click(w->op_exp_tables);
    EXPECT_TRUE(w->lst_table->isEnabled());
    EXPECT_FALSE(w->lst_owner->isEnabled());
    click(w->op_exp_full);
    EXPECT_TRUE(w->cb_full->isEnabled());
    EXPECT_FALSE(w->lst_table->isEnabled());
    click(w->op_exp_buffer);
    EXPECT_TRUE(w->txt_op_exp_buffer->isEnabled());
    click(w->op_exp_log);
    EXPECT_TRUE(w->cmd_op_exp_log->isEnabled());
    click(w->op_exp_statistics);
    EXPECT_TRUE(w->op_exp_compute->isEnabled());

    // A digits box takes digits only.
    w->txt_op_exp_buffer->setFocus();
    QTest::keyClick(w->txt_op_exp_buffer, Qt::Key_End);
    QTest::keyClicks(w->txt_op_exp_buffer, "1x2");
    EXPECT_EQ(w->txt_op_exp_buffer->text(), "409612");

    files_->answers = {folder_.file("out.dmp")};
    click(w->cmd_exp_file);
    EXPECT_EQ(w->txt_exp_file->text(), folder_.file("out.dmp"));
    click(w->op_choice_sql);
    EXPECT_TRUE(w->txt_exp_file->text().isEmpty());
    EXPECT_FALSE(w->exp_scope->isVisible());
    EXPECT_TRUE(w->sql_scope->isVisible() && w->sql_options->isVisible());
    EXPECT_EQ(w->sql_scope->pos(), QPoint(twipsToPixels(240), twipsToPixels(960)));
    clickItem(w->lst_sql_table, "EMP");
    EXPECT_EQ(w->sel_table, "EMP");
    EXPECT_EQ(items(w->lst_sql_columns),
              QStringList({"EMPNO", "ENAME", "JOB", "MGR", "HIREDATE", "SAL", "COMM", "DEPTNO"}));
    for (int i = 0; i < w->lst_sql_columns->count(); ++i)
        EXPECT_EQ(w->lst_sql_columns->item(i)->checkState(), Qt::Checked);
    QTest::keyClicks(w->txt_sql_where, "DEPTNO = 10");
    click(w->op_choice_sam);
    EXPECT_TRUE(w->sam_options->isVisible());
    EXPECT_FALSE(w->sql_options->isVisible());
    EXPECT_EQ(w->lst_sql_columns->count(), 8);
    EXPECT_EQ(w->txt_sql_where->toPlainText(), "DEPTNO = 10");

    // Start with no file: the message, then the chooser with the mode's name and filter.
    files_->answers = {std::nullopt};
    click(w->cmd_start);
    EXPECT_EQ(messages_->texts(), QStringList{"저장할 파일 이름을 지정하세요!"});
    ASSERT_EQ(files_->calls.size(), 2u);
    EXPECT_EQ(files_->calls[1].preset, "SAM");
    EXPECT_EQ(files_->calls[1].filter, "SAM File (*.txt)|*.txt|모든파일(*.*)|*.*");
    EXPECT_TRUE(files_->calls[1].save);
    EXPECT_TRUE(w->txt_exp_file->text().isEmpty());
}

TEST_F(BackupWindow, ExportRefusalsShowTheirMessageAndRunNothing)
{
    openSession(shell::Tool::Backup);
    auto* w = open<frmbackup>();
    files_->answers = {folder_.file("out.dmp")};
    click(w->cmd_exp_file);
    click(w->cmd_start);
    EXPECT_EQ(messages_->texts(), QStringList{"Owner명을 하나이상 선택해야합니다."});
    EXPECT_TRUE(w->txt_log->toPlainText().isEmpty());
    clickItem(w->lst_owner, "SCOTT");
    click(w->op_exp_log);
    files_->answers = {std::nullopt};
    click(w->cmd_start);
    EXPECT_EQ(messages_->texts().last(), "저장할 파일 이름을 지정하세요!");
    EXPECT_EQ(files_->calls.back().preset, "LOG");
    EXPECT_EQ(files_->calls.back().filter, "LOG File (*.log)|*.log|모든파일(*.*)|*.*");
    EXPECT_TRUE(w->txt_log->toPlainText().isEmpty());
}

TEST_F(RecoveryWindow, GridsGrowShrinkAndTakeTypedCells)
{
    openSession(shell::Tool::Recovery);
    auto* w = open<frmrecovery>();
    EXPECT_TRUE(w->op_choice_exp->isChecked());
    EXPECT_TRUE(w->op_exp_full->isChecked());
    EXPECT_FALSE(w->chk_exp_owner->isEnabled() || w->chk_exp_tables->isEnabled());
    EXPECT_FALSE(w->msh_owner->isEnabled() || w->cmd_owner_plus->isEnabled());
    EXPECT_TRUE(w->op_exp_system->isChecked());
    EXPECT_FALSE(w->op_exp_system->isEnabled());
    EXPECT_EQ(w->txt_op_saml_commit->text(), "100");
    EXPECT_EQ(w->msh_owner->item(0, 1)->text(), "From User");
    EXPECT_EQ(w->msh_owner->item(0, 2)->text(), "To User");

    click(w->op_exp_owner);
    click(w->chk_exp_owner);
    EXPECT_TRUE(w->msh_owner->isEnabled());
    click(w->cmd_owner_minus);
    EXPECT_EQ(w->owner_rows(), 1) << "the title row stays";
    click(w->cmd_owner_plus);
    click(w->cmd_owner_plus);
    EXPECT_EQ(w->owner_rows(), 3);
    auto pressCell = [&](QTableWidget* g, int r, int c) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(r, c)).center());
    };
    pressCell(w->msh_owner, 0, 1);
    EXPECT_FALSE(w->txt_temp->isVisible()) << "no editor on the title row";
    pressCell(w->msh_owner, 1, 1);
    ASSERT_TRUE(w->txt_temp->isVisible());
    QTest::mouseClick(w->txt_temp, Qt::LeftButton);
    QTest::keyClicks(w->txt_temp, "scott");
    pressCell(w->msh_owner, 1, 2);
    EXPECT_EQ(w->owner_grid->text(1, 1), "scott");
    QTest::mouseClick(w->txt_temp, Qt::LeftButton);
    QTest::keyClicks(w->txt_temp, "0012.6");
    pressCell(w->msh_owner, 2, 1);
    EXPECT_EQ(w->owner_grid->text(1, 2), "0012.6");
    pressCell(w->msh_owner, 1, 2);
    EXPECT_EQ(w->txt_temp->text(), "13") << "a number opens as a whole number";
    // Moving by keyboard does not carry the editor's text to another cell.
    w->msh_owner->setFocus();
    QTest::keyClick(w->msh_owner, Qt::Key_Down);
    QTest::keyClick(w->msh_owner, Qt::Key_Left);
    EXPECT_EQ(w->owner_grid->text(2, 1), "");
    EXPECT_EQ(w->owner_grid->text(1, 1), "scott");
    click(w->cmd_owner_minus);
    EXPECT_EQ(w->owner_rows(), 2);
    EXPECT_FALSE(w->txt_temp->isVisible());
    EXPECT_EQ(w->owner_grid->column(1), QStringList{"scott"});

    // Full Database greys the check boxes and leaves the grid as it is.
    click(w->op_exp_full);
    EXPECT_FALSE(w->chk_exp_owner->isEnabled());
    EXPECT_TRUE(w->msh_owner->isEnabled());

    click(w->op_choice_sql);
    EXPECT_TRUE(w->sql_scope->isVisible());
    EXPECT_FALSE(w->lst_sql_table->isVisible());
    click(w->op_choice_sam);
    EXPECT_TRUE(w->lst_sql_table->isVisible() && w->sam_options->isVisible());
    files_->answers = {std::nullopt};
    click(w->cmd_start);
    EXPECT_EQ(messages_->texts(), QStringList{"읽을 파일 이름을 지정하세요!"});
    EXPECT_EQ(files_->calls.back().preset, "import");
    EXPECT_FALSE(files_->calls.back().save);
}

TEST(EditGridLimit, PlusStopsAtTheCountersLimit)
{
    QWidget frame;
    auto* grid = new QTableWidget(&frame);
    auto* editor = new QLineEdit(&frame);
    auto* plus = new QPushButton("+", &frame);
    auto* minus = new QPushButton("-", &frame);
    backup::EditGrid g(grid, editor, plus, minus, {});
    g.setSwitchedOn(true);
    grid->setUpdatesEnabled(false);
    while (plus->isEnabled()) g.add();
    EXPECT_EQ(g.counter(), backup::EditGrid::kCounterLimit);
    EXPECT_EQ(grid->rowCount(), backup::EditGrid::kCounterLimit - 1);
    g.add();
    EXPECT_EQ(g.counter(), backup::EditGrid::kCounterLimit);
    g.remove();
    EXPECT_TRUE(plus->isEnabled());
}

}  // namespace
}  // namespace sirol::test
