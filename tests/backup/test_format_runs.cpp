// The SQL-script and sam runs on the demo instance (and over the Oracle
// driver): round trips, refusals that leave nothing behind, failures at a line.

#include <QFile>
#include <QFileInfo>

#include "backup/format_runs.h"
#include "backup_fixture.h"
#include "common/error.h"
#include "common/text_file.h"

namespace sirol::test {
namespace {

using backup::RunLog;
using backup::TableChoice;

class FormatRuns : public BackupWindowTest {
protected:
    void SetUp() override
    {
        BackupWindowTest::SetUp();
        openSession(shell::Tool::Backup);
        conn().execute("CREATE TABLE RT (ID NUMBER(5), NAME VARCHAR2(40), CODE CHAR(5), BIG NUMBER(38), RATE NUMBER(10,4), "
                       "AT_TIME DATE)");
        conn().execute("INSERT INTO RT VALUES (1, 'O''Brien; a|b', 'AB', 1234567890123456789, -12.5, "
                       "TO_DATE('2024-01-02 09:05:07', 'YYYY-MM-DD HH24:MI:SS'))");
        conn().execute("INSERT INTO RT VALUES (2, NULL, NULL, NULL, NULL, NULL)");
        conn().execute("INSERT INTO RT VALUES (3, 'two' || CHR(13) || CHR(10) || 'lines', 'XYZ', 0, 0.0001, "
                       "TO_DATE('1999-12-31 23:59:59', 'YYYY-MM-DD HH24:MI:SS'))");
    }
    db::Connection& conn() { return *shell::state().session(shell::Tool::Backup).conn; }
    QStringList snapshot(const QString& where = "1 = 1")
    {
        QStringList out;
        db::Recordset rs;
        rs.open("SELECT ID, NAME, CODE, BIG, RATE, TO_CHAR(AT_TIME, 'YYYY-MM-DD HH24:MI:SS') FROM RT WHERE " + where
                    + " ORDER BY ID",
                conn());
        while (!rs.eof()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i) cells << (rs.value(i).isNull() ? "<null>" : rs.value(i).toString());
            out << cells.join('|');
            rs.moveNext();
        }
        return out;
    }
    TableChoice choice(const QStringList& columns = {"ID", "NAME", "CODE", "BIG", "RATE", "AT_TIME"})
    {
        TableChoice c;
        c.schema = "SCOTT";
        c.table = "RT";
        c.columns = columns;
        c.allColumns = columns.size() == 6;
        c.file = folder_.file("rt.out");
        c.feedback = "1";
        c.commit = "2";
        return c;
    }
    RunLog log() { return RunLog([this](const QString& t) { text_ += t; }); }

