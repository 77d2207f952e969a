#include "storage/storage_logic.h"

#include "storage/bound_command.h"

#include <cmath>

#include "common/db/session.h"
#include "common/error.h"
#include "common/formats.h"

namespace sirol::storage {

using db::Command;
using db::Connection;
using db::ParamDirection;
using db::ParamType;
using db::Recordset;
using db::Value;

namespace {

QString text(const Value& v) { return v.toString(); }

Command bound(Connection& conn, const char* sql) { return bound_command(conn, sql); }

void inText(Command& cmd, const char* name, const QString& value) { add_text(cmd, name, value); }

QString blankZero(const Value& v) { return v.isNull() ? QString() : formatCountBlankZero(v.toLongLong()); }
QString count(const Value& v) { return v.isNull() ? QString() : formatCount(v.toLongLong()); }

}  // namespace

std::optional<QString> failure_message(const QString& description)
{
    if (description.left(9) == u"ORA-00942") return QStringLiteral("접속 권한이 없습니다.");
    if (description.isEmpty()) return std::nullopt;
    return description;
}

std::optional<double> parse_db_number(const QString& t)
{
    QString s = t;
    s.remove(u' ').remove(u',');
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || s.isEmpty()) return std::nullopt;
    return v;
}

QString reformat_grouped(const QString& t)
{
    const std::optional<double> v = parse_db_number(t);
    return v ? formatCountBlankZero(static_cast<long long>(std::llround(*v))) : QString();
}

BranchFill list_tablespaces(Connection& conn)
{
    BranchFill out;
    out.grid.titles = {"Tablespace", "Status", "Initial ext", "Next ext", "Min ext", "Max ext", "Contents", "Logging", "Extent mgnt", "Allocation"};
    out.grid.rows = query_rows(conn, kTablespaceList, 10, plain_cell);
    for (const QStringList& r : out.grid.rows) out.children << r[0];
    return out;
}

std::optional<double> used_share(const QString& t)
{
    const QString s = t.trimmed();
    if (!s.isEmpty() && s.count(u'#') == s.size()) return 100.0;  // the mask overflowed
    return parse_db_number(s);
}

TablespaceDetail tablespace_detail(Connection& conn, const QString& name)
{
    TablespaceDetail d;
    d.files.titles = {"File_id", "File_name", "Status", "Size", "Used bytes", "Free bytes", "Used%", "Free%"};
    {
        Command cmd = bound(conn, kTablespaceDetail);
        inText(cmd, "tablespace_name", name);
        Recordset rs;
        cmd.execute(rs);
        if (!rs.isOpen() || rs.eof()) {
            // A temporary tablespace lists its files elsewhere.
            d.noFiles = true;
            return d;
        }
        d.size = sizeLabelText(rs.value(0).toLongLong());
        d.used = sizeLabelText(rs.value(1).toLongLong());
        d.free = sizeLabelText(rs.value(2).toLongLong());
        d.usedShare = text(rs.value(3));
        d.usedPer = d.usedShare + QStringLiteral(" %");
        d.freePer = text(rs.value(4)) + QStringLiteral(" %");
    }
    Command cmd = bound(conn, kTablespaceFiles);
    inText(cmd, "first", name);
    inText(cmd, "second", name);
    Recordset rs;
    cmd.execute(rs);
    d.files.rows = read_rows(rs, 8, [](Recordset& r, int f) {
        if (f >= 3 && f <= 5) return sizeGridText(r.value(f).isNull() ? 0 : r.value(f).toLongLong());
        return text(r.value(f));
    });
    return d;
}

BranchFill list_datafiles(Connection& conn)
{
    BranchFill out;
    out.grid.titles = {"ID", "ID", "Tablespace", "Status", "Byte", "Auto ext", "Phy read", "Phy write", "Read %", "Write %"};
    Recordset rs;
    rs.open(QString::fromLatin1(kDataFileList), conn);
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
        const QString name = text(rs.value(1));
        out.children << name;
        out.grid.rows.push_back({QString(), text(rs.value(0)), text(rs.value(2)), text(rs.value(3)), sizeListText(rs.value(4).toLongLong()),
                                 text(rs.value(5)), count(rs.value(6)), count(rs.value(7)), text(rs.value(8)) + u'%',
                                 text(rs.value(9)) + u'%'});
        out.grid.merged.push_back(false);
        QStringList names{QString(), QStringLiteral("Datafile Name")};
        for (int c = 2; c < 10; ++c) names << name;
        out.grid.rows.push_back(names);
        out.grid.merged.push_back(true);
        out.grid.greyCells.push_back(static_cast<int>(out.grid.rows.size()));
    }
    return out;
}

std::pair<int, QString> datafile_lookup(Connection& conn, const QString& fileName)
{
    Command cmd = bound(conn, kDataFileLookup);
    inText(cmd, "filename", fileName);
    Recordset rs;
    cmd.execute(rs);
    if (!rs.isOpen() || rs.eof()) throw Error(no_current_record());
    return {static_cast<int>(rs.value(0).toLongLong()), text(rs.value(1))};
}

