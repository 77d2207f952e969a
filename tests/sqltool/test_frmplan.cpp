// The SQL tool window on a temporary demo instance: opening work, running
// statements, transactions per tab, explain plan, files and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "common/db/session.h"
#include "common/keyed_tree.h"
#include "shell/frmlogin.h"
#include "shell/shared_state.h"
#include "sim/sim.h"
#include "support/demo/demo_driver.h"
#include "plan_controls.h"
#include "plan_fixture.h"
#include "sqltool/frmplan.h"
#include "sqltool/result_grid.h"
#include "sqltool/tab_strip.h"
#include "support/doubles.h"
#include "support/scripted_driver.h"
#include "support/temp_dir.h"

using namespace sirol;
using sirol::sqltool::frmplan;

namespace {

class SqlToolWindow : public test::PlanWindowTest {
protected:
    // The window on the demo instance, loaded and shown.
    frmplan* open()
    {
        openSession(test::demoDriver(folder_.file(QStringLiteral("demo"))));
        return loadWindow();
    }

    // Runs text in tab t (0-based) as F5 would.
    void run(int t, const QString& text)
    {
        test::editorTabs(w_)->setCurrentIndex(t);
        test::editor(w_, static_cast<size_t>(t))->setPlainText(text);
        w_->cmddata_Click();
    }

    QString cell(int t, int r, int c) { return w_->grid(t).text(r, c); }

    // A query's single value, run in the last tab.
    QString scalar(const QString& query)
    {
        run(9, query);
        return cell(9, 1, 1);
    }

    test::ScopedFileChooser files_;
    test::ScopedClock clock_;
};

}  // namespace

