// PL/SQL collections, BULK COLLECT and FORALL, local subprograms and cursor
// variables in anonymous blocks, as SCOTT on a fresh demo instance: each
// block's outcome, then the rows the blocks wrote into a log table.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimPlsqlCollections : public SimTest {
protected:
    void SetUp() override { run(*s, QStringLiteral("create table log_t (n number, txt varchar2(200))")); }

    // The log table's rows as "n txt; ...", in the order of n.
    QString logged() { return outcomeOf(*s, QStringLiteral("select n || ' ' || txt from log_t order by n")); }

    void steps(const std::vector<SessionStep>& list) { runSteps(*s, list); }

    std::unique_ptr<db::DriverSession> s = logon();
};

TEST_F(SimPlsqlCollections, NestedTablesVarraysAndAssociativeArrays)
{
    steps({
        {"declare type t is table of number; v t := t(1,2,3); begin dbms_output.put_line(v.count);\n"
         "  insert into log_t values (1, v.count || ':' || v.first || ':' || v.last || ':' || v(2));\nend;",
         "no error"},
        {"declare\n  type t is table of varchar2(10);\n  v t := t();\nbegin\n  v.extend(3);\n  v(1) := 'a'; v(2) := 'b'; v(3) := 'c';\n"
         "  v.delete(2);\n  insert into log_t values (2, v.count || ':' || v.next(1) || ':' || v.prior(3) || ':' || v.last\n"
         "    || case when v.exists(2) then 'Y' else 'N' end || case when v.exists(3) then 'Y' else 'N' end);\n"
         "  v.trim;\n  v.extend;\n  insert into log_t values (3, v.count || ':' || v.last || ':' || nvl(v(3), 'null'));\nend;",
         "no error"},
        {"declare\n  type va is varray(3) of pls_integer;\n  v va := va(10, 20);\nbegin\n  v.extend;\n  v(3) := 30;\n"
         "  insert into log_t values (4, v.count || ':' || v.limit || ':' || (v(1) + v(2) + v(3)));\nend;",
         "no error"},
        {"declare\n  type m is table of number index by varchar2(20);\n  v m;\n  k varchar2(20);\n  s varchar2(100);\nbegin\n"
         "  v('pear') := 3; v('apple') := 1; v('fig') := 2;\n  k := v.first;\n  while k is not null loop\n"
         "    s := s || k || '=' || v(k) || ',';\n    k := v.next(k);\n  end loop;\n  v.delete('fig');\n"
         "  insert into log_t values (5, s || v.count);\nend;",
         "no error"},
        {"declare\n  type m is table of varchar2(10) index by pls_integer;\n  v m;\nbegin\n  v(-5) := 'low'; v(100) := 'high';\n"
         "  insert into log_t values (6, v.count || ':' || v.first || ':' || v.last || ':' || v(v.first));\n  v.delete(-10, 0);\n"
         "  insert into log_t values (7, v.count || ':' || v(100));\n  v.delete;\n  insert into log_t values (8, v.count || ':' || nvl(to_char(v.first), 'none'));\nend;",
         "no error"},
        {"declare\n  type t is table of emp%rowtype;\n  type r is record (id number, name varchar2(20));\n  type rt is table of r index by pls_integer;\n"
         "  v t := t();\n  w rt;\n  one r;\n  e emp%rowtype;\nbegin\n  select * into e from emp where empno = 7839;\n  v.extend;\n  v(1) := e;\n"
         "  w(1).id := 7; w(1).name := 'SEVEN';\n  one := w(1);\n  w(2) := one;\n  w(2).id := 8;\n"
         "  insert into log_t values (9, w(1).id || w(1).name || ':' || w(2).id || one.name || ':' || w.count || v(1).ename);\nend;",
         "no error"},
        {"declare type t is table of emp.ename%type; a t := t('X', 'Y'); b t; begin b := a; a(1) := 'Z';\n"
         "  insert into log_t values (10, a(1) || b(1) || b.count); end;",
         "no error"},
    });
    EXPECT_EQ(logged(), QStringLiteral("1 3:1:3:2; 2 2:3:1:3NY; 3 2:3:null; 4 3:3:60; 5 apple=1,fig=2,pear=3,2; 6 2:-5:100:low; "
                                       "7 1:high; 8 0:none; 9 7SEVEN:8SEVEN:2KING; 10 ZX2"));
}

