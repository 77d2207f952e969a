#include "sim_fixture.h"

namespace sirol::test {
namespace {

using db::ParamType;
using db::Value;
using SimDictionary = SimTest;

TEST_F(SimDictionary, ListsUsersAndTheirTables)
{
    const auto s = logon();
    EXPECT_EQ(rows(*s, QStringLiteral("select username from sys.all_users order by 1")),
              QStringList({QStringLiteral("GUEST"), QStringLiteral("HR"), QStringLiteral("HR_ARCHIVE"), QStringLiteral("SCOTT"),
                           QStringLiteral("SYSTEM")}));
    db::ExecResult r = run(*s, QStringLiteral("select user_id, created from all_users where username = 'SCOTT'"));
    ASSERT_TRUE(r.cursor && r.cursor->fetch());
    EXPECT_EQ(r.cursor->value(0).kind(), Value::Kind::Number);
    EXPECT_EQ(r.cursor->value(1).kind(), Value::Kind::Date);
    const QStringList tables = {"BONUS", "DEPT", "EMP", "SALGRADE"};
    EXPECT_EQ(rows(*s, QStringLiteral("select table_name from all_all_tables where owner = ? order by 1"),
                   {param(ParamType::String, Value::text(QStringLiteral("SCOTT")))}),
              tables);
    EXPECT_EQ(rows(*s, QStringLiteral("select table_name from user_tables order by table_name")), tables);
    EXPECT_EQ(rows(*s, QStringLiteral("select owner, table_name, tablespace_name from all_tables where table_name = 'DEPT'")),
              QStringList({QStringLiteral("SCOTT|DEPT|USERS")}));
    EXPECT_EQ(rows(*s, QStringLiteral("select * from tab order by tname")),
              QStringList({"BONUS|TABLE|<null>", "DEPT|TABLE|<null>", "DEPT_SUMMARY|VIEW|<null>", "EMP|TABLE|<null>",
                           "EMPLOYEES|SYNONYM|<null>", "EMP_DEPT_CLUSTER|CLUSTER|<null>", "EMP_VIEW|VIEW|<null>", "SALGRADE|TABLE|<null>"}));
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from all_tables where owner = 'SYSTEM'")), QStringLiteral("0"));
}

TEST_F(SimDictionary, ColumnsComeInOrderWithOracleTypes)
{
    const auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    EXPECT_EQ(rows(*s, QStringLiteral("select column_name, data_type, data_length, data_precision, data_scale, nullable, column_id "
                                      "from all_tab_columns where owner = 'SCOTT' and table_name = 'EMP' order by column_id")),
              QStringList({"EMPNO|NUMBER|22|4|0|N|1", "ENAME|VARCHAR2|10|<null>|<null>|Y|2", "JOB|VARCHAR2|9|<null>|<null>|Y|3",
                           "MGR|NUMBER|22|4|0|Y|4", "HIREDATE|DATE|7|<null>|<null>|Y|5", "SAL|NUMBER|22|7|2|Y|6",
                           "COMM|NUMBER|22|7|2|Y|7", "DEPTNO|NUMBER|22|2|0|Y|8"}));
    EXPECT_EQ(rows(*s, QStringLiteral("select column_name from all_tab_columns where owner = ? and table_name = ? order by column_id"),
                   {param(ParamType::String, Value::text(QStringLiteral("SCOTT"))),
                    param(ParamType::String, Value::text(QStringLiteral("SALGRADE")))}),
              QStringList({"GRADE", "LOSAL", "HISAL"}));
}

TEST_F(SimDictionary, NewTablesShowUpAtOnceInEverySession)
{
    const auto scott = logon();
    const auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    EXPECT_EQ(scalar(*system, QStringLiteral("select count(*) from all_tables where table_name = 'PROJECTS'")), QStringLiteral("0"));
    run(*scott, QStringLiteral("create table projects (id number(6) not null, title varchar2(40), started date, budget number)"));
    EXPECT_EQ(rows(*system, QStringLiteral("select owner, table_name from all_tables where table_name = 'PROJECTS'")),
              QStringList({QStringLiteral("SCOTT|PROJECTS")}));
    EXPECT_EQ(rows(*scott, QStringLiteral("select column_name, data_type, data_length, data_precision, nullable "
                                          "from user_tab_columns where table_name = 'PROJECTS' order by column_id")),
              QStringList({"ID|NUMBER|22|6|N", "TITLE|VARCHAR2|40|<null>|Y", "STARTED|DATE|7|<null>|Y", "BUDGET|NUMBER|22|<null>|Y"}));
    run(*system, QStringLiteral("create table audit_log (at date)"));
    // ALL_ views show what the login may reach
    EXPECT_EQ(scalar(*scott, QStringLiteral("select count(*) from all_tables where table_name = 'AUDIT_LOG'")), QStringLiteral("0"));
    run(*system, QStringLiteral("grant select on audit_log to scott"));
    EXPECT_EQ(rows(*scott, QStringLiteral("select owner, tablespace_name from all_tables where table_name = 'AUDIT_LOG'")),
              QStringList({QStringLiteral("SYSTEM|SYSTEM")}));
}

TEST_F(SimDictionary, DualAndPseudoColumns)
{
    const auto s = logon();
    EXPECT_EQ(rows(*s, QStringLiteral("select * from dual")), QStringList({QStringLiteral("X")}));
    EXPECT_EQ(scalar(*s, QStringLiteral("select user from sys.dual")), QStringLiteral("SCOTT"));
    db::ExecResult r = run(*s, QStringLiteral("select sysdate from dual"));
    ASSERT_TRUE(r.cursor && r.cursor->fetch());
    EXPECT_EQ(r.cursor->columnName(0), QStringLiteral("SYSDATE"));
    EXPECT_EQ(r.cursor->value(0).kind(), Value::Kind::Date);
    EXPECT_EQ(errorOf(*s, QStringLiteral("drop view dual")), QStringLiteral("ORA-01031: insufficient privileges"));
}

TEST_F(SimDictionary, OnlyADbaReadsTheDictionaryTablesDirectly)
{
    const auto scott = logon();
    const auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    EXPECT_EQ(errorOf(*scott, QStringLiteral("select count(*) from sys.users")), QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_EQ(scalar(*system, QStringLiteral("select count(*) from sys.users")), QStringLiteral("5"));
    // COUNT(*) answers as the view's columns do
    const std::pair<const char*, const char*> views[] = {{"all_users", "username"}, {"all_synonyms", "owner"},
                                                         {"all_sequences", "sequence_owner"}, {"all_clusters", "owner"},
                                                         {"all_triggers", "owner"}, {"all_objects", "owner"}};
    for (const auto& [view, column] : views)
        EXPECT_EQ(scalar(*scott, QStringLiteral("select count(*) from %1").arg(QLatin1String(view))),
                  scalar(*scott, QStringLiteral("select count(%1) from %2").arg(QLatin1String(column), QLatin1String(view))))
            << view;
}

}  // namespace
}  // namespace sirol::test
