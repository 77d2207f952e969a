// MERGE and the multitable INSERT ALL / INSERT FIRST on the demo instance:
// what they change, the rows they report, their errors, all or nothing.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimStatementForms : public SimTest {
protected:
    struct Step {
        const char* sql;
        const char* expected;  // rows as "a|b; c|d", "N row(s)" for DML, or the error
    };

    static QString resultOf(db::DriverSession& s, const QString& sql, std::vector<db::BoundParam> params = {})
    {
        try {
            db::ExecResult r = run(s, sql, std::move(params));
            if (!r.cursor) return QStringLiteral("%1 row(s)").arg(r.rowsAffected);
        } catch (const db::DbError& e) {
            return e.description();
        }
        return outcomeOf(s, sql);
    }

    void check(db::DriverSession& s, const std::vector<Step>& steps)
    {
        for (const Step& st : steps) EXPECT_EQ(resultOf(s, QString::fromUtf8(st.sql)), QString::fromUtf8(st.expected)) << st.sql;
    }

    // SCOTT's table of bonuses, held for the employees of department 10.
    std::unique_ptr<db::DriverSession> scottWithBonuses()
    {
        auto s = logon();
        check(*s, {
            {"create table bonuses (empno number primary key, ename varchar2(10), bonus number constraint bonus_cap check (bonus < 10000), deptno number)", "-1 row(s)"},
            {"insert into bonuses select empno, ename, 100, deptno from emp where deptno = 10", "3 row(s)"},
        });
        return s;
    }
};

TEST_F(SimStatementForms, MergeUpdatesDeletesAndInsertsFromOneJoin)
{
    const auto s = scottWithBonuses();
    check(*s, {
        // KING's new bonus passes 500 and goes; SMITH earns too little to be inserted
        {"merge into bonuses b using (select empno, ename, sal, deptno from emp where deptno in (10, 20)) e\n"
         "on (b.empno = e.empno)\n"
         "when matched then update set b.bonus = b.bonus + e.sal * 0.1 delete where (b.bonus > 500)\n"
         "when not matched then insert (b.empno, b.ename, b.bonus, b.deptno) values (e.empno, e.ename, e.sal * 0.05, e.deptno)\n"
         "  where (e.sal > 1000)",
         "7 row(s)"},
        {"select empno, ename, bonus from bonuses order by empno",
         "7566|JONES|148.75; 7782|CLARK|345; 7788|SCOTT|150; 7876|ADAMS|55; 7902|FORD|150; 7934|MILLER|230"},
        // the update's WHERE reads the target as it was; an insert branch alone
        {"merge into bonuses b using emp e on (b.empno = e.empno) when matched then update set bonus = e.sal where b.bonus < 200",
         "4 row(s)"},
        {"select empno, bonus from bonuses where deptno = 20 order by empno", "7566|2975; 7788|3000; 7876|1100; 7902|3000"},
        {"merge into bonuses using dept d on (bonuses.empno = d.deptno) when not matched then insert (empno, deptno) values (d.deptno, d.deptno)",
         "4 row(s)"},
        {"select count(*) from bonuses where ename is null", "4"},
        // the upsert of one row from DUAL, both ways
        {"merge into bonuses t using dual on (t.empno = 9999) when matched then update set ename = 'OLD' "
         "when not matched then insert values (9999, 'NEW', 1, 40)",
         "1 row(s)"},
        {"-- upsert\n/* again */ merge /*+ index(t) */ into bonuses t using dual on (t.empno = 9999) when matched then update set ename = 'OLD' "
         "when not matched then insert values (9999, 'NEW', 1, 40)",
         "1 row(s)"},
        {"select ename, bonus from bonuses where empno = 9999", "OLD|1"},
        // no source rows: nothing changes
        {"merge into bonuses b using (select * from emp where 1 = 0) e on (b.empno = e.empno) "
         "when matched then update set bonus = 0 when not matched then insert (empno) values (e.empno)",
         "0 row(s)"},
    });
}

