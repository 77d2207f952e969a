#include "sqltool/result_grid.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include "common/db/session.h"
#include "sqltool/runner_logic.h"

namespace sirol::sqltool {

namespace {
// The view sees one reset per fill, however many rows it brings.
class ResetScope {
public:
    ResetScope(ResultGrid* grid, std::function<void()> begin, std::function<void()> end)
        : grid_(grid), end_(std::move(end))
    {
        begin();
    }
    ~ResetScope()
    {
        end_();
        emit grid_->widthsChanged();
    }

private:
    ResultGrid* grid_;
    std::function<void()> end_;
};
}  // namespace

ResultGrid::ResultGrid(QObject* parent) : QAbstractTableModel(parent) { resetEmpty(); }

QString ResultGrid::text(int row, int col) const
{
    if (row < 0 || row > dataRows_ || col < 0 || col > n_) return {};
    if (row == 0) return col == 0 ? QString() : names_.value(col - 1);
    if (col == 0) return row <= numbered_ ? QString::number(row) : QString();
    const size_t k = static_cast<size_t>(row - 1) * static_cast<size_t>(n_) + static_cast<size_t>(col - 1);
    if (k >= ends_.size()) return {};
    const size_t begin = k == 0 ? 0 : ends_[k - 1];
    if (ends_[k] == begin) return {};
    return QString(reinterpret_cast<const QChar*>(chars_.data() + begin), static_cast<qsizetype>(ends_[k] - begin));
}

void ResultGrid::resetEmpty()
{
    ResetScope scope(this, [this] { beginResetModel(); }, [this] { endResetModel(); });
    n_ = 1;
    dataRows_ = 1;
    numbered_ = 0;
    names_ = QStringList{QString()};
    chars_.clear();
    ends_.clear();
    widths_.assign(2, 0);
}

void ResultGrid::addRow()
{
    ++dataRows_;
}

void ResultGrid::fill(db::Recordset& rs, const std::function<int()>& rowLimit)
{
    ResetScope scope(this, [this] { beginResetModel(); }, [this] { endResetModel(); });
    const int n = rs.fieldCount();
    n_ = n;
    dataRows_ = 1;
    numbered_ = 0;
    names_.clear();
    chars_.clear();
    ends_.clear();
    widths_.assign(static_cast<size_t>(n) + 1, 0);
    widths_[0] = kNumberColumnWidth;
    for (int i = 0; i < n; ++i) {
        names_ << rs.name(i);
        widths_[static_cast<size_t>(i) + 1] = column_width_twips(names_.back());
    }
    const int limit = rowLimit();
    int r = 1;
    if (limit != 0) {
        while (!rs.eof()) {
            for (int i = 0; i < n; ++i) {
                const QString cell = rs.value(i).toString();
                chars_.insert(chars_.end(), cell.utf16(), cell.utf16() + cell.size());
                ends_.push_back(chars_.size());
            }
            numbered_ = r;
            addRow();
            ++r;
            rs.moveNext();
            if (r == limit + 1) break;
        }
    }
    // The spare row goes; with no record only the header remains.
    --dataRows_;
}

QList<QStringList> ResultGrid::dataRows() const
{
    QList<QStringList> out;
    out.reserve(dataRows_);
    for (int r = 1; r <= dataRows_; ++r) {
        QStringList line;
        line.reserve(n_);
        for (int c = 1; c <= n_; ++c) line << text(r, c);
        out << line;
    }
    return out;
}

int ResultGrid::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : dataRows_; }
int ResultGrid::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : n_; }

QVariant ResultGrid::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return text(index.row() + 1, index.column() + 1);
}

QVariant ResultGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole) return text(section + 1, 0);
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: return text(0, section + 1);
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::BackgroundRole: return QGuiApplication::palette().button();
    default: return {};
    }
}

}  // namespace sirol::sqltool
