// The storage window on a temporary demo instance, driven by clicks: each
// branch of the tree, a tablespace's detail, a data file's segments, the
// rights message and a listing tried again after a failure.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "common/db/session.h"
#include "common/keyed_tree.h"
#include "shell/shared_state.h"
#include "storage/frmstorage.h"
#include "storage/storage_logic.h"
#include "support/demo/demo_driver.h"
#include "support/doubles.h"
#include "support/driver_test.h"
#include "support/scripted_driver.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

using namespace sirol;
using sirol::storage::frmstorage;

namespace {

class StorageWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        shell::reset_state();
    }
    void TearDown() override
    {
        delete w_;
        shell::reset_state();
    }

    frmstorage* open(std::shared_ptr<db::Driver> driver, const QString& user = QStringLiteral("SYSTEM"),
                     const QString& password = QStringLiteral("manager"))
    {
        w_ = test::openToolWindow<frmstorage>(shell::Tool::Storage, std::move(driver), user, password);
        return w_;
    }
    frmstorage* openDemo(const QString& user = QStringLiteral("SYSTEM"), const QString& password = QStringLiteral("manager"))
    {
        return open(test::demoDriver(folder_.file(QStringLiteral("demo"))), user, password);
    }

    QTreeWidgetItem* node(const QString& root, const QString& child = QString()) { return test::treeNode(w_->TreeView, root, child); }
    void click(const QString& root, const QString& child = QString())
    {
        QTreeWidgetItem* n = node(root, child);
        ASSERT_NE(n, nullptr) << (root + u'\\' + child).toStdString();
        test::clickTreeNode(w_->TreeView, n);
    }
    QStringList children(const QString& root)
    {
        QStringList out;
        QTreeWidgetItem* r = node(root);
        for (int k = 0; r && k < r->childCount(); ++k) out << tree().key(r->child(k));
        return out;
    }
    KeyedTree& tree() { return w_->tree(); }
    static QStringList column(storage::StorageGrid* g, int col)
    {
        QStringList out;
        for (int r = 1; r < g->gridRows(); ++r) out << g->cell(r, col);
        return out;
    }

    test::TempFolder folder_;
    test::ScopedMessages messages_;
    frmstorage* w_ = nullptr;
};

TEST_F(StorageWindow, OpensWithTheWelcomeAndFiveBranches)
{
    openDemo();
    EXPECT_EQ(w_->TreeView->topLevelItemCount(), 5);
    EXPECT_EQ(tree().key(w_->TreeView->topLevelItem(3)), QStringLiteral("Redo Logfile"));
    EXPECT_TRUE(w_->txt_first_view->isVisible());
    EXPECT_TRUE(w_->txt_first_view->toPlainText().contains(QStringLiteral("         \uFF0DRollback segs")));
    EXPECT_FALSE(w_->mshf_up->isVisible());
    EXPECT_FALSE(w_->SSTab->isVisible());
    EXPECT_EQ(w_->view_mode, 0);
}