TEST_F(SimPlsqlCollections, CollectionErrorsAreOracles)
{
    steps({
        {"declare type t is table of number; v t; begin dbms_output.put_line(v.count); end;",
         "ORA-06531: Reference to uninitialized collection\nORA-06512: at line 1"},
        {"declare\n  type t is table of number;\n  v t;\nbegin\n  v(1) := 1;\nend;", "ORA-06531: Reference to uninitialized collection\nORA-06512: at line 5"},
        {"declare\n  type t is table of number;\n  v t := t(1);\nbegin\n  v(2) := 1;\nend;", "ORA-06533: Subscript beyond count\nORA-06512: at line 5"},
        {"declare\n  type t is table of number;\n  v t := t(1);\n  n number;\nbegin\n  n := v(0);\nend;",
         "ORA-06532: Subscript outside of limit\nORA-06512: at line 6"},
        {"declare\n  type va is varray(2) of number;\n  v va := va(1, 2);\nbegin\n  v.extend;\nend;", "ORA-06532: Subscript outside of limit\nORA-06512: at line 5"},
        {"declare\n  type va is varray(2) of number;\n  v va := va(1, 2, 3);\nbegin\n  null;\nend;", "ORA-06532: Subscript outside of limit\nORA-06512: at line 3"},
        {"declare\n  type m is table of number index by pls_integer;\n  v m;\n  n number;\nbegin\n  n := v(42);\nend;",
         "ORA-01403: no data found\nORA-06512: at line 6"},
        {"declare\n  type t is table of number;\n  v t := t(1, 2);\nbegin\n  v.trim(3);\nend;", "ORA-06533: Subscript beyond count\nORA-06512: at line 5"},
        {"declare\n  type t is table of number;\n  v t;\nbegin\n  if not v.exists(1) then insert into log_t values (1, 'exists on null'); end if;\n"
         "  v.extend;\nexception\n  when collection_is_null then insert into log_t values (2, 'caught');\nend;",
         "no error"},
        {"declare\n  type t is table of number;\n  v t := t(1);\nbegin\n  v(5) := 0;\nexception\n  when subscript_beyond_count then insert into log_t values (3, sqlerrm);\nend;",
         "no error"},
        {"declare\n  type t is table of number;\n  v t := t(1, 2, 3);\n  n number;\nbegin\n  v.delete(2);\n  n := v(2);\nend;",
         "ORA-01403: no data found\nORA-06512: at line 7"},
        {"declare\n  type t is table of nuber;\nbegin\n  null;\nend;",
         "ORA-06550: line 2, column 22:\nPLS-00201: identifier 'NUBER' must be declared\nORA-06550: line 2, column 3:\nPL/SQL: Item ignored"},
        {"declare\n  type va is varray(3) of number;\n  v va := va(1, 2);\nbegin\n  v.delete(1);\nend;",
         "ORA-06550: line 5, column 1:\nPLS-00306: wrong number or types of arguments in call to 'DELETE'\nORA-06512: at line 5"},
    });
    EXPECT_EQ(logged(), QStringLiteral("1 exists on null; 2 caught; 3 ORA-06533: Subscript beyond count"));
}

