#include "storage/index_logic.h"

#include "storage/bound_command.h"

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

// The bar spans the columns grid: four columns of 0.168 of the width.
constexpr double kBarSpan = 0.672;
constexpr double kBarStart = 0.007;
const QChar kKeySeparator(0x1F);

QString fieldText(const Value& v) { return v.toString(); }

Command textCommand(Connection& conn, const char* sql) { return bound_command(conn, sql); }

void inText(Command& cmd, const char* name, const QString& value) { add_text(cmd, name, value, static_cast<int>(value.size())); }

// A dbms_space call: a stored-procedure command, not prepared, 15 seconds.
Command spaceCall(Connection& conn, const char* procedure, const QString& owner, const QString& index)
{
    Command cmd;
    cmd.setActiveConnection(&conn);
    cmd.setCommandText(QString::fromLatin1(procedure));
    cmd.setCommandType(db::CommandType::StoredProcedure);
    cmd.setPrepared(false);
    cmd.setTimeout(kSpaceCallTimeout);
    inText(cmd, "owner", owner);
    inText(cmd, "name", index);
    inText(cmd, "type", QStringLiteral("INDEX"));
    return cmd;
}

void outInt(Command& cmd, const char* name)
{
    cmd.append(Command::createParameter(QString::fromLatin1(name), ParamType::Integer, ParamDirection::Output));
}

long long outValue(const Command& cmd, const char* name) { return cmd.value(QString::fromLatin1(name)).toLongLong(); }

double frac4(double v) { return roundHalfEven(v, 4); }

// The bar's shares of the span: blocks in use, free and never used; the white
// part starts after the first two.
BarFractions bar_fractions(long long total, long long used, long long free, long long unused)
{
    BarFractions f;
    if (total <= 0) throw Error(QStringLiteral("Division by zero"));
    f.block = kBarSpan / static_cast<double>(total);
    f.unused = frac4(static_cast<double>(unused) * f.block);
    f.free = frac4(static_cast<double>(free) * f.block);
    f.used = frac4(static_cast<double>(used) * f.block);
    f.whiteLeft = frac4(static_cast<double>(free) * f.block + static_cast<double>(used) * f.block);
    return f;
}

QStringList rowsOf(Recordset& rs)
{
    QStringList out;
    for (; !rs.eof(); rs.moveNext()) out << fieldText(rs.value(0));
    return out;
}

}  // namespace

QString user_list_query(bool openOnly) { return QString::fromLatin1(openOnly ? kUsersOpen : kUsersAll); }

std::optional<bool> parse_truth(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (ok) return n != 0.0;
    return std::nullopt;
}

AccountOption activation_option(const QString& accountStatus)
{
    return accountStatus == u"False" ? AccountOption::All : AccountOption::Open;
}

QString quote_ident(const QString& name)
{
    if (name.contains(u'"') || name.contains(QChar(0)))
        throw Error(QStringLiteral("The name %1 cannot be put into a statement.").arg(QString(name).remove(QChar(0))));
    return u'"' + name + u'"';
}

QString analyze_statement(const QString& owner, const QString& index)
{
    return QStringLiteral("ANALYZE INDEX %1.%2 VALIDATE STRUCTURE").arg(quote_ident(owner), quote_ident(index));
}

QString tuning_statement(Tuning option, const QString& owner, const QString& index)
{
    const QString name = QStringLiteral("ALTER INDEX %1.%2").arg(quote_ident(owner), quote_ident(index));
    switch (option) {
    case Tuning::No: return {};
    case Tuning::Rebuild: return name + QStringLiteral(" REBUILD");
    case Tuning::Coalesce: return name + QStringLiteral(" COALESCE");
    case Tuning::Allocate: return name + QStringLiteral("\r\nALLOCATE EXTENT");
    case Tuning::Deallocate: return name + QStringLiteral("\r\nDEALLOCATE UNUSED");
    }
    return {};
}

QString user_key(const QString& user) { return user; }
QString index_key(const QString& user, const QString& index) { return user + kKeySeparator + index; }

IndexTree build_index_tree(Connection& conn, const QString& accountStatus, const QString& indexUser)
{
    IndexTree tree;
    try {
        const std::optional<bool> open = parse_truth(accountStatus);
        if (!open) throw Error(QStringLiteral("Type mismatch"));
        Recordset rs;
        rs.open(user_list_query(*open), conn);
        if (rs.eof()) throw Error(no_current_record());
        for (const QString& user : rowsOf(rs)) tree.users.push_back({user, {}});
        rs.close();
        for (IndexTreeUser& u : tree.users) {
            Command cmd = textCommand(conn, kIndexesOfOwner);
            inText(cmd, "owner", u.user);
            Recordset indexes;
            cmd.execute(indexes);
            if (indexes.isOpen()) u.indexes = rowsOf(indexes);
        }
        return tree;
    } catch (const Error&) {
        // No rights on the dictionary views, or nothing listed: the login's own.
    }
    tree = IndexTree{};
    tree.fallback = true;
    Recordset rs;
    rs.open(QString::fromLatin1(kOwnIndexes), conn);
    tree.users.push_back({indexUser, rs.isOpen() ? rowsOf(rs) : QStringList()});
    return tree;
}