TEST_F(SimStatementForms, MergeRefusesWhatOracleRefuses)
{
    const auto s = scottWithBonuses();
    check(*s, {
        {"merge into bonuses b using (select 7782 empno from emp) e on (b.empno = e.empno) when matched then update set b.bonus = 1",
         "ORA-30926: unable to get a stable set of rows in the source tables"},
        // two source rows for one target row are fine when only one updates it
        {"merge into bonuses b using (select 7782 empno, 1 x from dual union all select 7782, 2 from dual) e on (b.empno = e.empno) "
         "when matched then update set b.bonus = 7 where e.x = 2",
         "1 row(s)"},
        {"merge into bonuses b using emp e on (b.empno = e.empno) when matched then update set b.empno = 1",
         "ORA-38104: Columns referenced in the ON Clause cannot be updated: \"B\".\"EMPNO\""},
        {"merge into bonuses using dual on (empno = 7782 and deptno = 10) when matched then update set deptno = 20",
         "ORA-38104: Columns referenced in the ON Clause cannot be updated: \"BONUSES\".\"DEPTNO\""},
        {"merge bonuses b using dual on (1 = 1) when matched then update set ename = 'a'", "ORA-00925: missing INTO keyword"},
        {"merge into bonuses b using dual when matched then update set ename = 'a'", "ORA-00969: missing ON keyword"},
        {"merge into bonuses b using dual on 1 = 1 when matched then update set ename = 'a'", "ORA-00906: missing left parenthesis"},
        {"merge into bonuses b using dual on (1 = 1) when matched then update set ename 'a'", "ORA-00927: missing equal sign"},
        {"merge into bonuses b using dual on (1 = 0) when not matched then insert (empno) (1)", "ORA-00926: missing VALUES keyword"},
        {"merge into bonuses b using dual on (1 = 0)", "ORA-00905: missing keyword"},
        {"merge into nosuch b using dual on (1 = 0) when not matched then insert (empno) values (1)",
         "ORA-00942: table or view does not exist"},
        {"merge into bonuses b using emp e on (b.empno = e.empno) when not matched then insert (empno, bonus) values (e.empno, b.bonus)",
         "ORA-38101: Invalid column in the INSERT VALUES Clause: \"B\".\"BONUS\""},
        {"merge into bonuses b using emp e on (b.empno = e.empno) when matched then update set b.nosuch = 1",
         "ORA-00904: \"NOSUCH\": invalid identifier"},
        // a check fails after the update ran: the statement leaves nothing behind
        {"merge into bonuses b using emp e on (b.empno = e.empno) when matched then update set b.bonus = 0 "
         "when not matched then insert (empno, bonus) values (e.empno, e.sal * 10)",
         "ORA-02290: check constraint (SCOTT.BONUS_CAP) violated"},
        {"select sum(bonus) from bonuses", "207"},
    });
}

