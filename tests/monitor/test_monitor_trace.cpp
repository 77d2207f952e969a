// Session trace and the report in the run of the monitor: one sample over
// a scripted session, and the window on a demo instance with a stepped clock.
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

#include "common/db/session.h"
#include "monitor/sample_cycle.h"
#include "monitor/trace_control.h"
#include "monitor_fixture.h"
#include "platform/settings.h"
#include "sim/workload.h"

namespace sirol::test {
namespace {

using namespace monitor;

// Counters that move as scripted per sample, and trace calls recorded.
class ScriptedSession : public MonitorSession {
public:
    std::int64_t reloads = 0, pins = 1000000, misses = 0, gets = 1000000, physical = 0, logical = 1000000, retries = 0,
                 entries = 1000000;
    struct Call {
        bool on;
        QString sid, serial;
    };
    std::vector<Call> calls;
    QString failSid;  // a trace call for this sid fails

    void step(std::int64_t dReloads, std::int64_t dMisses, std::int64_t dPhysical, std::int64_t dRetries)
    {
        reloads += dReloads;
        pins += 100;
        misses += dMisses;
        gets += 100;
        physical += dPhysical;
        logical += 100;
        retries += dRetries;
        entries += 100;
    }

    std::vector<std::vector<db::Value>> rows(const QString& sql) override
    {
        auto n = [](std::int64_t v) { return db::Value::number(static_cast<long long>(v)); };
        if (sql == kFreeMemoryQuery) return {{db::Value::number(12.0)}};
        if (sql == kActiveQuery) return {{n(2)}};
        if (sql == ratioSpec(Ratio::Library).query) return {{n(reloads), n(pins)}};
        if (sql == ratioSpec(Ratio::Dictionary).query) return {{n(misses * 100), n(gets)}};
        if (sql == ratioSpec(Ratio::Buffer).query)  // in no particular order
            return {{db::Value::text("physical reads"), n(physical)},
                    {db::Value::text("consistent gets"), n(logical - 10)},
                    {db::Value::text("db block gets"), n(10)}};
        if (sql == ratioSpec(Ratio::Redo).query) return {{n(retries), n(entries)}};
        throw db::DbError::ora(942, "table or view does not exist");
    }
    void traceCall(const QString& block, const QString& sid, const QString& serial) override
    {
        calls.push_back({block == kTraceOn, sid, serial});
        if (sid == failSid) throw db::DbError::ora(30, "User session ID does not exist.");
    }
};

class ScriptedOptions : public OptionsLive {
public:
    QStringList entries;
    TraceLevel level = TraceLevel::Library;
    QStringList traceEntries() const override { return entries; }
    TraceLevel chosenLevel() const override { return level; }
};

class OneSample : public ::testing::Test {
protected:
    OneSample()
    {
        auto b = std::make_unique<CountingBeeper>();
        beeps = b.get();
        setBeeper(std::move(b));
        applyMonitorDefaults(*settings_, "/tmp");
        st.view_flags.fill("1");
        st.shared_pool_mb = 48;
    }
    ~OneSample() override { setBeeper(nullptr); }
    SampleResult sample(bool beepOff = false) { return cycle.sample(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), beepOff); }

