// The SQL tool's schema object tree and reference tool tips in the window,
// on a temporary demo instance (and a scripted session for failures).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolTip>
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
#include "support/doubles.h"
#include "support/scripted_driver.h"
#include "support/temp_dir.h"

using namespace sirol;
using sirol::sqltool::frmplan;

namespace {

// Passes everything to another driver and notes each statement with its
// binds, and whether the hourglass showed while it ran.
class Recording : public db::Driver {
public:
    struct Log {
        QStringList sent;
        std::vector<bool> waiting;
    };
    explicit Recording(std::shared_ptr<db::Driver> inner) : inner_(std::move(inner)) {}
    std::shared_ptr<Log> log = std::make_shared<Log>();

    QString name() const override { return inner_->name(); }
    std::unique_ptr<db::DriverSession> logon(const db::LogonInfo& logon) override
    {
        return std::make_unique<Session>(inner_->logon(logon), log);
    }

private:
    class Session : public db::DriverSession {
    public:
        Session(std::unique_ptr<db::DriverSession> inner, std::shared_ptr<Log> log)
            : inner_(std::move(inner)), log_(std::move(log)) {}
        db::ExecResult execute(const QString& sql, std::vector<db::BoundParam>& params,
                               const db::ExecOptions& options) override
        {
            QString line = sql;
            for (const auto& p : params) line += QStringLiteral(" [%1=%2]").arg(p.name, p.value.toString());
            log_->sent << line;
            const QCursor* c = QGuiApplication::overrideCursor();
            log_->waiting.push_back(c && c->shape() == Qt::WaitCursor);
            return inner_->execute(sql, params, options);
        }
        void begin() override { inner_->begin(); }
        void commit() override { inner_->commit(); }
        void rollback() override { inner_->rollback(); }
        bool inTransaction() const override { return inner_->inTransaction(); }
        void close() override { inner_->close(); }

    private:
        std::unique_ptr<db::DriverSession> inner_;
        std::shared_ptr<Log> log_;
    };
    std::shared_ptr<db::Driver> inner_;
};

const char kTables[] = "select table_name from all_all_tables where owner = ?";
const char kTableColumns[] =
    "select COLUMN_NAME||' ('||INITCAP(DATA_TYPE)||DECODE(DATA_TYPE, 'DATE', NULL, 'NUMBER', DECODE(DATA_PRECISION, NULL, "
    "NULL, ' '||DATA_PRECISION), ' '||DATA_LENGTH)||')'||' '||DECODE(NULLABLE, 'Y', 'n', 'nn') columns From "
    "all_tab_columns where owner = ? and table_name = ? order by column_id";

QString u8(const char* s) { return QString::fromUtf8(s); }

class SchemaTreeWindow : public test::PlanWindowTest {
protected:
    frmplan* openOn(std::shared_ptr<db::Driver> driver)
    {
        openSession(std::move(driver));
        return loadWindow(QSize(1000, 900));
    }

    // The window on the demo instance; the log starts after the opening work.
    frmplan* open()
    {
        auto recording = std::make_shared<Recording>(test::demoDriver(folder_.file(QStringLiteral("demo"))));
        log_ = recording->log;
        frmplan* w = openOn(recording);
        log_->sent.clear();
        log_->waiting.clear();
        return w;
    }

    KeyedTree& tree() { return w_->tree(); }
    QTreeWidgetItem* item(const char* key) { return tree().item(u8(key)); }

    // Selects the node and clicks the tree, as a click on the node does.
    void click(const char* key)
    {
        QTreeWidgetItem* node = item(key);
        ASSERT_NE(node, nullptr) << key;
        test::schemaTree(w_)->setCurrentItem(node);
        w_->TV_Click();
    }

    QStringList texts(const char* key)
    {
        QStringList out;
        QTreeWidgetItem* node = item(key);
        for (int i = 0; node && i < node->childCount(); ++i) out << node->child(i)->text(0);
        return out;
    }

    QStringList keys(const char* key)
    {
        QStringList out;
        QTreeWidgetItem* node = item(key);
        for (int i = 0; node && i < node->childCount(); ++i) out << tree().key(node->child(i));
        return out;
    }

    void choose(int index)
    {
        test::schemaBox(w_)->setCurrentIndex(index);
        emit test::schemaBox(w_)->activated(index);
    }