QStringList index_information(Connection& conn, const QString& owner, const QString& index)
{
    Command cmd = textCommand(conn, kIndexInformation);
    inText(cmd, "owner", owner);
    inText(cmd, "index_name", index);
    Recordset rs;
    cmd.execute(rs);
    if (!rs.isOpen() || rs.eof()) throw Error(no_current_record());
    QStringList out;
    for (int i = 0; i < 10; ++i) out << fieldText(rs.value(i));
    return out;
}

std::vector<QStringList> index_columns(Connection& conn, const QString& owner, const QString& index, const QString& table)
{
    Command cmd = textCommand(conn, kIndexColumns);
    inText(cmd, "owner", owner);
    inText(cmd, "index_name", index);
    inText(cmd, "table_name", table);
    Recordset rs;
    cmd.execute(rs);
    return read_rows(rs, 4, plain_cell);
}

BarFractions manual_fractions(long long total, long long unused, long long free)
{
    return bar_fractions(total, total - unused - free, free, unused);
}

BarFractions auto_fractions(long long total, long long full, long long free)
{
    return bar_fractions(total, full, free, total - full - free);
}

BarPlaces bar_places(const BarFractions& f, double w)
{
    return BarPlaces{{kBarStart * w, f.used * w}, {(f.used + kBarStart) * w, f.free * w}, {(f.whiteLeft + kBarStart) * w, f.unused * w}};
}

QString free_breakdown(long long fs1, long long fs2, long long fs3, long long fs4)
{
    return QStringLiteral("(0~24% blocks:%1 ,25~49% blocks:%2 ,50~74% blocks:%3 ,75~99% blocks:%4)").arg(fs1).arg(fs2).arg(fs3).arg(fs4);
}

QString segment_space_management(Connection& conn, const QString& tablespace)
{
    try {
        Command cmd = textCommand(conn, kSegmentSpaceManagement);
        inText(cmd, "tablespace_name", tablespace);
        Recordset rs;
        cmd.execute(rs);
        if (rs.isOpen() && !rs.eof() && !rs.value(0).isNull()) return rs.value(0).toString();
    } catch (const Error&) {
    }
    return QStringLiteral("MANUAL");
}

SpaceFigures index_usage(Connection& conn, const QString& owner, const QString& index, const QString& tablespace)
{
    SpaceFigures out;
    Command unused = spaceCall(conn, "dbms_space.unused_space", owner, index);
    for (const char* name : {"total_blocks", "total_bytes", "unused_blocks", "unused_bytes", "last_used_extent_file_id",
                             "last_used_extent_block_id", "last_used_block"})
        outInt(unused, name);
    unused.execute();
    const long long total = outValue(unused, "total_blocks");
    const long long unusedBlocks = outValue(unused, "unused_blocks");
    out.totalBlocks = formatCount(total);
    out.totalBytes = sizeLabelText(outValue(unused, "total_bytes"));
    out.unusedBlocks = formatCount(unusedBlocks);
    out.manual = segment_space_management(conn, tablespace) == u"MANUAL";
    if (out.manual) {
        Command free = spaceCall(conn, "dbms_space.free_blocks", owner, index);
        free.append(Command::createParameter(QStringLiteral("id"), ParamType::Integer, ParamDirection::Input, 0, Value::number(0LL)));
        outInt(free, "block");
        free.execute();
        const long long freeBlocks = outValue(free, "block");
        out.freeBlocks = formatCount(freeBlocks);
        out.bar = manual_fractions(total, unusedBlocks, freeBlocks);
        out.usedBlocks = formatCount(total - unusedBlocks - freeBlocks);
        return out;
    }
    Command usage = spaceCall(conn, "dbms_space.space_usage", owner, index);
    for (const char* name : {"unformatted_blocks", "unformatted_bytes", "fs1_blocks", "fs1_bytes", "fs2_blocks", "fs2_bytes",
                             "fs3_blocks", "fs3_bytes", "fs4_blocks", "fs4_bytes", "full_blocks", "full_bytes"})
        outInt(usage, name);
    usage.execute();
    const long long fs[4] = {outValue(usage, "fs1_blocks"), outValue(usage, "fs2_blocks"), outValue(usage, "fs3_blocks"),
                             outValue(usage, "fs4_blocks")};
    const long long free = fs[0] + fs[1] + fs[2] + fs[3];
    const long long full = outValue(usage, "full_blocks");
    out.freeBlocks = formatCount(free);
    out.freeBreakdown = free_breakdown(fs[0], fs[1], fs[2], fs[3]);
    out.bar = auto_fractions(total, full, free);
    out.usedBlocks = formatCount(full);
    out.unusedBlocks = formatCount(total - full - free);
    return out;
}

QString wastage_text(const QString& value)
{
    if (value.trimmed().isEmpty()) return QStringLiteral("0.00%");
    return formatRatio(value.toDouble()) + u'%';
}

QString wasted_space(Connection& conn, const QString& owner, const QString& index)
{
    conn.execute(analyze_statement(owner, index));
    Recordset rs;
    try {
        rs.open(QString::fromLatin1(kWastage), conn);
    } catch (const db::DbError& e) {
        if (e.oraCode() == 1476) return QStringLiteral("0.00%");
        throw;
    }
    if (!rs.isOpen() || rs.eof()) throw Error(no_current_record());
    return wastage_text(rs.value(0).toString());
}

}  // namespace sirol::storage
