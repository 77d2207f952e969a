// The pieces of the SQL-script and sam formats: value forms, lines, the
// runner's statement, separators and fields, counts and the commit and
// feedback rules.

#include <gtest/gtest.h>

#include "backup/table_formats.h"
#include "support/driver_test.h"

namespace sirol::backup {
namespace {

TEST(ScriptFormat, ValuesLinesAndStatements)
{
    struct Case {
        std::optional<QString> value;
        Tag tag;
        const char* expected;
    };
    const Case values[] = {
        {std::nullopt, Tag::Char, "NULL"},
        {std::nullopt, Tag::Number, "NULL"},
        {std::nullopt, Tag::Date, "NULL"},
        {QString(), Tag::Char, "NULL"},
        {"   ", Tag::Char, "'   '"},
        {"O'Brien", Tag::Char, "'O''Brien'"},
        {"a;b", Tag::Char, "'a;b'"},
        {"-12.5", Tag::Number, "-12.5"},
        {"12345678901234567890123", Tag::Number, "12345678901234567890123"},
        {"01/02/2024 09:05:07", Tag::Date, "TO_DATE('01/02/2024 09:05:07', 'MM/DD/YYYY HH24:MI:SS')"},
        {"a\r\nb", Tag::Char, "'a'||CHR(13)||CHR(10)||'b'"},
        {"\nit's", Tag::Char, "CHR(10)||'it''s'"},
    };
    for (const Case& c : values) EXPECT_EQ(scriptValue(c.value, c.tag), QString::fromUtf8(c.expected)) << c.expected;

    EXPECT_EQ(scriptLine("", "EMP", {}, {"1", "'A'"}), "INSERT INTO EMP VALUES (1, 'A');");
    EXPECT_EQ(scriptLine("SCOTT", "EMP", {}, {"1"}), "INSERT INTO SCOTT.EMP VALUES (1);");
    EXPECT_EQ(scriptLine("", "EMP", {"EMPNO", "Odd name"}, {"1", "2"}), "INSERT INTO EMP (EMPNO, \"Odd name\") VALUES (1, 2);");
    EXPECT_THROW(scriptLine("", "A\"B", {}, {"1"}), Error);

    EXPECT_EQ(selectItem("HIREDATE", Tag::Date, kScriptDateMask), "TO_CHAR(HIREDATE,'MM/DD/YYYY HH24:MI:SS')");
    EXPECT_EQ(rowQuery({"A", "B"}, "SCOTT", "EMP", ""), "SELECT A, B FROM SCOTT.EMP");
    EXPECT_EQ(rowQuery({"A"}, "SCOTT", "EMP", "DEPTNO = 10"), "SELECT A FROM SCOTT.EMP WHERE DEPTNO = 10");

    EXPECT_EQ(runnerStatement("COMMIT;"), "COMMIT");
    EXPECT_EQ(runnerStatement("COMMIT;  "), "COMMIT  ");
    EXPECT_EQ(runnerStatement("INSERT INTO T VALUES ('a;b');"), "INSERT INTO T VALUES ('a;b')");
    EXPECT_EQ(runnerStatement("INSERT INTO T VALUES ('a;b')"), "INSERT INTO T VALUES ('a;b')");
    EXPECT_EQ(runnerStatement(""), "");

    EXPECT_EQ(classify("DATE", true), Tag::Date);
    EXPECT_EQ(classify("NUMBER", true), Tag::Number);
    EXPECT_EQ(classify("NUMBER", false), Tag::Char);
    EXPECT_EQ(classify("VARCHAR2", true), Tag::Char);
}

TEST(SamFormat, SeparatorsAndFields)
{
    EXPECT_EQ(separatorOf("semicolon {;}"), ";");
    EXPECT_EQ(separatorOf("comma {,}"), ",");
    EXPECT_EQ(separatorOf("colon {:}"), ":");
    EXPECT_EQ(separatorOf("Comma {,}"), "Comma {,}");
    EXPECT_EQ(separatorOf("|"), "|");
    EXPECT_EQ(separatorOf(""), "");
    EXPECT_EQ(splitFields("a|||b", "||"), QStringList({"a", "|b"}));
    EXPECT_EQ(splitFields(";a;", ";"), QStringList({"", "a", ""}));
    EXPECT_EQ(splitFields("abc", ""), QStringList({"abc"}));
    EXPECT_EQ(splitFields("", ";"), QStringList({""}));
}

TEST(TableFormats, CountsAndRules)
{
    EXPECT_EQ(parseCount("100"), 100);
    EXPECT_EQ(parseCount("0"), 0);
    for (const char* bad : {"", "1a", " 1", "-1", "99999999999999999999"}) EXPECT_FALSE(parseCount(bad)) << bad;

    std::vector<long long> commits, dots;
    for (long long n = 1; n <= 200; ++n)
        if (commitDue(n, 100)) commits.push_back(n);
    EXPECT_EQ(commits, (std::vector<long long>{100, 200}));
    for (long long n = 1; n <= 25; ++n)
        if (feedbackDue(n, 10)) dots.push_back(n);
    EXPECT_EQ(dots, (std::vector<long long>{9, 19}));
    EXPECT_TRUE(feedbackDue(1, 1));
    EXPECT_FALSE(feedbackDue(9, 0));
    EXPECT_FALSE(commitDue(100, 0));
}

}  // namespace
}  // namespace sirol::backup
