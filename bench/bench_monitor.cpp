// The instance monitor's sample on the demo instance: the CPU time of one
// sample (its six queries, the figures and the repaint of the window)
// outside the queries' own time, against the same queries sent straight to
// a session, alternated in one run; and the process's memory over 10,000
// samples, which should stay flat.
#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>

#include <QApplication>
#include <QTemporaryDir>

#include "common/db/session.h"
#include "monitor/frmmonitor.h"
#include "monitor/frmmonitor_op.h"
#include "monitor/sample_cycle.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "shell/shared_state.h"
#include "sim/sim.h"

using namespace sirol;

namespace {

std::int64_t cpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

long residentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

// A clock the benchmark moves a second per sample, so the workload runs.
class SteppedClock final : public Clock {
public:
    std::int64_t ms = 1000;
    QDateTime now() const override { return QDateTime(QDate(2024, 1, 2), QTime(0, 0)).addMSecs(ms); }
    std::int64_t millis() const override { return ms; }
};

class MemorySettings final : public SettingsStore {
public:
    QString read(const QString& s, const QString& k) const override { return values_.value(s + u'/' + k); }
    void save(const QString& s, const QString& k, const QString& v) override { values_[s + u'/' + k] = v; }

private:
    QHash<QString, QString> values_;
};

const QString kQueries[] = {
    monitor::kFreeMemoryQuery,
    QStringLiteral("select sum(reloads),sum(pins) from v$librarycache"),
    QStringLiteral("select sum(getmisses)*100, sum(gets) from v$rowcache"),
    QStringLiteral("select name, value from v$sysstat where name in ('db block gets','consistent gets','physical reads')"),
    QStringLiteral("select r.value, e.value from v$sysstat r, v$sysstat e where r.name = 'redo buffer allocation retries' and e.name = 'redo entries'"),
    monitor::kActiveQuery,
};

struct Demo {
    QTemporaryDir dir;
    std::shared_ptr<db::Driver> driver = sim::makeDriver(dir.filePath(QStringLiteral("demo")));
    SteppedClock* clock = nullptr;
    Demo()
    {
        auto c = std::make_unique<SteppedClock>();
        clock = c.get();
        setClock(std::move(c));
        setSettingsStore(std::make_unique<MemorySettings>());
        qputenv("HOME", dir.path().toUtf8());
    }
};

Demo& demo()
{
    static Demo d;
    return d;
}

void BM_MonitorSample(benchmark::State& state)
{
    shell::reset_state();
    shell::state().conn_label = QStringLiteral("SYSTEM@DEMO");
    auto& s = shell::state().session(shell::Tool::Monitor);
    s.conn = std::make_unique<db::Connection>(demo().driver);
    s.conn->open(QStringLiteral("DEMO"), QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    s.rs = std::make_unique<db::Recordset>();
    db::Connection plain(demo().driver);
    plain.open(QStringLiteral("DEMO"), QStringLiteral("SYSTEM"), QStringLiteral("manager"));

    std::int64_t sampleNs = 0, queriesNs = 0, paintNs = 0;
    long rssEarly = 0, rssMiddle = 0, rssLate = 0;
    long samples = 0;
    {
        monitor::frmmonitor w;
        w.resize(1400, 900);
        w.load();
        w.show();
        w.activate();
        QApplication::processEvents();
        w.cmdplay_Click();
        for (auto _ : state) {
            // The monitor's sample, painted, then the bare queries: alternated.
            demo().clock->ms += 1000;
            std::int64_t t0 = cpuNs();
            w.Timer1_Timer();
            const std::int64_t t1 = cpuNs();
            w.repaint();
            paintNs += cpuNs() - t1;
            sampleNs += cpuNs() - t0;
            demo().clock->ms += 1000;
            t0 = cpuNs();
            db::Recordset rs;
            for (const QString& q : kQueries) {
                rs.open(q, plain);
                while (!rs.eof()) {
                    for (int i = 0; i < rs.fieldCount(); ++i) benchmark::DoNotOptimize(rs.value(i));
                    rs.moveNext();
                }
                rs.close();
            }
            queriesNs += cpuNs() - t0;
            ++samples;
            if (samples == 200) rssEarly = residentKb();
            if (samples == 5000) rssMiddle = residentKb();
        }
        rssLate = residentKb();
        monitor::frmmonitor_op::unloadForTests();
    }
    shell::reset_state();
    const double n = static_cast<double>(samples);
    state.counters["sample_ms"] = static_cast<double>(sampleNs) / 1e6 / n;
    state.counters["paint_ms"] = static_cast<double>(paintNs) / 1e6 / n;
    state.counters["queries_ms"] = static_cast<double>(queriesNs) / 1e6 / n;
    state.counters["outside_ms"] = static_cast<double>(sampleNs - queriesNs) / 1e6 / n;
    state.counters["ratio"] = queriesNs ? static_cast<double>(sampleNs) / static_cast<double>(queriesNs) : 0.0;
    state.counters["rss_kb_at_200"] = static_cast<double>(rssEarly);
    state.counters["rss_kb_at_5000"] = static_cast<double>(rssMiddle);
    state.counters["rss_kb_at_end"] = static_cast<double>(rssLate);
}
BENCHMARK(BM_MonitorSample)->Unit(benchmark::kMillisecond)->Iterations(10000);

}  // namespace
