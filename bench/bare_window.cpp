// The least a Qt Widgets program does to show a usable main window: a menu
// bar and a status bar with text. It quits as soon as the window is up, as
// `sirol --exit-after 0` does.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("bare"));
    w.menuBar()->addMenu(QStringLiteral("File(&F)"))->addAction(QStringLiteral("Exit(&X)"));
    w.statusBar()->showMessage(QStringLiteral("Ready"));
    w.resize(433, 433);
    w.show();
    QTimer::singleShot(0, &w, [&w] { w.close(); });
    return app.exec();
}
