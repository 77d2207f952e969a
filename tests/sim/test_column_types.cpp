// Column types as Oracle keeps them: CHAR values blank-padded to their
// length and compared blank-padded or not by what they meet; statements in
// order on a fresh instance, each with its rows or Oracle's error.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

struct Step {
    const char* sql;
    const char* expected;  // rows as "a|b; c|d", "no error" or the error
};

class SimColumnTypes : public SimTest {
protected:
    static void runSteps(db::DriverSession& s, const std::vector<Step>& steps)
    {
        for (const Step& st : steps) EXPECT_EQ(outcomeOf(s, QString::fromUtf8(st.sql)), QString::fromUtf8(st.expected)) << st.sql;
    }
    static db::BoundParam text(const QString& v)
    {
        db::BoundParam p;
        p.value = db::Value::text(v);
        return p;
    }
};

TEST_F(SimColumnTypes, CharValuesArePaddedToTheirLengthWhereverTheyAreStored)
{
    const auto s = logon();
    runSteps(*s, {
        {"create table codes (id number(3), c char(5), n nchar(3), b char(4 byte), k char(4 char), v varchar2(5), one char)",
         "no error"},
        {"insert into codes values (1, 'ab', 'x', '가', '가', 'ab', 'y')", "no error"},
        {"select '[' || c || ']', '[' || n || ']', '[' || b || ']', '[' || k || ']', '[' || v || ']', '[' || one || ']' from codes",
         "[ab   ]|[x  ]|[가 ]|[가   ]|[ab]|[y]"},
        {"select length(c), length(n), length(b), length(k), length(v) from codes", "5|3|2|4|2"},
        // NULL and the empty text stay NULL; a value of blanks only is padded
        {"insert into codes (id, c, n) values (2, '', null)", "no error"},
        {"insert into codes (id, c) values (3, ' ')", "no error"},
        {"select id, nvl(c, '<none>'), length(c) from codes where id > 1 order by id", "2|<none>|<null>; 3|     |5"},
        {"update codes set c = 'xyz' where id = 1", "no error"},
        {"select '[' || c || ']' from codes where id = 1", "[xyz  ]"},
        {"insert into codes (id, c) select 4, substr(v, 1, 1) from codes where id = 1", "no error"},
        {"select '[' || c || ']' from codes where id = 4", "[a    ]"},
        // trailing blanks beyond the length still overflow it
        {"insert into codes (id, c) values (5, 'abcdef')",
         "ORA-12899: value too large for column \"SCOTT\".\"CODES\".\"C\" (actual: 6, maximum: 5)"},
        {"insert into codes (id, c) values (5, 'ab    ')",
         "ORA-12899: value too large for column \"SCOTT\".\"CODES\".\"C\" (actual: 6, maximum: 5)"},
        // a longer CHAR pads the values it holds; a column made CHAR too
        {"alter table codes modify (c char(7), v char(6))", "no error"},
        {"select '[' || c || ']', '[' || v || ']' from codes where id = 1", "[xyz    ]|[ab    ]"},
        {"insert into codes (id, c) values (6, 'q')", "no error"},
        {"select length(c) from codes where id = 6", "7"},
        {"alter table codes modify (c char(2))", "ORA-01441: cannot decrease column length because some value is too big"},
    });
}

TEST_F(SimColumnTypes, CharComparesBlankPaddedWithCharAndLiteralsOnly)
{
    const auto s = logon();
    runSteps(*s, {
        {"create table fixed (c char(5) primary key, d char(3), v varchar2(5))", "no error"},
        {"insert into fixed values ('ab', 'ab', 'ab')", "no error"},
        {"insert into fixed values ('cd', 'cd', 'cd   ')", "no error"},
        // text literals: blank-padded, with or without blanks of their own
        {"select count(*) from fixed where c = 'ab'", "1"},
        {"select count(*) from fixed where c = 'ab   '", "1"},
        {"select count(*) from fixed where 'ab ' = c", "1"},
        {"select count(*) from fixed where c in ('ab', 'zz')", "1"},
        {"select count(*) from fixed where c <> 'ab'", "1"},
        {"select count(*) from fixed where c > 'ab'", "1"},
        // CHAR with CHAR of another length: blank-padded
        {"select count(*) from fixed where c = d", "2"},
        {"select count(*) from fixed a join fixed b on a.d = b.c", "2"},
        // CHAR with VARCHAR2: the blanks count, either way round
        {"select c from fixed where c = v", "cd   "},
        {"select c from fixed where v = c", "cd   "},
        {"select count(*) from fixed where d = v", "0"},
        // one value, however many blanks it was given
        {"insert into fixed values ('ab ', 'x', 'x')", "ORA-00001: unique constraint (SCOTT.SYS_C0000001) violated"},
        {"select count(distinct d), count(distinct v) from fixed", "2|2"},
        {"insert into fixed values ('a', 'ab', null)", "no error"},
        {"select d, count(*) from fixed group by d order by d", "ab |2; cd |1"},
        {"select c from fixed order by c desc", "cd   ; ab   ; a    "},
    });
    // A bound value is VARCHAR2: it meets the padded value only with the blanks.
    EXPECT_EQ(rows(*s, "select count(*) from fixed where c = :1", {text("ab")}), QStringList{"0"});
    EXPECT_EQ(rows(*s, "select count(*) from fixed where :1 = c", {text("ab   ")}), QStringList{"1"});
    EXPECT_EQ(rows(*s, "select count(*) from fixed where d = ?", {text("ab ")}), QStringList{"2"});
    // ...while a bound value stored into a CHAR column is padded like any other.
    run(*s, "insert into fixed (c, d) values (:1, :2)", {text("e"), text("e")});
    EXPECT_EQ(rows(*s, "select '[' || c || '][' || d || ']' from fixed where c = 'e'"), QStringList{"[e    ][e  ]"});
}

}  // namespace
}  // namespace sirol::test
