// Fetching into the SQL tool's result grid against the sqlite3 program: the
// same rows of eight columns (numbers, texts, stored dates, date and number
// expressions, NULLs) from the same database file, the grid filled by a
// click on "Result Data" and the sqlite3 program writing them to /dev/null.
// The two run alternately; the medians, their ratio and the cost per row
// are printed for 10,000, 100,000 and 1,000,000 rows.
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include "common/db/session.h"
#include "shell/shared_state.h"
#include "sim/sim.h"
#include "sqltool/frmplan.h"
#include "sqltool/result_grid.h"

extern char** environ;

using namespace sirol;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kSqlite = "/usr/bin/sqlite3";

// The query as the tool's user writes it, and the same work in SQLite's own
// functions for the sqlite3 program (the demo instance stores a DATE as
// "YYYY-MM-DD[ HH:MM:SS]" text).
QString oracleQuery(const QString& table)
{
    return QStringLiteral("select id, name, hired, hired + 30, sal * 12, comm, lastseen, note from %1").arg(table);
}
QByteArray sqliteQuery(const QString& table)
{
    return QStringLiteral("select ID, NAME, HIRED, datetime(HIRED, '+30 days'), SAL * 12, COMM, LASTSEEN, NOTE from %1")
        .arg(table)
        .toUtf8();
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One run of the sqlite3 program, its output to /dev/null, in milliseconds.
double timeSqlite(const QByteArray& file, const QByteArray& query)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(kSqlite), const_cast<char*>("-readonly"), const_cast<char*>(file.constData()),
                    const_cast<char*>(query.constData()), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, kSqlite, &actions, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", kSqlite);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = msSince(start);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "sqlite3 failed on: %s\n", query.constData());
        std::exit(1);
    }
    return ms;
}

// Bytes the heap holds in use now.
double heapMiB()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

