// What a DBA types on a fresh demo instance, answered as Oracle answers it
// for the standard SCOTT rows: one case per rule, grouped by concern.
#include <sqlite3.h>

#include <QFile>

#include "sim_fixture.h"

namespace sirol::test {
namespace {

struct Case {
    const char* sql;
    const char* expected;  // rows joined by " ; ", cells by "|"; or the error's first line
};

class SimOracleSemantics : public SimTest {
protected:
    static QString outcome(db::DriverSession& s, const QString& sql)
    {
        try {
            return rows(s, sql).join(QStringLiteral(" ; "));
        } catch (const db::DbError& e) {
            return e.description().section(u'\n', 0, 0);
        }
    }

    void check(const std::vector<Case>& cases)
    {
        const auto s = logon();
        for (const Case& c : cases) EXPECT_EQ(outcome(*s, QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.sql;
    }
};

TEST_F(SimOracleSemantics, OuterJoinMarksInEveryForm)
{
    check({
        {"select d.dname, count(e.empno) from emp e, dept d where e.deptno (+) = d.deptno group by d.dname order by 1",
         "ACCOUNTING|3 ; OPERATIONS|0 ; RESEARCH|5 ; SALES|6"},
        // inside parentheses, with a bound condition beside it
        {"select d.dname from dept d, emp e where (e.deptno (+)= d.deptno) and (d.deptno = 40)", "OPERATIONS"},
        // inside BETWEEN: grades with nobody in them still show
        {"select s.grade, count(e.empno) from salgrade s, emp e where e.sal (+) between s.losal and s.hisal "
         "and e.job (+) = 'CLERK' group by s.grade order by 1",
         "1|3 ; 2|1 ; 3|0 ; 4|0 ; 5|0"},
        // three tables, the marked one joined to the table it depends on
        {"select d.dname, e.ename, s.grade from dept d, emp e, salgrade s where e.deptno (+) = d.deptno "
         "and e.sal between s.losal (+) and s.hisal (+) and d.deptno = 10 and e.job = 'PRESIDENT'",
         "ACCOUNTING|KING|5"},
        {"select d.dname from dept d, emp e where e.deptno (+) = d.deptno or d.deptno = 10",
         "ORA-01719: outer join operator (+) not allowed in operand of OR or IN"},
        {"select 1 from emp e, dept d, salgrade s where e.deptno (+) = d.deptno + s.grade (+)",
         "ORA-01468: a predicate may reference only one outer-joined table"},
        {"select 1 from emp e join dept d on e.deptno = d.deptno where d.loc (+) = 'X'",
         "ORA-25156: old style outer join (+) cannot be used with ANSI joins"},
    });
}

TEST_F(SimOracleSemantics, TextsMeetNumbersAndDatesAsOracleConvertsThem)
{
    check({
        {"select count(*) from emp where sal > '2000'", "6"},
        {"select count(*) from emp where deptno in ('10', '20')", "8"},
        {"select ename from emp where sal = 'abc'", "ORA-01722: invalid number"},
        {"select count(*) from emp where hiredate > '01-JUN-81'", "9"},
        {"select count(*) from emp where hiredate between '01-JAN-81' and '31-DEC-81'", "10"},
        {"select count(*) from emp where hiredate = 5", "ORA-00932: inconsistent datatypes: expected DATE got NUMBER"},
        {"select ename from emp e where trunc(hiredate) = '17-DEC-80' or '23-JAN-82' = trunc(e.hiredate, 'DD')", "SMITH ; MILLER"},
        {"select count(*) from emp where sysdate > '01-JAN-00' and add_months(hiredate, 12) < '01-JAN-82'", "1"},
        {"select count(*) from emp where ename = 10", "ORA-01722: invalid number"},
        {"select count(*) from emp where ename like 's%' or ename like 'S_I%'", "1"},
        {"select nls_initcap('ijsland', 'NLS_SORT=XDutch') || ' ' || nls_initcap('the soap') from dual", "IJsland The Soap"},
    });
}

TEST_F(SimOracleSemantics, DatesCountInDays)
{
    check({
        {"select to_char(hiredate + 90, 'YYYY-MM-DD') from emp where ename = 'SMITH'", "1981-03-17"},
        {"select to_char(hiredate - 1/24, 'YYYY-MM-DD HH24:MI') from emp where ename = 'SMITH'", "1980-12-16 23:00"},
        {"select date '1981-12-03' - hiredate from emp where ename = 'SMITH'", "351"},
        {"select hiredate + hiredate from emp where ename = 'SMITH'", "ORA-00975: date + date not allowed"},
        {"select to_char(hiredate) from emp where ename = 'SMITH'", "17-DEC-80"},
        {"select to_char(next_day(date '1998-03-15', 'TUESDAY'), 'DD-MON-RR') from dual", "17-MAR-98"},
        {"select extract(year from hiredate) || '/' || extract(month from hiredate) from emp where ename = 'SCOTT'", "1987/4"},
    });
}

TEST_F(SimOracleSemantics, SessionDateFormatIsThatSessionsOwn)
{
    const auto s = logon();
    const auto other = logon();
    EXPECT_EQ(outcome(*s, QStringLiteral("alter session set nls_date_format = 'YYYY-MM-DD'")), QString());
    EXPECT_EQ(outcome(*s, QStringLiteral("select to_char(hiredate) from emp where ename = 'SMITH'")), QStringLiteral("1980-12-17"));
    EXPECT_EQ(outcome(*s, QStringLiteral("select count(*) from emp where hiredate > '1981-06-01'")), QStringLiteral("9"));
    EXPECT_EQ(outcome(*other, QStringLiteral("select to_char(hiredate) from emp where ename = 'SMITH'")), QStringLiteral("17-DEC-80"));
    EXPECT_EQ(outcome(*s, QStringLiteral("alter session set nls_date_format = 'XYZ'")), QStringLiteral("ORA-01821: date format not recognized"));
    EXPECT_EQ(outcome(*s, QStringLiteral("alter session set no_such_thing = 1")), QStringLiteral("ORA-02248: invalid option for ALTER SESSION"));
    // the fetched value is still a date, shown in the program's own format
    db::ExecResult r = run(*s, QStringLiteral("select hiredate from emp where ename = 'SMITH'"));
    ASSERT_TRUE(r.cursor && r.cursor->fetch());
    EXPECT_EQ(r.cursor->value(0).kind(), db::Value::Kind::Date);
}

TEST_F(SimOracleSemantics, NullsSortLastAscendingFirstDescending)
{
    check({
        {"select ename from emp where deptno = 30 order by comm, ename", "TURNER ; ALLEN ; WARD ; MARTIN ; BLAKE ; JAMES"},
        {"select ename from emp where deptno = 30 order by comm desc, ename", "BLAKE ; JAMES ; MARTIN ; WARD ; ALLEN ; TURNER"},
        {"select ename from emp where deptno = 30 order by comm nulls first, ename", "BLAKE ; JAMES ; TURNER ; ALLEN ; WARD ; MARTIN"},
        {"select ename, rank() over (order by comm desc) r from emp where deptno = 30 order by r, ename",
         "BLAKE|1 ; JAMES|1 ; MARTIN|3 ; WARD|4 ; ALLEN|5 ; TURNER|6"},
    });
}

TEST_F(SimOracleSemantics, RownumFetchAndSetForms)
{
    check({
        {"select count(*) from emp where rownum <= 5", "5"},
        {"select ename from emp where rownum > 1", ""},
        {"select ename from emp where rownum = 2", ""},
        {"select rownum, ename from emp where deptno = 10 order by ename desc", "3|MILLER ; 2|KING ; 1|CLARK"},
        {"select ename from (select ename from emp order by sal desc, ename) where rownum <= 3", "KING ; FORD ; SCOTT"},
        {"select ename from emp order by sal desc, ename fetch first 2 rows only", "KING ; FORD"},
        {"select ename from emp order by empno offset 12 rows", "FORD ; MILLER"},
        {"select ename from emp order by empno offset 1 rows fetch next 1 row only", "ALLEN"},
        {"select deptno from dept minus select deptno from emp", "40"},
        {"select ename from emp where sal > all (select sal from emp where deptno = 30) order by 1", "FORD ; JONES ; KING ; SCOTT"},
        {"select count(*) from emp where sal > any (select sal from emp where deptno = 10)", "8"},
        {"select count(*) from emp where sal < any (2000, 1000)", "8"},
        {"select ename from emp where empno = 7839 for update nowait", "KING"},
    });
}

TEST_F(SimOracleSemantics, FunctionsGiveOracleResults)
{
    check({
        {"select lpad('Page 1', 15, '*.') || '|' || rpad('MORRISON', 12, 'ab') || '|' || lpad('abc', 2) from dual",
         "*.*.*.*.*Page 1|MORRISONabab|ab"},
        {"select concat('ABC', 'DEF') || replace('JACK and JUE', 'J', 'BL') || replace('abcabc', 'b') from dual", "ABCDEFBLACK and BLUEacac"},
        {"select greatest('HARRY', 'HARRIOT', 'HAROLD') || least('HARRY', 'HARRIOT', 'HAROLD') || greatest(1, 3, 2) from dual",
         "HARRYHAROLD3"},
        {"select translate('SQL*Plus User''s Guide', ' */''', '___') from dual", "SQL_Plus_Users_Guide"},
        {"select trim(both '0' from '0009872348900') || ' ' || ltrim('xyxXxyLAST WORD', 'xy') from dual", "98723489 XxyLAST WORD"},
        {"select chr(67) || chr(65) || chr(84) || vsize('SCOTT') from dual", "CAT5"},
        {"select to_char(1234.5, 'L9G999D99') from dual", " $1,234.50"},
        {"select sys_context('USERENV', 'SESSION_USER') || ' ' || sys_context('userenv', 'current_schema') from dual", "SCOTT SCOTT"},
        {"select sys_context('USERENV', 'NO_SUCH') from dual", "ORA-02003: invalid USERENV parameter"},
        {"select dbms_lob.substr('abcdef', 3, 2) from dual", "bcd"},
        {"select deptno, listagg(ename, ',') within group (order by ename) from emp group by deptno order by deptno",
         "10|CLARK,KING,MILLER ; 20|ADAMS,FORD,JONES,SCOTT,SMITH ; 30|ALLEN,BLAKE,JAMES,MARTIN,TURNER,WARD"},
        {"select listagg(ename, '/') within group (order by comm desc, ename) from emp where deptno = 30", "BLAKE/JAMES/MARTIN/WARD/ALLEN/TURNER"},
    });
}

TEST_F(SimOracleSemantics, DecimalsHaveNoBinaryDrift)
{
    check({
        {"select 0.1 + 0.2 from dual", "0.3"},
        {"select count(*) from dual where 0.1 + 0.2 = 0.3", "1"},
        {"select sum(comm) + 0.1 from emp", "2200.1"},
        {"select avg(sal) from emp", "2073.21428571429"},
    });
}

TEST_F(SimOracleSemantics, HierarchicalQueries)
{
    check({
        {"select ename from emp start with mgr is null connect by prior empno = mgr order siblings by ename",
         "KING ; BLAKE ; ALLEN ; JAMES ; MARTIN ; TURNER ; WARD ; CLARK ; MILLER ; JONES ; FORD ; SMITH ; SCOTT ; ADAMS"},
        {"select lpad(' ', 2 * (level - 1)) || ename, sys_connect_by_path(ename, '/') from emp e where ename = 'ADAMS' "
         "start with e.mgr is null connect by e.mgr = prior e.empno",
         "      ADAMS|/KING/JONES/SCOTT/ADAMS"},
        {"select level, count(*) from emp start with mgr is null connect by prior empno = mgr group by level order by 1",
         "1|1 ; 2|3 ; 3|8 ; 4|2"},
        {"select level from dual connect by level <= 3", "1 ; 2 ; 3"},
        {"select ename, connect_by_root ename from emp where ename = 'ADAMS' start with mgr = 7839 connect by prior empno = mgr",
         "ADAMS|JONES"},
        {"select count(*) from emp where connect_by_isleaf = 1 start with mgr is null connect by prior empno = mgr", "8"},
        {"select id from (select 1 id, 2 parent from dual union all select 2, 1 from dual) t start with id = 1 connect by prior id = parent",
         "ORA-01436: CONNECT BY loop in user data"},
        {"select id from (select 1 id, 2 parent from dual union all select 2, 1 from dual) t "
         "start with id = 1 connect by nocycle prior id = parent",
         "1 ; 2"},
        {"select empno, ename from emp where ename = 'KING' start with mgr is null connect by prior empno = mgr", "7839|KING"},
    });
}

TEST_F(SimOracleSemantics, RollupCubeAndGroupingSets)
{
    check({
        {"select deptno, job, sum(sal) from emp group by rollup(deptno, job) order by deptno, job",
         "10|CLERK|1300 ; 10|MANAGER|2450 ; 10|PRESIDENT|5000 ; 10|<null>|8750 ; 20|ANALYST|6000 ; 20|CLERK|1900 ; "
         "20|MANAGER|2975 ; 20|<null>|10875 ; 30|CLERK|950 ; 30|MANAGER|2850 ; 30|SALESMAN|5600 ; 30|<null>|9400 ; <null>|<null>|29025"},
        {"select count(*) from (select deptno, job, count(*) from emp group by cube(deptno, job))", "18"},
        {"select deptno, job, grouping(deptno) + grouping(job) g, count(*) from emp "
         "group by grouping sets ((deptno), (job), ()) order by g, deptno, job",
         "10|<null>|1|3 ; 20|<null>|1|5 ; 30|<null>|1|6 ; <null>|ANALYST|1|2 ; <null>|CLERK|1|4 ; <null>|MANAGER|1|3 ; "
         "<null>|PRESIDENT|1|1 ; <null>|SALESMAN|1|4 ; <null>|<null>|2|14"},
        {"select decode(grouping(d.dname), 1, 'ALL', d.dname) name, count(e.empno) from emp e, dept d where e.deptno = d.deptno "
         "group by rollup(d.dname) having count(e.empno) > 4 order by 1",
         "ALL|14 ; RESEARCH|5 ; SALES|6"},
    });
}

TEST_F(SimOracleSemantics, SeededAndUserProgramUnitsRun)
{
    check({
        {"select ename, annual_salary(empno) from emp where empno = 7499", "ALLEN|19500"},
        {"begin raise_salary(7369, 10); dbms_output.put_line('raised'); end;", ""},
        {"select sal from emp where empno = 7369", "880"},
        // the seed's trigger upper-cases names on the way in
        {"insert into emp (empno, ename, deptno) values (8001, 'smith jr', 20)", ""},
        {"update emp set ename = 'ward' where empno = 7521", ""},
        {"select ename from emp where empno in (8001, 7521) order by empno", "WARD ; SMITH JR"},
        {"create or replace function fact (n in number) return number is\n  r number := 1;\nbegin\n"
         "  for i in 1..n loop\n    r := r * i;\n  end loop;\n  return r;\nend;",
         ""},
        {"select fact(5) from dual", "120"},
        {"create function dname_of (p in number) return varchar2 is v varchar2(14);\nbegin\n"
         "  select dname into v from dept where deptno = p;\n  return v;\n"
         "exception when no_data_found then return 'NONE';\nend;",
         ""},
        {"select dname_of(10) || dname_of(99) from dual", "ACCOUNTINGNONE"},
        {"create trigger emp_sal_check before insert or update on emp for each row\nbegin\n"
         "  if :new.sal > 10000 then\n    raise_application_error(-20001, 'salary too high');\n  end if;\nend;",
         ""},
        {"update emp set sal = 20000 where empno = 7369", "ORA-20001: salary too high"},
        {"create or replace trigger emp_sal_check before update of comm on emp for each row\nbegin\n"
         "  raise_application_error(-20002, 'no commission changes');\nend;",
         ""},
        {"update emp set sal = 20000 where empno = 7369", ""},
        {"update emp set comm = 1 where empno = 7369", "ORA-20002: no commission changes"},
        {"drop trigger emp_sal_check", ""},
        {"update emp set sal = 20000 where empno = 7369", ""},
        // what the instance could not run is never stored
        {"create procedure p_bad as begin goto somewhere; end;", "ORA-24344: success with compilation error"},
        {"select count(*) from all_objects where object_name = 'P_BAD'", "0"},
    });
}

TEST_F(SimOracleSemantics, QuotedIdentifiersAreExactNames)
{
    check({
        {"create table \"Mixed\" (\"Id\" number, code varchar2(5))", ""},
        {"insert into \"Mixed\" (\"Id\", code) values (1, 'a')", ""},
        {"select \"Id\", code, \"CODE\" from \"Mixed\"", "1|a|a"},
        {"select count(*) from mixed", "ORA-00942: table or view does not exist"},
        {"select id from \"Mixed\"", "ORA-00904: \"ID\": invalid identifier"},
        {"select \"code\" from \"Mixed\"", "ORA-00904: \"code\": invalid identifier"},
        {"select ename \"ename\" from emp where empno = 7839 order by \"ename\"", "KING"},
        {"select \"ENAME\" from emp where \"EMPNO\" = 7839", "KING"},
    });
}

TEST_F(SimOracleSemantics, TriggersOfAnEarlierInstanceFireAgain)
{
    logon();  // creates and seeds the instance
    // an instance of an earlier version kept the trigger in its dictionary only
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder + QStringLiteral("/SCOTT.db")).constData(), &db), SQLITE_OK);
    for (const char* event : {"INSERT", "UPDATE"})
        EXPECT_EQ(sqlite3_exec(db, QStringLiteral("DROP TRIGGER \"ORA$SCOTT$EMP_BIU$%1\"").arg(QLatin1String(event)).toUtf8().constData(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    sqlite3_close(db);
    check({
        {"insert into emp (empno, ename, deptno) values (8002, 'newcomer', 10)", ""},
        {"select ename from emp where empno = 8002", "NEWCOMER"},
    });
}

TEST_F(SimOracleSemantics, ErrorsOracleRaises)
{
    check({
        {"select deptno, count(*) from emp", "ORA-00937: not a single-group group function"},
        {"select deptno, job, count(*) from emp group by deptno", "ORA-00979: not a GROUP BY expression"},
        {"select deptno d, count(*) c, max(sal) - min(sal) from emp group by deptno order by 1", "10|3|3700 ; 20|5|2200 ; 30|6|1900"},
        {"select to_char(trunc(hiredate, 'YYYY'), 'YYYY'), count(*) from emp group by trunc(hiredate, 'YYYY') order by 1",
         "1980|1 ; 1981|10 ; 1982|1 ; 1987|2"},
        {"select ename from emp where sal = (select sal from emp where deptno = 10)",
         "ORA-01427: single-row subquery returns more than one row"},
        {"select ename, (select dname from dept d where d.deptno = e.deptno) from emp e where empno = 7369", "SMITH|RESEARCH"},
        {"select ename from emp where sal = (select max(sal) from emp)", "KING"},
        {"select ename from emp where (deptno, job) = (select deptno, job from emp where ename = 'MILLER')", "MILLER"},
        {"select ename from emp where sal = 'abc'", "ORA-01722: invalid number"},
        {"select * from emp as e", "ORA-00933: SQL command not properly ended"},
        {"select empno, ename from emp union select deptno from dept", "ORA-01789: query block has incorrect number of result columns"},
        {"select ename emp", "ORA-00923: FROM keyword not found where expected"},
        {"select \"SMITH\" from emp", "ORA-00904: \"SMITH\": invalid identifier"},
        {"select count(*) from emp where ename = \"SMITH\"", "ORA-00904: \"SMITH\": invalid identifier"},
    });
}

}  // namespace
}  // namespace sirol::test
