// The index window's logic without widgets: statements and their quoting,
// the usage bar's fractions, size and figure texts, the tree build.
#include <gtest/gtest.h>

#include <cmath>

#include "common/db/session.h"
#include "common/error.h"
#include "common/formats.h"
#include "storage/index_logic.h"
#include "support/driver_test.h"
#include "support/scripted_driver.h"

using namespace sirol;
using namespace sirol::storage;

namespace {

TEST(IndexStatements, NamesAreQuotedAndUnsafeNamesRefused)
{
    EXPECT_EQ(analyze_statement(QStringLiteral("SCOTT"), QStringLiteral("PK_EMP")),
              QStringLiteral("ANALYZE INDEX \"SCOTT\".\"PK_EMP\" VALIDATE STRUCTURE"));
    EXPECT_EQ(tuning_statement(Tuning::Rebuild, QStringLiteral("SCOTT"), QStringLiteral("Mixed Ix")),
              QStringLiteral("ALTER INDEX \"SCOTT\".\"Mixed Ix\" REBUILD"));
    EXPECT_EQ(tuning_statement(Tuning::Coalesce, QStringLiteral("A"), QStringLiteral("B")), QStringLiteral("ALTER INDEX \"A\".\"B\" COALESCE"));
    EXPECT_EQ(tuning_statement(Tuning::Allocate, QStringLiteral("A"), QStringLiteral("B")),
              QStringLiteral("ALTER INDEX \"A\".\"B\"\r\nALLOCATE EXTENT"));
    EXPECT_EQ(tuning_statement(Tuning::Deallocate, QStringLiteral("A"), QStringLiteral("B")),
              QStringLiteral("ALTER INDEX \"A\".\"B\"\r\nDEALLOCATE UNUSED"));
    EXPECT_EQ(tuning_statement(Tuning::No, QStringLiteral("A"), QStringLiteral("B")), QString());
    for (const QString& bad : {QStringLiteral("X\" REBUILD; DROP"), QStringLiteral("A") + QChar(0)}) {
        EXPECT_THROW(analyze_statement(QStringLiteral("SCOTT"), bad), Error);
        EXPECT_THROW(tuning_statement(Tuning::Rebuild, bad, QStringLiteral("I")), Error);
    }
}

TEST(IndexStatements, SettingAndUserQuery)
{
    EXPECT_EQ(user_list_query(true), QStringLiteral("select username from sys.dba_users WHERE account_status = 'OPEN' order by 1"));
    EXPECT_EQ(user_list_query(false), QStringLiteral("select username from sys.dba_users order by 1"));
    const struct {
        const char* text;
        std::optional<bool> truth;
        AccountOption option;
    } cases[] = {{"True", true, AccountOption::Open}, {"False", false, AccountOption::All}, {"true", true, AccountOption::Open},
                 {"-1", true, AccountOption::Open},   {"0", false, AccountOption::Open},    {"", std::nullopt, AccountOption::Open},
                 {"yes", std::nullopt, AccountOption::Open}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_truth(QString::fromLatin1(c.text)), c.truth);
        EXPECT_EQ(activation_option(QString::fromLatin1(c.text)), c.option);
    }
}

TEST(IndexStatements, KeysOfUsersAndIndexesNeverCollide)
{
    // HR + XPK and HRX + PK, A + B and the user AB.
    EXPECT_NE(index_key(QStringLiteral("HR"), QStringLiteral("XPK")), index_key(QStringLiteral("HRX"), QStringLiteral("PK")));
    EXPECT_NE(index_key(QStringLiteral("A"), QStringLiteral("B")), user_key(QStringLiteral("AB")));
}

