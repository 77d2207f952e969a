// The SQL tool window's controls as a user or an accessibility client finds
// them: by their names.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTreeWidget>

#include "sqltool/frmplan.h"
#include "sqltool/tab_strip.h"

namespace sirol::test {

template <class T>
T* planControl(const sqltool::frmplan* w, const QString& name)
{
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
}

inline QString tabbed(const char* base, size_t tab) { return QString::fromLatin1(base) + QString::number(tab); }

inline QPlainTextEdit* editor(const sqltool::frmplan* w, size_t tab)
{
    return planControl<QPlainTextEdit>(w, tabbed("richtxt_", tab));
}
inline sqltool::TabStrip* editorTabs(const sqltool::frmplan* w)
{
    return planControl<sqltool::TabStrip>(w, QStringLiteral("SSTab1"));
}
inline sqltool::TabStrip* resultTabs(const sqltool::frmplan* w, size_t tab)
{
    return planControl<sqltool::TabStrip>(w, tabbed("SSTab2_", tab));
}
inline QTableView* gridView(const sqltool::frmplan* w, size_t tab)
{
    return planControl<QTableView>(w, tabbed("msh_", tab));
}
inline QLineEdit* cellBox(const sqltool::frmplan* w, size_t tab)
{
    return planControl<QLineEdit>(w, tabbed("txt_temp_", tab));
}
inline QWidget* splitBar(const sqltool::frmplan* w, size_t tab)
{
    return planControl<QWidget>(w, tabbed("picSplitterw_", tab));
}
inline QTreeWidget* schemaTree(const sqltool::frmplan* w) { return planControl<QTreeWidget>(w, QStringLiteral("TV")); }
inline QComboBox* schemaBox(const sqltool::frmplan* w) { return planControl<QComboBox>(w, QStringLiteral("cmschema")); }
inline QLineEdit* limitBox(const sqltool::frmplan* w) { return planControl<QLineEdit>(w, QStringLiteral("txt_limit")); }

}  // namespace sirol::test
