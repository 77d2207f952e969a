#pragma once

#include <optional>
#include <vector>

#include <QString>

// Oracle execution plans from SQLite's EXPLAIN QUERY PLAN.
namespace sirol::sim {

struct QueryPlanStep {  // one row of EXPLAIN QUERY PLAN
    int id = 0;
    int parent = 0;
    QString detail;
};

// One PLAN_TABLE row.
struct PlanRow {
    QString operation, options, objectOwner, objectName, objectType, optimizer;
    int id = 0;
    std::optional<int> parentId;
    int position = 0;
    std::optional<long long> cost, cardinality, bytes;
};

// What the plan builder asks of the session about the objects a plan names.
class PlanSource {
public:
    virtual ~PlanSource() = default;
    struct Table {
        QString owner, name;
        double rows = 0, rowBytes = 0;
    };
    struct Index {
        QString owner, name;  // Oracle's name
        bool unique = false;
        int columns = 1;
    };
    // A table as EXPLAIN QUERY PLAN names it (the name or the alias written).
    virtual Table table(const QString& planName) = 0;
    // An index as SQLite names it, on the table given by its plan name.
    virtual Index index(const QString& planTable, const QString& sqliteName) = 0;
};

// Facts about the statement the query plan does not show.
struct StatementShape {
    QString verb;            // SELECT, INSERT, UPDATE, DELETE
    QString target;          // plan name of the table a DML statement writes
    bool aggregate = false;  // the outermost select computes aggregates
    bool groupBy = false;    // ... with GROUP BY
};

// The plan rows, ids from 0, the first row the statement with the optimizer
// mode "CHOOSE".
std::vector<PlanRow> planRows(const std::vector<QueryPlanStep>& steps, const StatementShape& shape, PlanSource& source);

}  // namespace sirol::sim
