// The SQL tool's run and explain flows without a window, on the demo
// instance (or the Oracle driver over its stand-in client).
#include <gtest/gtest.h>

#include <memory>

#include "common/db/error.h"
#include "common/db/session.h"
#include "sqltool/result_grid.h"
#include "sqltool/run_flow.h"
#include "support/demo/demo_driver.h"
#include "support/temp_dir.h"

using namespace sirol;
using namespace sirol::sqltool;

namespace {

class RunFlow : public ::testing::Test {
protected:
    std::unique_ptr<db::Connection> connect()
    {
        auto c = std::make_unique<db::Connection>(driver_);
        c->open(QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("tiger"));
        return c;
    }

    test::TempFolder folder_;
    std::shared_ptr<db::Driver> driver_ = test::demoDriver(folder_.file(QStringLiteral("demo")));
};

const QString kChange = QStringLiteral("트랜잭션이 발생했습니다.");

}  // namespace

TEST_F(RunFlow, WhatEachTextBringsAndWhetherItBeginsTheTabsTransaction)
{
    using Kind = RunOutcome::Kind;
    struct Case {
        const char* text;
        const char* limit;
        Kind kind;
        const char* message;  // start of it
        bool begun;
        const char* firstCell;
    };
    const Case cases[] = {
        {"select ename from emp where empno = 7369", "100", Kind::Rows, "", false, "SMITH"},
        {"select ename as last_update from emp where empno = 7369", "100", Kind::Rows, "", false, "SMITH"},
        {"select 'delete from emp' from dual", "100", Kind::Rows, "", false, "delete from emp"},
        {"update emp set sal = sal where empno = 7369", "100", Kind::Statement, "트랜잭션이 발생했습니다.", true, ""},
        {"update emp set sal = (select 800 from dual) where empno = 7369", "100", Kind::Statement,
         "트랜잭션이 발생했습니다.", true, ""},
        {"create table run_flow_t (a number)", "100", Kind::Statement, "SQL구문 처리가되었습니다.", false, ""},
        {"select * from no_such_table", "100", Kind::Failed, "ORA-00942", false, ""},
        {"select ename from emp", "", Kind::Failed, "Type mismatch", false, ""},
        {"select ename from emp;", "100", Kind::Failed, "ORA-00911", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto conn = connect();
        db::Recordset rs;
        ResultGrid grid;
        grid.resetEmpty();
        bool inTransaction = false;
        const RunOutcome out = run_text(QString::fromUtf8(c.text), *conn, rs, QString::fromLatin1(c.limit),
                                        inTransaction, grid);
        EXPECT_EQ(out.kind, c.kind);
        if (*c.message) {
            EXPECT_TRUE(out.message.startsWith(QString::fromUtf8(c.message))) << out.message.toStdString();
        } else {
            EXPECT_TRUE(out.message.isEmpty()) << out.message.toStdString();
        }
        EXPECT_EQ(inTransaction, c.begun);
        EXPECT_EQ(conn->inTransaction(), c.begun);
        EXPECT_FALSE(rs.isOpen());
        if (c.kind == Kind::Rows) {
            EXPECT_EQ(grid.text(1, 1), QString::fromUtf8(c.firstCell));
        }
        if (conn->inTransaction()) conn->rollbackTrans();
    }
}

TEST_F(RunFlow, ASecondChangeInTheTabBeginsNothingAndTheLimitCapsTheRows)
{
    auto conn = connect();
    db::Recordset rs;
    ResultGrid grid;
    bool inTransaction = false;
    EXPECT_EQ(run_text(QStringLiteral("delete from bonus"), *conn, rs, QStringLiteral("100"), inTransaction, grid).message,
              kChange);
    EXPECT_TRUE(inTransaction);
    // Begun already: a second begin would be refused, so none is sent.
    EXPECT_EQ(run_text(QStringLiteral("insert into bonus (ename) values ('X')"), *conn, rs, QStringLiteral("100"),
                       inTransaction, grid)
                  .message,
              kChange);
    EXPECT_EQ(run_text(QStringLiteral("select empno from emp order by empno"), *conn, rs, QStringLiteral("3"),
                       inTransaction, grid)
                  .kind,
              RunOutcome::Kind::Rows);
    EXPECT_EQ(grid.rows(), 4);  // the header and three records
    EXPECT_EQ(grid.text(3, 0), QStringLiteral("3"));
    conn->rollbackTrans();
}

TEST_F(RunFlow, OpeningWorkThenThePlanReadsRootFirstAndAFailureLeavesTheRecordsetClosed)
{
    auto conn = connect();
    db::Recordset rs;
    const QStringList schemas = read_schema_list(*conn, rs);
    EXPECT_TRUE(schemas.contains(QStringLiteral("SCOTT")));
    EXPECT_FALSE(rs.isOpen());
    ensure_plan_table(*conn, rs);
    ensure_plan_table(*conn, rs);  // found the second time, not created again

    const std::vector<PlanRow> rows = read_plan(QStringLiteral("select * from emp"), *conn, rs);
    EXPECT_FALSE(rs.isOpen());
    ASSERT_GE(rows.size(), 2u);
    const std::vector<PlanNode> nodes = plan_nodes(rows);
    ASSERT_EQ(nodes.size(), rows.size());
    EXPECT_TRUE(nodes[0].parentKey.isEmpty());
    EXPECT_EQ(nodes[1].parentKey, nodes[0].key);
    EXPECT_FALSE(nodes[0].red);
    bool fullScanRed = false;
    for (const PlanNode& n : nodes)
        if (n.text.contains(QStringLiteral("FULL"))) fullScanRed = n.red;
    EXPECT_TRUE(fullScanRed);

    EXPECT_THROW(read_plan(QStringLiteral("select * from no_such_table"), *conn, rs), db::DbError);
    EXPECT_FALSE(rs.isOpen());
    EXPECT_FALSE(conn->inTransaction());
}
