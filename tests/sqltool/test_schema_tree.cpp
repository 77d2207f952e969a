// The schema object tree's rules without a window: which click lists what,
// the statements and their binds, node keys and texts, and the tool tips.
#include <gtest/gtest.h>

#include <memory>

#include "common/db/session.h"
#include "common/error.h"
#include "common/keyed_tree.h"
#include "sqltool/reference_tree.h"
#include "sqltool/schema_tree.h"
#include "support/scripted_driver.h"

using namespace sirol;
using namespace sirol::sqltool;
using test::ScriptedDriver;
using C = SchemaCategory;

namespace {

// Literal copies of the statements, so that a slip in the program's own
// texts shows here.
const char* const kTables = "select table_name from all_all_tables where owner = ?";
const char* const kTableColumns =
    "select COLUMN_NAME||' ('||INITCAP(DATA_TYPE)||DECODE(DATA_TYPE, 'DATE', NULL, 'NUMBER', DECODE(DATA_PRECISION, NULL, "
    "NULL, ' '||DATA_PRECISION), ' '||DATA_LENGTH)||')'||' '||DECODE(NULLABLE, 'Y', 'n', 'nn') columns From "
    "all_tab_columns where owner = ? and table_name = ? order by column_id";
const char* const kIndexes =
    "SELECT INDEX_NAME||' ('||TABLE_NAME||')'||DECODE(UNIQUENESS, 'UNIQUE', ' U', ' NU'), INDEX_NAME FROM ALL_INDEXES "
    "WHERE OWNER = ? ORDER BY TABLE_NAME";
const char* const kIndexColumns =
    "SELECT COLUMN_NAME FROM ALL_IND_COLUMNS WHERE INDEX_OWNER = ? AND INDEX_NAME = ? ORDER BY COLUMN_POSITION";
const char* const kViews = "SELECT VIEW_NAME  FROM ALL_VIEWS WHERE OWNER = ? ORDER BY VIEW_NAME";
const char* const kViewColumns = "select COLUMN_NAME from  All_Updatable_columns where owner = ? and table_name= ? ";
const char* const kSynonyms =
    "SELECT SYNONYM_NAME||' ('||TABLE_OWNER||'.'||TABLE_NAME||')' SYNONYM_NAME FROM ALL_SYNONYMS WHERE OWNER = ? ";
const char* const kSequences =
    "SELECT SEQUENCE_NAME, MIN_VALUE||'∼'||MAX_VALUE||' Increment '||INCREMENT_BY||' Last Number '||LAST_NUMBER  From "
    "ALL_SEQUENCES WHERE SEQUENCE_OWNER = ? ";
const char* const kClusters = "SELECT CLUSTER_NAME From ALL_CLUSTERS WHERE OWNER = ? ";
const char* const kProcedures = "SELECT OBJECT_NAME From ALL_PROCEDURES WHERE OWNER  = ? ";
const char* const kFunctions = "SELECT  OBJECT_NAME FROM ALL_OBJECTS WHERE OWNER = ? AND OBJECT_TYPE = 'FUNCTION' ORDER BY 1";
const char* const kTriggers =
    "SELECT TRIGGER_NAME, TABLE_NAME||' '||TRIGGERING_EVENT||' '||TRIGGER_TYPE  FROM ALL_TRIGGERS WHERE OWNER = ? ";

QString u8(const char* s) { return QString::fromUtf8(s); }

QStringList split(const char* path) { return u8(path).split(u'|'); }

ScriptedDriver::Rows rows(const std::vector<QStringList>& values)
{
    QStringList columns;
    if (!values.empty())
        for (int i = 0; i < values.front().size(); ++i) columns << QStringLiteral("C%1").arg(i);
    else
        columns << QStringLiteral("C0");
    return ScriptedDriver::Rows::texts(columns, values);
}

struct Session {
    std::shared_ptr<ScriptedDriver> driver = std::make_shared<ScriptedDriver>();
    db::Connection conn{driver};
    db::Recordset rs;
    Session() { conn.open(QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("tiger")); }

