// The constraints Oracle keeps, on the seeded and on new tables, and
// ALTER TABLE on columns and constraints: statements in order on a fresh
// instance, each with its rows or Oracle's error.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

using Step = SessionStep;

class SimConstraints : public SimTest {};

TEST_F(SimConstraints, TheSeededTablesKeepTheirKeysTypesAndReferences)
{
    const auto s = logon();
    runSteps(*s, {
        {"insert into dept values (null, 'X', 'Y')", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"DEPT\".\"DEPTNO\")"},
        {"delete from dept where deptno = 10", "ORA-02292: integrity constraint (SCOTT.FK_DEPTNO) violated - child record found"},
        {"update emp set deptno = 99 where ename = 'SMITH'",
         "ORA-02291: integrity constraint (SCOTT.FK_DEPTNO) violated - parent key not found"},
        {"select deptno from emp where ename = 'SMITH'", "20"},
        {"update dept set dname = 'ACCOUNTING AND FINANCE DEPT' where deptno = 10",
         "ORA-12899: value too large for column \"SCOTT\".\"DEPT\".\"DNAME\" (actual: 27, maximum: 14)"},
        {"insert into dept values (50, '가나다라마', 'SEOUL')",
         "ORA-12899: value too large for column \"SCOTT\".\"DEPT\".\"DNAME\" (actual: 15, maximum: 14)"},
        {"insert into dept values (123, 'X', 'Y')", "ORA-01438: value larger than specified precision allowed for this column"},
        {"insert into emp (empno, ename, sal, deptno) values (1, 'NEW', 1234.565, 10)", "no error"},
        {"update emp set comm = 10.004 where empno = 1", "no error"},
        {"select sal, comm from emp where empno = 1", "1234.57|10"},
        {"update emp set sal = 99999.999 where empno = 1", "ORA-01438: value larger than specified precision allowed for this column"},
        {"update emp set sal = 'abc' where empno = 1", "ORA-01722: invalid number"},
        {"insert into emp (empno) values (7369)", "ORA-00001: unique constraint (SCOTT.PK_EMP) violated"},
        {"delete from emp where empno = 1", "no error"},
        {"delete from dept where deptno = 40", "no error"},
        {"select count(*) from dept", "3"},
    });
}

// A value is rounded to its column's scale half away from zero on its
// decimal form, also where the binary form lies just below the half.
TEST_F(SimConstraints, ValuesRoundToTheScaleOnTheirDecimalForm)
{
    const auto s = logon();
    run(*s, QStringLiteral("create table r (id number, a number(10,2), b number(16,0), c number(6,-2))"));
    struct Case {
        const char* column;
        const char* value;
        const char* expected;
    } cases[] = {
        {"a", "1234.565", "1234.57"}, {"a", "-1234.565", "-1234.57"}, {"a", "2.675", "2.68"},
        {"a", "1.005", "1.01"},       {"a", "0.125", "0.13"},          {"a", "10.004", "10"},
        {"a", "99999999.994", "99999999.99"},
        {"b", "123456789012344.5", "123456789012345"}, {"b", "-123456789012344.5", "-123456789012345"},
        {"b", "1234567890123.125", "1234567890123"},
        {"c", "12350", "12400"},      {"c", "-12349", "-12300"},       {"c", "49.99", "0"},
    };
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        std::vector<db::BoundParam> bound = {param(db::ParamType::String, db::Value::text(QString::fromUtf8(c.value)))};
        run(*s, QStringLiteral("insert into r (id, %1) values (%2, ?)").arg(QLatin1String(c.column)).arg(id), bound);
        EXPECT_EQ(scalar(*s, QStringLiteral("select %1 from r where id = %2").arg(QLatin1String(c.column)).arg(id)),
                  QLatin1String(c.expected))
            << c.column << " " << c.value;
    }
}

TEST_F(SimConstraints, NewTablesKeepWhatTheyDeclare)
{
    const auto s = logon();
    runSteps(*s, {
        {"create table proj (id number(4) primary key, code char(3) not null, budget number(7,-2), "
         "lead number(4) references emp on delete set null, "
         "dept number(2) constraint proj_dept_fk references dept (deptno) on delete cascade, "
         "title varchar2(5 char), constraint proj_budget_ck check (budget > 0), constraint proj_code_uk unique (code))",
         "no error"},
        {"insert into proj values (1, 'ABC', 1251, 7369, 40, '가나다라마')", "no error"},
        {"select budget, title from proj", "1300|가나다라마"},
        {"insert into proj values (2, 'ABC', 100, null, 40, null)", "ORA-00001: unique constraint (SCOTT.PROJ_CODE_UK) violated"},
        {"insert into proj values (3, 'DEF', -500, null, 40, null)", "ORA-02290: check constraint (SCOTT.PROJ_BUDGET_CK) violated"},
        {"insert into proj values (4, 'GHI', 100, null, 50, null)",
         "ORA-02291: integrity constraint (SCOTT.PROJ_DEPT_FK) violated - parent key not found"},
        {"insert into proj values (5, 'ABCD', 100, null, 10, null)",
         "ORA-12899: value too large for column \"SCOTT\".\"PROJ\".\"CODE\" (actual: 4, maximum: 3)"},
        {"insert into proj (id, code) values (null, 'X')", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"PROJ\".\"ID\")"},
        {"insert into proj (id) values (6)", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"PROJ\".\"CODE\")"},
        {"update emp set empno = 1 where empno = 7369", "ORA-02292: integrity constraint (SCOTT.SYS_C0000003) violated - child record found"},
        {"delete from emp where empno = 7369", "no error"},
        {"select lead from proj where id = 1", "<null>"},
        {"delete from dept where deptno = 40", "no error"},
        {"select count(*) from proj", "0"},
        {"create table bad (x number references nosuch)", "ORA-00942: table or view does not exist"},
        {"create table bad (x number references salgrade)", "ORA-02268: referenced table does not have a primary key"},
        {"create table bad (x number references dept (dname))", "ORA-02270: no matching unique or primary key for this column-list"},
        {"create table bad (x number constraint c1 not null, y number constraint c1 check (y > 0))",
         "ORA-02264: name already used by an existing constraint"},
    });
}

