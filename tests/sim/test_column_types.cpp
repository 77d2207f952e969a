// Column types as Oracle keeps them: CHAR values blank-padded to their
// length and compared blank-padded or not by what they meet, NUMBER values
// with every one of their up to 38 digits; statements in order on a fresh
// instance, each with its rows or Oracle's error.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

using Step = SessionStep;

class SimColumnTypes : public SimTest {
protected:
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
        {"merge into codes t using (select 1 id, 'm' c from dual union all select 9, 'n' from dual) s on (t.id = s.id) "
         "when matched then update set t.c = s.c when not matched then insert (id, c) values (s.id, s.c)",
         "no error"},
        {"select id, '[' || c || ']' from codes where id in (1, 9) order by id", "1|[m    ]; 9|[n    ]"},
        {"update codes set c = 'xyz' where id = 1", "no error"},
        {"delete from codes where id = 9", "no error"},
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
    // SET assigns: a bound value or a VARCHAR2 into CHAR is padded, CHAR into VARCHAR2 keeps its blanks
    run(*s, "update fixed set d = :1 where c = 'e'", {text("f")});
    runSteps(*s, {
        {"update fixed set v = d where c = 'e'", "no error"},
        {"update fixed set c = v where c = 'e'", "no error"},
        {"select '[' || c || '][' || d || '][' || v || ']' from fixed where d = 'f'", "[f    ][f  ][f  ]"},
    });
}

TEST_F(SimColumnTypes, NumbersKeepEveryDigitUpToThirtyEight)
{
    const auto s = logon();
    runSteps(*s, {
        {"create table nums (id number(3), big number(38), frac number, scaled number(20,10), hundreds number(30,-2), "
         "v varchar2(40))",
         "no error"},
        {"insert into nums values (1, 12345678901234567890123456789, 0.1234567890123456789, -1234567890.12345678915, "
         "123456789012345678901234567851, 12345678901234567890123456789)",
         "no error"},
        {"select id, big, frac, scaled, hundreds, v from nums",
         "1|12345678901234567890123456789|0.1234567890123456789|-1234567890.1234567892|123456789012345678901234567900|"
         "12345678901234567890123456789"},
        // quoted texts, signs, blanks and exponents; past 38 digits an unbounded NUMBER rounds
        {"insert into nums (id, big, frac, scaled) values (2, '-9223372036854775809', ' 1.00000000000000000001E+5 ', "
         "'+0.000000000050000')",
         "no error"},
        {"insert into nums (id, frac) values (3, -1.2345678901234567890123456789012345678949)", "no error"},
        {"select id, big, frac, scaled from nums where id in (2, 3) order by id",
         "2|-9223372036854775809|100000.000000000000001|0.0000000001; 3|<null>|-1.2345678901234567890123456789012345679|<null>"},
        // equality is exact, with literals, quoted texts and other rows alike
        {"select id from nums where big = 12345678901234567890123456789", "1"},
        {"select count(*) from nums where big = 12345678901234567890123456788", "0"},
        {"select id from nums where frac = '0.1234567890123456789'", "1"},
        {"select count(*) from nums a join nums b on a.big = b.big", "2"},
        {"select length(big), big || '', to_number('-12345678901234567890.5') from nums where id = 1",
         "29|12345678901234567890123456789|-12345678901234567890.5"},
        {"select 12345678901234567890123456789, -0.1234567890123456789 from dual",
         "12345678901234567890123456789|-0.1234567890123456789"},
        // ordinary numbers as before; arithmetic on long ones is approximate
        {"select id * 2, id / 4 from nums where id = 2", "4|0.5"},
        {"select sum(id), max(id), count(distinct big) from nums", "6|3|2"},
        {"select round(big / 1e20) from nums where id = 1", "123456789"},
        {"merge into nums t using (select 7 id, -12345678901234567890123456787 big from dual) s on (t.id = s.id) "
         "when not matched then insert (id, big) values (s.id, s.big)",
         "no error"},
        {"select big from nums where id = 7", "-12345678901234567890123456787"},
        {"delete from nums where id = 7", "no error"},
        // the column's limits
        {"insert into nums (id, big) values (4, 123456789012345678901234567890123456789)",
         "ORA-01438: value larger than specified precision allowed for this column"},
        {"insert into nums (id, scaled) values (4, 9999999999.99999999995)",
         "ORA-01438: value larger than specified precision allowed for this column"},
        {"insert into nums (id, big) values (4, '1234567890123456789012345678x')", "ORA-01722: invalid number"},
        {"update nums set big = 99999999999999999999999999999999999999 where id = 1", "no error"},
        {"select big from nums where id = 1", "99999999999999999999999999999999999999"},
        // a number stored into a text column is its digits as text
        {"create table texts (v varchar2(40), c char(3))", "no error"},
        {"insert into texts values (-12345678901234567890123456789, 12)", "no error"},
        {"insert into texts (v) select 12345678901234567890123 from dual", "no error"},
        {"update texts set c = 5, v = 123456789012345678901234567890 where v = '-12345678901234567890123456789'", "no error"},
        {"select v, '[' || c || ']' from texts where c is not null", "123456789012345678901234567890|[5  ]"},
        {"select v from texts where c is null", "12345678901234567890123"},
        // FLOAT is decimal too; BINARY_DOUBLE holds what a double holds
        {"create table floats (f float, b binary_double)", "no error"},
        {"insert into floats values (12345678901234567890123456789, 12345678901234567890123456789)", "no error"},
        {"select f, b from floats", "12345678901234567890123456789|1.23456789012346E+28"},
        {"create table keyed (n number primary key)", "no error"},
        {"insert into keyed values (12345678901234567890123456789)", "no error"},
        {"insert into keyed values (12345678901234567890123456789.000)", "ORA-00001: unique constraint (SCOTT.SYS_C0000001) violated"},
    });
    // Bound texts, as the loaders send them, keep their digits too.
    run(*s, "insert into nums (id, big, frac, scaled) values (:1, :2, :3, :4)",
        {text("5"), text(" 12345678901234567890123456789 "), text("-0.000000000012345678901234567890"), text("-1234567890.12345678905")});
    EXPECT_EQ(rows(*s, "select big, frac, scaled from nums where id = 5"),
              QStringList{"12345678901234567890123456789|-0.00000000001234567890123456789|-1234567890.1234567891"});
    EXPECT_EQ(rows(*s, "select id from nums where big = :1", {text("12345678901234567890123456789")}), QStringList{"5"});
    run(*s, "update nums set frac = ? where id = 5", {text("98765432109876543210.0123456789")});
    EXPECT_EQ(rows(*s, "select frac from nums where id = 5"), QStringList{"98765432109876543210.0123456789"});
    EXPECT_EQ(errorOf(*s, "insert into nums (id, big) values (6, '12345678901234567890123456789.5x')"), "ORA-01722: invalid number");
    try {
        run(*s, "insert into nums (id, big) values (:1, :2)", {text("6"), text("1234567890123456789012345678901234567890")});
        ADD_FAILURE() << "40 digits stored in NUMBER(38)";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.description(), "ORA-01438: value larger than specified precision allowed for this column");
    }
}

}  // namespace
}  // namespace sirol::test
