#include "sim_fixture.h"

namespace sirol::test {
namespace {

const char* const createPlanTable =
    "create table PLAN_TABLE (statement_id varchar2(30),timestamp date,remarks varchar2(80),operation varchar2(30),"
    "options varchar2(30),object_node varchar2(128),object_owner varchar2(30),object_name varchar2(30),object_instance numeric,"
    "object_type varchar2(30),optimizer varchar2(255),search_columns number,id numeric,parent_id numeric,position numeric,"
    "cost numeric,cardinality numeric,bytes numeric,other_tag varchar2(255),partition_start varchar2(255),"
    "partition_stop varchar2(255),partition_id numeric,other long,distribution varchar2(30))";

const char* const readPlan =
    "select operation, options, object_owner, object_name, optimizer, id, parent_id, cost, cardinality, bytes "
    "from plan_table order by id";

class SimExplain : public SimTest {
protected:
    void SetUp() override
    {
        EXPECT_EQ(rows(*s, QStringLiteral("select tname from tab where tname = 'PLAN_TABLE'")), QStringList());
        run(*s, QString::fromLatin1(createPlanTable));
        EXPECT_EQ(rows(*s, QStringLiteral("select tname from tab where tname = 'PLAN_TABLE'")), QStringList({"PLAN_TABLE"}));
    }

    // The plan as "id parent operation options owner.name", one row each.
    QStringList plan(const QString& statement)
    {
        run(*s, QStringLiteral("delete from plan_table"));
        run(*s, QStringLiteral("Explain plan for\n") + statement);
        QStringList out;
        for (const QString& row : rows(*s, QString::fromLatin1(readPlan))) {
            const QStringList f = row.split(u'|');
            QString line = f[5] + u' ' + f[6] + u' ' + f[0];
            if (f[1] != u"<null>") line += u' ' + f[1];
            if (f[3] != u"<null>") line += u' ' + f[2] + u'.' + f[3];
            out << line;
        }
        return out;
    }