    QString text_;
};

TEST_F(FormatRuns, ScriptRoundTripsEveryValueAndASubsetOfColumns)
{
    const QStringList before = snapshot();
    {
        RunLog l = log();
        backup::exportSqlScript(conn(), choice(), {}, l);
    }
    const QStringList lines = readTextLines(folder_.file("rt.out"));
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    // CHAR(5) values come back blank-padded, and are written so.
    EXPECT_EQ(lines[0], "INSERT INTO RT VALUES (1, 'O''Brien; a|b', 'AB   ', 1234567890123456789, -12.5, "
                        "TO_DATE('01/02/2024 09:05:07', 'MM/DD/YYYY HH24:MI:SS'));");
    EXPECT_EQ(lines[1], "INSERT INTO RT VALUES (2, NULL, NULL, NULL, NULL, NULL);");
    EXPECT_EQ(lines[2], "COMMIT;");
    EXPECT_TRUE(lines[3].startsWith("INSERT INTO RT VALUES (3, 'two'||CHR(13)||CHR(10)||'lines', "));
    EXPECT_EQ(lines[4], "COMMIT;");
    EXPECT_TRUE(text_.startsWith("Backup : Production on "));
    EXPECT_TRUE(text_.contains("\n\nExport Table Name : RT\n\n . . .\n\nTotal 3 Rows Export.\n\n수행시간 ")) << text_.toStdString();

    conn().execute("DELETE FROM RT");
    text_.clear();
    {
        RunLog l = log();
        backup::runSqlScript(conn(), folder_.file("rt.out"), l);
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(text_.startsWith("Recovery : Production on "));
    EXPECT_TRUE(text_.contains("수행시간 "));

    // Two columns of three rows: the lines name them, so they run back.
    {
        RunLog l = log();
        backup::exportSqlScript(conn(), choice({"ID", "NAME"}), {true}, l);
    }
    EXPECT_TRUE(readTextLines(folder_.file("rt.out")).front().startsWith("INSERT INTO SCOTT.RT (ID, NAME) VALUES (1, "));
    conn().execute("DELETE FROM RT");
    {
        RunLog l = log();
        backup::runSqlScript(conn(), folder_.file("rt.out"), l);
    }
    EXPECT_EQ(snapshot("ID = 1"), QStringList{"1|O'Brien; a|b|<null>|<null>|<null>|<null>"});
}

TEST_F(FormatRuns, SamRoundTripsAndRefusesWhatItCannotKeep)
{
    const QStringList before = snapshot("ID < 3");
    TableChoice c = choice();
    c.filter = "ID < 3";
    backup::SamOptions o{"~", true};
    {
        RunLog l = log();
        backup::exportSamFile(conn(), c, o, l);
    }
    const QStringList lines = readTextLines(c.file);
    EXPECT_EQ(lines, QStringList({"ID~NAME~CODE~BIG~RATE~AT_TIME", "1~O'Brien; a|b~AB   ~1234567890123456789~-12.5~20240102090507",
                                  "2~~~~~"}));
    conn().execute("DELETE FROM RT");
    text_.clear();
    {
        RunLog l = log();
        backup::importSamFile(conn(), c, o, l);
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(text_.contains("The first line holds the column names and is not loaded."));

    // A separator or a line break in a value: refused, and the earlier file stays.
    const QStringList kept = readTextLines(c.file);
    conn().execute("INSERT INTO RT VALUES (3, 'two' || CHR(10) || 'lines', NULL, NULL, NULL, NULL)");
    for (const char* sep : {"semicolon {;}", "~"}) {
        c.filter = QString::fromLatin1(sep) == "~" ? "ID = 3" : "ID = 1";
        RunLog l = log();
        try {
            backup::exportSamFile(conn(), c, {sep, false}, l);
            ADD_FAILURE() << "not refused with " << sep;
        } catch (const Error& e) {
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("Row 1, column NAME holds the field separator or a line break")))
                << e.description().toStdString();
        }
        EXPECT_EQ(readTextLines(c.file), kept);
    }
    // An empty separator parts no columns.
    RunLog l = log();
    EXPECT_THROW(backup::exportSamFile(conn(), c, {"", false}, l), Error);
}

TEST_F(FormatRuns, LongNumbersAndPaddedCharsComeBackDigitForDigit)
{
    conn().execute("CREATE TABLE LN (ID NUMBER(3), BIG NUMBER(38), FRAC NUMBER, SCALED NUMBER(20,10), CODE CHAR(4), NCODE NCHAR(2))");
    conn().execute("INSERT INTO LN VALUES (1, 12345678901234567890123456789, 0.1234567890123456789, -1234567890.1234567891, 'a', 'x')");
    conn().execute("INSERT INTO LN VALUES (2, -99999999999999999999999999999999999999, -0.00000000001234567890123456789, 0.5, ' ', "
                   "NULL)");
    auto table = [this] {
        QStringList out;
        db::Recordset rs;
        rs.open("SELECT ID, BIG, FRAC, SCALED, '[' || CODE || ']', NCODE FROM LN ORDER BY ID", conn());
        for (; !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i) cells << (rs.value(i).isNull() ? "<null>" : rs.value(i).toString());
            out << cells.join('|');
        }
        return out;
    };
    const QStringList before = table();
    ASSERT_EQ(before, QStringList({"1|12345678901234567890123456789|0.1234567890123456789|-1234567890.1234567891|[a   ]|x ",
                                   "2|-99999999999999999999999999999999999999|-0.00000000001234567890123456789|0.5|[    ]|<null>"}));
    TableChoice c = choice({"ID", "BIG", "FRAC", "SCALED", "CODE", "NCODE"});
    c.table = "LN";
    {
        RunLog l = log();
        backup::exportSqlScript(conn(), c, {}, l);
    }
    EXPECT_EQ(readTextLines(c.file),
              QStringList({"INSERT INTO LN VALUES (1, 12345678901234567890123456789, 0.1234567890123456789, -1234567890.1234567891, "
                           "'a   ', 'x ');",
                           "INSERT INTO LN VALUES (2, -99999999999999999999999999999999999999, -0.00000000001234567890123456789, 0.5, "
                           "'    ', NULL);",
                           "COMMIT;", "COMMIT;"}));
    conn().execute("DELETE FROM LN");
    {
        RunLog l = log();
        backup::runSqlScript(conn(), c.file, l);
    }
    EXPECT_EQ(table(), before);