    void moveOver(QTreeWidgetItem* node)
    {
        tree().ensureVisible(node);
        const QPoint at = test::schemaTree(w_)->visualItemRect(node).center();
        w_->TV_MouseMove(Qt::NoButton, Qt::NoModifier, at.x(), at.y());
    }

    std::shared_ptr<Recording::Log> log_;
};

}  // namespace

TEST_F(SchemaTreeWindow, ListsEveryCategoryOfTheSchema)
{
    frmplan* w = open();
    struct Case {
        const char* category;
        QStringList objects;
        QStringList objectKeys;
    } cases[] = {
        {"Table",
         {"DEPT", "EMP", "BONUS", "SALGRADE", "PLAN_TABLE"},
         {"DEPT1_table", "EMP1_table", "BONUS1_table", "SALGRADE1_table", "PLAN_TABLE1_table"}},
        {"Index",
         {"PK_DEPT (DEPT) U", "PK_EMP (EMP) U", "EMP_DEPTNO_IX (EMP) NU"},
         {"PK_DEPT (DEPT) U2_index", "PK_EMP (EMP) U2_index", "EMP_DEPTNO_IX (EMP) NU2_index"}},
        {"View", {"DEPT_SUMMARY", "EMP_VIEW"}, {"DEPT_SUMMARY3_view", "EMP_VIEW3_view"}},
        {"Synonyms", {"EMPLOYEES (SCOTT.EMP)"}, {"EMPLOYEES (SCOTT.EMP)4_synonyms0"}},
        {"Sequences", {"EMP_SEQ"}, {"EMP_SEQ5_sequences"}},
        {"Cluster", {"EMP_DEPT_CLUSTER"}, {"EMP_DEPT_CLUSTER6_cluster0"}},
        {"Procedure", {"ANNUAL_SALARY", "RAISE_SALARY"}, {"ANNUAL_SALARY7_procedure0", "RAISE_SALARY7_procedure1"}},
        {"Function", {"ANNUAL_SALARY"}, {"ANNUAL_SALARY8_function0"}},
        {"Trigger", {"EMP_BIU"}, {"EMP_BIU9_trigger0"}},
    };
    for (const Case& c : cases) {
        click(c.category);
        EXPECT_EQ(texts(c.category), c.objects) << c.category;
        EXPECT_EQ(keys(c.category), c.objectKeys) << c.category;
        EXPECT_FALSE(item(c.category)->isExpanded()) << c.category;
    }
    EXPECT_EQ(texts("EMP1_table"), QStringList({"EMPNO (Number 4) nn", "ENAME (Varchar2 10) n", "JOB (Varchar2 9) n",
                                                "MGR (Number 4) n", "HIREDATE (Date) n", "SAL (Number 7) n",
                                                "COMM (Number 7) n", "DEPTNO (Number 2) n"}));
    EXPECT_EQ(keys("EMP1_table").first(), QStringLiteral("EMPNO (Number 4) nn1_column1"));
    EXPECT_EQ(texts("SALGRADE1_table"), QStringList({"GRADE (Number) n", "LOSAL (Number) n", "HISAL (Number) n"}));
    EXPECT_EQ(texts("EMP_DEPTNO_IX (EMP) NU2_index"), QStringList({"DEPTNO"}));
    EXPECT_EQ(keys("EMP_DEPTNO_IX (EMP) NU2_index"), QStringList({"DEPTNO2_column2"}));
    EXPECT_EQ(texts("EMP_VIEW3_view"), QStringList({"EMPNO", "ENAME", "JOB", "DEPTNO"}));
    EXPECT_EQ(keys("EMP_VIEW3_view"), QStringList({"EMPNO3_column1", "ENAME3_column1", "JOB3_column1", "DEPTNO3_column1"}));
    EXPECT_EQ(texts("EMP_SEQ5_sequences"), QStringList({u8("1∼999999999999999999999999999 Increment 1 Last Number 8000")}));
    EXPECT_EQ(keys("EMP_SEQ5_sequences"),
              QStringList({u8("1∼999999999999999999999999999 Increment 1 Last Number 80005_sequences0")}));
    EXPECT_EQ(texts("EMP_BIU9_trigger0"), QStringList({"EMP INSERT OR UPDATE BEFORE EACH ROW"}));
    EXPECT_EQ(keys("EMP_BIU9_trigger0"), QStringList({"EMP INSERT OR UPDATE BEFORE EACH ROW0"}));

    // Listed nodes come after the nine categories; images by role.
    KeyedTree& t = tree();
    EXPECT_EQ(t.key(t.itemAt(259)), QStringLiteral("Trigger"));
    EXPECT_EQ(t.key(t.itemAt(260)), QStringLiteral("DEPT1_table"));
    EXPECT_EQ(t.model().image(t.model().find(QStringLiteral("DEPT1_table"))), 6);
    EXPECT_EQ(t.model().image(t.model().find(QStringLiteral("DEPTNO2_column0"))), 4);
    for (bool flag : {w->loaded(sqltool::SchemaCategory::Table), w->loaded(sqltool::SchemaCategory::Index), w->loaded(sqltool::SchemaCategory::View), w->loaded(sqltool::SchemaCategory::Synonyms), w->loaded(sqltool::SchemaCategory::Sequences),
                      w->loaded(sqltool::SchemaCategory::Cluster), w->loaded(sqltool::SchemaCategory::Procedure), w->loaded(sqltool::SchemaCategory::Function), w->loaded(sqltool::SchemaCategory::Trigger)})
        EXPECT_TRUE(flag);

    // The table query, then one column query per table, all bound.
    ASSERT_GE(log_->sent.size(), 6);
    EXPECT_EQ(log_->sent.mid(0, 3), QStringList({u8(kTables) + " [username=SCOTT]",
                                                 u8(kTableColumns) + " [owner=SCOTT] [table=DEPT]",
                                                 u8(kTableColumns) + " [owner=SCOTT] [table=EMP]"}));
    for (bool waiting : log_->waiting) EXPECT_TRUE(waiting);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(SchemaTreeWindow, AListedCategoryAndOtherNodesSendNothing)
{
    frmplan* w = open();
    click("Cluster");
    const qsizetype sent = log_->sent.size();
    click("Cluster");
    EXPECT_EQ(texts("Cluster"), QStringList({"EMP_DEPT_CLUSTER"}));
    for (const char* key : {"USER", "Hint", "EMP_DEPT_CLUSTER6_cluster0", "Number", "ABS", "ABS(n)", "Access Method", "CLUSTER",
                            "/*+ CLUSTER ( table ) */"})
        click(key);
    test::schemaTree(w)->clearSelection();
    w->TV_Click();
    EXPECT_EQ(log_->sent.size(), sent);
    EXPECT_EQ(tree().count(), 260);
    EXPECT_FALSE(w->loaded(sqltool::SchemaCategory::Table));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(SchemaTreeWindow, TheFunctionRootListsTheSchemasFunctions)
{
    frmplan* w = open();
    click("Functions");
    EXPECT_EQ(texts("Function"), QStringList({"ANNUAL_SALARY"}));
    EXPECT_EQ(texts("Functions").size(), 6);  // the function classes stay as they were
    EXPECT_TRUE(w->loaded(sqltool::SchemaCategory::Function));
    const qsizetype sent = log_->sent.size();
    click("Function");
    click("Functions");
    EXPECT_EQ(log_->sent.size(), sent);
}

TEST_F(SchemaTreeWindow, AClickWithTheMouseListsTheCategory)
{
    frmplan* w = open();
    QTreeWidgetItem* node = item("Synonyms");
    tree().ensureVisible(node);
    QTest::mouseClick(test::schemaTree(w)->viewport(), Qt::LeftButton, {}, test::schemaTree(w)->visualItemRect(node).center());
    EXPECT_EQ(texts("Synonyms"), QStringList({"EMPLOYEES (SCOTT.EMP)"}));
    EXPECT_TRUE(w->loaded(sqltool::SchemaCategory::Synonyms));
}

// The listed objects and their columns show as the user opens the nodes,
// each closed node with its mark for opening.
TEST_F(SchemaTreeWindow, OpeningAListedNodeShowsWhatIsUnderIt)
{
    frmplan* w = open();
    QTreeWidget* tv = test::schemaTree(w);
    QTreeWidgetItem* table = item("Table");
    tree().ensureVisible(table);
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, tv->visualItemRect(table).center());
    ASSERT_TRUE(w->loaded(sqltool::SchemaCategory::Table));
    ASSERT_EQ(tv->currentItem(), table);
    EXPECT_FALSE(table->isExpanded());
    EXPECT_TRUE(tv->model()->hasChildren(tv->currentIndex()));

    tv->setFocus();
    QTest::keyClick(tv, Qt::Key_Right);
    EXPECT_TRUE(table->isExpanded());
    QStringList shown;
    for (int i = 0; i < table->childCount(); ++i) shown << table->child(i)->text(0);
    EXPECT_EQ(shown, QStringList({"DEPT", "EMP", "BONUS", "SALGRADE", "PLAN_TABLE"}));

    QTest::keyClick(tv, Qt::Key_Down);
    QTreeWidgetItem* dept = tv->currentItem();
    ASSERT_NE(dept, nullptr);
    EXPECT_EQ(dept->text(0), QStringLiteral("DEPT"));
    EXPECT_TRUE(tv->model()->hasChildren(tv->currentIndex()));
    // A click on the mark left of the node opens it.
    const QRect row = tv->visualItemRect(dept);
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, QPoint(row.left() - tv->indentation() / 2, row.center().y()));
    EXPECT_TRUE(dept->isExpanded());
    QStringList columns;
    for (int i = 0; i < dept->childCount(); ++i) columns << dept->child(i)->text(0);
    EXPECT_EQ(columns, QStringList({"DEPTNO (Number 2) nn", "DNAME (Varchar2 14) n", "LOC (Varchar2 13) n"}));
    EXPECT_EQ(tree().key(dept->child(2)), QStringLiteral("LOC (Varchar2 13) n1_column0"));
    EXPECT_EQ(tree().place(dept->child(0)), 265);

    // "*" opens the whole branch, columns included.
    QTest::keyClick(tv, Qt::Key_Up);
    ASSERT_EQ(tv->currentItem(), table);
    QTest::keyClick(tv, Qt::Key_Asterisk);
    QTreeWidgetItem* emp = table->child(1);
    EXPECT_TRUE(emp->isExpanded());
    EXPECT_EQ(emp->childCount(), 8);
    EXPECT_EQ(emp->child(7)->text(0), QStringLiteral("DEPTNO (Number 2) n"));

    // Choosing the schema again takes it all, opened or not.
    test::schemaBox(w)->setCurrentIndex(test::schemaBox(w)->findText(QStringLiteral("SCOTT")));
    emit test::schemaBox(w)->activated(test::schemaBox(w)->currentIndex());
    EXPECT_EQ(tree().count(), 259);
    EXPECT_EQ(item("Table")->childCount(), 0);
    const QModelIndex schemaRoot = tv->model()->index(0, 0);
    ASSERT_EQ(schemaRoot.data().toString(), QStringLiteral("SCOTT@DEMO"));
    EXPECT_EQ(tv->model()->index(0, 0, schemaRoot).data().toString(), QStringLiteral("Table"));
    EXPECT_FALSE(tv->model()->hasChildren(tv->model()->index(0, 0, schemaRoot)));
}

