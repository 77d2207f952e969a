#include <gtest/gtest.h>

#include <algorithm>

#include <QSet>
#include <QTreeWidget>

#include "common/keyed_tree.h"
#include "sqltool/reference_tree.h"

namespace sirol::sqltool {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The SQL tool's tree as its opening work builds it: the schema root, the
// reference, then the nine schema categories.
class ReferenceTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.addRoot(u("USER"), u("AB@DB1"), 1);
        add_reference_nodes(tree);
        for (const char* c : {"Table", "Index", "View", "Synonyms", "Sequences", "Cluster", "Procedure", "Function",
                              "Trigger"})
            tree.addChild(u("USER"), u(c), u(c), 3);
    }

    const KeyedTreeModel& model() const { return tree.model(); }
    int node(const char* key) const { return model().find(u(key)); }

    QTreeWidget widget;
    KeyedTree tree{&widget};
};

TEST_F(ReferenceTree, NodesTakeTheirPlacesInOrderOfAddition)
{
    struct Case {
        int place;
        const char* key;
        const char* text;
        int image;
    };
    const Case cases[] = {
        {1, "USER", "AB@DB1", 1},
        {2, "Functions", "Function", 5},
        {3, "Hint", "Hint", 2},
        {4, "Number", "Number", 3},
        {9, "Aggregate", "Aggregate", 3},
        {10, "Optimizer Mode", "Optimizer Mode", 3},
        {16, "Other", "Other", 3},
        {17, "ABS", "ABS", 6},
        {18, "ABS(n)", "ABS(n)", 4},
        {249, "DYNAMIC_SAMPLING", "DYNAMIC_SAMPLING", 6},
        {250, "/*+ DYNAMIC_SAMPLING ( [ table ] integer ) */", "/*+ DYNAMIC_SAMPLING ( [ table ] integer ) */", 4},
        {251, "Table", "Table", 3},
        {259, "Trigger", "Trigger", 3},
    };
    ASSERT_EQ(model().count(), 259);
    for (const Case& c : cases) {
        const int id = model().at(c.place);
        EXPECT_EQ(model().key(id), u(c.key)) << c.place;
        EXPECT_EQ(model().text(id), u(c.text)) << c.place;
        EXPECT_EQ(model().image(id), c.image) << c.place;
    }
}

TEST_F(ReferenceTree, CategoriesHoldTheirEntriesEachWithOneSyntaxLine)
{
    struct Case {
        const char* category;
        const char* root;
        int entries;
    };
    const Case cases[] = {
        {"Number", "Functions", 22},          {"Character", "Functions", 18},
        {"Datetime", "Functions", 7},         {"Conversion", "Functions", 8},
        {"Miscellaneous", "Functions", 9},    {"Aggregate", "Functions", 12},
        {"Optimizer Mode", "Hint", 4},        {"Access Method", "Hint", 11},
        {"Join Order", "Hint", 2},            {"Join Operation", "Hint", 6},
        {"Parallel Execution", "Hint", 4},    {"Query Transformation", "Hint", 8},
        {"Other", "Hint", 6},
    };
    EXPECT_EQ(model().children(node("Functions")).size(), 6u);
    EXPECT_EQ(model().children(node("Hint")).size(), 7u);
    for (const Case& c : cases) {
        const int cat = node(c.category);
        ASSERT_NE(cat, KeyedTreeModel::None) << c.category;
        EXPECT_EQ(model().parent(cat), node(c.root)) << c.category;
        EXPECT_EQ(model().children(cat).size(), static_cast<size_t>(c.entries)) << c.category;
        for (int entry : model().children(cat)) {
            EXPECT_EQ(model().image(entry), 6);
            ASSERT_EQ(model().children(entry).size(), 1u);
            const int syntax = model().children(entry).front();
            EXPECT_EQ(model().image(syntax), 4);
            EXPECT_TRUE(model().children(syntax).empty());
        }
    }
}

TEST_F(ReferenceTree, EachEntryIsFollowedByItsSyntaxLine)
{
    for (int k = 1; k <= 117; ++k) {
        const int entry = model().at(15 + 2 * k);
        const int syntax = model().at(16 + 2 * k);
        EXPECT_EQ(model().image(entry), 6) << k;
        EXPECT_EQ(model().image(syntax), 4) << k;
        EXPECT_EQ(model().parent(syntax), entry) << k;
    }
}

TEST_F(ReferenceTree, KeysDifferFromTextsOnlyWhereGiven)
{
    struct Case {
        const char* entryText;
        const char* entryKey;
        const char* syntaxText;
        const char* syntaxKey;
    };
    const Case cases[] = {
        {"SYSDATE", "SYSDATEA", "SYSDATE", "SYSDATE"},
        {"UID", "UIDXXX", "UID", "UIDX"},
        {"USER", "USERXXX", "USER", "USERX"},
    };
    for (const Case& c : cases) {
        const int entry = node(c.entryKey);
        ASSERT_NE(entry, KeyedTreeModel::None) << c.entryKey;
        EXPECT_EQ(model().text(entry), u(c.entryText));
        const int syntax = model().children(entry).front();
        EXPECT_EQ(model().key(syntax), u(c.syntaxKey));
        EXPECT_EQ(model().text(syntax), u(c.syntaxText));
    }
    EXPECT_EQ(model().text(node("Functions")), u("Function"));

    int differing = 0;
    for (int p = 2; p <= 250; ++p)
        differing += model().key(model().at(p)) != model().text(model().at(p));
    EXPECT_EQ(differing, 6);
}