TEST_F(SqlToolWindow, OpeningWorkBuildsListsTreeAndPlanTable)
{
    frmplan* w = open();
    EXPECT_EQ(w->objectName(), QStringLiteral("frmplan"));
    EXPECT_EQ(w->connUser(), QStringLiteral("SCOTT"));
    EXPECT_EQ(w->connService(), QStringLiteral("DEMO"));
    EXPECT_EQ(test::schemaBox(w)->currentText(), QStringLiteral("SCOTT"));
    ASSERT_EQ(test::schemaBox(w)->count(), 5);
    EXPECT_EQ(test::schemaBox(w)->itemText(0), QStringLiteral("GUEST"));
    EXPECT_EQ(test::schemaBox(w)->itemText(1), QStringLiteral("HR"));
    EXPECT_EQ(test::schemaBox(w)->itemText(2), QStringLiteral("HR_ARCHIVE"));
    EXPECT_EQ(test::schemaBox(w)->itemText(3), QStringLiteral("SCOTT"));
    EXPECT_EQ(test::schemaBox(w)->itemText(4), QStringLiteral("SYSTEM"));

    KeyedTree& tree = w->tree();
    ASSERT_EQ(tree.count(), 259);
    EXPECT_EQ(tree.itemAt(1)->text(0), QStringLiteral("SCOTT@DEMO"));
    EXPECT_EQ(tree.key(tree.itemAt(2)), QStringLiteral("Functions"));
    EXPECT_EQ(tree.key(tree.itemAt(3)), QStringLiteral("Hint"));
    const char* categories[] = {"Table", "Index", "View", "Synonyms", "Sequences", "Cluster", "Procedure", "Function", "Trigger"};
    for (int i = 0; i < 9; ++i) {
        QTreeWidgetItem* item = tree.itemAt(251 + i);
        EXPECT_EQ(tree.key(item), QString::fromLatin1(categories[i]));
        EXPECT_EQ(tree.fullPath(item), QStringLiteral("SCOTT@DEMO\\") + QString::fromLatin1(categories[i]));
        EXPECT_EQ(item->childCount(), 0);
    }
    EXPECT_TRUE(tree.itemAt(1)->isExpanded());

    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(w->inTransaction(static_cast<size_t>(i)));
        EXPECT_EQ(w->grid(i).rows(), 2);
        EXPECT_EQ(w->grid(i).cols(), 2);
        EXPECT_EQ(w->grid(i).columnWidthTwips(0), 0);
        EXPECT_EQ(w->grid(i).columnWidthTwips(1), 0);
        EXPECT_EQ(test::editorTabs(w)->tabText(i), QStringLiteral(" SQL %1 ").arg(i + 1));
        EXPECT_EQ(test::resultTabs(w, static_cast<size_t>(i))->tabText(0), QStringLiteral("Result Data [ Time ]"));
        EXPECT_EQ(test::resultTabs(w, static_cast<size_t>(i))->tabText(1), QStringLiteral("Explain Plan"));
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as n from tab where tname = 'PLAN_TABLE'")), QStringLiteral("1"));
    run(9, QStringLiteral("select * from plan_table"));
    EXPECT_EQ(w->grid(9).cols(), 25);
    EXPECT_EQ(cell(9, 0, 4), QStringLiteral("OPERATION"));
    EXPECT_EQ(cell(9, 0, 18), QStringLiteral("BYTES"));
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(SqlToolWindow, SecondOpeningFindsThePlanTable)
{
    open();
    delete w_;
    w_ = nullptr;
    open();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as n from tab where tname = 'PLAN_TABLE'")), QStringLiteral("1"));
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(SqlToolWindow, ControlsCarryNamesAndAccessibleNames)
{
    frmplan* w = open();
    struct Case {
        const char* name;
        const char* accessible;
    } cases[] = {
        {"cmd_open", "파일열기"},         {"cmd_store", "파일저장"},         {"cmd_output", "출력저장"},
        {"cmd_commit", "Commit [F1]"},    {"cmd_rollback", "Rollback [F2]"}, {"cmddata", "Result Data [F5]"},
        {"cmdplan", "Explain Plan [F7]"}, {"txt_limit", "Result Rows Limit : "},
    };
    for (const Case& c : cases) {
        auto* widget = w->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(c.accessible)) << c.name;
        if (QString::fromLatin1(c.name).startsWith(u'c')) {
            EXPECT_EQ(widget->toolTip(), QString::fromUtf8(c.accessible));
        }
    }
    for (const char* name : {"cmschema", "TV", "imgSplitter", "picSplitter", "Label1", "SSTab1", "richtxt_0",
                             "imgSplitterw_9", "picSplitterw_3", "SSTab2_4", "msh_5", "txt_temp_6", "TreeView_7"}) {
        auto* widget = w->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << name;
    }
    EXPECT_EQ(test::limitBox(w)->text(), QStringLiteral("100"));
}

TEST_F(SqlToolWindow, QueryFillsTheGrid)
{
    frmplan* w = open();
    clock_->ms = 1000;
    run(0, QStringLiteral("select empno, ename, hiredate, comm from emp order by empno"));
    ASSERT_EQ(w->grid(0).rows(), 15);
    ASSERT_EQ(w->grid(0).cols(), 5);
    const char* header[] = {"", "EMPNO", "ENAME", "HIREDATE", "COMM"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(cell(0, 0, c), QString::fromLatin1(header[c]));
    const int widths[] = {400, 1300, 1300, 1040, 1300};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(w->grid(0).columnWidthTwips(c), widths[c]);
    EXPECT_EQ(cell(0, 1, 0), QStringLiteral("1"));
    EXPECT_EQ(cell(0, 14, 0), QStringLiteral("14"));
    EXPECT_EQ(cell(0, 1, 1), QStringLiteral("7369"));
    EXPECT_EQ(cell(0, 1, 2), QStringLiteral("SMITH"));
    EXPECT_EQ(cell(0, 1, 3), QStringLiteral("1980-12-17"));
    EXPECT_EQ(cell(0, 1, 4), QString());  // null
    EXPECT_EQ(cell(0, 2, 4), QStringLiteral("300"));
    EXPECT_EQ(test::resultTabs(w, 0)->tabText(0), QStringLiteral("Result Data [ 0 sec ]"));
    EXPECT_EQ(test::resultTabs(w, 0)->currentIndex(), 0);
    EXPECT_EQ(test::gridView(w, 0)->currentIndex(), w->grid(0).index(0, 0));
    EXPECT_EQ(test::gridView(w, 0)->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("EMPNO"));
    EXPECT_TRUE(test::gridView(w, 0)->model()->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(SqlToolWindow, RowLimit)
{
    frmplan* w = open();
    struct Case {
        const char* limit;
        int rows;
    } cases[] = {{"3", 4}, {"0", 1}, {"100", 15}, {"14", 15}};
    for (const Case& c : cases) {
        test::limitBox(w)->setText(QString::fromLatin1(c.limit));
        run(1, QStringLiteral("select ename from emp"));
        EXPECT_EQ(w->grid(1).rows(), c.rows) << c.limit;
        EXPECT_EQ(cell(1, c.rows - 1, 0), c.rows > 1 ? QString::number(c.rows - 1) : QString()) << c.limit;
    }
    run(1, QStringLiteral("select ename from emp where 1 = 0"));
    EXPECT_EQ(w->grid(1).rows(), 1);
    EXPECT_EQ(cell(1, 0, 1), QStringLiteral("ENAME"));
    EXPECT_FALSE(test::gridView(w, 1)->currentIndex().isValid());

    // An empty box: the header stands, the spare row too, and the error shows.
    test::limitBox(w)->setText(QString());
    run(1, QStringLiteral("select ename, job from emp"));
    EXPECT_EQ(w->grid(1).rows(), 2);
    EXPECT_EQ(cell(1, 0, 2), QStringLiteral("JOB"));
    EXPECT_EQ(test::resultTabs(w, 1)->tabText(0), QStringLiteral("Result Data [ Time ]"));
    EXPECT_EQ(messages_->texts(), QStringList{QStringLiteral("Type mismatch")});
    test::limitBox(w)->setText(QStringLiteral("100"));
    run(1, QStringLiteral("select ename from emp"));
    EXPECT_EQ(w->grid(1).rows(), 15);

    // Typed characters other than digits are refused.
    test::limitBox(w)->setText(QStringLiteral("10"));
    test::limitBox(w)->setFocus();
    QTest::keyClicks(test::limitBox(w), QStringLiteral("a-5"));
    QTest::keyClick(test::limitBox(w), Qt::Key_Backspace);
    EXPECT_EQ(test::limitBox(w)->text(), QStringLiteral("105"));
}

TEST_F(SqlToolWindow, StatementsShowTheirMessagesAndMarkTheTab)
{
    frmplan* w = open();
    clock_->ms = 500;
    run(0, QStringLiteral("select ename from emp"));
    struct Case {
        int tab;
        const char* text;
        const char* message;
        bool marks;
    } cases[] = {
        {2, "create table t2 (a number)", "SQL구문 처리가되었습니다.", false},
        {2, "SELECT*FROM DUAL", "SQL구문 처리가되었습니다.", false},
        {2, "begin\n  null;\nend;", "SQL구문 처리가되었습니다.", false},
        {3, "update emp set sal = sal + 1 where empno = 7369", "트랜잭션이 발생했습니다.", true},
        {3, "update emp set sal = sal + 1 where empno = 7369", "트랜잭션이 발생했습니다.", true},
        {3, "insert into t2 select 1 from dual", "트랜잭션이 발생했습니다.", true},
        {3, "update emp set sal = (select 1 from dual) where empno = 7499", "트랜잭션이 발생했습니다.", true},
    };
    for (const Case& c : cases) {
        messages_->shown.clear();
        run(c.tab, QString::fromUtf8(c.text));
        EXPECT_EQ(messages_->texts(), QStringList{QString::fromUtf8(c.message)}) << c.text;
        EXPECT_EQ(w->inTransaction(static_cast<size_t>(c.tab)), c.marks) << c.text;
        EXPECT_EQ(test::resultTabs(w, static_cast<size_t>(c.tab))->tabText(0), QStringLiteral("Result Data [ 0 sec ]"));
    }
    EXPECT_EQ(w->grid(0).rows(), 15);  // statements leave the grids alone
    EXPECT_EQ(w->grid(2).rows(), 2);

    // A server error: its text, the caption back to Time, the next run works.
    messages_->shown.clear();
    run(4, QStringLiteral("select * from no_such_table"));
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_TRUE(messages_->shown[0].text.startsWith(QStringLiteral("ORA-00942"))) << messages_->shown[0].text.toStdString();
    EXPECT_EQ(messages_->shown[0].title, QStringLiteral("Sirol"));
    EXPECT_EQ(test::resultTabs(w, 4)->tabText(0), QStringLiteral("Result Data [ Time ]"));
    run(4, QStringLiteral("select 1 from dual"));
    EXPECT_EQ(w->grid(4).rows(), 2);
}

TEST_F(SqlToolWindow, CommitAndRollbackActOnTheirOwnTab)
{
    frmplan* w = open();
    run(1, QStringLiteral("update emp set sal = 999 where empno = 7369"));
    ASSERT_TRUE(w->inTransaction(1));

    // Commit from tab 5: asked, but the transaction is tab 2's.
    test::editorTabs(w)->setCurrentIndex(4);
    messages_->shown.clear();
    messages_->answers = {true};
    w->cmd_commit_Click();
    EXPECT_EQ(messages_->texts(), QStringList{QStringLiteral("COMMIT 하시겠습니까?")});
    EXPECT_TRUE(messages_->shown[0].question);
    EXPECT_TRUE(w->inTransaction(1));

    // Rollback answered Cancel in tab 2 keeps it; OK undoes it.
    test::editorTabs(w)->setCurrentIndex(1);
    messages_->shown.clear();
    messages_->answers = {false};
    w->cmd_rollback_Click();
    EXPECT_EQ(messages_->texts(), QStringList{QStringLiteral("ROLLBACK 하시겠습니까?")});
    EXPECT_TRUE(w->inTransaction(1));
    messages_->answers = {true};
    w->cmd_rollback_Click();
    EXPECT_FALSE(w->inTransaction(1));
    EXPECT_EQ(scalar(QStringLiteral("select sal from emp where empno = 7369")), QStringLiteral("800"));

    // Commit with F1 in the tab that changed the data keeps the change.
    run(2, QStringLiteral("update emp set sal = 1234 where empno = 7369"));
    messages_->answers = {true};
    test::editorTabs(w)->setCurrentIndex(2);
    QTest::keyClick(test::editor(w, 2), Qt::Key_F1);
    EXPECT_FALSE(w->inTransaction(2));
    ASSERT_FALSE(shell::state().session(shell::Tool::Plan).conn->inTransaction());
    EXPECT_EQ(scalar(QStringLiteral("select sal from emp where empno = 7369")), QStringLiteral("1234"));
}

TEST_F(SqlToolWindow, SecondTabsDataChangeIsRefusedWhileAnotherHoldsTheTransaction)
{
    frmplan* w = open();
    run(1, QStringLiteral("update emp set sal = 1 where empno = 7369"));
    messages_->shown.clear();
    run(4, QStringLiteral("update emp set sal = 2 where empno = 7499"));
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_NE(messages_->shown[0].text, QStringLiteral("트랜잭션이 발생했습니다."));
    EXPECT_FALSE(w->inTransaction(4));
    EXPECT_EQ(test::resultTabs(w, 4)->tabText(0), QStringLiteral("Result Data [ Time ]"));
    EXPECT_EQ(scalar(QStringLiteral("select sal from emp where empno = 7499")), QStringLiteral("1600"));
}

TEST_F(SqlToolWindow, KeysAndCellBox)
{
    frmplan* w = open();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    test::editorTabs(w)->setCurrentIndex(3);
    QPlainTextEdit* editor = test::editor(w, 3);
    editor->setPlainText(QStringLiteral("select 12.5 as v, 'ABC' as s, null as e from dual"));
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_F5);
    ASSERT_EQ(w->grid(3).rows(), 2);

    const char* expected[] = {"12.5", "ABC", ""};
    for (int c = 0; c < 3; ++c) {
        w->msh_MouseDown(3, w->grid(3).index(0, c));
        EXPECT_TRUE(test::cellBox(w, 3)->isVisible());
        EXPECT_EQ(test::cellBox(w, 3)->text(), QString::fromLatin1(expected[c]));
    }
    test::cellBox(w, 3)->setText(QStringLiteral("typed"));
    EXPECT_EQ(w->grid(3).text(1, 3), QString());

    // Any key in an editor hides the box; Tab and Shift+Tab insert a tab.
    editor->setPlainText(QString());
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Tab);
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("\t\t"));
    EXPECT_FALSE(test::cellBox(w, 3)->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), editor);

    // Activation focuses the editor of the tab that is shown.
    w->activate();
    EXPECT_EQ(shell::state().active_tool, 1);
    EXPECT_EQ(QApplication::focusWidget(), test::editor(w, 3));
}

