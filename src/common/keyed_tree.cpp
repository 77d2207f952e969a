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

int KeyedTreeModel::addChildOf(int parent, const QString& key, const QString& text, int image)
{
    node(parent);  // throws when there is none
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
        reserve(0);
        for (int o : order_) {
            if (const QString& k = nodes_[static_cast<size_t>(o)].key; !k.isEmpty())
                keys_.insert(k, o);
        }
    }
    return gone;
}

void KeyedTreeModel::reserve(size_t more)
{
    keys_.reserve(static_cast<qsizetype>(order_.size() + more));
    order_.reserve(order_.size() + more);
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

KeyedTree::KeyedTree(QTreeWidget* tree, QList<QIcon> images) : tree_(tree), images_(std::move(images))
{
    expansion_ = QObject::connect(tree_, &QTreeWidget::itemExpanded, tree_, [this](QTreeWidgetItem* item) {
        if (const int id = idOf(item); id != KeyedTreeModel::None)
            fill(id);
    });
}

KeyedTree::~KeyedTree() { QObject::disconnect(expansion_); }

QIcon KeyedTree::icon(int image) const
{
    return image >= 1 && image <= images_.size() ? images_[image - 1] : QIcon();
}

QTreeWidgetItem* KeyedTree::itemOf(int id) const
{
    return id >= 0 && static_cast<size_t>(id) < slots_.size() ? slots_[static_cast<size_t>(id)].item : nullptr;
}

QTreeWidgetItem* KeyedTree::make(int id, QTreeWidgetItem* parent)
{
    auto* item = new KeyedItem(this, id, model_.text(id), icon(model_.image(id)));
    if (slots_.size() <= static_cast<size_t>(id))
        slots_.resize(static_cast<size_t>(id) + 1);
    slots_[static_cast<size_t>(id)] = {item, false};
    if (!model_.children(id).empty())
        markPending(id);
    if (parent)
        parent->addChild(item);
    return item;
}

void KeyedTree::markPending(int id)
{
    Slot& s = slots_[static_cast<size_t>(id)];
    if (s.pending)
        return;
    s.pending = true;
    s.item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void KeyedTree::fill(int id)
{
    if (!slots_[static_cast<size_t>(id)].pending)
        return;
    QList<QTreeWidgetItem*> made;
    for (int child : model_.children(id)) {
        if (!itemOf(child))
            made.append(make(child, nullptr));
    }
    Slot& s = slots_[static_cast<size_t>(id)];
    s.pending = false;
    s.item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    s.item->addChildren(made);
}

QTreeWidgetItem* KeyedTree::reveal(int id)
{
    std::vector<int> path;
    for (int n = id; !itemOf(n); n = model_.parent(n))
        path.push_back(model_.parent(n));
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        fill(*it);
    fill(id);
    return itemOf(id);
}

QTreeWidgetItem* KeyedTree::addRoot(const QString& key, const QString& text, int image)
{
    QTreeWidgetItem* item = make(model_.addRoot(key, text, image), nullptr);
    tree_->addTopLevelItem(item);
    return item;
}

QTreeWidgetItem* KeyedTree::addChild(const QString& parentKey, const QString& key, const QString& text, int image)
{
    const int parent = model_.find(parentKey);
    if (parent != KeyedTreeModel::None)
        reveal(parent);  // the new item goes after its elder siblings' items
    const int id = model_.addChild(parentKey, key, text, image);
    return make(id, itemOf(parent));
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
    model_.reserve(nodes.size());
    try {
        // Runs of nodes share a parent: its key is looked up once a run.
        const QString* lastParentKey = nullptr;
        int parentId = KeyedTreeModel::None;
        for (const Child& n : nodes) {
            if (!lastParentKey || n.parentKey != *lastParentKey) {
                parentId = model_.find(n.parentKey);
                if (parentId == KeyedTreeModel::None)
                    throw notFound();
                lastParentKey = &n.parentKey;
            }
            const int id = model_.addChildOf(parentId, n.key, n.text, n.image);
            QTreeWidgetItem* parent = itemOf(parentId);
            if (!parent || slots_[static_cast<size_t>(parentId)].pending)
                continue;  // made when its parent is filled
            if (onDemand_ && !parent->isExpanded()) {
                markPending(parentId);
                continue;
            }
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

void KeyedTree::removeNode(int id)
{
    QTreeWidgetItem* item = itemOf(id);
    const int parent = model_.parent(id);
    for (int gone : model_.remove(id))
        if (static_cast<size_t>(gone) < slots_.size())
            slots_[static_cast<size_t>(gone)] = {};
    delete item;  // takes its child items with it
    // A collapsed node whose waiting children are all gone shows no mark.
    if (const QTreeWidgetItem* above = itemOf(parent); above && slots_[static_cast<size_t>(parent)].pending) {
        const auto& kids = model_.children(parent);
        if (std::all_of(kids.begin(), kids.end(), [this](int k) { return itemOf(k) != nullptr; })) {
            slots_[static_cast<size_t>(parent)].pending = false;
            itemOf(parent)->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        }
    }
}

void KeyedTree::remove(QTreeWidgetItem* item) { removeNode(known(idOf(item))); }

void KeyedTree::removeAt(int place) { removeNode(known(model_.at(place))); }

void KeyedTree::removeChildren(QTreeWidgetItem* item)
{
    const int id = known(idOf(item));
    while (!model_.children(id).empty())
        removeNode(model_.children(id).back());
}

void KeyedTree::clear()
{
    model_.clear();
    slots_.clear();
    tree_->clear();
}

QTreeWidgetItem* KeyedTree::item(const QString& key)
{
    const int id = model_.find(key);
    return id == KeyedTreeModel::None ? nullptr : reveal(id);
}

QTreeWidgetItem* KeyedTree::itemAt(int place)
{
    const int id = model_.at(place);
    return id == KeyedTreeModel::None ? nullptr : reveal(id);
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
    if (!mine || mine->owner != this || !model_.contains(mine->id) || itemOf(mine->id) != item)
        return KeyedTreeModel::None;
    return mine->id;
}

}  // namespace sirol
