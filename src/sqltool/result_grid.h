#pragma once

#include <functional>
#include <vector>

#include <QAbstractTableModel>
#include <QStringList>

namespace sirol::db {
class Recordset;
}

namespace sirol::sqltool {

// The result grid of one editor tab, stored compactly: one buffer of cell
// texts, row after row, with where each cell ends (cells not yet read are
// empty). Seen as a grid with a header row 0 (the field
// names) and a number column 0 (the record numbers); the view shows those
// two as its headers and the rest as cells.
class ResultGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultGrid(QObject* parent = nullptr);

    // Grid coordinates: rows and columns count the header row and the
    // number column.
    int rows() const { return dataRows_ + 1; }
    int cols() const { return n_ + 1; }
    QString text(int row, int col) const;
    int columnWidthTwips(int col) const { return widths_.at(static_cast<size_t>(col)); }

    // Two rows, two columns, both zero wide: it shows nothing.
    void resetEmpty();
    // Builds the header from the open recordset, asks rowLimit for the limit
    // (it may throw), then takes up to that many records. Whatever stands
    // when a failure stops it stays, the spare row below the last record
    // included.
    void fill(db::Recordset& rs, const std::function<int()>& rowLimit);

    // The data rows' cells (columns 1 on), for the result file.
    QList<QStringList> dataRows() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void widthsChanged();

private:
    void addRow();

    int n_ = 1;         // data columns
    int dataRows_ = 1;  // rows below the header
    int numbered_ = 0;  // rows 1 … numbered_ carry their record number
    QStringList names_;
    std::vector<char16_t> chars_;  // the cells' texts, one after another
    std::vector<size_t> ends_;     // where each cell read so far ends in chars_
    std::vector<int> widths_;
};

}  // namespace sirol::sqltool
