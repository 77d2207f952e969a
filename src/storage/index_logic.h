#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace sirol::db {
class Connection;
class DbError;
}

// The index window's logic without widgets: its statements, the index tree
// build, the queries of an index's information and columns, the space
// analysis with the usage bar's fractions, the wasted-space figure and the
// maintenance statements.
namespace sirol::storage {

// ---- statements, as the server sees them -----------------------------------

inline constexpr char kUsersOpen[] = "select username from sys.dba_users WHERE account_status = 'OPEN' order by 1";
inline constexpr char kUsersAll[] = "select username from sys.dba_users order by 1";
inline constexpr char kIndexesOfOwner[] = "SELECT index_name FROM all_indexes WHERE owner = ? ORDER BY 1";
inline constexpr char kOwnIndexes[] = "SELECT index_name FROM user_indexes ORDER BY 1";
inline constexpr char kIndexInformation[] =
    "select owner, index_name, uniqueness, partitioned, table_name, table_type, tablespace_name, pct_free, status, last_analyzed\n"
    "from all_indexes where owner = ? and index_name = ?";
inline constexpr char kIndexColumns[] =
    "select a.column_position, a.column_name, b.data_type, a.column_length\n"
    "from all_ind_columns a, all_tab_columns b where a.table_owner = b.owner and\n"
    "a.table_name = b.table_name And a.column_name = b.column_name And\n"
    "a.index_owner = ? and a.index_name = ? and a.table_name = ? order by 1";
inline constexpr char kSegmentSpaceManagement[] = "select segment_space_management from user_tablespaces where tablespace_name = ?";
inline constexpr char kWastage[] = "select (del_lf_rows_len/lf_rows_len)*100 as wastage from index_stats";
inline constexpr int kSpaceCallTimeout = 15;  // seconds, each dbms_space call

// The user query for the saved account_status setting read as a truth value.
QString user_list_query(bool openOnly);
// "True"/"False" in any case, or a number (non-zero is true); none otherwise.
std::optional<bool> parse_truth(const QString& text);

enum class AccountOption { Open, All };
// Activation: "False" selects "all", anything else "open".
AccountOption activation_option(const QString& accountStatus);

// A name put into statement text, in double quotes. Refuses a name holding
// a double quote or NUL (sirol::Error), which no quoting could make safe.
QString quote_ident(const QString& name);

QString analyze_statement(const QString& owner, const QString& index);

enum class Tuning { No, Rebuild, Coalesce, Allocate, Deallocate };
// The maintenance statement of an option; ALLOCATE and DEALLOCATE take two
// lines joined by CR LF. Empty for No.
QString tuning_statement(Tuning option, const QString& owner, const QString& index);

// ---- the index tree --------------------------------------------------------

struct IndexTreeUser {
    QString user;
    QStringList indexes;
};

struct IndexTree {
    std::vector<IndexTreeUser> users;
    bool fallback = false;  // the login's own indexes under one root
};

// The full build (users from sys.dba_users, their indexes from all_indexes);
// any failure of it, an empty user list or an unreadable setting included,
// gives the fallback of the login's own indexes. A failure of the fallback
// is thrown.
IndexTree build_index_tree(db::Connection& conn, const QString& accountStatus, const QString& indexUser);

// Tree keys: a separator no identifier holds keeps user and index apart.
QString user_key(const QString& user);
QString index_key(const QString& user, const QString& index);

// ---- information and columns ---------------------------------------------

// The ten fields of the information grid (rows 1 and 3), as plain text.
QStringList index_information(db::Connection& conn, const QString& owner, const QString& index);
// Rows of position, name, data type and length.
std::vector<QStringList> index_columns(db::Connection& conn, const QString& owner, const QString& index, const QString& table);

// ---- space usage ------------------------------------------------------------

struct BarFractions {
    double block = 0;   // share of the inner width one block takes
    double used = 0, free = 0, unused = 0;
    double whiteLeft = 0;  // start of the unused part
};

// Manual segment space management: used = total - unused - free.
BarFractions manual_fractions(long long total, long long unused, long long free);
// Automatic: the rest is total - full - free.
BarFractions auto_fractions(long long total, long long full, long long free);

struct BarPart {
    double left = 0, width = 0;  // twips
};
struct BarPlaces {
    BarPart used, free, unused;
};
// Where the three parts stand in an inner width of W twips.
BarPlaces bar_places(const BarFractions& f, double innerWidth);

struct SpaceFigures {
    bool manual = true;
    QString totalBlocks, totalBytes, usedBlocks, freeBlocks, unusedBlocks, freeBreakdown;
    BarFractions bar;
};

// "(0~24% blocks:1 ,25~49% blocks:0 ,50~74% blocks:2 ,75~99% blocks:5)"
QString free_breakdown(long long fs1, long long fs2, long long fs3, long long fs4);

// UNUSED_SPACE, then FREE_BLOCKS or SPACE_USAGE by the tablespace's segment
// space management; each call limited to 15 seconds. Throws on any failure.
SpaceFigures index_usage(db::Connection& conn, const QString& owner, const QString& index, const QString& tablespace);
// "MANUAL" for anything that cannot be read.
QString segment_space_management(db::Connection& conn, const QString& tablespace);

// ---- wasted space -------------------------------------------------------------

// The figure for the wastage query's value: "0.00" format and "%"; an empty
// value reads "0.00%".
QString wastage_text(const QString& value);
// ANALYZE ... VALIDATE STRUCTURE, then the wastage query. A division by zero
// (no leaf rows) reads "0.00%"; other failures are thrown.
QString wasted_space(db::Connection& conn, const QString& owner, const QString& index);

}  // namespace sirol::storage
