// Read-only eponymous virtual tables whose rows are computed afresh for every scan.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include <QString>

struct sqlite3;
struct sqlite3_index_info;
struct sqlite3_value;

namespace sirol::sim {

// An empty text reads as NULL, as Oracle has it.
using TableCell = std::variant<std::monostate, std::int64_t, double, QString>;
using TableRow = std::vector<TableCell>;

class RowTable {
public:
    virtual ~RowTable() = default;
    // Tells SQLite what a scan costs and which constraints it hands to rows(); by default a full scan.
    virtual void plan(sqlite3_index_info& info) const;
    // Appends the rows of one scan; idxNum and argv are what plan() asked for. May throw db::DbError.
    virtual void rows(int idxNum, int argc, sqlite3_value** argv, std::vector<TableRow>& out) = 0;

protected:
    double scanCost_ = 1e4;
    std::int64_t scanRows_ = 1000;
};

// Makes `name` a table of `declaration` (CREATE TABLE x(...)) on db, its rows given by `table`,
// which the connection keeps until it closes.
void registerRowTable(sqlite3* db, const char* name, const char* declaration, std::unique_ptr<RowTable> table);

// A constraint value handed to rows() as text; NULL reads as an empty string.
QString argumentText(sqlite3_value* v);

}  // namespace sirol::sim
