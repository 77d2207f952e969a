#include <gtest/gtest.h>

#include "oracle_fixture.h"

namespace sirol::test {
namespace {

using db::ParamDirection;
using db::ParamType;
using db::Value;
using OracleQuery = OracleTest;

TEST_F(OracleQuery, LogonRunsOnTheDemoInstance)
{
    const auto s = logon();
    EXPECT_EQ(driver->name(), QStringLiteral("oracle"));
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
    EXPECT_EQ(scalar(*logon(QStringLiteral("scott"), QStringLiteral("tiger"), QString()),
                     QStringLiteral("select count(*) from dept")),
              QStringLiteral("4"));
}

TEST_F(OracleQuery, LogonRefusalsAreTheServersWords)
{
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"SCOTT", "TIGER", "DEMO", "ORA-01017: invalid username/password; logon denied"},
        {"NOBODY", "tiger", "DEMO", "ORA-01017: invalid username/password; logon denied"},
        {"SCOTT", "tiger", "elsewhere:1521/ORCL", "ORA-12154: TNS:could not resolve the connect identifier specified"},
    };
    for (const auto& [user, password, service, expected] : cases)
        EXPECT_EQ(errorOf([&] { logon(QLatin1String(user), QLatin1String(password), QLatin1String(service)); }),
                  QLatin1String(expected))
            << user << " " << service;
    EXPECT_EQ(liveHandles(), 0);
}

TEST_F(OracleQuery, ValuesComeAsTextNumbersDatesAndNulls)
{
    const auto s = logon();
    db::ExecResult r = run(*s, QStringLiteral("select ename, sal, hiredate, comm, 0.5, -0.25, 9223372036854775807, 1e30, "
                                              "'', empno / 2 from emp where empno = 7369"));
    ASSERT_TRUE(r.cursor);
    ASSERT_EQ(r.cursor->columnCount(), 10);
    EXPECT_EQ(r.cursor->columnName(0), QStringLiteral("ENAME"));
    EXPECT_EQ(r.cursor->columnName(2), QStringLiteral("HIREDATE"));
    EXPECT_TRUE(r.cursor->value(0).isNull());  // before the first fetch
    ASSERT_TRUE(r.cursor->fetch());
    EXPECT_EQ(r.cursor->value(0), Value::text(QStringLiteral("SMITH")));
    EXPECT_EQ(r.cursor->value(2), Value::date(QDateTime(QDate(1980, 12, 17), QTime(0, 0))));
    EXPECT_TRUE(r.cursor->value(3).isNull());
    EXPECT_TRUE(r.cursor->value(8).isNull());
    const std::pair<int, const char*> numbers[] = {{1, "800"},
                                                   {4, "0.5"},
                                                   {5, "-0.25"},
                                                   {6, "9223372036854775807"},
                                                   {7, "1000000000000000000000000000000"},
                                                   {9, "3684.5"}};
    for (const auto& [column, exact] : numbers) {
        EXPECT_EQ(r.cursor->value(column).kind(), Value::Kind::Number) << column;
        EXPECT_EQ(r.cursor->value(column).exact(), QLatin1String(exact)) << column;
    }
    EXPECT_FALSE(r.cursor->fetch());
    EXPECT_TRUE(r.cursor->value(0).isNull());
}

TEST_F(OracleQuery, CharValuesComePaddedAndNumbersWithEveryDigit)
{
    const auto s = logon();
    run(*s, QStringLiteral("create table kept (c char(4), n nchar(3), v varchar2(4), big number(38), frac number)"));
    std::vector<db::BoundParam> params(5);
    const char* texts[] = {"ab", "x", "ab", "-12345678901234567890123456789", "0.1234567890123456789"};
    for (int i = 0; i < 5; ++i) params[static_cast<size_t>(i)].value = Value::text(QLatin1String(texts[i]));
    run(*s, QStringLiteral("insert into kept values (:1, :2, :3, :4, :5)"), params);
    db::ExecResult r = run(*s, QStringLiteral("select c, n, v, big, frac, length(c) from kept "
                                              "where c = 'ab' and big = -12345678901234567890123456789"));
    ASSERT_TRUE(r.cursor);
    ASSERT_TRUE(r.cursor->fetch());
    EXPECT_EQ(r.cursor->value(0), Value::text(QStringLiteral("ab  ")));
    EXPECT_EQ(r.cursor->value(1), Value::text(QStringLiteral("x  ")));
    EXPECT_EQ(r.cursor->value(2), Value::text(QStringLiteral("ab")));
    EXPECT_EQ(r.cursor->value(3).kind(), Value::Kind::Number);
    EXPECT_EQ(r.cursor->value(3).exact(), QStringLiteral("-12345678901234567890123456789"));
    EXPECT_EQ(r.cursor->value(4).exact(), QStringLiteral("0.1234567890123456789"));
    EXPECT_EQ(r.cursor->value(5).exact(), QStringLiteral("4"));
    EXPECT_FALSE(r.cursor->fetch());
}