    std::vector<SchemaNode> list(C c, const char* schema = "SCOTT")
    {
        return list_schema_objects(c, u8(schema), conn, rs);
    }
    // Each call as "text" followed by its binds "name=value".
    QStringList sent() const
    {
        QStringList out;
        for (const auto& call : driver->calls()) {
            QString line = call.sql;
            for (const auto& p : call.params) line += QStringLiteral(" [%1=%2]").arg(p.name, p.value.toString());
            out << line;
        }
        return out;
    }
};

}  // namespace

TEST(SchemaTreeClicks, CategoryTagAndListedCategory)
{
    struct Case {
        const char* path;  // texts from the root down, joined by "|"
        const char* tag;
        std::optional<C> lists;
    } cases[] = {
        {"SCOTT@DEMO|Table", "Table", C::Table},
        {"SCOTT@DEMO|Index", "Index", C::Index},
        {"SCOTT@DEMO|View", "View", C::View},
        {"SCOTT@DEMO|Synonyms", "Synonyms", C::Synonyms},
        {"SCOTT@DEMO|Sequences", "Sequences", C::Sequences},
        {"SCOTT@DEMO|Cluster", "Cluster", C::Cluster},
        {"SCOTT@DEMO|Procedure", "Procedure", C::Procedure},
        {"SCOTT@DEMO|Function", "Function", C::Function},
        {"SCOTT@DEMO|Trigger", "Trigger", C::Trigger},
        {"Function", "Function", C::Function},  // the function root
        {"Hint", "Hint", std::nullopt},
        {"SCOTT@DEMO", "SCOTT@DEMO", std::nullopt},
        {"SCOTT@DEMO|Table|EMP", "Table\\EMP", std::nullopt},
        {"SCOTT@DEMO|Table|EMP|EMPNO (Number 4) nn", "Table\\EMP\\EMPNO (Number 4) nn", std::nullopt},
        {"Function|Number", "Number", std::nullopt},
        {"Function|Number|ABS|ABS(n)", "Number\\ABS\\ABS(n)", std::nullopt},
        {"Hint|Access Method|CLUSTER", "Access Method\\CLUSTER", std::nullopt},
        {"SCOTT@DEMO|table", "table", std::nullopt},
        {"SCOTT@DEMO|Tables", "Tables", std::nullopt},
        {"SCOTT@A\\B|Table", "Table", C::Table},  // a backslash in the root's own text
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(category_tag(split(c.path)), u8(c.tag)) << c.path;
        EXPECT_EQ(clicked_category(split(c.path)), c.lists) << c.path;
    }
    EXPECT_EQ(clicked_category(QStringList{}), std::nullopt);
}

