#include <gtest/gtest.h>

#include <functional>

#include <QPixmap>
#include <QTreeWidget>

#include "common/keyed_tree.h"

namespace sirol {
namespace {

// A, B at the root; A1 and A2 under A, B1 under B, A1x under A1 — added in
// an order that interleaves the branches.
KeyedTreeModel sample()
{
    KeyedTreeModel m;
    m.addRoot(QStringLiteral("A"), QStringLiteral("Alpha"));
    m.addRoot(QStringLiteral("B"), QStringLiteral("Beta"));
    m.addChild(QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("One"));
    m.addChild(QStringLiteral("B"), QStringLiteral("B1"), QStringLiteral("Bee"));
    m.addChild(QStringLiteral("A"), QStringLiteral("A2"), QStringLiteral("Two"));
    m.addChild(QStringLiteral("A1"), QStringLiteral("A1x"), QStringLiteral("Leaf"));
    return m;
}

QStringList keysByPlace(const KeyedTreeModel& m)
{
    QStringList keys;
    for (int p = 1; p <= m.count(); ++p)
        keys << m.key(m.at(p));
    return keys;
}

QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.description();
    }
    return QStringLiteral("no error");
}

TEST(KeyedTreeModel, PlacesFollowTheOrderOfAdditionAcrossTheTree)
{
    const KeyedTreeModel m = sample();
    EXPECT_EQ(keysByPlace(m), (QStringList{"A", "B", "A1", "B1", "A2", "A1x"}));
    EXPECT_EQ(m.place(m.find(QStringLiteral("A2"))), 5);
    EXPECT_EQ(m.at(0), KeyedTreeModel::None);
    EXPECT_EQ(m.at(7), KeyedTreeModel::None);
    const auto& kids = m.children(m.find(QStringLiteral("A")));
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(m.key(kids[0]), QStringLiteral("A1"));
    EXPECT_EQ(m.key(kids[1]), QStringLiteral("A2"));
}

TEST(KeyedTreeModel, RemovalTakesTheBranchAndClosesUpThePlaces)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"A", {"B", "B1"}},
        {"A1", {"A", "B", "B1", "A2"}},
        {"B", {"A", "A1", "A2", "A1x"}},
        {"A1x", {"A", "B", "A1", "B1", "A2"}},
    };
    for (const auto& [key, remaining] : cases) {
        KeyedTreeModel m = sample();
        const int id = m.find(QString::fromUtf8(key));
        const std::vector<int> gone = m.remove(id);
        ASSERT_FALSE(gone.empty());
        EXPECT_EQ(gone.front(), id);
        EXPECT_EQ(keysByPlace(m), remaining) << key;
        EXPECT_EQ(m.find(QString::fromUtf8(key)), KeyedTreeModel::None);
        EXPECT_FALSE(m.contains(id));
    }
}

TEST(KeyedTreeModel, KeysAreUniqueAndComparedWithCase)
{
    KeyedTreeModel m = sample();
    EXPECT_EQ(errorOf([&] { m.addRoot(QStringLiteral("A1"), QStringLiteral("again")); }),
              QStringLiteral("Key is not unique in collection"));
    EXPECT_EQ(errorOf([&] { m.addChild(QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("again")); }),
              QStringLiteral("Key is not unique in collection"));
    EXPECT_EQ(m.count(), 6);

    const int lower = m.addRoot(QStringLiteral("a"), QStringLiteral("lower"));
    EXPECT_EQ(m.find(QStringLiteral("a")), lower);
    EXPECT_NE(m.find(QStringLiteral("A")), lower);
    EXPECT_EQ(m.find(QStringLiteral("b1")), KeyedTreeModel::None);
}

TEST(KeyedTreeModel, UnknownParentIsAnError)
{
    KeyedTreeModel m = sample();
    EXPECT_EQ(errorOf([&] { m.addChild(QStringLiteral("a"), QStringLiteral("new"), QStringLiteral("x")); }),
              QStringLiteral("Element not found"));
    EXPECT_EQ(errorOf([&] { m.addChild(QString(), QStringLiteral("new"), QStringLiteral("x")); }),
              QStringLiteral("Element not found"));
    EXPECT_EQ(m.count(), 6);
}

