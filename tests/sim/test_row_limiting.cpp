// The row-limiting clause on a fresh demo instance: counts, percentages and
// ties, with an offset, bound values, in subqueries and views, and the
// errors Oracle gives for it.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimRowLimiting : public SimStepTest {};

TEST_F(SimRowLimiting, TiesAndPercentagesCountRowsAsOracleDoes)
{
    runSteps({
        // SCOTT and FORD tie at 3000 for second place: the second row brings the third
        {false, "select ename, sal from emp order by sal desc, ename fetch first 3 rows with ties", "KING|5000; FORD|3000; SCOTT|3000"},
        {false, "select count(*) from (select * from emp order by sal desc fetch first 2 rows with ties)", "3"},
        {false, "select count(*) from (select * from emp order by sal desc fetch first 3 rows with ties)", "3"},
        {false, "select ename from emp order by sal desc, ename fetch first 2 rows only", "KING; FORD"},
        // a negative count is none, a negative offset none, a fraction is cut
        {false, "select ename from emp order by empno fetch first -2 rows only", ""},
        {false, "select ename from emp order by empno offset -3 rows fetch first 1.9 rows only", "SMITH"},
        {false, "select sal from emp order by 1 desc fetch first 2 rows with ties", "5000; 3000; 3000"},
        {false, "select ename, sal s from emp order by s desc, ename fetch first row with ties", "KING|5000"},
        // the key need not be selected; several keys tie only together
        {false, "select ename from emp order by sal desc fetch first 1 rows with ties", "KING"},
        {false, "select ename from emp where deptno = 30 order by sal, ename offset 1 rows fetch next 1 rows with ties", "MARTIN"},
        {false, "select ename from emp where deptno = 30 order by sal offset 1 rows fetch next 1 rows with ties", "WARD; MARTIN"},
        // 10 percent of 14 rows is 1.4: two rows
        {false, "select ename from emp order by sal desc, ename fetch first 10 percent rows only", "KING; FORD"},
        {false, "select count(*) from (select ename from emp fetch first 50 percent rows only)", "7"},
        {false, "select ename from emp order by sal desc fetch first 10 percent rows with ties", "KING; SCOTT; FORD"},
        {false, "select ename from emp order by sal desc, ename offset 12 rows fetch first 50 percent rows only", "JAMES; SMITH"},
        {false, "select ename from emp order by empno fetch first 0 percent rows only", ""},
        {false, "select ename from emp order by empno fetch first -5 percent rows only", ""},
        // without ORDER BY nothing ties: as many rows as asked for
        {false, "select count(*) from (select ename from emp fetch first 3 rows with ties)", "3"},
        // sorted by a grouped value
        {false, "select deptno from emp group by deptno order by count(*) fetch first 1 row with ties", "10"},
        {false, "select count(*) from (select job from emp group by job order by count(*) desc fetch first 1 row with ties)", "2"},
        // a compound query and DISTINCT, by position or name
        {false, "select deptno from dept union select deptno from emp order by 1 desc fetch first 1 row with ties", "40"},
        {false, "select distinct job from emp order by job fetch first 2 rows with ties", "ANALYST; CLERK"},
        {false, "select deptno from dept union select deptno from emp order by deptno + 1 fetch first 1 row with ties",
         "ORA-01785: ORDER BY item must be the number of a SELECT-list expression"},
        {false, "select deptno from emp union select deptno from dept order by 3 fetch first 1 row with ties",
         "ORA-01785: ORDER BY item must be the number of a SELECT-list expression"},
        {false, "select distinct job from emp order by sal fetch first 2 rows with ties", "ORA-01791: not a SELECTed expression"},
        {false, "select ename from emp order by sal fetch first 2 rows", "ORA-00905: missing keyword"},
        {false, "select ename from emp order by sal fetch first 2 percent only", "ORA-00905: missing keyword"},
    });
}

TEST_F(SimRowLimiting, WorksInSubqueriesViewsAndWithBinds)
{
    runSteps({
        {false, "create view top_paid as select ename, sal from emp order by sal desc fetch first 2 rows with ties", "no error"},
        {false, "select ename from top_paid order by ename", "FORD; KING; SCOTT"},
        {false, "select d.dname from dept d where d.deptno in (select deptno from emp order by sal desc fetch first 3 rows with ties) "
                "order by 1",
         "ACCOUNTING; RESEARCH"},
        {false, "with s as (select ename, sal from emp) select ename from s order by sal fetch first 2 rows with ties", "SMITH; JAMES"},
    });
    const auto s = logon();
    db::ExecResult r = run(*s, QStringLiteral("select ename from emp order by sal desc offset :o rows fetch first :n rows with ties"),
                           {db::BoundParam{QStringLiteral("o"), db::ParamType::Integer, db::ParamDirection::Input, 0, db::Value::number(1LL)},
                            db::BoundParam{QStringLiteral("n"), db::ParamType::Integer, db::ParamDirection::Input, 0, db::Value::number(2LL)}});
    QStringList names;
    while (r.cursor && r.cursor->fetch()) names << r.cursor->value(0).toString();
    EXPECT_EQ(names.join(u','), QStringLiteral("SCOTT,FORD"));
}

}  // namespace
}  // namespace sirol::test