    {
        RunLog l = log();
        backup::exportSamFile(conn(), c, {"~", false}, l);
    }
    EXPECT_EQ(readTextLines(c.file),
              QStringList({"1~12345678901234567890123456789~0.1234567890123456789~-1234567890.1234567891~a   ~x ",
                           "2~-99999999999999999999999999999999999999~-0.00000000001234567890123456789~0.5~    ~"}));
    conn().execute("DELETE FROM LN");
    {
        RunLog l = log();
        backup::importSamFile(conn(), c, {"~", false}, l);
    }
    EXPECT_EQ(table(), before);
}

TEST_F(FormatRuns, AFailureAtALineKeepsWhatCameBeforeAndWritesNoElapsedLine)
{
    conn().execute("DELETE FROM RT");
    writeTextLines(folder_.file("bad.txt"), {"1;a", "2;b", "3;c", "x;d", "5;e"});
    TableChoice c = choice({"ID", "NAME"});
    c.file = folder_.file("bad.txt");
    c.commit = "100";
    {
        RunLog l = log();
        EXPECT_THROW(backup::importSamFile(conn(), c, {"semicolon {;}", false}, l), db::DbError);
    }
    EXPECT_EQ(snapshot().size(), 3) << "lines 1 to 3 stay loaded";
    EXPECT_FALSE(text_.contains("수행시간"));
    EXPECT_TRUE(text_.contains(" . . ."));

    conn().execute("DELETE FROM RT");
    text_.clear();
    writeTextLines(folder_.file("bad.sql"), {"INSERT INTO RT (ID) VALUES (1);", "INSERT INTO RT (ID) VALUES (2);",
                                             "INSERT INTO NOPE VALUES (3);", "INSERT INTO RT (ID) VALUES (4);"});
    {
        RunLog l = log();
        EXPECT_THROW(backup::runSqlScript(conn(), folder_.file("bad.sql"), l), db::DbError);
    }
    EXPECT_EQ(snapshot().size(), 2);
    EXPECT_FALSE(text_.contains("수행시간"));

    // Fewer fields than columns stops the load at that line.
    writeTextLines(folder_.file("short.txt"), {"7;g", "8"});
    c.file = folder_.file("short.txt");
    RunLog l = log();
    try {
        backup::importSamFile(conn(), c, {"semicolon {;}", false}, l);
        ADD_FAILURE() << "a short line loaded";
    } catch (const Error& e) {
        EXPECT_EQ(e.description(), "Line 2 has 1 fields for 2 columns.");
    }
    EXPECT_EQ(snapshot("ID = 7").size(), 1);
}

}  // namespace
}  // namespace sirol::test