    ScopedSettings settings_;
    CountingBeeper* beeps = nullptr;
    MonitorState st;
    ScriptedSession session;
    ScriptedOptions options;
    SampleCycle cycle{st, session, options, *settings_};
};

TEST_F(OneSample, FourFiguresPastTheirLimitsBeepFourTimes)
{
    sample();
    session.step(5, 20, 20, 2);  // 95 %, 80 %, 80 % hits and 2 % retries
    sample();
    EXPECT_EQ(beeps->count, 4);
    session.step(0, 0, 0, 0);
    sample();
    EXPECT_EQ(beeps->count, 4);
    session.step(5, 20, 20, 2);
    sample(true);  // the beep is off
    EXPECT_EQ(beeps->count, 4);
}

TEST_F(OneSample, TraceFollowsTheChosenFigureAndItsThreshold)
{
    settings_->save("frmmonitor_op", "ts_trace", "False");
    options.entries = {"12  345   SCOTT", "13  7   HR", "x  y   BAD"};
    sample();
    session.step(2, 0, 0, 0);  // library 98: at or below 99, on
    const SampleResult on = sample();
    ASSERT_EQ(session.calls.size(), 2u);
    EXPECT_TRUE(session.calls[0].on);
    EXPECT_EQ(session.calls[0].sid, "12");
    EXPECT_EQ(session.calls[0].serial, "345");
    EXPECT_EQ(session.calls[1].sid, "13");
    EXPECT_EQ(on.errors.size(), 1);  // the malformed entry
    session.step(2, 0, 0, 0);
    sample();
    EXPECT_EQ(session.calls.size(), 2u);  // already on
    session.step(0, 0, 0, 0);            // 100: off, to the sessions switched on
    options.entries = {"99  1   OTHER"};
    sample();
    ASSERT_EQ(session.calls.size(), 4u);
    EXPECT_FALSE(session.calls[2].on);
    EXPECT_EQ(session.calls[2].sid, "12");
    EXPECT_TRUE(st.traced.empty());

    // Another level chosen: the library no longer decides, the dictionary does.
    options.level = TraceLevel::Dictionary;
    session.step(10, 0, 0, 0);
    sample();
    EXPECT_EQ(session.calls.size(), 4u);
    session.step(0, 15, 0, 0);  // dictionary 85 against 90
    sample();
    ASSERT_EQ(session.calls.size(), 5u);
    EXPECT_EQ(session.calls[4].sid, "99");

    // A threshold that is no number decides nothing; Trace Off sends nothing.
    settings_->save("frmmonitor_op", "txt_trace_dic", "9x");
    session.step(0, 0, 0, 0);
    sample();
    EXPECT_EQ(session.calls.size(), 5u);
    settings_->save("frmmonitor_op", "txt_trace_dic", "90");
    settings_->save("frmmonitor_op", "ts_trace", "True");
    sample();
    EXPECT_EQ(session.calls.size(), 5u);
}

TEST_F(OneSample, ASessionThatFailsDoesNotStopTheOthers)
{
    settings_->save("frmmonitor_op", "ts_trace", "False");
    options.entries = {"12  345   SCOTT", "13  7   HR", "14  2   HR"};
    session.failSid = "13";
    sample();
    session.step(3, 0, 0, 0);
    const SampleResult r = sample();
    EXPECT_EQ(session.calls.size(), 3u);
    EXPECT_EQ(r.errors, QStringList{"ORA-00030: User session ID does not exist."});
    EXPECT_EQ(st.traced, (TracedSet{{"12", "345"}, {"14", "2"}}));
    // An empty list switches nothing on.
    st.traced.clear();
    options.entries.clear();
    session.calls.clear();
    session.step(3, 0, 0, 0);
    sample();
    EXPECT_TRUE(session.calls.empty());
}

TEST_F(OneSample, AFailingFigureIsNoValueAndTheSampleGoesOn)
{
    class Broken : public ScriptedSession {
    public:
        std::vector<std::vector<db::Value>> rows(const QString& sql) override
        {
            if (sql == ratioSpec(Ratio::Dictionary).query) throw db::DbError::ora(3113, "end-of-file on communication channel");
            return ScriptedSession::rows(sql);
        }
    } broken;
    SampleCycle c(st, broken, options, *settings_);
    const SampleResult r = c.sample(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), true);
    EXPECT_EQ(r.errors, QStringList{"ORA-03113: end-of-file on communication channel"});
    EXPECT_FALSE(hasValue(st.y[2][0]));
    EXPECT_TRUE(hasValue(st.y[1][0]));
    EXPECT_TRUE(hasValue(st.y[5][0]));
    EXPECT_EQ(st.ring.sample_slot, 1);
}

class MonitorTraceReport : public MonitorTest {};