TEST(UsageBar, FractionsAndPlaces)
{
    // 8 blocks, 3 unused, 1 free.
    const BarFractions m = manual_fractions(8, 3, 1);
    EXPECT_DOUBLE_EQ(m.block, 0.084);
    EXPECT_DOUBLE_EQ(m.unused, 0.252);
    EXPECT_DOUBLE_EQ(m.free, 0.084);
    EXPECT_DOUBLE_EQ(m.used, 0.336);
    EXPECT_DOUBLE_EQ(m.whiteLeft, 0.42);
    const BarPlaces p = bar_places(m, 15000);
    EXPECT_DOUBLE_EQ(p.used.left, 105);
    EXPECT_NEAR(p.unused.left + p.unused.width, 0.679 * 15000, 1e-6);

    // Automatic: 1, 0, 2 and 5 free blocks of 20, 10 full.
    const BarFractions a = auto_fractions(20, 10, 8);
    EXPECT_DOUBLE_EQ(a.used, 0.336);
    EXPECT_DOUBLE_EQ(a.free, roundHalfEven(8 * 0.0336, 4));
    EXPECT_DOUBLE_EQ(a.unused, roundHalfEven(2 * 0.0336, 4));
    EXPECT_EQ(free_breakdown(1, 0, 2, 5), QStringLiteral("(0~24% blocks:1 ,25~49% blocks:0 ,50~74% blocks:2 ,75~99% blocks:5)"));

    // A segment past 13,440,000 blocks still draws its bar.
    const BarFractions big = manual_fractions(20000000, 5000000, 0);
    EXPECT_GT(big.block, 0.0);
    EXPECT_DOUBLE_EQ(big.used, roundHalfEven(15000000 * (0.672 / 20000000), 4));
    EXPECT_GT(big.used, 0.5);
    EXPECT_THROW(manual_fractions(0, 0, 0), Error);

    // Before any index: no length at all.
    const BarPlaces none = bar_places(BarFractions{}, 15000);
    EXPECT_EQ(none.used.width + none.free.width + none.unused.width, 0);
}

TEST(UsageBar, SizeAndWastageTexts)
{
    const struct {
        long long bytes;
        const char* label;
    } sizes[] = {{2228224, "2,228,224  (2M 128K)"},
                 {1048576, "1,048,576  (1M)"},
                 {65536, "65,536  (64K)"},
                 {2147483648LL, "2,147,483,648  (2048M)"},
                 {2684354560LL + 8192, "2,684,362,752  (2560M 8K)"}};
    for (const auto& s : sizes) EXPECT_EQ(sizeLabelText(s.bytes), QString::fromLatin1(s.label));
    EXPECT_EQ(wastage_text(QStringLiteral("42.857142857142854")), QStringLiteral("42.86%"));
    EXPECT_EQ(wastage_text(QStringLiteral("0")), QStringLiteral("0.00%"));
    EXPECT_EQ(wastage_text(QString()), QStringLiteral("0.00%"));
    EXPECT_EQ(wastage_text(QStringLiteral("100")), QStringLiteral("100.00%"));
}

// The tree build against a scripted session.
class IndexTreeBuild : public ::testing::Test {
protected:
    IndexTreeBuild() { conn.open(QString(), QStringLiteral("SCOTT"), QStringLiteral("tiger")); }

    static test::ScriptedDriver::Rows names(const char* column, const QStringList& values)
    {
        std::vector<QStringList> rows;
        for (const QString& v : values) rows.push_back({v});
        return test::ScriptedDriver::Rows::texts({QString::fromLatin1(column)}, rows);
    }

    std::shared_ptr<test::ScriptedDriver> driver = std::make_shared<test::ScriptedDriver>();
    db::Connection conn{driver};
};

TEST_F(IndexTreeBuild, FullBuildListsEveryUserWithTheirIndexes)
{
    driver->answer(QString::fromLatin1(kUsersAll), names("USERNAME", {"HR", "HRX"}));
    driver->answer(QString::fromLatin1(kIndexesOfOwner), names("INDEX_NAME", {"XPK"}));
    const IndexTree t = build_index_tree(conn, QStringLiteral("False"), QStringLiteral("SCOTT"));
    EXPECT_FALSE(t.fallback);
    ASSERT_EQ(t.users.size(), 2u);
    EXPECT_EQ(t.users[1].user, QStringLiteral("HRX"));
    EXPECT_EQ(t.users[1].indexes, QStringList({"XPK"}));
    // One bound query per user, the owner bound by name.
    ASSERT_EQ(driver->calls().size(), 3u);
    EXPECT_EQ(driver->calls()[2].params.at(0).name, QStringLiteral("owner"));
    EXPECT_EQ(driver->calls()[2].params.at(0).value.toString(), QStringLiteral("HRX"));
}