TEST_F(SqlToolWindow, LayoutAfterShowAndDrags)
{
    frmplan* w = open();
    w->Form_Resize();
    const auto& l = w->layoutTwips();
    for (const auto& t : l.tabs) {
        EXPECT_EQ(t.richtxt.height, 4400);
        EXPECT_EQ(t.SSTab2.top, 4880);
        EXPECT_EQ(t.SSTab2.top + t.SSTab2.height, l.SSTab1.height - 50);
    }
    // Drag the third tab's split up to 3000, then resize.
    test::editorTabs(w)->setCurrentIndex(2);
    w->imgSplitterw_MouseDown();
    EXPECT_TRUE(w->splitterMoving());
    EXPECT_TRUE(test::splitBar(w, 2)->isVisible());
    w->imgSplitterw_MouseMove(3000 - 4680);
    w->imgSplitterw_MouseUp();
    EXPECT_FALSE(w->splitterMoving());
    EXPECT_FALSE(test::splitBar(w, 2)->isVisible());
    w->resize(900, 650);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(l.tabs[static_cast<size_t>(i)].imgSplitterw.top, i == 2 ? 3000 : 4680);
    EXPECT_EQ(l.tabs[2].richtxt.height, 2720);

    // The vertical bar released at 700 twips gives the tree 1500.
    w->imgSplitter_MouseDown();
    w->imgSplitter_MouseMove(700 - l.imgSplitter.left);
    EXPECT_EQ(l.picSplitter.left, 700);
    w->imgSplitter_MouseUp();
    EXPECT_EQ(l.TV.width, 1500);
    EXPECT_EQ(l.row[sqltool::cmdplan].left, 4100);
    EXPECT_EQ(l.row[sqltool::txt_limit].left, 6260);

    // Never smaller than 3000 by 300 twips.
    w->resize(10, 10);
    EXPECT_GE(w->width(), w->minimumWidth());
    EXPECT_GT(w->minimumWidth(), 150);
}

