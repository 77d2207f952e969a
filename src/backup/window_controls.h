#pragma once

// Small makers of the two windows' controls, placed in twips and named.

#include <functional>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

#include "backup/window_parts.h"
#include "common/numeric_filter.h"

namespace sirol::backup::controls {

inline QLabel* label(QWidget* parent, const QString& text, double x, double y, double w, double h = 255)
{
    auto* l = new QLabel(text, parent);
    place(l, x, y, w, h);
    return l;
}

inline QCheckBox* check(QWidget* parent, const char* name, const QString& caption, bool ticked, double x, double y, double w = 1600)
{
    auto* c = named(new QCheckBox(caption, parent), QLatin1String(name), caption);
    c->setChecked(ticked);
    place(c, x, y, w, 285);
    return c;
}

inline QRadioButton* option(QWidget* parent, const char* name, const QString& caption, double x, double y, double w = 1600)
{
    auto* r = named(new QRadioButton(caption, parent), QLatin1String(name), caption);
    place(r, x, y, w, 285);
    return r;
}

// A digits box after its switch, with its unit label.
inline QLineEdit* digits(QWidget* parent, const char* name, const QString& accessible, const QString& text, const QString& unit,
                  double x, double y)
{
    auto* box = named(new QLineEdit(text, parent), QLatin1String(name), accessible);
    box->setAlignment(Qt::AlignRight);
    installNumericFilter(box);
    place(box, x, y, 900, 285);
    if (!unit.isEmpty()) label(parent, unit, x + 960, y + 30, 600);
    return box;
}

inline QToolButton* browse(QWidget* parent, const char* name, const QString& accessible, double x, double y)
{
    auto* b = named(new QToolButton(parent), QLatin1String(name), accessible);
    b->setIcon(b->style()->standardIcon(QStyle::SP_DirOpenIcon));
    place(b, x, y, 360, 300);
    return b;
}

inline QGroupBox* frame(QWidget* parent, const char* name, const QString& caption, double x, double y, double w, double h)
{
    auto* g = named(new QGroupBox(caption, parent), QLatin1String(name), caption);
    place(g, x, y, w, h);
    return g;
}

inline QListWidget* list(QWidget* parent, const char* name, const QString& accessible, bool multi, double x, double y, double w,
                  double h)
{
    auto* l = named(new QListWidget(parent), QLatin1String(name), accessible);
    l->setSelectionMode(multi ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    place(l, x, y, w, h);
    return l;
}

inline void toggle(QCheckBox* box, const std::function<void(bool)>& apply)
{
    QObject::connect(box, &QCheckBox::toggled, box, apply);
    apply(box->isChecked());
}

}  // namespace sirol::backup::controls