TEST_F(OracleQuery, LargeResultsComeInBatches)
{
    const auto s = logon();
    // 2744 rows: fourteen full batches of 200 and a short last one
    db::ExecResult r = run(*s, QStringLiteral("select e1.empno + e2.empno + e3.empno from emp e1, emp e2, emp e3"));
    ASSERT_TRUE(r.cursor);
    long long count = 0, sum = 0;
    while (r.cursor->fetch()) {
        ++count;
        sum += r.cursor->value(0).toLongLong();
    }
    EXPECT_EQ(count, 2744);
    EXPECT_EQ(QString::number(sum), scalar(*s, QStringLiteral("select sum(e1.empno + e2.empno + e3.empno) from emp e1, emp e2, emp e3")));
    EXPECT_FALSE(r.cursor->fetch());
}

TEST_F(OracleQuery, LongTextComesWholeUpToOneMegabyte)
{
    const auto s = logon();
    run(*s, QStringLiteral("create table notes (id number, body clob)"));
    const QString medium = QStringLiteral("é").repeated(40000) + QStringLiteral("end");        // 80003 bytes
    const QString large = u'a' + QStringLiteral("é").repeated(750000);                        // 1500001 bytes
    run(*s, QStringLiteral("insert into notes values (1, ?)"), {param(ParamType::String, Value::text(medium))});
    run(*s, QStringLiteral("insert into notes values (2, ?)"), {param(ParamType::String, Value::text(large))});
    db::ExecResult r = run(*s, QStringLiteral("select id, body from notes order by id"));
    ASSERT_TRUE(r.cursor);
    ASSERT_TRUE(r.cursor->fetch());
    EXPECT_EQ(r.cursor->value(1).toString(), medium);
    ASSERT_TRUE(r.cursor->fetch());
    // cut at 1048576 bytes, inside a character: the half is left out
    const QString cut = r.cursor->value(1).toString();
    EXPECT_EQ(cut.size(), 524288);
    EXPECT_EQ(cut, large.left(524288));
    EXPECT_FALSE(r.cursor->fetch());
}