TEST_F(SqlToolWindow, OpeningHeightsBeforeTheFirstResize)
{
    openSession(test::demoDriver(folder_.file(QStringLiteral("demo"))));
    w_ = new frmplan;
    w_->resize(800, 600);
    w_->load();
    const auto& l = w_->layoutTwips();
    const int strip = l.SSTab1.height;
    for (const auto& t : l.tabs) {
        EXPECT_NEAR(t.richtxt.height, strip * 0.77, 0.5);
        EXPECT_EQ(t.SSTab2.top, t.richtxt.height + 480);
        EXPECT_EQ(t.SSTab2.top + t.SSTab2.height, strip - 50);
    }
}

TEST_F(SqlToolWindow, ClosingSettlesTransactionsThenOffersSavesFromTheLastTab)
{
    frmplan* w = open();
    run(2, QStringLiteral("update emp set sal = 4321 where empno = 7369"));
    test::editor(w, 0)->setPlainText(QStringLiteral("select 1 from dual"));
    test::editor(w, 3)->setPlainText(QStringLiteral("\n"));
    test::editor(w, 9)->setPlainText(QStringLiteral("select 10 from dual"));
    for (int i : {1, 2, 4, 5, 6, 7, 8}) test::editor(w, static_cast<size_t>(i))->clear();
    w->hSizeControls(5, 2000);

    messages_->shown.clear();
    messages_->answers = {true, true, false, true};
    const QString saved = folder_.file(QStringLiteral("ten.sql"));
    files_->answers = {saved, std::nullopt};
    EXPECT_TRUE(w->queryClose());
    EXPECT_EQ(messages_->texts(), (QStringList{QStringLiteral("트랜잭션 처리해야합니다. COMMIT(확인), ROLLBACK(취소) 하시겠습니까?"),
                                               QStringLiteral("[SQL10] 문을 저장하시겠습니까?"),
                                               QStringLiteral("[SQL4] 문을 저장하시겠습니까?"),
                                               QStringLiteral("[SQL1] 문을 저장하시겠습니까?")}));
    ASSERT_EQ(files_->calls.size(), 2u);
    EXPECT_EQ(files_->calls[0].preset, QStringLiteral("SQL 10"));
    EXPECT_EQ(files_->calls[1].preset, QStringLiteral("SQL 1"));
    EXPECT_TRUE(files_->calls[0].save);
    EXPECT_EQ(files_->calls[0].filter, QStringLiteral("SQL File (*.sql)|*.sql|모든파일(*.*)|*.*"));
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("select 10 from dual\r\n"));
    EXPECT_FALSE(w->inTransaction(2));
    EXPECT_FALSE(shell::state().session(shell::Tool::Plan).conn->inTransaction());
    for (const auto& t : w->layoutTwips().tabs) EXPECT_EQ(t.imgSplitterw.top, 4680);
    EXPECT_EQ(scalar(QStringLiteral("select sal from emp where empno = 7369")), QStringLiteral("4321"));

    // Closed for real: the flags and the session go.
    w->closeAnswered();
    EXPECT_TRUE(shell::state().window_closed(shell::Tool::Plan));
    EXPECT_TRUE(shell::state().not_open(shell::Tool::Plan));
    EXPECT_FALSE(shell::state().session(shell::Tool::Plan).conn);
}

