// What the demo instance does with statements built to exhaust it or to
// reach the engine beneath: an Oracle error, quickly, and nothing else.
#include <chrono>

#include <QDir>
#include <QFile>

#include "sim/seed.h"
#include "sim_fixture.h"

namespace sirol::test {
namespace {

QString repeated(const char* piece, int n) { return QString::fromLatin1(piece).repeated(n); }

using SimHostileInput = SimTest;

TEST_F(SimHostileInput, DeepNestingLongTextAndEngineFunctionsFailWithOracleErrors)
{
    const auto s = logon();
    const struct {
        QString sql;
        const char* error;
    } cases[] = {
        {"select " + repeated("(", 3750) + "1" + repeated(")", 3750) + " from dual",
         "ORA-01778: maximum subquery nesting level exceeded"},
        {"select " + repeated("nvl(", 10000) + "1" + repeated(", 0)", 10000) + " from dual",
         "ORA-01778: maximum subquery nesting level exceeded"},
        {"select * from dual where 1 = " + repeated("(select ", 5000) + "1" + repeated(" from dual)", 5000),
         "ORA-01778: maximum subquery nesting level exceeded"},
        {"select " + repeated("(", 200) + "1" + repeated(")", 200) + " from dual",
         "ORA-01778: maximum subquery nesting level exceeded"},
        {"select 1 from dual where 'x' = '" + QString(4 * 1024 * 1024, u'x') + "'",
         "ORA-24373: invalid length specified for statement"},
        {"select length(printf('%.*c', 1000000000, 'x')) from dual", "ORA-00904: \"PRINTF\": invalid identifier"},
        {"select fts3_tokenizer('simple') from dual", "ORA-00904: \"FTS3_TOKENIZER\": invalid identifier"},
        {"select length(zeroblob(1000000000)) from dual", "ORA-00904: \"ZEROBLOB\": invalid identifier"},
        {"select sqlite_version() from dual", "ORA-00904: \"SQLITE_VERSION\": invalid identifier"},
        {"select load_extension('x') from dual", "ORA-00904: \"LOAD_EXTENSION\": invalid identifier"},
    };
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(errorOf(*s, c.sql), QString::fromLatin1(c.error)) << c.sql.left(80).toStdString();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.sql.left(80).toStdString();
    }
    // Nesting and functions within bounds still work.
    EXPECT_EQ(scalar(*s, "select " + repeated("(", 40) + "1" + repeated(")", 40) + " + abs(-1) from dual"),
              QStringLiteral("2"));
}

TEST_F(SimHostileInput, ValueBeyondTheBoundIsRefused)
{
    const auto s = logon();
    // Doubling a text in a recursive query until it passes the bound.
    const QString error = errorOf(*s, QStringLiteral(
        "with t (v, n) as (select 'x', 1 from dual union all select v || v, n + 1 from t where n < 40) "
        "select max(length(v)) from t"));
    EXPECT_EQ(error, QStringLiteral("ORA-01489: result of string concatenation is too long"));
}

TEST_F(SimHostileInput, SeedWithADeepStatementFailsTheLogonWithAnError)
{
    QDir().mkpath(folder);
    QString seed = sim::defaultSeedText();
    seed.replace(QStringLiteral("[user SCOTT]"), QStringLiteral("[user DEEP]\npassword = x\nsql:\nselect ")
                                                   + repeated("(", 4000) + "1" + repeated(")", 4000)
                                                   + QStringLiteral(" from dual\n\n[user SCOTT]"));
    QFile f(folder + QStringLiteral("/seed.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(seed.toUtf8());
    f.close();
    try {
        logon();
        ADD_FAILURE() << "logon succeeded";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("ORA-01778"))) << e.description().toStdString();
    }
}

}  // namespace
}  // namespace sirol::test
