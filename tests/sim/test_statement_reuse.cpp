// A query run as a prepared command is kept by its session and bound again;
// whatever happens between two runs (the session's own DML and DDL, another
// session's commits, a new date format, a revoked grant) it answers as the
// same text run afresh would.
#include "sim_fixture.h"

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

}  // namespace
}  // namespace sirol::test