TEST_F(SimStatementForms, MergeKeepsRightsTransactionsTriggersAndBinds)
{
    const auto s = scottWithBonuses();
    auto guest = logon(QStringLiteral("GUEST"), QStringLiteral("guest"));
    const char* merge = "merge into scott.bonuses b using (select 7839 empno from dual) e on (b.empno = e.empno) "
                        "when matched then update set bonus = 1 when not matched then insert (empno) values (e.empno)";
    EXPECT_EQ(resultOf(*guest, QString::fromUtf8(merge)), QStringLiteral("ORA-00942: table or view does not exist"));
    check(*s, {{"grant select, insert on bonuses to guest", "-1 row(s)"}});
    EXPECT_EQ(resultOf(*guest, QString::fromUtf8(merge)), QStringLiteral("ORA-01031: insufficient privileges"));
    check(*s, {{"grant update on bonuses to guest", "-1 row(s)"}});
    EXPECT_EQ(resultOf(*guest, QString::fromUtf8(merge)), QStringLiteral("1 row(s)"));

    // in the session's transaction: rolled back with it
    s->begin();
    check(*s, {{"merge into bonuses b using emp e on (b.empno = e.empno) when matched then update set bonus = 2", "3 row(s)"}});
    s->rollback();
    check(*s, {{"select count(*) from bonuses where bonus = 2", "0"}});

    // row triggers fire for the rows it updates and inserts
    check(*s, {
        {"create trigger bonus_limit before insert or update on bonuses for each row\nbegin\n"
         "  if :new.bonus > 5000 then\n    raise_application_error(-20001, 'bonus too high');\n  end if;\nend;",
         "-1 row(s)"},
        {"merge into bonuses b using emp e on (b.empno = e.empno) when not matched then insert (empno, bonus) values (e.empno, e.sal * 2)",
         "ORA-20001: bonus too high"},
        {"select count(*) from bonuses", "3"},
    });

    // markers by name, the same name bound once
    std::vector<db::BoundParam> binds{param(db::ParamType::Number, db::Value::number(QStringLiteral("7782"))),
                                      param(db::ParamType::String, db::Value::text(QStringLiteral("CLARK II")))};
    EXPECT_EQ(resultOf(*s, QStringLiteral("merge into bonuses b using dual on (b.empno = :id) when matched then update set ename = :name "
                                          "when not matched then insert (empno, ename) values (:id, :name)"),
                       binds),
              QStringLiteral("1 row(s)"));
    check(*s, {{"select ename from bonuses where empno = 7782", "CLARK II"}});

    // with a cursor of the session still reading
    {
        db::ExecResult open = run(*s, QStringLiteral("select empno from emp"));
        ASSERT_TRUE(open.cursor && open.cursor->fetch());
        const QString upsert = QStringLiteral("merge into bonuses b using dual on (b.empno = 5) when not matched then insert (empno) values (5)");
        EXPECT_EQ(resultOf(*s, upsert), QStringLiteral("1 row(s)"));
        EXPECT_EQ(resultOf(*s, upsert), QStringLiteral("0 row(s)"));
        EXPECT_EQ(resultOf(*s, QStringLiteral("insert all into bonuses (empno) values (6) select * from dual")), QStringLiteral("1 row(s)"));
        while (open.cursor->fetch()) {
        }
    }
    check(*s, {{"delete from bonuses where empno in (5, 6)", "2 row(s)"}});

    // in a block, as a statement of its own
    check(*s, {
        {"begin\n  merge into bonuses b using dual on (b.empno = 1) when not matched then insert (empno) values (1);\n"
         "  insert all into bonuses (empno) values (2) into bonuses (empno) values (3) select * from dual;\nend;",
         "-1 row(s)"},
        {"select count(*) from bonuses where empno < 4", "3"},
    });
}