TEST_F(StorageWindow, EachBranchListsWhatTheInstanceHolds)
{
    openDemo();
    click(QStringLiteral("Tablespaces"));
    click(QStringLiteral("Tablespaces"));
    EXPECT_TRUE(messages_->shown.empty()) << messages_->texts().join(u'\n').toStdString();
    EXPECT_EQ(children(QStringLiteral("Tablespaces")), QStringList({"SYSTEMa", "UNDOTBS1a", "USERSa", "INDXa"}));
    EXPECT_EQ(w_->mshf_up->cell(0, 0), QStringLiteral("Tablespace"));
    EXPECT_EQ(w_->mshf_up->gridRows(), 5);
    EXPECT_EQ(w_->mshf_up->cell(3, 2), QStringLiteral("65536"));
    EXPECT_EQ(w_->view_mode, 1);
    EXPECT_FALSE(w_->txt_first_view->isVisible());
    EXPECT_EQ(w_->SSTab->currentIndex(), 0);

    click(QStringLiteral("Datafiles"));
    EXPECT_EQ(children(QStringLiteral("Datafiles")).size(), 5);
    ASSERT_EQ(w_->mshf_up->gridRows(), 11);  // a data row and a name row per file
    EXPECT_EQ(w_->mshf_up->cell(2, 1), QStringLiteral("Datafile Name"));
    EXPECT_TRUE(w_->mshf_up->merged(2));
    EXPECT_FALSE(w_->mshf_up->merged(1));
    EXPECT_EQ(w_->mshf_up->cell(2, 5), w_->mshf_up->cell(2, 2));
    EXPECT_TRUE(w_->mshf_up->cell(2, 2).endsWith(QStringLiteral("system01.dbf")));
    EXPECT_EQ(w_->mshf_up->cell(1, 4), QStringLiteral("300M"));
    EXPECT_EQ(w_->mshf_up->cell(7, 4), QStringLiteral("2560M"));  // users02, past 2 GiB
    EXPECT_TRUE(w_->mshf_up->cell(1, 8).endsWith(u'%'));
    if (const QByteArray to = qgetenv("SIROL_STORAGE_LIST_SHOT"); !to.isEmpty()) w_->grab().save(QString::fromLocal8Bit(to));

    click(QStringLiteral("Controlfiles"));
    EXPECT_EQ(children(QStringLiteral("Controlfiles")).size(), 3);
    EXPECT_EQ(column(w_->mshf_cf, 1), QStringList({"OK", "OK", "OK"}));
    EXPECT_EQ(w_->mshf_up->cell(0, 5), QStringLiteral("Space used"));
    EXPECT_EQ(w_->SSTab->currentIndex(), 2);

    click(QStringLiteral("Redo Logfile"));
    EXPECT_EQ(children(QStringLiteral("Redo Logfile")), QStringList({"1d", "2d", "3d"}));
    EXPECT_EQ(column(w_->mshf_up, 0).count(QStringLiteral("Current")), 1);
    EXPECT_EQ(column(w_->mshf_up, 4), QStringList({"4,096", "4,096", "4,096"}));
    EXPECT_EQ(w_->mshf_rl->gridRows(), 7);
    EXPECT_EQ(column(w_->mshf_rl, 1), QStringList(6, QStringLiteral("Use")));

    click(QStringLiteral("Rollback segs"));
    EXPECT_EQ(children(QStringLiteral("Rollback segs")), QStringList({"SYSTEMe", "_SYSSMU1$e", "_SYSSMU2$e", "_SYSSMU3$e"}));
    EXPECT_EQ(w_->mshf_up->cell(1, 3), QStringLiteral("384"));
    for (QLabel* l : w_->lbl_rs_w) EXPECT_FALSE(l->text().isEmpty());
    EXPECT_EQ(w_->view_mode, 5);

    // A child of these branches starts nothing.
    click(QStringLiteral("Redo Logfile"), QStringLiteral("2"));
    EXPECT_EQ(w_->view_mode, 5);
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(StorageWindow, ATablespaceDetailAddsUp)
{
    openDemo();
    click(QStringLiteral("Tablespaces"));
    click(QStringLiteral("Tablespaces"), QStringLiteral("USERS"));
    EXPECT_TRUE(messages_->shown.empty()) << messages_->texts().join(u'\n').toStdString();
    EXPECT_EQ(w_->lbl_t_2->text(), QStringLiteral("USERS"));
    EXPECT_EQ(w_->lbl_t_4->text(), QStringLiteral("2,789,212,160  (2660M)"));
    auto bytes = [](QLabel* l) { return l->text().section(QStringLiteral("  "), 0, 0).remove(u',').toLongLong(); };
    EXPECT_EQ(bytes(w_->lbl_t_used_byte) + bytes(w_->lbl_t_free_byte), 2789212160LL);
    EXPECT_TRUE(w_->lbl_t_used_per->text().endsWith(QStringLiteral(" %")));
    ASSERT_EQ(w_->mshf_tp->gridRows(), 3);
    EXPECT_EQ(w_->mshf_tp->cell(2, 3), QStringLiteral("2560M "));
    EXPECT_TRUE(w_->lbl_t_blue->isVisible());
    EXPECT_GT(w_->lbl_t_white->width(), w_->lbl_t_blue->width());
    const QString used = w_->lbl_t_used_byte->text();

    // The same tablespace from a row of the list.
    click(QStringLiteral("Tablespaces"), QStringLiteral("SYSTEM"));
    EXPECT_EQ(w_->lbl_t_2->text(), QStringLiteral("SYSTEM"));
    const int row = column(w_->mshf_up, 0).indexOf(QStringLiteral("USERS")) + 1;
    ASSERT_GT(row, 0);
    QTest::mouseClick(w_->mshf_up->viewport(), Qt::LeftButton, {}, w_->mshf_up->visualItemRect(w_->mshf_up->item(row - 1, 0)).center());
    EXPECT_EQ(w_->lbl_t_2->text(), QStringLiteral("USERS"));
    EXPECT_EQ(w_->lbl_t_used_byte->text(), used);
}

TEST_F(StorageWindow, ADataFileListsItsSegments)
{
    openDemo();
    click(QStringLiteral("Datafiles"));
    QString users01;
    for (const QString& key : children(QStringLiteral("Datafiles")))
        if (key.endsWith(QStringLiteral("users01.dbfb"))) users01 = key.chopped(1);
    ASSERT_FALSE(users01.isEmpty());
    click(QStringLiteral("Datafiles"), users01);
    EXPECT_TRUE(messages_->shown.empty()) << messages_->texts().join(u'\n').toStdString();
    EXPECT_EQ(w_->SSTab->currentIndex(), 1);
    EXPECT_TRUE(w_->mshf_df->isVisible());
    const QStringList owners = column(w_->mshf_df, 0);
    EXPECT_TRUE(owners.contains(QStringLiteral("SCOTT")));
    for (int r = 1; r < w_->mshf_df->gridRows(); ++r) EXPECT_EQ(w_->mshf_df->cell(r, 4).toLongLong() % 8192, 0);
}

TEST_F(StorageWindow, APartitionedTableIsListedWithTheOtherSegments)
{
    auto driver = test::demoDriver(folder_.file(QStringLiteral("demo")));
    {
        const auto scott = driver->logon(db::LogonInfo{QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("tiger")});
        std::vector<db::BoundParam> none;
        for (const char* sql : {"create table t_part (id number, d date) partition by range (d) (partition p1 values less than "
                                "(date '2020-01-01'), partition p2 values less than (maxvalue))",
                                "insert into t_part values (1, date '2019-05-01')", "commit"})
            scott->execute(QString::fromUtf8(sql), none, {});
    }
    open(driver);
    click(QStringLiteral("Datafiles"));
    // the table's extent is in one of the data files, listed with the others there
    QStringList segments;
    for (const QString& key : children(QStringLiteral("Datafiles"))) {
        click(QStringLiteral("Datafiles"), key.chopped(1));
        segments << column(w_->mshf_df, 1);
    }
    EXPECT_TRUE(messages_->shown.empty()) << messages_->texts().join(u'\n').toStdString();
    EXPECT_TRUE(segments.contains(QStringLiteral("T_PART"))) << segments.join(u',').toStdString();
    EXPECT_TRUE(segments.contains(QStringLiteral("EMP")));
}

TEST_F(StorageWindow, AUserWithoutDictionaryRightsGetsTheRightsMessage)
{
    openDemo(QStringLiteral("SCOTT"), QStringLiteral("tiger"));
    for (const char* root : {"Tablespaces", "Datafiles", "Controlfiles", "Redo Logfile", "Rollback segs"}) {
        SCOPED_TRACE(root);
        messages_->shown.clear();
        click(QString::fromLatin1(root));
        ASSERT_EQ(messages_->shown.size(), 1u);
        EXPECT_EQ(messages_->shown[0].text, QStringLiteral("접속 권한이 없습니다."));
        EXPECT_EQ(messages_->shown[0].title, QStringLiteral("Sirol"));
        EXPECT_EQ(w_->view_mode, 0);
        EXPECT_TRUE(w_->txt_first_view->isVisible());
        EXPECT_FALSE(w_->txt_wait->isVisible());
    }
}

TEST_F(StorageWindow, AFailingListingCanBeTriedAgain)
{
    auto driver = std::make_shared<test::ScriptedDriver>();
    const QString list = QString::fromLatin1(storage::kTablespaceList);
    driver->script(list, {std::nullopt, -1, {}, db::DbError::ora(3113, QStringLiteral("end-of-file on communication channel"))});
    driver->answer(list, test::ScriptedDriver::Rows::texts({"TABLESPACE_NAME", "STATUS", "I", "N", "MI", "MA", "C", "L", "E", "A"},
                                                           {{"SYSTEM", "ONLINE", "65536", "", "1", "2147483645", "PERMANENT", "LOGGING",
                                                             "LOCAL", "SYSTEM"}}));
    open(driver);
    click(QStringLiteral("Tablespaces"));
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_TRUE(messages_->shown[0].text.startsWith(QStringLiteral("ORA-03113")));
    EXPECT_EQ(w_->view_mode, 0);
    EXPECT_FALSE(w_->txt_wait->isVisible());
    click(QStringLiteral("Tablespaces"));
    EXPECT_EQ(messages_->shown.size(), 1u);
    EXPECT_EQ(children(QStringLiteral("Tablespaces")), QStringList({"SYSTEMa"}));
    EXPECT_EQ(w_->mshf_up->cell(1, 3), QString());  // a null next extent
    EXPECT_EQ(w_->view_mode, 1);
}

}  // namespace

namespace {

TEST_F(StorageWindow, ScreenshotOfATablespace)
{
    openDemo();
    click(QStringLiteral("Tablespaces"));
    click(QStringLiteral("Tablespaces"), QStringLiteral("SYSTEM"));
    QApplication::processEvents();
    const QImage shot = w_->grab().toImage();
    const QByteArray to = qgetenv("SIROL_STORAGE_SHOT");
    if (!to.isEmpty()) shot.save(QString::fromLocal8Bit(to));
    EXPECT_FALSE(shot.isNull());
    // The bar spans the tab grids' width: its used part, then the free part to the grid's right edge.
    EXPECT_GT(w_->lbl_t_blue->width(), 0);
    EXPECT_NEAR(w_->lbl_t_white->x() + w_->lbl_t_white->width(), w_->lbl_t_blue->x() + w_->mshf_tp->width(), 2);
    EXPECT_EQ(shot.pixelColor(w_->lbl_t_blue->mapTo(w_, QPoint(0, 2))), QColor(0, 0, 255));
}

}  // namespace