TEST_F(SchemaTreeWindow, ChoosingASchemaEmptiesTheCategoriesAndRelabelsTheRoot)
{
    frmplan* w = open();
    for (const char* c : {"Table", "Index", "Sequences", "Trigger"}) click(c);
    const qsizetype sent = log_->sent.size();
    ASSERT_EQ(test::schemaBox(w)->itemText(4), QStringLiteral("SYSTEM"));
    choose(4);
    EXPECT_EQ(log_->sent.size(), sent);
    KeyedTree& t = tree();
    ASSERT_EQ(t.count(), 259);
    const char* names[] = {"Table", "Index", "View", "Synonyms", "Sequences", "Cluster", "Procedure", "Function", "Trigger"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(t.key(t.itemAt(251 + i)), u8(names[i]));
        EXPECT_EQ(t.itemAt(251 + i)->childCount(), 0);
        EXPECT_EQ(t.itemAt(1)->child(i), t.itemAt(251 + i));
    }
    EXPECT_EQ(t.itemAt(1)->text(0), QStringLiteral("SYSTEM@DEMO"));
    EXPECT_EQ(t.fullPath(t.itemAt(251)), QStringLiteral("SYSTEM@DEMO\\Table"));
    EXPECT_TRUE(t.itemAt(1)->isExpanded());
    for (bool flag : {w->loaded(sqltool::SchemaCategory::Table), w->loaded(sqltool::SchemaCategory::Index), w->loaded(sqltool::SchemaCategory::Sequences), w->loaded(sqltool::SchemaCategory::Trigger)}) EXPECT_FALSE(flag);

    // The new schema is bound as the combo shows it.
    click("Table");
    EXPECT_EQ(log_->sent.value(sent), u8(kTables) + " [username=SYSTEM]");
    EXPECT_TRUE(w->loaded(sqltool::SchemaCategory::Table));

    // The schema already shown empties the categories all the same.
    choose(4);
    EXPECT_EQ(tree().count(), 259);
    EXPECT_FALSE(w->loaded(sqltool::SchemaCategory::Table));
    ASSERT_EQ(test::schemaBox(w)->itemText(3), QStringLiteral("SCOTT"));
    choose(3);
    click("Sequences");
    EXPECT_EQ(texts("Sequences"), QStringList({"EMP_SEQ"}));
    EXPECT_EQ(tree().itemAt(1)->text(0), QStringLiteral("SCOTT@DEMO"));
}