TEST_F(OracleQuery, MarkersAreBoundInOrder)
{
    const auto s = logon();
    struct Case {
        const char* sql;
        db::BoundParam p;
        const char* expected;
    };
    const Case cases[] = {
        {"select ename from emp where empno = ?", param(ParamType::Integer, Value::number(7839LL)), "KING"},
        {"select ename from emp where ename = ?", param(ParamType::String, Value::text(QStringLiteral("FORD"))), "FORD"},
        {"select count(*) from emp where sal > ?", param(ParamType::Number, Value::number(QStringLiteral("2999.5"))), "3"},
        {"select count(*) from emp where hiredate < ?",
         param(ParamType::Date, Value::date(QDateTime(QDate(1981, 1, 1), QTime(0, 0)))), "1"},
        {"select count(*) from emp where ? is null", param(ParamType::String, Value::text(QString())), "14"},
        {"select count(*) from emp where ? is null", param(ParamType::String, Value::text(QStringLiteral("x"))), "0"},
        {"select count(*) from emp where ? is null", param(ParamType::Number, Value()), "14"},
        {"select '?' || ename from emp where empno = ? -- is it?", param(ParamType::Integer, Value::number(7369LL)), "?SMITH"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scalar(*s, QLatin1String(c.sql), {c.p}), QLatin1String(c.expected)) << c.sql;
    EXPECT_EQ(lastStatement(), QStringLiteral("select '?' || ename from emp where empno = :1 -- is it?"));
    EXPECT_EQ(rows(*s, QStringLiteral("select ename from emp where deptno = ? and job = ? order by ename"),
                   {param(ParamType::Integer, Value::number(20LL)), param(ParamType::String, Value::text(QStringLiteral("CLERK")))}),
              QStringList({QStringLiteral("ADAMS"), QStringLiteral("SMITH")}));
}

TEST_F(OracleQuery, ServerErrorsAreTheServersWords)
{
    const auto s = logon();
    const std::pair<const char*, const char*> cases[] = {
        {"select * from no_such_table", "ORA-00942: table or view does not exist"},
        {"selec 1 from dual", "ORA-00900: invalid SQL statement"},
        {"select ename from emp where empno = :1", "ORA-01008: not all variables bound"},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(errorOf([&] { run(*s, QLatin1String(sql)); }), QLatin1String(expected)) << sql;
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from dept")), QStringLiteral("4"));  // still usable
}

TEST_F(OracleQuery, ChangesReportTheirRows)
{
    const auto s = logon();
    EXPECT_EQ(run(*s, QStringLiteral("update emp set sal = sal where deptno = 10")).rowsAffected, 3);
    EXPECT_EQ(run(*s, QStringLiteral("delete from bonus")).rowsAffected, 0);
    EXPECT_EQ(run(*s, QStringLiteral("create table t1 (a number)")).rowsAffected, -1);
    EXPECT_EQ(run(*s, QStringLiteral("insert into t1 values (?)"), {param(ParamType::Integer, Value::number(1LL))}).rowsAffected, 1);
}

TEST_F(OracleQuery, ACursorOutlivesItsSession)
{
    auto s = logon();
    db::ExecResult r = run(*s, QStringLiteral("select ename from emp order by empno"));
    s->close();
    s.reset();
    ASSERT_TRUE(r.cursor);
    int n = 0;
    while (r.cursor->fetch()) ++n;
    EXPECT_EQ(n, 14);
    r.cursor.reset();
    EXPECT_EQ(liveHandles(), 0);
}

TEST_F(OracleQuery, EveryHandleIsFreed)
{
    {
        auto s = logon();
        EXPECT_GT(liveHandles(), 0);
        db::ExecResult half = run(*s, QStringLiteral("select ename from emp"));
        ASSERT_TRUE(half.cursor->fetch());
        errorOf([&] { run(*s, QStringLiteral("select * from no_such_table")); });
        std::vector<db::BoundParam> p{param(ParamType::String, Value::text(QStringLiteral("1"))),
                                      param(ParamType::Number, Value(), ParamDirection::Output)};
        call(*s, QStringLiteral("sirol_standin.number_text"), p);
        errorOf([&] { logon(QStringLiteral("SCOTT"), QStringLiteral("wrong")); });
    }
    EXPECT_EQ(liveHandles(), 0);
}

TEST_F(OracleQuery, TheEndComesOnce)
{
    const auto s = logon();
    db::ExecResult r = run(*s, QStringLiteral("select ename from emp where empno = 7369"));
    ASSERT_TRUE(r.cursor);
    ASSERT_TRUE(r.cursor->fetch());
    EXPECT_EQ(r.cursor->value(0), Value::text(QStringLiteral("SMITH")));
    EXPECT_FALSE(r.cursor->fetch());
    EXPECT_FALSE(r.cursor->fetch());  // and no fetch out of sequence
    db::ExecResult none = run(*s, QStringLiteral("select ename from emp where empno = 0"));
    EXPECT_FALSE(none.cursor->fetch());
    EXPECT_FALSE(none.cursor->fetch());
}

TEST_F(OracleQuery, EveryTypeAServerDescribesIsShown)
{
    const auto s = logon();  // loads the stand-in
    struct Case {
        const char* column;
        const char* value;  // as the demo instance selects it
        int type, size, form;
        const char* typeName;
        const char* shown;
    };
    const Case cases[] = {
        {"RAW_C", "'0a1bff'", 23, 3, 1, nullptr, "0A1BFF"},
        {"LONG_RAW_C", "'00FF'", 24, 0, 1, nullptr, "00FF"},
        {"BLOB_C", "'CAFE'", 113, 4000, 1, nullptr, "CAFE"},
        {"RAW_NULL", "null", 23, 16, 1, nullptr, "<null>"},
        {"ROWID_C", "'AAAR3sAAEAAAACXAAA'", 104, 10, 1, nullptr, "AAAR3sAAEAAAACXAAA"},
        {"UROWID_C", "'*BAMAAJMCwQL+'", 208, 4000, 1, nullptr, "*BAMAAJMCwQL+"},
        {"TS_C", "'17-DEC-80 12.00.00.000000 AM'", 187, 11, 1, nullptr, "17-DEC-80 12.00.00.000000 AM"},
        {"TSTZ_C", "'17-DEC-80 12.00.00.000000000 AM AMERICA/ARGENTINA/COMODRIVADAVIA'", 188, 13, 1, nullptr,
         "17-DEC-80 12.00.00.000000000 AM AMERICA/ARGENTINA/COMODRIVADAVIA"},
        {"TSLTZ_C", "'17-DEC-80 12.00.00.000000 AM'", 232, 11, 1, nullptr, "17-DEC-80 12.00.00.000000 AM"},
        {"IYM_C", "'+02-03'", 189, 5, 1, nullptr, "+02-03"},
        {"IDS_C", "'+01 02:03:04.000000'", 190, 11, 1, nullptr, "+01 02:03:04.000000"},
        {"BF_C", "0.1", 100, 4, 1, nullptr, "0.1"},
        {"BD_C", "2.5", 101, 8, 1, nullptr, "2.5"},
        {"NCHAR_C", "'ab'", 96, 4, 2, nullptr, "ab"},
        {"NVARCHAR_C", "'é'", 1, 20, 2, nullptr, "é"},
        {"NCLOB_C", "'national text'", 112, 4000, 2, nullptr, "national text"},
        {"XML_C", "'<a/>'", 108, 0, 1, "XMLTYPE", "(XMLTYPE)"},
        {"OBJ_C", "'x'", 108, 0, 1, "SDO_GEOMETRY", "(SDO_GEOMETRY)"},
        {"REF_C", "'x'", 110, 0, 1, nullptr, "(REF)"},
        {"BFILE_C", "'x'", 114, 0, 1, nullptr, "(BFILE)"},
        {"CURSOR_C", "'x'", 116, 0, 1, nullptr, "(REF CURSOR)"},
        {"JSON_C", "'{}'", 119, 0, 1, nullptr, "(JSON)"},
        {"VECTOR_C", "'[1,2]'", 127, 0, 1, nullptr, "(VECTOR)"},
        {"TRUE_C", "1", 252, 4, 1, nullptr, "TRUE"},
        {"FALSE_C", "0", 252, 4, 1, nullptr, "FALSE"},
    };
    QStringList select, expected;
    for (const Case& c : cases) {
        describeAs(c.column, c.type, c.size, c.form, c.typeName);
        select << QStringLiteral("%1 as %2").arg(QString::fromUtf8(c.value), QLatin1String(c.column));
        expected << QString::fromUtf8(c.shown);
    }
    const QStringList got = rows(*s, QStringLiteral("select %1 from dual").arg(select.join(QStringLiteral(", "))));
    ASSERT_EQ(got.size(), 1);
    const QStringList cells = got.front().split(u'|');
    ASSERT_EQ(cells.size(), expected.size());
    for (qsizetype i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i], expected[i]) << cases[i].column;
}

TEST_F(OracleQuery, AQueryForUpdateKeepsItsCursor)
{
    const auto s = logon();
    // More rows than come with the execution: the rest need the cursor,
    // which a commit would have closed.
    db::ExecResult r = run(*s, QStringLiteral("select e1.empno from emp e1, emp e2, emp e3 for update"));
    ASSERT_TRUE(r.cursor);
    int n = 0;
    while (r.cursor->fetch()) ++n;
    EXPECT_EQ(n, 2744);
    EXPECT_FALSE(s->inTransaction());
}

TEST_F(OracleQuery, LongTextIsBoundAsAClob)
{
    const auto s = logon();
    const int before = liveHandles();
    const QString text = QStringLiteral("ab").repeated(2500);  // 5000 bytes
    EXPECT_EQ(scalar(*s, QStringLiteral("select length(?) from dual"), {param(ParamType::String, Value::text(text))}),
              QStringLiteral("5000"));
    EXPECT_EQ(scalar(*s, QStringLiteral("select length(?) from dual"),
                     {param(ParamType::String, Value::text(QStringLiteral("x").repeated(4000)))}),
              QStringLiteral("4000"));
    EXPECT_EQ(liveHandles(), before);  // the temporary LOBs are freed
}

TEST_F(OracleQuery, TheSessionKeepsTheClientsDateFormat)
{
    const auto s = logon();
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
    EXPECT_EQ(dateFormat(), QStringLiteral("DD-MON-RR"));
    // a date literal as SQL*Plus reads it with the client's defaults
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from emp where hiredate > '01-JUN-81'")), QStringLiteral("9"));
    run(*s, QStringLiteral("alter session set nls_date_format = 'YYYY-MM-DD'"));
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from emp where hiredate > '1981-06-01'")), QStringLiteral("9"));
}

}  // namespace
}  // namespace sirol::test
