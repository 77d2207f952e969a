// A query or DML statement run as a prepared command is kept by its session
// and bound again; whatever happens between two runs (the session's own DML
// and DDL, another session's commits, a new date format, a revoked grant, a
// trigger created or dropped) it answers as the same text run afresh would.
#include "sim_fixture.h"

#include "sim/session.h"
#include "sim/statement_cache.h"

namespace sirol::test {
namespace {

using db::ParamType;
using db::Value;

class SimStatementReuse : public SimTest {
protected:
    // Rows as "a|b; c|d", or the error.
    static QString outcome(db::DriverSession& s, const QString& sql, const QStringList& binds, bool prepared)
    {
        std::vector<db::BoundParam> params;
        for (const QString& b : binds) params.push_back(param(ParamType::String, Value::text(b)));
        db::ExecOptions options;
        options.prepared = prepared;
        try {
            db::ExecResult r = s.execute(sql, params, options);
            QStringList out;
            if (r.cursor)
                while (r.cursor->fetch()) {
                    QStringList cells;
                    for (int i = 0; i < r.cursor->columnCount(); ++i) {
                        const Value v = r.cursor->value(i);
                        cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                    }
                    out << cells.join(u'|');
                }
            else
                return QStringLiteral("%1 row(s)").arg(r.rowsAffected);
            return out.join(QStringLiteral("; "));
        } catch (const db::DbError& e) {
            return e.description();
        }
    }

    // Runs the query prepared (twice, so the second is the kept one) and
    // plainly; all three must agree, and the plain one must be as expected.
    static void expectSame(db::DriverSession& s, const char* sql, const QStringList& binds, const char* expected)
    {
        const QString text = QString::fromUtf8(sql);
        const QString plain = outcome(s, text, binds, false);
        EXPECT_EQ(plain, QString::fromUtf8(expected)) << sql;
        EXPECT_EQ(outcome(s, text, binds, true), plain) << sql << " (prepared)";
        EXPECT_EQ(outcome(s, text, binds, true), plain) << sql << " (prepared, again)";
    }

    static void exec(db::DriverSession& s, const char* sql) { run(s, QString::fromUtf8(sql)); }

    // SYSTEM's table audit_log, which SCOTT may read and insert into; the
    // insert SCOTT runs.
    static const char* auditLogFor(db::DriverSession& system)
    {
        exec(system, "create table audit_log (id number, note varchar2(20))");
        exec(system, "grant select, insert on audit_log to scott");
        return "insert into system.audit_log (id, note) values (?, ?)";
    }