TEST_F(SchemaTreeWindow, ATypedSchemaIsBoundAsTyped)
{
    frmplan* w = open();
    test::schemaBox(w)->setEditText(QStringLiteral("scott"));
    click("Table");
    EXPECT_EQ(log_->sent, QStringList({u8(kTables) + " [username=scott]"}));
    EXPECT_TRUE(texts("Table").isEmpty());
    EXPECT_TRUE(w->loaded(sqltool::SchemaCategory::Table));
    click("Table");
    EXPECT_EQ(log_->sent.size(), 1);
    EXPECT_EQ(tree().itemAt(1)->text(0), QStringLiteral("SCOTT@DEMO"));  // not relabelled by typing
}

TEST_F(SchemaTreeWindow, AFailingListingLeavesTheCategoryCleanForTheNextClick)
{
    auto d = std::make_shared<test::ScriptedDriver>();
    d->answer(QStringLiteral("select username from sys.all_users order by 1"),
              test::ScriptedDriver::Rows::texts({QStringLiteral("USERNAME")}, {{QStringLiteral("SCOTT")}}));
    d->answer(QStringLiteral("select tname from tab where tname = 'PLAN_TABLE'"),
              test::ScriptedDriver::Rows::texts({QStringLiteral("TNAME")}, {{QStringLiteral("PLAN_TABLE")}}));
    d->answer(u8(kTables), test::ScriptedDriver::Rows::texts({QStringLiteral("TABLE_NAME")}, {{"DEPT"}, {"EMP"}}));
    const auto columns = test::ScriptedDriver::Rows::texts({QStringLiteral("COLUMNS")}, {{"ID (Number 4) nn"}});
    d->answer(u8(kTableColumns), columns);
    d->fail(u8(kTableColumns), db::DbError::ora(3113, QStringLiteral("end-of-file on communication channel")));
    d->answer(u8(kTableColumns), columns);
    frmplan* w = openOn(d);

    click("Table");
    EXPECT_TRUE(texts("Table").isEmpty());
    EXPECT_FALSE(w->loaded(sqltool::SchemaCategory::Table));
    EXPECT_EQ(tree().count(), 259);
    EXPECT_FALSE(shell::state().session(shell::Tool::Plan).rs->isOpen());
    EXPECT_TRUE(messages_->shown.empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    click("Table");
    EXPECT_EQ(texts("Table"), QStringList({"DEPT", "EMP"}));
    EXPECT_EQ(texts("EMP1_table"), QStringList({"ID (Number 4) nn"}));
    EXPECT_TRUE(w->loaded(sqltool::SchemaCategory::Table));
}

// A listing that meets a key already in the tree, from another category or
// from itself, takes back only what it added; the next click lists cleanly.
TEST_F(SchemaTreeWindow, ARepeatedKeyTakesBackOnlyThatListing)
{
    auto d = std::make_shared<test::ScriptedDriver>();
    d->answer(QStringLiteral("select username from sys.all_users order by 1"),
              test::ScriptedDriver::Rows::texts({QStringLiteral("USERNAME")}, {{QStringLiteral("SCOTT")}}));
    d->answer(QStringLiteral("select tname from tab where tname = 'PLAN_TABLE'"),
              test::ScriptedDriver::Rows::texts({QStringLiteral("TNAME")}, {{QStringLiteral("PLAN_TABLE")}}));
    d->answer(u8("SELECT SEQUENCE_NAME, MIN_VALUE||'∼'||MAX_VALUE||' Increment '||INCREMENT_BY||' Last Number '||LAST_NUMBER  "
                 "From ALL_SEQUENCES WHERE SEQUENCE_OWNER = ? "),
              test::ScriptedDriver::Rows::texts({QStringLiteral("SEQUENCE_NAME"), QStringLiteral("RANGE")}, {{"S", "R"}}));
    // The first trigger's event key, "R5_sequences" + "0", is the sequence's
    // detail key; the trigger's own node goes in before it.
    d->answer(u8("SELECT TRIGGER_NAME, TABLE_NAME||' '||TRIGGERING_EVENT||' '||TRIGGER_TYPE  FROM ALL_TRIGGERS WHERE OWNER = ? "),
              test::ScriptedDriver::Rows::texts({QStringLiteral("TRIGGER_NAME"), QStringLiteral("EVENT")},
                                                {{"U", "R5_sequences"}, {"T", "X"}}));
    d->answer(u8(kTables), test::ScriptedDriver::Rows::texts({QStringLiteral("TABLE_NAME")}, {{"DEPT"}, {"EMP"}}));
    // Two columns of one table with one text give one key twice.
    d->answer(u8(kTableColumns),
              test::ScriptedDriver::Rows::texts({QStringLiteral("COLUMNS")}, {{"ID (Number 4) nn"}, {"ID (Number 4) nn"}}));
    d->answer(u8(kTableColumns), test::ScriptedDriver::Rows::texts({QStringLiteral("COLUMNS")}, {{"ID (Number 4) nn"}}));
    frmplan* w = openOn(d);

    click("Sequences");
    ASSERT_EQ(tree().count(), 261);
    click("Trigger");
    EXPECT_TRUE(texts("Trigger").isEmpty());
    EXPECT_FALSE(w->loaded(sqltool::SchemaCategory::Trigger));
    EXPECT_EQ(texts("Sequences"), QStringList({"S"}));
    EXPECT_EQ(texts("S5_sequences"), QStringList({"R"}));
    EXPECT_EQ(tree().count(), 261);

    click("Table");
    EXPECT_TRUE(texts("Table").isEmpty());
    EXPECT_FALSE(w->loaded(sqltool::SchemaCategory::Table));
    EXPECT_EQ(tree().count(), 261);
    EXPECT_EQ(tree().item(QStringLiteral("DEPT1_table")), nullptr);

    click("Table");
    EXPECT_EQ(texts("Table"), QStringList({"DEPT", "EMP"}));
    EXPECT_EQ(texts("DEPT1_table"), QStringList({"ID (Number 4) nn"}));
    EXPECT_TRUE(w->loaded(sqltool::SchemaCategory::Table));
    EXPECT_FALSE(shell::state().session(shell::Tool::Plan).rs->isOpen());
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(SchemaTreeWindow, AFailingListQueryAddsNothing)
{
    auto d = std::make_shared<test::ScriptedDriver>();
    d->answer(QStringLiteral("select username from sys.all_users order by 1"),
              test::ScriptedDriver::Rows::texts({QStringLiteral("USERNAME")}, {{QStringLiteral("SCOTT")}}));
    d->answer(QStringLiteral("select tname from tab where tname = 'PLAN_TABLE'"),
              test::ScriptedDriver::Rows::texts({QStringLiteral("TNAME")}, {{QStringLiteral("PLAN_TABLE")}}));
    const char trig[] = "SELECT TRIGGER_NAME, TABLE_NAME||' '||TRIGGERING_EVENT||' '||TRIGGER_TYPE  FROM ALL_TRIGGERS WHERE OWNER = ? ";
    d->fail(u8(trig), db::DbError::ora(942, QStringLiteral("table or view does not exist")));
    frmplan* w = openOn(d);
    click("Trigger");
    EXPECT_TRUE(texts("Trigger").isEmpty());
    EXPECT_FALSE(w->loaded(sqltool::SchemaCategory::Trigger));
    EXPECT_TRUE(messages_->shown.empty());
}

TEST_F(SchemaTreeWindow, RestingOnASyntaxNodeShowsItsTip)
{
    frmplan* w = open();
    struct Case {
        const char* key;
        const char* tip;
    } cases[] = {
        {"/*+ FULL ( table ) */", "명시된 테이블 풀 스캔"},
        {"FULL", ""},
        {"ABS(n)", "ABS(-15) 'Absolute' 15"},
        {"Access Method", ""},
        {"NVL2 ( expr1 , expr2 , expr3 )", "NVL2 ( expr1 , expr2 , expr3 )"},
        {"Hint", ""},
        {"UIDXXX", "UID of the current user"},  // the entry UID reads as its syntax line
        {"UIDX", "UID of the current user"},
        {"Table", ""},
    };
    for (const Case& c : cases) {
        test::schemaTree(w)->setToolTip(QStringLiteral("before"));
        moveOver(item(c.key));
        EXPECT_EQ(test::schemaTree(w)->toolTip(), u8(c.tip)) << c.key;
    }
    click("Cluster");
    moveOver(item("EMP_DEPT_CLUSTER6_cluster0"));
    EXPECT_EQ(test::schemaTree(w)->toolTip(), QString());
}

TEST_F(SchemaTreeWindow, TheTipStaysOverTheEmptyArea)
{
    frmplan* w = open();
    test::schemaTree(w)->collapseAll();
    QTreeWidgetItem* full = item("/*+ FULL ( table ) */");
    tree().ensureVisible(full);
    QApplication::processEvents();
    const QPoint over = test::schemaTree(w)->visualItemRect(full).center();
    QTest::mouseMove(test::schemaTree(w)->viewport(), over);
    EXPECT_EQ(test::schemaTree(w)->toolTip(), u8("명시된 테이블 풀 스캔"));

    const QPoint below(over.x(), test::schemaTree(w)->viewport()->height() - 2);
    if (test::schemaTree(w)->itemAt(below)) GTEST_SKIP() << "the tree has no empty area below its nodes at this size";
    QTest::mouseMove(test::schemaTree(w)->viewport(), below);
    EXPECT_EQ(test::schemaTree(w)->toolTip(), u8("명시된 테이블 풀 스캔"));
    QHelpEvent help(QEvent::ToolTip, below, test::schemaTree(w)->viewport()->mapToGlobal(below));
    QApplication::sendEvent(test::schemaTree(w)->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), u8("명시된 테이블 풀 스캔"));
    QToolTip::hideText();
}

TEST_F(SchemaTreeWindow, TypingIntoTheSchemaBoxIsNoPickAndAPickFromTheListIs)
{
    frmplan* w = open();
    w->activateWindow();
    auto* combo = w->findChild<QComboBox*>(QStringLiteral("cmschema"));
    auto* editor = w->findChild<QPlainTextEdit*>(QStringLiteral("richtxt_0"));
    ASSERT_NE(combo, nullptr);
    QTreeWidgetItem* table = item("Table");
    tree().ensureVisible(table);
    QTest::mouseClick(test::schemaTree(w)->viewport(), Qt::LeftButton, {}, test::schemaTree(w)->visualItemRect(table).center());
    const QStringList listed = texts("Table");
    ASSERT_FALSE(listed.isEmpty());

    // A click into the box and out again, a typed name with Return, a typed
    // name of the list and Tab: none of them chooses a schema.
    for (const char* typed : {"", "sys", "SYSTEM", "system"}) {
        SCOPED_TRACE(typed);
        combo->setFocus();
        if (*typed) {
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), QString::fromLatin1(typed));
            QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        }
        editor->setFocus();
        EXPECT_EQ(combo->currentText(), *typed ? QString::fromLatin1(typed) : QStringLiteral("SCOTT"));
        EXPECT_TRUE(w->loaded(sqltool::SchemaCategory::Table));
        EXPECT_EQ(texts("Table"), listed);
        EXPECT_EQ(tree().itemAt(1)->text(0), QStringLiteral("SCOTT@DEMO"));
    }

    // The typed name is bound exactly as typed.
    log_->sent.clear();
    QTreeWidgetItem* index = item("Index");
    tree().ensureVisible(index);
    QTest::mouseClick(test::schemaTree(w)->viewport(), Qt::LeftButton, {}, test::schemaTree(w)->visualItemRect(index).center());
    ASSERT_FALSE(log_->sent.isEmpty());
    EXPECT_TRUE(log_->sent.front().endsWith(QStringLiteral("[owner=system]")) ||
                log_->sent.front().endsWith(QStringLiteral("[username=system]")))
        << log_->sent.front().toStdString();

    // A pick from the list with the keyboard chooses the schema.
    const int system = combo->findText(QStringLiteral("SYSTEM"));
    ASSERT_GE(system, 0);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    combo->view()->setCurrentIndex(combo->model()->index(system, 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_FALSE(w->loaded(sqltool::SchemaCategory::Table));
    EXPECT_TRUE(texts("Table").isEmpty());
    EXPECT_EQ(tree().itemAt(1)->text(0), QStringLiteral("SYSTEM@DEMO"));
}
