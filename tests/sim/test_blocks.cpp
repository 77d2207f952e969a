#include "sim_fixture.h"

#include "sim/procedures.h"

namespace sirol::test {
namespace {

using db::ParamDirection;
using db::ParamType;
using db::Value;

// What TEST_BLOCK.ECHO was last given, one "type:value" per argument.
QStringList echoed;

QString typeName(ParamType t)
{
    switch (t) {
    case ParamType::String: return QStringLiteral("String");
    case ParamType::Integer: return QStringLiteral("Integer");
    case ParamType::Number: return QStringLiteral("Number");
    case ParamType::Date: return QStringLiteral("Date");
    }
    return {};
}

class SimBlock : public SimTest {
protected:
    static void SetUpTestSuite()
    {
        sim::registerProcedure(QStringLiteral("TEST_BLOCK.ECHO"), [](sim::ProcedureContext&, std::vector<db::BoundParam>& args) {
            echoed.clear();
            for (const db::BoundParam& p : args)
                echoed << (p.value.isNull() ? QStringLiteral("null") : typeName(p.type) + u':' + p.value.toString());
        });
        // (owner IN, table IN, rows OUT, name OUT)
        sim::registerProcedure(QStringLiteral("TEST_BLOCK.SIZE_OF"), [](sim::ProcedureContext& ctx, std::vector<db::BoundParam>& args) {
            std::vector<db::BoundParam> none;
            const QString name = args.at(0).value.toString() + u'.' + args.at(1).value.toString();
            db::ExecResult r = ctx.run(QStringLiteral("select count(*) from ") + name, none);
            r.cursor->fetch();
            args.at(2).value = r.cursor->value(0);
            args.at(3).value = Value::text(name.toUpper());
        });
        sim::registerProcedure(QStringLiteral("TEST_BLOCK.ADD_AND_FAIL"), [](sim::ProcedureContext& ctx, std::vector<db::BoundParam>&) {
            std::vector<db::BoundParam> none;
            ctx.run(QStringLiteral("insert into dept values (60, 'OPS', 'LIMA')"), none);
            throw db::DbError::ora(20001, QStringLiteral("no more room"));
        });
    }

    // Runs a text, writing out parameters back into params.
    static void exec(db::DriverSession& s, const QString& sql, std::vector<db::BoundParam>& params)
    {
        s.execute(sql, params, db::ExecOptions{});
    }

    QString depts(db::DriverSession& s) { return rows(s, QStringLiteral("select deptno from dept order by deptno")).join(u','); }