struct Size {
    QString table;
    int rows;
    int rounds;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;  // more rounds
    const int maxRows = argc > 2 ? std::atoi(argv[2]) : 1000000;       // fewer sizes

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("demo"));
    auto driver = sim::makeDriver(folder);
    auto connect = [&] {
        auto c = std::make_unique<db::Connection>(driver);
        c->open(QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("tiger"));
        return c;
    };

    std::vector<Size> sizes = {{QStringLiteral("F10K"), 10000, 15 * scale},
                               {QStringLiteral("F100K"), 100000, 7 * scale},
                               {QStringLiteral("F1M"), 1000000, 3 * scale}};
    std::erase_if(sizes, [maxRows](const Size& s) { return s.rows > maxRows; });
    std::printf("building the tables…\n");
    std::fflush(stdout);
    {
        auto c = connect();
        c->execute(QStringLiteral("create table n (i number)"));
        c->beginTrans();
        for (int i = 0; i < 1000; ++i) c->execute(QStringLiteral("insert into n values (%1)").arg(i));
        c->commitTrans();
        for (const Size& s : sizes) {
            c->execute(QStringLiteral("create table %1 (id number, name varchar2(30), hired date, sal number(9,2), "
                                      "comm number(9,2), lastseen date, mgr number, note varchar2(40))")
                           .arg(s.table));
            // Every third commission and every fifth last-seen date are NULL.
            c->execute(QStringLiteral(
                           "insert into %1 select a.i * 1000 + b.i, 'NAME' || b.i, DATE '1990-01-01' + b.i, "
                           "a.i + b.i / 100, case when mod(b.i, 3) = 0 then null else b.i end, "
                           "case when mod(a.i, 5) = 0 then null else "
                           "to_date('2020-03-04 10:30:15', 'YYYY-MM-DD HH24:MI:SS') + a.i end, a.i, "
                           "'a note of some length ' || a.i from n a, n b where a.i < %2")
                           .arg(s.table)
                           .arg(s.rows / 1000));
        }
    }
    const QByteArray file = QDir(folder).filePath(QStringLiteral("SCOTT.db")).toUtf8();

    std::printf("baseline: %s -readonly %s \"<the same query in SQLite's functions>\" > /dev/null\n", kSqlite,
                file.constData());
    std::printf("measured: a click on Result Data filling the result grid from the demo instance\n");
    std::printf("query:    %s\n", qPrintable(oracleQuery(QStringLiteral("<table>"))));
    std::printf("sqlite3:  %s\n\n", sqliteQuery(QStringLiteral("<table>")).constData());
    std::printf("%9s %12s %12s %12s %12s %7s\n", "rows", "sirol ms", "sqlite3 ms", "sirol us/row", "sqlite us/row",
                "ratio");

    shell::reset_state();
    shell::state().session(shell::Tool::Plan).conn = connect();
    shell::state().session(shell::Tool::Plan).rs = std::make_unique<db::Recordset>();
    int exitCode = 0;
    {
        sqltool::frmplan w;
        w.resize(1200, 800);
        w.load();
        w.show();
        QApplication::processEvents();
        for (const Size& s : sizes) {
            w.findChild<QLineEdit*>(QStringLiteral("txt_limit"))->setText(QString::number(s.rows));
            w.findChild<QPlainTextEdit*>(QStringLiteral("richtxt_0"))->setPlainText(oracleQuery(s.table));
            const QByteArray baseline = sqliteQuery(s.table);
            std::vector<double> ours, theirs;
            for (int round = 0; round < s.rounds; ++round) {
                const auto start = Clock::now();
                w.cmddata_Click();
                QApplication::processEvents();  // the repaint that follows
                ours.push_back(msSince(start));
                if (w.grid(0).rows() != s.rows + 1) {
                    std::fprintf(stderr, "the grid holds %d rows, not %d\n", w.grid(0).rows() - 1, s.rows);
                    return 1;
                }
                theirs.push_back(timeSqlite(file, baseline));
            }
            const double a = median(ours), b = median(theirs);
            std::printf("%9d %12.1f %12.1f %12.3f %12.3f %7.2f%s\n", s.rows, a, b, a * 1000 / s.rows,
                        b * 1000 / s.rows, a / b, s.rows == 100000 ? "  (bound 2.00)" : "");
            std::fflush(stdout);
            if (s.rows == 100000 && a / b > 2.0) exitCode = 2;
        }
    }
    shell::reset_state();

    // Memory of one 100,000-row fill, over ten refills and after closing,
    // against a QStandardItemModel holding the same texts.
    const QString query = oracleQuery(QStringLiteral("F100K"));
    const double before = heapMiB();
    double firstFill = 0, most = 0, lastFill = 0;
    shell::state().session(shell::Tool::Plan).conn = connect();
    shell::state().session(shell::Tool::Plan).rs = std::make_unique<db::Recordset>();
    {
        sqltool::frmplan w;
        w.resize(1200, 800);
        w.load();
        w.show();
        w.findChild<QLineEdit*>(QStringLiteral("txt_limit"))->setText(QStringLiteral("100000"));
        w.findChild<QPlainTextEdit*>(QStringLiteral("richtxt_0"))->setPlainText(query);
        for (int fill = 0; fill <= 10; ++fill) {
            w.cmddata_Click();
            QApplication::processEvents();
            const double now = heapMiB() - before;
            if (fill == 0) firstFill = now;
            most = std::max(most, now);
            lastFill = now;
        }
    }
    shell::reset_state();
    QApplication::processEvents();
    const double afterClose = heapMiB() - before;
    double standard = 0;
    {
        auto conn = connect();
        const double start = heapMiB();
        QStandardItemModel model;
        db::Recordset rs;
        rs.open(query, *conn);
        const int n = rs.fieldCount();
        model.setColumnCount(n);
        for (int r = 0; !rs.eof(); ++r, rs.moveNext()) {
            QList<QStandardItem*> row;
            for (int i = 0; i < n; ++i) row << new QStandardItem(rs.value(i).toString());
            model.appendRow(row);
        }
        rs.close();
        standard = heapMiB() - start;
    }
    std::printf("\nmemory of one 100,000-row fill (heap in use; baseline: a QStandardItemModel of the same texts)\n");
    std::printf("  first fill %.1f MiB, most over ten refills %.1f MiB, after the last %.1f MiB, after closing %.1f MiB\n",
                firstFill, most, lastFill, afterClose);
    std::printf("  QStandardItemModel %.1f MiB; ratio %.2f (bound 70 MiB)\n", standard, most / standard);
    if (most > 70.0) exitCode = 3;
    return exitCode;
}
