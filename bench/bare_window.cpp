// The least a Qt Widgets program does to show a usable main window: a menu
// bar and a status bar with text. It quits once the window has been drawn,
// as `sirol --exit-after 0` does once its windows have.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

namespace {

class BareWindow : public QMainWindow {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QMainWindow::paintEvent(event);
        if (closing_) return;
        closing_ = true;
        QTimer::singleShot(0, this, &QWidget::close);
    }

private:
    bool closing_ = false;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    BareWindow w;
    w.setWindowTitle(QStringLiteral("bare"));
    w.menuBar()->addMenu(QStringLiteral("File(&F)"))->addAction(QStringLiteral("Exit(&X)"));
    w.statusBar()->showMessage(QStringLiteral("Ready"));
    w.resize(433, 433);
    w.show();
    return app.exec();
}