TEST_F(SqlToolWindow, ClosingRollsBackOnCancelAndRetriesAFailedSave)
{
    frmplan* w = open();
    run(6, QStringLiteral("update emp set sal = 1 where empno = 7369"));
    for (int i = 0; i < 10; ++i) test::editor(w, static_cast<size_t>(i))->clear();
    test::editor(w, 6)->setPlainText(QStringLiteral("x"));
    messages_->shown.clear();
    messages_->answers = {false, true};
    const QString bad = folder_.file(QStringLiteral("missing/dir/x.sql"));
    const QString good = folder_.file(QStringLiteral("x.sql"));
    files_->answers = {bad, good};
    EXPECT_TRUE(w->queryClose());
    ASSERT_EQ(messages_->shown.size(), 3u);
    EXPECT_FALSE(messages_->shown[2].question);  // the failed write's description
    EXPECT_EQ(files_->calls.size(), 2u);
    EXPECT_TRUE(QFile::exists(good));
    EXPECT_EQ(scalar(QStringLiteral("select sal from emp where empno = 7369")), QStringLiteral("800"));
}

TEST_F(SqlToolWindow, FileInTheKoreanCodePageIsReadAndSavedBackInIt)
{
    frmplan* w = open();
    // "조회" in CP949, as the earlier Windows program wrote it.
    const QByteArray korean("-- \xC1\xB6\xC8\xB8\r\nselect 1 from dual\r\n");
    const QString path = folder_.file(QStringLiteral("old.sql"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(korean);
    }
    files_->answers = {path};
    QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("cmd_open")), Qt::LeftButton);
    auto* editor = w->findChild<QPlainTextEdit*>(QStringLiteral("richtxt_0"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), QString::fromUtf8("-- 조회\nselect 1 from dual\n"));

    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("x"));
    const QString saved = folder_.file(QStringLiteral("saved.sql"));
    files_->answers = {saved};
    QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("cmd_store")), Qt::LeftButton);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("-- \xC1\xB6\xC8\xB8\r\nselect 1 from dual\r\nx\r\n"));
}

