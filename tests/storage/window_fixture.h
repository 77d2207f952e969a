// What the index and storage window tests share: a window opened on its
// tool's session as the connect step leaves it, and clicks on its tree.
#pragma once

#include <memory>

#include <QApplication>
#include <QString>
#include <QTest>
#include <QTreeWidget>

#include "common/db/session.h"
#include "shell/shared_state.h"

namespace sirol::test {

// The tool's session logged on with the driver, then a window of the tool
// loaded, shown and activated.
template <class Window>
Window* openToolWindow(shell::Tool tool, std::shared_ptr<db::Driver> driver, const QString& user, const QString& password)
{
    auto& s = shell::state().session(tool);
    s.conn = std::make_unique<db::Connection>(std::move(driver));
    s.conn->open(QStringLiteral("DEMO"), user, password);
    s.rs = std::make_unique<db::Recordset>();
    auto* w = new Window;
    w->resize(1400, 900);
    w->load();
    w->show();
    w->activate();
    return w;
}

// A top-level node by its text, or the first child of it with the child's.
inline QTreeWidgetItem* treeNode(QTreeWidget* tree, const QString& root, const QString& child = QString())
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* r = tree->topLevelItem(i);
        if (r->text(0) != root) continue;
        if (child.isEmpty()) return r;
        for (int k = 0; k < r->childCount(); ++k)
            if (r->child(k)->text(0) == child) return r->child(k);
    }
    return nullptr;
}

// A click on the node's text, scrolled into view first.
inline void clickTreeNode(QTreeWidget* tree, QTreeWidgetItem* node)
{
    tree->scrollToItem(node);
    QApplication::processEvents();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

}  // namespace sirol::test
