// Packages: a body's procedures run from blocks, its functions from SQL.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimPackages : public SimTest {};

TEST_F(SimPackages, APackageBodysSubprogramsRunFromBlocksAndSql)
{
    auto s = logon();
    const std::pair<const char*, const char*> steps[] = {
        {"create or replace package pay as\n  function yearly(p_empno number) return number;\n  procedure bump(p_empno number, p_by number);\nend pay;",
         "no error"},
        {"create or replace package body pay as\n"
         "  function yearly(p_empno number) return number is\n    v number;\n  begin\n"
         "    select sal * 12 into v from emp where empno = p_empno;\n    if v > 50000 then\n      return v;\n    end if;\n"
         "    case when v < 0 then return 0; else return v; end case;\n  end yearly;\n"
         "  procedure bump(p_empno number, p_by number) is\n  begin\n"
         "    for r in (select empno from emp where empno = p_empno) loop\n      update emp set sal = sal + p_by where empno = r.empno;\n"
         "    end loop;\n  end;\nend pay;",
         "no error"},
        {"select pay.yearly(7839) from dual", "60000"},
        {"select ename from emp where pay.yearly(empno) = 9600", "SMITH"},
        {"begin pay.bump(7369, 100); end;", "no error"},
        {"begin scott.pay.bump(7369, 1); end;", "no error"},
        {"select sal from emp where empno = 7369", "901"},
        {"begin pay.nothing(1); end;",
         "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'PAY.NOTHING' must be declared\nORA-06550: line 1, column 7:\nPL/SQL: Statement ignored"},
    };
    for (const auto& [sql, expected] : steps) EXPECT_EQ(outcomeOf(*s, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
    // a later logon finds the package's functions too
    auto later = logon();
    EXPECT_EQ(outcomeOf(*later, QStringLiteral("select pay.yearly(7369) from dual")), QStringLiteral("10812"));
}

}  // namespace
}  // namespace sirol::test
