// ALTER ... COMPILE of stored code and views, and triggers enabled and
// disabled by name or for a whole table.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimObjectStatements : public SimTest {};

TEST_F(SimObjectStatements, CompileFindsTheObjectOrSaysItIsNotThere)
{
    auto s = logon();
    runSteps(*s, {
        {"alter procedure raise_salary compile", "no error"},
        {"alter function annual_salary compile reuse settings", "no error"},
        {"alter view emp_view compile", "no error"},
        {"alter trigger emp_biu compile", "no error"},
        {"alter procedure scott.raise_salary compile debug", "no error"},
        {"alter package nosuch compile body", "ORA-04043: object NOSUCH does not exist"},
        {"alter view nosuch compile", "ORA-04043: object NOSUCH does not exist"},
        {"alter procedure annual_salary compile", "ORA-04043: object ANNUAL_SALARY does not exist"},
        {"alter trigger nosuch compile", "ORA-04080: trigger 'NOSUCH' does not exist"},
        {"alter procedure raise_salary compile now", "ORA-00933: SQL command not properly ended"},
        {"create or replace package pk as function g return number; end pk;", "no error"},
        {"create or replace package body pk as function g return number is begin return 7; end; end pk;", "no error"},
        {"alter package pk compile", "no error"},
        {"alter package pk compile body", "no error"},
        {"alter package body pk compile", "no error"},
    });
    auto guest = logon(QStringLiteral("GUEST"), QStringLiteral("guest"));
    EXPECT_EQ(errorOf(*guest, QStringLiteral("alter procedure scott.raise_salary compile")), QStringLiteral("ORA-01031: insufficient privileges"));
}

TEST_F(SimObjectStatements, ADisabledTriggerDoesNotFireInAnySessionUntilEnabled)
{
    auto s = logon();
    auto other = logon();
    runSteps(*s, {
        {"alter trigger emp_biu disable", "no error"},
        {"select status from user_triggers where trigger_name = 'EMP_BIU'", "DISABLED"},
        {"insert into emp (empno, ename, deptno) values (9001, 'quiet', 10)", "no error"},
        {"select ename from emp where empno = 9001", "quiet"},
    });
    runSteps(*other, {{"insert into emp (empno, ename, deptno) values (9002, 'also', 10)", "no error"}});
    // a later logon keeps it disabled
    auto later = logon();
    runSteps(*later, {
        {"insert into emp (empno, ename, deptno) values (9003, 'later', 10)", "no error"},
        {"select ename from emp where empno in (9002, 9003) order by empno", "also; later"},
        {"alter trigger emp_biu enable", "no error"},
        {"insert into emp (empno, ename, deptno) values (9004, 'loud', 10)", "no error"},
        {"select ename || ' ' || (select status from user_triggers where trigger_name = 'EMP_BIU') from emp where empno = 9004", "LOUD ENABLED"},
    });
    runSteps(*s, {
        {"alter table emp disable all triggers", "no error"},
        {"select status from user_triggers where table_name = 'EMP'", "DISABLED"},
        {"update emp set ename = 'small' where empno = 9004", "no error"},
        {"select ename from emp where empno = 9004", "small"},
        {"alter table emp enable all triggers", "no error"},
        {"update emp set ename = 'big' where empno = 9004", "no error"},
        {"select ename from emp where empno = 9004", "BIG"},
        {"alter trigger nosuch disable", "ORA-04080: trigger 'NOSUCH' does not exist"},
        {"alter table nosuch disable all triggers", "ORA-00942: table or view does not exist"},
    });
    auto guest = logon(QStringLiteral("GUEST"), QStringLiteral("guest"));
    EXPECT_EQ(errorOf(*guest, QStringLiteral("alter trigger scott.emp_biu disable")), QStringLiteral("ORA-01031: insufficient privileges"));
}

}  // namespace
}  // namespace sirol::test