    std::unique_ptr<db::DriverSession> s = logon();
};

TEST_F(SimExplain, PlansMapToOracleOperations)
{
    struct Case {
        const char* statement;
        QStringList plan;
    };
    const Case cases[] = {
        {"select * from emp", {"0 <null> SELECT STATEMENT", "1 0 TABLE ACCESS FULL SCOTT.EMP"}},
        {"select * from emp where empno = 7839",
         {"0 <null> SELECT STATEMENT", "1 0 TABLE ACCESS BY INDEX ROWID SCOTT.EMP", "2 1 INDEX UNIQUE SCAN SCOTT.PK_EMP"}},
        {"select * from emp where deptno = 10",
         {"0 <null> SELECT STATEMENT", "1 0 TABLE ACCESS BY INDEX ROWID SCOTT.EMP", "2 1 INDEX RANGE SCAN SCOTT.EMP_DEPTNO_IX"}},
        {"select deptno from emp", {"0 <null> SELECT STATEMENT", "1 0 INDEX FULL SCAN SCOTT.EMP_DEPTNO_IX"}},
        {"select ename from emp order by sal",
         {"0 <null> SELECT STATEMENT", "1 0 SORT ORDER BY", "2 1 TABLE ACCESS FULL SCOTT.EMP"}},
        {"select count(*) from emp e where e.sal > 1000",
         {"0 <null> SELECT STATEMENT", "1 0 SORT AGGREGATE", "2 1 TABLE ACCESS FULL SCOTT.EMP"}},
        {"select job, count(*) from emp group by job",
         {"0 <null> SELECT STATEMENT", "1 0 SORT GROUP BY", "2 1 TABLE ACCESS FULL SCOTT.EMP"}},
        {"select distinct job from emp", {"0 <null> SELECT STATEMENT", "1 0 SORT UNIQUE", "2 1 TABLE ACCESS FULL SCOTT.EMP"}},
        {"select e.ename, d.dname from emp e, dept d where e.deptno = d.deptno",
         {"0 <null> SELECT STATEMENT", "1 0 NESTED LOOPS", "2 1 TABLE ACCESS FULL SCOTT.EMP",
          "3 1 TABLE ACCESS BY INDEX ROWID SCOTT.DEPT", "4 3 INDEX UNIQUE SCAN SCOTT.PK_DEPT"}},
        {"select e.ename, b.comm from emp e, bonus b where e.ename = b.ename",
         {"0 <null> SELECT STATEMENT", "1 0 HASH JOIN", "2 1 TABLE ACCESS FULL SCOTT.EMP", "3 1 TABLE ACCESS FULL SCOTT.BONUS"}},
        {"select ename from emp union all select dname from dept",
         {"0 <null> SELECT STATEMENT", "1 0 UNION-ALL", "2 1 TABLE ACCESS FULL SCOTT.EMP", "3 1 TABLE ACCESS FULL SCOTT.DEPT"}},
        {"select ename from emp e where exists (select 1 from bonus b where b.ename = e.ename)",
         {"0 <null> SELECT STATEMENT", "1 0 FILTER", "2 1 TABLE ACCESS FULL SCOTT.EMP", "3 1 TABLE ACCESS FULL SCOTT.BONUS"}},
        {"update emp set sal = sal * 1.1 where empno = 7369",
         {"0 <null> UPDATE STATEMENT", "1 0 UPDATE SCOTT.EMP", "2 1 TABLE ACCESS BY INDEX ROWID SCOTT.EMP",
          "3 2 INDEX UNIQUE SCAN SCOTT.PK_EMP"}},
        {"delete from emp", {"0 <null> DELETE STATEMENT", "1 0 DELETE SCOTT.EMP", "2 1 TABLE ACCESS FULL SCOTT.EMP"}},
        {"insert into dept values (50, 'LAB', 'SEOUL')", {"0 <null> INSERT STATEMENT"}},
    };
    for (const Case& c : cases) EXPECT_EQ(plan(QString::fromUtf8(c.statement)), c.plan) << c.statement;
}

TEST_F(SimExplain, FirstRowCarriesTheOptimizerAndRowsCarryEstimates)
{
    run(*s, QStringLiteral("Explain plan for\nselect * from emp"));
    EXPECT_EQ(rows(*s, QString::fromLatin1(readPlan)),
              QStringList({"SELECT STATEMENT|<null>|<null>|<null>|CHOOSE|0|<null>|2|14|798",
                           "TABLE ACCESS|FULL|SCOTT|EMP|<null>|1|0|2|14|798"}));
    // The tool reads by position: 4 operation, 8 object_name, 11 optimizer, 13 id, 14 parent_id.
    db::ExecResult r = run(*s, QStringLiteral("select * from plan_table"));
    ASSERT_TRUE(r.cursor && r.cursor->fetch());
    EXPECT_EQ(r.cursor->columnCount(), 24);
    EXPECT_EQ(r.cursor->value(3).toString() + u'/' + r.cursor->value(10).toString() + u'/' + r.cursor->value(12).toString(),
              QStringLiteral("SELECT STATEMENT/CHOOSE/0"));
    ASSERT_TRUE(r.cursor->fetch());
    EXPECT_EQ(r.cursor->value(7).toString() + u'/' + r.cursor->value(13).toString() + u'/' + r.cursor->value(16).toString(),
              QStringLiteral("EMP/0/14"));
}

TEST_F(SimExplain, StatementsThatCannotBeExplainedFailAsOracle)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Explain plan for\nselect * from nosuch", "ORA-00942: table or view does not exist"},
        {"Explain plan for\nselect nosuch from emp", "ORA-00904: \"NOSUCH\": invalid identifier"},
        {"Explain plan for\ncommit", "ORA-00900: invalid SQL statement"},
        {"Explain plan for\n", "ORA-00900: invalid SQL statement"},
        {"Explain plan for\nselect * from emp;", "ORA-00911: invalid character"},
        {"Explain plan select * from emp", "ORA-00905: missing keyword"},
        {"explain plan into my_plan for select * from emp", "ORA-02404: specified plan table not found"},
    };
    for (const auto& [sql, message] : cases) EXPECT_EQ(errorOf(*s, QString::fromUtf8(sql)), QString::fromUtf8(message)) << sql;
    // without its own table the login's plans go to the public one
    run(*s, QStringLiteral("drop table plan_table"));
    EXPECT_EQ(errorOf(*s, QStringLiteral("explain plan for select * from emp")), QStringLiteral("no error"));
    EXPECT_EQ(rows(*s, QStringLiteral("select tname from tab where tname = 'PLAN_TABLE'")), QStringList());
}

TEST_F(SimExplain, ExplainRunsNothingAndCommitsNothing)
{
    s->begin();
    run(*s, QStringLiteral("insert into dept values (50, 'LAB', 'SEOUL')"));
    run(*s, QStringLiteral("delete from plan_table"));
    run(*s, QStringLiteral("explain plan set statement_id = 'x' for delete from emp"));
    EXPECT_TRUE(s->inTransaction());
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*), min(statement_id) from plan_table")), QStringLiteral("3|x"));
    s->rollback();
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from dept")), QStringLiteral("4"));
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from plan_table")), QStringLiteral("0"));
    // TRUNCATE is DDL: as on the server it commits first.
    s->begin();
    run(*s, QStringLiteral("insert into dept values (50, 'LAB', 'SEOUL')"));
    run(*s, QStringLiteral("Truncate table plan_table"));
    EXPECT_FALSE(s->inTransaction());
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from dept")), QStringLiteral("5"));
}

}  // namespace
}  // namespace sirol::test