TEST_F(IndexTreeBuild, FailuresFallBackToTheLoginsOwnIndexes)
{
    const struct {
        const char* name;
        const char* setting;
        bool noRights;
        bool emptyList;
    } cases[] = {{"no rights", "True", true, false}, {"empty user list", "False", false, true}, {"unreadable setting", "maybe", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driver = std::make_shared<test::ScriptedDriver>();
        db::Connection own(driver);
        own.open(QString(), QStringLiteral("SCOTT"), QStringLiteral("tiger"));
        const QString users = QString::fromLatin1(QString::fromLatin1(c.setting) == u"True" ? kUsersOpen : kUsersAll);
        if (c.noRights) driver->fail(users, db::DbError::ora(942, QStringLiteral("table or view does not exist")));
        else driver->answer(users, names("USERNAME", c.emptyList ? QStringList() : QStringList({"SCOTT"})));
        driver->answer(QString::fromLatin1(kOwnIndexes), names("INDEX_NAME", {"PK_DEPT", "PK_EMP"}));
        const IndexTree t = build_index_tree(own, QString::fromLatin1(c.setting), QStringLiteral("SCOTT"));
        EXPECT_TRUE(t.fallback);
        ASSERT_EQ(t.users.size(), 1u);
        EXPECT_EQ(t.users[0].user, QStringLiteral("SCOTT"));
        EXPECT_EQ(t.users[0].indexes, QStringList({"PK_DEPT", "PK_EMP"}));
    }
    // The fallback failing too is passed on.
    driver = std::make_shared<test::ScriptedDriver>();
    db::Connection own(driver);
    own.open(QString(), QStringLiteral("SCOTT"), QStringLiteral("tiger"));
    driver->fail(QString::fromLatin1(kUsersAll), db::DbError::ora(942, QStringLiteral("table or view does not exist")));
    driver->fail(QString::fromLatin1(kOwnIndexes), db::DbError::ora(3113, QStringLiteral("end-of-file on communication channel")));
    EXPECT_THROW(build_index_tree(own, QStringLiteral("False"), QStringLiteral("SCOTT")), db::DbError);
}


TEST_F(IndexTreeBuild, SpaceCallsAreStoredProceduresWithAFifteenSecondTimeOut)
{
    test::ScriptedDriver::Answer unused;
    unused.outputs = {{"total_blocks", db::Value::number(8LL)}, {"total_bytes", db::Value::number(65536LL)},
                      {"unused_blocks", db::Value::number(3LL)}, {"unused_bytes", db::Value::number(24576LL)}};
    driver->script(QStringLiteral("dbms_space.unused_space"), unused);
    driver->answer(QString::fromLatin1(kSegmentSpaceManagement), names("SEGMENT_SPACE_MANAGEMENT", {"MANUAL"}));
    test::ScriptedDriver::Answer free;
    free.outputs = {{"block", db::Value::number(1LL)}};
    driver->script(QStringLiteral("dbms_space.free_blocks"), free);
    const SpaceFigures f = index_usage(conn, QStringLiteral("SCOTT"), QStringLiteral("PK_EMP"), QStringLiteral("USERS"));
    EXPECT_TRUE(f.manual);
    EXPECT_EQ(f.usedBlocks, QStringLiteral("4"));
    EXPECT_EQ(f.totalBytes, QStringLiteral("65,536  (64K)"));
    EXPECT_DOUBLE_EQ(f.bar.used, 0.336);
    int calls = 0;
    for (const auto& c : driver->calls()) {
        if (!c.sql.startsWith(QStringLiteral("dbms_space."))) continue;
        ++calls;
        EXPECT_EQ(c.options.type, db::CommandType::StoredProcedure);
        EXPECT_EQ(c.options.timeoutSeconds, 15);
        EXPECT_FALSE(c.options.prepared);
        EXPECT_EQ(c.params.at(2).value.toString(), QStringLiteral("INDEX"));
    }
    EXPECT_EQ(calls, 2);
}

}  // namespace
