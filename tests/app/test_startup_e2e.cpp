// Starts the built program as a user would, offscreen, on a demo instance of
// its own, and sees it come up and close through its normal closing path.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct SirolRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString output;
};

SirolRun runSirol(const QTemporaryDir& home, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("HOME"), home.path());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(SIROL_EXE), args);
    SirolRun r;
    if (!p.waitForStarted(10000)) return r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

}  // namespace

TEST(StartupEndToEnd, ComesUpOnTheDemoInstanceAndClosesCleanly)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString instance = home.filePath(QStringLiteral("instance"));

    const SirolRun r = runSirol(home, {QStringLiteral("--instance"), instance, QStringLiteral("--exit-after"),
                                  QStringLiteral("1500")});
    EXPECT_EQ(r.status, QProcess::NormalExit) << r.output.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();

    // The main window saved its place on the way out.
    QFile ini(home.filePath(QStringLiteral("config/Sirol/Sirol.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << "no settings written";
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[Settings]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("MainWidth="))) << text.toStdString();
}

TEST(StartupEndToEnd, SecondStartReopensAtTheSavedPlace)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QDir().mkpath(home.filePath(QStringLiteral("config/Sirol")));
    {
        QFile ini(home.filePath(QStringLiteral("config/Sirol/Sirol.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Settings]\nMainLeft=1500\nMainTop=1200\nMainWidth=9000\nMainHeight=7500\n");
    }
    const SirolRun r = runSirol(home, {QStringLiteral("--demo"), QStringLiteral("--exit-after"), QStringLiteral("500")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    QFile ini(home.filePath(QStringLiteral("config/Sirol/Sirol.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("MainWidth=9000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("MainHeight=7500"))) << text.toStdString();
}
