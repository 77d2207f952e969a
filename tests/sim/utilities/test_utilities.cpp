// The demo instance's export and import programs, run in-process on a fresh
// instance: what they write, load and refuse, and their log.

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/text_file.h"
#include "sim/sim_fixture.h"
#include "sim/utilities/dump_file.h"
#include "sim/utilities/programs.h"

namespace sirol::test {
namespace {

using sim::utilities::runExport;
using sim::utilities::runImport;

class DemoUtilities : public SimTest {
protected:
    void SetUp() override { logon();  // creates the instance
    }
    QString file(const QString& name) const { return temp.path() + u'/' + name; }
    QString log(const QString& name) const { return readTextLines(file(name)).join(u'\n'); }
    int exp(const QStringList& args) { return runExport(args, folder); }
    int imp(const QStringList& args) { return runImport(args, folder); }
    static bool hasLine(const QString& text, const QString& pattern)
    {
        return QRegularExpression(QStringLiteral("(^|\\n)") + pattern + QStringLiteral("($|\\n)")).match(text).hasMatch();
    }
};

TEST_F(DemoUtilities, ExportDropImportGivesBackRowsIndexesAndConstraints)
{
    ASSERT_EQ(exp({"scott/tiger@demo", "OWNER=(SCOTT)", "FILE=" + file("s.dmp"), "LOG=" + file("exp.log")}), 0);
    const QString e = log("exp.log");
    EXPECT_TRUE(e.startsWith("\nExport: Release ")) << e.toStdString();
    EXPECT_TRUE(hasLine(e, "About to export specified users \\.\\.\\."));
    EXPECT_TRUE(hasLine(e, "\\. \\. exporting table +EMP +14 rows exported"));
    EXPECT_TRUE(hasLine(e, "\\. \\. exporting table +BONUS +0 rows exported"));
    EXPECT_TRUE(hasLine(e, "Export terminated successfully without warnings\\."));

    auto s = logon();
    run(*s, "DROP TABLE EMP");
    ASSERT_EQ(imp({"PARFILE=" + [&] {
                       writeTextFile(file("imp.par"), "# import back\nUSERID=\"scott/tiger@demo\"\nFILE='" + file("s.dmp")
                                                          + "'\nFROMUSER=(SCOTT) LOG='" + file("imp.log") + "'\n");
                       return file("imp.par");
                   }()}),
              0);
    const QString i = log("imp.log");
    EXPECT_TRUE(hasLine(i, "\\. \\. importing table +\"EMP\" +14 rows imported")) << i.toStdString();
    for (const char* existing : {"BONUS", "DEPT", "SALGRADE"})
        EXPECT_TRUE(i.contains(QStringLiteral(" \"CREATE TABLE \"%1\" (").arg(existing))) << existing;
    EXPECT_EQ(i.count("IMP-00015: following statement failed because the object already exists:"), 3);
    EXPECT_TRUE(hasLine(i, "Import terminated successfully with warnings\\."));
    EXPECT_EQ(scalar(*s, "select count(*) from emp"), "14");
    EXPECT_EQ(scalar(*s, "select ename || ' ' || to_char(hiredate, 'YYYY-MM-DD') || ' ' || sal from emp where empno = 7499"),
              "ALLEN 1981-02-20 1600");
    EXPECT_EQ(rows(*s, "select index_name from all_indexes where table_name = 'EMP' order by 1"),
              QStringList({"EMP_DEPTNO_IX", "PK_EMP"}));
    EXPECT_EQ(errorOf(*s, "insert into emp (empno) values (7499)"), "ORA-00001: unique constraint (SCOTT.PK_EMP) violated");
}

TEST_F(DemoUtilities, OptionsChooseWhatIsWrittenAndLoaded)
{
    ASSERT_EQ(exp({"system/manager", "OWNER=HR", "FILE=" + file("hr.dmp"), "ROWS=Y"}), 0);
    struct Case {
        QStringList options;
        const char* rowCount;
        QStringList indexes;
    };
    const Case cases[] = {
        {{"FROMUSER=HR", "TOUSER=SCOTT"}, "600", {"EMP_EMAIL_UK", "EMP_EMP_ID_PK", "EMP_JOB_IX", "EMP_NAME_IX"}},
        {{"FROMUSER=HR", "TOUSER=SCOTT", "ROWS=N"}, "0", {"EMP_EMAIL_UK", "EMP_EMP_ID_PK", "EMP_JOB_IX", "EMP_NAME_IX"}},
        {{"FROMUSER=HR", "TOUSER=SCOTT", "INDEXES=N"}, "600", {"EMP_EMAIL_UK", "EMP_EMP_ID_PK"}},
        {{"FROMUSER=HR", "TOUSER=SCOTT", "CONSTRAINTS=N", "INDEXES=N"}, "600", {}},
        {{"FROMUSER=HR", "TOUSER=SCOTT", "TABLES=(EMPLOYEES)", "COMMIT=Y", "BUFFER=100", "FEEDBACK=10"}, "600",
         {"EMP_EMAIL_UK", "EMP_EMP_ID_PK", "EMP_JOB_IX", "EMP_NAME_IX"}},
    };
    auto dba = logon("SYSTEM", "manager");
    for (const Case& c : cases) {
        for (const char* t : {"EMPLOYEES", "JOBS", "REGIONS"})
            if (scalar(*dba, QStringLiteral("select count(*) from all_tables where owner = 'SCOTT' and table_name = '%1'").arg(t)) == "1")
                run(*dba, QStringLiteral("DROP TABLE SCOTT.%1").arg(t));
        ASSERT_EQ(imp(QStringList{"system/manager", "FILE=" + file("hr.dmp")} + c.options), 0) << c.options.join(' ').toStdString();
        EXPECT_EQ(scalar(*dba, "select count(*) from scott.employees"), c.rowCount) << c.options.join(' ').toStdString();
        EXPECT_EQ(rows(*dba, "select index_name from all_indexes where owner = 'SCOTT' and table_name = 'EMPLOYEES' order by 1"),
                  c.indexes)
            << c.options.join(' ').toStdString();
    }
    EXPECT_EQ(scalar(*dba, "select count(*) from all_tables where owner = 'SCOTT' and table_name = 'JOBS'"), "0")
        << "TABLES= takes only the named table";
    // IGNORE=Y loads into the existing table; rows that break its key are rejected one by one.
    ASSERT_EQ(imp({"system/manager", "FILE=" + file("hr.dmp"), "FROMUSER=HR", "TOUSER=SCOTT", "IGNORE=Y", "LOG=" + file("i.log")}), 0);
    EXPECT_EQ(scalar(*dba, "select count(*) from scott.employees"), "600");
    EXPECT_TRUE(log("i.log").contains("IMP-00019: row rejected due to ORACLE error 1"));
    EXPECT_TRUE(hasLine(log("i.log"), "\\. \\. importing table +\"EMPLOYEES\" +0 rows imported"));
}

TEST_F(DemoUtilities, GrantsGoWithTheirTablesUnlessLeftOut)
{
    ASSERT_EQ(exp({"hr/hr", "FILE=" + file("hr.dmp")}), 0);
    ASSERT_EQ(exp({"hr/hr", "FILE=" + file("nogrants.dmp"), "GRANTS=N"}), 0);
    auto hr = logon("HR", "hr");
    auto scott = logon();
    const QString granted = "select privilege from all_tab_privs where table_schema = 'HR' and table_name = 'JOBS' "
                            "and grantee = 'SCOTT' order by 1";
    const QStringList seeded = rows(*hr, granted);
    ASSERT_EQ(seeded, QStringList({"INSERT", "SELECT"}));
    for (const auto& [dump, expected] : {std::pair{QString("hr.dmp"), seeded}, std::pair{QString("nogrants.dmp"), QStringList()}}) {
        run(*hr, "REVOKE SELECT, INSERT ON JOBS FROM SCOTT");
        run(*hr, "DROP TABLE JOBS");
        ASSERT_EQ(imp({"hr/hr", "FILE=" + file(dump), "FROMUSER=HR", "TABLES=(JOBS)"}), 0) << dump.toStdString();
        EXPECT_EQ(rows(*hr, granted), expected) << dump.toStdString();
    }
}

TEST_F(DemoUtilities, ARunStartsWithItsParametersHelpAndLog)
{
    struct Case {
        bool exporting;
        QStringList args;
        int status;
        const char* line;
    };
    const QString unwritable = file("no such folder/r.log");
    const Case cases[] = {
        {true, {"scott/tiger", "FOO=Y"}, 1, "EXP-00019: failed to process parameters, type 'EXP HELP=Y' for help"},
        {false, {"scott/tiger", "FOO=Y"}, 1, "IMP-00022: failed to process parameters, type 'IMP HELP=Y' for help"},
        {true, {"scott/tiger", "HELP=Y"}, 0, "Export: keywords, each KEYWORD=value or KEYWORD=(value1,value2,...):"},
        {false, {"scott/tiger", "HELP=Y"}, 0, "Import: keywords, each KEYWORD=value or KEYWORD=(value1,value2,...):"},
        {true, {"scott/tiger", "LOG=" + unwritable}, 1, "EXP-00028: failed to open %1 for write"},
        {false, {"scott/tiger", "LOG=" + unwritable}, 1, "IMP-00021: failed to open %1 for write"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        const int status = c.exporting ? exp(c.args) : imp(c.args);
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        const QString expected = QString::fromUtf8(c.line).replace("%1", unwritable);
        EXPECT_EQ(status, c.status) << c.line;
        EXPECT_TRUE(out.contains(expected + u'\n')) << c.line << "\n" << out.toStdString();
        EXPECT_FALSE(out.contains("Release 1.6.0 - Production on")) << c.line;
        if (c.status == 1) {
            EXPECT_TRUE(out.endsWith(c.exporting ? "EXP-00000: Export terminated unsuccessfully\n" : "IMP-00000: Import terminated unsuccessfully\n"))
                << out.toStdString();
        }
    }
}

TEST_F(DemoUtilities, RefusalsWriteNothing)
{
    ASSERT_EQ(exp({"scott/tiger", "FILE=" + file("ok.dmp")}), 0);
    writeTextFile(file("foreign.dmp"), "TEXT EXPORT:V11.02.00\nnot ours");
    QFile ok(file("ok.dmp"));
    ASSERT_TRUE(ok.open(QIODevice::ReadOnly));
    QByteArray bytes = ok.readAll();
    QFile later(file("later.dmp"));
    ASSERT_TRUE(later.open(QIODevice::WriteOnly));
    later.write(QByteArray(bytes).replace("SIROL-DEMO-EXPORT 1", "SIROL-DEMO-EXPORT 9"));
    later.close();
    QFile damaged(file("damaged.dmp"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(bytes).replace("\"SMITH\"", "\"SMITX\""));
    damaged.close();

    struct Case {
        bool exporting;
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {true, {"scott/tiger", "FOO=Y"}, "LRM-00101: unknown parameter name 'FOO'"},
        {true, {"scott/tiger", "ROWS=maybe"}, "LRM-00121: 'maybe' is not an allowable value for 'rows'"},
        {true, {"scott/wrong"}, "ORA-01017: invalid username/password; logon denied"},
        {true, {"scott/tiger", "FULL=Y"}, "EXP-00023: must be a DBA to do Full Database or Tablespace export"},
        {true, {"scott/tiger", "OWNER=(SCOTT,HR)"}, "EXP-00032: Non-DBAs may not export other users"},
        {true, {"scott/tiger", "TABLES=(HR.JOBS)"}, "EXP-00032: Non-DBAs may not export other users"},
        {false, {"scott/tiger", "FILE=" + file("ok.dmp"), "FROMUSER=SCOTT", "TOUSER=HR"},
         "IMP-00007: must be a DBA to import objects to another user's account"},
        {false, {"scott/tiger", "FILE=" + file("ok.dmp")}, "IMP-00031: Must specify FULL=Y or provide FROMUSER/TOUSER or TABLES arguments"},
        {false, {"scott/tiger", "FILE=" + file("foreign.dmp"), "FULL=Y"}, "IMP-00010: not a valid export file, header failed verification"},
        {false, {"scott/tiger", "FILE=" + file("later.dmp"), "FULL=Y"}, "IMP-00010: not a valid export file, header failed verification"},
        {false, {"scott/tiger", "FILE=" + file("damaged.dmp"), "FULL=Y"}, "IMP-00009: abnormal end of export file"},
    };
    auto s = logon();
    run(*s, "DROP TABLE EMP");
    for (const Case& c : cases) {
        QFile::remove(file("out.dmp"));
        QFile::remove(file("r.log"));
        const QStringList args = c.args + QStringList{"LOG=" + file("r.log")} + (c.exporting ? QStringList{"FILE=" + file("out.dmp")} : QStringList{});
        EXPECT_EQ(c.exporting ? exp(args) : imp(args), 1) << c.message;
        const QString text = QFileInfo::exists(file("r.log")) ? log("r.log") : QString();
        if (!QString::fromLatin1(c.message).startsWith("LRM")) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.message))) << c.message << "\n" << text.toStdString();
            EXPECT_TRUE(text.endsWith(c.exporting ? "EXP-00000: Export terminated unsuccessfully" : "IMP-00000: Import terminated unsuccessfully"));
        }
        EXPECT_FALSE(QFileInfo::exists(file("out.dmp"))) << c.message;
        EXPECT_EQ(scalar(*s, "select count(*) from all_tables where owner = 'SCOTT' and table_name = 'EMP'"), "0") << c.message;
    }
}

}  // namespace
}  // namespace sirol::test