TEST_F(SimConstraints, AlterTableChangesColumnsAndConstraints)
{
    const auto s = logon();
    runSteps(*s, {
        {"create table proj (id number(4) constraint proj_pk primary key, code varchar2(6), dept number(2))", "no error"},
        {"insert into proj values (1, 'ABC', 10)", "no error"},
        {"insert into proj values (2, 'DEFGH', 20)", "no error"},
        {"alter table proj add (note varchar2(5) default 'n/a' not null, started date)", "no error"},
        {"select id, note, started from proj order by id", "1|n/a|<null>; 2|n/a|<null>"},
        {"alter table proj add (owner varchar2(10) not null)", "ORA-01758: table must be empty to add mandatory (NOT NULL) column"},
        {"alter table proj add constraint proj_dept_fk foreign key (dept) references dept", "no error"},
        {"update proj set dept = 99 where id = 1", "ORA-02291: integrity constraint (SCOTT.PROJ_DEPT_FK) violated - parent key not found"},
        {"alter table proj add constraint proj_note_ck check (note <> 'bad')", "no error"},
        {"update proj set note = 'bad'", "ORA-02290: check constraint (SCOTT.PROJ_NOTE_CK) violated"},
        {"alter table proj disable constraint proj_note_ck", "no error"},
        {"update proj set note = 'bad' where id = 2", "no error"},
        {"alter table proj enable constraint proj_note_ck", "ORA-02293: cannot validate (SCOTT.PROJ_NOTE_CK) - check constraint violated"},
        {"alter table proj drop constraint proj_note_ck", "no error"},
        {"alter table proj modify (code varchar2(3))", "ORA-01441: cannot decrease column length because some value is too big"},
        {"alter table proj modify (code varchar2(10) not null)", "no error"},
        {"insert into proj (id, code) values (3, null)", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"PROJ\".\"CODE\")"},
        {"alter table proj modify (code not null)", "ORA-01442: column to be modified to NOT NULL is already NOT NULL"},
        {"alter table proj modify (code null)", "no error"},
        {"alter table proj modify (started not null)", "ORA-02296: cannot enable (SCOTT.SYS_C0000004) - null values found"},
        {"alter table proj add constraint proj_code_uk unique (code)", "no error"},
        {"insert into proj (id, code) values (3, 'ABC')", "ORA-00001: unique constraint (SCOTT.PROJ_CODE_UK) violated"},
        {"alter table proj drop column note", "no error"},
        {"alter table proj rename column code to kode", "no error"},
        {"insert into proj (id, kode) values (4, 'TOO LONG TEXT')",
         "ORA-12899: value too large for column \"SCOTT\".\"PROJ\".\"KODE\" (actual: 13, maximum: 10)"},
        {"select id, kode, dept from proj order by id", "1|ABC|10; 2|DEFGH|20"},
        {"alter table dept drop primary key", "ORA-02273: this unique/primary key is referenced by some foreign keys"},
        {"alter table dept disable constraint pk_dept",
         "ORA-02297: cannot disable constraint (SCOTT.PK_DEPT) - dependencies exist"},
        {"alter table proj drop constraint nosuch", "ORA-02443: Cannot drop constraint  - nonexistent constraint"},
        {"alter table emp add constraint emp_mgr_fk foreign key (mgr) references emp", "no error"},
        {"delete from emp where empno = 7839", "ORA-02292: integrity constraint (SCOTT.EMP_MGR_FK) violated - child record found"},
        {"alter table emp add constraint emp_bad_fk foreign key (comm) references emp",
         "ORA-02298: cannot validate (SCOTT.EMP_BAD_FK) - parent keys not found"},
        {"select count(*) from emp", "14"},
        {"drop table dept", "ORA-02449: unique/primary keys in table referenced by foreign keys"},
        {"truncate table dept", "ORA-02266: unique/primary keys in table referenced by enabled foreign keys"},
        {"create table parent (id number primary key)", "no error"},
        {"create table child (pid number constraint child_fk references parent on delete cascade)", "no error"},
        {"insert into parent values (1)", "no error"},
        {"insert into child values (1)", "no error"},
        {"drop table parent", "ORA-02449: unique/primary keys in table referenced by foreign keys"},
        {"drop table parent cascade constraints", "no error"},
        {"select pid from child", "1"},  // the reference goes, the rows stay
        {"select count(*) from user_constraints where table_name = 'CHILD'", "0"},
    });
}

}  // namespace
}  // namespace sirol::test