GridFill datafile_segments(Connection& conn, int fileId, const QString& tablespace)
{
    GridFill g;
    g.titles = {"Owner", "Segment name", "Partition name", "Segment type", "Total size", "Extents"};
    Command cmd = bound(conn, kDataFileSegments);
    cmd.append(Command::createParameter(QStringLiteral("id"), ParamType::Integer, ParamDirection::Input, 0,
                                        Value::number(static_cast<long long>(fileId))));
    inText(cmd, "tablespace", tablespace);
    Recordset rs;
    cmd.execute(rs);
    g.rows = read_rows(rs, 6, plain_cell);
    return g;
}

ControlFill list_control(Connection& conn)
{
    ControlFill out;
    out.files.titles = {"Name", "Status"};
    out.files.rows = query_rows(conn, kControlFiles, 2, plain_cell);
    for (const QStringList& r : out.files.rows) out.sections.children << r[0];
    out.sections.grid.titles = {"Record type", "Record size", "Records total", "Records used", "Space allocated", "Space used"};
    out.sections.grid.rows = query_rows(conn, kRecordSections, 6, [](Recordset& r, int f) { return f == 0 ? text(r.value(0)) : blankZero(r.value(f)); });
    return out;
}

RedoFill list_redo(Connection& conn)
{
    RedoFill out;
    out.groups.grid.titles = {"Status", "Group", "# of Members", "Archived", "Size (K)", "Sequence", "First Change#"};
    out.groups.grid.rows = query_rows(conn, kLogGroups, 7, [](Recordset& r, int f) {
        if (f < 4) return text(r.value(f));
        if (f == 4) return reformat_grouped(text(r.value(4)));
        return blankZero(r.value(f));
    });
    for (const QStringList& r : out.groups.grid.rows) out.groups.children << r[1];
    out.members.titles = {"Group#", "Status", "Members"};
    out.members.rows = query_rows(conn, kLogMembers, 3, plain_cell);
    return out;
}

QStringList wait_panel_row(const QString& countText, const QString& share)
{
    const std::optional<double> c = parse_db_number(countText);
    const std::optional<double> s = parse_db_number(share);
    return {formatCount(c ? static_cast<long long>(*c) : 0), s ? formatRatio(*s * 100.0) : QString()};
}

RollbackFill list_rollback(Connection& conn)
{
    RollbackFill out;
    out.segments.grid.titles = {"ID", "Segment", "Tablespace", "Size(K)", "Initial ext", "Extents", "Max ext", "Status", "Writes", "Waits",
                                "Active Xacts"};
    out.segments.grid.rows = query_rows(conn, kRollbackSegments, 11, [](Recordset& r, int f) {
        if (f <= 2 || f == 7) return text(r.value(f));
        return count(r.value(f));
    });
    for (const QStringList& r : out.segments.grid.rows) out.segments.children << r[1];
    Recordset rs;
    rs.open(QString::fromLatin1(kUndoWaits), conn);
    for (int k = 0; k < 4; ++k) {
        if (!rs.isOpen() || rs.eof()) throw Error(no_current_record());
        const QStringList row = wait_panel_row(text(rs.value(0)), text(rs.value(1)));
        out.counts << row[0];
        out.shares << row[1];
        if (k < 3) rs.moveNext();
    }
    return out;
}

std::vector<int> upper_column_widths(int viewMode, double w)
{
    const double u = w >= 11700 ? (w - 121) / 100 : (w - 31) / 100;
    std::vector<double> m;
    std::vector<double> extra;
    switch (viewMode) {
    case 1: m = {14, 8, 8, 8, 8, 11, 12, 10, 9, 11}; extra = {0, 0, 0, 0, 0, 0, 0, 0, 50, 0}; break;
    case 2: m = {0, 12, 15, 10, 14, 8, 10, 10, 9, 9}; extra = {1, 50, 0, 0, 0, 0, 0, 0, 0, 0}; break;
    case 3: m = {27, 14, 14, 14, 14, 14}; break;
    case 4: m = {14, 14, 14, 14, 14, 14, 15}; break;
    case 5: m = {3, 12, 12, 9, 9, 9, 9, 9, 9, 8, 9}; break;
    default: return {};
    }
    std::vector<int> out;
    for (size_t i = 0; i < m.size(); ++i) {
        const double e = i < extra.size() ? extra[i] : 0;
        out.push_back(static_cast<int>(roundHalfEven(u * m[i] + e, 0)));
    }
    return out;
}

std::vector<int> tab_column_widths(const char* grid, double t)
{
    const QString g = QString::fromLatin1(grid);
    std::vector<double> m;
    if (g == u"mshf_tp") m = {6, 42, 8, 10, 10, 10, 7, 6};
    else if (g == u"mshf_df") m = {13, 26, 26, 13, 11, 8};
    else if (g == u"mshf_cf") m = {70, 29};
    else if (g == u"mshf_rl") m = {9, 20, 70};
    std::vector<int> out;
    for (double x : m) out.push_back(static_cast<int>(roundHalfEven(t * x, 0)));
    return out;
}

}  // namespace sirol::storage
