// The SQL tool's rules that need no window: statement classes, captions,
// column widths, plan node texts, file encodings and the layout figures.
#include <gtest/gtest.h>

#include "sqltool/plan_layout.h"
#include "sqltool/plan_tree.h"
#include "sqltool/runner_logic.h"
#include "sqltool/sql_files.h"

using namespace sirol::sqltool;

TEST(SqlToolClassify, QueriesStatementsAndDataChanges)
{
    struct Case {
        const char* text;
        bool query, change;
    } cases[] = {
        {"select * from dual", true, false},
        {"SELECT*FROM DUAL", false, false},
        {"SELECT\nx from dual", false, false},
        {"INSERT INTO t SELECT * FROM u", false, true},
        {"update t set a=(select 1 from dual)", true, true},
        {"delete\nfrom t", false, true},
        {"insert\tinto t values (1)", false, true},
        {"create table t (a number)", false, false},
        {"begin null; end;", false, false},
        {"select updated from t", true, false},
        // Run as a query, only the statement's own first word makes a data change.
        {"-- update t\nselect 1 from dual", true, false},
        {"select ename as last_update from emp", true, false},
        {"select 'delete from x' from dual", true, false},
        {"/* keep */ ( update t set a = (select 1 from dual))", true, true},
        {"  --note\n  DELETE from t where a in (select 1 from dual)", true, true},
        {"merge into t using (select 1 x from dual) s on (t.a = s.x) when matched then update set b = 1", true, true},
        {"updated_rows (select 1 from dual)", true, false},
        // Run as a statement, the word anywhere still counts.
        {"comment on table t is 'update here'", false, true},
    };
    for (const Case& c : cases) {
        const Classification got = classify(QString::fromUtf8(c.text));
        EXPECT_EQ(got.is_query, c.query) << c.text;
        EXPECT_EQ(got.is_data_change, c.change) << c.text;
    }
}

TEST(SqlToolRunner, ColumnWidths)
{
    EXPECT_EQ(column_width_twips(QStringLiteral("ENAME")), 1300);
    EXPECT_EQ(column_width_twips(QStringLiteral("DEPTNO")), 1300);
    EXPECT_EQ(column_width_twips(QStringLiteral("COMMENT")), 910);
    EXPECT_EQ(column_width_twips(QStringLiteral("HIREDATE")), 1040);
    EXPECT_EQ(column_width_twips(QStringLiteral("ABCDEFGHIJKL")), 1560);
    EXPECT_EQ(column_width_twips(QString()), 1300);
}

TEST(SqlToolRunner, RunCaptions)
{
    struct Case {
        long long ms;
        const char* caption;
    } cases[] = {
        {0, "Result Data [ 0 sec ]"},     {5, "Result Data [ 0 sec ]"},      {15, "Result Data [ 0.02 sec ]"},
        {50, "Result Data [ 0.05 sec ]"}, {1200, "Result Data [ 1.2 sec ]"}, {1225, "Result Data [ 1.22 sec ]"},
        {1235, "Result Data [ 1.24 sec ]"}, {3000, "Result Data [ 3 sec ]"}, {61009, "Result Data [ 61.01 sec ]"},
    };
    for (const Case& c : cases) EXPECT_EQ(run_caption(c.ms), QString::fromUtf8(c.caption)) << c.ms;
    EXPECT_EQ(run_caption(1200, QStringLiteral(",")), QStringLiteral("Result Data [ 1,2 sec ]"));
}

