#pragma once

// Partitioned tables of the demo instance. The rows stay in the one table;
// the dictionary keeps the partitioning (RANGE [INTERVAL], LIST, HASH), its
// key columns and each partition's bound, and a trigger refuses a row whose
// key no partition takes (ORA-14400). A partition's rows are those its
// bound picks out, for SELECT ... PARTITION (p), DROP and TRUNCATE PARTITION
// and the partition statistics.
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "sim/dialect.h"

struct sqlite3;

namespace sirol::sim {

struct Connection;
struct DictionaryView;
class SimSession;

// Creates the dictionary tables of partitioned tables.
void installPartitions(sqlite3* dictionary);

// CREATE TABLE ... PARTITION BY ... and ALTER TABLE ... ADD | DROP |
// TRUNCATE PARTITION: runs it and returns true; false for any other statement.
bool runPartitionStatement(SimSession& session, Connection& c, const QString& sql);

// The condition, in Oracle SQL over the table's own column names, that picks
// out the rows of one partition; throws ORA-14501 or ORA-02149.
QString partitionCondition(Connection& c, const QString& owner, const QString& table, const QString& partition);

// FROM t PARTITION (p) as FROM (SELECT * FROM t WHERE its condition) t, on one level.
void partitionReads(std::vector<Node>& nodes, const Context& context);

// After a write: the partitions an INTERVAL makes for keys above the last
// declared bound, named SYS_Pn, as Oracle makes them when a row arrives.
void extendIntervalPartitions(Connection& c);

// A dropped table's partitions go with it.
void forgetPartitions(Connection& c, const QString& owner, const QString& table);

// NUM_ROWS and LAST_ANALYZED of each partition, when the table's statistics are gathered.
void gatherPartitionStatistics(Connection& c, const QString& owner, const QString& table, const QString& database);

// The partition clause of DBMS_METADATA.GET_DDL; empty for a table without partitions.
QString partitionDdl(Connection& c, const QString& owner, const QString& table);

// ALL_PART_TABLES, ALL_TAB_PARTITIONS and ALL_PART_KEY_COLUMNS.
std::vector<DictionaryView> partitionViews();

}  // namespace sirol::sim
