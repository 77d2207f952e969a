// Oracle's regular expression, numeric, statistic and date functions as the
// demo instance answers them.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimFunctions : public SimTest {
protected:
    void expectAll(const std::vector<std::pair<const char*, const char*>>& cases, const QString& user = QStringLiteral("SCOTT"),
                   const QString& password = QStringLiteral("tiger"))
    {
        const auto s = logon(user, password);
        for (const auto& [sql, expected] : cases) EXPECT_EQ(outcomeOf(*s, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
    }
};

TEST_F(SimFunctions, RegularExpressionsMatchAsOracle)
{
    expectAll({
        {"select ename from emp where regexp_like(ename, '^S') order by 1", "SCOTT; SMITH"},
        {"select count(*) from emp where regexp_like(ename, '^s', 'i')", "2"},
        {"select count(*) from emp where regexp_like(ename, '^s', 'ic')", "0"},
        {"select ename from emp where regexp_like(ename, '^(A|B).*[NK]$') order by 1", "ALLEN"},
        {"select count(*) from emp where regexp_like(ename, null)", "0"},
        {"select regexp_substr('hello world 123', '[[:digit:]]+') || '|' || regexp_substr('hello world 123', '\\w+', 1, 2) from dual",
         "123|world"},
        {"select regexp_substr('500 Oracle Parkway, Redwood Shores, CA', ',[^,]+,') from dual", ", Redwood Shores,"},
        {"select regexp_substr('http://www.example.com/products', 'http://([[:alnum:]]+\\.?){3,4}/?') from dual",
         "http://www.example.com/"},
        {"select regexp_substr('1234567890', '(123)(4(56)(78))', 1, 1, 'i', 4) from dual", "78"},
        {"select regexp_substr('a,b,c', '[^,]+', 1, level) from dual connect by level <= 3", "a; b; c"},
        {"select regexp_substr('<a><b>', '<.*?>') || regexp_substr('<a><b>', '<.*>') from dual", "<a><a><b>"},
        {"select regexp_substr('ab' || chr(10) || 'cd', '^cd$', 1, 1, 'm') || '|' || regexp_substr('ab' || chr(10) || 'cd', '^cd$') "
         "|| '|' || regexp_substr('ab' || chr(10) || 'cd', 'b.c') || '|' || length(regexp_substr('ab' || chr(10) || 'cd', 'b.c', 1, 1, 'n')) "
         "from dual",
         "cd|||3"},
        {"select regexp_substr('a b c', 'a b', 1, 1, 'x') || '|' || regexp_substr('ab c', 'a b', 1, 1, 'x') from dual", "|ab"},
        {"select regexp_substr('\\test', '\\test') || '|' || regexp_substr('a\\b', '[\\]') || '|' || regexp_substr('x]y-', '[]x-]+') from dual",
         "test|\\|x]"},
        {"select regexp_substr('Ab1', '[[:upper:]][[:lower:]][[:digit:]]') || regexp_substr('a{b', 'a{b') from dual", "Ab1a{b"},
        {"select regexp_count('resume résumé rèsume', 'r[[=e=]]sum[[=e=]]') || regexp_count('Ebe', '[[=e=]]') from dual", "31"},
        {"select regexp_substr(null, 'a') || regexp_substr('a', null) || regexp_substr('abc', 'b', 1, 1, null) from dual", "b"},
        {"select regexp_replace('500   Oracle     Parkway', '( ){2,}', ' ') || '|' || regexp_replace('John Smith', '(\\w+) (\\w+)', '\\2, \\1') "
         "from dual",
         "500 Oracle Parkway|Smith, John"},
        {"select regexp_replace('aaa', 'a', 'b', 1, 2) || '|' || regexp_replace('aaaa', 'a', 'b', 2) || '|' || regexp_replace('abc', 'x*', '-') "
         "|| '|' || regexp_replace('abc', null, 'x') || '|' || regexp_replace('abc', 'b') || '|' || regexp_replace('a.b', '\\.', '\\\\') from dual",
         "aba|abbb|-a-b-c-|abc|ac|a\\b"},
        {"select regexp_instr('abc123', '\\d') || regexp_instr('abc123', '\\d+', 1, 1, 1) || regexp_instr('abc', 'z') "
         "|| regexp_instr('1234567890', '(123)(4(56)(78))', 1, 1, 0, 'i', 2) from dual",
         "4704"},
        {"select regexp_count('banana', 'a') || regexp_count('banana', 'A', 1, 'i') || regexp_count('banana', 'a', 3) || regexp_count('banana', 'A') "
         "from dual",
         "3320"},
        {"select regexp_substr('abc', '(b') from dual", "ORA-12725: unmatched parentheses in regular expression"},
        {"select regexp_substr('abc', 'b)') from dual", "ORA-12725: unmatched parentheses in regular expression"},
        {"select regexp_count('abc', '[b') from dual", "ORA-12726: unmatched bracket in regular expression"},
        {"select regexp_instr('abc', '[[:foo:]]') from dual", "ORA-12729: invalid character class in regular expression"},
        {"select regexp_replace('abc', '(a)\\2', 'x') from dual", "ORA-12727: invalid back reference in regular expression"},
        {"select regexp_substr('abc', 'a{3,1}') from dual", "ORA-12732: invalid interval value in regular expression"},
        {"select regexp_substr('abc', '[c-a]') from dual", "ORA-12728: invalid range in regular expression"},
        {"select regexp_substr('abc', 'b', 0) from dual", "ORA-01428: argument '0' is out of range"},
        {"select regexp_substr('abc', 'b', 1, 0) from dual", "ORA-01428: argument '0' is out of range"},
        {"select regexp_replace('abc', 'b', 'x', 1, -1) from dual", "ORA-01428: argument '-1' is out of range"},
        {"select count(*) from emp where regexp_like(ename, 'a', 'q')", "ORA-01760: illegal argument for function"},
    });
}

TEST_F(SimFunctions, DateFormatElementsAndUnits)
{
    expectAll({
        {"select to_char(date '2024-03-06', 'IW WW Q D J DDD') from dual", "10 10 1 4 2460376 066"},
        {"select to_char(date '2024-03-06', 'IYYY IY W CC SCC SSSSS') || '|' || to_char(date '2024-03-06', 'RM') || '|' "
         "|| to_char(date '2024-03-06', 'fmrm') from dual",
         "2024 24 1 21 21 00000|III |iii"},
        {"select to_char(date '2021-01-02', 'IYYY-IW') || ' ' || to_char(date '2020-12-31', 'IYYY-IW WW') from dual", "2020-53 2020-53 53"},
        {"select to_char(date '2024-03-04', 'DDTH DDSPTH DDSP Ddspth ddth') from dual", "04TH FOURTH FOUR Fourth 04th"},
        {"select to_char(date '2024-03-23', 'fmDdth \"of\" Month') || '|' || to_char(date '2024-03-21', 'DDSPTH') from dual",
         "23rd of March|TWENTY-FIRST"},
        {"select to_char(date '1981-11-17', 'Year') || '|' || to_char(date '2000-05-01', 'YEAR') from dual",
         "Nineteen Eighty-One|TWO THOUSAND"},
        {"select to_char(to_date('2024-03-06 13:02:03', 'YYYY-MM-DD HH24:MI:SS'), 'SSSSS AD') from dual", "46923 AD"},
        {"select to_char(date '2024-03-06', 'XX') from dual", "ORA-01821: date format not recognized"},
        {"select to_char(to_date('2460376', 'J'), 'YYYY-MM-DD') || ' ' || to_char(to_date('2024-066', 'YYYY-DDD'), 'YYYY-MM-DD') || ' ' "
         "|| to_char(to_date('5-XII-2024', 'DD-RM-YYYY'), 'YYYY-MM-DD') || ' ' || to_char(to_date('2024-01-01 3723', 'YYYY-MM-DD SSSSS'), 'HH24:MI:SS') "
         "from dual",
         "2024-03-06 2024-03-06 2024-12-05 01:02:03"},
        {"select to_date('2024 13', 'IYYY IW') from dual", "ORA-01820: format code cannot appear in date input format"},
        {"select to_date('2023-366', 'YYYY-DDD') from dual", "ORA-01848: day of year must be between 1 and 365 (366 for leap year)"},
        {"select to_char(trunc(date '2024-03-06', 'IW'), 'YYYY-MM-DD') || ' ' || to_char(trunc(date '2024-03-10', 'IW'), 'YYYY-MM-DD') "
         "|| ' ' || to_char(trunc(date '2024-03-06', 'WW'), 'YYYY-MM-DD') || ' ' || to_char(trunc(date '2024-03-06', 'W'), 'YYYY-MM-DD') from dual",
         "2024-03-04 2024-03-04 2024-03-04 2024-03-01"},
        {"select to_char(trunc(date '2024-03-06', 'CC'), 'YYYY-MM-DD') || ' ' || to_char(trunc(date '2024-05-06', 'Q'), 'YYYY-MM-DD') "
         "|| ' ' || to_char(trunc(date '2024-03-06', 'D'), 'YYYY-MM-DD') || ' ' || to_char(trunc(date '2021-01-02', 'IYYY'), 'YYYY-MM-DD') from dual",
         "2001-01-01 2024-04-01 2024-03-03 2019-12-30"},
        {"select to_char(trunc(to_date('2024-03-06 13:47:31', 'YYYY-MM-DD HH24:MI:SS'), 'HH'), 'HH24:MI:SS') || ' ' "
         "|| to_char(trunc(to_date('2024-03-06 13:47:31', 'YYYY-MM-DD HH24:MI:SS'), 'MI'), 'HH24:MI:SS') || ' ' "
         "|| to_char(round(to_date('2024-03-06 13:47:31', 'YYYY-MM-DD HH24:MI:SS'), 'HH'), 'HH24:MI:SS') || ' ' "
         "|| to_char(trunc(to_date('2024-03-06 13:47:31', 'YYYY-MM-DD HH24:MI:SS'), 'DDD'), 'HH24:MI:SS') from dual",
         "13:00:00 13:47:00 14:00:00 00:00:00"},
        {"select to_char(round(date '2024-03-07', 'IW'), 'MM-DD') || ' ' || to_char(round(to_date('2024-03-07 12:00', 'YYYY-MM-DD HH24:MI'), 'IW'), 'MM-DD') "
         "|| ' ' || to_char(round(date '2024-03-16', 'MM'), 'MM-DD') || ' ' || to_char(round(date '2024-07-01', 'YYYY'), 'YYYY-MM-DD') "
         "|| ' ' || to_char(round(date '2051-01-01', 'CC'), 'YYYY') from dual",
         "03-04 03-11 04-01 2025-01-01 2101"},
        {"select trunc(date '2024-03-06', 'XX') from dual", "ORA-01899: bad precision specifier"},
        {"select to_char(date '2024-03-06', 'DL') || '|' || to_char(date '2024-03-06', 'DS') || '|' "
         "|| to_char(to_date('2024-03-06 10:18:59', 'YYYY-MM-DD HH24:MI:SS'), 'TS') from dual",
         "Wednesday, March 06, 2024|3/6/2024|10:18:59 AM"},
    });
}

TEST_F(SimFunctions, NumericAndByteFunctions)
{
    expectAll({
        {"select remainder(11, 4) || ' ' || remainder(10, 4) || ' ' || remainder(-11, 4) || ' ' || remainder(5.5, 2) from dual", "-1 2 1 -0.5"},
        {"select remainder(1, 0) from dual", "ORA-01476: divisor is equal to zero"},
        {"select width_bucket(42, 0, 100, 10) || ' ' || width_bucket(-1, 0, 100, 10) || ' ' || width_bucket(100, 0, 100, 10) || ' ' "
         "|| width_bucket(5, 10, 0, 5) || ' ' || nvl(width_bucket(null, 0, 1, 2), -1) from dual",
         "5 0 11 3 -1"},
        {"select width_bucket(5, 0, 10, 0) from dual", "ORA-30494: The argument [4] of WIDTH_BUCKET function is NULL or invalid."},
        {"select count(*) from emp group by width_bucket(sal, 0, 6000, 3) order by 1", "1; 5; 8"},
        {"select bitand(12, 10) || ' ' || bin_to_num(1, 0, 1) || ' ' || nanvl(1, 0) || ' ' || ascii('A') || ' ' || ascii('é') from dual",
         "8 5 1 65 50089"},
        {"select count(*) from emp where lnnvl(comm > 0)", "11"},
        {"select lengthb('héllo') || ' ' || length('héllo') || ' ' || instrb('héllo', 'l') || ' ' || instrb('héllo', 'l', -1) || ' ' "
         "|| instrb('héllo', 'l', 1, 2) || ' ' || nvl(lengthb(''), 0) from dual",
         "6 5 4 5 5 0"},
        {"select substrb('héllo', 1, 2) || '|' || substrb('héllo', 3, 2) || '|' || substrb('héllo', 2, 2) || '|' || lengthb(substrb('ÏÏÏÏÏÏ', 1, 5)) "
         "from dual",
         "h | l|é|5"},
        {"select mod(11, 4) || ' ' || mod(-11, 4) || ' ' || mod(10, 0) || ' ' || mod(11.5, 4) || ' ' || mod(0.3, 0.1) || ' ' || mod(-7.5, 2) from dual",
         "3 -3 10 3.5 0 -1.5"},
        {"select ora_hash('abc') - ora_hash('abc'), case when ora_hash(ename, 3) between 0 and 3 then 'ok' end from emp where empno = 7839",
         "0|ok"},
        {"select length(sys_guid()), case when sys_guid() = sys_guid() then 'same' else 'new' end from dual", "32|new"},
    });
}

TEST_F(SimFunctions, StatisticAggregatesAndAnalytics)
{
    expectAll({
        {"select round(stddev(sal), 4) || ' ' || round(variance(sal), 2) || ' ' || round(stddev_pop(sal), 4) || ' ' || round(var_samp(sal), 2) from emp",
         "1182.5032 1398313.87 1139.4886 1398313.87"},
        {"select stddev(sal) || ' ' || variance(sal) || ' ' || nvl(stddev_samp(sal), -1) || ' ' || var_pop(sal) from emp where empno = 7839",
         "0 0 -1 0"},
        {"select deptno, round(stddev(sal) over (partition by deptno), 2) from emp where empno in (7839, 7782, 7934, 7369)",
         "10|1893.63; 10|1893.63; 10|1893.63; 20|0"},
        {"select round(corr(sal, comm), 6) || ' ' || round(covar_pop(sal, comm), 2) || ' ' || regr_count(sal, comm) || ' ' || regr_avgx(sal, comm) from emp",
         "-0.69921 -56250 4 550"},
        {"select round(regr_slope(sal, empno), 6) || ' ' || round(regr_intercept(sal, empno), 2) from emp", "1.515925 -9639.69"},
        {"select median(sal) || ' ' || to_char(median(hiredate), 'YYYY-MM-DD') from emp", "1550 1981-09-18"},
        {"select deptno, median(sal) from emp group by deptno order by 1", "10|2450; 20|2975; 30|1375"},
        {"select percentile_cont(0.5) within group (order by sal) || ' ' || percentile_disc(0.5) within group (order by sal) || ' ' "
         "|| percentile_cont(0.25) within group (order by sal desc) from emp where deptno = 10",
         "2450 2450 3725"},
        {"select ename, percentile_disc(0.5) within group (order by sal) over (partition by deptno) from emp where deptno = 10 order by 1",
         "CLARK|2450; KING|2450; MILLER|2450"},
        {"select percentile_cont(2) within group (order by sal) from emp", "ORA-30493: The percentile value should be a number between 0 and 1."},
        {"select max(ename) keep (dense_rank first order by sal) || ' ' || min(ename) keep (dense_rank last order by sal) || ' ' "
         "|| count(*) keep (dense_rank first order by comm desc nulls last) || ' ' || sum(sal) keep (dense_rank first order by deptno, job) from emp",
         "SMITH KING 1 1300"},
        {"select deptno, min(sal) keep (dense_rank first order by hiredate) mn, max(sal) keep (dense_rank last order by hiredate) from emp "
         "group by deptno order by 1",
         "10|2450|1300; 20|800|1100; 30|1600|950"},
        {"select ename, min(sal) keep (dense_rank last order by hiredate) over (partition by deptno) from emp where deptno = 10 order by 1",
         "CLARK|1300; KING|1300; MILLER|1300"},
        {"select max(ename) keep (order by sal) from emp", "ORA-02000: missing DENSE_RANK keyword"},
        {"select ename, ratio_to_report(sal) over () from emp where deptno = 10 order by 1", "CLARK|0.28; KING|0.571428571428571; MILLER|0.148571428571429"},
        {"select ename, round(ratio_to_report(sal) over (partition by deptno), 4) from emp where deptno in (10, 20) and sal > 2000 order by 1",
         "CLARK|0.3289; FORD|0.3343; JONES|0.3315; KING|0.6711; SCOTT|0.3343"},
        {"select ratio_to_report(sal) over (order by sal) from emp", "ORA-30487: ORDER BY not allowed here"},
        {"select rank(3000) within group (order by sal desc) || ' ' || dense_rank(1250) within group (order by sal) || ' ' "
         "|| round(percent_rank(3000) within group (order by sal), 4) || ' ' || round(cume_dist(3000) within group (order by sal), 4) from emp",
         "2 4 0.7857 0.9333"},
        {"select round(avg(sal) keep (dense_rank first order by deptno), 1) || ' ' || round(percentile_cont(0.5) within group (order by sal)) "
         "|| ' ' || nvl(listagg(ename, ',') within group (order by ename), '-') from emp where deptno = 10",
         "2916.7 2450 CLARK,KING,MILLER"},
        {"select deptno, rank(1000, 'A') within group (order by sal, ename) from emp group by deptno order by 1", "10|1; 20|2; 30|2"},
        {"select median(sal) || ' ' || round(stddev(sal), 2) || ' ' || max(ename) keep (dense_rank first order by sal) from emp where rownum < 5",
         "1425 938.17 SMITH"},
    });
}

TEST_F(SimFunctions, SelectListTakesValuesNotConditions)
{
    expectAll({
        {"select 1 > 0 from dual", "ORA-00923: FROM keyword not found where expected"},
        {"select ename like 'S%' from emp", "ORA-00923: FROM keyword not found where expected"},
        {"select ename, comm is null from emp", "ORA-00923: FROM keyword not found where expected"},
        {"select sal between 1 and 2 from emp", "ORA-00923: FROM keyword not found where expected"},
        {"select regexp_like(ename, 'S') from emp", "ORA-00904: \"REGEXP_LIKE\": invalid identifier"},
        {"select case when regexp_like(ename, '^S') and sal > 700 then 1 else 0 end from emp where empno = 7369", "1"},
        {"select (select count(*) from dept where deptno > 10) from dual", "3"},
        {"select 'a' || case when 1 = 1 then 'b' end || case when 1 = 2 then 'c' end from dual", "ab"},
        {"select 1 + case when 1 = 1 then 2 end * 3 from dual", "7"},
        {"select case when sal > 2000 then 'x' || ename else ename || 'y' end || '!' from emp where empno in (7839, 7369) order by empno",
         "SMITHy!; xKING!"},
        {"select to_char(case deptno when 10 then date '2024-01-01' + 1 end, 'YYYY-MM-DD') from emp where empno = 7839", "2024-01-02"},
        {"select uid - (select user_id from user_users) from dual", "0"},
        {"select ename, listagg(ename, ',') within group (order by ename) over (partition by deptno) from emp where deptno = 10",
         "CLARK|CLARK,KING,MILLER; KING|CLARK,KING,MILLER; MILLER|CLARK,KING,MILLER"},
        {"select listagg(ename, ',') within group (order by ename desc) over (order by ename) from emp where deptno = 10",
         "CLARK; KING,CLARK; MILLER,KING,CLARK"},
    });
}

}  // namespace
}  // namespace sirol::test
