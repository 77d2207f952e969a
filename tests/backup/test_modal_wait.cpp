// While a utility runs, the windows repaint but take no input and cannot be
// closed; a run that reads its standard input ends instead of hanging.

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "backup/utility_runner.h"
#include "backup_fixture.h"

namespace sirol::test {
namespace {

// Counts the paint events and close requests a widget gets.
class Watch : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(ModalWait, WindowsRepaintButTakeNoInputAndStayOpen)
{
    TempFolder folder;
    const QString path = folder.file("exp");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nsleep 1\nexit 0\n");
    f.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QWidget window;
    auto* label = new QLabel("before", &window);
    auto* box = new QLineEdit(&window);
    box->move(0, 40);
    window.resize(300, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    box->setFocus();
    Watch watch;
    label->installEventFilter(&watch);

    QTimer::singleShot(200, [&] {
        label->setText("during");  // asks for a repaint
        QTest::keyClicks(box, "typed");
        window.close();
    });
    backup::UtilityCommand c;
    c.word = "EXP";
    c.logon = "scott/tiger";
    c.file = folder.file("x.dmp");
    const int paintsBefore = watch.paints;
    const backup::UtilityRun run = backup::runUtility({"exp", path, {}, {}}, c, false, {});
    EXPECT_TRUE(run.started);
    EXPECT_GT(watch.paints, paintsBefore) << "the window repainted during the run";
    EXPECT_TRUE(box->text().isEmpty()) << "no key reached the window";
    EXPECT_TRUE(window.isVisible()) << "the window could not be closed";
    EXPECT_FALSE(backup::InputBlock::active());
    window.close();
    EXPECT_FALSE(window.isVisible()) << "closing works again after the run";
}

}  // namespace
}  // namespace sirol::test
