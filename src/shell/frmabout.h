#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace sirol::shell {

// The about box: the tool's name and version, its authorship and rights, and
// a label that opens the product's web site.
class frmabout : public QDialog {
    Q_OBJECT
public:
    explicit frmabout(QWidget* parent = nullptr);

    QLabel* siteLabel() const { return lblLabels3_; }
    // True after the close box ended the showing: the box is then unloaded
    // and the next Help, About makes a new one.
    bool unloadedByCloseBox() const { return closedByBox_; }

public slots:
    void cmdok_Click();
    void lblLabels_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* lblLabels3_ = nullptr;
    QPushButton* cmdok_ = nullptr;
    bool closedByBox_ = false;
};

}  // namespace sirol::shell