TEST_F(SqlToolWindow, SaveOpenAndOutputFiles)
{
    frmplan* w = open();
    const QString sql = folder_.file(QStringLiteral("q.sql"));
    test::editorTabs(w)->setCurrentIndex(2);
    test::editor(w, 2)->setPlainText(QStringLiteral("select 1 from dual"));
    files_->answers = {sql};
    w->cmd_store_Click();
    ASSERT_EQ(files_->calls.size(), 1u);
    EXPECT_EQ(files_->calls[0].preset, QStringLiteral("SQL 3"));
    QFile f(sql);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("select 1 from dual\r\n"));
    f.close();

    test::editorTabs(w)->setCurrentIndex(5);
    files_->answers = {sql};
    w->cmd_open_Click();
    EXPECT_EQ(files_->calls[1].preset, sql);  // the name last used in the dialog
    EXPECT_FALSE(files_->calls[1].save);
    EXPECT_EQ(test::editor(w, 5)->toPlainText(), QStringLiteral("select 1 from dual\n"));

    // Cancelled, or a file that is not there: the editor stays.
    files_->answers = {std::nullopt, folder_.file(QStringLiteral("none.sql"))};
    w->cmd_open_Click();
    w->cmd_open_Click();
    EXPECT_EQ(test::editor(w, 5)->toPlainText(), QStringLiteral("select 1 from dual\n"));

    // The grid of a tab no query has filled gives one empty line.
    const QString out = folder_.file(QStringLiteral("out.txt"));
    files_->answers = {out};
    w->cmd_output_Click();
    EXPECT_EQ(files_->calls.back().preset, QStringLiteral("SQL 6"));
    EXPECT_EQ(files_->calls.back().filter, QStringLiteral("SQL File (*.txt)|*.txt|모든파일(*.*)|*.*"));
    QFile o(out);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    EXPECT_EQ(o.readAll(), QByteArray("\r\n"));
    o.close();

    run(5, QStringLiteral("select ename, sal from emp where empno in (7369, 7499) order by empno"));
    files_->answers = {out};
    w->cmd_output_Click();
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    EXPECT_EQ(o.readAll(), QByteArray("SMITH;800\r\nALLEN;1600\r\n"));
    EXPECT_TRUE(messages_->shown.empty());
}

// ---- explain plan ----

namespace {
const char kClear[] = "delete from plan_table";
const char kRead[] =
    "select operation, options, object_owner, object_name, optimizer, id, parent_id, cost, cardinality, bytes from plan_table order by id";

test::ScriptedDriver::Rows planRows(const std::vector<QStringList>& rows)
{
    return test::ScriptedDriver::Rows::texts({QStringLiteral("OPERATION"), QStringLiteral("OPTIONS"),
                                              QStringLiteral("OBJECT_OWNER"), QStringLiteral("OBJECT_NAME"),
                                              QStringLiteral("OPTIMIZER"), QStringLiteral("ID"),
                                              QStringLiteral("PARENT_ID"), QStringLiteral("COST"),
                                              QStringLiteral("CARDINALITY"), QStringLiteral("BYTES")},
                                             rows);
}

std::shared_ptr<test::ScriptedDriver> scriptedOpening()
{
    auto d = std::make_shared<test::ScriptedDriver>();
    d->answer(QStringLiteral("select username from sys.all_users order by 1"),
              test::ScriptedDriver::Rows::texts({QStringLiteral("USERNAME")}, {{QStringLiteral("AB")}}));
    d->answer(QStringLiteral("select tname from tab where tname = 'PLAN_TABLE'"),
              test::ScriptedDriver::Rows::texts({QStringLiteral("TNAME")}, {{QStringLiteral("PLAN_TABLE")}}));
    return d;
}
}  // namespace

