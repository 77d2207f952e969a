#include "sqltool/reference_tree.h"

#include <QHash>
#include <QTreeWidgetItem>

#include "common/keyed_tree.h"

namespace sirol::sqltool {

void add_reference_nodes(KeyedTree& tree)
{
    for (const ReferenceNode& n : reference_nodes()) {
        const QString key = QString::fromUtf8(n.key);
        const QString text = QString::fromUtf8(n.text);
        QTreeWidgetItem* item = n.parentKey ? tree.addChild(QString::fromUtf8(n.parentKey), key, text, n.image)
                                            : tree.addRoot(key, text, n.image);
        if (n.reveal)
            tree.ensureVisible(item);
    }
}

QString reference_tip(const QString& nodeText)
{
    // The syntax texts all differ, so a lookup gives the first equal row.
    static const QHash<QString, QString> tips = [] {
        QHash<QString, QString> h;
        for (const ReferenceTip& t : reference_tips())
            h.insert(QString::fromUtf8(t.syntaxText), QString::fromUtf8(t.tip));
        return h;
    }();
    return tips.value(nodeText);
}

}  // namespace sirol::sqltool
