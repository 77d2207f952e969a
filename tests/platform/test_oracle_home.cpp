#include <map>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

#include <QDir>

#include "platform/oracle_home.h"
#include "support/temp_dir.h"

namespace sirol {
namespace {

using Env = std::map<QString, QString>;

EnvironmentReader fakeEnvironment(const Env& env)
{
    return [env](const QString& name) -> std::optional<QString> {
        const auto it = env.find(name);
        if (it == env.end())
            return std::nullopt;
        return it->second;
    };
}

struct LookupCase {
    const char* label;
    Env env;
    std::optional<QString> expected;
};

void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.label;
}

class ServiceFileLookup : public ::testing::TestWithParam<LookupCase> {
protected:
    void TearDown() override { setNetworkAdminFolder({}); }
};

TEST_P(ServiceFileLookup, FollowsTheEnvironment)
{
    const LookupCase& c = GetParam();
    EXPECT_EQ(serviceNameFilePath(fakeEnvironment(c.env)), c.expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ServiceFileLookup,
    ::testing::Values(
        LookupCase{"tns admin wins", {{"TNS_ADMIN", "/etc/tns"}, {"ORACLE_HOME", "/opt/ora"}}, "/etc/tns/tnsnames.ora"},
        LookupCase{"tns admin alone", {{"TNS_ADMIN", "/etc/tns/"}}, "/etc/tns/tnsnames.ora"},
        LookupCase{"oracle home", {{"ORACLE_HOME", "/opt/ora"}}, "/opt/ora/network/admin/tnsnames.ora"},
        LookupCase{"oracle home with slash", {{"ORACLE_HOME", "/opt/ora/"}}, "/opt/ora/network/admin/tnsnames.ora"},
        LookupCase{"empty tns admin", {{"TNS_ADMIN", ""}, {"ORACLE_HOME", "/opt/ora"}},
                   "/opt/ora/network/admin/tnsnames.ora"},
        LookupCase{"neither", {{"PATH", "/usr/bin"}}, std::nullopt},
        LookupCase{"both empty", {{"TNS_ADMIN", ""}, {"ORACLE_HOME", ""}}, std::nullopt}),
    [](const auto& info) {
        std::string name = info.param.label;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST_F(ServiceFileLookup, DemoFolderOverridesTheEnvironmentUntilCleared)
{
    const auto env = fakeEnvironment({{"TNS_ADMIN", "/etc/tns"}});
    setNetworkAdminFolder("/srv/demo/network/admin");
    EXPECT_EQ(serviceNameFilePath(env), QString("/srv/demo/network/admin/tnsnames.ora"));
    EXPECT_EQ(serviceNameFilePath(fakeEnvironment({})), QString("/srv/demo/network/admin/tnsnames.ora"));

    setNetworkAdminFolder({});
    EXPECT_EQ(serviceNameFilePath(env), QString("/etc/tns/tnsnames.ora"));
    EXPECT_EQ(serviceNameFilePath(fakeEnvironment({})), std::nullopt);
}

TEST_F(ServiceFileLookup, CreatesNothingUnderTheHome)
{
    test::TempFolder home;
    ASSERT_TRUE(home.isValid());
    const auto path = serviceNameFilePath(fakeEnvironment({{"ORACLE_HOME", home.path()}}));
    EXPECT_EQ(path, home.path() + "/network/admin/tnsnames.ora");
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST(ProcessEnvironment, TellsUnsetFromEmpty)
{
    qputenv("SIROL_TEST_ORACLE_HOME_PROBE", "/opt/probe");
    EXPECT_EQ(processEnvironment("SIROL_TEST_ORACLE_HOME_PROBE"), QString("/opt/probe"));
    qputenv("SIROL_TEST_ORACLE_HOME_PROBE", "");
    EXPECT_EQ(processEnvironment("SIROL_TEST_ORACLE_HOME_PROBE"), QString(""));
    qunsetenv("SIROL_TEST_ORACLE_HOME_PROBE");
    EXPECT_EQ(processEnvironment("SIROL_TEST_ORACLE_HOME_PROBE"), std::nullopt);
}

}  // namespace
}  // namespace sirol
