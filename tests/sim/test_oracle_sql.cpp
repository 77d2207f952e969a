#include "sim/dialect.h"
#include "sim_fixture.h"

namespace sirol::test {
namespace {

using sim::Context;
using sim::translate;

// Oracle DDL and DML as the SQLite statements the instance runs.
TEST(SimOracleSql, RewritesDdlAndJoins)
{
    struct Case {
        const char* oracle;
        const char* sqlite;  // follow-up statements joined by " ; "
    };
    const Case cases[] = {
        {"create table t (id integer primary key, code varchar2(10 byte) not null, at date default sysdate) tablespace users pctfree 10 "
         "storage (initial 64k)",
         "CREATE TABLE T (ID INT PRIMARY KEY, CODE VARCHAR2(10) NOT NULL, AT DATE DEFAULT (ORA_SYSDATE()))"},
        {"create table t2 as select * from emp", "CREATE TABLE T2 AS SELECT * FROM EMP"},
        {"create unique index t_ix on t (code) tablespace users nologging", "CREATE UNIQUE INDEX T_IX ON T (CODE)"},
        {"create or replace view v as select ename from emp with read only",
         "DROP VIEW IF EXISTS V ; CREATE VIEW V AS SELECT ENAME FROM EMP"},
        {"alter table t add (a number(5), b varchar2(3 char))", "ALTER TABLE T ADD A NUMBER(5) ; ALTER TABLE T ADD B VARCHAR2(3)"},
        {"alter table t add c integer", "ALTER TABLE T ADD C INT"},
        {"alter table t drop (a, b)", "ALTER TABLE T DROP COLUMN A ; ALTER TABLE T DROP COLUMN B"},
        {"alter table t drop column c", "ALTER TABLE T DROP COLUMN C"},
        {"alter table t rename column code to kode", "ALTER TABLE T RENAME COLUMN CODE TO KODE"},
        {"truncate table t reuse storage", "DELETE FROM T"},
        {"insert into emp (empno, ename) values (emp_seq.nextval, 'X')",
         "INSERT INTO EMP (EMPNO, ENAME) VALUES (ORA_NEXTVAL('SCOTT', 'EMP_SEQ'), 'X')"},
        {"select scott.emp_seq.currval from dual", "SELECT ORA_CURRVAL('SCOTT', 'EMP_SEQ') AS \"SCOTT.EMP_SEQ.CURRVAL\" FROM DUAL"},
        {"select e.ename, d.dname from emp e, dept d where e.deptno(+) = d.deptno and d.loc <> 'X'",
         "SELECT E.ENAME, D.DNAME FROM DEPT D LEFT JOIN EMP E ON E.DEPTNO = D.DEPTNO WHERE D.LOC <> 'X'"},
        {"select * from emp e, dept d where e.deptno = d.deptno (+) and d.loc (+) = 'DALLAS' order by 1",
         "SELECT * FROM EMP E LEFT JOIN DEPT D ON E.DEPTNO = D.DEPTNO AND D.LOC = 'DALLAS' ORDER BY 1 NULLS LAST"},
    };
    for (const Case& c : cases) {
        const sim::Translation tr = translate(QString::fromUtf8(c.oracle), Context{QStringLiteral("SCOTT")});
        EXPECT_EQ((QStringList{tr.sql} + tr.followUps).join(QStringLiteral(" ; ")), QString::fromUtf8(c.sqlite)) << c.oracle;
    }
}

TEST(SimOracleSql, ReadsExplainAndDictionaryObjects)
{
    const Context scott{QStringLiteral("SCOTT")};
    sim::Translation tr = translate(QStringLiteral("EXPLAIN PLAN SET STATEMENT_ID = 'a''b' INTO system.my_plan FOR\nselect 1 from dual"), scott);
    EXPECT_EQ(tr.kind, sim::StatementKind::Explain);
    EXPECT_EQ(QStringList({tr.statementId, tr.planOwner, tr.planTable, tr.explained}),
              QStringList({"a'b", "SYSTEM", "MY_PLAN", "select 1 from dual"}));
    tr = translate(QStringLiteral("create sequence s1 start with 5 increment by -1 maxvalue 5 minvalue -10 nocache cycle"), scott);
    EXPECT_EQ(tr.kind, sim::StatementKind::Catalog);
    EXPECT_EQ(tr.catalog.type + u' ' + tr.catalog.name, QStringLiteral("SEQUENCE S1"));
    EXPECT_EQ(tr.catalog.options.value(QStringLiteral("INCREMENT BY")) + u'/' + tr.catalog.options.value(QStringLiteral("MINVALUE"))
                  + u'/' + tr.catalog.options.value(QStringLiteral("CACHE")) + u'/' + tr.catalog.options.value(QStringLiteral("CYCLE")),
              QStringLiteral("-1/-10/0/Y"));
    tr = translate(QStringLiteral("create or replace trigger t1 after insert or delete on scott.emp for each row begin null; end;"), scott);
    EXPECT_EQ(QStringList({tr.catalog.options.value(QStringLiteral("TIMING")), tr.catalog.options.value(QStringLiteral("EVENT")),
                           tr.catalog.options.value(QStringLiteral("TABLE")), tr.catalog.options.value(QStringLiteral("LEVEL"))}),
              QStringList({"AFTER", "INSERT OR DELETE", "EMP", "ROW"}));
    EXPECT_EQ(sim::splitScript(QStringLiteral("create table a (x number);\ncreate procedure p as\nbegin\n  null;\nend;\n/\ndrop table a;")),
              QStringList({"create table a (x number)", "create procedure p as\nbegin\n  null;\nend;", "drop table a"}));
}

class SimOracleRun : public SimTest {
protected:
    // The first row of a query, or the error of a statement, from one run.
    static QString outcome(db::DriverSession& s, const QString& sql)
    {
        try {
            db::ExecResult r = run(s, sql);
            if (!r.cursor) return QStringLiteral("no error");
            if (!r.cursor->fetch()) return QStringLiteral("<none>");
            QStringList cells;
            for (int i = 0; i < r.cursor->columnCount(); ++i) {
                const db::Value v = r.cursor->value(i);
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            return cells.join(u'|');
        } catch (const db::DbError& e) {
            return e.description();
        }
    }
};

TEST_F(SimOracleRun, OracleFunctionsGiveOracleResults)
{
    const auto s = logon();
    const std::pair<const char*, const char*> cases[] = {
        {"select to_char(hiredate, 'YYYY/MM/DD HH24:MI:SS') from emp where empno = 7839", "1981/11/17 00:00:00"},
        {"select to_char(hiredate, 'DD-MON-RR DY') from emp where empno = 7839", "17-NOV-81 TUE"},
        {"select to_char(hiredate, 'fmMonth DD, YYYY') from emp where empno = 7369", "December 17, 1980"},
        {"select to_char(hiredate, 'Day') || '|' from emp where empno = 7369", "Wednesday|"},
        {"select to_char(hiredate) from emp where empno = 7369", "17-DEC-80"},
        {"select to_char(to_date('2024-03-05 14:07:09', 'YYYY-MM-DD HH24:MI:SS'), 'HH:MI:SS PM') from dual", "02:07:09 PM"},
        {"select to_char(to_date('05-JAN-49', 'DD-MON-RR'), 'YYYY') || to_char(to_date('05-JAN-50', 'DD-MON-RR'), 'YYYY') from dual",
         "20491950"},
        {"select to_date('31-02-2024', 'DD-MM-YYYY') from dual", "ORA-01847: day of month must be between 1 and last day of month"},
        {"select to_date('2024-13-01', 'YYYY-MM-DD') from dual", "ORA-01843: not a valid month"},
        {"select to_char(1234567.891, '999,999,990.00') from dual", "   1,234,567.89"},
        {"select to_char(0.5, '990.00') from dual", "   0.50"},
        {"select to_char(-42, 'FM9999') from dual", "-42"},
        {"select to_char(12345, '999') from dual", "####"},
        {"select to_char(sal, '$9,990.99') from emp where empno = 7839", " $5,000.00"},
        {"select to_number('1,234.50', '9,999.99') + 1 from dual", "1235.5"},
        {"select to_number('1,234.50') from dual", "ORA-01722: invalid number"},
        {"select to_number('abc') from dual", "ORA-01722: invalid number"},
        {"select nvl2(comm, 'has', 'none') || coalesce(comm, mgr, 0) from emp where empno = 7566", "none7839"},
        {"select trunc(15.79, 1) || ' ' || trunc(-15.79) || ' ' || round(15.75, 1) || ' ' || round(1250, -2) || ' ' || round(-2.5) from dual",
         "15.7 -15 15.8 1300 -3"},
        {"select trunc(to_date('2024-05-17 13:45:00', 'YYYY-MM-DD HH24:MI:SS')) from dual", "2024-05-17"},
        {"select to_char(trunc(hiredate, 'MM'), 'YYYY-MM-DD') || ' ' || to_char(round(hiredate, 'YYYY'), 'YYYY-MM-DD') "
         "from emp where empno = 7839",
         "1981-11-01 1982-01-01"},
        {"select to_char(add_months(date '2024-01-31', 1), 'YYYY-MM-DD') from dual", "2024-02-29"},
        {"select months_between(date '2024-03-31', date '2024-02-29') || ' ' || round(months_between(date '2024-03-15', date '2024-01-01'), 4) from dual",
         "1 2.4516"},
        {"select to_char(last_day(hiredate), 'DD') from emp where empno = 7499", "28"},
    };
    for (const auto& [sql, expected] : cases) {
        EXPECT_EQ(outcome(*s, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
    }
}

TEST_F(SimOracleRun, NumberFormatModelsLayOutAsOracle)
{
    const auto s = logon();
    const std::pair<const char*, const char*> cases[] = {
        {"select to_char(0, '999') from dual", "   0"},
        {"select to_char(0.5, '999.99') from dual", "    .50"},
        {"select to_char(7, '009') from dual", " 007"},
        {"select to_char(1234, '99G999D99') from dual", "  1,234.00"},
        {"select to_char(-5000, '$9,990.99') from dual", "-$5,000.00"},
        {"select to_char(12345, '9,999') from dual", "######"},
        {"select to_char(5.1, 'FM999.99') || '|' || to_char(5, 'FM999.99') || '|' || to_char(5.1, 'FM990.00') from dual", "5.1|5.|5.10"},
        {"select to_char(-123, '999MI') || '|' || to_char(123, '999MI') || '|' from dual", "123-|123 |"},
        {"select to_char(-123, '999PR') || '|' || to_char(123, '999PR') || '|' from dual", "<123>| 123 |"},
        {"select to_char(123, 'S999') || '|' || to_char(-123, '999S') || '|' || to_char(5, 'S999') from dual", "+123|123-|  +5"},
        {"select to_char(12.345, '99V99') from dual", " 1235"},
        {"select to_char(0, 'B999') || '|' from dual", "    |"},
        {"select to_char(255, 'FMXX') || '|' || to_char(255, 'FMxx') || '|' || to_char(10, 'FM0XX') from dual", "FF|ff|00A"},
        {"select to_char(1999, 'FMRN') || '|' || to_char(1999, 'FMrn') from dual", "MCMXCIX|mcmxcix"},
        {"select to_char(-0.00012, 'FM9.99EEEE') from dual", "-1.20E-04"},
        {"select to_char(1234.5, 'TM') from dual", "1234.5"},
        {"select to_char(42, '9A9') from dual", "ORA-01481: invalid number format model"},
        {"select to_number('<123>', '999PR') || ' ' || to_number('123-', '999MI') || ' ' || to_number('-$1,000.50', '$9,999.99') from dual",
         "-123 -123 -1000.5"},
        {"select to_number('ff', 'XX') || ' ' || to_number('1F4', 'XXXX') || ' ' || to_number(' 1234 ', '9999') from dual", "255 500 1234"},
        {"select to_number('12345', '999') from dual", "ORA-01722: invalid number"},
        {"select to_number('1.5', '999') from dual", "ORA-01722: invalid number"},
        {"select to_number('inf') from dual", "ORA-01722: invalid number"},
        {"select to_char(1234567.891, '9G999G990D00', 'NLS_NUMERIC_CHARACTERS = '',.''') from dual", " 1.234.567,89"},
        {"select to_char(1234.5, '9,999.99', 'NLS_NUMERIC_CHARACTERS = '',.''') from dual", " 1,234.50"},
        {"select to_char(42, 'L99', 'NLS_CURRENCY = ''EUR''') || '|' || to_char(42, 'FMC99') from dual", " EUR42|USD42"},
        {"select to_number('1.234,5', '9G999D9', 'NLS_NUMERIC_CHARACTERS = '',.''') from dual", "1234.5"},
        {"select to_char(1, '9', 'NLS_NUMERIC_CHARACTERS = ''..''') from dual",
         "ORA-12702: invalid NLS parameter string used in SQL function"},
        {"select to_char(date '2024-03-05', 'DD MON YYYY', 'NLS_DATE_LANGUAGE = American') from dual", "05 MAR 2024"},
        {"select to_date('05 MAR 2024', 'DD MON YYYY', 'NLS_DATE_LANGUAGE = ENGLISH') - date '2024-03-04' from dual", "1"},
        {"select to_char(sysdate, 'DD', 'NLS_SORT = BINARY') from dual", "ORA-12702: invalid NLS parameter string used in SQL function"},
    };
    for (const auto& [sql, expected] : cases) {
        EXPECT_EQ(outcome(*s, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
    }
}

TEST_F(SimOracleRun, UserenvAnswersItsOwnParameters)
{
    const auto s = logon();
    const std::pair<const char*, const char*> cases[] = {
        {"select userenv('SESSIONID') - sys_context('USERENV', 'SESSIONID') from dual", "0"},
        {"select userenv('LANGUAGE') || ' ' || userenv('lang') || ' ' || userenv('ISDBA') from dual", "AMERICAN_AMERICA.AL32UTF8 US FALSE"},
        {"select userenv('CURRENT_SCHEMA') from dual", "ORA-02003: invalid USERENV parameter"},
    };
    for (const auto& [sql, expected] : cases) {
        EXPECT_EQ(outcome(*s, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
    }
}

TEST_F(SimOracleRun, DatesConcatenatedShowInTheSessionFormat)
{
    const auto s = logon();
    const std::pair<const char*, const char*> cases[] = {
        {"select 'Hired ' || hiredate from emp where empno = 7369", "Hired 17-DEC-80"},
        {"select e.hiredate || '|' || e.ename from emp e where empno = 7369", "17-DEC-80|SMITH"},
        {"select 'Month ' || trunc(hiredate, 'MM') from emp where empno = 7369", "Month 01-DEC-80"},
        {"select length('x' || sysdate) from dual", "10"},
        {"select 'x' || to_char(hiredate, 'YYYY-MM-DD HH24:MI:SS') from emp where empno = 7369", "x1980-12-17 00:00:00"},
        {"select ename || sal from emp where empno = 7369", "SMITH800"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(outcome(*s, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
    run(*s, QStringLiteral("alter session set nls_date_format = 'YYYY/MM/DD'"));
    EXPECT_EQ(outcome(*s, QStringLiteral("select 'On ' || hiredate from emp where empno = 7369")), QStringLiteral("On 1980/12/17"));
}

TEST_F(SimOracleRun, UsersDdlAndDmlRun)
{
    const auto s = logon();
    const std::pair<const char*, const char*> steps[] = {
        {"create table items (id integer constraint pk_items primary key, name varchar2(20 byte) not null, added date default sysdate, "
         "dept number(2) references dept (deptno)) tablespace users",
         "no error"},
        {"create index items_name_ix on items (name)", "no error"},
        {"insert into items (id, name) values (emp_seq.nextval, 'first')", "no error"},
        {"insert into items (id, name) values (emp_seq.nextval, 'second')", "no error"},
        {"select emp_seq.currval || ' ' || count(*) || ' ' || count(added) from items", "8001 2 2"},
        {"alter table items add (price number(7,2), note varchar2(40))", "no error"},
        {"alter table items modify (note varchar2(80))", "no error"},
        {"select data_length from user_tab_columns where table_name = 'ITEMS' and column_name = 'NOTE'", "80"},
        {"update items set price = 9.5 where id = 8000", "no error"},
        {"alter table items drop column note", "no error"},
        {"select column_name from all_tab_columns where table_name = 'ITEMS' order by column_id", "ID"},
        {"create or replace view cheap_items as select id, name from items where price < 10", "no error"},
        {"create or replace view cheap_items as select id, name, price from items where price < 10", "no error"},
        {"select name || ' ' || price from cheap_items", "first 9.5"},
        {"create synonym things for items", "no error"},
        {"select count(*) from things", "2"},
        {"create synonym things for dept", "ORA-00955: name is already used by an existing object"},
        {"drop synonym things", "no error"},
        {"select count(*) from things", "ORA-00942: table or view does not exist"},
        {"select x.nextval from dual", "ORA-02289: sequence does not exist"},
        {"create sequence tiny maxvalue 2", "no error"},
        {"select tiny.currval from dual", "ORA-08002: sequence TINY.CURRVAL is not yet defined in this session"},
        {"select tiny.nextval from dual", "1"},
        {"select tiny.nextval from dual", "2"},
        {"select tiny.nextval from dual", "ORA-08004: sequence TINY.NEXTVAL exceeds MAXVALUE and cannot be instantiated"},
        {"drop sequence tiny", "no error"},
        {"delete from items where id = 8001", "no error"},
        {"drop view cheap_items", "no error"},
        {"drop table items purge", "no error"},
        {"select e.ename, d.dname from emp e, dept d where e.deptno(+) = d.deptno and d.deptno = 40", "<null>|OPERATIONS"},
    };
    for (const auto& [sql, expected] : steps) {
        EXPECT_EQ(outcome(*s, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
    }
}

TEST_F(SimOracleRun, SequencesDoNotRollBack)
{
    const auto s = logon();
    s->begin();
    EXPECT_EQ(scalar(*s, QStringLiteral("select emp_seq.nextval from dual")), QStringLiteral("8000"));
    s->rollback();
    const auto other = logon();
    EXPECT_EQ(scalar(*other, QStringLiteral("select emp_seq.nextval from dual")), QStringLiteral("8001"));
    EXPECT_EQ(scalar(*s, QStringLiteral("select last_number from all_sequences where sequence_name = 'EMP_SEQ'")), QStringLiteral("8002"));
}

}  // namespace
}  // namespace sirol::test
