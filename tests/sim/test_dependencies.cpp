#include "sim_fixture.h"

namespace sirol::test {
namespace {

using SimDependencies = SimStepTest;

const char* const kMine =
    "select name, type, referenced_owner, referenced_name, referenced_type, referenced_link_name, dependency_type "
    "from user_dependencies where name like 'D\\_%' escape '\\' order by name, type, referenced_owner, referenced_name";

// What each kind of object rests on, read from its text, as the three views show it.
TEST_F(SimDependencies, ObjectsRestOnWhatTheirTextNames)
{
    runSteps({
        {false, kMine, ""},
        {false, "create view d_staff as select e.ename, d.dname from emp e join dept d on e.deptno = d.deptno", "no error"},
        {false, "create view d_top as select * from d_staff where ename like 'K%' -- not bonus\n", "no error"},
        {false, "create sequence d_seq", "no error"},
        {false, "create synonym d_workers for emp", "no error"},
        {false,
         "create or replace function d_count return number is n number; begin select count(*) into n from d_workers; "
         "return n; end;",
         "no error"},
        {false, "create or replace package d_pay as procedure hire(p_name varchar2); end d_pay;", "no error"},
        {false,
         "create or replace package body d_pay as procedure hire(p_name varchar2) is begin "
         "insert into emp (empno, ename) values (d_seq.nextval, p_name); /* salgrade */ dbms_output.put_line('bonus ' || d_count); end; end d_pay;",
         "no error"},
        {false, "create or replace trigger d_dept_loc before insert on dept for each row begin :new.loc := upper(:new.loc); end;",
         "no error"},
        {false, kMine,
         "D_COUNT|FUNCTION|SCOTT|D_WORKERS|SYNONYM|<null>|HARD; D_COUNT|FUNCTION|SCOTT|EMP|TABLE|<null>|HARD; "
         "D_COUNT|FUNCTION|SYS|STANDARD|PACKAGE|<null>|HARD; "
         "D_DEPT_LOC|TRIGGER|SCOTT|DEPT|TABLE|<null>|HARD; D_DEPT_LOC|TRIGGER|SYS|STANDARD|PACKAGE|<null>|HARD; "
         "D_PAY|PACKAGE|SYS|STANDARD|PACKAGE|<null>|HARD; "
         "D_PAY|PACKAGE BODY|PUBLIC|DBMS_OUTPUT|SYNONYM|<null>|HARD; "
         "D_PAY|PACKAGE BODY|SCOTT|D_COUNT|FUNCTION|<null>|HARD; D_PAY|PACKAGE BODY|SCOTT|D_PAY|PACKAGE|<null>|HARD; "
         "D_PAY|PACKAGE BODY|SCOTT|D_SEQ|SEQUENCE|<null>|HARD; D_PAY|PACKAGE BODY|SCOTT|EMP|TABLE|<null>|HARD; "
         "D_PAY|PACKAGE BODY|SYS|DBMS_OUTPUT|PACKAGE|<null>|HARD; "
         "D_PAY|PACKAGE BODY|SYS|STANDARD|PACKAGE|<null>|HARD; "
         "D_STAFF|VIEW|SCOTT|DEPT|TABLE|<null>|HARD; D_STAFF|VIEW|SCOTT|EMP|TABLE|<null>|HARD; "
         "D_TOP|VIEW|SCOTT|D_STAFF|VIEW|<null>|HARD; "
         "D_WORKERS|SYNONYM|SCOTT|EMP|TABLE|<null>|HARD"},
        // the same rows with their owner in the ALL_ and DBA_ forms
        {false, "select owner, count(*) from all_dependencies where name like 'D\\_%' escape '\\' group by owner", "SCOTT|17"},
        {true, "select count(*) from dba_dependencies where owner = 'SCOTT' and name like 'D\\_%' escape '\\'", "17"},
        {true, "select count(*) from all_dependencies where owner = 'SCOTT' and name = 'D_STAFF'", "2"},
        {false, "select * from dba_dependencies", "ORA-00942: table or view does not exist"},
        // a public synonym, and what another login may see of it and of SCOTT's objects
        {true, "create public synonym d_everyone for scott.d_staff", "no error"},
        {true, "create table d_system_t (x number)", "no error"},
        {true, "create view d_system_view as select * from d_system_t", "no error"},
        {true, "select referenced_owner, referenced_name from dba_dependencies where name = 'D_SYSTEM_VIEW'", "SYSTEM|D_SYSTEM_T"},
        {true, "select referenced_owner, referenced_name, referenced_type from dba_dependencies where owner = 'PUBLIC' and name = 'D_EVERYONE'",
         "SCOTT|D_STAFF|VIEW"},
        {false, "select count(*) from all_dependencies where owner = 'SYSTEM' and name = 'D_SYSTEM_VIEW'", "0"},
        {false, "select count(*) from all_dependencies where owner = 'PUBLIC' and name = 'D_EVERYONE'", "1"},
        // a dropped object takes its rows with it
        {false, "drop view d_top", "no error"},
        {false, "select count(*) from user_dependencies where name = 'D_TOP' or referenced_name = 'D_TOP'", "0"},
    });
}

}  // namespace
}  // namespace sirol::test
