// The index window on a temporary demo instance, driven by clicks: the tree
// for all and open accounts, an index shown in every panel, both space
// paths, wastage after deletes, the maintenance statements, failures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "common/db/session.h"
#include "common/formats.h"
#include "common/keyed_tree.h"
#include "common/twips.h"
#include "shell/shared_state.h"
#include "storage/frmindex.h"
#include "support/demo/demo_driver.h"
#include "support/doubles.h"
#include "support/driver_test.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

using namespace sirol;
using sirol::storage::frmindex;

namespace {

class IndexWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        shell::reset_state();
        driver_ = test::demoDriver(folder_.file(QStringLiteral("demo")));
    }
    void TearDown() override
    {
        delete w_;
        shell::reset_state();
    }

    frmindex* open(const QString& user = QStringLiteral("SYSTEM"), const QString& password = QStringLiteral("manager"))
    {
        shell::state().index_user = user;
        w_ = test::openToolWindow<frmindex>(shell::Tool::Index, driver_, user, password);
        return w_;
    }

    // Another session, as the SQL tool's would be.
    std::unique_ptr<db::Connection> other(const QString& user = QStringLiteral("SCOTT"), const QString& password = QStringLiteral("tiger"))
    {
        auto c = std::make_unique<db::Connection>(driver_);
        c->open(QStringLiteral("DEMO"), user, password);
        return c;
    }

    QStringList roots()
    {
        QStringList out;
        for (int i = 0; i < w_->TreeView->topLevelItemCount(); ++i) out << w_->TreeView->topLevelItem(i)->text(0);
        return out;
    }
    QStringList children(const QString& user)
    {
        QStringList out;
        QTreeWidgetItem* r = test::treeNode(w_->TreeView, user);
        for (int k = 0; r && k < r->childCount(); ++k) out << r->child(k)->text(0);
        return out;
    }

    void clickNode(const QString& user, const QString& index)
    {
        QTreeWidgetItem* node = test::treeNode(w_->TreeView, user, index);
        ASSERT_NE(node, nullptr) << index.toStdString();
        test::clickTreeNode(w_->TreeView, node);
    }

    QString im(int r, int c) { return w_->msh_im->item(r, c) ? w_->msh_im->item(r, c)->text() : QString(); }
    QString tc(int r, int c) { return w_->msh_tc->item(r, c) ? w_->msh_tc->item(r, c)->text() : QString(); }
    static long long number(QLabel* l) { return l->text().remove(u',').toLongLong(); }

    void runOption(QRadioButton* option, bool usage = true)
    {
        QTest::mouseClick(option, Qt::LeftButton);
        if (w_->chk_usage->isChecked() != usage) QTest::mouseClick(w_->chk_usage, Qt::LeftButton);
        QTest::mouseClick(w_->cmd_tuning, Qt::LeftButton);
    }

    test::TempFolder folder_;
    test::ScopedMessages messages_;
    test::ScopedSettings settings_;
    std::shared_ptr<db::Driver> driver_;
    frmindex* w_ = nullptr;
};

TEST_F(IndexWindow, TreeForAllAndOpenAccounts)
{
    open();
    EXPECT_EQ(settings_->read(QStringLiteral("frmindex"), QStringLiteral("account_status")), QStringLiteral("False"));
    EXPECT_TRUE(w_->op_account_all->isChecked());
    EXPECT_TRUE(roots().contains(QStringLiteral("HR_ARCHIVE")));
    EXPECT_TRUE(roots().contains(QStringLiteral("GUEST")));
    EXPECT_TRUE(children(QStringLiteral("GUEST")).isEmpty());
    EXPECT_EQ(children(QStringLiteral("HR_ARCHIVE")), QStringList({"REGIONS_NAME_IX", "REG_ID_PK"}));
    EXPECT_EQ(children(QStringLiteral("SCOTT")), QStringList({"EMP_DEPTNO_IX", "PK_DEPT", "PK_EMP"}));

    QTest::mouseClick(w_->op_account_open, Qt::LeftButton);
    QTest::mouseClick(w_->cmd_refresh, Qt::LeftButton);
    EXPECT_EQ(settings_->read(QStringLiteral("frmindex"), QStringLiteral("account_status")), QStringLiteral("True"));
    EXPECT_FALSE(roots().contains(QStringLiteral("HR_ARCHIVE")));
    EXPECT_TRUE(roots().contains(QStringLiteral("GUEST")));
    EXPECT_TRUE(messages_->shown.empty());

    // "all" chosen without Refresh goes back to "open" at the next activation.
    QTest::mouseClick(w_->op_account_all, Qt::LeftButton);
    w_->activate();
    EXPECT_TRUE(w_->op_account_open->isChecked());
}

