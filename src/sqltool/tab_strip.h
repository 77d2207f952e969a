#pragma once

#include <vector>

#include <QWidget>

class QTabBar;

namespace sirol::sqltool {

// A tab strip whose pages cover the whole strip, tab row included, so that
// controls on a page are placed relative to the strip itself.
class TabStrip : public QWidget {
    Q_OBJECT
public:
    enum class Tabs { Top, Bottom };
    explicit TabStrip(Tabs where, QWidget* parent = nullptr);

    QWidget* addTab(const QString& caption);
    int count() const { return static_cast<int>(pages_.size()); }
    QWidget* page(int index) const { return pages_.at(static_cast<size_t>(index)); }
    int currentIndex() const;
    void setCurrentIndex(int index);
    QString tabText(int index) const;
    void setTabText(int index, const QString& caption);
    QTabBar* tabBar() const { return bar_; }

signals:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showCurrent();
    void placeBar();

    Tabs where_;
    QTabBar* bar_;
    std::vector<QWidget*> pages_;
};

}  // namespace sirol::sqltool