TEST_F(SqlToolWindow, ExplainBuildsTheTreeFromThePlanTable)
{
    auto d = scriptedOpening();
    d->answer(QString::fromLatin1(kClear), 3);
    d->answer(QStringLiteral("Explain plan for\nselect * from emp e, dept d where e.deptno = d.deptno"), 0);
    d->answer(QString::fromLatin1(kRead),
              planRows({{"SELECT STATEMENT", "", "", "", "CHOOSE", "0", "", "5", "14", "518"},
                        {"NESTED LOOPS", "", "", "", "", "1", "0", "5", "14", "518"},
                        {"TABLE ACCESS", "FULL", "AB", "EMP", "", "2", "1", "2", "14", "518"},
                        {"TABLE ACCESS", "BY INDEX ROWID", "AB", "DEPT", "", "3", "1", "1", "1", ""},
                        {"INDEX", "UNIQUE SCAN", "AB", "PK_DEPT", "", "4", "3", "", "", ""}}));
    openSession(d);
    frmplan* w = loadWindow();
    test::editorTabs(w)->setCurrentIndex(1);
    test::editor(w, 1)->setPlainText(QStringLiteral("select * from emp e, dept d where e.deptno = d.deptno"));
    QTest::keyClick(test::editor(w, 1), Qt::Key_F7);

    const QStringList sent = d->sentTexts();
    ASSERT_GE(sent.size(), 3);
    EXPECT_EQ(sent.mid(sent.size() - 3),
              (QStringList{QStringLiteral("delete from plan_table"),
                           QStringLiteral("Explain plan for\nselect * from emp e, dept d where e.deptno = d.deptno"),
                           QString::fromLatin1(kRead)}));
    KeyedTree& plan = w->planTree(1);
    ASSERT_EQ(plan.count(), 5);
    struct Node {
        const char* key;
        const char* path;
        int image;
        bool red;
    } nodes[] = {
        {"0Tree", "SELECT STATEMENT  Hint=CHOOSE", 1, false},
        {"1Tree", "SELECT STATEMENT  Hint=CHOOSE\\NESTED LOOPS  (Cost=5 Card=14 Bytes=518)", 1, false},
        {"2Tree", "SELECT STATEMENT  Hint=CHOOSE\\NESTED LOOPS  (Cost=5 Card=14 Bytes=518)\\TABLE ACCESS FULL [AB.EMP] (Cost=2 Card=14 Bytes=518)", 2, true},
        {"3Tree", "SELECT STATEMENT  Hint=CHOOSE\\NESTED LOOPS  (Cost=5 Card=14 Bytes=518)\\TABLE ACCESS BY INDEX ROWID [AB.DEPT] (Cost=1 Card=1)", 2, false},
        {"4Tree", "SELECT STATEMENT  Hint=CHOOSE\\NESTED LOOPS  (Cost=5 Card=14 Bytes=518)\\TABLE ACCESS BY INDEX ROWID [AB.DEPT] (Cost=1 Card=1)\\INDEX UNIQUE SCAN [AB.PK_DEPT]", 3, false},
    };
    for (const Node& n : nodes) {
        QTreeWidgetItem* item = plan.item(QString::fromLatin1(n.key));
        ASSERT_NE(item, nullptr) << n.key;
        EXPECT_EQ(plan.fullPath(item), QString::fromLatin1(n.path));
        EXPECT_EQ(plan.model().image(plan.model().find(QString::fromLatin1(n.key))), n.image) << n.key;
        EXPECT_EQ(item->foreground(0).color() == QColor(Qt::red), n.red) << n.key;
        EXPECT_TRUE(!item->parent() || item->parent()->isExpanded()) << n.key;
    }
    EXPECT_EQ(test::resultTabs(w, 1)->currentIndex(), 1);
    EXPECT_EQ(test::resultTabs(w, 1)->tabText(1), QStringLiteral("Explain Plan"));
    EXPECT_EQ(test::resultTabs(w, 1)->tabText(0), QStringLiteral("Result Data [ Time ]"));
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(SqlToolWindow, ExplainFailureLeavesAnEmptyTreeAndNoMessage)
{
    auto d = scriptedOpening();
    d->answer(QString::fromLatin1(kClear), 0);
    d->answer(QStringLiteral("Explain plan for\nselect 1 from dual"), 0);
    d->fail(QStringLiteral("Explain plan for\nCOMMIT"), db::DbError::ora(905, QStringLiteral("missing keyword")));
    d->script(QString::fromLatin1(kRead),
              {planRows({{"SELECT STATEMENT", "", "", "", "", "0", "", "", "", ""}}), -1, {}, std::nullopt});
    d->script(QString::fromLatin1(kRead),
              {planRows({{"SELECT STATEMENT", "", "", "", "", "0", "", "", "", ""},
                         {"TABLE ACCESS", "FULL", "AB", "T", "", "1", "7", "", "", ""}}),
               -1, {}, std::nullopt});
    openSession(d);
    frmplan* w = loadWindow();
    test::editor(w, 0)->setPlainText(QStringLiteral("select 1 from dual"));
    w->cmdplan_Click();
    ASSERT_EQ(w->planTree(0).count(), 1);

    struct Case {
        const char* text;
    } cases[] = {{"COMMIT"}, {"select 1 from dual"}};  // refused; then a row whose parent is missing
    for (const Case& c : cases) {
        test::editor(w, 0)->setPlainText(QString::fromLatin1(c.text));
        w->cmdplan_Click();
        EXPECT_EQ(w->planTree(0).count(), 0) << c.text;
        EXPECT_EQ(test::resultTabs(w, 0)->currentIndex(), 1);
        EXPECT_EQ(test::resultTabs(w, 0)->tabText(1), QStringLiteral("Explain Plan Error"));
        EXPECT_FALSE(shell::state().session(shell::Tool::Plan).rs->isOpen());
    }
    EXPECT_TRUE(messages_->shown.empty());
}


TEST_F(SqlToolWindow, ExplainOfAFullScanIsRed)
{
    frmplan* w = open();
    test::editor(w, 0)->setPlainText(QStringLiteral("select * from emp"));
    w->cmdplan_Click();
    KeyedTree& plan = w->planTree(0);
    ASSERT_EQ(plan.count(), 2);
    EXPECT_TRUE(plan.itemAt(1)->text(0).startsWith(QStringLiteral("SELECT STATEMENT ")));
    EXPECT_TRUE(plan.itemAt(2)->text(0).startsWith(QStringLiteral("TABLE ACCESS FULL [SCOTT.EMP]")));
    EXPECT_EQ(plan.itemAt(2)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(test::resultTabs(w, 0)->tabText(1), QStringLiteral("Explain Plan"));
}

TEST_F(SqlToolWindow, ExplainOfAnIndexedLookup)
{
    frmplan* w = open();
    test::editor(w, 0)->setPlainText(QStringLiteral("select * from emp where empno = 7369"));
    w->cmdplan_Click();
    KeyedTree& plan = w->planTree(0);
    ASSERT_EQ(plan.count(), 3);
    EXPECT_TRUE(plan.itemAt(2)->text(0).startsWith(QStringLiteral("TABLE ACCESS BY INDEX ROWID [SCOTT.EMP]")));
    EXPECT_TRUE(plan.itemAt(3)->text(0).startsWith(QStringLiteral("INDEX UNIQUE SCAN [SCOTT.PK_EMP]")));
    for (int p = 1; p <= 3; ++p) EXPECT_NE(plan.itemAt(p)->foreground(0).color(), QColor(Qt::red));
}

TEST_F(SqlToolWindow, ExplainKeepsTheTabsTransactionOpen)
{
    frmplan* w = open();
    run(1, QStringLiteral("update emp set sal = 5 where empno = 7369"));
    test::editor(w, 1)->setPlainText(QStringLiteral("select * from emp"));
    w->cmdplan_Click();
    messages_->answers = {true};
    w->cmd_rollback_Click();
    EXPECT_EQ(scalar(QStringLiteral("select sal from emp where empno = 7369")), QStringLiteral("800"));
}

TEST_F(SqlToolWindow, AProgramThatDoesNotCompileIsAFailure)
{
    // The Oracle client reports it as a warning; the stand-in judges which
    // program texts compile.
    if (!test::overOracleDriver()) GTEST_SKIP() << "needs the Oracle driver";
    open();
    messages_->shown.clear();
    run(0, QStringLiteral("create or replace procedure broken is begin null;"));
    EXPECT_EQ(messages_->texts(), QStringList{QStringLiteral("ORA-24344: success with compilation error")});
    messages_->shown.clear();
    run(0, QStringLiteral("create or replace procedure fine is begin null; end;"));
    EXPECT_EQ(messages_->texts(), QStringList{QStringLiteral("SQL구문 처리가되었습니다.")});
}