TEST(SchemaTreeKeys, ObjectColumnRangeAndEventKeys)
{
    struct Case {
        QString got;
        const char* expected;
    } cases[] = {
        {object_key(C::Table, u8("EMP"), 3), "EMP1_table"},
        {object_key(C::Index, u8("PK_EMP (EMP) U"), 3), "PK_EMP (EMP) U2_index"},
        {object_key(C::View, u8("EMP_VIEW"), 3), "EMP_VIEW3_view"},
        {object_key(C::Synonyms, u8("EMPLOYEES (SCOTT.EMP)"), 0), "EMPLOYEES (SCOTT.EMP)4_synonyms0"},
        {object_key(C::Sequences, u8("EMP_SEQ"), 7), "EMP_SEQ5_sequences"},
        {object_key(C::Cluster, u8("EMP_DEPT_CLUSTER"), 12), "EMP_DEPT_CLUSTER6_cluster12"},
        {object_key(C::Procedure, u8("RAISE_SALARY"), 1), "RAISE_SALARY7_procedure1"},
        {object_key(C::Function, u8("ANNUAL_SALARY"), 40000), "ANNUAL_SALARY8_function40000"},
        {object_key(C::Trigger, u8("EMP_BIU"), 2), "EMP_BIU9_trigger2"},
        {column_key(C::Table, u8("ID (Number 4) nn"), 0), "ID (Number 4) nn1_column0"},
        {column_key(C::Index, u8("EMPNO"), 11), "EMPNO2_column11"},
        {column_key(C::View, u8("ENAME"), 600), "ENAME3_column600"},
        {range_key(u8("1∼999 Increment 1 Last Number 21"), 4), "1∼999 Increment 1 Last Number 215_sequences4"},
        {event_key(u8("EMP INSERT OR UPDATE BEFORE EACH ROW"), 0), "EMP INSERT OR UPDATE BEFORE EACH ROW0"},
        {schema_root_text(u8("SYSTEM"), u8("DEMO")), "SYSTEM@DEMO"},
        {schema_root_text(u8("AB"), QString()), "AB@"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, u8(c.expected));

    const char* names[] = {"Table", "Index", "View", "Synonyms", "Sequences", "Cluster", "Procedure", "Function", "Trigger"};
    int i = 0;
    for (C c : schema_categories()) EXPECT_EQ(category_name(c), u8(names[i++]));
}

TEST(SchemaTreeStatements, TextsAndColumnParameters)
{
    const std::pair<C, const char*> lists[] = {
        {C::Table, kTables},         {C::Index, kIndexes},       {C::View, kViews},
        {C::Synonyms, kSynonyms},    {C::Sequences, kSequences}, {C::Cluster, kClusters},
        {C::Procedure, kProcedures}, {C::Function, kFunctions},  {C::Trigger, kTriggers},
    };
    for (const auto& [c, sql] : lists) EXPECT_EQ(list_statement(c), u8(sql));
    EXPECT_EQ(column_statement(C::Table), u8(kTableColumns));
    EXPECT_EQ(column_statement(C::Index), u8(kIndexColumns));
    EXPECT_EQ(column_statement(C::View), u8(kViewColumns));
    EXPECT_EQ(column_parameters(C::Table), QStringList({"owner", "table"}));
    EXPECT_EQ(column_parameters(C::Index), QStringList({"owner", "index"}));
    EXPECT_EQ(column_parameters(C::View), QStringList({"owner", "index"}));
    for (C c : {C::Synonyms, C::Sequences, C::Cluster, C::Procedure, C::Function, C::Trigger}) {
        EXPECT_TRUE(column_statement(c).isEmpty());
        EXPECT_TRUE(column_parameters(c).isEmpty());
    }
}

TEST(SchemaTreeListing, TablesThenOneBoundColumnQueryPerTable)
{
    Session s;
    s.driver->answer(u8(kTables), rows({{"DEPT"}, {"EMP"}}));
    s.driver->answer(u8(kTableColumns), rows({{"DEPTNO (Number 2) nn"}, {"DNAME (Varchar2 14) n"}}));
    s.driver->answer(u8(kTableColumns), rows({{"EMPNO (Number 4) nn"}, {"HIREDATE (Date) n"}}));
    const std::vector<SchemaNode> expected = {
        {"Table", "DEPT1_table", "DEPT", 6},
        {"Table", "EMP1_table", "EMP", 6},
        {"DEPT1_table", "DEPTNO (Number 2) nn1_column0", "DEPTNO (Number 2) nn", 4},
        {"DEPT1_table", "DNAME (Varchar2 14) n1_column0", "DNAME (Varchar2 14) n", 4},
        {"EMP1_table", "EMPNO (Number 4) nn1_column1", "EMPNO (Number 4) nn", 4},
        {"EMP1_table", "HIREDATE (Date) n1_column1", "HIREDATE (Date) n", 4},
    };
    EXPECT_EQ(s.list(C::Table, "Scott"), expected);
    EXPECT_EQ(s.sent(), QStringList({u8(kTables) + " [username=Scott]",
                                     u8(kTableColumns) + " [owner=Scott] [table=DEPT]",
                                     u8(kTableColumns) + " [owner=Scott] [table=EMP]"}));
    for (const auto& call : s.driver->calls()) {
        EXPECT_TRUE(call.options.prepared);
        EXPECT_EQ(call.options.type, db::CommandType::Text);
        for (const auto& p : call.params) {
            EXPECT_EQ(p.type, db::ParamType::String);
            EXPECT_EQ(p.direction, db::ParamDirection::Input);
            EXPECT_EQ(p.size, 0);
        }
    }
    EXPECT_FALSE(s.rs.isOpen());
}

TEST(SchemaTreeListing, IndexColumnsBindTheBareIndexName)
{
    Session s;
    s.driver->answer(u8(kIndexes), rows({{"PK_DEPT (DEPT) U", "PK_DEPT"}, {"EMP_DEPTNO_IX (EMP) NU", "EMP_DEPTNO_IX"}}));
    s.driver->answer(u8(kIndexColumns), rows({{"DEPTNO"}}));
    s.driver->answer(u8(kIndexColumns), rows({{"DEPTNO"}, {"EMPNO"}}));
    const std::vector<SchemaNode> expected = {
        {"Index", "PK_DEPT (DEPT) U2_index", "PK_DEPT (DEPT) U", 6},
        {"Index", "EMP_DEPTNO_IX (EMP) NU2_index", "EMP_DEPTNO_IX (EMP) NU", 6},
        {"PK_DEPT (DEPT) U2_index", "DEPTNO2_column0", "DEPTNO", 4},
        {"EMP_DEPTNO_IX (EMP) NU2_index", "DEPTNO2_column1", "DEPTNO", 4},
        {"EMP_DEPTNO_IX (EMP) NU2_index", "EMPNO2_column1", "EMPNO", 4},
    };
    EXPECT_EQ(s.list(C::Index), expected);
    EXPECT_EQ(s.sent(), QStringList({u8(kIndexes) + " [username=SCOTT]",
                                     u8(kIndexColumns) + " [owner=SCOTT] [index=PK_DEPT]",
                                     u8(kIndexColumns) + " [owner=SCOTT] [index=EMP_DEPTNO_IX]"}));
}

TEST(SchemaTreeListing, ViewColumnsBindTheViewName)
{
    Session s;
    s.driver->answer(u8(kViews), rows({{"EMP_VIEW"}}));
    s.driver->answer(u8(kViewColumns), rows({{"EMPNO"}, {"ENAME"}}));
    const std::vector<SchemaNode> expected = {
        {"View", "EMP_VIEW3_view", "EMP_VIEW", 6},
        {"EMP_VIEW3_view", "EMPNO3_column0", "EMPNO", 4},
        {"EMP_VIEW3_view", "ENAME3_column0", "ENAME", 4},
    };
    EXPECT_EQ(s.list(C::View), expected);
    EXPECT_EQ(s.sent(), QStringList({u8(kViews) + " [username=SCOTT]",
                                     u8(kViewColumns) + " [owner=SCOTT] [index=EMP_VIEW]"}));
}

TEST(SchemaTreeListing, OneQueryCategoriesWithSerialNumbersAndDetails)
{
    struct Case {
        C category;
        const char* sql;
        std::vector<QStringList> answer;
        std::vector<SchemaNode> nodes;
    } cases[] = {
        {C::Synonyms, kSynonyms, {{"EMPLOYEES (SCOTT.EMP)"}, {"STAFF (SCOTT.EMP)"}},
         {{"Synonyms", "EMPLOYEES (SCOTT.EMP)4_synonyms0", "EMPLOYEES (SCOTT.EMP)", 6},
          {"Synonyms", "STAFF (SCOTT.EMP)4_synonyms1", "STAFF (SCOTT.EMP)", 6}}},
        {C::Sequences, kSequences, {{"EMP_SEQ", "1∼999 Increment 1 Last Number 21"}, {"S2", "1∼9 Increment 2 Last Number 3"}},
         {{"Sequences", "EMP_SEQ5_sequences", "EMP_SEQ", 6},
          {"EMP_SEQ5_sequences", "1∼999 Increment 1 Last Number 215_sequences0", "1∼999 Increment 1 Last Number 21", 4},
          {"Sequences", "S25_sequences", "S2", 6},
          {"S25_sequences", "1∼9 Increment 2 Last Number 35_sequences1", "1∼9 Increment 2 Last Number 3", 4}}},
        {C::Cluster, kClusters, {{"EMP_DEPT_CLUSTER"}}, {{"Cluster", "EMP_DEPT_CLUSTER6_cluster0", "EMP_DEPT_CLUSTER", 6}}},
        {C::Procedure, kProcedures, {{"PROJ_API"}, {"PROJ_API"}, {"RAISE_SALARY"}},
         {{"Procedure", "PROJ_API7_procedure0", "PROJ_API", 6},
          {"Procedure", "PROJ_API7_procedure1", "PROJ_API", 6},
          {"Procedure", "RAISE_SALARY7_procedure2", "RAISE_SALARY", 6}}},
        {C::Function, kFunctions, {{"ANNUAL_SALARY"}}, {{"Function", "ANNUAL_SALARY8_function0", "ANNUAL_SALARY", 6}}},
        {C::Trigger, kTriggers, {{"EMP_BIU", "EMP INSERT OR UPDATE BEFORE EACH ROW"}, {"EMP_AD", "EMP DELETE AFTER STATEMENT"}},
         {{"Trigger", "EMP_BIU9_trigger0", "EMP_BIU", 6},
          {"EMP_BIU9_trigger0", "EMP INSERT OR UPDATE BEFORE EACH ROW0", "EMP INSERT OR UPDATE BEFORE EACH ROW", 4},
          {"Trigger", "EMP_AD9_trigger1", "EMP_AD", 6},
          {"EMP_AD9_trigger1", "EMP DELETE AFTER STATEMENT1", "EMP DELETE AFTER STATEMENT", 4}}},
        {C::Cluster, kClusters, {}, {}},
    };
    for (const Case& c : cases) {
        Session s;
        s.driver->answer(u8(c.sql), rows(c.answer));
        EXPECT_EQ(s.list(c.category), c.nodes) << c.sql;
        EXPECT_EQ(s.sent(), QStringList({u8(c.sql) + " [username=SCOTT]"}));
        EXPECT_FALSE(s.rs.isOpen());
    }
}

TEST(SchemaTreeListing, AFailingColumnQueryFailsTheListing)
{
    Session s;
    s.driver->answer(u8(kTables), rows({{"DEPT"}, {"EMP"}}));
    s.driver->answer(u8(kTableColumns), rows({{"DEPTNO (Number 2) nn"}}));
    s.driver->fail(u8(kTableColumns), db::DbError::ora(942, QStringLiteral("table or view does not exist")));
    EXPECT_THROW(s.list(C::Table), db::DbError);
    EXPECT_EQ(s.driver->calls().size(), 3u);
    EXPECT_FALSE(s.rs.isOpen());
}

TEST(SchemaTreeListing, ManyObjectsAllGetTheirColumns)
{
    Session s;
    std::vector<QStringList> tables;
    for (int i = 0; i < 600; ++i) tables.push_back({QStringLiteral("T%1").arg(i)});
    s.driver->answer(u8(kTables), rows(tables));
    s.driver->answer(u8(kTableColumns), rows({{"ID (Number 10) nn"}}));
    const std::vector<SchemaNode> nodes = s.list(C::Table);
    ASSERT_EQ(nodes.size(), 1200u);
    EXPECT_EQ(nodes[1199], (SchemaNode{"T5991_table", "ID (Number 10) nn1_column599", "ID (Number 10) nn", 4}));
    EXPECT_EQ(s.driver->calls().size(), 601u);
}

TEST(SchemaTreeReset, RemovalPlacesTakeTheNineCategories)
{
    KeyedTreeModel tree;
    tree.addRoot(QStringLiteral("USER"), QStringLiteral("SCOTT@DEMO"), 1);
    for (const ReferenceNode& n : reference_nodes()) {
        if (n.parentKey) tree.addChild(u8(n.parentKey), u8(n.key), u8(n.text), n.image);
        else tree.addRoot(u8(n.key), u8(n.text), n.image);
    }
    for (C c : schema_categories()) tree.addChild(QStringLiteral("USER"), category_name(c), category_name(c), 3);
    tree.addChild(QStringLiteral("Table"), QStringLiteral("EMP1_table"), QStringLiteral("EMP"), 6);
    tree.addChild(QStringLiteral("EMP1_table"), QStringLiteral("ID1_column0"), QStringLiteral("ID"), 4);
    tree.addChild(QStringLiteral("Trigger"), QStringLiteral("T9_trigger0"), QStringLiteral("T"), 6);
    ASSERT_EQ(tree.count(), 262);
    for (int i = 0; i < kSchemaCategoryCount; ++i)
        EXPECT_EQ(tree.key(tree.at(kFirstCategoryPlace + i)), category_name(schema_categories()[static_cast<size_t>(i)]));

    QStringList removed;
    for (int place : kCategoryRemovalPlaces) {
        const int id = tree.at(place);
        removed << tree.key(id);
        tree.remove(id);
    }
    EXPECT_EQ(removed, QStringList({"Table", "View", "Sequences", "Procedure", "Trigger", "Index", "Cluster", "Synonyms",
                                    "Function"}));
    EXPECT_EQ(tree.count(), 250);
    EXPECT_EQ(tree.key(tree.at(250)), QStringLiteral("/*+ DYNAMIC_SAMPLING ( [ table ] integer ) */"));
    EXPECT_EQ(tree.find(QStringLiteral("EMP1_table")), KeyedTreeModel::None);
}

TEST(SchemaTreeTips, TipAfterAMouseMove)
{
    struct Case {
        std::optional<const char*> nodeText;  // none: no node under the mouse
        const char* current;
        const char* expected;
    } cases[] = {
        {"/*+ FULL ( table ) */", "", "명시된 테이블 풀 스캔"},
        {"ABS(n)", "명시된 테이블 풀 스캔", "ABS(-15) 'Absolute' 15"},
        {"/*+ RULE */", "", "규칙기반 모드로 WHERE절에 우선순위에 따라 실행계획됨"},
        {"/*+ ORDERED */", "", "FROM절에 명시된 테이블순서대로 조인"},
        {"UID", "", "UID of the current user"},
        {"NVL2 ( expr1 , expr2 , expr3 )", "", "NVL2 ( expr1 , expr2 , expr3 )"},
        {"GROUPING_ID ( expr [, expr]... )", "", "GROUPING_ID ( expr [, expr]... )"},
        {"FULL", "명시된 테이블 풀 스캔", ""},
        {"Access Method", "x", ""},
        {"Hint", "x", ""},
        {"Table", "x", ""},
        {"EMP", "x", ""},
        {"abs(n)", "x", ""},
        {std::nullopt, "명시된 테이블 풀 스캔", "명시된 테이블 풀 스캔"},
        {std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        const std::optional<QString> text = c.nodeText ? std::optional<QString>(u8(*c.nodeText)) : std::nullopt;
        EXPECT_EQ(tree_tip_after_move(text, u8(c.current)), u8(c.expected)) << c.nodeText.value_or("(none)");
    }
}