TEST(KeyedTreeModel, FullPathJoinsTextsWithBackslash)
{
    const KeyedTreeModel m = sample();
    EXPECT_EQ(m.fullPath(m.find(QStringLiteral("A1x"))), QStringLiteral("Alpha\\One\\Leaf"));
    EXPECT_EQ(m.fullPath(m.find(QStringLiteral("B"))), QStringLiteral("Beta"));
}

TEST(KeyedTreeModel, ClearAndReuseOfKeys)
{
    KeyedTreeModel m = sample();
    m.remove(m.find(QStringLiteral("A1")));
    const int again = m.addChild(QStringLiteral("B"), QStringLiteral("A1"), QStringLiteral("moved"));
    EXPECT_EQ(m.place(again), 5);
    m.clear();
    EXPECT_EQ(m.count(), 0);
    EXPECT_TRUE(m.roots().empty());
    m.addRoot(QStringLiteral("A"), QStringLiteral("fresh"));
    EXPECT_EQ(m.place(m.find(QStringLiteral("A"))), 1);
}

TEST(KeyedTreeModel, KeylessNodesAndData)
{
    KeyedTreeModel m;
    const int a = m.addRoot(QString(), QStringLiteral("one"));
    const int b = m.addRoot(QString(), QStringLiteral("two"), 3);
    EXPECT_EQ(m.count(), 2);
    EXPECT_EQ(m.find(QString()), KeyedTreeModel::None);
    EXPECT_EQ(m.image(b), 3);
    m.setData(a, QStringLiteral("SCOTT"));
    EXPECT_EQ(m.data(a).toString(), QStringLiteral("SCOTT"));
    EXPECT_FALSE(m.data(b).isValid());
    EXPECT_EQ(errorOf([&] { m.text(999); }), QStringLiteral("Element not found"));
}

TEST(KeyedTree, BindsNodesToTreeWidgetItems)
{
    QTreeWidget widget;
    QPixmap red(8, 8);
    red.fill(Qt::red);
    KeyedTree tree(&widget, {QIcon(red), QIcon(red)});
    QTreeWidgetItem* root = tree.addRoot(QStringLiteral("R"), QStringLiteral("Root"), 1);
    QTreeWidgetItem* child = tree.addChild(QStringLiteral("R"), QStringLiteral("C"), QStringLiteral("Child"), 0);
    QTreeWidgetItem* leaf = tree.addChild(QStringLiteral("C"), QStringLiteral("L"), QStringLiteral("Leaf"), 3);
    QTreeWidgetItem* other = tree.addRoot(QStringLiteral("O"), QStringLiteral("Other"), 2);

    ASSERT_EQ(widget.topLevelItemCount(), 2);
    EXPECT_EQ(widget.topLevelItem(0), root);
    EXPECT_EQ(root->child(0), child);
    EXPECT_EQ(child->child(0)->text(0), QStringLiteral("Leaf"));
    EXPECT_FALSE(root->icon(0).isNull());
    EXPECT_TRUE(child->icon(0).isNull());
    EXPECT_TRUE(leaf->icon(0).isNull());  // past the end of the list
    EXPECT_FALSE(other->icon(0).isNull());

    EXPECT_EQ(tree.item(QStringLiteral("L")), leaf);
    EXPECT_EQ(tree.itemAt(4), other);
    EXPECT_EQ(tree.place(leaf), 3);
    EXPECT_EQ(tree.key(child), QStringLiteral("C"));
    EXPECT_EQ(tree.fullPath(leaf), QStringLiteral("Root\\Child\\Leaf"));
    tree.setData(leaf, 42);
    EXPECT_EQ(tree.data(leaf).toInt(), 42);

    tree.setColor(leaf, Qt::blue);
    EXPECT_EQ(leaf->foreground(0).color(), QColor(Qt::blue));
    tree.ensureVisible(leaf);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(child->isExpanded());

    tree.remove(child);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(tree.count(), 2);
    EXPECT_EQ(tree.itemAt(2), other);
    EXPECT_EQ(tree.item(QStringLiteral("L")), nullptr);

    QTreeWidgetItem stray;
    EXPECT_EQ(tree.place(&stray), 0);
    EXPECT_THROW(tree.key(&stray), Error);

    tree.clear();
    EXPECT_EQ(widget.topLevelItemCount(), 0);
    EXPECT_EQ(tree.itemAt(1), nullptr);
}

