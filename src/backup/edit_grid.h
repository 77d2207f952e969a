#pragma once

// One of the recovery window's small editable grids with its "+" and "-"
// buttons, its row counter and its borderless editor box laid over a cell.

#include <optional>
#include <utility>

#include <QObject>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace sirol::backup {

class EditGrid : public QObject {
    Q_OBJECT
public:
    // titles: the title row's texts for columns 1.. (none: no title row).
    EditGrid(QTableWidget* grid, QLineEdit* editor, QPushButton* plus, QPushButton* minus, const QStringList& titles);

    static constexpr int kCounterLimit = 32767;  // the counter is a 16-bit number

    int counter() const { return counter_; }
    void add();
    void remove();
    void setSwitchedOn(bool on);  // the check box: grid, buttons and editor

    QString text(int row, int column) const;
    // Column texts of the data rows, top to bottom.
    QStringList column(int column) const;
    int dataRows() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pressed(int row, int column);
    void writeBack();
    void restoreTitles();

    QTableWidget* grid_;
    QLineEdit* editor_;
    QPushButton *plus_, *minus_;
    QStringList titles_;
    int counter_ = 1;
    std::optional<std::pair<int, int>> openedFor_;
};

}  // namespace sirol::backup
