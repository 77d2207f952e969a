#include "sim/storage_views.h"

#include <algorithm>
#include <functional>
#include <map>
#include <variant>

#include <QRegularExpression>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/dictionary.h"
#include "sim/seed.h"
#include "sim/row_table.h"
#include "sim/session.h"
#include "sim/storage_model.h"
#include "sim/user_accounts.h"

namespace sirol::sim {

namespace {

using Cell = TableCell;
using Row = TableRow;

struct TableDef {
    const char* name;
    const char* declaration;
    std::function<void(Connection&, std::vector<Row>&)> fill;
};

void fillSegments(Connection& c, std::vector<Row>& out)
{
    for (const storage::Segment& s : storage::segments(c)) {
        const storage::Extent first = s.extents.empty() ? storage::Extent{} : s.extents.front();
        out.push_back({s.owner, s.name, s.type, s.tablespace, static_cast<long long>(first.fileId), first.blockId,
                       s.allocated * storage::kBlockBytes, s.allocated, static_cast<long long>(s.extents.size()),
                       first.blocks * storage::kBlockBytes, storage::kExtentBlocks * storage::kBlockBytes});
    }
}

void fillExtents(Connection& c, std::vector<Row>& out)
{
    for (const storage::Segment& s : storage::segments(c)) {
        long long id = 0;
        for (const storage::Extent& e : s.extents)
            out.push_back({s.owner, s.name, s.type, s.tablespace, id++, static_cast<long long>(e.fileId), e.blockId,
                           e.blocks * storage::kBlockBytes, e.blocks});
    }
}

void fillFreeSpace(Connection& c, std::vector<Row>& out)
{
    const std::vector<storage::Segment> all = storage::segments(c);
    for (const storage::Extent& e : storage::freeExtents(c, all))
        out.push_back({static_cast<long long>(e.fileId), e.blockId, e.blocks * storage::kBlockBytes, e.blocks});
}

// ---- the instance's activity --------------------------------------------

constexpr long long kRedoPerChange = 2048;        // bytes of redo a changed row writes
constexpr long long kLogBytes = 4LL * 1048576;    // each online log group
constexpr int kLogGroups = 3;
constexpr long long kFirstScn = 1048000;

// Physical reads and writes of a file: what it had at start-up, plus its
// share of the statements and row changes since, by the blocks it holds.
void fillFileStat(Connection& c, std::vector<Row>& out, bool temporary)
{
    const storage::Activity a = storage::activity(c);
    std::map<int, long long> blocks;
    long long all = 0;
    if (!temporary)
        for (const storage::Segment& s : storage::segments(c))
            for (const storage::Extent& e : s.extents) {
                blocks[e.fileId] += e.blocks;
                all += e.blocks;
            }
    for (const storage::DataFileRow& f : storage::files(c)) {
        if (f.temporary != temporary) continue;
        const long long share = all > 0 ? blocks[f.id] : 0;
        const long long reads = 40 + 97LL * f.id + (all > 0 ? a.statements * 4 * share / all : a.statements / 8);
        const long long writes = 11 + 23LL * f.id + (all > 0 ? a.changes * 2 * share / all : a.changes / 16);
        out.push_back({static_cast<long long>(f.id), reads, writes, reads + reads / 3, writes + writes / 5, reads / 7, writes / 5,
                       0LL, 0LL, 0LL, 0LL, 0LL});
    }
}

void fillFileStatData(Connection& c, std::vector<Row>& out) { fillFileStat(c, out, false); }
void fillTempStat(Connection& c, std::vector<Row>& out) { fillFileStat(c, out, true); }

// Online logs: the log switches as often as the work fills a group; the
// sequences go round the groups, and a group not yet used has sequence 0.
void fillLog(Connection& c, std::vector<Row>& out)
{
    const storage::Activity a = storage::activity(c);
    const long long redo = a.changes * kRedoPerChange;
    const long long current = 2 + redo / kLogBytes;  // two logs were used when the instance was created
    for (int g = 1; g <= kLogGroups; ++g) {
        // The newest sequence held by group g.
        long long seq = current - ((current - g) % kLogGroups + kLogGroups) % kLogGroups;
        const bool unused = seq < 1;
        if (unused) seq = 0;
        const QString status = seq == current ? QStringLiteral("CURRENT") : unused ? QStringLiteral("UNUSED") : QStringLiteral("INACTIVE");
        const long long first = unused ? 0 : kFirstScn + (seq - 1) * 2500;
        out.push_back({static_cast<long long>(g), 1LL, seq, kLogBytes, 512LL, 2LL, QStringLiteral("NO"), status, first,
                       unused ? Cell{} : Cell{kFirstScn + seq * 2500}});
    }
}

void fillRollStat(Connection& c, std::vector<Row>& out)
{
    const storage::Activity a = storage::activity(c);
    std::vector<const storage::UndoSegment*> online;
    for (const storage::UndoSegment& u : storage::undoSegments())
        if (u.online && u.type == u"TYPE2 UNDO") online.push_back(&u);
    std::map<int, long long> xacts;
    int k = 0;
    for (bool open : a.openTransactions) {
        if (open && !online.empty()) ++xacts[online[static_cast<size_t>(k) % online.size()]->id];
        ++k;
    }
    for (const storage::UndoSegment& u : storage::undoSegments()) {
        if (!u.online) continue;
        const long long share = u.type == u"ROLLBACK" ? 0 : a.changes * 96 / std::max<size_t>(1, online.size());
        const long long writes = 8192LL * (u.id + 1) + share;
        out.push_back({static_cast<long long>(u.id), 0LL, (u.blocks + 7) / 8, u.blocks * storage::kBlockBytes, writes, xacts[u.id],
                       100 + a.statements / 4 + u.id, 0LL, QStringLiteral("ONLINE")});
    }
}

// Counts of the wait classes, in Oracle's order of v$waitstat.
void fillWaitStat(Connection& c, std::vector<Row>& out)
{
    const storage::Activity a = storage::activity(c);
    static const char* const classes[] = {"data block", "sort block", "save undo block", "segment header", "save undo header",
                                          "free list", "extent map", "1st level bmb", "2nd level bmb", "3rd level bmb",
                                          "bitmap block", "bitmap index block", "file header block", "unused",
                                          "system undo header", "system undo block", "undo header", "undo block"};
    long long k = 0;
    for (const char* name : classes) {
        const long long base = k == 0 ? 12 + a.changes / 500 : k == 16 ? 3 + a.changes / 2000 : k == 17 ? 1 + a.changes / 4000 : 0;
        out.push_back({QString::fromLatin1(name), base, base * 2});
        ++k;
    }
}

const TableDef tableDefs[] = {
    {"ORA$FILESTAT",
     "CREATE TABLE x(\"FILE#\", PHYRDS, PHYWRTS, PHYBLKRD, PHYBLKWRT, READTIM, WRITETIM, AVGIOTIM, LSTIOTIM, MINIOTIM, MAXIORTM, MAXIOWTM)",
     fillFileStatData},
    {"ORA$TEMPSTAT",
     "CREATE TABLE x(\"FILE#\", PHYRDS, PHYWRTS, PHYBLKRD, PHYBLKWRT, READTIM, WRITETIM, AVGIOTIM, LSTIOTIM, MINIOTIM, MAXIORTM, MAXIOWTM)",
     fillTempStat},
    {"ORA$LOG", "CREATE TABLE x(\"GROUP#\", \"THREAD#\", \"SEQUENCE#\", BYTES, BLOCKSIZE, MEMBERS, ARCHIVED, STATUS, \"FIRST_CHANGE#\", \"NEXT_CHANGE#\")", fillLog},
    {"ORA$ROLLSTAT", "CREATE TABLE x(USN, LATCH, EXTENTS, RSSIZE, WRITES, XACTS, GETS, WAITS, STATUS)", fillRollStat},
    {"ORA$WAITSTAT", "CREATE TABLE x(CLASS, COUNT, TIME)", fillWaitStat},
    {"ORA$SEGMENTS",
     "CREATE TABLE x(OWNER, SEGMENT_NAME, SEGMENT_TYPE, TABLESPACE_NAME, HEADER_FILE, HEADER_BLOCK, BYTES, BLOCKS, EXTENTS, "
     "INITIAL_EXTENT, NEXT_EXTENT)",
     fillSegments},
    {"ORA$EXTENTS", "CREATE TABLE x(OWNER, SEGMENT_NAME, SEGMENT_TYPE, TABLESPACE_NAME, EXTENT_ID, FILE_ID, BLOCK_ID, BYTES, BLOCKS)",
     fillExtents},
    {"ORA$FREE_SPACE", "CREATE TABLE x(FILE_ID, BLOCK_ID, BYTES, BLOCKS)", fillFreeSpace},
};

class StorageTable : public RowTable {
public:
    StorageTable(Connection& c, const TableDef& def) : c_(c), def_(def) {}
    void rows(int, int, sqlite3_value**, std::vector<Row>& out) override { def_.fill(c_, out); }

private:
    Connection& c_;
    const TableDef& def_;
};

QString literal(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }


QString rollbackSegs()
{
    QStringList rows;
    for (const storage::UndoSegment& u : storage::undoSegments())
        rows << QStringLiteral("SELECT '%1' AS SEGMENT_NAME, '%2' AS OWNER, '%3' AS TABLESPACE_NAME, %4 AS SEGMENT_ID, '%5' AS STATUS")
                    .arg(u.name, u.id == 0 ? QStringLiteral("SYS") : QStringLiteral("PUBLIC"), u.tablespace)
                    .arg(u.id)
                    .arg(u.online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"));
    return QStringLiteral("SELECT u.SEGMENT_NAME, u.OWNER, u.TABLESPACE_NAME, u.SEGMENT_ID, s.HEADER_FILE AS FILE_ID, "
                          "s.HEADER_BLOCK AS BLOCK_ID, s.INITIAL_EXTENT, s.NEXT_EXTENT, 1 AS MIN_EXTENTS, 32765 AS MAX_EXTENTS, "
                          "NULL AS PCT_INCREASE, u.STATUS, NULL AS INSTANCE_NUM, s.HEADER_FILE AS RELATIVE_FNO FROM (%1) u "
                          "LEFT JOIN \"ORA$SEGMENTS\" s ON s.OWNER = 'SYS' AND s.SEGMENT_NAME = u.SEGMENT_NAME")
        .arg(rows.join(QStringLiteral(" UNION ALL ")));
}

// The control file's sections; the data-file and redo-log sections count the
// files and groups there are.
QString recordSections()
{
    return QStringLiteral(
        "SELECT s.TYPE, s.RECORD_SIZE, s.RECORDS_TOTAL, CASE s.TYPE WHEN 'REDO LOG' THEN c.LOGS WHEN 'DATAFILE' THEN c.DATAFILES "
        "WHEN 'FILENAME' THEN c.FILES + 9 WHEN 'TABLESPACE' THEN c.TABLESPACES WHEN 'TEMPORARY FILENAME' THEN c.FILES - c.DATAFILES "
        "WHEN 'LOG HISTORY' THEN min(s.RECORDS_TOTAL, c.SWITCHES) ELSE s.USED END AS RECORDS_USED, 0 AS FIRST_INDEX, 0 AS LAST_INDEX, "
        "0 AS LAST_RECID FROM ("
        "SELECT 1 AS K, 'DATABASE' AS TYPE, 316 AS RECORD_SIZE, 1 AS RECORDS_TOTAL, 1 AS USED "
        "UNION ALL SELECT 2, 'CKPT PROGRESS', 8180, 11, 0 UNION ALL SELECT 3, 'REDO THREAD', 256, 8, 1 "
        "UNION ALL SELECT 4, 'REDO LOG', 72, 16, 0 UNION ALL SELECT 5, 'DATAFILE', 428, 100, 0 "
        "UNION ALL SELECT 6, 'FILENAME', 524, 2298, 0 UNION ALL SELECT 7, 'TABLESPACE', 68, 100, 0 "
        "UNION ALL SELECT 8, 'TEMPORARY FILENAME', 56, 100, 0 UNION ALL SELECT 9, 'RMAN CONFIGURATION', 1108, 50, 0 "
        "UNION ALL SELECT 10, 'LOG HISTORY', 56, 292, 0 UNION ALL SELECT 11, 'OFFLINE RANGE', 200, 100, 0 "
        "UNION ALL SELECT 12, 'ARCHIVED LOG', 584, 28, 0 UNION ALL SELECT 13, 'BACKUP SET', 40, 409, 0 "
        "UNION ALL SELECT 14, 'BACKUP PIECE', 736, 200, 0 UNION ALL SELECT 15, 'BACKUP DATAFILE', 200, 245, 0) s, "
        "(SELECT (SELECT count(*) FROM \"ORA$LOG\") AS LOGS, (SELECT max(\"SEQUENCE#\") - 1 FROM \"ORA$LOG\") AS SWITCHES, "
        "(SELECT count(FILE_ID) FROM SYS.STORAGE_FILES WHERE TEMPORARY = 0) AS DATAFILES, "
        "(SELECT count(FILE_ID) FROM SYS.STORAGE_FILES) AS FILES, "
        "(SELECT count(TABLESPACE_NAME) FROM SYS.STORAGE_TABLESPACES) AS TABLESPACES) c ORDER BY s.K");
}

}  // namespace

void registerStorageTables(Connection& c)
{
    for (const TableDef& def : tableDefs)
        registerRowTable(c.db, def.name, def.declaration, std::make_unique<StorageTable>(c, def));
}

std::vector<DictionaryView> storageViews(const std::vector<SchemaRef>& schemas, const QString& service)
{
    const QString folder = QStringLiteral("/u01/oradata/%1/").arg(QString(service).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]"))));
    QString own;
    for (const SchemaRef& s : schemas)
        if (s.database == u"main") own = s.owner;
    std::vector<DictionaryView> out;
    auto view = [&](const QString& name, const QString& body) { out.push_back(DictionaryView{name, body}); };
    const QString tablespaceColumns = QStringLiteral(
        "TABLESPACE_NAME, 8192 AS BLOCK_SIZE, 65536 AS INITIAL_EXTENT, NULL AS NEXT_EXTENT, 1 AS MIN_EXTENTS, "
        "2147483645 AS MAX_EXTENTS, NULL AS PCT_INCREASE, 65536 AS MIN_EXTLEN, 'ONLINE' AS STATUS, CONTENTS, "
        "CASE CONTENTS WHEN 'TEMPORARY' THEN 'NOLOGGING' ELSE 'LOGGING' END AS LOGGING, 'NO' AS FORCE_LOGGING, "
        "'LOCAL' AS EXTENT_MANAGEMENT, ALLOCATION_TYPE, SEGMENT_SPACE_MANAGEMENT FROM SYS.STORAGE_TABLESPACES");
    view(QStringLiteral("USER_TABLESPACES"), QStringLiteral("SELECT ") + tablespaceColumns);
    view(QStringLiteral("USER_INDEXES"),
         QStringLiteral("SELECT INDEX_NAME, INDEX_TYPE, TABLE_OWNER, TABLE_NAME, TABLE_TYPE, UNIQUENESS, COMPRESSION, TABLESPACE_NAME, "
                        "PCT_FREE, STATUS, NUM_ROWS, LAST_ANALYZED, PARTITIONED FROM ALL_INDEXES WHERE OWNER = %1")
             .arg(literal(own)));

    view(QStringLiteral("DBA_USERS"),
         QStringLiteral("SELECT USERNAME, USER_ID, NULL AS PASSWORD, %1, NULL AS EXTERNAL_NAME, '11G 12C ' AS PASSWORD_VERSIONS, "
                        "'N' AS EDITIONS_ENABLED, 'PASSWORD' AS AUTHENTICATION_TYPE, 'N' AS PROXY_ONLY_CONNECT, 'NO' AS COMMON, "
                        "NULL AS LAST_LOGIN, CASE USERNAME WHEN 'SYSTEM' THEN 'Y' ELSE 'N' END AS ORACLE_MAINTAINED %2")
             .arg(accountColumns(), accountSource()));
    view(QStringLiteral("DBA_TABLESPACES"), QStringLiteral("SELECT ") + tablespaceColumns);
    const QString fileColumns = QStringLiteral(
        "FILE_NAME, FILE_ID, TABLESPACE_NAME, BYTES, BYTES / 8192 AS BLOCKS, 'AVAILABLE' AS STATUS, FILE_ID AS RELATIVE_FNO, "
        "'NO' AS AUTOEXTENSIBLE, 0 AS MAXBYTES, 0 AS MAXBLOCKS, 0 AS INCREMENT_BY, BYTES - 65536 AS USER_BYTES, "
        "BYTES / 8192 - 8 AS USER_BLOCKS FROM SYS.STORAGE_FILES");
    view(QStringLiteral("DBA_DATA_FILES"), QStringLiteral("SELECT %1 WHERE TEMPORARY = 0").arg(fileColumns));
    view(QStringLiteral("DBA_TEMP_FILES"), QStringLiteral("SELECT %1 WHERE TEMPORARY = 1").arg(fileColumns));
    view(QStringLiteral("DBA_FREE_SPACE"),
         QStringLiteral("SELECT f.TABLESPACE_NAME, s.FILE_ID, s.BLOCK_ID, s.BYTES, s.BLOCKS, s.FILE_ID AS RELATIVE_FNO "
                        "FROM \"ORA$FREE_SPACE\" s JOIN SYS.STORAGE_FILES f ON f.FILE_ID = s.FILE_ID AND f.TEMPORARY = 0"));
    view(QStringLiteral("DBA_SEGMENTS"),
         QStringLiteral("SELECT OWNER, SEGMENT_NAME, NULL AS PARTITION_NAME, SEGMENT_TYPE, TABLESPACE_NAME, HEADER_FILE, HEADER_BLOCK, "
                        "BYTES, BLOCKS, EXTENTS, INITIAL_EXTENT, NEXT_EXTENT, 1 AS MIN_EXTENTS, "
                        "CASE WHEN SEGMENT_TYPE IN ('ROLLBACK', 'TYPE2 UNDO') THEN 32765 ELSE 2147483645 END AS MAX_EXTENTS, "
                        "NULL AS PCT_INCREASE, 1 AS FREELISTS, 1 AS FREELIST_GROUPS, HEADER_FILE AS RELATIVE_FNO, "
                        "'DEFAULT' AS BUFFER_POOL FROM \"ORA$SEGMENTS\""));
    view(QStringLiteral("DBA_ROLLBACK_SEGS"), rollbackSegs());
    // Performance views, each under its V$ and its V_$ name.
    const std::vector<std::pair<const char*, QString>> performance = {
        {"DATAFILE",
         QStringLiteral("SELECT FILE_ID AS \"FILE#\", 1000 + FILE_ID AS \"CREATION_CHANGE#\", FILE_ID AS \"TS#\", FILE_ID AS \"RFILE#\", "
                        "CASE TABLESPACE_NAME WHEN 'SYSTEM' THEN 'SYSTEM' ELSE 'ONLINE' END AS STATUS, 'READ WRITE' AS ENABLED, "
                        "BYTES, BYTES / 8192 AS BLOCKS, 0 AS CREATE_BYTES, 8192 AS BLOCK_SIZE, FILE_NAME AS NAME "
                        "FROM SYS.STORAGE_FILES WHERE TEMPORARY = 0")},
        {"TEMPFILE",
         QStringLiteral("SELECT FILE_ID AS \"FILE#\", 'ONLINE' AS STATUS, 'READ WRITE' AS ENABLED, BYTES, BYTES / 8192 AS BLOCKS, "
                        "8192 AS BLOCK_SIZE, FILE_NAME AS NAME FROM SYS.STORAGE_FILES WHERE TEMPORARY = 1")},
        {"FILESTAT", QStringLiteral("SELECT * FROM \"ORA$FILESTAT\"")},
        {"TEMPSTAT", QStringLiteral("SELECT * FROM \"ORA$TEMPSTAT\"")},
        {"CONTROLFILE",
         QStringLiteral("SELECT NULL AS STATUS, '%1control0' || n || '.ctl' AS NAME, 'NO' AS IS_RECOVERY_DEST_FILE, 16384 AS BLOCK_SIZE, "
                        "594 AS FILE_SIZE_BLKS FROM (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3)")
             .arg(folder)},
        {"CONTROLFILE_RECORD_SECTION", recordSections()},
        {"LOG", QStringLiteral("SELECT * FROM \"ORA$LOG\"")},
        {"LOGFILE",
         QStringLiteral("SELECT \"GROUP#\", NULL AS STATUS, 'ONLINE' AS TYPE, '%1redo0' || \"GROUP#\" || m || '.log' AS MEMBER, "
                        "'NO' AS IS_RECOVERY_DEST_FILE FROM \"ORA$LOG\", (SELECT 'a' AS m UNION ALL SELECT 'b')")
             .arg(folder)},
        {"ROLLSTAT", QStringLiteral("SELECT * FROM \"ORA$ROLLSTAT\"")},
        {"WAITSTAT", QStringLiteral("SELECT * FROM \"ORA$WAITSTAT\"")},
    };
    for (const auto& [name, body] : performance)
        for (const char* prefix : {"V$", "V_$"}) view(QLatin1String(prefix) + QLatin1String(name), body);
    // The performance model's own views, under their V_$ names too.
    for (const char* name : {"PARAMETER", "SYSSTAT"})
        view(QStringLiteral("V_$") + QLatin1String(name), QStringLiteral("SELECT * FROM main.\"V$%1\"").arg(QLatin1String(name)));
    view(QStringLiteral("DBA_EXTENTS"),
         QStringLiteral("SELECT OWNER, SEGMENT_NAME, NULL AS PARTITION_NAME, SEGMENT_TYPE, TABLESPACE_NAME, EXTENT_ID, FILE_ID, "
                        "BLOCK_ID, BYTES, BLOCKS, FILE_ID AS RELATIVE_FNO FROM \"ORA$EXTENTS\""));
    return out;
}

}  // namespace sirol::sim