TEST_F(SimStatementForms, MultitableInsertRoutesEachRow)
{
    const auto s = logon();
    check(*s, {
        {"create table small (n number, d varchar2(20))", "-1 row(s)"},
        {"create table large (n number, d varchar2(20))", "-1 row(s)"},
        // several rows from DUAL, with and without a column list
        {"insert all into dept values (50, 'LAB', 'SEOUL') into dept (deptno, dname) values (60, 'SHOP') select * from dual", "2 row(s)"},
        {"select deptno, dname, loc from dept where deptno > 40 order by 1", "50|LAB|SEOUL; 60|SHOP|<null>"},
        // FIRST: the first WHEN that holds; ELSE when none does
        {"insert first when sal > 3000 then into large values (empno, ename) when sal > 1000 then into small values (empno, ename) "
         "else into small (n) values (-empno) select empno, ename, sal from emp",
         "14 row(s)"},
        {"select count(*) from large", "1"},
        {"select count(*), count(d), min(n) from small", "13|11|-7900"},
        // ALL: every WHEN that holds
        {"insert all when sal >= 3000 then into large values (empno, ename) when sal > 2900 then into large values (empno, 'again') "
         "select empno, ename, sal from emp",
         "7 row(s)"},
        {"select n || ' ' || d from large order by n, d", "7566 again; 7788 SCOTT; 7788 again; 7839 KING; 7839 KING; 7839 again; 7902 FORD; 7902 again"},
        // without VALUES: the subquery's columns
        {"insert all into small into large select empno, ename from emp where empno = 7369", "2 row(s)"},
        {"select count(*) from small where d = 'SMITH'", "1"},
        // a query that reads a table it inserts into sees it as it was
        {"insert all into small values (n, d) into small values (n, d) select n, d from small where n = 7369", "2 row(s)"},
        {"select count(*) from small where n = 7369", "3"},
        // one number a row: NEXTVAL and CURRVAL alike in every INTO
        {"create sequence order_seq", "-1 row(s)"},
        {"insert all into large values (order_seq.nextval, ename) into small values (order_seq.currval, ename) "
         "into small values (scott.order_seq.nextval, 'x') select ename from emp where deptno = 10",
         "9 row(s)"},
        {"select l.n || l.d || s.d from large l join small s on s.n = l.n where l.n < 100 order by l.n, s.d",
         "1CLARKCLARK; 1CLARKx; 2KINGKING; 2KINGx; 3MILLERMILLER; 3MILLERx"},
    });
}

TEST_F(SimStatementForms, MultitableInsertIsOneStatement)
{
    const auto s = logon();
    check(*s, {
        {"insert all into dept values (70, 'A', 'B') into dept values (10, 'dup', 'x') select * from dual",
         "ORA-00001: unique constraint (SCOTT.PK_DEPT) violated"},
        {"select count(*) from dept", "4"},
        {"insert all into dept values (70, 'X', 'Y')", "ORA-00928: missing SELECT keyword"},
        {"insert first into dept values (70, 'X', 'Y') select * from dual", "ORA-00905: missing keyword"},
        {"insert all when 1 = 1 then values (1) select * from dual", "ORA-00925: missing INTO keyword"},
        {"insert all into nosuch values (1) select * from dual", "ORA-00942: table or view does not exist"},
        {"insert all into dept values (nosuch, 'X', 'Y') select * from dual", "ORA-00904: \"NOSUCH\": invalid identifier"},
    });
    std::vector<db::BoundParam> binds{param(db::ParamType::Number, db::Value::number(QStringLiteral("80"))),
                                      param(db::ParamType::String, db::Value::text(QStringLiteral("BOUND")))};
    EXPECT_EQ(resultOf(*s, QStringLiteral("insert all into dept (deptno, dname) values (:n, :d) into dept (deptno, dname) values (:n + 1, :d) "
                                          "select * from dual"),
                       binds),
              QStringLiteral("2 row(s)"));
    check(*s, {{"select count(*) from dept where dname = 'BOUND'", "2"}});
}

TEST_F(SimStatementForms, UpdateAndDeleteTakeATableAlias)
{
    const auto s = logon();
    check(*s, {
        {"update emp e set e.sal = e.sal + 1 where e.empno = 7369", "1 row(s)"},
        {"update scott.emp e set sal = sal * 2, e.comm = 5 where e.deptno = 10", "3 row(s)"},
        {"update emp e set (e.sal, e.comm) = (select e.sal + 1, d.deptno from dept d where d.deptno = 40) where e.empno = 7499", "1 row(s)"},
        {"update emp set emp.job = 'CLERK II' where empno = 7369", "1 row(s)"},
        {"select sal, comm, job from emp where empno in (7369, 7499, 7839) order by empno",
         "801|<null>|CLERK II; 1601|40|SALESMAN; 10000|5|PRESIDENT"},
        {"delete from emp e where e.empno = 7934", "1 row(s)"},
        {"delete emp e where e.deptno = 40", "0 row(s)"},
        {"update emp e set e.nosuch = 1", "ORA-00904: \"NOSUCH\": invalid identifier"},
    });
}

}  // namespace
}  // namespace sirol::test
