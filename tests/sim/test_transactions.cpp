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

namespace sirol::test {
namespace {

class SimTransactionStatements : public SimTest {
protected:
    std::unique_ptr<db::DriverSession> a = logon();
    QString sals() { return outcomeOf(*a, QStringLiteral("select sal from emp where empno in (7369, 7499) order by empno")); }
};

TEST_F(SimTransactionStatements, SavepointsInsideABegunTransaction)
{
    a->begin();
    const std::pair<const char*, const char*> steps[] = {
        {"update emp set sal = 1 where empno = 7369", "no error"},
        {"savepoint first_change", "no error"},
        {"update emp set sal = 2 where empno = 7499", "no error"},
        {"savepoint \"Second\"", "no error"},
        {"update emp set sal = 3 where empno = 7369", "no error"},
        {"rollback to savepoint \"Second\"", "no error"},
        {"select sal from emp where empno in (7369, 7499) order by empno", "1; 2"},
        {"rollback work to first_change", "no error"},
        {"select sal from emp where empno in (7369, 7499) order by empno", "1; 1600"},
        // a later savepoint went with the rollback to an earlier one
        {"rollback to \"Second\"", "ORA-01086: savepoint 'Second' never established in this session or is invalid"},
        {"rollback to first_change", "no error"},
        {"rollback to nosuch", "ORA-01086: savepoint 'NOSUCH' never established in this session or is invalid"},
        {"savepoint", "ORA-00901: missing savepoint name"},
        {"savepoint a b", "ORA-00933: SQL command not properly ended"},
    };
    for (const auto& [sql, expected] : steps) EXPECT_EQ(outcomeOf(*a, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
    EXPECT_TRUE(a->inTransaction());
    a->commit();
    EXPECT_EQ(sals(), QStringLiteral("1; 1600"));
    // the transaction's savepoints ended with it
    a->begin();
    EXPECT_EQ(outcomeOf(*a, QStringLiteral("rollback to first_change")),
              QStringLiteral("ORA-01086: savepoint 'FIRST_CHANGE' never established in this session or is invalid"));
    a->rollback();
}

TEST_F(SimTransactionStatements, OutsideATransactionEachStatementCommits)
{
    const std::pair<const char*, const char*> steps[] = {
        {"savepoint s1", "no error"},
        {"update emp set sal = 5 where empno = 7369", "no error"},
        {"rollback to s1", "ORA-01086: savepoint 'S1' never established in this session or is invalid"},
        {"select sal from emp where empno = 7369", "5"},
    };
    for (const auto& [sql, expected] : steps) EXPECT_EQ(outcomeOf(*a, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
}

TEST_F(SimTransactionStatements, SetTransactionAndLockTable)
{
    const std::pair<const char*, const char*> steps[] = {
        {"set transaction read only", "no error"},
        {"set transaction isolation level serializable", "no error"},
        {"set transaction read write name 'nightly load'", "no error"},
        {"set transaction read sometimes", "ORA-00905: missing keyword"},
        {"lock table emp in exclusive mode", "no error"},
        {"lock table emp, dept in row share mode nowait", "no error"},
        {"lock table scott.emp in share row exclusive mode wait 5", "no error"},
        {"lock table nosuch in share mode", "ORA-00942: table or view does not exist"},
        {"lock table emp in shared mode", "ORA-00905: missing keyword"},
        {"lock table system.help in share mode", "ORA-00942: table or view does not exist"},
    };
    for (const auto& [sql, expected] : steps) EXPECT_EQ(outcomeOf(*a, QString::fromUtf8(sql)), QString::fromUtf8(expected)) << sql;
}

}  // namespace
}  // namespace sirol::test