TEST(SqlToolRunner, RowLimit)
{
    EXPECT_EQ(parse_row_limit(QStringLiteral("100")), 100);
    EXPECT_EQ(parse_row_limit(QStringLiteral("0")), 0);
    EXPECT_EQ(parse_row_limit(QStringLiteral(" 7 ")), 7);
    for (const char* bad : {"", "12.5", "-1", "abc", "99999999999"})
        EXPECT_FALSE(parse_row_limit(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(SqlToolPlan, NodeTextsImagesAndColour)
{
    struct Case {
        PlanRow row;
        bool first;
        const char* text;
        int image;
        bool red;
    } cases[] = {
        {{"SELECT STATEMENT", "", "", "", "CHOOSE", "0", "", "5", "14", "518"}, true, "SELECT STATEMENT  Hint=CHOOSE", 1, false},
        {{"TABLE ACCESS", "FULL", "AB", "T1", "", "1", "0", "2", "14", "518"}, false,
         "TABLE ACCESS FULL [AB.T1] (Cost=2 Card=14 Bytes=518)", 2, true},
        {{"TABLE ACCESS", "FULL", "AB", "T1", "", "0", "", "2", "", ""}, true, "TABLE ACCESS FULL [AB.T1]", 1, false},
        {{"TABLE ACCESS", "BY INDEX ROWID", "AB", "T1", "", "1", "0", "3", "1", ""}, false,
         "TABLE ACCESS BY INDEX ROWID [AB.T1] (Cost=3 Card=1)", 2, false},
        {{"INDEX", "UNIQUE SCAN", "AB", "PK", "ANALYZED", "2", "1", "", "", ""}, false,
         "INDEX UNIQUE SCAN [AB.PK] Hint=ANALYZED", 3, false},
        {{"SORT", "ORDER BY", "", "", "", "1", "0", "", "1", ""}, false, "SORT ORDER BY Card=1", 4, false},
        {{"NESTED LOOPS", "", "", "", "", "1", "0", "", "", "20"}, false, "NESTED LOOPS  Bytes=20)", 1, false},
        {{"VIEW", "", "", "V1", "", "1", "0", "", "", ""}, false, "VIEW .V1]", 1, false},
        {{"index", "FULL SCAN", "", "", "", "1", "0", "", "", ""}, false, "index FULL SCAN", 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plan_node_text(c.row, c.first), QString::fromUtf8(c.text));
        EXPECT_EQ(plan_node_image(c.row, c.first), c.image) << c.text;
        EXPECT_EQ(plan_node_red(c.row, c.first), c.red) << c.text;
    }
    EXPECT_EQ(plan_node_key(QStringLiteral("0")), QStringLiteral("0Tree"));
    EXPECT_EQ(explain_statement(QStringLiteral("select 1 from dual")), QStringLiteral("Explain plan for\nselect 1 from dual"));
}

TEST(SqlToolFiles, SqlFileEncoding)
{
    struct Case {
        const char* editor;
        const char* file;
    } cases[] = {
        {"select 1 from dual", "select 1 from dual\r\n"},
        {"select 1 from dual\n", "select 1 from dual\r\n\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"", "\r\n"},
        {"조회\n", "\xEC\xA1\xB0\xED\x9A\x8C\r\n\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(sql_file_bytes(QString::fromUtf8(c.editor)), QByteArray(c.file)) << c.editor;
}

TEST(SqlToolFiles, SqlFileReading)
{
    struct Case {
        const char* file;
        const char* editor;
    } cases[] = {
        {"select 1 from dual\r\n", "select 1 from dual\n"},
        {"a\r\nb", "a\nb\n"},
        {"a\rb\r", "a\nb\n"},
        {"a\nb\n", "a\nb\n\n"},
        {"\r\n\r\n", "\n\n"},
        {"", ""},
        {"\xEF\xBB\xBFx\r\n", "x\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sql_text_from_file(QByteArray(c.file)), QString::fromUtf8(c.editor)) << c.file;
}

TEST(SqlToolFiles, FilesInTheKoreanCodePageKeepTheirText)
{
    const QByteArray cp949("\xC7\xD1\xB1\xDB\r\n");  // "한글"
    EXPECT_EQ(sql_file_encoding(cp949), QByteArray("CP949"));
    EXPECT_EQ(sql_text_from_file(cp949), QString::fromUtf8("한글\n"));
    EXPECT_EQ(sql_file_bytes(QString::fromUtf8("한글"), sql_file_encoding(cp949)), cp949);

    const QByteArray utf8("\xED\x95\x9C\r\n");
    EXPECT_EQ(sql_file_encoding(utf8), QByteArray("UTF-8"));
    // A character the code page lacks: the file is saved as UTF-8, nothing lost.
    EXPECT_EQ(sql_file_bytes(QString::fromUtf8("한😀"), "CP949"), QByteArray("\xED\x95\x9C\xF0\x9F\x98\x80\r\n"));
}

TEST(SqlToolFiles, ResultFileAndPresets)
{
    EXPECT_EQ(result_file_bytes({{"A", "100"}, {"B", "200"}}), QByteArray("A;100\r\nB;200\r\n"));
    EXPECT_EQ(result_file_bytes({{"a;b", ""}}), QByteArray("a;b;\r\n"));
    EXPECT_EQ(result_file_bytes({{""}}), QByteArray("\r\n"));
    EXPECT_EQ(result_file_bytes({}), QByteArray());
    EXPECT_EQ(file_preset(2), QStringLiteral("SQL 3"));
    EXPECT_EQ(file_preset(9), QStringLiteral("SQL 10"));
    EXPECT_EQ(QString::fromUtf8(kSqlFilter), QStringLiteral("SQL File (*.sql)|*.sql|모든파일(*.*)|*.*"));
    EXPECT_EQ(QString::fromUtf8(kResultFilter), QStringLiteral("SQL File (*.txt)|*.txt|모든파일(*.*)|*.*"));
}

TEST(SqlToolLayout, FirstPassGivesEveryTabItsDesignSplit)
{
    PlanLayout l = design_layout();
    form_resize(l, 15000, 10000);
    EXPECT_EQ(l.TV.height, 10000 - 400 - 360);
    EXPECT_EQ(l.SSTab1.height, 9240);
    EXPECT_EQ(l.SSTab1.left, 4040);
    EXPECT_EQ(l.SSTab1.width, 15000 - 200 - 4040);
    for (const TabLayout& t : l.tabs) {
        EXPECT_EQ(t.richtxt.height, 4400);
        EXPECT_EQ(t.richtxt.width, 10760 - 100);
        EXPECT_EQ(t.SSTab2.top, 4880);
        EXPECT_EQ(t.SSTab2.top + t.SSTab2.height, 9240 - 50);
        EXPECT_EQ(t.msh.height, t.SSTab2.height - 70 - 350);
        EXPECT_EQ(t.TreeView.height, t.msh.height);
        EXPECT_EQ(t.msh.width, t.SSTab2.width - 100);
        EXPECT_EQ(t.imgSplitterw.width, 10760);
    }
    EXPECT_EQ(l.imgSplitter.height, 10000);
}

TEST(SqlToolLayout, TabSplitSurvivesResize)
{
    PlanLayout l = design_layout();
    form_resize(l, 15000, 10000);
    h_size_controls(l, 2, 3000);
    form_resize(l, 12000, 8000);
    for (int i = 0; i < kTabCount; ++i) {
        const TabLayout& t = l.tabs[static_cast<size_t>(i)];
        const int split = i == 2 ? 3000 : 4680;
        EXPECT_EQ(t.imgSplitterw.top, split);
        EXPECT_EQ(t.richtxt.height, split - 280);
        EXPECT_EQ(t.SSTab2.top, split + 200);
        EXPECT_EQ(t.SSTab2.height, 8000 - 400 - 360 - (split + 200) - 50);
        EXPECT_EQ(t.richtxt.width, 12000 - 200 - 4040 - 100);
    }
}

TEST(SqlToolLayout, VerticalSplitClampsAndButtonRow)
{
    PlanLayout l = design_layout();
    form_resize(l, 15000, 10000);
    size_controls(l, 700, 15000);
    EXPECT_EQ(l.TV.width, 1500);
    EXPECT_EQ(l.cmschema.width, 1500);
    EXPECT_EQ(l.SSTab1.left, 1700);
    EXPECT_EQ(l.row[cmd_open].left, 1700);
    EXPECT_EQ(l.row[cmd_store].left, 2060);
    EXPECT_EQ(l.row[cmd_output].left, 2420);
    EXPECT_EQ(l.row[cmd_commit].left, 2900);
    EXPECT_EQ(l.row[cmd_rollback].left, 3260);
    EXPECT_EQ(l.row[cmddata].left, 3740);
    EXPECT_EQ(l.row[cmdplan].left, 4100);
    EXPECT_EQ(l.row[Label1].left, 4580);
    EXPECT_EQ(l.row[txt_limit].left, 6260);
    size_controls(l, 14000, 15000);
    EXPECT_EQ(l.TV.width, 13500);
    size_controls(l, 2000, 2800);  // narrower than 3000: the upper bound wins
    EXPECT_EQ(l.TV.width, 1300);
}

TEST(SqlToolLayout, DragBars)
{
    struct Case {
        int image, mouse, size, vertical, horizontal;
    } cases[] = {
        {3840, -3500, 15000, 500, 600},  {3840, -3300, 15000, 540, 540},
        {3840, 200, 15000, 4040, 4040},  {3840, 12000, 15000, 14500, 13500},
        {3840, -3341, 15000, 500, 600},  {0, 499, 10000, 500, 600},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vertical_bar_left(c.image, c.mouse, c.size), c.vertical) << c.mouse;
        EXPECT_EQ(horizontal_bar_top(c.image, c.mouse, c.size), c.horizontal) << c.mouse;
    }
    EXPECT_EQ(bar_thickness(150), 75);
    EXPECT_EQ(bar_thickness(165), 82);
    EXPECT_EQ(bar_thickness(170.4), 85);
}

TEST(SqlToolLayout, OpeningHeights)
{
    PlanLayout l = design_layout();
    opening_layout(l, 9000);
    const int strip = 9000 - 400 - 360;
    EXPECT_EQ(l.SSTab1.height, strip);
    for (const TabLayout& t : l.tabs) {
        EXPECT_EQ(t.richtxt.height, 6345);  // 77% of 8240, rounded
        EXPECT_EQ(t.SSTab2.top, 6345 + 480);
        EXPECT_EQ(t.SSTab2.top + t.SSTab2.height, strip - 50);
    }
}