TEST_F(MonitorTraceReport, LibraryPastItsThresholdTracesTheListedSessionAndReportsComeAtTheHalfPasses)
{
    frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    const QString folder = settings().read("frmmonitor_op", "directory");
    ASSERT_TRUE(QDir(folder).exists()) << folder.toStdString();

    QString traced;
    whenModalShown("frmmonitor_op", [&](QWidget* d) {
        auto* op = static_cast<monitor::frmmonitor_op*>(d);
        op->SSTab->setCurrentIndex(1);
        clickOption(op->op_t_on);
        ASSERT_GT(op->lst_session_before->count(), 0);
        QListWidgetItem* item = op->lst_session_before->item(0);
        traced = item->text();
        const QPoint at = op->lst_session_before->visualItemRect(item).center();
        whenModalShown("frmmonitor_op_help", [](QWidget* help) {
            auto* h = static_cast<monitor::frmmonitor_op_help*>(help);
            clickOption(h->chk_session);
            QTest::mouseClick(h->cmd_close, Qt::LeftButton);
        });
        QTest::mouseClick(op->lst_session_before->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(op->lst_session_before->viewport(), Qt::LeftButton, {}, at);
        op->SSTab->setCurrentIndex(2);
        clickOption(op->op_r_on);
        QTest::mouseClick(op->cmd_ok, Qt::LeftButton);
    });
    QTest::mouseClick(w->cmdoption, Qt::LeftButton);
    ASSERT_FALSE(traced.isEmpty());
    EXPECT_EQ(settings().read("frmmonitor_op_help", "session_tip"), "False");
    EXPECT_EQ(settings().read("frmmonitor_op", "ts_trace"), "False");
    EXPECT_EQ(settings().read("frmmonitor_op", "hr_trace"), "False");
    EXPECT_EQ(monitor::frmmonitor_op::instance()->traceEntries(), QStringList{traced});
    const auto target = monitor::parseSessionItem(traced);
    ASSERT_TRUE(target);

    db::Connection dba;
    dba.open("DEMO", "system", "manager");
    auto traceState = [&] {
        db::Recordset rs;
        rs.open(QStringLiteral("select sql_trace from v$session where sid = %1 and serial# = %2").arg(target->sid, target->serial), dba);
        return rs.eof() ? QString("<gone>") : rs.value(0).toString();
    };
    EXPECT_EQ(traceState(), "DISABLED");

    QTest::mouseClick(w->cmdplay, Qt::LeftButton);
    bool wasOn = false, offAgain = false;
    QStringList reports;
    for (int i = 1; i <= 101; ++i) {
        tick(w, 1);
        const QString now = traceState();
        if (now == "ENABLED") wasOn = true;
        if (wasOn && now == "DISABLED") offAgain = true;
        const QStringList files = QDir(folder).entryList({"*.htm"}, QDir::Files, QDir::Name);
        if (i < 50) {
            ASSERT_TRUE(files.isEmpty()) << i;
        }
        if (i == 50) {
            ASSERT_EQ(files.size(), 1) << "after slot 49";
        }
        if (i == 101) {
            ASSERT_EQ(files.size(), 2) << "after slot 100";
        }
        reports = files;
    }
    EXPECT_TRUE(wasOn);
    EXPECT_TRUE(offAgain);
    EXPECT_TRUE(messages_->shown.empty()) << messages_->texts().join(" / ").toStdString();
    // The first report names the sample of slot 49, taken 50 seconds after Play.
    EXPECT_EQ(reports.front(), "240102_030455.htm");
    QFile first(QDir(folder).filePath(reports.front()));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray html = first.readAll();
    EXPECT_TRUE(html.contains("DEMO&nbsp;"));
    EXPECT_EQ(html.count("\r\n"), 1480);
    // Trace wrote its file in the instance folder.
    const QStringList traces = QDir(instance_ + "/trace").entryList({"*.trc"}, QDir::Files);
    ASSERT_FALSE(traces.isEmpty());
}

TEST_F(MonitorTraceReport, AReportThatCannotBeWrittenPausesTheCycleWithItsReason)
{
    frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    settings().save("frmmonitor_op", "hr_trace", "False");
    settings().save("frmmonitor_op", "directory", home_.file("no such folder"));
    QTest::mouseClick(w->cmdplay, Qt::LeftButton);
    tick(w, 50);
    ASSERT_EQ(messages_->shown.size(), 1u);
    EXPECT_TRUE(messages_->shown[0].text.contains("cannot be written")) << messages_->shown[0].text.toStdString();
    EXPECT_EQ(w->runState(), frmmonitor::RunState::Paused);
    EXPECT_EQ(monitor::monitorState().ring.sample_slot, 50);  // the sample was completed
}

TEST_F(MonitorTraceReport, StopBeforeSlot49WritesNothingAndTheNextReportStartsAtSlot0)
{
    frmmonitor* w = openMonitor();
    ASSERT_NE(w, nullptr);
    settings().save("frmmonitor_op", "hr_trace", "False");
    const QString folder = settings().read("frmmonitor_op", "directory");
    QTest::mouseClick(w->cmdplay, Qt::LeftButton);
    tick(w, 40);
    QTest::mouseClick(w->cmdstop, Qt::LeftButton);
    EXPECT_TRUE(QDir(folder).entryList({"*.htm"}, QDir::Files).isEmpty());
    QTest::mouseClick(w->cmdplay, Qt::LeftButton);
    tick(w, 50);
    const QStringList files = QDir(folder).entryList({"*.htm"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile f(QDir(folder).filePath(files.front()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Slot 0 of the new run was sampled 41 seconds after the first Play.
    const QString span = monitor::stampText(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 46))) + " ~ " +
                         monitor::stampText(QDateTime(QDate(2024, 1, 2), QTime(3, 5, 35)));
    EXPECT_TRUE(lines[9].startsWith(span.toLatin1())) << lines[9].toStdString();
}

}  // namespace
}  // namespace sirol::test
