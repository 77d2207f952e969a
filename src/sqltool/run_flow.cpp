// The run and explain flows of one editor tab.
#include "sqltool/run_flow.h"

#include "common/db/error.h"
#include "common/db/session.h"
#include "common/error.h"
#include "sqltool/result_grid.h"
#include "sqltool/runner_logic.h"

namespace sirol::sqltool {

namespace {

constexpr char kSchemaList[] = "select username from sys.all_users order by 1";
constexpr char kPlanTableCheck[] = "select tname from tab where tname = 'PLAN_TABLE'";
constexpr char kCreatePlanTable[] =
    "create table PLAN_TABLE (statement_id varchar2(30),timestamp date,remarks varchar2(80),operation varchar2(30),"
    "options varchar2(30),object_node varchar2(128),object_owner varchar2(30),object_name varchar2(30),"
    "object_instance numeric,object_type varchar2(30),optimizer varchar2(255),search_columns number,id numeric,"
    "parent_id numeric,position numeric,cost numeric,cardinality numeric,bytes numeric,other_tag varchar2(255),"
    "partition_start varchar2(255),partition_stop varchar2(255),partition_id numeric,other long,"
    "distribution varchar2(30))";

QString description(const std::exception& e)
{
    if (auto* d = dynamic_cast<const db::DbError*>(&e)) return d->description();
    if (auto* s = dynamic_cast<const Error*>(&e)) return s->description();
    return QString::fromLocal8Bit(e.what());
}

}  // namespace

QStringList read_schema_list(db::Connection& conn, db::Recordset& rs)
{
    QStringList names;
    rs.open(QString::fromLatin1(kSchemaList), conn);
    while (!rs.eof()) {
        names << rs.value(0).toString();
        rs.moveNext();
    }
    rs.close();
    return names;
}

void ensure_plan_table(db::Connection& conn, db::Recordset& rs)
{
    rs.open(QString::fromLatin1(kPlanTableCheck), conn);
    const bool missing = rs.eof();
    rs.close();
    if (missing) conn.execute(QString::fromLatin1(kCreatePlanTable));
}

RunOutcome run_text(const QString& text, db::Connection& conn, db::Recordset& rs, const QString& rowLimitText,
                    bool& inTransaction, ResultGrid& grid)
{
    const Classification c = classify(text);
    try {
        if (c.is_data_change && !inTransaction) {
            conn.beginTrans();
            inTransaction = true;
        }
        if (c.is_query) {
            rs.open(text, conn);
            if (rs.isOpen()) {
                grid.fill(rs, [&rowLimitText] {
                    const std::optional<int> limit = parse_row_limit(rowLimitText);
                    if (!limit) throw Error(QStringLiteral("Type mismatch"));
                    return *limit;
                });
                rs.close();
                return {RunOutcome::Kind::Rows, {}};
            }
            // It ran, but brought no rows: a statement after all.
        } else {
            conn.execute(text);
        }
        return {RunOutcome::Kind::Statement, c.is_data_change ? QStringLiteral("트랜잭션이 발생했습니다.")
                                                              : QStringLiteral("SQL구문 처리가되었습니다.")};
    } catch (const std::exception& e) {
        rs.close();
        return {RunOutcome::Kind::Failed, description(e)};
    }
}

std::vector<PlanRow> read_plan(const QString& text, db::Connection& conn, db::Recordset& rs)
{
    std::vector<PlanRow> rows;
    try {
        conn.execute(QString::fromLatin1(kClearPlanTable));
        conn.execute(explain_statement(text));
        rs.open(QString::fromLatin1(kReadPlanTable), conn);
        while (!rs.eof()) {
            PlanRow row;
            QString* fields[kPlanFieldCount] = {&row.operation, &row.options, &row.object_owner, &row.object_name,
                                 &row.optimizer, &row.id,      &row.parent_id,    &row.cost,
                                 &row.cardinality, &row.bytes};
            for (int i = 0; i < kPlanFieldCount; ++i) *fields[i] = rs.value(i).toString();
            rows.push_back(std::move(row));
            rs.moveNext();
        }
        rs.close();
    } catch (...) {
        rs.close();
        throw;
    }
    return rows;
}

std::vector<PlanNode> plan_nodes(const std::vector<PlanRow>& rows)
{
    std::vector<PlanNode> nodes;
    nodes.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const PlanRow& row = rows[i];
        const bool first = i == 0;
        nodes.push_back(PlanNode{first ? QString() : plan_node_key(row.parent_id), plan_node_key(row.id),
                                 plan_node_text(row, first), plan_node_image(row, first),
                                 plan_node_red(row, first)});
    }
    return nodes;
}

}  // namespace sirol::sqltool
