// DUMP of literals, columns and computed values, and intervals multiplied
// by numbers, on a fresh demo instance.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimDumpAndIntervals : public SimStepTest {};

TEST_F(SimDumpAndIntervals, DumpShowsOracleTypesAndBytes)
{
    runSteps({
        {false, "create table dump_t (v varchar2(10), c char(3), n number, d date, ts timestamp)", "no error"},
        {false, "insert into dump_t values ('SCOTT', 'ab', -123, date '2020-01-01', timestamp '2024-02-03 04:05:06.5')", "no error"},
        {false, "select dump(v), dump(c), dump(n), dump(d) from dump_t",
         "Typ=1 Len=5: 83,67,79,84,84|Typ=96 Len=3: 97,98,32|Typ=2 Len=4: 61,100,78,102|Typ=12 Len=7: 120,120,1,1,1,1,1"},
        {false, "select dump(t.ts) from dump_t t", "Typ=180 Len=11: 120,124,2,3,5,6,7,29,205,101,0"},
        {false, "select dump(ename) from emp where rownum = 1", "Typ=1 Len=5: 83,77,73,84,72"},
        // a text literal is CHAR, a computed text VARCHAR2
        {false, "select dump('abc'), dump(lower('ABC')) from dual", "Typ=96 Len=3: 97,98,99|Typ=1 Len=3: 97,98,99"},
        {false, "select dump(0), dump(1), dump(100), dump(123), dump(0.5), dump(-1), dump(1e-130) from dual",
         "Typ=2 Len=1: 128|Typ=2 Len=2: 193,2|Typ=2 Len=2: 194,2|Typ=2 Len=3: 194,2,24|Typ=2 Len=2: 192,51|Typ=2 Len=3: 62,100,102"
         "|Typ=2 Len=2: 128,2"},
        {false, "select dump(12345.678), dump(-0.001) from dual", "Typ=2 Len=6: 195,2,24,46,68,81|Typ=2 Len=3: 64,91,102"},
        // formats: octal, hexadecimal, characters, and the character set
        {false, "select dump('abc', 8), dump('abc', 16), dump('a~' || chr(10), 17), dump('abc', 1016) from dual",
         "Typ=96 Len=3: 141,142,143|Typ=96 Len=3: 61,62,63|Typ=1 Len=3: a,~,a|Typ=96 Len=3 CharacterSet=AL32UTF8: 61,62,63"},
        {false, "select dump('abcdef', 10, 2, 3), dump('abcdef', 10, -2) from dual", "Typ=96 Len=6: 98,99,100|Typ=96 Len=6: 101,102"},
        {false, "select dump(date '2024-02-03') from dual", "Typ=13 Len=8: 232,7,2,3,0,0,0,0"},
        {false, "select dump(user), dump(sysdate - sysdate) from dual", "Typ=1 Len=5: 83,67,79,84,84|Typ=2 Len=1: 128"},
        {false, "select dump(null), dump(interval '1' day) from dual", "NULL|Typ=183 Len=11: 128,0,0,1,60,60,60,128,0,0,0"},
        {false, "select dump(ename) \"D\" from emp where empno = 7788", "Typ=1 Len=5: 83,67,79,84,84"},
    });
    const auto s = logon();
    db::ExecResult r = run(*s, QStringLiteral("select dump(ename) from emp where empno = 7788"));
    ASSERT_TRUE(r.cursor);
    EXPECT_EQ(r.cursor->columnName(0), QStringLiteral("DUMP(ENAME)"));
}

TEST_F(SimDumpAndIntervals, IntervalsMultiplyByNumbers)
{
    runSteps({
        {false, "select interval '1' day * 2, 3 * interval '1' hour from dual", "+000000002 00:00:00.000000|+000000000 03:00:00.000000"},
        {false, "select interval '1' second * 1.5, interval '1' second * 0.0000004 from dual", "+000000000 00:00:01.500000|+000000000 00:00:00.000000"},
        {false, "select interval '1-6' year to month * 2, interval '1-1' year to month * 1.5 from dual", "+000000003-00|+000000001-07"},
        {false, "select interval '2' day * -1.25 from dual", "-000000002 12:00:00.000000"},
        {false, "select interval '1' day * null from dual", "<null>"},
        {false, "select interval '1' day * interval '1' day from dual", "ORA-30081: invalid data type for datetime/interval arithmetic"},
        {false, "select interval '1' day * sysdate from dual", "ORA-30081: invalid data type for datetime/interval arithmetic"},
        {false, "select interval '99' day * 99999999999 from dual", "ORA-01873: the leading precision of the interval is too small"},
        {false, "select interval '3' day * 2 / 4 from dual", "+000000001 12:00:00.000000"},
        // numbers multiply as before
        {false, "select 6 * 7, 2.5 * 2, sal * 12 from emp where empno = 7788", "42|5|36000"},
    });
}

}  // namespace
}  // namespace sirol::test
