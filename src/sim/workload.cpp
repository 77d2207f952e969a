#include "sim/workload.h"

#include <QString>

#include "platform/clock.h"
#include "sim/perf_model.h"

namespace sirol::sim {

namespace {

const char* const kQueries[] = {
    "SELECT ENAME, JOB, SAL FROM EMP WHERE DEPTNO = :1",
    "SELECT D.DNAME, COUNT(*) FROM DEPT D, EMP E WHERE D.DEPTNO = E.DEPTNO GROUP BY D.DNAME",
    "SELECT * FROM EMP WHERE EMPNO = :1",
    "SELECT GRADE FROM SALGRADE WHERE :1 BETWEEN LOSAL AND HISAL",
    "SELECT COUNT(*) FROM BONUS",
    "SELECT LOC FROM DEPT WHERE DEPTNO = :1",
};
const char* const kChanges[] = {
    "UPDATE EMP SET SAL = SAL * 1.01 WHERE EMPNO = :1",
    "INSERT INTO BONUS (ENAME, JOB, SAL, COMM) VALUES (:1, :2, :3, :4)",
    "DELETE FROM BONUS WHERE ENAME = :1",
};

constexpr std::int64_t kMinute = 60;

}  // namespace

Workload::Workload(PerfModel& model) : model_(model)
{
    const QStringList& users = model.settings_.workloadUsers;
    static const char* const programs[] = {"sqlplus@demo", "JDBC Thin Client", "batch@demo", "forms@demo"};
    for (int k = 0; k < 4; ++k) {
        PerfSession& s = model.addSession(users[k % users.size()], QString::fromLatin1(programs[k]), true);
        sids_.push_back(s.sid);
    }
}

std::uint32_t Workload::random()
{
    seed_ = seed_ * 1664525u + 1013904223u;
    return seed_ >> 8;
}

Workload::Strain Workload::strainAt(std::int64_t second)
{
    const std::int64_t s = ((second % kMinute) + kMinute) % kMinute;
    if (s >= 8 && s < 14) return Strain::Library;
    if (s >= 20 && s < 26) return Strain::Dictionary;
    if (s >= 32 && s < 38) return Strain::Buffer;
    if (s >= 44 && s < 50) return Strain::Redo;
    return Strain::None;
}

void Workload::step(std::int64_t second)
{
    const Strain strain = strainAt(second);
    PerfModel& m = model_;

    // Transactions held open across samples, each session on its own rhythm.
    static const int period[] = {30, 45, 20, 60};
    static const int openFrom[] = {0, 10, 5, 50};
    static const int openTo[] = {20, 25, 9, 58};
    for (std::size_t k = 0; k < sids_.size(); ++k) {
        PerfSession* s = m.find(sids_[k]);
        if (!s) continue;
        const std::int64_t phase = second % period[k];
        const bool open = phase >= openFrom[k] && phase < openTo[k];
        if (open != s->inTransaction) {
            s->inTransaction = open;
            s->lockedTables.clear();
            if (open) {
                s->transactionStart = clock().now();
                s->transactionRows = 0;
            } else {
                ++m.stat("user commits").value;
            }
        }
        s->active = false;
    }

    // The statements of the second: mostly shared texts, some changes.
    for (std::size_t k = 0; k < sids_.size(); ++k) {
        PerfSession* s = m.find(sids_[k]);
        if (!s) continue;
        const int statements = between(3, 6);
        s->active = statements > 4;
        for (int i = 0; i < statements; ++i) {
            ++statements_;
            const bool dml = s->inTransaction && random() % 3 == 0;
            QString text = dml ? QString::fromLatin1(kChanges[random() % 3]) : QString::fromLatin1(kQueries[random() % 6]);
            // Literal texts nobody shares fill the shared pool a little each second.
            if (random() % 4 == 0)
                text = QStringLiteral("SELECT * FROM EMP WHERE EMPNO = %1").arg(statements_);
            SqlAreaEntry* e = m.parse(text, between(2048, 12288), 1, s);
            m.trace(*s, text);
            if (dml) {
                const int rows = between(1, 4);
                m.change(rows, 0.0);
                s->transactionRows += rows;
                if (e) e->rowsProcessed += rows;
                const QString table = text.contains(QStringLiteral("BONUS")) ? QStringLiteral("SCOTT.BONUS") : QStringLiteral("SCOTT.EMP");
                if (!s->lockedTables.contains(table)) s->lockedTables << table;
            } else if (e) {
                e->rowsProcessed += 1 + statements_ % 14;  // no draw of its own: the workload's figures stay as they were
            }
        }
        m.stat("user calls").value += statements;
    }

    // Recursive and background work in bulk, pushed across one line at a time.
    LibraryNamespace& area = m.ns("SQL AREA");
    const int pins = between(300, 500);
    area.pins += pins;
    area.pinhits += pins;
    area.reloads += strain == Strain::Library ? pins * between(3, 5) / 100 : (random() % 3 == 0 ? 1 : 0);
    if (strain == Strain::Library)
        for (int i = 0; i < 40; ++i) m.parse(QStringLiteral("SELECT /* ad hoc */ * FROM DEPT WHERE DEPTNO = %1").arg(++statements_), 8192, 1);

    RowCacheEntry& objects = m.cache("dc_objects");
    const int gets = between(800, 1200);
    objects.gets += gets;
    objects.getmisses += strain == Strain::Dictionary ? gets * between(12, 18) / 100 : between(2, 8);

    const std::int64_t logical = between(8000, 12000);
    m.read(logical, strain == Strain::Buffer ? between(14, 20) / 100.0 : between(5, 15) / 1000.0);
    const int changed = between(60, 160);
    m.change(changed, strain == Strain::Redo ? between(2, 4) / 100.0 : 0.0);
}

}  // namespace sirol::sim
