#include <gtest/gtest.h>

#include <chrono>

#include "common/db/session.h"
#include "oracle_fixture.h"

namespace sirol::test {
namespace {

using db::ParamDirection;
using db::ParamType;
using db::Value;
using OracleCall = OracleTest;

// How a call over its time-out ends, by client release: the client's own
// call time-out from release 18 on, a break before.
const std::pair<const char*, const char*> kTimeOutErrors[] = {
    {"19.3", "ORA-03156: OCI call timed out"},
    {"12.1", "ORA-01013: user requested cancel of current operation"},
};

TEST_F(OracleCall, OutParametersComeBackExact)
{
    const auto s = logon();
    const std::pair<const char*, const char*> cases[] = {
        {"12345678901234567890.123456789", "12345678901234567890.123456789"},
        {"0.000001", "0.000001"},
        {"-12.50", "-12.5"},
        {"42", "42"},
    };
    for (const auto& [in, expected] : cases) {
        std::vector<db::BoundParam> p{param(ParamType::String, Value::text(QLatin1String(in))),
                                      param(ParamType::Number, Value(), ParamDirection::Output)};
        call(*s, QStringLiteral("sirol_standin.number_text"), p);
        EXPECT_EQ(p[1].value.kind(), Value::Kind::Number) << in;
        EXPECT_EQ(p[1].value.exact(), QLatin1String(expected)) << in;
        EXPECT_EQ(p[0].value, Value::text(QLatin1String(in)));  // inputs stay as they were
    }
    EXPECT_EQ(lastStatement(), QStringLiteral("BEGIN sirol_standin.number_text(:1, :2); END;"));
}

TEST_F(OracleCall, InOutDatesAndReturnValues)
{
    const auto s = logon();
    std::vector<db::BoundParam> days{
        param(ParamType::Date, Value::date(QDateTime(QDate(1981, 12, 3), QTime(10, 11, 12))), ParamDirection::InputOutput),
        param(ParamType::Integer, Value::number(30LL))};
    call(*s, QStringLiteral("SIROL_STANDIN.ADD_DAYS"), days);
    EXPECT_EQ(days[0].value, Value::date(QDateTime(QDate(1982, 1, 2), QTime(10, 11, 12))));

    std::vector<db::BoundParam> twice{param(ParamType::Integer, Value(), ParamDirection::ReturnValue),
                                      param(ParamType::Integer, Value::number(21LL))};
    call(*s, QStringLiteral("sirol_standin.twice"), twice);
    EXPECT_EQ(twice[0].value, Value::number(42LL));
    EXPECT_EQ(lastStatement(), QStringLiteral("BEGIN :1 := sirol_standin.twice(:2); END;"));
}

TEST_F(OracleCall, CallFailuresAreTheServersWords)
{
    const auto s = logon();
    std::vector<db::BoundParam> small{param(ParamType::String, Value::text(QStringLiteral("123456"))),
                                      param(ParamType::String, Value(), ParamDirection::Output, 1)};
    EXPECT_EQ(errorOf([&] { call(*s, QStringLiteral("sirol_standin.number_text"), small); }),
              QStringLiteral("ORA-06502: PL/SQL: numeric or value error: character string buffer too small"));
    std::vector<db::BoundParam> none;
    EXPECT_EQ(errorOf([&] { call(*s, QStringLiteral("no_such_procedure"), none); }),
              QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00201: identifier 'NO_SUCH_PROCEDURE' must be declared\n"
                             "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored"));
    EXPECT_EQ(errorOf([&] { call(*s, QStringLiteral("p; drop table emp"), none); }),
              QStringLiteral("\"p; drop table emp\" is not the name of a stored procedure."));
}

TEST_F(OracleCall, CommandsReadOutParametersByName)
{
    db::Connection conn(driver);
    conn.open(QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("tiger"));
    db::Command cmd;
    cmd.setActiveConnection(&conn);
    cmd.setCommandType(db::CommandType::StoredProcedure);
    cmd.setCommandText(QStringLiteral("sirol_standin.number_text"));
    cmd.append(db::Command::createParameter(QStringLiteral("p_text"), ParamType::String, ParamDirection::Input, 40,
                                            Value::text(QStringLiteral("-.75"))));
    cmd.append(db::Command::createParameter(QStringLiteral("p_number"), ParamType::Number, ParamDirection::Output));
    cmd.execute();
    EXPECT_EQ(cmd.value(QStringLiteral("p_number")).exact(), QStringLiteral("-0.75"));
}

TEST_F(OracleCall, OutsideATransactionEveryStatementCommits)
{
    const auto a = logon();
    const auto b = logon();
    run(*a, QStringLiteral("insert into dept values (50, 'AUDIT', 'OSLO')"));
    EXPECT_EQ(scalar(*b, QStringLiteral("select count(*) from dept")), QStringLiteral("5"));
}

TEST_F(OracleCall, ABegunTransactionWaitsForCommitOrRollback)
{
    const auto a = logon();
    const auto b = logon();
    const QString count = QStringLiteral("select count(*) from dept");

    a->begin();
    EXPECT_TRUE(a->inTransaction());
    EXPECT_EQ(errorOf([&] { a->begin(); }), QStringLiteral("ORA-01453: SET TRANSACTION must be first statement of transaction"));
    run(*a, QStringLiteral("insert into dept values (60, 'LAB', 'RIGA')"));
    EXPECT_EQ(scalar(*a, count), QStringLiteral("5"));
    EXPECT_EQ(scalar(*b, count), QStringLiteral("4"));
    a->rollback();
    EXPECT_FALSE(a->inTransaction());
    EXPECT_EQ(scalar(*a, count), QStringLiteral("4"));

    a->begin();
    run(*a, QStringLiteral("insert into dept values (70, 'LAB', 'RIGA')"));
    EXPECT_EQ(scalar(*b, count), QStringLiteral("4"));
    a->commit();
    EXPECT_EQ(scalar(*b, count), QStringLiteral("5"));

    a->begin();
    run(*a, QStringLiteral("delete from dept where deptno not in (select deptno from emp)"));
    a->close();  // what was not committed goes
    EXPECT_EQ(scalar(*b, count), QStringLiteral("5"));
}

TEST_F(OracleCall, ATimeOutCancelsTheCall)
{
    for (const auto& [release, expected] : kTimeOutErrors) {
        ScopedEnv version("SIROL_STANDIN_CLIENT_VERSION", QLatin1String(release));
        const auto s = logon();
        std::vector<db::BoundParam> p{param(ParamType::Number, Value::number(30LL))};
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(errorOf([&] { call(*s, QStringLiteral("sirol_standin.sleep"), p, 1); }), QLatin1String(expected)) << release;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(900)) << release;
        EXPECT_LT(took, std::chrono::seconds(10)) << release;
        // The session goes on; the break left nothing pending.
        EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from emp")), QStringLiteral("14")) << release;

        std::vector<db::BoundParam> quick{param(ParamType::Number, Value::number(QStringLiteral("0.05")))};
        const auto again = std::chrono::steady_clock::now();
        call(*s, QStringLiteral("sirol_standin.sleep"), quick, 5);
        EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(2)) << release;
    }
}

