#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace sirol::db {
class Connection;
}

// The storage window's logic without widgets: the statements of its views,
// their grid fills and tree children, the tablespace detail, the undo-wait
// panel, the failure report and the layout's column widths.
namespace sirol::storage {

// A grid as a view fills it: titles, then one row of cell texts per record.
struct GridFill {
    QStringList titles;
    std::vector<QStringList> rows;
    std::vector<bool> merged;      // rows whose columns 2 on show as one cell
    std::vector<int> greyCells;    // grid rows whose column 1 is a grey caption
};

// A branch listing: the upper grid and the children of the branch's root.
struct BranchFill {
    GridFill grid;
    QStringList children;  // texts; keys add the branch letter
};

inline constexpr char kTablespaceList[] =
    "select tablespace_name, status, initial_extent, next_extent, min_extents, max_extents,\n"
    "contents, logging, extent_management, allocation_type from dba_tablespaces where tablespace_name != 'TEMP'";
inline constexpr char kDataFileLookup[] = "select file_id, tablespace_name from sys.dba_data_files where file_name = ?";
// The percentage masks are one digit wider than 100 needs, so 100 never
// overflows into "#".
inline constexpr char kTablespaceDetail[] =
    "SELECT DF.BYTES, NVL(DF.BYTES-SUM(FS.BYTES),DF.BYTES), NVL(SUM(FS.BYTES),0),\n"
    "NVL(TO_CHAR((DF.BYTES-SUM(FS.BYTES))*100/DF.BYTES, 990.99),100), NVL(TO_CHAR(SUM(FS.BYTES)*100/DF.BYTES, 990.99),0)\n"
    "FROM DBA_FREE_SPACE FS, (SELECT TABLESPACE_NAME, SUM(BYTES) BYTES FROM DBA_DATA_FILES GROUP BY TABLESPACE_NAME ) DF\n"
    "WHERE FS.TABLESPACE_NAME (+) = DF.TABLESPACE_NAME AND DF.TABLESPACE_NAME = ? GROUP BY DF.TABLESPACE_NAME, DF.BYTES";
inline constexpr char kTablespaceFiles[] =
    "SELECT /*+ ordered */ d.file_id, d.file_name, v.status, d.bytes, NVL(d.bytes - s.bytes, d.bytes), s.bytes,\n"
    "NVL(TO_CHAR((d.bytes - s.bytes)*100/d.bytes, '990.9'),100), NVL(TO_CHAR((s.bytes*100)/d.bytes, '990.9'),0)\n"
    "FROM sys.dba_data_files d, v$datafile v, (SELECT file_id, SUM(bytes) bytes From sys.dba_free_space\n"
    "WHERE tablespace_name = ? GROUP BY file_id) s WHERE (s.file_id (+)= d.file_id)\n"
    "AND (d.tablespace_name = ?)  AND (d.file_name = v.name)";
// A share of an instance total of 0 is no share at all: NULLIF leaves it empty.
inline constexpr char kDataFileList[] =
    "select firs.file_id, file_name, tablespace_name, status, bytes, autoextensible, physical_reads,\n"
    "physical_writes, physical_reads_per, physical_writes_per\n"
    "from (select file_id, vdf.name file_name, tablespace_name, vdf.status status, vdf.bytes bytes, autoextensible\n"
    "from sys.v_$datafile vdf, sys.dba_data_files ddf where vdf.file# = ddf.file_id order by 1) firs,\n"
    "(select  df.file# file_id, phyrds physical_reads, phywrts physical_writes,\n"
    "TO_CHAR(phyrds * 100 / NULLIF((select fsread+tsread from (select sum(phyrds) fsread from V$filestat),\n"
    "(select NVL(SUM(phyrds),0) tsread from v$tempstat)), 0),'990.9') Physical_reads_per,\n"
    "TO_CHAR(phywrts * 100 / NULLIF((select fswrt+tswrt from (select sum(phywrts) fswrt from V$filestat),\n"
    "(select NVL(SUM(phywrts),0) tswrt from v$tempstat)), 0) ,'990.9') Physical_writes_per\n"
    "from v$datafile df, v$filestat fs where df.file# = fs.file# order by 1) secon Where firs.file_id = secon.file_id";
inline constexpr char kDataFileSegments[] =
    "select owner, segment_name, partition_name, segment_type, sum(bytes) total_size, count(bytes) extents\n"
    "from sys.dba_extents where file_id= ? and tablespace_name= ? \n"
    "group by owner,segment_name,partition_name,segment_type";
inline constexpr char kControlFiles[] = "select name, decode(status,'','OK') from v$controlfile";
inline constexpr char kRecordSections[] =
    "select type, record_size, records_total, records_used, record_size*records_total, record_size*records_used\n"
    "from v$controlfile_record_section";
inline constexpr char kLogGroups[] =
    "select NLS_INITCAP(status), group#, members, NLS_INITCAP(archived), TO_CHAR((bytes / 1024),'99,999,990')\n"
    ", sequence#, first_change# from v$log";
inline constexpr char kLogMembers[] = "select group#, decode(status,null,'Use',status), member from v$logfile order by 1";
inline constexpr char kRollbackSegments[] =
    "select b.segment_id, a.segment_name, a.tablespace_name, a.bytes/1024, a.initial_extent, a.extents,\n"
    "a.max_extents, b.Status, c.writes, c.waits, c.xacts from dba_segments a, dba_rollback_segs b,\n"
    "v$rollstat c where a.segment_type in ('ROLLBACK','TYPE2 UNDO') and a.segment_name = b.segment_name\n"
    "and b.segment_id = c.usn and (b.instance_num = (select value from v$parameter\n"
    "where name = 'instance_number') or b.instance_num is null) order by 1";
inline constexpr char kUndoWaits[] =
    "select count, count/NULLIF((select sum(value)\n"
    "from v$sysstat where name in ('consistent gets')), 0) from v$waitstat\n"
    "where class in ('system undo header','system undo block','undo header','undo block')";

// The message for a failure: the rights text for ORA-00942, else the
// description; none for an empty one.
std::optional<QString> failure_message(const QString& description);

// A number the server rendered with a mask ("10,240", " 45.30"): blanks and
// commas dropped, "." the decimal point; none when it does not read (a mask
// overflow of "#").
std::optional<double> parse_db_number(const QString& text);
// The "#,###" form of such a text; empty for 0 or an unreadable text.
QString reformat_grouped(const QString& text);

BranchFill list_tablespaces(db::Connection& conn);

struct TablespaceDetail {
    QString size, used, free, usedPer, freePer;  // label texts
    QString usedShare;                            // the used percentage as returned
    GridFill files;
    bool noFiles = false;  // a tablespace whose files are temporary
};
TablespaceDetail tablespace_detail(db::Connection& conn, const QString& name);
// The used part of the bar for a percentage as returned: all "#" reads 100.
std::optional<double> used_share(const QString& text);

BranchFill list_datafiles(db::Connection& conn);
// The file number and tablespace of a data file by its name.
std::pair<int, QString> datafile_lookup(db::Connection& conn, const QString& fileName);
GridFill datafile_segments(db::Connection& conn, int fileId, const QString& tablespace);

struct ControlFill {
    BranchFill sections;  // the upper grid; children are the control files
    GridFill files;
};
ControlFill list_control(db::Connection& conn);

struct RedoFill {
    BranchFill groups;
    GridFill members;
};
RedoFill list_redo(db::Connection& conn);

struct RollbackFill {
    BranchFill segments;
    QStringList counts, shares;  // the panel's four rows
};
RollbackFill list_rollback(db::Connection& conn);
// "#,##0" of the count and "0.00" of the share times 100; an empty share
// (no consistent gets) shows empty.
QStringList wait_panel_row(const QString& count, const QString& share);

// Column widths in twips of the upper grid for a view mode and content
// width w, and of the tab grids for their unit.
std::vector<int> upper_column_widths(int viewMode, double w);
std::vector<int> tab_column_widths(const char* grid, double unit);

}  // namespace sirol::storage
