// Writing and loading 100,000 rows as a sam file with the form's defaults,
// log box included, against the sqlite3 program's own CSV output and .import
// of the same table, alternating the two, with both ratios printed.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>

#include "backup/format_runs.h"
#include "backup/window_parts.h"
#include "common/db/session.h"
#include "sim/sim.h"

using namespace sirol;

namespace {

constexpr int kRows = 100000;
constexpr int kRounds = 5;
const QString kColumns = QStringLiteral(
    "id number, name varchar2(30), job varchar2(20), mgr number, hired date, sal number(9,2), comm number(9,2), "
    "note varchar2(40)");

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double sqlite3Run(const QStringList& args, const QString& outFile = {})
{
    QProcess p;
    if (!outFile.isEmpty()) p.setStandardOutputFile(outFile);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"), args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 %s failed: %s\n", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
        std::exit(1);
    }
    return t.nsecsElapsed() / 1e6;
}

backup::TableChoice choice(const QString& table, const QString& file)
{
    backup::TableChoice c;
    c.schema = QStringLiteral("SCOTT");
    c.table = table;
    c.columns = {"ID", "NAME", "JOB", "MGR", "HIRED", "SAL", "COMM", "NOTE"};
    c.file = file;
    c.feedback = QStringLiteral("10");  // the form's defaults
    c.commit = QStringLiteral("100");
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("demo"));
    db::Connection conn(sim::makeDriver(folder));
    conn.open(QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("tiger"));
    conn.execute(QStringLiteral("create table n (i number)"));
    conn.beginTrans();
    for (int i = 0; i < 1000; ++i) conn.execute(QStringLiteral("insert into n values (%1)").arg(i));
    conn.commitTrans();
    conn.execute(QStringLiteral("create table big (%1)").arg(kColumns));
    conn.execute(QStringLiteral("create table big2 (%1)").arg(kColumns));
    conn.execute(QStringLiteral(
        "insert into big select a.i * 100 + b.i, 'NAME' || a.i, 'JOB' || b.i, a.i, DATE '1990-01-01', "
        "a.i + b.i / 100, b.i, 'a note of some length ' || a.i from n a, n b where b.i < 100"));
    const QString schemaFile = folder + QStringLiteral("/SCOTT.db");
    const QString sam = dir.filePath(QStringLiteral("big.txt")), csv = dir.filePath(QStringLiteral("big.csv"));

    QTextEdit box;  // the window's log box
    std::vector<double> ourWrite, baseWrite, ourLoad, baseLoad;
    for (int round = 0; round < kRounds; ++round) {
        box.clear();
        QElapsedTimer t;
        t.start();
        backup::exportSamFile(conn, choice(QStringLiteral("BIG"), sam), {QStringLiteral("semicolon {;}"), false},
                              *backup::logInto(&box));
        ourWrite.push_back(t.nsecsElapsed() / 1e6);
        baseWrite.push_back(sqlite3Run({QStringLiteral("-csv"), schemaFile, QStringLiteral("select * from BIG")}, csv));

        conn.execute(QStringLiteral("delete from big2"));
        box.clear();
        t.restart();
        backup::importSamFile(conn, choice(QStringLiteral("BIG2"), sam), {QStringLiteral("semicolon {;}"), false},
                              *backup::logInto(&box));
        ourLoad.push_back(t.nsecsElapsed() / 1e6);
        const QString target = dir.filePath(QStringLiteral("import%1.db").arg(round));
        sqlite3Run({target, QStringLiteral("create table BIG2 (ID, NAME, JOB, MGR, HIRED, SAL, COMM, NOTE)")});
        baseLoad.push_back(sqlite3Run({target, QStringLiteral(".import --csv %1 BIG2").arg(csv)}));
    }
    db::Recordset rs;
    rs.open(QStringLiteral("select count(*) from big2"), conn);
    if (rs.value(0).toLongLong() != kRows) {
        std::fprintf(stderr, "loaded %lld rows, not %d\n", rs.value(0).toLongLong(), kRows);
        return 1;
    }
    const double w = median(ourWrite), bw = median(baseWrite), l = median(ourLoad), bl = median(baseLoad);
    std::printf("%d rows, median of %d alternating rounds\n", kRows, kRounds);
    std::printf("write: sam file %.0f ms, sqlite3 -csv %.0f ms, rate ratio %.2f (target >= 0.70)\n", w, bw, bw / w);
    std::printf("load:  sam file %.0f ms, sqlite3 .import %.0f ms, rate ratio %.2f (target >= 0.50)\n", l, bl, bl / l);
    return 0;
}
