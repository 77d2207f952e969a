#include <gtest/gtest.h>

#include "common/db/error.h"
#include "oracle/sql_text.h"
#include "oracle_fixture.h"

namespace sirol::test {
namespace {

using db::ParamDirection;

TEST(OracleMarkers, QuestionMarksBecomeNumberedPlaceholdersOutsideLiteralsAndComments)
{
    struct Case {
        const char* sql;
        const char* expected;
        int count;
    };
    const Case cases[] = {
        {"select * from t where a = ? and b = ?", "select * from t where a = :1 and b = :2", 2},
        {"select '?', \"a?\" from t where x = ?", "select '?', \"a?\" from t where x = :1", 1},
        {"select 'it''s ?' from dual where y=?", "select 'it''s ?' from dual where y=:1", 1},
        {"select q'[what?]' from dual where z = ?", "select q'[what?]' from dual where z = :1", 1},
        {"select Q'{a'?}' , ? from dual", "select Q'{a'?}' , :1 from dual", 1},
        {"select n'?' from dual", "select n'?' from dual", 0},
        {"select 1 from dual -- why?\nwhere a = ?", "select 1 from dual -- why?\nwhere a = :1", 1},
        {"select /* ? */ ? from dual", "select /* ? */ :1 from dual", 1},
        {"select to_char(d, 'HH24:MI:SS') from t where a = ?", "select to_char(d, 'HH24:MI:SS') from t where a = :1", 1},
        {"select :a, :b from dual", "select :a, :b from dual", 2},
        {"begin :x := 1; end;", "begin :x := 1; end;", 1},
        {"select sysdate from dual", "select sysdate from dual", 0},
    };
    for (const Case& c : cases) {
        const oracle::Placeholders p = oracle::numberMarkers(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.sql, QString::fromUtf8(c.expected)) << c.sql;
        EXPECT_EQ(p.count, c.count) << c.sql;
    }
}

TEST(OracleMarkers, StoredProcedureCallsAreAnonymousBlocks)
{
    auto params = [](std::initializer_list<ParamDirection> directions) {
        std::vector<db::BoundParam> out;
        for (ParamDirection d : directions) {
            db::BoundParam p;
            p.direction = d;
            out.push_back(p);
        }
        return out;
    };
    using D = ParamDirection;
    struct Case {
        const char* name;
        std::vector<db::BoundParam> params;
        const char* expected;
    };
    const Case cases[] = {
        {"sys.dbms_space.unused_space", params({D::Input, D::Input, D::Output}),
         "BEGIN sys.dbms_space.unused_space(:1, :2, :3); END;"},
        {"refresh", params({}), "BEGIN refresh; END;"},
        {"pkg.f", params({D::ReturnValue, D::Input}), "BEGIN :1 := pkg.f(:2); END;"},
        {"f", params({D::ReturnValue}), "BEGIN :1 := f; END;"},
        {"\"Odd Name\".p", params({D::InputOutput}), "BEGIN \"Odd Name\".p(:1); END;"},
        {" owner . pkg . proc ", params({D::Input}), "BEGIN owner.pkg.proc(:1); END;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(oracle::procedureBlock(QString::fromUtf8(c.name), c.params), QString::fromUtf8(c.expected)) << c.name;
}

TEST(OracleMarkers, TextThatIsNoProcedureNameIsRefused)
{
    for (const char* name : {"p; drop table t", "p(1)", "", "a.b.c.d", "x--y", "p'"}) {
        QString error;
        try {
            oracle::procedureBlock(QString::fromUtf8(name), {});
        } catch (const db::DbError& e) {
            error = e.description();
        }
        EXPECT_EQ(error, QStringLiteral("\"%1\" is not the name of a stored procedure.").arg(QString::fromUtf8(name)));
    }
}

}  // namespace
}  // namespace sirol::test
