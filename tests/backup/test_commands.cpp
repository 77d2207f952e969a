// The export and import command lines: the text the log box shows, the
// parameter file the utility gets, and the refusals before a run.

#include <gtest/gtest.h>

#include "backup/utility_command.h"

namespace sirol::backup {
namespace {

QString afterHead(const BuiltCommand& b)
{
    const auto* c = std::get_if<UtilityCommand>(&b);
    if (!c) return QStringLiteral("refused: ") + std::get<UserError>(b).message;
    return c->commandLine().mid(c->head().size());
}

ExportOptions exportDefaults()
{
    ExportOptions o;
    o.logon = QStringLiteral("scott/tiger@demo");
    o.file = QStringLiteral("/tmp/x.dmp");
    return o;
}

TEST(ExportCommand, TextFromTheWindowsChoices)
{
    struct Case {
        const char* what;
        std::function<void(ExportOptions&)> set;
        const char* expected;
    };
    const Case cases[] = {
        {"initial options, owners A and B", [](ExportOptions& o) { o.owners = {"A", "B"}; },
         " OWNER=(A,B) COMPRESS=Y GRANTS=Y INDEXES=Y DIRECT=N TRIGGERS=Y CONSTRAINTS=Y ROWS=Y CONSISTENT=N "
         "LOG='C:\\qpxydmekfbesk.log'"},
        {"full with NONE", [](ExportOptions& o) { o.scope = ExportOptions::Scope::Full; },
         " FULL=Y COMPRESS=Y GRANTS=Y INDEXES=Y DIRECT=N TRIGGERS=Y CONSTRAINTS=Y ROWS=Y CONSISTENT=N LOG='C:\\qpxydmekfbesk.log'"},
        {"full INCREMENTAL", [](ExportOptions& o) { o.scope = ExportOptions::Scope::Full; o.fullType = "INCREMENTAL"; },
         " FULL=Y INCTYPE=INCREMENTAL COMPRESS=Y GRANTS=Y INDEXES=Y DIRECT=N TRIGGERS=Y CONSTRAINTS=Y ROWS=Y CONSISTENT=N "
         "LOG='C:\\qpxydmekfbesk.log'"},
        {"typed lower case is no type", [](ExportOptions& o) { o.scope = ExportOptions::Scope::Full; o.fullType = "complete"; },
         " FULL=Y COMPRESS=Y GRANTS=Y INDEXES=Y DIRECT=N TRIGGERS=Y CONSTRAINTS=Y ROWS=Y CONSISTENT=N LOG='C:\\qpxydmekfbesk.log'"},
        {"trailing blank is no type", [](ExportOptions& o) { o.scope = ExportOptions::Scope::Full; o.fullType = "INCREMENTAL "; },
         " FULL=Y COMPRESS=Y GRANTS=Y INDEXES=Y DIRECT=N TRIGGERS=Y CONSTRAINTS=Y ROWS=Y CONSISTENT=N LOG='C:\\qpxydmekfbesk.log'"},
        {"tables scope ignores the owner list, options off, buffer, feedback, compute",
         [](ExportOptions& o) {
             o.scope = ExportOptions::Scope::Tables;
             o.owners = {"SCOTT"};
             o.tables = {"EMP", "Mixed Case"};
             o.compress = o.grants = o.indexes = o.triggers = o.constraints = o.rows = false;
             o.direct = o.consistent = true;
             o.buffer = "8192";
             o.feedback = "100";
             o.statisticsEstimate = false;
         },
         " TABLES=(EMP,\"Mixed Case\") COMPRESS=N GRANTS=N INDEXES=N DIRECT=Y TRIGGERS=N CONSTRAINTS=N ROWS=N CONSISTENT=Y "
         "BUFFER=8192 LOG='C:\\qpxydmekfbesk.log' FEEDBACK=100 STATISTICS=COMPUTE"},
        {"estimate, empty buffer box", [](ExportOptions& o) { o.owners = {"A"}; o.buffer = ""; o.statisticsEstimate = true; },
         " OWNER=(A) COMPRESS=Y GRANTS=Y INDEXES=Y DIRECT=N TRIGGERS=Y CONSTRAINTS=Y ROWS=Y CONSISTENT=N BUFFER= "
         "LOG='C:\\qpxydmekfbesk.log' STATISTICS=ESTIMATE"},
        {"no owner", [](ExportOptions&) {}, "refused: Owner명을 하나이상 선택해야합니다."},
        {"no table", [](ExportOptions& o) { o.scope = ExportOptions::Scope::Tables; o.owners = {"A"}; },
         "refused: TABLES명을 하나이상 선택해야합니다."},
        {"no owner comes before the log name", [](ExportOptions& o) { o.logTicked = true; },
         "refused: Owner명을 하나이상 선택해야합니다."},
        {"log ticked without a name", [](ExportOptions& o) { o.owners = {"A"}; o.logTicked = true; },
         "refused: 저장할 파일 이름을 지정하세요!"},
        {"name holding a double quote", [](ExportOptions& o) { o.owners = {"A\"B"}; },
         "refused: The name A\"B holds a double quote and cannot be given to the utility."},
        {"pasted letters in a digits box", [](ExportOptions& o) { o.owners = {"A"}; o.feedback = "1 ROWS=N"; },
         "refused: The Feedback box must hold digits only."},
        {"quote in the password", [](ExportOptions& o) { o.owners = {"A"}; o.logon = "scott/ti\"ger"; },
         "refused: The logon holds a quote or a line break, which the utility cannot take."},
        {"quote in the file", [](ExportOptions& o) { o.owners = {"A"}; o.file = "/tmp/it's.dmp"; },
         "refused: The file name holds a quote or a line break, which the utility cannot take."},
        {"log is the dump", [](ExportOptions& o) { o.owners = {"A"}; o.logTicked = true; o.logName = o.file; },
         "refused: The log file cannot be the dump file itself."},
    };
    for (const Case& c : cases) {
        ExportOptions o = exportDefaults();
        c.set(o);
        EXPECT_EQ(afterHead(buildExport(o)), QString::fromUtf8(c.expected)) << c.what;
    }
    ExportOptions o = exportDefaults();
    o.logTicked = true;
    o.owners = {"A"};
    const auto built = buildExport(o);
    EXPECT_TRUE(std::get<UserError>(built).openLogChooser);
}

TEST(ImportCommand, TextFromTheWindowsChoices)
{
    struct Case {
        const char* what;
        std::function<void(ImportOptions&)> set;
        const char* expected;
    };
    using Users = std::vector<std::pair<QString, QString>>;
    const Case cases[] = {
        {"initial options", [](ImportOptions&) {},
         " FULL=Y IGNORE=N GRANTS=Y INDEXES=Y COMMIT=N ROWS=Y CONSTRAINTS=Y SKIP_UNUSABLE_INDEXES=N LOG='C:\\qpxydmekfbesk.log'"},
        {"full ignores the grids", [](ImportOptions& o) { o.users = Users{{"A", "B"}}; o.tables = {"T"}; },
         " FULL=Y IGNORE=N GRANTS=Y INDEXES=Y COMMIT=N ROWS=Y CONSTRAINTS=Y SKIP_UNUSABLE_INDEXES=N LOG='C:\\qpxydmekfbesk.log'"},
        {"users and tables",
         [](ImportOptions& o) { o.full = false; o.users = Users{{"A", "B"}, {"C", "D"}}; o.tables = {"T1", "T2"}; },
         " FROMUSER=(A,C) TOUSER=(B,D) TABLES=(T1,T2) IGNORE=N GRANTS=Y INDEXES=Y COMMIT=N ROWS=Y CONSTRAINTS=Y "
         "SKIP_UNUSABLE_INDEXES=N LOG='C:\\qpxydmekfbesk.log'"},
        {"a row without a target maps to itself",
         [](ImportOptions& o) { o.full = false; o.users = Users{{"A", "B"}, {"C", ""}, {"", ""}, {"E", "F"}}; },
         " FROMUSER=(A,C,E) TOUSER=(B,C,F) IGNORE=N GRANTS=Y INDEXES=Y COMMIT=N ROWS=Y CONSTRAINTS=Y "
         "SKIP_UNUSABLE_INDEXES=N LOG='C:\\qpxydmekfbesk.log'"},
        {"a row with only a target", [](ImportOptions& o) { o.full = false; o.users = Users{{"A", "B"}, {"", "X"}}; },
         "refused: Row 2 of the user grid has a To User without a From User."},
        {"empty grids", [](ImportOptions& o) { o.full = false; o.ignore = o.commit = o.skipUnusable = true; },
         " IGNORE=Y GRANTS=Y INDEXES=Y COMMIT=Y ROWS=Y CONSTRAINTS=Y SKIP_UNUSABLE_INDEXES=Y LOG='C:\\qpxydmekfbesk.log'"},
        {"typed cells: lower case stays plain, a cell that would add a parameter is one quoted name",
         [](ImportOptions& o) { o.full = false; o.users = Users{{"scott", "SCOTT SHOW=Y"}}; },
         " FROMUSER=(scott) TOUSER=(\"SCOTT SHOW=Y\") IGNORE=N GRANTS=Y INDEXES=Y COMMIT=N ROWS=Y CONSTRAINTS=Y "
         "SKIP_UNUSABLE_INDEXES=N LOG='C:\\qpxydmekfbesk.log'"},
        {"inctype restore, buffer",
         [](ImportOptions& o) { o.inctypeSystem = false; o.buffer = "4096"; o.grants = o.indexes = o.rows = o.constraints = false; },
         " FULL=Y IGNORE=N GRANTS=N INDEXES=N COMMIT=N ROWS=N CONSTRAINTS=N SKIP_UNUSABLE_INDEXES=N BUFFER=4096 "
         "LOG='C:\\qpxydmekfbesk.log' INCTYPE=RESTORE"},
        {"feedback and system", [](ImportOptions& o) { o.feedback = "10"; o.inctypeSystem = true; },
         " FULL=Y IGNORE=N GRANTS=Y INDEXES=Y COMMIT=N ROWS=Y CONSTRAINTS=Y SKIP_UNUSABLE_INDEXES=N "
         "LOG='C:\\qpxydmekfbesk.log' FEEDBACK=10 INCTYPE=SYSTEM"},
        {"log ticked without a name", [](ImportOptions& o) { o.logTicked = true; }, "refused: 저장할 파일 이름을 지정하세요!"},
    };
    for (const Case& c : cases) {
        ImportOptions o;
        o.logon = QStringLiteral("scott/tiger");
        o.file = QStringLiteral("/tmp/x.dmp");
        c.set(o);
        EXPECT_EQ(afterHead(buildImport(o)), QString::fromUtf8(c.expected)) << c.what;
    }
}

TEST(UtilityCommand, MaskedCopyAndParameterFile)
{
    EXPECT_EQ(maskedCommand("EXP", "SCOTT", "ORCL", "/d/x.dmp"), "EXP USERID=SCOTT/****@ORCL FILE='/d/x.dmp'");
    EXPECT_EQ(maskedCommand("IMP", "SCOTT", "", "x.dmp"), "IMP USERID=SCOTT/**** FILE='x.dmp'");

    ExportOptions o = exportDefaults();
    o.owners = {"SCOTT"};
    o.feedback = "10";
    const auto c = std::get<UtilityCommand>(buildExport(o));
    EXPECT_EQ(c.head(), "EXP USERID=scott/tiger@demo FILE='/tmp/x.dmp'");
    EXPECT_EQ(c.parameterLines("/run/u.log"),
              QStringList({"USERID=\"scott/tiger@demo\"", "FILE='/tmp/x.dmp'", "OWNER=(SCOTT)", "COMPRESS=Y", "GRANTS=Y",
                           "INDEXES=Y", "DIRECT=N", "TRIGGERS=Y", "CONSTRAINTS=Y", "ROWS=Y", "CONSISTENT=N",
                           "LOG='/run/u.log'", "FEEDBACK=10"}));
}

}  // namespace
}  // namespace sirol::backup