TEST_F(SimPlsqlCollections, BulkCollectAndForall)
{
    steps({
        {"declare type t is table of emp%rowtype; v t; begin select * bulk collect into v from emp;\n"
         "  dbms_output.put_line(v.count);\n  insert into log_t values (1, v.count || ':' || v(1).ename); end;",
         "no error"},
        {"declare\n  type nums is table of emp.empno%type;\n  type names is table of emp.ename%type index by pls_integer;\n  ids nums;\n  ns names;\n"
         "begin\n  select empno, ename bulk collect into ids, ns from emp where deptno = 10 order by empno;\n"
         "  insert into log_t values (2, ids.count || ':' || ids(1) || ns(1) || ':' || ids(3) || ns(3));\n"
         "  select empno bulk collect into ids from emp where 1 = 0;\n  insert into log_t values (3, 'empty ' || ids.count);\nend;",
         "no error"},
        {"declare\n  cursor c is select ename from emp order by empno;\n  type t is table of varchar2(10);\n  v t;\n  rounds number := 0;\n"
         "  total number := 0;\nbegin\n  open c;\n  loop\n    fetch c bulk collect into v limit 5;\n    exit when v.count = 0;\n"
         "    rounds := rounds + 1;\n    total := total + v.count;\n  end loop;\n"
         "  insert into log_t values (4, rounds || ':' || total || ':' || c%rowcount);\n  close c;\nend;",
         "no error"},
        {"declare\n  cursor c is select empno from emp;\n  type t is table of number;\n  v t;\n  rounds number := 0;\nbegin\n  open c;\n  loop\n"
         "    fetch c bulk collect into v limit 4;\n    rounds := rounds + 1;\n    insert into log_t values (4 + rounds, 'got ' || v.count);\n"
         "    exit when c%notfound;\n  end loop;\n  close c;\nend;",
         "no error"},
        {"declare\n  type t is table of number;\n  ids t := t(7369, 7499, 7521, -1);\nbegin\n  forall i in 1 .. ids.count\n"
         "    update emp set comm = nvl(comm, 0) + 1 where empno = ids(i);\n"
         "  insert into log_t values (20, sql%rowcount || ':' || sql%bulk_rowcount(1) || sql%bulk_rowcount(4));\nend;",
         "no error"},
        {"declare\n  type t is table of number index by pls_integer;\n  ids t;\nbegin\n  ids(1) := 100; ids(5) := 101; ids(9) := 102;\n"
         "  forall i in indices of ids\n    insert into log_t values (ids(i), 'forall ' || i);\n"
         "  insert into log_t values (30, sql%rowcount || ' rows');\nend;",
         "no error"},
        {"declare\n  type t is table of number;\n  v t;\nbegin\n  execute immediate 'select empno from emp where deptno = :d' bulk collect into v using 20;\n"
         "  insert into log_t values (31, 'dyn ' || v.count);\nend;",
         "no error"},
    });
    EXPECT_EQ(logged(), QStringLiteral("1 14:SMITH; 2 3:7782CLARK:7934MILLER; 3 empty 0; 4 3:14:14; 5 got 4; 6 got 4; 7 got 4; 8 got 2; "
                                       "20 3:10; 30 3 rows; 31 dyn 5; 100 forall 1; 101 forall 5; 102 forall 9"));
}

TEST_F(SimPlsqlCollections, LocalProceduresAndFunctions)
{
    steps({
        {"declare n number; function f(x number) return number is begin return x*2; end; begin\n  dbms_output.put_line(f(2));\n"
         "  n := f(2) + f(f(1));\n  insert into log_t values (1, n); end;",
         "no error"},
        {"declare\n  total number := 0;\n  function fact(n pls_integer) return number is\n  begin\n    if n <= 1 then return 1; end if;\n"
         "    return n * fact(n - 1);\n  end fact;\n  procedure add(amount in number, times in pls_integer default 1) is\n  begin\n"
         "    total := total + amount * times;\n  end;\n  procedure split(whole in number, half out number, rest in out number) is\n"
         "  begin\n    half := whole / 2;\n    rest := rest - half;\n  end split;\n  h number;\n  r number := 100;\nbegin\n"
         "  add(fact(5));\n  add(times => 3, amount => 2);\n  split(10, h, r);\n  insert into log_t values (2, total || ':' || h || ':' || r);\nend;",
         "no error"},
        {"declare\n  type t is table of number;\n  v t := t();\n  h number;\n  procedure push(c in out t, x number) is\n  begin\n    c.extend;\n"
         "    c(c.last) := x;\n  end;\n  function sum_of(c t) return number is\n    s number := 0;\n  begin\n"
         "    for i in 1 .. c.count loop s := s + c(i); end loop;\n    return s;\n  end;\nbegin\n  push(v, 4);\n  push(v, 5);\n"
         "  h := sum_of(v);\n  insert into log_t values (3, v.count || ':' || h);\nend;",
         "no error"},
        {"declare\n  function f(x number) return number is\n  begin\n    if x > 0 then return x; end if;\n  end;\nbegin\n"
         "  insert into log_t values (4, 'x');\n  dbms_output.put_line(f(-1));\nend;",
         "ORA-06503: PL/SQL: Function returned without value\nORA-06512: at line 5\nORA-06512: at line 8"},
        {"declare\n  procedure fail is\n  begin\n    raise_application_error(-20001, 'inner');\n  end;\nbegin\n  fail;\nend;",
         "ORA-20001: inner\nORA-06512: at line 4\nORA-06512: at line 7"},
        {"declare\n  function f(x number) return number is begin return x; end;\nbegin\n  insert into log_t select f(empno), 'x' from emp;\nend;",
         "ORA-06550: line 4, column 1:\nPLS-00231: function 'F' may not be used in SQL statement\nORA-06512: at line 4"},
        {"declare\n  ename varchar2(10);\n  function ename2 return varchar2 is begin return 'local'; end;\nbegin\n"
         "  select ename into ename from emp where empno = 7839;\n  insert into log_t values (5, ename || ename2);\nend;",
         "ORA-06550: line 6, column 1:\nPLS-00231: function 'ENAME2' may not be used in SQL statement\nORA-06512: at line 6"},
        {"declare\n  x number;\n  function deep(n number) return number is begin return 1 + deep(n + 1); end;\nbegin\n  x := deep(1);\n"
         "exception\n  when storage_error then insert into log_t values (6, 'too deep');\nend;",
         "no error"},
    });
    EXPECT_EQ(logged(), QStringLiteral("1 8; 2 126:5:95; 3 2:9; 6 too deep"));
}

