#include <gtest/gtest.h>

#include <map>

#include <QFile>

#include "oracle/client.h"
#include "oracle_fixture.h"

namespace sirol::test {
namespace {

TEST(OracleClient, WhereTheLibraryIsLookedFor)
{
    struct Case {
        std::map<QString, QString> environment;
        QString setting;
        QStringList expected;
    };
    const Case cases[] = {
        {{{"SIROL_OCI_LIBRARY", "/x/libclntsh.so"}, {"ORACLE_HOME", "/oh"}}, "/y/libclntsh.so", {"/x/libclntsh.so"}},
        {{{"ORACLE_HOME", "/oh"}}, " /y/libclntsh.so ", {"/y/libclntsh.so"}},
        {{{"ORACLE_HOME", "/u01/app/oracle/19c/"}}, "", {"libclntsh.so", "/u01/app/oracle/19c/lib/libclntsh.so"}},
        {{{"SIROL_OCI_LIBRARY", ""}, {"ORACLE_HOME", ""}}, "", {"libclntsh.so"}},
        {{}, "", {"libclntsh.so"}},
    };
    for (const Case& c : cases) {
        const auto env = [&](const QString& name) -> std::optional<QString> {
            const auto it = c.environment.find(name);
            if (it == c.environment.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(oracle::libraryCandidates(c.setting, env), c.expected) << c.setting.toStdString();
    }
}

TEST(OracleClient, AMissingLibrarySaysWhatToInstallAndWhereItLooked)
{
    QString error;
    try {
        oracle::loadClient({QStringLiteral("libclntsh_absent.so"), QStringLiteral("/nowhere/lib/libclntsh.so")});
    } catch (const db::DbError& e) {
        error = e.description();
    }
    EXPECT_EQ(error, QStringLiteral(
        "the Oracle client library was not found: install Oracle Instant Client (the Basic or Basic Light package, "
        "release 12.1 or later) and put its folder on LD_LIBRARY_PATH, set ORACLE_HOME, or name the library file in "
        "the settings. Looked for: libclntsh_absent.so on the library search path, /nowhere/lib/libclntsh.so."));
}

TEST(OracleClient, TheFirstLogonReportsTheMissingLibrary)
{
    TempFolder temp;
    ScopedSettings settings;
    const QString path = temp.file(QStringLiteral("libclntsh.so"));
    ScopedEnv env("SIROL_OCI_LIBRARY", path);
    const auto driver = oracle::makeDriver();
    EXPECT_EQ(driver->name(), QStringLiteral("oracle"));  // nothing loaded yet
    QString error;
    try {
        driver->logon(db::LogonInfo{QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("tiger")});
    } catch (const db::DbError& e) {
        error = e.description();
    }
    EXPECT_TRUE(error.startsWith(QStringLiteral("the Oracle client library was not found: install Oracle Instant Client")))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral("Looked for: %1.").arg(path))) << error.toStdString();
}

TEST(OracleClient, AFileThatIsNoLibraryIsReportedWithTheLoadersWords)
{
    TempFolder temp;
    const QString path = temp.file(QStringLiteral("libclntsh.so"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library");
    f.close();
    QString error;
    try {
        oracle::loadClient({path});
    } catch (const db::DbError& e) {
        error = e.description();
    }
    EXPECT_TRUE(error.startsWith(QStringLiteral("the Oracle client library %1 could not be loaded: ").arg(path)))
        << error.toStdString();
}

TEST(OracleClient, AMissingEntryPointIsNamed)
{
    QString error;
    try {
        oracle::loadClient({QStringLiteral(SIROL_PARTIAL_LIBRARY)});
    } catch (const db::DbError& e) {
        error = e.description();
    }
    EXPECT_EQ(error, QStringLiteral("the Oracle client library %1 lacks the entry point OCIHandleAlloc; Oracle "
                                    "Instant Client 12.1 or later is needed.")
                         .arg(QStringLiteral(SIROL_PARTIAL_LIBRARY)));
}

TEST(OracleClient, TheSettingNamesTheLibrary)
{
    ScopedSettings settings;
    settings->values[{QStringLiteral("Settings"), QStringLiteral("oci_library")}] = QStringLiteral(SIROL_PARTIAL_LIBRARY);
    ScopedEnv env("SIROL_OCI_LIBRARY", QString());
    QString error;
    try {
        oracle::makeDriver()->logon(db::LogonInfo{QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("tiger")});
    } catch (const db::DbError& e) {
        error = e.description();
    }
    EXPECT_TRUE(error.contains(QStringLiteral(SIROL_PARTIAL_LIBRARY))) << error.toStdString();
}

TEST(OracleClient, TheEnvironmentIsMadeOrTheClientSaysWhyNot)
{
    const QString library = QStringLiteral(SIROL_STANDIN_LIBRARY);
    const auto environments = [] {
        void* lib = dlopen(SIROL_STANDIN_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        auto* f = lib ? reinterpret_cast<int (*)()>(dlsym(lib, "sirolStandinLiveEnvironments")) : nullptr;
        return f ? f() : -1;
    };
    {
        // OCI_SUCCESS_WITH_INFO is a success
        ScopedEnv how("SIROL_STANDIN_ENV", QStringLiteral("warn"));
        const auto client = oracle::loadClient({library});
        EXPECT_NE(client->env, nullptr);
    }
    const int before = environments();
    ScopedEnv how("SIROL_STANDIN_ENV", QStringLiteral("fail"));
    QString error;
    try {
        oracle::loadClient({library});
    } catch (const db::DbError& e) {
        error = e.description();
    }
    EXPECT_EQ(error, QStringLiteral("the Oracle client library %1 could not create its environment: ORA-12705: Cannot "
                                    "access NLS data files or invalid environment specified.")
                         .arg(library));
    EXPECT_EQ(environments(), before);  // the handle of the failed creation is freed
}

}  // namespace
}  // namespace sirol::test