TEST_F(ReferenceTree, KeysAreUniqueComparedWithCase)
{
    QSet<QString> keys;
    for (int p = 1; p <= model().count(); ++p)
        keys.insert(model().key(model().at(p)));
    EXPECT_EQ(keys.size(), 259);

    const std::pair<const char*, const char*> pairs[] = {{"INDEX", "Index"}, {"CLUSTER", "Cluster"}};
    for (const auto& [hint, category] : pairs) {
        EXPECT_EQ(model().image(node(hint)), 6);
        EXPECT_EQ(model().image(node(category)), 3);
        EXPECT_EQ(model().parent(node(category)), node("USER"));
    }
}

TEST_F(ReferenceTree, SyntaxLinesStandAsWritten)
{
    const std::pair<const char*, const char*> cases[] = {
        {"DENSE_RANK", "DENSE_RANK(expr[,expr]...) WITHIN GROUP.."},
        {"TRIM", "TRIM ( [{ { LEADING | TRAILING | BOTH } [trim_character] | trim_character } FROM ] trim_source )"},
        {"HASH_AJ, MERGE_AJ, NL_AJ", "/*+HASH_AJ*/, /*+MERGE_AJ*/, /*+NL_AJ*/"},
        {"TRANSLATE", "TRANSLATE ( 'char' , 'from_string' , 'to_string' )"},
        {"PARALLEL_INDEX",
         "/*+ PARALLEL_INDEX ( table [index [, index]...] [{ , integer | , DEFAULT | , } [ , integer | , DEFAULT ]] ) */"},
        {"ROUND (date)", "ROUND ( date [, fmt ] )"},
    };
    for (const auto& [entry, syntax] : cases) {
        const int id = node(entry);
        ASSERT_NE(id, KeyedTreeModel::None) << entry;
        EXPECT_EQ(model().text(model().children(id).front()), u(syntax)) << entry;
    }
}

TEST_F(ReferenceTree, RootsAreExpandedAndCategoriesCollapsed)
{
    EXPECT_TRUE(tree.item(u("Functions"))->isExpanded());
    EXPECT_TRUE(tree.item(u("Hint"))->isExpanded());
    for (int p = 4; p <= 16; ++p)
        EXPECT_FALSE(tree.itemAt(p)->isExpanded()) << p;
}

TEST_F(ReferenceTree, EverySyntaxLineHasATipAndEveryTipASyntaxLine)
{
    QSet<QString> syntaxTexts;
    for (int p = 18; p <= 250; p += 2) {
        const QString text = model().text(model().at(p));
        syntaxTexts.insert(text);
        EXPECT_FALSE(reference_tip(text).isEmpty()) << text.toStdString();
    }
    EXPECT_EQ(syntaxTexts.size(), 117);

    QSet<QString> tipKeys;
    for (const ReferenceTip& t : reference_tips()) {
        tipKeys.insert(u(t.syntaxText));
        EXPECT_EQ(reference_tip(u(t.syntaxText)), u(t.tip));
    }
    EXPECT_EQ(reference_tips().size(), 117u);
    EXPECT_EQ(tipKeys, syntaxTexts);
}

TEST_F(ReferenceTree, TipsFollowTheHintsThenTheFunctionsAndHintTipsAreKorean)
{
    const auto hasHangul = [](const QString& s) {
        return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
    };
    const auto tips = reference_tips();
    for (size_t i = 0; i < tips.size(); ++i) {
        // Rows 1-41 are the hint entries 77-117 of the tree, rows 42-117 the function entries 1-76.
        const int entry = i < 41 ? 77 + static_cast<int>(i) : static_cast<int>(i) - 40;
        EXPECT_EQ(u(tips[i].syntaxText), model().text(model().at(16 + 2 * entry))) << i;
        if (i < 41) {
            EXPECT_TRUE(hasHangul(u(tips[i].tip))) << i;
        }
    }
}

TEST(ReferenceTip, GivenTipsStandExactly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/*+ RULE */", "규칙기반 모드로 WHERE절에 우선순위에 따라 실행계획됨"},
        {"/*+ FULL ( table ) */", "명시된 테이블 풀 스캔"},
        {"/*+ ORDERED */", "FROM절에 명시된 테이블순서대로 조인"},
        {"ABS(n)", "ABS(-15) 'Absolute' 15"},
        {"SUBSTR ( string , position [, substring_length] )", "SUBSTR('ABCDEFG',3,4) CDEF"},
        {"NVL2 ( expr1 , expr2 , expr3 )", "NVL2 ( expr1 , expr2 , expr3 )"},
        {"UID", "UID of the current user"},
        {"GROUPING_ID ( expr [, expr]... )", "GROUPING_ID ( expr [, expr]... )"},
        // 1 only where expr itself is aggregated away, not in every subtotal row.
        {"GROUPING ( expr )", "1 where expr itself is aggregated away (ROLLUP, CUBE, GROUPING SETS), otherwise 0"},
    };
    for (const auto& [syntax, tip] : cases)
        EXPECT_EQ(reference_tip(u(syntax)), u(tip)) << syntax;
}

TEST(ReferenceTip, OtherTextsHaveNone)
{
    for (const char* text : {"FULL", "ABS", "Function", "Hint", "Other", "Table", "AB@DB1", "", "abs(n)", "ABS(n) "})
        EXPECT_TRUE(reference_tip(u(text)).isEmpty()) << text;
}

TEST_F(ReferenceTree, EntriesThatReadLikeTheirSyntaxShareItsTip)
{
    for (const char* key : {"SYSDATEA", "UIDXXX", "USERXXX"}) {
        const int entry = node(key);
        const int syntax = model().children(entry).front();
        EXPECT_FALSE(reference_tip(model().text(entry)).isEmpty()) << key;
        EXPECT_EQ(reference_tip(model().text(entry)), reference_tip(model().text(syntax))) << key;
    }
}

}  // namespace
}  // namespace sirol::sqltool
