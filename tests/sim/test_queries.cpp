#include <chrono>

#include <QDateTime>

#include "sim/procedures.h"
#include "sim_fixture.h"

namespace sirol::test {
namespace {

using db::ParamType;
using db::Value;
using SimQuery = SimTest;

TEST_F(SimQuery, SeedTablesHoldTheDemoRows)
{
    const auto s = logon();
    for (const auto& [table, count] : {std::pair{"emp", "14"}, {"dept", "4"}, {"bonus", "0"}, {"salgrade", "5"}})
        EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from %1").arg(QLatin1String(table))), QLatin1String(count)) << table;
    EXPECT_EQ(rows(*s, QStringLiteral("select empno, ename, mgr, hiredate, sal, comm from emp where empno in (7839, 7499, 7844) order by empno")),
              QStringList({QStringLiteral("7499|ALLEN|7698|1981-02-20|1600|300"),
                           QStringLiteral("7839|KING|<null>|1981-11-17|5000|<null>"),
                           QStringLiteral("7844|TURNER|7698|1981-09-08|1500|0")}));
    EXPECT_EQ(scalar(*s, QStringLiteral("select dname || ', ' || loc from dept where deptno = 40")), QStringLiteral("OPERATIONS, BOSTON"));
}

TEST_F(SimQuery, ValuesComeAsNumbersDatesTextsAndNulls)
{
    const auto s = logon();
    db::ExecResult r = run(*s, QStringLiteral("select ename, sal, hiredate, comm, sysdate, 0.5, 7/2 from emp where empno = 7369"));
    ASSERT_TRUE(r.cursor);
    EXPECT_EQ(r.cursor->value(0).kind(), Value::Kind::Null);  // before the first fetch
    ASSERT_TRUE(r.cursor->fetch());
    EXPECT_EQ(r.cursor->value(0), Value::text(QStringLiteral("SMITH")));
    EXPECT_EQ(r.cursor->value(1).kind(), Value::Kind::Number);
    EXPECT_EQ(r.cursor->value(1).exact(), QStringLiteral("800"));
    EXPECT_EQ(r.cursor->value(2), Value::date(QDateTime(QDate(1980, 12, 17), QTime(0, 0))));
    EXPECT_TRUE(r.cursor->value(3).isNull());
    EXPECT_EQ(r.cursor->value(4).kind(), Value::Kind::Date);
    EXPECT_EQ(r.cursor->value(5).exact(), QStringLiteral("0.5"));
    EXPECT_EQ(r.cursor->value(6).exact(), QStringLiteral("3.5"));
    EXPECT_FALSE(r.cursor->fetch());
}

TEST_F(SimQuery, ColumnNamesAreOracleHeadings)
{
    const auto s = logon();
    db::ExecResult r = run(*s, QStringLiteral("select empno, e.ename, sal * 2, ename || '-' || job, nvl(comm, 0) c, serial# "
                                              "from emp e, (select 1 serial# from dual)"));
    ASSERT_TRUE(r.cursor);
    QStringList names;
    for (int i = 0; i < r.cursor->columnCount(); ++i) names << r.cursor->columnName(i);
    EXPECT_EQ(names, QStringList({"EMPNO", "ENAME", "SAL*2", "ENAME||'-'||JOB", "C", "SERIAL#"}));
}

TEST_F(SimQuery, OracleFunctionsAndOperators)
{
    const auto s = logon();
    const std::pair<const char*, const char*> cases[] = {
        {"select nvl(comm, -1) from emp where empno = 7369", "-1"},
        {"select nvl2(comm, 'y', 'n') from emp where empno = 7499", "y"},
        {"select decode(deptno, 10, 'ACC', 20, 'RES', 'OTHER') from emp where empno = 7499", "OTHER"},
        {"select decode(deptno, 10, 'ACC', 30, 'SAL') from emp where empno = 7499", "SAL"},
        {"select decode(null, null, 'match', 'none') from dual", "match"},
        {"select initcap('hello wORLD-foo') from dual", "Hello World-Foo"},
        {"select upper('abc') || lower('DEF') from dual", "ABCdef"},
        {"select substr('ABCDEF', 0, 2) || substr('ABCDEF', -3) from dual", "ABDEF"},
        {"select substr('ABC', 5) from dual", "<null>"},
        {"select instr('CORPORATE FLOOR', 'OR', 3, 2) || ',' || instr('CORPORATE FLOOR', 'OR', -3, 2) from dual", "14,2"},
        {"select length('한글') from dual", "2"},
        {"select 'a' || null || 'b' from dual", "ab"},
        {"select null || '' from dual", "<null>"},
        {"select 'x' || 1.5 || 2 from dual", "x1.52"},
        {"select 10 / 4 * 2 || '' from dual", "5"},
        {"select 1 + 2 || 3 from dual", "33"},
        {"select count(*) from emp where comm is null", "10"},
        {"select count(*) from emp where ename = ''", "0"},
        {"select user || '@' || dummy from dual", "SCOTT@X"},
        {"select max(hiredate) from emp", "1987-05-23"},
        {"select 1e30 from dual", "1E+30"},
        {"select count(*) from (select ename from emp where rownum <= 3)", "3"},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(scalar(*s, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
}

TEST_F(SimQuery, BindsMarkersInOrder)
{
    const auto s = logon();
    EXPECT_EQ(scalar(*s, QStringLiteral("select ename from emp where empno = ? and hiredate = ?"),
                     {param(ParamType::Integer, Value::number(7788LL)),
                      param(ParamType::Date, Value::date(QDateTime(QDate(1987, 4, 19), QTime(0, 0))))}),
              QStringLiteral("SCOTT"));
    EXPECT_EQ(rows(*s, QStringLiteral("select ename from emp where job = ? and sal > ? order by 1"),
                   {param(ParamType::String, Value::text(QStringLiteral("CLERK"))),
                    param(ParamType::Number, Value::number(QStringLiteral("1000.5")))}),
              QStringList({QStringLiteral("ADAMS"), QStringLiteral("MILLER")}));
    run(*s, QStringLiteral("insert into bonus (ename, job, sal) values (?, ?, ?)"),
        {param(ParamType::String, Value::text(QStringLiteral("KING"))), param(ParamType::String, Value::text(QString())),
         param(ParamType::Number, Value::number(QStringLiteral("12.25")))});
    EXPECT_EQ(scalar(*s, QStringLiteral("select ename, sal from bonus where job is null")), QStringLiteral("KING|12.25"));
    EXPECT_EQ(errorOf(*s, QStringLiteral("select * from emp where empno = ?")), QStringLiteral("ORA-01008: not all variables bound"));
}

TEST_F(SimQuery, DmlReportsRowsAffected)
{
    const auto s = logon();
    const std::pair<const char*, long long> cases[] = {
        {"update emp set sal = sal + 1 where deptno = 10", 3},
        {"delete from emp where deptno = 20", 5},
        {"insert into dept values (50, 'LAB', 'SEOUL')", 1},
        {"insert into bonus select ename, job, sal, comm from emp where comm is not null", 4},
        {"update emp set comm = 0 where 1 = 2", 0},
        {"create table t (a number)", -1},
    };
    for (const auto& [sql, affected] : cases) {
        const db::ExecResult r = run(*s, QString::fromUtf8(sql));
        EXPECT_FALSE(r.cursor) << sql;
        EXPECT_EQ(r.rowsAffected, affected) << sql;
    }
}

TEST_F(SimQuery, ErrorsComeInOracleForm)
{
    const auto s = logon();
    run(*s, QStringLiteral("create table nn (a number not null)"));
    const std::pair<const char*, const char*> cases[] = {
        {"select * from nosuch", "ORA-00942: table or view does not exist"},
        {"select * from system.nosuch", "ORA-00942: table or view does not exist"},
        {"select * from users", "ORA-00942: table or view does not exist"},
        {"select nosuch from emp", "ORA-00904: \"NOSUCH\": invalid identifier"},
        {"select e.nosuch from emp e", "ORA-00904: \"E\".\"NOSUCH\": invalid identifier"},
        {"select nosuchfn(1) from dual", "ORA-00904: \"NOSUCHFN\": invalid identifier"},
        {"selec * from emp", "ORA-00900: invalid SQL statement"},
        {"pragma writable_schema = 1", "ORA-00900: invalid SQL statement"},
        {"insert into emp (empno) values (7369)", "ORA-00001: unique constraint (SCOTT.PK_EMP) violated"},
        {"update dept set deptno = 10 where deptno = 20", "ORA-00001: unique constraint (SCOTT.PK_DEPT) violated"},
        {"insert into nn values (null)", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"NN\".\"A\")"},
        {"create table emp (a number)", "ORA-00955: name is already used by an existing object"},
        {"create index emp_deptno_ix on dept (loc)", "ORA-00955: name is already used by an existing object"},
        {"select from emp", "ORA-00936: missing expression"},
        {"select * from emp where", "ORA-00936: missing expression"},
        {"select * from emp x y", "ORA-00933: SQL command not properly ended"},
        {"select 1 / 0 from dual", "ORA-01476: divisor is equal to zero"},
        {"insert into dept values (1, 'A')", "ORA-00947: not enough values"},
        {"create table system.t (a number)", "ORA-01031: insufficient privileges"},
        {"delete from sys.users", "ORA-00942: table or view does not exist"},
        {"select sysdate from dual;", "ORA-00911: invalid character"},
    };
    for (const auto& [sql, message] : cases) EXPECT_EQ(errorOf(*s, QString::fromUtf8(sql)), QString::fromUtf8(message)) << sql;
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
}

TEST_F(SimQuery, SchemasAreReachableByOwnerName)
{
    const auto scott = logon();
    const auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    EXPECT_EQ(scalar(*scott, QStringLiteral("select count(*) from scott.emp")), QStringLiteral("14"));
    EXPECT_EQ(scalar(*system, QStringLiteral("select count(*) from scott.emp e, scott.dept d where e.deptno = d.deptno")),
              QStringLiteral("14"));
    EXPECT_EQ(errorOf(*system, QStringLiteral("select * from emp")), QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_EQ(errorOf(*system, QStringLiteral("drop table dept")), QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_EQ(errorOf(*system, QStringLiteral("insert into scott.emp (empno) values (7369)")),
              QStringLiteral("ORA-00001: unique constraint (SCOTT.PK_EMP) violated"));
    EXPECT_EQ(run(*system, QStringLiteral("update scott.emp set sal = 1 where empno = 7369")).rowsAffected, 1);
    EXPECT_EQ(scalar(*scott, QStringLiteral("select sal from emp where empno = 7369")), QStringLiteral("1"));
}

TEST_F(SimQuery, TimeoutCancelsALongQuery)
{
    const auto s = logon();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf(*s, QStringLiteral("with c (x) as (select 1 from dual union all select x + 1 from c) select max(x) from c"), 1),
              QStringLiteral("ORA-01013: user requested cancel of current operation"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
}

TEST_F(SimQuery, CursorStreamsLargeResults)
{
    const auto s = logon();
    db::ExecResult r = run(*s, QStringLiteral("with c (x) as (select 1 from dual union all select x + 1 from c where x < 100000) "
                                              "select x, 'row ' || x from c"));
    ASSERT_TRUE(r.cursor);
    long long n = 0;
    QString last;
    while (r.cursor->fetch()) {
        ++n;
        last = r.cursor->value(1).toString();
    }
    EXPECT_EQ(n, 100000);
    EXPECT_EQ(last, QStringLiteral("row 100000"));
}

TEST_F(SimQuery, StoredProceduresRunRegisteredHandlers)
{
    sim::registerProcedure(QStringLiteral("TEST_PKG.COUNT_ROWS"), [](sim::ProcedureContext& ctx, std::vector<db::BoundParam>& args) {
        std::vector<db::BoundParam> none;
        db::ExecResult r = ctx.run(QStringLiteral("select count(*) from ") + args.at(0).value.toString(), none);
        r.cursor->fetch();
        args.at(1).value = r.cursor->value(0);
    });
    const auto s = logon();
    std::vector<db::BoundParam> args{param(ParamType::String, Value::text(QStringLiteral("emp"))), param(ParamType::Integer, {})};
    args[1].direction = db::ParamDirection::Output;
    db::ExecOptions proc;
    proc.type = db::CommandType::StoredProcedure;
    s->execute(QStringLiteral("sys.test_pkg.count_rows"), args, proc);
    EXPECT_EQ(args[1].value.toString(), QStringLiteral("14"));
    try {
        s->execute(QStringLiteral("dbms_nothing.run"), args, proc);
        ADD_FAILURE() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00201: identifier 'DBMS_NOTHING.RUN' must be declared\n"
                                                  "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored"));
    }
}

TEST_F(SimQuery, ClosedSessionRefusesWork)
{
    const auto s = logon();
    db::ExecResult r = run(*s, QStringLiteral("select ename from emp order by empno"));
    s->close();
    ASSERT_TRUE(r.cursor->fetch());  // a cursor outlives its session safely
    EXPECT_EQ(r.cursor->value(0).toString(), QStringLiteral("SMITH"));
    EXPECT_EQ(errorOf(*s, QStringLiteral("select 1 from dual")), QStringLiteral("ORA-03114: not connected to ORACLE"));
}

}  // namespace
}  // namespace sirol::test
