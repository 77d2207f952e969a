#include "sqltool/tab_strip.h"

#include <QTabBar>

namespace sirol::sqltool {

TabStrip::TabStrip(Tabs where, QWidget* parent) : QWidget(parent), where_(where), bar_(new QTabBar(this))
{
    bar_->setShape(where == Tabs::Top ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        showCurrent();
        emit currentChanged(index);
    });
}

QWidget* TabStrip::addTab(const QString& caption)
{
    auto* page = new QWidget(this);
    page->setGeometry(rect());
    pages_.push_back(page);
    bar_->addTab(caption);
    showCurrent();
    placeBar();
    return page;
}

int TabStrip::currentIndex() const { return bar_->currentIndex(); }
void TabStrip::setCurrentIndex(int index) { bar_->setCurrentIndex(index); }
QString TabStrip::tabText(int index) const { return bar_->tabText(index); }
void TabStrip::setTabText(int index, const QString& caption) { bar_->setTabText(index, caption); }

void TabStrip::showCurrent()
{
    const int current = bar_->currentIndex();
    for (int i = 0; i < count(); ++i) pages_[static_cast<size_t>(i)]->setVisible(i == current);
    bar_->raise();
}

void TabStrip::placeBar()
{
    const int h = bar_->sizeHint().height();
    bar_->setGeometry(0, where_ == Tabs::Top ? 0 : std::max(0, height() - h), width(), h);
    bar_->raise();
}

void TabStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (QWidget* p : pages_) p->setGeometry(rect());
    placeBar();
}

}  // namespace sirol::sqltool
