#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimTransaction : public SimTest {
protected:
    QString count(db::DriverSession& s) { return scalar(s, QStringLiteral("select count(*) from dept")); }
    void addDept(db::DriverSession& s) { run(s, QStringLiteral("insert into dept values (50, 'LAB', 'SEOUL')")); }

    std::unique_ptr<db::DriverSession> a = logon();
    std::unique_ptr<db::DriverSession> b = logon();
};

TEST_F(SimTransaction, StatementsCommitByThemselvesOutsideATransaction)
{
    EXPECT_FALSE(a->inTransaction());
    addDept(*a);
    EXPECT_EQ(count(*b), QStringLiteral("5"));
    a->rollback();  // nothing begun: no effect
    a->commit();
    EXPECT_EQ(count(*a), QStringLiteral("5"));
}

TEST_F(SimTransaction, BegunWorkIsSeenByOthersOnlyAfterCommit)
{
    a->begin();
    EXPECT_TRUE(a->inTransaction());
    addDept(*a);
    EXPECT_EQ(count(*a), QStringLiteral("5"));
    EXPECT_EQ(count(*b), QStringLiteral("4"));
    a->commit();
    EXPECT_FALSE(a->inTransaction());
    EXPECT_EQ(count(*b), QStringLiteral("5"));
}

TEST_F(SimTransaction, RollbackUndoesBegunWork)
{
    a->begin();
    run(*a, QStringLiteral("delete from emp"));
    EXPECT_EQ(scalar(*a, QStringLiteral("select count(*) from emp")), QStringLiteral("0"));
    a->rollback();
    EXPECT_FALSE(a->inTransaction());
    EXPECT_EQ(scalar(*a, QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
    EXPECT_EQ(scalar(*b, QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
}

TEST_F(SimTransaction, SecondBeginIsRefused)
{
    a->begin();
    try {
        a->begin();
        ADD_FAILURE() << "second begin accepted";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("ORA-01453: SET TRANSACTION must be first statement of transaction"));
    }
    EXPECT_TRUE(a->inTransaction());
}

TEST_F(SimTransaction, DdlCommitsTheTransactionFirst)
{
    for (const char* ddl : {"create table t (a number)", "truncate table bonus", "grant select on emp to system"}) {
        run(*a, QStringLiteral("delete from dept where deptno = 50"));
        a->begin();
        addDept(*a);
        run(*a, QString::fromLatin1(ddl));
        EXPECT_FALSE(a->inTransaction()) << ddl;
        a->rollback();
        EXPECT_EQ(count(*b), QStringLiteral("5")) << ddl;
    }
}

TEST_F(SimTransaction, CommitAndRollbackStatementsEndTheTransaction)
{
    a->begin();
    addDept(*a);
    run(*a, QStringLiteral("commit"));
    EXPECT_FALSE(a->inTransaction());
    EXPECT_EQ(count(*b), QStringLiteral("5"));
    a->begin();
    run(*a, QStringLiteral("delete from dept where deptno not in (select deptno from emp)"));
    run(*a, QStringLiteral("ROLLBACK WORK"));
    EXPECT_FALSE(a->inTransaction());
    EXPECT_EQ(count(*a), QStringLiteral("5"));
}

TEST_F(SimTransaction, ClosingRollsBackBegunWork)
{
    a->begin();
    addDept(*a);
    a->close();
    EXPECT_EQ(count(*b), QStringLiteral("4"));
}

TEST_F(SimTransaction, FailedStatementKeepsTheTransaction)
{
    a->begin();
    addDept(*a);
    EXPECT_EQ(errorOf(*a, QStringLiteral("insert into dept values (10, 'X', 'Y')")),
              QStringLiteral("ORA-00001: unique constraint (SCOTT.PK_DEPT) violated"));
    EXPECT_TRUE(a->inTransaction());
    a->commit();
    EXPECT_EQ(count(*b), QStringLiteral("5"));
}

}  // namespace
}  // namespace sirol::test
