#include "common/db/session.h"
#include "sim_fixture.h"

namespace sirol::test {
namespace {

using db::ParamDirection;
using db::ParamType;
using db::Value;

class SimSessionObjects : public SimTest {
protected:
    void SetUp() override { conn.open(QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("tiger")); }
    db::Connection conn{driver};
};

TEST_F(SimSessionObjects, RecordsetWalksAQuery)
{
    db::Recordset rs;
    rs.open(QStringLiteral("select deptno, dname from dept order by deptno"), conn);
    ASSERT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.fieldCount(), 2);
    EXPECT_EQ(rs.name(1), QStringLiteral("DNAME"));
    QStringList seen;
    for (; !rs.eof(); rs.moveNext()) seen << rs.value(0).toString() + u'=' + rs.value(1).toString();
    EXPECT_EQ(seen, QStringList({"10=ACCOUNTING", "20=RESEARCH", "30=SALES", "40=OPERATIONS"}));
    rs.moveFirst();
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value(1).toString(), QStringLiteral("ACCOUNTING"));
    rs.close();
}

TEST_F(SimSessionObjects, ConnectionRunsStatementsInTransactions)
{
    EXPECT_EQ(conn.execute(QStringLiteral("update emp set comm = nvl(comm, 0) + 10 where deptno = 30")), 6);
    conn.beginTrans();
    conn.execute(QStringLiteral("delete from emp"));
    conn.rollbackTrans();
    db::Recordset rs;
    rs.open(QStringLiteral("select count(*), sum(comm) from emp"), conn);
    EXPECT_EQ(rs.value(0).toString() + u'/' + rs.value(1).toString(), QStringLiteral("14/2260"));
}

TEST_F(SimSessionObjects, CommandBindsParametersAndTimesOut)
{
    db::Command cmd;
    cmd.setActiveConnection(&conn);
    cmd.setCommandText(QStringLiteral("select ename from emp where deptno = ? and sal >= ? order by ename"));
    cmd.append(db::Command::createParameter(QStringLiteral("dept"), ParamType::Integer, ParamDirection::Input, 0, Value::number(20LL)));
    cmd.append(db::Command::createParameter(QStringLiteral("sal"), ParamType::Number, ParamDirection::Input, 0,
                                            Value::number(QStringLiteral("2975"))));
    db::Recordset rs;
    cmd.execute(rs);
    QStringList names;
    for (; !rs.eof(); rs.moveNext()) names << rs.value(0).toString();
    EXPECT_EQ(names, QStringList({"FORD", "JONES", "SCOTT"}));

    db::Command slow;
    slow.setActiveConnection(&conn);
    slow.setTimeout(1);
    slow.setCommandText(QStringLiteral("with c (x) as (select 1 from dual union all select x + 1 from c) select max(x) from c"));
    try {
        slow.execute();
        ADD_FAILURE() << "no time-out";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("ORA-01013: user requested cancel of current operation"));
        EXPECT_EQ(e.oraCode(), 1013);
    }
}

}  // namespace
}  // namespace sirol::test
