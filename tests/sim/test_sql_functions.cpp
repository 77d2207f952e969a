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

}  // namespace
}  // namespace sirol::test
