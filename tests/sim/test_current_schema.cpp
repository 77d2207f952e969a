// ALTER SESSION SET CURRENT_SCHEMA: unqualified names in another schema,
// the login's privileges all the same.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

using SimCurrentSchema = SimTest;

TEST_F(SimCurrentSchema, UnqualifiedNamesResolveInTheCurrentSchema)
{
    const auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    runSteps(*system, {
        {"create table own_notes (x number)", "no error"},
        {"insert into own_notes values (7)", "no error"},
        {"alter session set current_schema = nosuch", "ORA-01435: user does not exist"},
        {"select sys_context('USERENV', 'CURRENT_SCHEMA') from dual", "SYSTEM"},
        {"alter session set current_schema = scott", "no error"},
        {"select sys_context('USERENV', 'CURRENT_SCHEMA'), user, sys_context('USERENV', 'SESSION_USER') from dual", "SCOTT|SYSTEM|SYSTEM"},
        {"select count(*) from emp", "14"},
        {"select d.dname from emp e join dept d on d.deptno = e.deptno where e.empno = 7369", "RESEARCH"},
        {"select ename from emp where sal = (select max(sal) from emp)", "KING"},
        {"select emp_seq.nextval from dual", "8000"},
        {"insert into bonus values ('X', 'Y', 1, 2)", "no error"},
        {"update bonus set sal = 5 where ename = 'X'", "no error"},
        {"select sal from scott.bonus", "5"},
        {"begin insert into bonus values ('Z', 'Z', 1, 1); end;", "no error"},
        {"declare n number; begin select count(*) into n from emp; insert into bonus values ('N', 'N', n, 0); end;", "no error"},
        {"select ename, sal from scott.bonus where ename in ('Z', 'N') order by 1", "N|14; Z|1"},
        {"delete from bonus", "no error"},
        {"create table cs_notes (id number primary key, text varchar2(10))", "no error"},
        {"insert into cs_notes values (1, 'one')", "no error"},
        {"create index cs_notes_text_ix on cs_notes (text)", "no error"},
        {"comment on table cs_notes is 'notes'", "no error"},
        {"select owner, table_name from dba_tables where table_name = 'CS_NOTES'", "SCOTT|CS_NOTES"},
        {"select owner from dba_indexes where index_name = 'CS_NOTES_TEXT_IX'", "SCOTT"},
        {"select text from cs_notes", "one"},
        {"drop table cs_notes", "no error"},
        {"select count(*) from cs_notes", "ORA-00942: table or view does not exist"},
        {"create synonym cs_staff for emp", "no error"},
        {"select owner, table_owner from dba_synonyms where synonym_name = 'CS_STAFF'", "SCOTT|SCOTT"},
        {"drop synonym cs_staff", "no error"},
        {"create or replace function cs_twice (n number) return number as begin return n * 2; end;", "no error"},
        {"select owner from dba_objects where object_name = 'CS_TWICE'", "SCOTT"},
        {"drop function cs_twice", "no error"},
        {"create or replace trigger cs_bonus_bi before insert on bonus for each row begin :new.comm := 0; end;", "no error"},
        {"select owner, table_owner from dba_triggers where trigger_name = 'CS_BONUS_BI'", "SCOTT|SCOTT"},
        {"drop trigger cs_bonus_bi", "no error"},
        // the login's own objects only by its name
        {"select count(*) from own_notes", "ORA-00942: table or view does not exist"},
        {"select x from own_notes", "ORA-00942: table or view does not exist"},
        {"select x from system.own_notes", "7"},
        {"insert into system.own_notes values (8)", "no error"},
        // the USER_ views stay the login's
        {"select count(*) from user_tables where table_name = 'EMP'", "0"},
        {"alter session set current_schema = system", "no error"},
        {"select sys_context('USERENV', 'CURRENT_SCHEMA') from dual", "SYSTEM"},
        {"select count(*) from emp", "ORA-00942: table or view does not exist"},
        {"select count(*) from own_notes", "2"},
    });
}

TEST_F(SimCurrentSchema, PrivilegesStayTheLogins)
{
    const auto guest = logon(QStringLiteral("GUEST"), QStringLiteral("guest"));
    const auto scott = logon();
    runSteps(*guest, {
        {"alter session set current_schema = scott", "no error"},
        {"select count(*) from emp", "ORA-00942: table or view does not exist"},
        {"insert into emp (empno) values (1)", "ORA-00942: table or view does not exist"},
    });
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("grant select on dept to guest")), QStringLiteral("no error"));
    runSteps(*guest, {
        {"select count(*) from dept", "4"},
        {"insert into dept values (50, 'X', 'Y')", "ORA-01031: insufficient privileges"},
        {"select count(*) from notes", "ORA-00942: table or view does not exist"},
        {"alter session set current_schema = guest", "no error"},
        {"select count(*) from notes", "1"},
    });
}

}  // namespace
}  // namespace sirol::test
