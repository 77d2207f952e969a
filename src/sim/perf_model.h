#pragma once

// The demo instance's performance state: its sessions, open transactions,
// shared pool and cumulative counters, kept for the process per instance
// folder so that every session of the instance sees the same figures. The
// v$ views read it; the statements of real sessions and the instance's own
// workload move it.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "sim/sql_area.h"

namespace sirol::sim {

struct PerfSession {
    int sid = 0;
    long long serial = 0;
    QString username;   // empty for the background processes
    QString program;
    QString osuser, machine;
    bool background = false;
    bool simulated = false;  // one of the workload's sessions
    bool active = false;     // inside a call right now
    bool inTransaction = false;
    QDateTime logonTime, transactionStart;
    long long transactionRows = 0;
    bool sqlTrace = false;
    QString traceFile;       // while traced
    QString sqlId, prevSqlId;  // the statement of the last call and the one before
    std::size_t sqlKey = 0;    // the last call's statement in the shared pool
    QDateTime lastCall;        // when the last call began
    QStringList lockedTables;  // "OWNER.TABLE" changed by the open transaction
    bool killed = false;     // by ALTER SYSTEM KILL SESSION, until its next call
    std::map<int, std::int64_t> stats;  // the session's own share of the statistics, by STATISTIC#
};

struct LibraryNamespace {
    QString name;
    std::int64_t gets = 0, gethits = 0, pins = 0, pinhits = 0, reloads = 0, invalidations = 0;
};

struct RowCacheEntry {
    int number = 0;
    QString parameter;
    std::int64_t count = 0, gets = 0, getmisses = 0, modifications = 0;
};

struct SysStat {
    int number = 0;
    QString name;
    int statClass = 1;
    std::int64_t value = 0;
};

struct SgaComponent {
    QString pool;  // empty: no pool
    QString name;
    std::int64_t bytes = 0;
};

struct PerfSettings {
    std::int64_t sharedPoolParameter = 48LL * 1024 * 1024;  // v$parameter's shared_pool_size; 0: automatic
    QString instanceName = QStringLiteral("DEMO");
    QStringList workloadUsers;  // user names the workload's sessions log on as
};

class PerfModel {
public:
    // The model of the instance in folder; created at the first call.
    static std::shared_ptr<PerfModel> forFolder(const QString& folder, const PerfSettings& settings);

    PerfModel(QString folder, PerfSettings settings);

    // A real session logs on and off. Sids are reused; a reused sid gets a
    // new serial#.
    PerfSession openSession(const QString& user, const QString& program);
    void closeSession(int sid);

    // Around every call of a session: the workload first catches up with the
    // clock (at most a minute of it).
    void beginCall(int sid);
    void endCall(int sid);

    // The work of a statement: parsing (the library and dictionary caches),
    // rows read and rows changed. Traced sessions write it to their trace file.
    void statement(int sid, const QString& text);
    void rowsRead(int sid, std::int64_t rows);
    void rowsChanged(int sid, std::int64_t rows);
    // The session's transaction has changed data, or has ended (committed or rolled back).
    void transaction(int sid, bool open, bool rolledBack = false);
    // A COMMIT or ROLLBACK the session sent: it counts even with nothing to end.
    void endTransaction(int sid, bool rolledBack);
    // The open transaction has changed rows of this table.
    void lockTable(int sid, const QString& owner, const QString& table);

    // Switches SQL trace of a live session; false when sid and serial# name
    // no live session.
    bool setSqlTrace(long long sid, long long serial, bool on);

    // ALTER SYSTEM KILL SESSION: a real session learns it at its next call,
    // a simulated one is gone at once.
    enum class Kill { Done, NoSuchSession, Background, Own };
    Kill kill(long long sid, long long serial, int ownSid);
    // Whether the session was killed; its next call ends it.
    bool killed(int sid);

    // Consistent copies for the views.
    struct Snapshot {
        std::vector<PerfSession> sessions;
        std::vector<LibraryNamespace> library;
        std::vector<RowCacheEntry> rowcache;
        std::vector<SysStat> sysstat;
        std::vector<SgaComponent> sga;
        std::vector<std::pair<QString, QString>> parameters;  // name, value
        std::vector<SqlAreaEntry> sqlArea;  // only for the views that show it
        int ownSid = 0;
    };
    Snapshot snapshot(int ownSid);
    // The statements the shared pool holds.
    std::vector<SqlAreaEntry> sqlArea();

    std::int64_t sharedPoolBytes() const { return poolBytes_; }
    QString folder() const { return folder_; }

    // Runs the workload to the given clock reading; public for tests.
    void advanceTo(std::int64_t millis);

private:
    friend class Workload;
    PerfSession* find(int sid);
    int freeSid() const;
    PerfSession& addSession(const QString& user, const QString& program, bool simulated);
    SysStat& stat(const char* name);
    LibraryNamespace& ns(const char* name);
    RowCacheEntry& cache(const char* parameter);
    // The library cache's share of the shared pool: a text parsed for the
    // first time takes memory, and an aged-out text parsed again reloads.
    SqlAreaEntry* parse(const QString& text, std::int64_t bytes, int tables, PerfSession* by = nullptr);
    // A statistic moves, for the instance and for the session that moved it.
    void count(PerfSession* by, const char* name, std::int64_t value = 1);
    void read(std::int64_t blocks, double missShare, PerfSession* by = nullptr);
    void change(std::int64_t rows, double retryShare, PerfSession* by = nullptr);
    void countRows(int sid, std::int64_t rows, std::int64_t gets);
    void trace(PerfSession& s, const QString& text);
    void freeMemory(std::int64_t wanted);

    QString folder_;
    PerfSettings settings_;
    std::int64_t poolBytes_ = 0;
    std::int64_t fixedBytes_ = 0;
    std::recursive_mutex mutex_;
    std::map<int, PerfSession> sessions_;
    std::map<int, long long> serials_;  // last serial# per sid
    std::vector<LibraryNamespace> library_;
    std::vector<RowCacheEntry> rowcache_;
    std::vector<SysStat> sysstat_;
    // Cached statement texts by hash, with their bytes, oldest use first.
    std::map<std::size_t, std::pair<std::int64_t, std::uint64_t>> cached_;
    std::set<std::size_t> agedOut_;       // texts aged out, for their reloads
    std::deque<std::size_t> agedOrder_;   // the same, oldest first: the memory of them is bounded
    SqlArea sqlArea_;                     // the texts of the cached statements
    std::uint64_t useClock_ = 0;
    std::int64_t cachedBytes_ = 0;
    double missCarry_ = 0, retryCarry_ = 0;
    std::optional<std::int64_t> lastMillis_;
    std::unique_ptr<class Workload> workload_;
    int traceFiles_ = 0;

public:
    ~PerfModel();
};

}  // namespace sirol::sim
