// Filling the SQL tool's result grid against plain fetching: 100,000 rows of
// eight columns from a demo instance, the row limit at 100000.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "common/db/session.h"
#include "shell/shared_state.h"
#include "sim/sim.h"
#include "sqltool/frmplan.h"
#include "sqltool/result_grid.h"

using namespace sirol;

namespace {

const QString kQuery = QStringLiteral("select * from big");
constexpr int kRows = 100000;

// One demo instance for the whole run, with the table built once.
struct Demo {
    QTemporaryDir dir;
    std::shared_ptr<db::Driver> driver = sim::makeDriver(dir.filePath(QStringLiteral("demo")));

    std::unique_ptr<db::Connection> connect()
    {
        auto c = std::make_unique<db::Connection>(driver);
        c->open(QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("tiger"));
        return c;
    }

    Demo()
    {
        auto c = connect();
        c->execute(QStringLiteral("create table n (i number)"));
        c->beginTrans();
        for (int i = 0; i < 1000; ++i) c->execute(QStringLiteral("insert into n values (%1)").arg(i));
        c->commitTrans();
        c->execute(QStringLiteral(
            "create table big (id number, name varchar2(30), job varchar2(20), mgr number, hired date, "
            "sal number(9,2), comm number(9,2), note varchar2(40))"));
        c->execute(QStringLiteral(
            "insert into big select a.i * 100 + b.i, 'NAME' || a.i, 'JOB' || b.i, a.i, DATE '1990-01-01', "
            "a.i + b.i / 100, b.i, 'a note of some length ' || a.i from n a, n b where b.i < 100"));
    }
};

Demo& demo()
{
    static Demo d;
    return d;
}

void BM_FetchOnly(benchmark::State& state)
{
    auto conn = demo().connect();
    db::Recordset rs;
    for (auto _ : state) {
        rs.open(kQuery, *conn);
        int rows = 0;
        const int n = rs.fieldCount();
        while (!rs.eof()) {
            for (int i = 0; i < n; ++i) {
                QString s = rs.value(i).toString();
                benchmark::DoNotOptimize(s);
            }
            ++rows;
            rs.moveNext();
        }
        rs.close();
        if (rows != kRows) state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_FetchOnly)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_FetchIntoGrid(benchmark::State& state)
{
    shell::reset_state();
    shell::state().session(shell::Tool::Plan).conn = demo().connect();
    shell::state().session(shell::Tool::Plan).rs = std::make_unique<db::Recordset>();
    {
        sqltool::frmplan w;
        w.resize(1200, 800);
        w.load();
        w.show();
        w.findChild<QLineEdit*>(QStringLiteral("txt_limit"))->setText(QString::number(kRows));
        w.findChild<QPlainTextEdit*>(QStringLiteral("richtxt_0"))->setPlainText(kQuery);
        for (auto _ : state) {
            w.cmddata_Click();
            if (w.grid(0).rows() != kRows + 1) state.SkipWithError("wrong row count");
        }
    }
    shell::reset_state();
}
BENCHMARK(BM_FetchIntoGrid)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
