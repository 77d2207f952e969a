#include <gtest/gtest.h>

#include "support/scripted_driver.h"

namespace sirol {
namespace {

using db::BoundParam;
using db::DbError;
using db::ExecOptions;
using db::ParamDirection;
using db::Value;
using test::ScriptedDriver;

QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e.description();
    }
    return QStringLiteral("no error");
}

TEST(ScriptedDriver, AnswersRowsAndRecordsTextsAndBinds)
{
    ScriptedDriver driver;
    driver.answer(QStringLiteral("select username from sys.all_users order by 1"),
                  ScriptedDriver::Rows::texts({"USERNAME"}, {{"SCOTT"}, {"SYS"}}));
    auto session = driver.logon({QStringLiteral("DEMO"), QStringLiteral("scott"), QStringLiteral("tiger")});

    std::vector<BoundParam> params{{QStringLiteral("p1"), db::ParamType::String, ParamDirection::Input, 0,
                                    Value::text(QStringLiteral("SCOTT"))}};
    auto result = session->execute(QStringLiteral("select username\n  from sys.all_users order by 1"), params,
                                   ExecOptions{});
    ASSERT_NE(result.cursor, nullptr);
    EXPECT_EQ(result.cursor->columnName(0), QStringLiteral("USERNAME"));
    QStringList names;
    while (result.cursor->fetch())
        names << result.cursor->value(0).toString();
    EXPECT_EQ(names, (QStringList{"SCOTT", "SYS"}));
    EXPECT_FALSE(result.cursor->fetch());

    ASSERT_EQ(driver.calls().size(), 1u);
    EXPECT_EQ(driver.calls()[0].sql, QStringLiteral("select username\n  from sys.all_users order by 1"));
    EXPECT_EQ(driver.calls()[0].params[0].value.toString(), QStringLiteral("SCOTT"));
    EXPECT_EQ(driver.logons()[0].password, QStringLiteral("tiger"));
}

TEST(ScriptedDriver, AnswersInTurnTheLastRepeatingAndFailsOnDemand)
{
    ScriptedDriver driver;
    driver.answer(QStringLiteral("delete from t"), 3);
    driver.fail(QStringLiteral("delete from t"), DbError::ora(942, QStringLiteral("table or view does not exist")));
    auto session = driver.logon({});
    std::vector<BoundParam> none;
    EXPECT_EQ(session->execute(QStringLiteral("delete from t"), none, {}).rowsAffected, 3);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(errorOf([&] { session->execute(QStringLiteral("delete from t"), none, {}); }),
                  QStringLiteral("ORA-00942: table or view does not exist"));

    driver.setStrict(false);
    EXPECT_EQ(errorOf([&] { session->execute(QStringLiteral("bogus"), none, {}); }),
              QStringLiteral("ORA-00900: invalid SQL statement"));
}

TEST(ScriptedDriver, WritesOutputsAndKeepsTransactionEvents)
{
    ScriptedDriver driver;
    ScriptedDriver::Answer outputs;
    outputs.outputs[QStringLiteral("total_bytes")] = Value::number(8192LL);
    driver.script(QStringLiteral("dbms_space.unused_space"), outputs);
    auto session = driver.logon({QStringLiteral("SVC"), QStringLiteral("u"), QStringLiteral("p")});

    std::vector<BoundParam> params{
        {QStringLiteral("segment_owner"), db::ParamType::String, ParamDirection::Input, 30, Value::text(QStringLiteral("X"))},
        {QStringLiteral("total_bytes"), db::ParamType::Integer, ParamDirection::Output, 0, Value()}};
    ExecOptions proc;
    proc.type = db::CommandType::StoredProcedure;
    session->execute(QStringLiteral("dbms_space.unused_space"), params, proc);
    EXPECT_EQ(params[1].value.toLongLong(), 8192);
    EXPECT_TRUE(driver.calls()[0].params[1].value.isNull());

    session->begin();
    EXPECT_TRUE(session->inTransaction());
    EXPECT_THROW(session->begin(), DbError);
    driver.failOn(QStringLiteral("commit"), DbError(QStringLiteral("commit refused")));
    EXPECT_EQ(errorOf([&] { session->commit(); }), QStringLiteral("commit refused"));
    driver.clearFailure(QStringLiteral("commit"));
    session->rollback();
    session->close();
    EXPECT_EQ(driver.events(), (QStringList{"logon SVC u", "execute dbms_space.unused_space", "begin", "begin",
                                            "commit", "rollback", "close"}));
}

}  // namespace
}  // namespace sirol
