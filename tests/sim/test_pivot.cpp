// PIVOT and UNPIVOT on the demo instance: Oracle's rows and column names.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimPivot : public SimTest {
protected:
    static QStringList headings(db::DriverSession& s, const QString& sql)
    {
        db::ExecResult r = run(s, sql);
        QStringList out;
        if (r.cursor)
            for (int i = 0; i < r.cursor->columnCount(); ++i) out << r.cursor->columnName(i);
        return out;
    }
};

TEST_F(SimPivot, PivotGroupsByTheOtherColumnsAndNamesByValueAndAlias)
{
    const auto s = logon();
    const std::pair<const char*, const char*> cases[] = {
        {"select * from (select deptno, job, sal from emp) pivot (sum(sal) for deptno in (10, 20, 30)) order by job",
         "ANALYST|<null>|6000|<null>; CLERK|1300|1900|950; MANAGER|2450|2975|2850; PRESIDENT|5000|<null>|<null>; "
         "SALESMAN|<null>|<null>|5600"},
        {"select job, accounting_total, accounting_cnt, research_cnt from (select deptno, job, sal from emp)\n"
         "pivot (sum(sal) as total, count(*) as cnt for deptno in (10 as accounting, 20 as research)) where job <> 'PRESIDENT' order by 1",
         "ANALYST|<null>|0|2; CLERK|1300|1|2; MANAGER|2450|1|1; SALESMAN|<null>|0|0"},
        // no column left to group by: one row; a text value names its column with its quotes
        {"select \"'CLERK'\", \"'MANAGER'\" from (select job, sal from emp) pivot (max(sal) for job in ('CLERK', 'MANAGER'))", "1300|2975"},
        {"select * from (select deptno, job, sal from emp) pivot (sum(sal) for (deptno, job) in ((10, 'CLERK') as c10, (20, 'CLERK') c20))",
         "1300|1900"},
        {"select count(distinct_jobs) from (select deptno, job from emp) pivot (count(distinct job) as distinct_jobs for deptno in (30))",
         "ORA-00904: \"DISTINCT_JOBS\": invalid identifier"},
        {"select \"30_DISTINCT_JOBS\" from (select deptno, job from emp) pivot (count(distinct job) as distinct_jobs for deptno in (30))", "3"},
        // a table: grouped by every other column, an alias after the clause
        {"select count(*), sum(p.d10) from emp pivot (max(sal) for deptno in (10 as d10, 20 as d20)) p", "14|8750"},
        {"select * from (select job, sal from emp) pivot (sal for job in ('CLERK'))", "ORA-56902: expect aggregate function inside pivot operation"},
        {"select * from (select job, sal from emp) pivot (sum(sal), max(sal) for job in ('CLERK'))", "ORA-00918: column ambiguously defined"},
        {"select * from (select job, sal from emp) pivot (sum(sal) for nosuch in (1))", "ORA-00904: \"NOSUCH\": invalid identifier"},
        {"select * from nosuch pivot (sum(sal) for job in (1))", "ORA-00942: table or view does not exist"},
        {"select * from (select nosuch, sal from emp) pivot (sum(sal) for job in (1))", "ORA-00904: \"NOSUCH\": invalid identifier"},
        // the source a WITH clause names
        {"with s as (select job, deptno, sal from emp) select * from s pivot (sum(sal) for deptno in (10 as d10)) where job = 'CLERK'",
         "CLERK|1300"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(outcomeOf(*s, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
    // another user's table reads as missing without a grant
    const auto guest = logon(QStringLiteral("GUEST"), QStringLiteral("guest"));
    EXPECT_EQ(outcomeOf(*guest, QStringLiteral("select * from scott.emp pivot (sum(sal) for deptno in (10))")),
              QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_EQ(headings(*s, QStringLiteral("select * from (select deptno, job, sal from emp) pivot (sum(sal) as s, avg(sal) a for deptno in "
                                          "(10 as ten, 20))")),
              QStringList({"JOB", "TEN_S", "TEN_A", "20_S", "20_A"}));
}

TEST_F(SimPivot, UnpivotTurnsColumnsIntoRows)
{
    const auto s = logon();
    run(*s, QStringLiteral("create table sales (id number, q1 number, q2 number, q3 number)"));
    run(*s, QStringLiteral("insert all into sales values (1, 10, 20, null) into sales values (2, null, 5, 6) select * from dual"));
    const std::pair<const char*, const char*> cases[] = {
        {"select * from sales unpivot (amount for quarter in (q1, q2, q3)) order by id, quarter", "1|Q1|10; 1|Q2|20; 2|Q2|5; 2|Q3|6"},
        {"select id, quarter, amount from sales unpivot include nulls (amount for quarter in (q1, q2, q3)) where id = 1",
         "1|Q1|10; 1|Q2|20; 1|Q3|<null>"},
        {"select quarter + 0, amount from sales unpivot exclude nulls (amount for quarter in (q1 as 1, q2 as 2, q3 as 3)) where id = 2",
         "2|5; 3|6"},
        {"select * from sales unpivot ((a, b) for (half, part) in ((q1, q2) as ('H1', 1), (q2, q3) as ('H2', 2))) order by id, part",
         "1|H1|1|10|20; 1|H2|2|20|<null>; 2|H1|1|<null>|5; 2|H2|2|5|6"},
        {"select count(*) from (select id, q1, q2 from sales) s unpivot (v for k in (q1, q2))", "3"},
        {"with h as (select id, q1, q2 from sales) select k, v from h unpivot (v for k in (q1, q2)) where id = 1", "Q1|10; Q2|20"},
        {"select * from sales unpivot (amount for quarter in (q1, nosuch))", "ORA-00904: \"NOSUCH\": invalid identifier"},
        {"select * from sales unpivot ((a, b) for quarter in (q1, q2))", "ORA-00913: too many values"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(outcomeOf(*s, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
    EXPECT_EQ(headings(*s, QStringLiteral("select * from sales unpivot (amount for quarter in (q1, q2))")), QStringList({"ID", "Q3", "QUARTER", "AMOUNT"}));
}

}  // namespace
}  // namespace sirol::test
