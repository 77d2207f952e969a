// Listing a schema of 5,000 tables of 10 columns in the SQL tool's schema
// tree, removal of the previous listing included, against its baseline: the
// time inside the database calls (statement execution and row fetching,
// timed by a driver wrapper). outside_share is the time outside those calls
// over the whole, also given per node; the aim is at most 0.10.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "common/db/session.h"
#include "common/keyed_tree.h"
#include "shell/shared_state.h"
#include "sim/sim.h"
#include "sqltool/frmplan.h"

using namespace sirol;

namespace {

constexpr int kTables = 5000;
constexpr int kColumns = 10;

// Named in the run's header, before the figures.
[[maybe_unused]] const bool kBaselineNamed = [] {
    benchmark::AddCustomContext("baseline", "the time inside the database calls (execute, fetch, values) of the same listing");
    benchmark::AddCustomContext("ratio", "outside_share: time outside those calls over the whole, removal included; aim at most 0.10");
    return true;
}();

using Clock = std::chrono::steady_clock;

// Nanoseconds spent inside the wrapped driver.
struct DbTime {
    std::int64_t ns = 0;
    struct Scope {
        DbTime& t;
        Clock::time_point start = Clock::now();
        ~Scope() { t.ns += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count(); }
    };
};

class TimedCursor final : public db::DriverCursor {
public:
    TimedCursor(std::unique_ptr<db::DriverCursor> inner, DbTime& t) : inner_(std::move(inner)), t_(t) {}
    int columnCount() const override
    {
        DbTime::Scope s{t_};
        return inner_->columnCount();
    }
    QString columnName(int index) const override
    {
        DbTime::Scope s{t_};
        return inner_->columnName(index);
    }
    bool fetch() override
    {
        DbTime::Scope s{t_};
        return inner_->fetch();
    }
    db::Value value(int index) const override
    {
        DbTime::Scope s{t_};
        return inner_->value(index);
    }

private:
    std::unique_ptr<db::DriverCursor> inner_;
    DbTime& t_;
};

class TimedSession final : public db::DriverSession {
public:
    TimedSession(std::unique_ptr<db::DriverSession> inner, DbTime& t) : inner_(std::move(inner)), t_(t) {}
    db::ExecResult execute(const QString& sql, std::vector<db::BoundParam>& params, const db::ExecOptions& options) override
    {
        db::ExecResult r;
        {
            DbTime::Scope s{t_};
            r = inner_->execute(sql, params, options);
        }
        if (r.cursor) r.cursor = std::make_unique<TimedCursor>(std::move(r.cursor), t_);
        return r;
    }
    void begin() override { inner_->begin(); }
    void commit() override { inner_->commit(); }
    void rollback() override { inner_->rollback(); }
    bool inTransaction() const override { return inner_->inTransaction(); }
    void close() override { inner_->close(); }

private:
    std::unique_ptr<db::DriverSession> inner_;
    DbTime& t_;
};

class TimedDriver final : public db::Driver {
public:
    TimedDriver(std::shared_ptr<db::Driver> inner, DbTime& t) : inner_(std::move(inner)), t_(t) {}
    QString name() const override { return inner_->name(); }
    std::unique_ptr<db::DriverSession> logon(const db::LogonInfo& logon) override
    {
        return std::make_unique<TimedSession>(inner_->logon(logon), t_);
    }

private:
    std::shared_ptr<db::Driver> inner_;
    DbTime& t_;
};

// One demo instance for the run, its SCOTT schema grown once.
struct Demo {
    QTemporaryDir dir;
    DbTime time;
    std::shared_ptr<db::Driver> driver;
    Demo()
    {
        const QString folder = dir.filePath(QStringLiteral("demo"));
        sim::generateSchema(folder, QStringLiteral("SCOTT"), kTables, kColumns);
        driver = std::make_shared<TimedDriver>(sim::makeDriver(folder), time);
    }
};

Demo& demo()
{
    static Demo d;
    return d;
}

// A click on "Table" lists every table with its columns; choosing the schema
// again first empties the categories (reported also as removal_ms). The
// user then opens "Table": that is timed apart (open_ms, its rows made
// then), and the next round's removal takes the opened rows too.
void BM_ListTablesWithColumns(benchmark::State& state)
{
    shell::reset_state();
    auto& plan = shell::state().session(shell::Tool::Plan);
    plan.conn = std::make_unique<db::Connection>(demo().driver);
    plan.conn->open(QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("tiger"));
    plan.rs = std::make_unique<db::Recordset>();
    std::int64_t totalNs = 0, dbNs = 0, resetNs = 0, openNs = 0;
    int nodes = 0;
    {
        sqltool::frmplan w;
        w.resize(1200, 800);
        w.load();
        w.show();
        QApplication::processEvents();
        auto* schema = w.findChild<QComboBox*>(QStringLiteral("cmschema"));
        auto* tv = w.findChild<QTreeWidget*>(QStringLiteral("TV"));
        // Choosing the schema again removes the previous listing; the click
        // on "Table" lists it afresh. Both count, the first listing not.
        auto listAgain = [&] {
            schema->setEditText(QStringLiteral("SCOTT"));
            const auto resetStart = Clock::now();
            w.cmschema_Click();
            resetNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - resetStart).count();
            tv->setCurrentItem(w.tree().item(QStringLiteral("Table")));
            w.TV_Click();
            QApplication::processEvents();  // the repaint that follows the click
        };
        listAgain();
        resetNs = 0;
        for (auto _ : state) {
            demo().time.ns = 0;
            const auto start = Clock::now();
            listAgain();
            totalNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
            dbNs += demo().time.ns;
            nodes = w.tree().count() - 259;
            if (!w.loaded(sqltool::SchemaCategory::Table)) state.SkipWithError("the listing failed");
            const auto openStart = Clock::now();
            tv->currentItem()->setExpanded(true);
            QApplication::processEvents();
            openNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - openStart).count();
        }
    }
    shell::reset_state();
    const double iterations = static_cast<double>(state.iterations());
    const double outside = static_cast<double>(totalNs - dbNs) / iterations;
    state.counters["nodes"] = nodes;
    state.counters["total_ms"] = static_cast<double>(totalNs) / 1e6 / iterations;
    state.counters["removal_ms"] = static_cast<double>(resetNs) / 1e6 / iterations;
    state.counters["open_ms"] = static_cast<double>(openNs) / 1e6 / iterations;
    state.counters["db_ms"] = static_cast<double>(dbNs) / 1e6 / iterations;
    state.counters["outside_ms"] = outside / 1e6;
    state.counters["outside_us_per_node"] = nodes ? outside / 1e3 / nodes : 0.0;
    state.counters["db_us_per_node"] = nodes ? static_cast<double>(dbNs) / iterations / 1e3 / nodes : 0.0;
    state.counters["outside_share"] = totalNs ? static_cast<double>(totalNs - dbNs) / static_cast<double>(totalNs) : 0.0;
}
BENCHMARK(BM_ListTablesWithColumns)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
