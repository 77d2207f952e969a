// Placing and colouring the controls of the index and storage windows, whose
// layouts are drawn in twips.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QString>

#include "common/twips.h"

namespace sirol::storage {

inline void place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// A plain coloured block, as the usage bars and their keys are drawn.
inline QLabel* block(QWidget* parent, const char* name, const QColor& colour, int left, int top, int width, int height)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAccessibleName(QLatin1String(name));
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, colour);
    l->setPalette(p);
    place(l, left, top, width, height);
    return l;
}

// A control that shows its caption, named by it.
template <class Control>
Control* captioned(QWidget* parent, const char* name, const QString& caption, int left, int top, int width, int height)
{
    auto* c = new Control(caption, parent);
    c->setObjectName(QLatin1String(name));
    c->setAccessibleName(caption);
    place(c, left, top, width, height);
    return c;
}

}  // namespace sirol::storage
