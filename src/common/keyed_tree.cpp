#include "common/keyed_tree.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include <QTreeWidget>

namespace sirol {

namespace {
Error notFound() { return Error(QStringLiteral("Element not found")); }
}  // namespace

// ---- KeyedTreeModel ----

int KeyedTreeModel::addRoot(const QString& key, const QString& text, int image)
{
    return add(None, key, text, image);
}

int KeyedTreeModel::addChild(const QString& parentKey, const QString& key, const QString& text, int image)
{
    const int parent = find(parentKey);
    if (parent == None)
        throw notFound();
    return add(parent, key, text, image);
}

int KeyedTreeModel::add(int parent, const QString& key, const QString& text, int image)
{
    if (!key.isEmpty() && keys_.contains(key))
        throw Error(QStringLiteral("Key is not unique in collection"));
    const int id = nextId_++;
    nodes_.emplace(id, Node{key, text, image, parent, {}, {}});
    order_.push_back(id);
    (parent == None ? roots_ : node(parent).children).push_back(id);
    if (!key.isEmpty())
        keys_.insert(key, id);
    return id;
}

std::vector<int> KeyedTreeModel::remove(int id)
{
    const Node& top = node(id);
    auto& siblings = top.parent == None ? roots_ : node(top.parent).children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), id));

    std::vector<int> gone{id};
    for (size_t i = 0; i < gone.size(); ++i) {
        const auto& kids = node(gone[i]).children;
        gone.insert(gone.end(), kids.begin(), kids.end());
    }
    for (int g : gone) {
        if (const QString& k = node(g).key; !k.isEmpty())
            keys_.remove(k);
    }
    const std::unordered_set<int> goneSet(gone.begin(), gone.end());
    std::erase_if(order_, [&goneSet](int o) { return goneSet.count(o) != 0; });
    for (int g : gone)
        nodes_.erase(g);
    return gone;
}

void KeyedTreeModel::clear()
{
    nodes_.clear();
    order_.clear();
    roots_.clear();
    keys_.clear();
}

int KeyedTreeModel::find(const QString& key) const
{
    if (key.isEmpty())
        return None;
    return keys_.value(key, None);
}

int KeyedTreeModel::at(int place) const
{
    return place >= 1 && place <= count() ? order_[static_cast<size_t>(place - 1)] : None;
}

int KeyedTreeModel::place(int id) const
{
    const auto it = std::find(order_.begin(), order_.end(), id);
    return it == order_.end() ? 0 : static_cast<int>(it - order_.begin()) + 1;
}

QString KeyedTreeModel::fullPath(int id) const
{
    QStringList texts;
    for (int n = id; n != None; n = node(n).parent)
        texts.prepend(node(n).text);
    return texts.join(u'\\');
}

const KeyedTreeModel::Node& KeyedTreeModel::node(int id) const
{
    const auto it = nodes_.find(id);
    if (it == nodes_.end())
        throw notFound();
    return it->second;
}

KeyedTreeModel::Node& KeyedTreeModel::node(int id)
{
    return const_cast<Node&>(std::as_const(*this).node(id));
}

// ---- KeyedTree ----

KeyedTree::KeyedTree(QTreeWidget* tree, QList<QIcon> images) : tree_(tree), images_(std::move(images)) {}

QTreeWidgetItem* KeyedTree::make(int id)
{
    const int parent = model_.parent(id);
    auto* item = parent == KeyedTreeModel::None ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(items_.at(parent));
    item->setText(0, model_.text(id));
    if (const int image = model_.image(id); image >= 1 && image <= images_.size())
        item->setIcon(0, images_[image - 1]);
    items_.emplace(id, item);
    ids_.insert(item, id);
    return item;
}

QTreeWidgetItem* KeyedTree::addRoot(const QString& key, const QString& text, int image)
{
    return make(model_.addRoot(key, text, image));
}

QTreeWidgetItem* KeyedTree::addChild(const QString& parentKey, const QString& key, const QString& text, int image)
{
    return make(model_.addChild(parentKey, key, text, image));
}

void KeyedTree::addChildren(const std::vector<Child>& nodes)
{
    // Items under a shown parent wait in its list; items under a new one go
    // straight in, as no view watches them yet.
    std::vector<std::pair<QTreeWidgetItem*, QList<QTreeWidgetItem*>>> waiting;
    std::unordered_map<QTreeWidgetItem*, size_t> slot;
    auto attach = [&] {
        for (auto& [parent, items] : waiting) parent->addChildren(items);
    };
    try {
        for (const Child& n : nodes) {
            const int id = model_.addChild(n.parentKey, n.key, n.text, n.image);
            const int parentId = model_.parent(id);
            QTreeWidgetItem* parent = items_.at(parentId);
            auto* item = new QTreeWidgetItem;
            item->setText(0, n.text);
            if (n.image >= 1 && n.image <= images_.size()) item->setIcon(0, images_[n.image - 1]);
            items_.emplace(id, item);
            ids_.insert(item, id);
            if (!parent->treeWidget()) {  // new in this call
                parent->addChild(item);
                continue;
            }
            if (!waiting.empty() && waiting.back().first == parent) {
                waiting.back().second.append(item);
                continue;
            }
            auto [it, added] = slot.emplace(parent, waiting.size());
            if (added) waiting.push_back({parent, {}});
            waiting[it->second].second.append(item);
        }
    } catch (...) {
        attach();
        throw;
    }
    attach();
}

void KeyedTree::remove(QTreeWidgetItem* item)
{
    const int id = idOf(item);
    for (int gone : model_.remove(id)) {
        ids_.remove(items_.at(gone));
        items_.erase(gone);
    }
    delete item;  // takes its child items with it
}

void KeyedTree::clear()
{
    model_.clear();
    items_.clear();
    ids_.clear();
    tree_->clear();
}

QTreeWidgetItem* KeyedTree::item(const QString& key) const
{
    const int id = model_.find(key);
    return id == KeyedTreeModel::None ? nullptr : items_.at(id);
}

QTreeWidgetItem* KeyedTree::itemAt(int place) const
{
    const int id = model_.at(place);
    return id == KeyedTreeModel::None ? nullptr : items_.at(id);
}

int KeyedTree::place(const QTreeWidgetItem* item) const
{
    const int id = ids_.value(item, KeyedTreeModel::None);
    return id == KeyedTreeModel::None ? 0 : model_.place(id);
}

QString KeyedTree::key(const QTreeWidgetItem* item) const { return model_.key(idOf(item)); }
QString KeyedTree::fullPath(const QTreeWidgetItem* item) const { return model_.fullPath(idOf(item)); }
QVariant KeyedTree::data(const QTreeWidgetItem* item) const { return model_.data(idOf(item)); }
void KeyedTree::setData(const QTreeWidgetItem* item, const QVariant& value) { model_.setData(idOf(item), value); }

void KeyedTree::setText(QTreeWidgetItem* item, const QString& text)
{
    model_.setText(idOf(item), text);
    item->setText(0, text);
}

void KeyedTree::setColor(QTreeWidgetItem* item, const QColor& color)
{
    idOf(item);
    item->setForeground(0, color);
}

void KeyedTree::ensureVisible(QTreeWidgetItem* item)
{
    idOf(item);
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree_->scrollToItem(item);
}

int KeyedTree::idOf(const QTreeWidgetItem* item) const
{
    const int id = ids_.value(item, KeyedTreeModel::None);
    if (id == KeyedTreeModel::None)
        throw notFound();
    return id;
}

}  // namespace sirol
