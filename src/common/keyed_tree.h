#pragma once

#include <vector>

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QVariant>

#include "common/error.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace sirol {

// A tree whose nodes have a key, a text and an image number. Keys are unique
// and compared with case; an empty key means the node has none. Every node has
// a place counted from 1 in the order of addition across the whole tree;
// removing a node (with everything under it) closes the places up. Nodes are
// named by ids that stay valid while the node lives (a removed node's id may
// name a later node). Failures throw
// sirol::Error: "Key is not unique in collection", "Element not found".
class KeyedTreeModel {
public:
    static constexpr int None = -1;

    int addRoot(const QString& key, const QString& text, int image = 0);
    int addChild(const QString& parentKey, const QString& key, const QString& text, int image = 0);
    int addChildOf(int parent, const QString& key, const QString& text, int image = 0);  // parent by id
    // Removes the node and its descendants; returns their ids, the node first.
    std::vector<int> remove(int id);
    void clear();
    void reserve(size_t more);  // room for that many more nodes

    int count() const { return static_cast<int>(order_.size()); }
    int find(const QString& key) const;  // None when absent
    int at(int place) const;             // None when out of range
    int place(int id) const;             // 0 when not in the tree
    bool contains(int id) const { return id >= 0 && static_cast<size_t>(id) < nodes_.size() && nodes_[static_cast<size_t>(id)].alive; }

    const QString& key(int id) const { return node(id).key; }
    const QString& text(int id) const { return node(id).text; }
    int image(int id) const { return node(id).image; }
    int parent(int id) const { return node(id).parent; }  // None for a root
    const std::vector<int>& children(int id) const { return node(id).children; }
    const std::vector<int>& roots() const { return roots_; }
    // Texts from the root down to the node, joined by "\".
    QString fullPath(int id) const;

    QVariant data(int id) const { return node(id).data; }
    void setData(int id, const QVariant& value) { node(id).data = value; }
    void setText(int id, const QString& text) { node(id).text = text; }

private:
    struct Node {
        QString key, text;
        int image = 0;
        int parent = None;
        bool alive = false;
        std::vector<int> children;
        QVariant data;
    };
    int add(int parent, const QString& key, const QString& text, int image);
    const Node& node(int id) const;
    Node& node(int id);

    // Slots by id; a removed node's slot waits in free_ for reuse, so that
    // listing and emptying a branch again and again stays flat in memory.
    std::vector<Node> nodes_;
    std::vector<int> free_;
    std::vector<int> order_;  // ids by place
    std::vector<int> roots_;
    QHash<QString, int> keys_;
};

// The model shown in a QTreeWidget (first column). Items must be added and
// removed through this object. Images are numbered from 1 in the list given.
//
// With items on demand, nodes that addChildren puts under a collapsed node
// get no widget items until that node is expanded or until one of them is
// asked for (item, itemAt); the collapsed node shows its expansion mark all
// the same. An item handed out by item or itemAt has its children's items.
class KeyedTree {
public:
    explicit KeyedTree(QTreeWidget* tree, QList<QIcon> images = {});
    ~KeyedTree();
    KeyedTree(const KeyedTree&) = delete;
    KeyedTree& operator=(const KeyedTree&) = delete;
    void setImages(QList<QIcon> images) { images_ = std::move(images); }
    void setItemsOnDemand(bool onDemand) { onDemand_ = onDemand; }

    QTreeWidgetItem* addRoot(const QString& key, const QString& text, int image = 0);
    QTreeWidgetItem* addChild(const QString& parentKey, const QString& key, const QString& text, int image = 0);
    struct Child {
        QString parentKey, key, text;
        int image = 0;
        bool operator==(const Child&) const = default;
    };
    // Adds the nodes in order as addChild would, each parent in the tree or
    // earlier in the list, but gives the widget the new items of each parent
    // it shows in one insertion. On a failure the nodes before it stay.
    void addChildren(const std::vector<Child>& nodes);
    void remove(QTreeWidgetItem* item);
    void removeAt(int place);  // the node at the place, with its subtree
    void removeChildren(QTreeWidgetItem* item);
    void clear();

    int count() const { return model_.count(); }
    QTreeWidgetItem* item(const QString& key);  // null when absent
    QTreeWidgetItem* itemAt(int place);         // null when out of range
    int place(const QTreeWidgetItem* item) const;  // 0 when not ours
    QString key(const QTreeWidgetItem* item) const;
    QString fullPath(const QTreeWidgetItem* item) const;
    QVariant data(const QTreeWidgetItem* item) const;
    void setData(const QTreeWidgetItem* item, const QVariant& value);

    void setText(QTreeWidgetItem* item, const QString& text);
    void setColor(QTreeWidgetItem* item, const QColor& color);
    void ensureVisible(QTreeWidgetItem* item);

    const KeyedTreeModel& model() const { return model_; }
    QTreeWidget* widget() const { return tree_; }

private:
    struct Slot {
        QTreeWidgetItem* item = nullptr;  // null in a free slot or while on demand
        bool pending = false;             // some children have no item yet
    };
    QTreeWidgetItem* make(int id, QTreeWidgetItem* parent);
    QTreeWidgetItem* itemOf(int id) const;
    void markPending(int id);
    void fill(int id);
    QTreeWidgetItem* reveal(int id);
    void removeNode(int id);
    QIcon icon(int image) const;
    int idOf(const QTreeWidgetItem* item) const;  // None when not ours

    QTreeWidget* tree_;
    QList<QIcon> images_;
    KeyedTreeModel model_;
    std::vector<Slot> slots_;  // by node id
    bool onDemand_ = false;
    QMetaObject::Connection expansion_;
};

}  // namespace sirol
