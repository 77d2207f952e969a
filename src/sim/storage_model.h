#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "common/db/driver.h"

struct sqlite3;

// The demo instance's physical storage: tablespaces and data files kept in
// the dictionary, and one segment of 8 KiB blocks for every table and index,
// sized from the real SQLite pages of its b-tree (dbstat) plus the deleted
// index entries counted since the index was last rebuilt or coalesced.
namespace sirol::sim {

struct Connection;
class SimSession;

namespace storage {

inline constexpr long long kBlockBytes = 8192;
inline constexpr long long kExtentBlocks = 8;

struct Extent {
    int fileId = 0;
    long long blockId = 0;  // first block in the file
    long long blocks = 0;
};

struct Segment {
    QString owner, name, type;  // type TABLE or INDEX
    QString tablespace;
    QString table;              // an index's table
    QString database, sqliteName;
    long long pageBytes = 0;    // SQLite pages of the b-tree, in bytes
    long long entries = 0;      // live cells of the b-tree
    long long payload = 0;      // their payload bytes
    long long branchBytes = 0;  // of its inner pages
    int depth = 1;
    long long deleted = 0;      // index entries deleted since the last rebuild or coalesce
    long long hwm = 0;          // blocks below the high-water mark, segment header included
    long long allocated = 0;    // blocks of whole extents
    std::vector<Extent> extents;

    long long liveBlocks() const;
    long long entryBytes() const;   // mean leaf entry length
    long long deletedBlocks() const;
    long long unusedBlocks() const { return allocated - hwm; }
};

// Creates the storage tables of the dictionary and its tablespaces and files.
void installStorage(sqlite3* dictionary, const QString& service);

// Counts committed row deletions of the schemas for the index figures.
void watchChanges(Connection& c);

// Every segment the session can see, placed in its tablespace's files.
// With owner and name set, the list holds that segment alone (when it exists),
// still placed where the full layout puts it.
std::vector<Segment> segments(Connection& c);
std::optional<Segment> findSegment(Connection& c, const QString& owner, const QString& name, const QString& type);

// Free extents of a tablespace's files: file id, first block, blocks.
std::vector<Extent> freeExtents(Connection& c, const std::vector<Segment>& all);

// The statements the storage model answers itself (ANALYZE INDEX, ALTER INDEX
// of the maintenance kinds); false when the text is none of them.
bool runStorageStatement(SimSession& session, Connection& c, const QString& sql);

// For CREATE INDEX ... TABLESPACE name: checks the tablespace (ORA-00959) and
// records where the new index goes. Other texts are left alone.
void notePlacement(Connection& c, const QString& sql);

// TEMP objects of a session: index_stats.
QStringList sessionTables();

// The dbms_space procedures.
void registerSpaceProcedures();

// The instance's activity since the process started, for the file, redo
// and undo statistics: committed row changes of all schemas, statements
// run, and the sessions whose transaction holds changes not yet committed
// (in the order they logged on).
struct Activity {
    long long changes = 0;
    long long statements = 0;
    std::vector<bool> openTransactions;  // one per live session
};
Activity activity(Connection& c);
// Counts one statement of the session.
void noteStatement(Connection& c);

// The undo segments: name, tablespace, type, blocks, online.
struct UndoSegment {
    QString name, tablespace, type;
    long long blocks = 0;
    bool online = true;
    int id = 0;
};
const std::vector<UndoSegment>& undoSegments();

// The data files: id, name, tablespace, bytes, temporary.
struct DataFileRow {
    int id = 0;
    QString name, tablespace;
    long long bytes = 0;
    bool temporary = false;
};
std::vector<DataFileRow> files(Connection& c);

}  // namespace storage
}  // namespace sirol::sim
