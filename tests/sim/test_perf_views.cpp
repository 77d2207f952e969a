// The demo instance's dynamic performance views: the monitor's statements as
// written, counters that move with work and the clock, rights.
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "sim/perf_model.h"
#include "sim/seed.h"
#include "sim/workload.h"
#include "sim_fixture.h"
#include "support/doubles.h"

namespace sirol::test {
namespace {

class PerfViews : public SimTest {
protected:
    PerfViews() { clock->ms = 1000; }
    ScopedClock clock;

    std::unique_ptr<db::DriverSession> dba() { return logon(QStringLiteral("SYSTEM"), QStringLiteral("manager")); }

    static long long number(db::DriverSession& s, const QString& sql) { return scalar(s, sql).toLongLong(); }
    static QStringList pair(db::DriverSession& s, const QString& sql) { return scalar(s, sql).split(u'|'); }
};

TEST_F(PerfViews, MonitorStatementsAreAnsweredAsWritten)
{
    auto s = dba();
    EXPECT_EQ(scalar(*s, "select value/1048576 from v$parameter where name='shared_pool_size'"), "48");
    EXPECT_EQ(scalar(*s, "select sum(bytes)/1048576 from v$sgastat where pool = 'shared pool'"), "48");
    const double free = scalar(*s, "select bytes/1048576 from v$sgastat where name = 'free memory' and pool = 'shared pool'").toDouble();
    EXPECT_GT(free, 0.0);
    EXPECT_LT(free, 48.0);
    EXPECT_EQ(rows(*s, "select sum(reloads),sum(pins) from v$librarycache").size(), 1);
    EXPECT_EQ(rows(*s, "select sum(getmisses)*100, sum(gets) from v$rowcache").size(), 1);
    const QStringList named = rows(*s, "select name, value from v$sysstat where name in ('db block gets','consistent gets','physical reads')");
    ASSERT_EQ(named.size(), 3);
    EXPECT_TRUE(named[0].startsWith("db block gets|"));
    EXPECT_TRUE(named[1].startsWith("consistent gets|"));
    EXPECT_TRUE(named[2].startsWith("physical reads|"));
    EXPECT_EQ(rows(*s, "select r.value, e.value from v$sysstat r, v$sysstat e where r.name = 'redo buffer allocation retries' and e.name = 'redo entries'").size(), 1);
    bool ok = false;
    scalar(*s, "select count(status) from v$transaction").toInt(&ok);
    EXPECT_TRUE(ok);
    // Sums over no rows are null, counts zero.
    EXPECT_EQ(scalar(*s, "select sum(pins) from v$librarycache where namespace = 'NONE'"), "<null>");
    EXPECT_EQ(scalar(*s, "select count(status) from v$transaction where status = 'NONE'"), "0");
}

TEST_F(PerfViews, CountersAreSixtyFourBitAndMoveWithWork)
{
    auto s = dba();
    const QStringList lib0 = pair(*s, "select sum(reloads),sum(pins) from v$librarycache");
    EXPECT_GT(lib0[1].toLongLong(), 2147483647LL);
    for (int i = 0; i < 5; ++i) rows(*s, QStringLiteral("select * from scott.emp where empno = %1").arg(7000 + i));
    const QStringList lib1 = pair(*s, "select sum(reloads),sum(pins) from v$librarycache");
    EXPECT_GT(lib1[1].toLongLong(), lib0[1].toLongLong());
    EXPECT_GE(lib1[0].toLongLong(), lib0[0].toLongLong());
}

TEST_F(PerfViews, NumeratorsStayWithinTheirDenominatorsOverAMinuteOfWorkload)
{
    auto s = dba();
    auto read = [&] {
        QStringList lib = pair(*s, "select sum(reloads),sum(pins) from v$librarycache");
        QStringList dic = pair(*s, "select sum(getmisses)*100, sum(gets) from v$rowcache");
        QStringList redo = pair(*s, "select r.value, e.value from v$sysstat r, v$sysstat e where r.name = 'redo buffer allocation retries' and e.name = 'redo entries'");
        QStringList buf = rows(*s, "select name, value from v$sysstat where name in ('db block gets','consistent gets','physical reads')");
        auto v = [](const QString& row) { return row.section(u'|', 1).toLongLong(); };
        return std::vector<long long>{lib[0].toLongLong(), lib[1].toLongLong(), dic[0].toLongLong() / 100, dic[1].toLongLong(),
                                      v(buf[2]), v(buf[0]) + v(buf[1]), redo[0].toLongLong(), redo[1].toLongLong()};
    };
    std::vector<long long> before = read();
    bool crossed[4] = {false, false, false, false};
    for (int second = 0; second < 60; ++second) {
        clock->advance(1000);
        const std::vector<long long> now = read();
        for (int k = 0; k < 4; ++k) {
            const long long dn = now[2 * k] - before[2 * k], dd = now[2 * k + 1] - before[2 * k + 1];
            ASSERT_GE(dn, 0);
            ASSERT_GE(dd, 0);
            ASSERT_LE(dn, dd) << "figure " << k << " at second " << second;
            if (dn > 0) {
                ASSERT_GT(dd, 0);
            }
            if (dd > 0) {
                const double share = 100.0 * static_cast<double>(dn) / static_cast<double>(dd);
                // Library, dictionary, buffer: their lines are misses of 1, 10 and 10 %; redo retries of 1 %.
                static const double lines[] = {1.5, 10.5, 10.5, 1.5};
                if (share >= lines[k]) crossed[k] = true;
            }
        }
        before = now;
    }
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(crossed[k]) << "figure " << k << " never crossed its line in a minute";
}

TEST_F(PerfViews, FreeMemoryFallsAsStatementsAreCachedAndStaysInThePool)
{
    auto s = dba();
    const QString q = "select bytes from v$sgastat where name = 'free memory' and pool = 'shared pool'";
    const long long first = number(*s, q);
    long long low = first;
    for (int i = 0; i < 200; ++i) {
        rows(*s, QStringLiteral("select ename from scott.emp where empno = %1").arg(i));
        const long long f = number(*s, q);
        ASSERT_GT(f, 0);
        ASSERT_LT(f, 48LL * 1024 * 1024);
        low = std::min(low, f);
    }
    EXPECT_LT(low, first);
    EXPECT_EQ(number(*s, "select sum(bytes) from v$sgastat where pool = 'shared pool'"), 48LL * 1024 * 1024);
}

TEST_F(PerfViews, SessionsAndTransactions)
{
    auto s = dba();
    auto scott = logon();
    const QStringList listed = rows(*s, "select sid, serial#, username from v$session where username is not null order by username");
    EXPECT_TRUE(listed.filter(QRegularExpression("^\\d+\\|\\d+\\|SYSTEM$")).size() == 1) << listed.join(", ").toStdString();
    EXPECT_GE(listed.filter(QRegularExpression("\\|SCOTT$")).size(), 2);  // the workload's and this one
    const QString own = scalar(*s, "select status from v$session where program = 'sirol@demo' and username = 'SYSTEM'");
    EXPECT_EQ(own, "ACTIVE");

    const long long before = number(*s, "select count(status) from v$transaction");
    scott->begin();
    run(*scott, "update emp set sal = sal where empno = 7369");
    EXPECT_EQ(number(*s, "select count(status) from v$transaction"), before + 1);
    scott->rollback();
    EXPECT_EQ(number(*s, "select count(status) from v$transaction"), before);

    // A reused sid gets a new serial#.
    const QString mine = scalar(*s, "select sid, serial# from v$session where username = 'SCOTT' and program = 'sirol@demo'");
    scott->close();
    scott = logon();
    const QString again = scalar(*s, "select sid, serial# from v$session where username = 'SCOTT' and program = 'sirol@demo'");
    EXPECT_EQ(mine.section(u'|', 0, 0), again.section(u'|', 0, 0));
    EXPECT_NE(mine.section(u'|', 1), again.section(u'|', 1));
}

TEST_F(PerfViews, AlterSystemKillsAnotherUserSession)
{
    auto s = dba();
    auto scott = logon();
    const QString id = scalar(*s, "select sid || ',' || serial# from v$session where username = 'SCOTT' and program = 'sirol@demo'");
    const QString own = scalar(*s, "select sid || ',' || serial# from v$session where username = 'SYSTEM' and program = 'sirol@demo'");
    const QString background = scalar(*s, "select sid || ',' || serial# from v$session where type = 'BACKGROUND' and rownum = 1");
    const QString simulated = scalar(*s, "select sid || ',' || serial# from v$session where username = 'SCOTT' and program <> 'sirol@demo' and rownum = 1");
    const std::pair<QString, QString> cases[] = {
        {"alter system kill session '" + id + "' immediate", "no error"},
        {"select status from v$session where sid || ',' || serial# = '" + id + "'", "KILLED"},
        {"alter system kill session '" + own + "'", "ORA-00027: cannot kill current session"},
        {"alter system kill session '" + background + "'", "ORA-00029: session is not a user session"},
        {"alter system kill session '99999,1'", "ORA-00030: User session ID does not exist."},
        {"alter system kill session 'twelve'", "ORA-00026: missing or invalid session ID"},
        {"alter system disconnect session '" + simulated + "' immediate", "no error"},
        {"select count(*) from v$session where sid || ',' || serial# = '" + simulated + "'", "0"},
        {"alter system flush shared_pool", "no error"},
        {"alter system switch logfile", "no error"},
        {"alter system checkpoint", "no error"},
        {"alter system set open_cursors = 500 scope = both", "ORA-02095: specified initialization parameter cannot be modified"},
        {"alter system rearrange everything", "ORA-02065: illegal option for ALTER SYSTEM"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(outcomeOf(*s, sql), expected) << sql.toStdString();
    // the killed session learns it at its next call, and is gone from the list
    EXPECT_EQ(errorOf(*scott, "select 1 from dual"), "ORA-00028: your session has been killed");
    EXPECT_EQ(scalar(*s, "select count(*) from v$session where sid || ',' || serial# = '" + id + "'"), "0");
    EXPECT_EQ(errorOf(*scott, "select 1 from dual"), "ORA-03114: not connected to ORACLE");
    // only a user with the privilege
    auto other = logon();
    EXPECT_EQ(errorOf(*other, "alter system kill session '" + own + "'"), "ORA-01031: insufficient privileges");
}

TEST_F(PerfViews, OnlyDbaReadsThem)
{
    auto scott = logon();
    for (const char* view : {"v$parameter", "v$sgastat", "v$librarycache", "v$rowcache", "v$sysstat", "v$transaction", "v$session"})
        EXPECT_EQ(errorOf(*scott, QStringLiteral("select count(*) from %1").arg(QLatin1String(view))),
                  "ORA-00942: table or view does not exist")
            << view;
}

TEST_F(PerfViews, SeedKeyPutsTheParameterToZero)
{
    QDir().mkpath(folder);
    QString seed = sim::defaultSeedText();
    seed.replace("service = DEMO", "service = DEMO\nshared_pool_size = 0");
    QFile f(folder + "/seed.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(seed.toUtf8());
    f.close();
    auto s = dba();
    EXPECT_EQ(scalar(*s, "select value/1048576 from v$parameter where name='shared_pool_size'"), "0");
    EXPECT_EQ(scalar(*s, "select sum(bytes)/1048576 from v$sgastat where pool = 'shared pool'"), "48");
}

TEST(Workload, EachFigureIsStrainedOnceAMinute)
{
    using S = sim::Workload::Strain;
    int seen[5] = {};
    for (int s = 0; s < 60; ++s) ++seen[static_cast<int>(sim::Workload::strainAt(s))];
    for (int k = 1; k < 5; ++k) EXPECT_EQ(seen[k], 6);
    EXPECT_EQ(sim::Workload::strainAt(68), S::Library);
}

}  // namespace
}  // namespace sirol::test

namespace sirol::test {
namespace {

class SqlTraceInSession : public PerfViews {
protected:
    std::vector<db::BoundParam> binds(const QString& sid, const QString& serial)
    {
        return {param(db::ParamType::String, db::Value::text(sid)), param(db::ParamType::String, db::Value::text(serial))};
    }
    QString blockError(db::DriverSession& s, const QString& block, std::vector<db::BoundParam> params)
    {
        try {
            run(s, block, std::move(params));
        } catch (const db::DbError& e) {
            return e.description();
        }
        return QStringLiteral("no error");
    }
    const QString on = QStringLiteral("BEGIN sys.dbms_system.set_sql_trace_in_session(?,?,true); END;");
    const QString off = QStringLiteral("BEGIN sys.dbms_system.set_sql_trace_in_session(?,?,false); END;");
};

TEST_F(SqlTraceInSession, SwitchesTraceOfAnotherSessionAndWritesItsFile)
{
    auto s = dba();
    auto scott = logon();
    const QStringList target = scalar(*s, "select sid, serial# from v$session where username = 'SCOTT' and program = 'sirol@demo'").split(u'|');
    ASSERT_EQ(target.size(), 2);
    const QString state = QStringLiteral("select sql_trace from v$session where sid = %1").arg(target[0]);
    EXPECT_EQ(scalar(*s, state), "DISABLED");
    run(*s, on, binds(target[0], target[1]));
    EXPECT_EQ(scalar(*s, state), "ENABLED");
    rows(*scott, "select ename from emp where deptno = 10");
    run(*s, off, binds(target[0], target[1]));
    EXPECT_EQ(scalar(*s, state), "DISABLED");
    rows(*scott, "select dname from dept");
    const QStringList files = QDir(folder + "/trace").entryList({"*.trc"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile f(folder + "/trace/" + files.front());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("select ename from emp where deptno = 10"));
    EXPECT_FALSE(text.contains("select dname from dept"));  // after the switch-off
}

TEST_F(SqlTraceInSession, FailsAsOracleDoes)
{
    auto s = dba();
    EXPECT_EQ(blockError(*s, on, binds("12x", "1")).section(u'\n', 0, 0),
              "ORA-06502: PL/SQL: numeric or value error: character to number conversion error");
    EXPECT_EQ(blockError(*s, on, binds("999", "1")).section(u'\n', 0, 0), "ORA-00030: User session ID does not exist.");
    auto scott = logon();
    EXPECT_EQ(blockError(*scott, on, binds("1", "1")),
              "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'SYS.DBMS_SYSTEM' must be declared\n"
              "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored");
}

}  // namespace
}  // namespace sirol::test