TEST_F(OracleCall, ATimeOutCoversTheFetches)
{
    for (const auto& [release, expected] : kTimeOutErrors) {
        ScopedEnv version("SIROL_STANDIN_CLIENT_VERSION", QLatin1String(release));
        const auto s = logon();
        db::ExecResult r = run(*s, QStringLiteral("select ename from emp"), {}, 1);
        ASSERT_TRUE(r.cursor);
        fetchDelay(5000);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(errorOf([&] { r.cursor->fetch(); }), QLatin1String(expected)) << release;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << release;
        fetchDelay(0);
        // A statement without a time-out is not limited by the last one's.
        fetchDelay(1200);
        EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from dept")), QStringLiteral("4")) << release;
        fetchDelay(0);
    }
}

TEST_F(OracleCall, ALostConnectionEndsTheSession)
{
    auto s = logon();
    s->begin();
    std::vector<db::BoundParam> p{param(ParamType::Integer, Value::number(3113LL)),
                                  param(ParamType::String, Value::text(QStringLiteral("end-of-file on communication channel")))};
    EXPECT_EQ(errorOf([&] { call(*s, QStringLiteral("sirol_standin.fail"), p); }),
              QStringLiteral("ORA-03113: end-of-file on communication channel"));
    EXPECT_EQ(errorOf([&] { run(*s, QStringLiteral("select count(*) from emp")); }),
              QStringLiteral("ORA-03114: not connected to ORACLE"));
    EXPECT_EQ(errorOf([&] { s->commit(); }), QStringLiteral("ORA-03114: not connected to ORACLE"));
    EXPECT_FALSE(s->inTransaction());
    s->close();
    s.reset();
    EXPECT_EQ(liveHandles(), 0);
}