    // How many statements the session keeps.
    static size_t kept(db::DriverSession& s) { return dynamic_cast<sim::SimSession&>(s).simConnection().statements->size(); }
};

TEST_F(SimStatementReuse, AKeptQueryFollowsEveryChangeBetweenRuns)
{
    const auto s = logon();
    const auto other = logon();
    exec(*s, "create table t (id number, d date)");
    exec(*s, "insert into t values (1, DATE '2020-01-02')");
    exec(*s, "commit");
    const char* byId = "select id, d from t where id >= ? order by id";
    expectSame(*s, byId, {"0"}, "1|2020-01-02");
    expectSame(*s, byId, {"2"}, "");

    exec(*s, "insert into t values (2, DATE '2021-05-06')");  // own DML, not committed
    expectSame(*s, byId, {"0"}, "1|2020-01-02; 2|2021-05-06");
    exec(*s, "commit");

    exec(*s, "drop table t");  // own DDL: the column changes its type
    exec(*s, "create table t (id number, d varchar2(20))");
    exec(*s, "insert into t values (3, 'three')");
    exec(*s, "commit");
    expectSame(*s, byId, {"0"}, "3|three");

    exec(*other, "drop table t");  // another session's DDL and rows
    exec(*other, "create table t (id number, d date)");
    exec(*other, "insert into t values (4, DATE '2022-02-03')");
    exec(*other, "commit");
    expectSame(*s, byId, {"0"}, "4|2022-02-03");

    // A literal met by a DATE column reads in the session's date format.
    const char* byLiteral = "select id from t where d = '03-FEB-22'";
    expectSame(*s, byLiteral, {}, "4");
    exec(*s, "alter session set nls_date_format = 'YYYY-MM-DD'");
    const QString plain = outcome(*s, QString::fromUtf8(byLiteral), {}, false);
    EXPECT_NE(plain, QStringLiteral("4"));
    expectSame(*s, byLiteral, {}, plain.toUtf8().constData());
    expectSame(*s, "select id from t where d = '2022-02-03'", {}, "4");
}

TEST_F(SimStatementReuse, AKeptQueryLosesARevokedGrant)
{
    const auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    const auto scott = logon();
    exec(*system, "create table audit_log (id number, note varchar2(20))");
    exec(*system, "insert into audit_log values (1, 'x')");
    exec(*system, "commit");
    exec(*system, "grant select on audit_log to scott");
    const char* query = "select id, note from system.audit_log where id = ?";
    expectSame(*scott, query, {"1"}, "1|x");
    exec(*system, "revoke select on audit_log from scott");
    expectSame(*scott, query, {"1"}, "ORA-00942: table or view does not exist");
}

// A kept statement whose cursor is still open is not handed out twice.
TEST_F(SimStatementReuse, TwoOpenCursorsOfOneTextEachReadTheirOwnRows)
{
    const auto s = logon();
    std::vector<db::BoundParam> p10 = {param(ParamType::String, Value::text(QStringLiteral("10")))};
    std::vector<db::BoundParam> p20 = {param(ParamType::String, Value::text(QStringLiteral("20")))};
    db::ExecOptions options;
    options.prepared = true;
    const QString sql = QStringLiteral("select ename from emp where deptno = ? order by ename");
    s->execute(sql, p10, options);  // kept, and back in the cache
    db::ExecResult a = s->execute(sql, p10, options);
    db::ExecResult b = s->execute(sql, p20, options);
    ASSERT_TRUE(a.cursor && b.cursor);
    QStringList first, second;
    while (a.cursor->fetch() && b.cursor->fetch()) {
        first << a.cursor->value(0).toString();
        second << b.cursor->value(0).toString();
    }
    EXPECT_EQ(first, QStringList({"CLARK", "KING", "MILLER"}));
    EXPECT_EQ(second.mid(0, 3), QStringList({"ADAMS", "FORD", "JONES"}));
}

// One INSERT bound again row after row: every failure (each kind of
// constraint, conversion and length error) reads as the fresh statement's,
// a failed row leaves the transaction's earlier rows in place, and commits
// and a rollback between rows keep and drop what they would.
TEST_F(SimStatementReuse, AKeptInsertAnswersEveryRowAsAFreshOne)
{
    const auto s = logon();
    exec(*s, "create table kept (id number(4) constraint kept_pk primary key, name varchar2(5) not null, "
             "sal number(7,2) constraint kept_sal check (sal >= 0), hired date, "
             "dept number(2) constraint kept_dept references dept (deptno))");
    const char* insert = "insert into kept (id, name, sal, hired, dept) values (?, ?, ?, TO_DATE(?, 'YYYYMMDDHH24MISS'), ?)";
    struct Row {
        QStringList binds;
        const char* expected;  // the start of the outcome
    };
    const std::vector<Row> table = {
        {{"1", "ann", "10.555", "20200102030405", "10"}, "1 row(s)"},
        {{"1", "bob", "1", "20200102030405", "10"}, "ORA-00001"},
        {{"2", "toolong", "1", "20200102030405", "10"}, "ORA-12899"},
        {{"x", "cy", "1", "20200102030405", "10"}, "ORA-01722"},
        {{"3", "cy", "-1", "20200102030405", "10"}, "ORA-02290"},
        {{"4", "", "1", "20200102030405", "10"}, "ORA-01400"},
        {{"5", "dee", "1", "20201340000000", "10"}, "ORA-01843"},
        {{"6", "eve", "1", "20200101000000", "99"}, "ORA-02291"},
        {{"7", "fay", "123456789", "20200101000000", "20"}, "ORA-01438"},
        {{"8", "gus", "2.5", "", ""}, "1 row(s)"},
        {{"commit"}, ""},
        {{"9", "hal", "3", "20211231235959", "30"}, "1 row(s)"},
        {{"rollback"}, ""},
        {{"10", "ivy", "", "20211231235959", "30"}, "1 row(s)"},
    };
    const char* contents = "select id, name, sal, to_char(hired, 'YYYY-MM-DD HH24:MI:SS'), dept from kept order by id";
    auto runAll = [&](bool prepared) {
        QStringList out;
        s->begin();
        for (const Row& row : table) {
            if (row.binds == QStringList{"commit"}) {
                s->commit();
                s->begin();
            } else if (row.binds == QStringList{"rollback"}) {
                s->rollback();
                s->begin();
            } else {
                out << outcome(*s, QString::fromUtf8(insert), row.binds, prepared);
                EXPECT_TRUE(out.back().startsWith(QLatin1String(row.expected))) << row.binds.join(u',').toStdString() << ": " << out.back().toStdString();
            }
        }
        s->commit();
        if (prepared) {
            EXPECT_EQ(kept(*s), 1u);  // the insert, bound again all along
        }
        out << outcome(*s, QString::fromUtf8(contents), {}, false);
        exec(*s, "delete from kept");
        exec(*s, "commit");
        return out;
    };
    const QStringList fresh = runAll(false);
    EXPECT_EQ(fresh.back(), QStringLiteral("1|ann|10.56|2020-01-02 03:04:05|10; 8|gus|2.5|<null>|<null>; "
                                           "10|ivy|<null>|2021-12-31 23:59:59|30"));
    EXPECT_EQ(runAll(true), fresh);
}

TEST_F(SimStatementReuse, AKeptInsertFollowsEveryChangeBetweenRuns)
{
    const auto s = logon();
    const auto other = logon();
    exec(*s, "create table kept (id number, name varchar2(5))");
    const char* insert = "insert into kept (id, name) values (?, ?)";
    const char* names = "select name from kept order by id";
    expectSame(*s, insert, {"1", "ann"}, "1 row(s)");
    expectSame(*s, insert, {"2", "longer"}, "ORA-12899: value too large for column \"SCOTT\".\"KEPT\".\"NAME\" (actual: 6, maximum: 5)");

    // a trigger created between two runs fires on the next, and stops once dropped
    exec(*s, "create trigger kept_upper before insert on kept for each row\nbegin\n  :new.name := upper(:new.name);\nend;");
    expectSame(*s, insert, {"3", "bob"}, "1 row(s)");
    exec(*s, "drop trigger kept_upper");
    expectSame(*s, insert, {"4", "cy"}, "1 row(s)");
    EXPECT_EQ(outcome(*s, QString::fromUtf8(names), {}, false), QStringLiteral("ann; ann; ann; BOB; BOB; BOB; cy; cy; cy"));

    exec(*s, "alter table kept modify (name varchar2(10))");  // own DDL
    expectSame(*s, insert, {"5", "longer"}, "1 row(s)");
    exec(*s, "commit");

    exec(*other, "drop table kept");  // another session's DDL
    expectSame(*s, insert, {"6", "dee"}, "ORA-00942: table or view does not exist");
    exec(*other, "create table kept (id number, name number)");
    expectSame(*s, insert, {"7", "eve"}, "ORA-01722: invalid number");
    expectSame(*s, insert, {"8", "12"}, "1 row(s)");

    // a date bound without a mask reads in the session's date format
    exec(*s, "create table dated (d date)");
    const char* byFormat = "insert into dated (d) values (TO_DATE(?))";
    expectSame(*s, byFormat, {"03-FEB-22"}, "1 row(s)");
    exec(*s, "alter session set nls_date_format = 'YYYY-MM-DD'");
    expectSame(*s, byFormat, {"2022-02-03"}, "1 row(s)");
    expectSame(*s, byFormat, {"03-FEB-22"}, "ORA-01858: a non-numeric character was found where a numeric was expected");
    EXPECT_EQ(outcome(*s, QStringLiteral("select count(distinct d), count(*) from dated"), {}, false), QStringLiteral("1|6"));
}

TEST_F(SimStatementReuse, AKeptInsertLosesARevokedGrant)
{
    const auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    const auto scott = logon();
    const char* insert = auditLogFor(*system);
    expectSame(*scott, insert, {"1", "x"}, "1 row(s)");
    exec(*scott, "commit");
    exec(*system, "revoke insert on audit_log from scott");
    expectSame(*scott, insert, {"2", "y"}, "ORA-01031: insufficient privileges");
    exec(*system, "revoke select on audit_log from scott");
    expectSame(*scott, insert, {"3", "z"}, "ORA-00942: table or view does not exist");
    EXPECT_EQ(outcome(*system, QStringLiteral("select count(*) from audit_log"), {}, false), QStringLiteral("3"));
}

// Inside a transaction every database is read at one snapshot: another
// session's revoke reaches a kept statement as it reaches a fresh one, at
// the transaction's end.
TEST_F(SimStatementReuse, AKeptInsertInATransactionSeesTheRevokeOnceItEnds)
{
    const auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    const auto scott = logon();
    const char* insert = auditLogFor(*system);
    scott->begin();
    expectSame(*scott, insert, {"1", "x"}, "1 row(s)");
    exec(*system, "revoke insert on audit_log from scott");
    const QString fresh = outcome(*scott, QString::fromUtf8(insert), {"2", "y"}, false);
    EXPECT_EQ(outcome(*scott, QString::fromUtf8(insert), {"3", "z"}, true), fresh);
    scott->commit();
    expectSame(*scott, insert, {"4", "w"}, "ORA-01031: insufficient privileges");
    scott->begin();
    expectSame(*scott, insert, {"5", "v"}, "ORA-01031: insufficient privileges");
    scott->rollback();
}

}  // namespace
}  // namespace sirol::test
