#include "common/keyed_tree.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include <QTreeWidget>

namespace sirol {

namespace {
Error notFound() { return Error(QStringLiteral("Element not found")); }

int known(int id)
{
    if (id == KeyedTreeModel::None)
        throw notFound();
    return id;
}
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
    const int id = free_.empty() ? static_cast<int>(nodes_.size()) : free_.back();
    if (!key.isEmpty()) {
        // One lookup both checks and claims the key.
        const qsizetype before = keys_.size();
        int& slot = keys_[key];
        if (keys_.size() == before)
            throw Error(QStringLiteral("Key is not unique in collection"));
        slot = id;
    }
    if (free_.empty())
        nodes_.emplace_back();
    else
        free_.pop_back();
    Node& n = nodes_[static_cast<size_t>(id)];
    n.key = key;
    n.text = text;
    n.image = image;
    n.parent = parent;
    n.alive = true;
    order_.push_back(id);
    (parent == None ? roots_ : nodes_[static_cast<size_t>(parent)].children).push_back(id);
    return id;
}

std::vector<int> KeyedTreeModel::remove(int id)
{
    const Node& top = node(id);
    auto& siblings = top.parent == None ? roots_ : node(top.parent).children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), id));

    std::vector<int> gone{id};
    for (size_t i = 0; i < gone.size(); ++i) {
        const auto& kids = nodes_[static_cast<size_t>(gone[i])].children;
        gone.insert(gone.end(), kids.begin(), kids.end());
    }
    // Taking most of the tree (a large listing emptied) rebuilds the key
    // table from what stays rather than removing key by key.
    const bool rebuildKeys = gone.size() * 2 > order_.size();
    free_.reserve(free_.size() + gone.size());
    for (int g : gone) {
        Node& n = nodes_[static_cast<size_t>(g)];
        if (!rebuildKeys && !n.key.isEmpty())
            keys_.remove(n.key);
        n = Node{};
        free_.push_back(g);
    }
    std::erase_if(order_, [this](int o) { return !nodes_[static_cast<size_t>(o)].alive; });
    if (rebuildKeys) {
        keys_.clear();
        keys_.reserve(static_cast<qsizetype>(order_.size()));
        for (int o : order_) {
            if (const QString& k = nodes_[static_cast<size_t>(o)].key; !k.isEmpty())
                keys_.insert(k, o);
        }
    }
    return gone;
}

void KeyedTreeModel::clear()
{
    nodes_.clear();
    free_.clear();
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
    if (!contains(id))
        throw notFound();
    return nodes_[static_cast<size_t>(id)];
}

KeyedTreeModel::Node& KeyedTreeModel::node(int id)
{
    return const_cast<Node&>(std::as_const(*this).node(id));
}

// ---- KeyedTree ----

namespace {

// An item that holds its text and icon itself instead of in the widget's
// per-item role lists, and knows its node: a large listing costs one
// allocation less per node and no table from items back to nodes.
class KeyedItem final : public QTreeWidgetItem {
public:
    KeyedItem(const KeyedTree* owner, int id, const QString& text, const QIcon& icon)
        : QTreeWidgetItem(UserType), owner(owner), id(id), text_(text), icon_(icon)
    {
    }

    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return text_;
            if (role == Qt::DecorationRole)
                return icon_.isNull() ? QVariant() : QVariant(icon_);
        }
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
            text_ = value.toString();
            emitDataChanged();
        } else if (column == 0 && role == Qt::DecorationRole) {
            icon_ = qvariant_cast<QIcon>(value);
            emitDataChanged();
        } else {
            QTreeWidgetItem::setData(column, role, value);
        }
    }

    const KeyedTree* const owner;
    const int id;

private:
    QString text_;
    QIcon icon_;
};

}  // namespace

KeyedTree::KeyedTree(QTreeWidget* tree, QList<QIcon> images) : tree_(tree), images_(std::move(images)) {}

QIcon KeyedTree::icon(int image) const
{
    return image >= 1 && image <= images_.size() ? images_[image - 1] : QIcon();
}

QTreeWidgetItem* KeyedTree::make(int id, QTreeWidgetItem* parent)
{
    auto* item = new KeyedItem(this, id, model_.text(id), icon(model_.image(id)));
    if (items_.size() <= static_cast<size_t>(id))
        items_.resize(static_cast<size_t>(id) + 1, nullptr);
    items_[static_cast<size_t>(id)] = item;
    if (parent)
        parent->addChild(item);
    return item;
}

QTreeWidgetItem* KeyedTree::addRoot(const QString& key, const QString& text, int image)
{
    QTreeWidgetItem* item = make(model_.addRoot(key, text, image), nullptr);
    tree_->addTopLevelItem(item);
    return item;
}

QTreeWidgetItem* KeyedTree::addChild(const QString& parentKey, const QString& key, const QString& text, int image)
{
    const int id = model_.addChild(parentKey, key, text, image);
    return make(id, items_[static_cast<size_t>(model_.parent(id))]);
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
            QTreeWidgetItem* parent = items_[static_cast<size_t>(model_.parent(id))];
            if (!parent->treeWidget()) {  // new in this call
                make(id, parent);
                continue;
            }
            QTreeWidgetItem* item = make(id, nullptr);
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
    const int id = known(idOf(item));
    for (int gone : model_.remove(id))
        items_[static_cast<size_t>(gone)] = nullptr;
    delete item;  // takes its child items with it
}

void KeyedTree::clear()
{
    model_.clear();
    items_.clear();
    tree_->clear();
}

QTreeWidgetItem* KeyedTree::item(const QString& key) const
{
    const int id = model_.find(key);
    return id == KeyedTreeModel::None ? nullptr : items_[static_cast<size_t>(id)];
}

QTreeWidgetItem* KeyedTree::itemAt(int place) const
{
    const int id = model_.at(place);
    return id == KeyedTreeModel::None ? nullptr : items_[static_cast<size_t>(id)];
}

int KeyedTree::place(const QTreeWidgetItem* item) const
{
    const int id = idOf(item);
    return id == KeyedTreeModel::None ? 0 : model_.place(id);
}

QString KeyedTree::key(const QTreeWidgetItem* item) const { return model_.key(known(idOf(item))); }
QString KeyedTree::fullPath(const QTreeWidgetItem* item) const { return model_.fullPath(known(idOf(item))); }
QVariant KeyedTree::data(const QTreeWidgetItem* item) const { return model_.data(known(idOf(item))); }
void KeyedTree::setData(const QTreeWidgetItem* item, const QVariant& value) { model_.setData(known(idOf(item)), value); }

void KeyedTree::setText(QTreeWidgetItem* item, const QString& text)
{
    model_.setText(known(idOf(item)), text);
    item->setText(0, text);
}

void KeyedTree::setColor(QTreeWidgetItem* item, const QColor& color)
{
    known(idOf(item));
    item->setForeground(0, color);
}

void KeyedTree::ensureVisible(QTreeWidgetItem* item)
{
    known(idOf(item));
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree_->scrollToItem(item);
}

int KeyedTree::idOf(const QTreeWidgetItem* item) const
{
    const auto* mine = dynamic_cast<const KeyedItem*>(item);
    if (!mine || mine->owner != this || !model_.contains(mine->id) || items_[static_cast<size_t>(mine->id)] != item)
        return KeyedTreeModel::None;
    return mine->id;
}

}  // namespace sirol