TEST_F(SimPlsqlCollections, CursorVariables)
{
    steps({
        {"declare rc sys_refcursor; begin open rc for select * from emp; close rc; end;", "no error"},
        {"declare\n  rc sys_refcursor;\n  n emp.ename%type;\n  k number := 0;\nbegin\n  open rc for select ename from emp where deptno = 10 order by ename;\n"
         "  loop\n    fetch rc into n;\n    exit when rc%notfound;\n    k := k + 1;\n  end loop;\n"
         "  insert into log_t values (1, n || ':' || k || ':' || rc%rowcount || case when rc%isopen then ':open' end);\n  close rc;\n"
         "  if not rc%isopen then insert into log_t values (2, 'closed'); end if;\nend;",
         "no error"},
        {"declare\n  type ct is ref cursor return dept%rowtype;\n  c ct;\n  d dept%rowtype;\n  sql_text varchar2(100) := 'select * from dept where deptno > :low order by deptno';\n"
         "begin\n  open c for sql_text using 20;\n  fetch c into d;\n  insert into log_t values (3, d.dname);\n"
         "  open c for select * from dept where deptno = 10;\n  fetch c into d;\n  insert into log_t values (4, d.dname || c%rowcount);\n  close c;\nend;",
         "no error"},
        {"declare\n  rc sys_refcursor;\n  n number;\nbegin\n  fetch rc into n;\nend;", "ORA-01001: invalid cursor\nORA-06512: at line 5"},
        {"declare\n  rc sys_refcursor;\nbegin\n  open rc for select 1 from dual;\n  close rc;\n  close rc;\nend;", "ORA-01001: invalid cursor\nORA-06512: at line 6"},
        {"declare\n  rc sys_refcursor;\n  type t is table of number;\n  v t;\nbegin\n  open rc for 'select empno from emp';\n"
         "  fetch rc bulk collect into v;\n  insert into log_t values (5, v.count || case when rc%notfound then ' done' end);\n  close rc;\n"
         "exception\n  when invalid_cursor then null;\nend;",
         "no error"},
    });
    steps({
        {"declare\n  rc sys_refcursor;\n  n number;\n  procedure open_it(c out sys_refcursor, d number) is\n  begin\n"
         "    open c for select empno from emp where deptno = d order by empno;\n  end;\n  function next_of(c sys_refcursor) return number is\n"
         "    v number;\n  begin\n    fetch c into v;\n    return v;\n  end;\nbegin\n  open_it(rc, 10);\n  n := next_of(rc);\n  n := next_of(rc);\n"
         "  insert into log_t values (6, n || ':' || rc%rowcount);\n  close rc;\n  n := next_of(rc);\nexception\n"
         "  when invalid_cursor then insert into log_t values (7, 'closed by the caller');\nend;",
         "no error"},
        {"create or replace procedure give(c out sys_refcursor) as begin open c for select 1 from dual; end;",
         "ORA-24344: success with compilation error"},
    });
    EXPECT_EQ(logged(), QStringLiteral("1 MILLER:3:3:open; 2 closed; 3 SALES; 4 ACCOUNTING1; 5 14 done; 6 7839:2; 7 closed by the caller"));
}

