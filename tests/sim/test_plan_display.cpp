#include <QRegularExpression>

#include "sim_fixture.h"

namespace sirol::test {
namespace {

using SimPublicPlan = SimStepTest;

// Without a PLAN_TABLE of its own a login explains into the public one,
// whose rows each session keeps apart and which outlive a commit.
TEST_F(SimPublicPlan, ExplainWithoutOwnPlanTable)
{
    runSteps({
        {false, "select tname from tab where tname = 'PLAN_TABLE'", ""},
        {false, "select count(*) from plan_table", "0"},
        {false, "explain plan for select * from emp", "no error"},
        {false, "select id, parent_id, operation, options, object_owner, object_name, depth from plan_table order by id",
         "0|<null>|SELECT STATEMENT|<null>|<null>|<null>|0; 1|0|TABLE ACCESS|FULL|SCOTT|EMP|1"},
        {false, "commit", "no error"},
        {false, "select count(*), count(distinct plan_id) from plan_table", "2|1"},
        {true, "select count(*) from plan_table", "0"},
        {true, "explain plan for select ename from scott.emp where empno = 7839", "no error"},
        {true, "select object_owner, object_name from plan_table where id > 0 order by id", "SCOTT|EMP; SCOTT|PK_EMP"},
        {false, "explain plan set statement_id = 'two' for select ename from emp where empno = 7839", "no error"},
        {false, "select count(distinct plan_id), max(statement_id) from plan_table", "2|two"},
        {false, "delete from plan_table where statement_id = 'two'", "no error"},
        {false, "select count(*) from plan_table", "2"},
        {false, "rollback", "no error"},
        {false, "explain plan into no_such_table for select * from emp", "ORA-02404: specified plan table not found"},
        {false, "explain plan for select * from no_such_table", "ORA-00942: table or view does not exist"},
        // a table of the login's own comes first, and the public one is back once it is gone
        {false,
         "create table plan_table (statement_id varchar2(30), timestamp date, remarks varchar2(80), operation varchar2(30), "
         "options varchar2(30), object_node varchar2(128), object_owner varchar2(30), object_name varchar2(30), "
         "object_instance numeric, object_type varchar2(30), optimizer varchar2(255), search_columns number, id numeric, "
         "parent_id numeric, position numeric, cost numeric, cardinality numeric, bytes numeric)",
         "no error"},
        {false, "select count(*) from plan_table", "0"},
        {false, "explain plan for select * from dept", "no error"},
        {false, "select object_name from plan_table where id = 1", "DEPT"},
        {false, "select tname from tab where tname = 'PLAN_TABLE'", "PLAN_TABLE"},
        {false, "drop table plan_table purge", "no error"},
        {false, "explain plan for select * from bonus", "no error"},
        {false, "select object_name from plan_table where id = 1 order by plan_id desc", "BONUS; EMP"},
    });
}

// The rows DBMS_XPLAN.DISPLAY gives, one string, lines joined by "; ".
TEST_F(SimPublicPlan, DisplayFormatsTheLastPlan)
{
    const auto scott = logon();
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("select * from table(dbms_xplan.display)")),
              QStringLiteral("Error: cannot fetch last explain plan from PLAN_TABLE"));
    run(*scott, QStringLiteral("explain plan set statement_id = 'one' for select * from emp where empno = 7839"));
    run(*scott, QStringLiteral("explain plan for select ename from emp"));
    const QStringList last = rows(*scott, QStringLiteral("select plan_table_output from table(dbms_xplan.display())"));
    ASSERT_EQ(last.size(), 8) << last.join(u'\n').toStdString();
    EXPECT_TRUE(last[0].startsWith(QStringLiteral("Plan hash value: "))) << last[0].toStdString();
    EXPECT_EQ(last[1], QStringLiteral("<null>"));
    const QStringList table = last.mid(2);
    EXPECT_EQ(table, QStringList({
                         "--------------------------------------------------------------------------",
                         "| Id  | Operation         | Name | Rows  | Bytes | Cost (%CPU)| Time     |",
                         "--------------------------------------------------------------------------",
                         table[3],
                         table[4],
                         "--------------------------------------------------------------------------",
                     }));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\|   0 \| SELECT STATEMENT  \|      \|    14 \| +\d+ \| +\d+   \(0\)\| 00:00:01 \|$)"))
                    .match(table[3])
                    .hasMatch())
        << table[3].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\|   1 \|  TABLE ACCESS FULL\| EMP  \|    14 \| +\d+ \| +\d+   \(0\)\| 00:00:01 \|$)"))
                    .match(table[4])
                    .hasMatch())
        << table[4].toStdString();

    // by statement id, the basic format, named arguments, the owner's table named
    const QStringList basic = rows(*scott, QStringLiteral("select * from table(dbms_xplan.display('PLAN_TABLE', 'one', 'BASIC'))"));
    EXPECT_EQ(basic.mid(2), QStringList({
                                "----------------------------------------------",
                                "| Id  | Operation                   | Name   |",
                                "----------------------------------------------",
                                "|   0 | SELECT STATEMENT            |        |",
                                "|   1 |  TABLE ACCESS BY INDEX ROWID| EMP    |",
                                "|   2 |   INDEX UNIQUE SCAN         | PK_EMP |",
                                "----------------------------------------------",
                            }));
    EXPECT_EQ(rows(*scott, QStringLiteral("select * from table(dbms_xplan.display(statement_id => 'one', format => 'BASIC'))")), basic);
    EXPECT_EQ(rows(*scott, QStringLiteral("select count(*) from table(sys.dbms_xplan.display(null, null, 'typical'))")), QStringList({"8"}));
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("select * from table(dbms_xplan.display(null, 'none'))")),
              QStringLiteral("Error: cannot fetch plan for statement_id 'none'"));
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("select * from table(dbms_xplan.display('no_such_table'))")),
              QStringLiteral("ERROR: an uncaught error in function display has happened; please contact Oracle support; "
                             "       Please provide also a DMP file of the used plan table NO_SUCH_TABLE; "
                             "       ORA-00942: table or view does not exist"));
    // another session's plans are not this one's
    const auto other = logon();
    EXPECT_EQ(outcomeOf(*other, QStringLiteral("select * from table(dbms_xplan.display)")),
              QStringLiteral("Error: cannot fetch last explain plan from PLAN_TABLE"));
}

