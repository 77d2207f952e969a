#include "backup/edit_grid.h"

#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>

#include "backup/window_parts.h"
#include "common/twips.h"

namespace sirol::backup {

EditGrid::EditGrid(QTableWidget* grid, QLineEdit* editor, QPushButton* plus, QPushButton* minus, const QStringList& titles)
    : QObject(grid), grid_(grid), editor_(editor), plus_(plus), minus_(minus), titles_(titles)
{
    grid_->setColumnCount(static_cast<int>(titles.isEmpty() ? 2 : titles.size() + 1));
    grid_->setRowCount(titles.isEmpty() ? 0 : 1);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setColumnWidth(0, twipsToPixels(1));
    for (int c = 1; c < grid_->columnCount(); ++c) grid_->setColumnWidth(c, twipsToPixels(titles.isEmpty() ? 2200 : 1280));
    restoreTitles();
    editor_->setFrame(false);
    editor_->hide();
    editor_->installEventFilter(this);
    connect(plus_, &QPushButton::clicked, this, &EditGrid::add);
    connect(minus_, &QPushButton::clicked, this, &EditGrid::remove);
    connect(grid_, &QTableWidget::cellPressed, this, &EditGrid::pressed);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] {
        writeBack();
        restoreTitles();
    });
}

void EditGrid::restoreTitles()
{
    for (int c = 0; c < titles_.size(); ++c) {
        auto* item = new QTableWidgetItem(titles_[c]);
        item->setBackground(grid_->palette().color(QPalette::Button));
        grid_->setItem(0, c + 1, item);
    }
}

void EditGrid::add()
{
    if (counter_ >= kCounterLimit) return;
    grid_->insertRow(grid_->rowCount());
    ++counter_;
    plus_->setEnabled(counter_ < kCounterLimit && grid_->isEnabled());
}

void EditGrid::remove()
{
    if (counter_ == 1) return;
    editor_->hide();
    const int last = grid_->rowCount() - 1;
    if (openedFor_ && openedFor_->first == last) openedFor_.reset();
    grid_->removeRow(last);
    --counter_;
    plus_->setEnabled(grid_->isEnabled());
}

void EditGrid::setSwitchedOn(bool on)
{
    grid_->setEnabled(on);
    plus_->setEnabled(on && counter_ < kCounterLimit);
    minus_->setEnabled(on);
    editor_->setEnabled(on);
}

QString EditGrid::text(int row, int column) const
{
    const QTableWidgetItem* item = grid_->item(row, column);
    return item ? item->text() : QString();
}

int EditGrid::dataRows() const { return titles_.isEmpty() ? counter_ - 1 : counter_ - 1; }

QStringList EditGrid::column(int column) const
{
    QStringList out;
    const int first = titles_.isEmpty() ? 0 : 1;
    for (int r = first; r < first + dataRows(); ++r) out << text(r, column);
    return out;
}

void EditGrid::pressed(int row, int column)
{
    if (!titles_.isEmpty() && row == 0) return;
    if (titles_.isEmpty() && counter_ == 1) return;
    const QRect cell = grid_->visualRect(grid_->model()->index(row, column));
    const QPoint at = grid_->viewport()->mapTo(grid_->parentWidget(), cell.topLeft());
    editor_->move(at);
    editor_->setText(wholeNumberText(text(row, column)));
    openedFor_ = std::pair{row, column};
    editor_->show();
    editor_->raise();
}

// Only the cell the editor was opened for takes its text.
void EditGrid::writeBack()
{
    if (!openedFor_ || openedFor_->first >= grid_->rowCount()) return;
    grid_->setItem(openedFor_->first, openedFor_->second, new QTableWidgetItem(editor_->text()));
}

bool EditGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_ && event->type() == QEvent::FocusOut) writeBack();
    return QObject::eventFilter(watched, event);
}

}  // namespace sirol::backup
