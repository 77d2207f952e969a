#include "sim_fixture.h"

namespace sirol::test {
namespace {

using db::ParamType;
using db::Value;
using SimSchemaTree = SimTest;

// The statements the SQL tool's schema tree sends, each with its binds.
TEST_F(SimSchemaTree, AnswersEveryCategoryForScott)
{
    struct Case {
        const char* sql;
        std::vector<const char*> binds;
        QStringList expected;
    };
    const Case cases[] = {
        {"select table_name from all_all_tables where owner = ?", {"SCOTT"}, {"DEPT", "EMP", "BONUS", "SALGRADE"}},
        {"select COLUMN_NAME||' ('||INITCAP(DATA_TYPE)||DECODE(DATA_TYPE, 'DATE', NULL, 'NUMBER', DECODE(DATA_PRECISION, NULL, NULL, "
         "' '||DATA_PRECISION), ' '||DATA_LENGTH)||')'||' '||DECODE(NULLABLE, 'Y', 'n', 'nn') columns From all_tab_columns "
         "where owner = ? and table_name = ? order by column_id",
         {"SCOTT", "EMP"},
         {"EMPNO (Number 4) nn", "ENAME (Varchar2 10) n", "JOB (Varchar2 9) n", "MGR (Number 4) n", "HIREDATE (Date) n",
          "SAL (Number 7) n", "COMM (Number 7) n", "DEPTNO (Number 2) n"}},
        {"SELECT INDEX_NAME||' ('||TABLE_NAME||')'||DECODE(UNIQUENESS, 'UNIQUE', ' U', ' NU'), INDEX_NAME FROM ALL_INDEXES "
         "WHERE OWNER = ? ORDER BY TABLE_NAME",
         {"SCOTT"},
         {"PK_DEPT (DEPT) U|PK_DEPT", "PK_EMP (EMP) U|PK_EMP", "EMP_DEPTNO_IX (EMP) NU|EMP_DEPTNO_IX"}},
        {"SELECT COLUMN_NAME FROM ALL_IND_COLUMNS WHERE INDEX_OWNER = ? AND INDEX_NAME = ? ORDER BY COLUMN_POSITION",
         {"SCOTT", "PK_EMP"},
         {"EMPNO"}},
        {"SELECT VIEW_NAME  FROM ALL_VIEWS WHERE OWNER = ? ORDER BY VIEW_NAME", {"SCOTT"}, {"DEPT_SUMMARY", "EMP_VIEW"}},
        {"select COLUMN_NAME from  All_Updatable_columns where owner = ? and table_name= ? ", {"SCOTT", "EMP_VIEW"},
         {"EMPNO", "ENAME", "JOB", "DEPTNO"}},
        {"SELECT SYNONYM_NAME||' ('||TABLE_OWNER||'.'||TABLE_NAME||')' SYNONYM_NAME FROM ALL_SYNONYMS WHERE OWNER = ? ", {"SCOTT"},
         {"EMPLOYEES (SCOTT.EMP)"}},
        {"SELECT SEQUENCE_NAME, MIN_VALUE||'\u223C'||MAX_VALUE||' Increment '||INCREMENT_BY||' Last Number '||LAST_NUMBER  "
         "From ALL_SEQUENCES WHERE SEQUENCE_OWNER = ? ",
         {"SCOTT"},
         {"EMP_SEQ|1\u223C999999999999999999999999999 Increment 1 Last Number 8000"}},
        {"SELECT CLUSTER_NAME From ALL_CLUSTERS WHERE OWNER = ? ", {"SCOTT"}, {"EMP_DEPT_CLUSTER"}},
        {"SELECT OBJECT_NAME From ALL_PROCEDURES WHERE OWNER  = ? ", {"SCOTT"}, {"ANNUAL_SALARY", "RAISE_SALARY"}},
        {"SELECT  OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = ? AND OBJECT_TYPE = 'FUNCTION' ORDER BY 1", {"SCOTT"}, {"ANNUAL_SALARY"}},
        {"SELECT TRIGGER_NAME, TABLE_NAME||' '||TRIGGERING_EVENT||' '||TRIGGER_TYPE  FROM ALL_TRIGGERS WHERE OWNER = ? ", {"SCOTT"},
         {"EMP_BIU|EMP INSERT OR UPDATE BEFORE EACH ROW"}},
        {"select table_name from all_all_tables where owner = ?", {"scott"}, {}},
    };
    const auto s = logon();
    for (const Case& c : cases) {
        std::vector<db::BoundParam> binds;
        for (const char* b : c.binds) binds.push_back(param(ParamType::String, Value::text(QString::fromUtf8(b))));
        EXPECT_EQ(rows(*s, QString::fromUtf8(c.sql), binds), c.expected) << c.sql;
    }
}

TEST_F(SimSchemaTree, NewObjectsShowUpInTheirCategories)
{
    const auto s = logon();
    const char* const statements[] = {
        "create table projects (id integer constraint pk_projects primary key, code varchar2(10 byte) not null unique, "
        "started date default sysdate) tablespace users pctfree 10",
        "create unique index projects_started_ux on projects (started, code)",
        "create or replace view open_projects as select id, code from projects where started is null",
        "create or replace view open_projects as select id from projects",
        "create sequence proj_seq start with 10 increment by 5 maxvalue 100 cycle",
        "create trigger projects_ad after delete on projects begin null; end;",
        "create package proj_api as procedure open_one(p_id number); function count_open return number; end proj_api;",
    };
    for (const char* sql : statements) EXPECT_EQ(errorOf(*s, QString::fromUtf8(sql)), QStringLiteral("no error")) << sql;
    EXPECT_EQ(errorOf(*s, QStringLiteral("create public synonym proj for scott.projects")),
              QStringLiteral("ORA-01031: insufficient privileges"));
    const auto system = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    run(*system, QStringLiteral("create public synonym proj for scott.projects"));
    const std::pair<const char*, QStringList> cases[] = {
        {"select index_name, uniqueness from all_indexes where table_name = 'PROJECTS' order by 1",
         {"PK_PROJECTS|UNIQUE", "PROJECTS_STARTED_UX|UNIQUE", "SYS_C0000002|UNIQUE"}},
        {"select column_name from all_ind_columns where index_name = 'PROJECTS_STARTED_UX' order by column_position",
         {"STARTED", "CODE"}},
        {"select column_name || ' ' || data_type || ' ' || nullable from all_tab_columns where table_name = 'PROJECTS' order by column_id",
         {"ID NUMBER N", "CODE VARCHAR2 N", "STARTED DATE Y"}},
        {"select column_name from all_updatable_columns where table_name = 'OPEN_PROJECTS'", {"ID"}},
        {"select owner, table_owner, table_name from all_synonyms where synonym_name = 'PROJ'", {"PUBLIC|SCOTT|PROJECTS"}},
        {"select min_value, max_value, increment_by, cycle_flag, last_number from all_sequences where sequence_name = 'PROJ_SEQ'",
         {"1|100|5|Y|10"}},
        {"select object_name, procedure_name from all_procedures where object_name = 'PROJ_API' order by 2",
         {"PROJ_API|COUNT_OPEN", "PROJ_API|OPEN_ONE", "PROJ_API|<null>"}},  // NULLs sort last
        {"select trigger_type, triggering_event from all_triggers where trigger_name = 'PROJECTS_AD'", {"AFTER STATEMENT|DELETE"}},
        {"select object_type from all_objects where object_name like 'PROJ%' order by 1",
         {"INDEX", "PACKAGE", "SEQUENCE", "SYNONYM", "TABLE", "TRIGGER"}},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(rows(*s, QString::fromUtf8(sql)), expected) << sql;
}

}  // namespace
}  // namespace sirol::test