// DISPLAY_CURSOR: a statement of the shared pool, by default the session's last one.
TEST_F(SimPublicPlan, DisplayCursorShowsAStatementOfTheSharedPool)
{
    const auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    const QString statement = QStringLiteral("select ename from scott.emp where empno = 7839");
    run(*system, statement);
    const QStringList lines = rows(*system, QStringLiteral("select * from table(dbms_xplan.display_cursor)"));
    ASSERT_EQ(lines.size(), 13) << lines.join(u'\n').toStdString();
    const QString sqlId = lines[0].section(u' ', 2, 2).chopped(1);
    EXPECT_EQ(lines[0], QStringLiteral("SQL_ID  %1, child number 0").arg(sqlId));
    EXPECT_EQ(sqlId.size(), 13);
    EXPECT_EQ(lines[1], QString(lines[0].size(), u'-'));
    EXPECT_EQ(lines.mid(2, 2), QStringList({statement, "<null>"}));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Plan hash value: ")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\|   0 \| SELECT STATEMENT            \|        \|       \|       \| +\d+ \(100\)\|          \|$)"))
                    .match(lines[9])
                    .hasMatch())
        << lines[9].toStdString();
    EXPECT_TRUE(lines[10].startsWith(QStringLiteral("|   1 |  TABLE ACCESS BY INDEX ROWID| EMP    |"))) << lines[10].toStdString();
    EXPECT_TRUE(lines[11].startsWith(QStringLiteral("|   2 |   INDEX UNIQUE SCAN         | PK_EMP |"))) << lines[11].toStdString();
    // by its sql_id, which v$sql shows
    EXPECT_EQ(rows(*system, QStringLiteral("select sql_id from v$sql where sql_text = '%1'").arg(statement)), QStringList({sqlId}));
    EXPECT_EQ(rows(*system, QStringLiteral("select * from table(dbms_xplan.display_cursor('%1'))").arg(sqlId)), lines);
    EXPECT_EQ(outcomeOf(*system, QStringLiteral("select * from table(dbms_xplan.display_cursor('%1', 1))").arg(sqlId)),
              QStringLiteral("SQL_ID: %1, child number: 1 cannot be found").arg(sqlId));
    EXPECT_EQ(outcomeOf(*system, QStringLiteral("select * from table(dbms_xplan.display_cursor(sql_id => 'abc'))")),
              QStringLiteral("SQL_ID: abc, child number: 0 cannot be found"));
    // a block has no plan
    run(*system, QStringLiteral("begin null; end;"));
    const QStringList block = rows(*system, QStringLiteral("select * from table(dbms_xplan.display_cursor(null, null, 'BASIC'))"));
    ASSERT_EQ(block.size(), 7) << block.join(u'\n').toStdString();
    EXPECT_EQ(block.mid(2), QStringList({"begin null; end;", "<null>", QString(block[0]).replace(QStringLiteral("SQL_ID  "), QStringLiteral("NOTE: cannot fetch plan for SQL_ID: "))
                                                                              .replace(QStringLiteral(", child number "), QStringLiteral(", CHILD_NUMBER: ")),
                                         "      Please verify value of SQL_ID and CHILD_NUMBER; ",
                                         "      It could also be that the plan is no longer in cursor cache (check v$sql_plan)"}));
    // without the dictionary's rights the views it reads are not there
    const auto scott = logon();
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("select * from table(dbms_xplan.display_cursor)")),
              QStringLiteral("User has no SELECT privilege on V$SESSION"));
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("select * from table(dbms_xplan.display_cursor('%1'))").arg(sqlId)),
              QStringLiteral("User has no SELECT privilege on V$SQL_PLAN"));
}

// The public table comes back inside a transaction that is then rolled back: the next statement finds it all the same.
TEST_F(SimPublicPlan, ARolledBackTransactionLeavesThePublicTable)
{
    const auto s = logon();
    run(*s, QStringLiteral("create table plan_table (statement_id varchar2(30), timestamp date, operation varchar2(30), options varchar2(255), "
                           "object_owner varchar2(128), object_name varchar2(128), object_type varchar2(30), optimizer varchar2(255), "
                           "id number, parent_id number, position number, cost number, cardinality number, bytes number)"));
    run(*s, QStringLiteral("explain plan for select * from dept"));
    run(*s, QStringLiteral("drop table plan_table"));
    s->begin();
    run(*s, QStringLiteral("explain plan for select * from emp"));
    EXPECT_EQ(outcomeOf(*s, QStringLiteral("select count(*) from plan_table")), QStringLiteral("2"));
    s->rollback();
    EXPECT_EQ(outcomeOf(*s, QStringLiteral("select count(*) from plan_table")), QStringLiteral("0"));
    run(*s, QStringLiteral("explain plan for select * from bonus"));
    EXPECT_EQ(outcomeOf(*s, QStringLiteral("select object_name from plan_table where id = 1")), QStringLiteral("BONUS"));
}

}  // namespace
}  // namespace sirol::test