// An item's text and icon read the same through the widget's model whether
// they were set through the tree or on the item, and every edit is reported.
TEST(KeyedTree, ItemEditsShowInTheWidgetAndAreReported)
{
    QTreeWidget widget;
    QPixmap red(8, 8);
    red.fill(Qt::red);
    KeyedTree tree(&widget, {QIcon(red)});
    QTreeWidgetItem* root = tree.addRoot(QStringLiteral("R"), QStringLiteral("Root"), 1);
    int changes = 0;
    QObject::connect(&widget, &QTreeWidget::itemChanged, [&](QTreeWidgetItem* item, int column) {
        EXPECT_EQ(item, root);
        EXPECT_EQ(column, 0);
        ++changes;
    });
    const QModelIndex index = widget.model()->index(0, 0);
    EXPECT_EQ(index.data().toString(), QStringLiteral("Root"));
    EXPECT_FALSE(qvariant_cast<QIcon>(index.data(Qt::DecorationRole)).isNull());

    tree.setText(root, QStringLiteral("Renamed"));
    EXPECT_EQ(index.data().toString(), QStringLiteral("Renamed"));
    EXPECT_EQ(tree.fullPath(root), QStringLiteral("Renamed"));
    root->setText(0, QStringLiteral("Direct"));
    EXPECT_EQ(index.data(Qt::EditRole).toString(), QStringLiteral("Direct"));
    root->setIcon(0, QIcon());
    EXPECT_TRUE(root->icon(0).isNull());
    root->setToolTip(0, QStringLiteral("tip"));
    EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), QStringLiteral("tip"));
    EXPECT_EQ(changes, 4);
}

// On demand, nodes added at once under a closed node get their items when
// it opens or when one of them is asked for, in the same order and places
// as made at once; the closed node shows its mark meanwhile.
TEST(KeyedTree, ItemsOnDemandAppearInOrderWhenOpenedOrAskedFor)
{
    QTreeWidget widget;
    KeyedTree tree(&widget);
    tree.setItemsOnDemand(true);
    QTreeWidgetItem* root = tree.addRoot(QStringLiteral("R"), QStringLiteral("Root"));
    QTreeWidgetItem* a = tree.addChild(QStringLiteral("R"), QStringLiteral("A"), QStringLiteral("Alpha"));
    QTreeWidgetItem* b = tree.addChild(QStringLiteral("R"), QStringLiteral("B"), QStringLiteral("Beta"));
    tree.ensureVisible(a);  // the root open, A and B closed
    tree.addChildren({{"A", "A1", "One", 0}, {"A1", "A1x", "Leaf", 0}, {"A", "A2", "Two", 0}, {"B", "B1", "Bee", 0}});
    EXPECT_EQ(tree.count(), 7);
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_EQ(b->childCount(), 0);
    const QModelIndex ai = widget.model()->index(0, 0, widget.model()->index(0, 0));
    EXPECT_TRUE(widget.model()->hasChildren(ai));

    a->setExpanded(true);
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_EQ(a->child(0)->text(0), QStringLiteral("One"));
    EXPECT_EQ(a->child(1)->text(0), QStringLiteral("Two"));
    EXPECT_EQ(a->child(0)->childCount(), 0);  // A1 still closed
    EXPECT_EQ(tree.place(a->child(1)), 6);

    // Added to a closed node with waiting children: after them.
    QTreeWidgetItem* b2 = tree.addChild(QStringLiteral("B"), QStringLiteral("B2"), QStringLiteral("Bee2"));
    ASSERT_EQ(b->childCount(), 2);
    EXPECT_EQ(b->child(0)->text(0), QStringLiteral("Bee"));
    EXPECT_EQ(b->child(1), b2);

    QTreeWidgetItem* leaf = tree.item(QStringLiteral("A1x"));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->parent(), a->child(0));
    EXPECT_EQ(tree.fullPath(leaf), QStringLiteral("Root\\Alpha\\One\\Leaf"));

    // Taking a closed node's waiting children takes its mark.
    tree.addChildren({{"B2", "B2x", "Deep", 0}});
    const QModelIndex b2i = widget.model()->index(1, 0, widget.model()->index(1, 0, widget.model()->index(0, 0)));
    EXPECT_TRUE(widget.model()->hasChildren(b2i));
    tree.removeAt(tree.count());
    EXPECT_EQ(tree.item(QStringLiteral("B2x")), nullptr);
    EXPECT_FALSE(widget.model()->hasChildren(b2i));

    tree.removeChildren(root);
    EXPECT_EQ(tree.count(), 1);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(tree.item(QStringLiteral("A1x")), nullptr);
}