TEST_F(IndexWindow, UsersCreatedAndLockedAtRunTimeAreListedByTheirStatus)
{
    {
        const auto dba = other(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
        for (const char* sql : {"create user app1 identified by pw1", "grant connect to app1", "alter user guest account lock"})
            dba->execute(QString::fromLatin1(sql));
    }
    open();
    EXPECT_TRUE(roots().contains(QStringLiteral("APP1")));
    EXPECT_TRUE(roots().contains(QStringLiteral("GUEST")));
    QTest::mouseClick(w_->op_account_open, Qt::LeftButton);
    QTest::mouseClick(w_->cmd_refresh, Qt::LeftButton);
    EXPECT_TRUE(roots().contains(QStringLiteral("APP1")));
    EXPECT_FALSE(roots().contains(QStringLiteral("GUEST")));
    EXPECT_FALSE(roots().contains(QStringLiteral("HR_ARCHIVE")));
    EXPECT_TRUE(messages_->shown.empty()) << messages_->texts().join(u'\n').toStdString();
}

TEST_F(IndexWindow, ClickingAnIndexFillsEveryPanelOnAutomaticSpace)
{
    open();
    clickNode(QStringLiteral("SCOTT"), QStringLiteral("PK_EMP"));
    EXPECT_TRUE(messages_->shown.empty()) << messages_->texts().join(u'\n').toStdString();
    EXPECT_EQ(w_->sel_owner, QStringLiteral("SCOTT"));
    EXPECT_EQ(w_->sel_index, QStringLiteral("PK_EMP"));
    const QStringList info = {im(1, 0), im(1, 1), im(1, 2), im(1, 3), im(1, 4), im(3, 0), im(3, 1), im(3, 2), im(3, 3), im(3, 4)};
    EXPECT_EQ(info, QStringList({"SCOTT", "PK_EMP", "UNIQUE", "NO", "EMP", "TABLE", "USERS", "10", "VALID", ""}));
    EXPECT_EQ(im(0, 0), QStringLiteral("OWNER"));
    EXPECT_EQ(im(2, 4), QStringLiteral("LAST_ANALYZED"));
    ASSERT_EQ(w_->msh_tc->rowCount(), 2);
    EXPECT_EQ(tc(0, 1), QStringLiteral("COLUMN_NAME"));
    EXPECT_EQ(tc(1, 0), QStringLiteral("1"));
    EXPECT_EQ(tc(1, 1), QStringLiteral("EMPNO"));
    EXPECT_EQ(tc(1, 2), QStringLiteral("NUMBER"));

    EXPECT_EQ(w_->Label6->text(), QStringLiteral("Full blocks"));
    EXPECT_EQ(w_->Label11->text(), QStringLiteral("Unformatted blocks :"));
    EXPECT_TRUE(w_->lbl_free->text().startsWith(QStringLiteral("(0~24% blocks:")));
    const long long total = number(w_->lbl_total_blocks);
    EXPECT_GT(total, 0);
    EXPECT_EQ(total % 8, 0);
    EXPECT_LE(number(w_->lbl_used_blocks) + number(w_->lbl_free_blocks) + number(w_->lbl_unused_blocks), total);
    EXPECT_TRUE(w_->lbl_total_bytes->text().startsWith(formatCount(total * 8192) + QStringLiteral("  (")));
    EXPECT_EQ(w_->lbl_wastage->text(), QStringLiteral("0.00%"));
    EXPECT_TRUE(w_->lbl_blue->isVisible());
    EXPECT_GT(w_->lbl_white->width(), 0) << "the segment keeps unused blocks";
}

TEST_F(IndexWindow, ManualSpaceAndBackToAutomatic)
{
    open();
    clickNode(QStringLiteral("HR_ARCHIVE"), QStringLiteral("REGIONS_NAME_IX"));
    EXPECT_EQ(im(3, 1), QStringLiteral("INDX"));
    EXPECT_EQ(w_->Label6->text(), QStringLiteral("Used blocks"));
    EXPECT_EQ(w_->Label9->text(), QStringLiteral("Used          blocks :"));
    EXPECT_TRUE(w_->lbl_free->text().isEmpty());
    const long long total = number(w_->lbl_total_blocks);
    EXPECT_EQ(number(w_->lbl_used_blocks) + number(w_->lbl_free_blocks) + number(w_->lbl_unused_blocks), total);

    clickNode(QStringLiteral("SCOTT"), QStringLiteral("EMP_DEPTNO_IX"));
    EXPECT_EQ(w_->Label9->text(), QStringLiteral("Full             blocks :"));
    clickNode(QStringLiteral("HR_ARCHIVE"), QStringLiteral("REG_ID_PK"));
    EXPECT_EQ(w_->Label9->text(), QStringLiteral("Full             blocks :"));  // USERS
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(IndexWindow, DeletesRaiseTheWastageAndARebuildClearsIt)
{
    open();
    clickNode(QStringLiteral("SCOTT"), QStringLiteral("PK_EMP"));
    EXPECT_EQ(w_->lbl_wastage->text(), QStringLiteral("0.00%"));
    auto sql = other();
    sql->execute(QStringLiteral("delete from emp where deptno = 30"));
    clickNode(QStringLiteral("SCOTT"), QStringLiteral("PK_EMP"));
    EXPECT_EQ(w_->lbl_wastage->text(), QStringLiteral("42.86%"));  // 6 of 14 entries

    runOption(w_->op_t_rebuild);
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_TRUE(w_->op_t_no->isChecked());
    EXPECT_EQ(w_->txt_tuning->toPlainText(), QStringLiteral("ALTER INDEX \"SCOTT\".\"PK_EMP\" REBUILD"));
    clickNode(QStringLiteral("SCOTT"), QStringLiteral("PK_EMP"));
    EXPECT_EQ(w_->lbl_wastage->text(), QStringLiteral("0.00%"));
    EXPECT_TRUE(w_->txt_tuning->toPlainText().isEmpty());
}

TEST_F(IndexWindow, AllocateAndDeallocateMoveTheUnusedBlocks)
{
    open();
    // Before an index is chosen the options write nothing.
    QTest::mouseClick(w_->op_t_rebuild, Qt::LeftButton);
    EXPECT_TRUE(w_->txt_tuning->toPlainText().isEmpty());
    EXPECT_EQ(w_->frm_tuning->height(), twipsToPixels(700));

    // A manual tablespace: the unused figure is the blocks above the high-water mark.
    clickNode(QStringLiteral("HR_ARCHIVE"), QStringLiteral("REGIONS_NAME_IX"));
    const long long total = number(w_->lbl_total_blocks), unused = number(w_->lbl_unused_blocks);
    QTest::mouseClick(w_->op_t_rebuild, Qt::LeftButton);
    QTest::mouseClick(w_->op_t_allocate, Qt::LeftButton);
    EXPECT_EQ(w_->txt_tuning->toPlainText(), QStringLiteral("ALTER INDEX \"HR_ARCHIVE\".\"REGIONS_NAME_IX\"\nALLOCATE EXTENT"));
    EXPECT_EQ(w_->frm_tuning->height(), twipsToPixels(2985));
    runOption(w_->op_t_allocate);
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_EQ(number(w_->lbl_total_blocks), total + 8);
    EXPECT_EQ(number(w_->lbl_unused_blocks), unused + 8);

    runOption(w_->op_t_deallocate);
    EXPECT_EQ(number(w_->lbl_unused_blocks), 0);
    EXPECT_EQ(number(w_->lbl_total_blocks), total - unused);

    // An edited statement is what runs; a refused one is reported.
    QTest::mouseClick(w_->op_t_coalesce, Qt::LeftButton);
    w_->txt_tuning->selectAll();
    QTest::keyClicks(w_->txt_tuning, QStringLiteral("ALTER INDEX \"SCOTT\".\"NO_SUCH_IX\" COALESCE"));
    QTest::mouseClick(w_->cmd_tuning, Qt::LeftButton);
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_TRUE(messages_->shown[0].text.startsWith(QStringLiteral("ORA-01418: ")));
    EXPECT_TRUE(w_->op_t_coalesce->isChecked());
    EXPECT_EQ(w_->frm_tuning->height(), twipsToPixels(2985));
}

TEST_F(IndexWindow, AFailingIndexClearsThePanels)
{
    open();
    clickNode(QStringLiteral("SCOTT"), QStringLiteral("EMP_DEPTNO_IX"));
    EXPECT_FALSE(w_->lbl_total_blocks->text().isEmpty());
    other()->execute(QStringLiteral("drop index emp_deptno_ix"));
    clickNode(QStringLiteral("SCOTT"), QStringLiteral("EMP_DEPTNO_IX"));
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_TRUE(im(1, 1).isEmpty());
    EXPECT_TRUE(w_->sel_table.isEmpty());
    EXPECT_TRUE(w_->lbl_total_blocks->text().isEmpty());
    EXPECT_TRUE(w_->lbl_wastage->text().isEmpty());
    EXPECT_FALSE(w_->lbl_blue->isVisible());
}

TEST_F(IndexWindow, AUserWithoutDbaRightsGetsTheirOwnIndexes)
{
    open(QStringLiteral("SCOTT"), QStringLiteral("tiger"));
    EXPECT_EQ(roots(), QStringList({"SCOTT"}));
    EXPECT_EQ(children(QStringLiteral("SCOTT")), QStringList({"EMP_DEPTNO_IX", "PK_DEPT", "PK_EMP"}));
    EXPECT_TRUE(w_->TreeView->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(messages_->shown.empty());
    clickNode(QStringLiteral("SCOTT"), QStringLiteral("PK_DEPT"));
    EXPECT_EQ(im(1, 1), QStringLiteral("PK_DEPT"));
    EXPECT_FALSE(w_->lbl_total_blocks->text().isEmpty());
    EXPECT_EQ(w_->lbl_wastage->text(), QStringLiteral("0.00%"));
}

}  // namespace

namespace {

TEST_F(IndexWindow, ScreenshotOfAnIndexWithWastedSpace)
{
    open();
    other()->execute(QStringLiteral("delete from emp where deptno = 10"));
    clickNode(QStringLiteral("SCOTT"), QStringLiteral("EMP_DEPTNO_IX"));
    QTest::mouseClick(w_->op_t_rebuild, Qt::LeftButton);
    QApplication::processEvents();
    const QImage shot = w_->grab().toImage();
    const QByteArray to = qgetenv("SIROL_INDEX_SHOT");
    if (!to.isEmpty()) shot.save(QString::fromLocal8Bit(to));
    int blue = 0, grey = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            blue += shot.pixelColor(x, y) == QColor(0, 0, 255);
            grey += shot.pixelColor(x, y) == QColor(128, 128, 128);
        }
    EXPECT_GT(blue, 20) << "the used part of the bar";
    EXPECT_GT(grey, 20) << "the free part of the bar";
}

}  // namespace
