#include <gtest/gtest.h>

#include "common/db/error.h"
#include "sim/dialect.h"
#include "sim_fixture.h"

using sirol::sim::Context;
using sirol::sim::StatementKind;
using sirol::sim::translate;

namespace {

struct Case {
    const char* user;
    const char* oracle;
    const char* sqlite;
};

const Case cases[] = {
    {"SCOTT", "select username from sys.all_users order by 1", "SELECT USERNAME FROM ALL_USERS ORDER BY 1 NULLS LAST"},
    {"SCOTT", "select table_name from all_all_tables where owner = ?",
     "SELECT TABLE_NAME FROM ALL_ALL_TABLES WHERE OWNER = ?"},
    {"SYSTEM", "select sid, serial# from v$session", "SELECT SID, \"SERIAL#\" FROM \"V$SESSION\""},
    {"SCOTT", "select ename || ' (' || job || ')' from emp",
     "SELECT ORA_CONCAT(ORA_CONCAT(ORA_CONCAT(ENAME, ' ('), JOB), ')') AS \"ENAME||' ('||JOB||')'\" FROM EMP"},
    {"SCOTT", "select 'a' || 1 + 2 from dual", "SELECT ORA_ADD(ORA_CONCAT('a', 1), 2) AS \"'A'||1+2\" FROM DUAL"},
    {"SCOTT", "select 'a' || 2 * 3 x from dual", "SELECT ORA_CONCAT('a', ORA_MUL(2, 3)) X FROM DUAL"},
    {"SCOTT", "select -sal || 'x' v from emp", "SELECT ORA_CONCAT(-SAL, 'x') V FROM EMP"},
    {"SCOTT", "select a || b from t where c || d = 'x'",
     "SELECT ORA_CONCAT(A, B) AS \"A||B\" FROM T WHERE ORA_CONCAT(C, D) = 'x'"},
    {"SCOTT", "select nvl(comm, 0) from emp where ename = ''",
     "SELECT NVL(COMM, 0) AS \"NVL(COMM,0)\" FROM EMP WHERE ENAME = NULL"},
    {"SCOTT", "select sysdate, user from dual", "SELECT ORA_SYSDATE() AS \"SYSDATE\", 'SCOTT' AS \"USER\" FROM DUAL"},
    {"SCOTT", "select * from scott.emp", "SELECT * FROM MAIN.EMP"},
    {"SYSTEM", "select e.* from scott.emp e", "SELECT E.* FROM SCOTT.EMP E"},
    {"SCOTT", "select count(*) from emp", "SELECT COUNT(*) AS \"COUNT(*)\" FROM EMP"},
    {"SCOTT", "select ename name, sal*12 annual from emp", "SELECT ENAME NAME, ORA_MUL(SAL, 12) ANNUAL FROM EMP"},
    {"SCOTT", "select sal/12 m, 1 + sal * 2 / 3 - 1 n from emp", "SELECT ORA_DIV(SAL, 12) M, ORA_SUB(ORA_ADD(1, ORA_DIV(ORA_MUL(SAL, 2), 3)), 1) N FROM EMP"},
    {"SCOTT", "select 'x' || sal / 2 v from emp", "SELECT ORA_CONCAT('x', ORA_DIV(SAL, 2)) V FROM EMP"},
    {"SCOTT", "select e.ename, d.dname from emp e, dept d where e.deptno = d.deptno",
     "SELECT E.ENAME, D.DNAME FROM EMP E, DEPT D WHERE E.DEPTNO = D.DEPTNO"},
    {"SCOTT", "select 'it''s' || \"Mixed\" as v from t", "SELECT ORA_CONCAT('it''s', \"Mixed\") AS V FROM T"},
    {"SCOTT", "select a from t -- note\n where b = 'x -- y' /* c */", "SELECT A FROM T WHERE B = 'x -- y'"},
    {"SCOTT", "select decode(deptno, 10, 'A', 'B') d, initcap(ename) from emp",
     "SELECT DECODE(DEPTNO, 10, 'A', 'B') D, INITCAP(ENAME) AS \"INITCAP(ENAME)\" FROM EMP"},
    {"SCOTT", "insert into emp (empno, hiredate) values (1, date '1981-2-3')",
     "INSERT INTO EMP (EMPNO, HIREDATE) VALUES (1, '1981-02-03 00:00:00')"},
    {"SCOTT", "update emp set ename = ename || 'X' where sal ^= 0",
     "UPDATE EMP SET ENAME = ORA_CONCAT(ENAME, 'X') WHERE SAL <> 0"},
    {"SCOTT", "delete emp where empno = 1", "DELETE FROM EMP WHERE EMPNO = 1"},
    {"SCOTT", "truncate table bonus", "DELETE FROM BONUS"},
    {"SCOTT", "rename bonus to bonus2", "ALTER TABLE BONUS RENAME TO BONUS2"},
    {"SCOTT", "drop table t cascade constraints purge", "DROP TABLE T"},
    {"SCOTT", "create table t (id number(4) constraint pk_t primary key, name varchar2(10) default '')",
     "CREATE TABLE T (ID NUMBER(4) CONSTRAINT PK_T PRIMARY KEY, NAME VARCHAR2(10) DEFAULT NULL)"},
    {"SCOTT", "select case when comm is null then 'none' else 'some' end || '!' c from emp",
     "SELECT ORA_CONCAT(CASE WHEN COMM IS NULL THEN 'none' ELSE 'some' END, '!') C FROM EMP"},
    {"SCOTT", "select ename from emp where rownum <= 3", "SELECT ENAME FROM EMP LIMIT 3"},
    {"SCOTT", "select * from (select ename from emp where deptno = 10 and rownum < 3) where ename like 'C%'",
     "SELECT * FROM (SELECT ENAME FROM EMP WHERE DEPTNO = 10 LIMIT 2) WHERE ENAME LIKE 'C%'"},
    {"SCOTT", "select ename from emp where rownum <= 3 order by ename", "SELECT ENAME FROM (SELECT * FROM EMP LIMIT 3) \"EMP\" ORDER BY ENAME NULLS LAST"},
    {"SCOTT", "select count(*) n from emp where rownum = 1", "SELECT COUNT(*) N FROM (SELECT * FROM EMP LIMIT 1) \"EMP\""},
    {"SCOTT", "select x from (select sal + 1 x from emp) where x > :lim",
     "SELECT X FROM (SELECT ORA_ADD(SAL, 1) X FROM EMP) WHERE X > :lim"},
};

TEST(SimDialect, RewritesOracleTexts)
{
    for (const Case& c : cases)
        EXPECT_EQ(translate(QString::fromUtf8(c.oracle), Context{QString::fromLatin1(c.user)}).sql, QString::fromUtf8(c.sqlite))
            << c.oracle;
}

TEST(SimDialect, ClassifiesStatements)
{
    const std::pair<const char*, StatementKind> kinds[] = {
        {"select 1 from dual", StatementKind::Query},   {"with a as (select 1 from dual) select * from a", StatementKind::Query},
        {"insert into t values (1)", StatementKind::Dml}, {"create index i on t (a)", StatementKind::Ddl},
        {"truncate table t", StatementKind::Ddl},       {"grant select on emp to system", StatementKind::NoOp},
        {"commit", StatementKind::Commit},              {"COMMIT WORK", StatementKind::Commit},
        {"rollback", StatementKind::Rollback},          {"pragma table_info(emp)", StatementKind::Invalid},
        {"attach database 'x' as y", StatementKind::Invalid}, {"selec * from emp", StatementKind::Invalid},
        {"", StatementKind::Invalid},
    };
    for (const auto& [sql, kind] : kinds)
        EXPECT_EQ(translate(QString::fromUtf8(sql), Context{QStringLiteral("SCOTT")}).kind, kind) << sql;
}

TEST(SimDialect, ReportsLexicalErrorsAsOracle)
{
    const std::pair<const char*, const char*> errors[] = {
        {"select 'abc from dual", "ORA-01756: quoted string not properly terminated"},
        {"select 1 from dual;", "ORA-00911: invalid character"},
        {"select (1 from dual", "ORA-00907: missing right parenthesis"},
        {"select date '17-DEC-80' from dual", "ORA-01861: literal does not match format string"},
        {"select `a` from dual", "ORA-00911: invalid character"},
    };
    for (const auto& [sql, message] : errors) {
        try {
            translate(QString::fromUtf8(sql), Context{QStringLiteral("SCOTT")});
            ADD_FAILURE() << "no error for " << sql;
        } catch (const sirol::db::DbError& e) {
            EXPECT_EQ(e.description(), QString::fromUtf8(message)) << sql;
        }
    }
}

TEST(SimDialect, SplitsScriptsOutsideLiterals)
{
    EXPECT_EQ(sirol::sim::splitScript(QStringLiteral("insert into t values ('a;b');\n-- x;\ncommit;\n")),
              QStringList({QStringLiteral("insert into t values ('a;b')"), QStringLiteral("-- x;\ncommit")}));
}

}  // namespace