    std::unique_ptr<db::DriverSession> a = logon();
    std::unique_ptr<db::DriverSession> b = logon();
};

const QString twoRows = QStringLiteral("begin\n"
                                       "  insert into dept values (50, 'LAB', 'SEOUL');\n"
                                       "  insert into dept values (70, 'DOCS', 'OSLO');\n"
                                       "end;");

TEST_F(SimBlock, NullBlocksSucceedWithoutAResult)
{
    const char* const blocks[] = {
        "begin null; end;",
        "BEGIN NULL; END;",
        "begin\n  null;\nend;\n/\n",
        "  -- nothing to do\nBegin /* really */ NULL; null; End;",
        "declare\n  n number := 5;\n  s varchar2(30) default 'x';\nbegin\n  null;\nend anonymous;",
        "begin null; exception when others then null; end;",
    };
    for (const char* sql : blocks) {
        db::ExecResult r = run(*a, QString::fromLatin1(sql));
        EXPECT_FALSE(r.cursor) << sql;
        EXPECT_FALSE(a->inTransaction()) << sql;
    }
}

TEST_F(SimBlock, BlockCommitsAtItsEndOutsideATransaction)
{
    run(*a, twoRows);
    EXPECT_FALSE(a->inTransaction());
    EXPECT_EQ(depts(*b), QStringLiteral("10,20,30,40,50,70"));
}

TEST_F(SimBlock, BlockJoinsABegunTransaction)
{
    a->begin();
    run(*a, twoRows);
    EXPECT_TRUE(a->inTransaction());
    EXPECT_EQ(depts(*a), QStringLiteral("10,20,30,40,50,70"));
    EXPECT_EQ(depts(*b), QStringLiteral("10,20,30,40"));
    a->rollback();
    EXPECT_EQ(depts(*a), QStringLiteral("10,20,30,40"));

    a->begin();
    run(*a, QStringLiteral("begin insert into dept values (50, 'LAB', 'SEOUL'); commit; end;"));
    EXPECT_FALSE(a->inTransaction());
    EXPECT_EQ(depts(*b), QStringLiteral("10,20,30,40,50"));
}

TEST_F(SimBlock, FailingStatementUndoesTheBlock)
{
    const QString failing = QStringLiteral("begin\n"
                                           "  insert into dept values (50, 'LAB', 'SEOUL');\n"
                                           "  insert into dept values (10, 'X', 'Y');\n"
                                           "end;");
    const QString error = QStringLiteral("ORA-00001: unique constraint (SCOTT.PK_DEPT) violated\nORA-06512: at line 3");
    EXPECT_EQ(errorOf(*a, failing), error);
    EXPECT_FALSE(a->inTransaction());
    EXPECT_EQ(depts(*b), QStringLiteral("10,20,30,40"));

    // Inside a begun transaction its earlier work stays.
    a->begin();
    run(*a, QStringLiteral("insert into dept values (70, 'DOCS', 'OSLO')"));
    EXPECT_EQ(errorOf(*a, failing), error);
    EXPECT_TRUE(a->inTransaction());
    EXPECT_EQ(depts(*a), QStringLiteral("10,20,30,40,70"));
    a->commit();
    EXPECT_EQ(depts(*b), QStringLiteral("10,20,30,40,70"));
}

TEST_F(SimBlock, WhenOthersKeepsTheWorkBeforeTheFailure)
{
    run(*a, QStringLiteral("begin\n"
                           "  insert into dept values (50, 'LAB', 'SEOUL');\n"
                           "  insert into dept values (10, 'X', 'Y');\n"
                           "  insert into dept values (70, 'DOCS', 'OSLO');\n"
                           "exception\n"
                           "  when others then null;\n"
                           "end;"));
    EXPECT_EQ(depts(*b), QStringLiteral("10,20,30,40,50"));
}

TEST_F(SimBlock, CallsPassLiteralsAndMarkers)
{
    std::vector<db::BoundParam> params{param(ParamType::Integer, Value::number(7LL)), param(ParamType::String, Value::text(QStringLiteral("b")))};
    run(*a, QStringLiteral("begin test_block.echo(12, -3.5, 'it''s', '', NULL, TRUE, false, ?, :2); end;"), params);
    EXPECT_EQ(echoed, QStringList({"Number:12", "Number:-3.5", "String:it's", "null", "null", "Integer:1", "Integer:0", "Integer:7",
                                   "String:b"}));
    run(*a, QStringLiteral("BEGIN SYS.TEST_BLOCK.ECHO; END;"));
    EXPECT_EQ(echoed, QStringList());
    run(*a, QStringLiteral("begin public.test_block.echo(); end;"));
    EXPECT_EQ(echoed, QStringList());
}

TEST_F(SimBlock, OutParametersAreWrittenBack)
{
    auto arguments = [this] {
        return std::vector<db::BoundParam>{param(ParamType::String, Value::text(QStringLiteral("scott"))),
                                           param(ParamType::String, Value::text(QStringLiteral("emp"))),
                                           param(ParamType::Number, {}, ParamDirection::Output),
                                           param(ParamType::String, {}, ParamDirection::Output, 61)};
    };
    std::vector<db::BoundParam> block = arguments();
    exec(*a, QStringLiteral("begin\n  test_block.size_of(?, ?, ?, ?);\nend;"), block);
    EXPECT_EQ(block[2].value.toString(), QStringLiteral("14"));
    EXPECT_EQ(block[3].value.toString(), QStringLiteral("SCOTT.EMP"));

    // The same as a stored procedure call.
    std::vector<db::BoundParam> call = arguments();
    db::ExecOptions proc;
    proc.type = db::CommandType::StoredProcedure;
    a->execute(QStringLiteral("test_block.size_of"), call, proc);
    EXPECT_EQ(call[2].value.toString(), block[2].value.toString());
    EXPECT_EQ(call[3].value.toString(), block[3].value.toString());

    // Literals and declared variables mixed with markers.
    std::vector<db::BoundParam> one{param(ParamType::Number, {}, ParamDirection::Output)};
    exec(*a, QStringLiteral("declare\n  n varchar2(61);\nbegin\n  test_block.size_of('scott', 'dept', ?, n);\n  test_block.echo(n);\nend;"), one);
    EXPECT_EQ(one[0].value.toString(), QStringLiteral("4"));
    EXPECT_EQ(echoed, QStringList({"String:SCOTT.DEPT"}));
}

TEST_F(SimBlock, FailingProcedureLeavesNothing)
{
    EXPECT_EQ(errorOf(*a, QStringLiteral("begin test_block.add_and_fail; end;")),
              QStringLiteral("ORA-20001: no more room\nORA-06512: at line 1"));
    std::vector<db::BoundParam> none;
    db::ExecOptions proc;
    proc.type = db::CommandType::StoredProcedure;
    try {
        a->execute(QStringLiteral("test_block.add_and_fail"), none, proc);
        ADD_FAILURE() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("ORA-20001: no more room"));
    }
    EXPECT_FALSE(a->inTransaction());
    EXPECT_EQ(depts(*b), QStringLiteral("10,20,30,40"));
}

TEST_F(SimBlock, ExecuteImmediateRunsItsText)
{
    run(*a, QStringLiteral("begin\n"
                           "  execute immediate 'create table notes (id number, body varchar2(20))';\n"
                           "  execute immediate 'insert into notes values (1, ''it''''s'')';\n"
                           "end;"));
    EXPECT_EQ(rows(*b, QStringLiteral("select id, body from notes")), QStringList({"1|it's"}));
    EXPECT_EQ(errorOf(*a, QStringLiteral("begin\n  execute immediate 'drop table nothing_here';\nend;")),
              QStringLiteral("ORA-00942: table or view does not exist\nORA-06512: at line 2"));
}

TEST_F(SimBlock, UnknownNamesStopTheBlockBeforeItRuns)
{
    struct Case {
        const char* sql;
        const char* error;
    };
    const Case cases[] = {
        {"begin dbms_nothing.run; end;",
         "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'DBMS_NOTHING.RUN' must be declared\n"
         "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored"},
        {"begin\n  insert into dept values (50, 'LAB', 'SEOUL');\n  nothing(1, 2);\nend;",
         "ORA-06550: line 3, column 3:\nPLS-00201: identifier 'NOTHING' must be declared\n"
         "ORA-06550: line 3, column 3:\nPL/SQL: Statement ignored"},
        {"begin test_block.echo(1, missing); end;",
         "ORA-06550: line 1, column 26:\nPLS-00201: identifier 'MISSING' must be declared\n"
         "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored"},
        {"begin\n  delete from dept;\n  insert into nothing_here values (1);\nend;",
         "ORA-06550: line 3, column 3:\nPL/SQL: ORA-00942: table or view does not exist\n"
         "ORA-06550: line 3, column 3:\nPL/SQL: SQL Statement ignored"},
        {"declare\n  x sometype;\nbegin\n  null;\nend;",
         "ORA-06550: line 2, column 5:\nPLS-00201: identifier 'SOMETYPE' must be declared\n"
         "ORA-06550: line 2, column 3:\nPL/SQL: Item ignored"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(*a, QString::fromLatin1(c.sql)), QString::fromLatin1(c.error)) << c.sql;
    EXPECT_EQ(depts(*b), QStringLiteral("10,20,30,40"));
}

TEST_F(SimBlock, WhatItCannotReadIsAnError)
{
    const QString statementStart = QStringLiteral(
        "null commit rollback execute delete insert select update with\n"
        "   <an identifier> <a double-quoted delimited-identifier>");
    struct Case {
        const char* sql;
        QString error;
    };
    const Case cases[] = {
        {"begin null end;",
         "ORA-06550: line 1, column 12:\nPLS-00103: Encountered the symbol \"END\" when expecting one of the following:\n\n   ;"},
        {"begin null; end",
         "ORA-06550: line 1, column 16:\nPLS-00103: Encountered the symbol \"end-of-file\" when expecting one of the following:\n\n   ;"},
        {"begin end;",
         "ORA-06550: line 1, column 7:\nPLS-00103: Encountered the symbol \"END\" when expecting one of the following:\n\n   " + statementStart},
        {"begin test_block.echo(1 2); end;",
         "ORA-06550: line 1, column 25:\nPLS-00103: Encountered the symbol \"2\" when expecting one of the following:\n\n   , )"},
        {"begin null; end; select",
         "ORA-06550: line 1, column 18:\nPLS-00103: Encountered the symbol \"SELECT\" when expecting one of the following:\n\n   end-of-file"},
        {"begin\n  select count(*) from emp;\nend;", "ORA-06550: line 2, column 3:\nPLS-00428: an INTO clause is expected in this SELECT statement"},
        {"begin test_block.echo(?); end;", "ORA-01008: not all variables bound"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(*a, QString::fromLatin1(c.sql)), c.error) << c.sql;
}

// Blocks as developers write them: control flow, SELECT ... INTO, named
// exceptions and handlers, dynamic SQL with binds; each step's outcome, then
// what the blocks left behind.
TEST_F(SimBlock, BlocksWithControlFlowRunAsOracleRunsThem)
{
    struct Step {
        const char* sql;
        const char* outcome;
    };
    const Step steps[] = {
        {"begin\n  if 1 = 1 then null; end if;\nend;", "no error"},
        {"begin null; exception when no_data_found then null; end;", "no error"},
        {"declare\n  n number;\nbegin\n  select count(*) into n from emp;\n  if n <> 14 then raise_application_error(-20001, 'got ' || n); end if;\nend;",
         "no error"},
        {"begin\n  for i in 1 .. 3 loop\n    insert into dept values (50 + i, 'D' || i, 'X');\n  end loop;\nend;", "no error"},
        {"declare\n  i pls_integer := 0;\nbegin\n  while i < 2 loop i := i + 1; end loop;\n  loop\n    i := i - 1;\n    exit when i = 0;\n  end loop;\n"
         "  update dept set loc = 'LOOPED' where deptno = 51 + i;\nend;",
         "no error"},
        {"declare\n  v dept.dname%type;\nbegin\n  select dname into v from dept where deptno = -1;\nexception\n  when no_data_found then\n"
         "    insert into dept values (60, 'NONE', 'HANDLED');\nend;",
         "no error"},
        {"declare\n  v dept.dname%type;\nbegin\n  select dname into v from dept where deptno = -1;\nend;",
         "ORA-01403: no data found\nORA-06512: at line 4"},
        {"declare\n  v varchar2(10);\nbegin\n  select dname into v from dept;\nend;",
         "ORA-01422: exact fetch returns more than requested number of rows\nORA-06512: at line 4"},
        {"declare\n  stop exception;\nbegin\n  raise stop;\nend;", "ORA-06510: PL/SQL: unhandled user-defined exception\nORA-06512: at line 4"},
        {"declare\n  n number;\nbegin\n  n := 1 / 0;\nexception\n  when zero_divide then\n    insert into dept values (61, 'ZERO', 'HANDLED');\nend;",
         "no error"},
        {"declare\n  n number;\nbegin\n  insert into dept values (62, 'GONE', 'X');\n  n := 1 / 0;\nend;",
         "ORA-01476: divisor is equal to zero\nORA-06512: at line 5"},
        {"declare\n  n number;\nbegin\n  execute immediate 'select count(*) from dept where loc = :1' into n using 'HANDLED';\n"
         "  execute immediate 'insert into dept values (:1, :2, :3)' using 63, 'DYN', 'N' || n;\nend;",
         "no error"},
    };
    for (const Step& st : steps) EXPECT_EQ(errorOf(*a, QString::fromLatin1(st.sql)), QString::fromLatin1(st.outcome)) << st.sql;
    EXPECT_EQ(outcomeOf(*b, QStringLiteral("select deptno || ' ' || dname || ' ' || loc from dept where deptno > 40 order by deptno")),
              QStringLiteral("51 D1 LOOPED; 52 D2 X; 53 D3 X; 60 NONE HANDLED; 61 ZERO HANDLED; 63 DYN N2"));
}

TEST_F(SimBlock, CursorLoopsRecordsCaseAndNamedExceptions)
{
    struct Step {
        const char* sql;
        const char* outcome;
    };
    const Step steps[] = {
        {"declare\n  cursor c is select deptno, dname from dept order by deptno;\n  n number := 0;\nbegin\n  for r in c loop\n"
         "    n := n + r.deptno;\n  end loop;\n  insert into dept values (70, 'SUM' || n, 'CURSOR');\nend;",
         "no error"},
        {"begin\n  for r in (select empno, sal from emp where deptno = 10) loop\n    update emp set comm = r.sal / 10 where empno = r.empno;\n"
         "  end loop;\nend;",
         "no error"},
        {"declare\n  r emp%rowtype;\nbegin\n  select * into r from emp where empno = 7839;\n  r.job := lower(r.job);\n"
         "  insert into dept values (71, r.ename, r.job);\nend;",
         "no error"},
        {"declare\n  v varchar2(10) := 'b';\nbegin\n  case v\n    when 'a' then insert into dept values (72, 'A', 'CASE');\n"
         "    when 'b' then insert into dept values (72, 'B', 'CASE');\n  end case;\n  case when v > 'x' then null; else null; end case;\nend;",
         "no error"},
        {"declare\n  v number := 3;\nbegin\n  case v when 1 then null; end case;\nend;",
         "ORA-06592: CASE not found while executing CASE statement\nORA-06512: at line 4"},
        {"declare\n  too_high exception;\nbegin\n  raise too_high;\nexception\n  when too_high then insert into dept values (73, 'CAUGHT', 'NAMED');\nend;",
         "no error"},
        {"begin raise_application_error(-20001, 'boom'); end;", "ORA-20001: boom\nORA-06512: at line 1"},
    };
    for (const Step& st : steps) EXPECT_EQ(errorOf(*a, QString::fromLatin1(st.sql)), QString::fromLatin1(st.outcome)) << st.sql;
    EXPECT_EQ(outcomeOf(*b, QStringLiteral("select deptno || ' ' || dname || ' ' || loc from dept where deptno >= 70 order by deptno")),
              QStringLiteral("70 SUM100 CURSOR; 71 KING president; 72 B CASE; 73 CAUGHT NAMED"));
    EXPECT_EQ(outcomeOf(*b, QStringLiteral("select sum(comm) from emp where deptno = 10")), QStringLiteral("875"));
}

TEST_F(SimBlock, ExplicitCursorsAndStatementAttributes)
{
    struct Step {
        const char* sql;
        const char* outcome;
    };
    const Step steps[] = {
        {"declare\n  cursor c is select ename from emp where deptno = 10 order by ename;\n  v emp.ename%type;\n  n number := 0;\nbegin\n"
         "  open c;\n  loop\n    fetch c into v;\n    exit when c%notfound;\n    n := n + 1;\n  end loop;\n"
         "  insert into dept values (80, v || c%rowcount, case when c%isopen then 'OPEN' end);\n  close c;\n"
         "  if c%isopen then raise_application_error(-20001, 'still open'); end if;\nend;",
         "no error"},
        {"begin\n  update emp set comm = 0 where deptno = 30;\n  insert into dept values (81, 'ROWS' || sql%rowcount, case when sql%found then 'FOUND' end);\n"
         "  delete from emp where empno = -1;\n  if sql%notfound then insert into dept values (82, 'NONE', 'NOTFOUND'); end if;\nend;",
         "no error"},
        {"declare\n  cursor c is select 1 from dual;\nbegin\n  open c;\n  open c;\nend;", "ORA-06511: PL/SQL: cursor already open\nORA-06512: at line 5"},
        {"declare\n  cursor c is select 1 from dual;\n  n number;\nbegin\n  fetch c into n;\nend;", "ORA-01001: invalid cursor\nORA-06512: at line 5"},
        {"declare\n  i number := 0;\n  n number := 0;\nbegin\n  <<outer>>\n  loop\n    i := i + 1;\n    continue when mod(i, 2) = 0;\n"
         "    exit outer when i > 5;\n    n := n + i;\n  end loop outer;\n  insert into dept values (83, 'ODD' || n, 'C' || sqlcode || substr(sqlerrm, 1, 9));\nend;",
         "no error"},
        {"begin dbms_lock.sleep(0.01); dbms_session.sleep(0); end;", "no error"},
    };
    for (const Step& st : steps) EXPECT_EQ(errorOf(*a, QString::fromLatin1(st.sql)), QString::fromLatin1(st.outcome)) << st.sql;
    EXPECT_EQ(outcomeOf(*b, QStringLiteral("select deptno || ' ' || dname || ' ' || loc from dept where deptno >= 80 order by deptno")),
              QStringLiteral("80 MILLER3 OPEN; 81 ROWS6 FOUND; 82 NONE NOTFOUND; 83 ODD9 C0ORA-0000:"));
}

}  // namespace
}  // namespace sirol::test