TEST_F(OracleCall, AServerThatLosesTheSessionIsNoticed)
{
    // Network failures, sessions the server has ended, and an unlisted code
    // with the server's status gone to not connected.
    const std::pair<const char*, int> cases[] = {
        {"FAIL", 3113},  {"FAIL", 3135},  {"FAIL", 12537}, {"FAIL", 12547}, {"FAIL", 12570}, {"FAIL", 12583},
        {"FAIL", 28511}, {"FAIL", 3122},  {"FAIL", 12153}, {"FAIL", 28},    {"FAIL", 22},    {"FAIL", 31},
        {"FAIL", 45},    {"FAIL", 378},   {"FAIL", 602},   {"FAIL", 603},   {"FAIL", 609},   {"FAIL", 1012},
        {"FAIL", 1041},  {"FAIL", 1043},  {"FAIL", 1089},  {"FAIL", 1092},  {"FAIL", 2396},  {"FAIL", 27146},
        {"FAIL", 56600}, {"DROP", 12609},
    };
    const QString count = QStringLiteral("select count(*) from dept");
    const auto other = logon();
    for (const auto& [how, code] : cases) {
        auto s = logon();
        s->begin();
        run(*s, QStringLiteral("insert into dept values (80, 'GONE', 'NOWHERE')"));
        std::vector<db::BoundParam> p{param(ParamType::Integer, Value::number(static_cast<long long>(code))),
                                      param(ParamType::String, Value::text(QStringLiteral("lost")))};
        EXPECT_EQ(errorOf([&] { call(*s, QStringLiteral("sirol_standin.") + QLatin1String(how), p); }),
                  QStringLiteral("ORA-%1: lost").arg(code, 5, 10, QLatin1Char('0')));
        EXPECT_EQ(errorOf([&] { run(*s, count); }), QStringLiteral("ORA-03114: not connected to ORACLE")) << code;
        EXPECT_FALSE(s->inTransaction()) << code;
        s->close();
        s.reset();
        EXPECT_EQ(scalar(*other, count), QStringLiteral("4")) << code;  // the server rolled the insert back
    }
}

TEST_F(OracleCall, ClosingCommitsNothingEvenWhenTheRollbackFails)
{
    const QString count = QStringLiteral("select count(*) from dept");
    const auto other = logon();
    const int otherHandles = liveHandles();
    auto s = logon();
    s->begin();
    run(*s, QStringLiteral("insert into dept values (90, 'DISCARDED', 'OSLO')"));
    failNext("OCITransRollback", 1013);
    s->close();  // the session is dropped: ending it would commit the insert
    s.reset();
    EXPECT_EQ(scalar(*other, count), QStringLiteral("4"));
    EXPECT_EQ(liveHandles(), otherHandles);
}

TEST_F(OracleCall, AFailedPreparationLeavesNothingToRelease)
{
    const auto s = logon();
    const int before = liveHandles();
    failNext("OCIStmtPrepare2", 604);
    EXPECT_EQ(errorOf([&] { run(*s, QStringLiteral("select count(*) from emp")); }),
              QStringLiteral("ORA-00604: error injected by the test"));
    EXPECT_EQ(liveHandles(), before);
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
}

TEST_F(OracleCall, AProgramThatDoesNotCompileFails)
{
    const auto s = logon();
    const std::pair<const char*, const char*> cases[] = {
        {"create or replace procedure broken is begin null;", "ORA-24344: success with compilation error"},
        {"create or replace function half(n number) return number is begin return n / 2", "ORA-24344: success with compilation error"},
        {"create or replace procedure fine is begin null; end fine;", "no error"},
        {"create or replace package tools as procedure p; end;\n/", "no error"},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(errorOf([&] { run(*s, QLatin1String(sql)); }), QLatin1String(expected)) << sql;
    EXPECT_TRUE(s->takeWarnings().isEmpty());
}

TEST_F(OracleCall, OtherWarningsAreKeptForTheSession)
{
    logon();  // loads the stand-in
    passwordWarning("SCOTT", 7);
    const auto s = logon();
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
    EXPECT_EQ(s->takeWarnings(), QStringList{QStringLiteral("ORA-28002: the password will expire within 7 days")});
    EXPECT_EQ(s->takeWarnings(), QStringList());
}

}  // namespace
}  // namespace sirol::test
