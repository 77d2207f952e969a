#pragma once

// Optimizer statistics of tables and their columns in the demo instance.
// ANALYZE TABLE and the DBMS_STATS procedures gather them into dictionary
// tables of their own; the table and column views read them from there, as
// they were when gathered.
#include <QString>

struct sqlite3;

namespace sirol::sim {

struct Connection;
class SimSession;

// Creates the statistics tables of the dictionary.
void installTableStatistics(sqlite3* dictionary);

// ANALYZE TABLE ... COMPUTE | ESTIMATE | DELETE STATISTICS | VALIDATE
// STRUCTURE: runs it and returns true; false for any other statement.
bool runAnalyzeTable(SimSession& session, Connection& c, const QString& sql);

// DBMS_STATS.GATHER_TABLE_STATS, GATHER_SCHEMA_STATS, DELETE_TABLE_STATS and
// DELETE_SCHEMA_STATS, once for the process.
void registerStatisticsProcedures();

// A dropped table's statistics go with it.
void forgetTableStatistics(Connection& c, const QString& owner, const QString& table);

// What the table views add to a table's row: NUM_ROWS, BLOCKS, EMPTY_BLOCKS,
// AVG_ROW_LEN, SAMPLE_SIZE, LAST_ANALYZED of the statistics row aliased as
// given; and the column views' NUM_DISTINCT ... LAST_ANALYZED likewise.
QString tableStatisticsColumns(const QString& alias);
QString columnStatisticsColumns(const QString& alias);

}  // namespace sirol::sim