TEST_F(SimPlsqlCollections, SaveExceptionsRecordsAndNamedErrors)
{
    steps({
        {"create table uniq_t (id number primary key, name varchar2(10) not null)", "no error"},
        {"declare\n  type t is table of number;\n  v t := t(1, 2, 1, 3, 2);\n  dml_errors exception;\n  pragma exception_init(dml_errors, -24381);\nbegin\n"
         "  forall i in 1 .. v.count save exceptions\n    insert into uniq_t values (v(i), 'N' || v(i));\nexception\n  when dml_errors then\n"
         "    insert into log_t values (1, sql%rowcount || ' rows, ' || sql%bulk_exceptions.count || ' failed');\n"
         "    for j in 1 .. sql%bulk_exceptions.count loop\n"
         "      insert into log_t values (1 + j, sql%bulk_exceptions(j).error_index || ':' || sqlerrm(-sql%bulk_exceptions(j).error_code));\n"
         "    end loop;\nend;",
         "no error"},
        {"select count(*) from uniq_t", "3"},
        {"declare\n  type t is table of number;\n  v t := t(7, 7);\nbegin\n  forall i in 1 .. 2\n    insert into uniq_t values (v(i), 'X');\nend;",
         "ORA-00001: unique constraint (SCOTT.SYS_C0000001) violated\nORA-06512: at line 5"},
        {"select count(*) from uniq_t", "3"},
        {"declare\n  no_name exception;\n  pragma exception_init(no_name, -1400);\nbegin\n  insert into uniq_t (id) values (9);\nexception\n"
         "  when no_name then insert into log_t values (10, 'named ' || sqlcode);\nend;",
         "no error"},
        {"declare\n  mine exception;\n  pragma exception_init(mine, -20077);\nbegin\n  raise mine;\nend;", "ORA-20077: \nORA-06512: at line 5"},
        {"declare\n  r dept%rowtype;\n  type t is table of dept%rowtype;\n  v t;\n  e t;\nbegin\n  select * into r from dept where deptno = 10;\n"
         "  r.deptno := 50;\n  insert into dept values r;\n  select * bulk collect into v from dept where deptno < 40;\n"
         "  forall i in 1 .. v.count\n    insert into dept values (v(i).deptno + 50, v(i).dname, 'COPY');\n"
         "  insert into log_t values (11, case when e is null then 'null ' end || case when v is not empty then 'full ' end\n"
         "    || case when v is not null then v.count end);\nend;",
         "no error"},
        {"select deptno || ' ' || dname || ' ' || loc from dept where deptno >= 50 order by deptno",
         "50 ACCOUNTING NEW YORK; 60 ACCOUNTING COPY; 70 RESEARCH COPY; 80 SALES COPY"},
    });
    EXPECT_EQ(logged(), QStringLiteral("1 3 rows, 2 failed; 2 3:ORA-00001: unique constraint (.) violated; 3 5:ORA-00001: unique constraint (.) violated; "
                                       "10 named -1400; 11 null full 3"));
}

// Stored units take the same: a procedure's own types, a package's types
// seen by its body's subprograms, and local subprograms inside them.
TEST_F(SimPlsqlCollections, StoredUnitsAndPackagesUseCollections)
{
    steps({
        {"create or replace procedure fill_log as\n  type t is table of varchar2(10) index by pls_integer;\n  v t;\nbegin\n  v(3) := 'c';\n"
         "  v(1) := 'a';\n  insert into log_t values (1, v(v.first) || v(v.last) || v.count);\nend;",
         "no error"},
        {"begin fill_log; end;", "no error"},
        {"create or replace package inv as\n  type t_ids is table of emp.empno%type;\n  procedure raise_all(p_dept number, p_by number);\n"
         "  function names_of(p_dept number) return varchar2;\nend inv;",
         "no error"},
        {"create or replace package body inv as\n  type t_names is table of varchar2(20) index by pls_integer;\n"
         "  procedure raise_all(p_dept number, p_by number) is\n    ids inv.t_ids;\n"
         "    procedure note(n number) is\n    begin\n      insert into log_t values (2, 'raised ' || n);\n    end note;\n  begin\n"
         "    select empno bulk collect into ids from emp where deptno = p_dept;\n    forall i in 1 .. ids.count\n"
         "      update emp set sal = sal + p_by where empno = ids(i);\n    note(sql%rowcount);\n  end raise_all;\n"
         "  function names_of(p_dept number) return varchar2 is\n    n t_names;\n    s varchar2(200);\n  begin\n"
         "    select ename bulk collect into n from emp where deptno = p_dept order by ename;\n"
         "    for i in 1 .. n.count loop\n      s := s || n(i) || ' ';\n    end loop;\n    return trim(s);\n  end names_of;\nend inv;",
         "no error"},
        {"begin inv.raise_all(10, 1); end;", "no error"},
        {"select sum(sal) from emp where deptno = 10", "8753"},
        {"select inv.names_of(10) from dual", "CLARK KING MILLER"},
    });
    EXPECT_EQ(logged(), QStringLiteral("1 ac2; 2 raised 3"));
}

}  // namespace
}  // namespace sirol::test