// Many children at once give the widget the same tree as one by one, and a
// repeated key stops the batch with the nodes before it in place.
TEST(KeyedTree, ChildrenAddedAtOnceMatchChildrenAddedOneByOne)
{
    auto describe = [](const QTreeWidget& widget, const KeyedTree& tree) {
        QStringList out;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            out << QString(depth, u'.') + item->text(0) + u'#' + QString::number(tree.place(item)) + u'=' + tree.key(item);
            for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < widget.topLevelItemCount(); ++i) walk(widget.topLevelItem(i), 0);
        return out;
    };
    const std::vector<KeyedTree::Child> batch = {
        {"A", "A1", "One", 0}, {"B", "B1", "Bee", 0}, {"A1", "A1x", "Leaf", 0}, {"A", "A2", "Two", 0}, {"A1", "A1y", "Leaf2", 0},
    };
    QTreeWidget oneWidget, batchWidget;
    KeyedTree one(&oneWidget), many(&batchWidget);
    for (KeyedTree* t : {&one, &many}) {
        t->addRoot(QStringLiteral("A"), QStringLiteral("Alpha"));
        t->addRoot(QStringLiteral("B"), QStringLiteral("Beta"));
        t->addChild(QStringLiteral("A"), QStringLiteral("A0"), QStringLiteral("Zero"));
    }
    for (const KeyedTree::Child& c : batch) one.addChild(c.parentKey, c.key, c.text, c.image);
    many.addChildren(batch);
    EXPECT_EQ(describe(batchWidget, many), describe(oneWidget, one));
    EXPECT_EQ(describe(batchWidget, many).join(u' '),
              QStringLiteral("Alpha#1=A .Zero#3=A0 .One#4=A1 ..Leaf#6=A1x ..Leaf2#8=A1y .Two#7=A2 Beta#2=B .Bee#5=B1"));

    QTreeWidget failWidget;
    KeyedTree failing(&failWidget);
    failing.addRoot(QStringLiteral("A"), QStringLiteral("Alpha"));
    EXPECT_EQ(errorOf([&] { failing.addChildren({{"A", "A1", "One", 0}, {"A1", "A1x", "Leaf", 0}, {"A", "A1", "Again", 0}}); }),
              QStringLiteral("Key is not unique in collection"));
    EXPECT_EQ(describe(failWidget, failing).join(u' '), QStringLiteral("Alpha#1=A .One#2=A1 ..Leaf#3=A1x"));
    EXPECT_EQ(failing.count(), 3);
    EXPECT_EQ(errorOf([&] { failing.addChildren({{"A1", "A1y", "Leaf2", 0}, {"a1", "A1z", "Lower", 0}}); }),
              QStringLiteral("Element not found"));
    EXPECT_EQ(failing.count(), 4);
    failing.remove(failing.item(QStringLiteral("A1")));
    EXPECT_EQ(failWidget.topLevelItem(0)->childCount(), 0);
}

}  // namespace
}  // namespace sirol
