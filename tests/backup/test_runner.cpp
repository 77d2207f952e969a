// The utility runner over stand-in utilities: what the child is given, what
// reaches the log box, and the log file step.

#include <gtest/gtest.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "backup/utility_runner.h"
#include "common/text_file.h"
#include "support/temp_dir.h"

namespace sirol::backup {
namespace {

class UtilityRunnerTest : public ::testing::Test {
protected:
    // A stand-in utility: records its arguments, its parameter file and that
    // file's mode, then runs body.
    UtilityProgram standIn(const QString& body)
    {
        const QString path = folder_.file(QStringLiteral("exp"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(R"(#!/bin/sh
rec="%1"
printf '%s\n' "$@" > "$rec.args"
par="${1#PARFILE=}"
cp "$par" "$rec.par"
stat -c %a "$par" > "$rec.mode"
echo "$par" > "$rec.where"
log=$(sed -n "s/^LOG='\(.*\)'$/\1/p" "$par")
%2
)").arg(record_, body).toUtf8());
        f.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return UtilityProgram{QStringLiteral("exp"), path, {}, {}};
    }
    QString recorded(const char* what) const
    {
        QFile f(record_ + QLatin1Char('.') + QLatin1String(what));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
    }
    UtilityCommand command() const
    {
        UtilityCommand c;
        c.word = QStringLiteral("EXP");
        c.logon = QStringLiteral("scott/s3cret@demo");
        c.file = folder_.file(QStringLiteral("x.dmp"));
        c.scope = {{QStringLiteral("OWNER"), QStringLiteral("(SCOTT)")}};
        c.rows = {{QStringLiteral("ROWS"), QStringLiteral("Y")}};
        return c;
    }

    test::TempFolder folder_;
    QString record_ = folder_.file(QStringLiteral("record"));
};

TEST_F(UtilityRunnerTest, PasswordOnlyInAPrivateParameterFileGoneAfterwards)
{
    for (const char* body : {"printf '\\nExport: Release\\nAbout to export\\n' > \"$log\"", "exit 5"}) {
        const UtilityRun run = runUtility(standIn(QString::fromLatin1(body)), command(), false, {});
        ASSERT_TRUE(run.started) << body;
        const QString args = recorded("args");
        EXPECT_TRUE(args.startsWith(QStringLiteral("PARFILE="))) << args.toStdString();
        EXPECT_EQ(args.count(u'\n'), 1) << "one argument only";
        EXPECT_FALSE(args.contains(QStringLiteral("s3cret")));
        EXPECT_TRUE(recorded("par").startsWith(QStringLiteral("USERID=\"scott/s3cret@demo\"\nFILE='")));
        EXPECT_EQ(recorded("mode").trimmed(), QStringLiteral("600"));
        const QString where = recorded("where").trimmed();
        EXPECT_FALSE(QFileInfo::exists(where)) << "parameter file removed";
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(where).path())) << "private folder removed";
    }
}

TEST_F(UtilityRunnerTest, LogOutputStatusAndStandardInput)
{
    // Writes its log: first line empty, then lines in the log box; status 0.
    UtilityRun run = runUtility(standIn("printf '\\nExport: Release 1\\n. . exporting table EMP\\n' > \"$log\""),
                                command(), false, {});
    ASSERT_TRUE(run.log);
    EXPECT_EQ(*run.log, QStringList({"", "Export: Release 1", ". . exporting table EMP"}));
    EXPECT_TRUE(runSucceeded(run));
    const auto pieces = utilityDisplay("EXP USERID=SCOTT/**** FILE='x'", command(), false, {}, run);
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[0].text, "EXP USERID=SCOTT/**** FILE='x'\n");
    EXPECT_EQ(pieces[1].text, "       OWNER=(SCOTT)\n");
    EXPECT_EQ(pieces[2].text, "       ROWS=Y\n");
    EXPECT_TRUE(pieces[3].blue);
    EXPECT_EQ(pieces[3].text, "");
    EXPECT_FALSE(pieces[4].blue);
    EXPECT_EQ(pieces[4].text, "\nExport: Release 1\n. . exporting table EMP");
    const auto withLog = utilityDisplay("m", command(), true, "/home/u/my.log", run);
    EXPECT_EQ(withLog[2].text, "       ROWS=Y LOG='/home/u/my.log'\n");

    // No log, prints and ends with a status: what it printed and the status.
    run = runUtility(standIn("echo 'LRM-00101: unknown parameter name'; exit 1"), command(), false, {});
    EXPECT_FALSE(run.log);
    EXPECT_FALSE(runSucceeded(run));
    const auto failed = utilityDisplay("m", command(), false, {}, run);
    EXPECT_EQ(failed[3].text, "LRM-00101: unknown parameter name");
    EXPECT_EQ(failed[4].text, "\nexp ended with status 1");

    // Reads standard input (a password prompt): it gets end of file at once.
    run = runUtility(standIn("read pw; echo \"got [$pw]\"; exit 1"), command(), false, {});
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.output.trimmed(), "got []");
}

TEST_F(UtilityRunnerTest, MissingUtilityIsReportedAndKeepsTheOldLog)
{
    const QString userLog = folder_.file("my.log");
    writeTextFile(userLog, "old log");
    UtilityProgram missing{QStringLiteral("exp"), {}, {}, QStringLiteral("exp was not found")};
    const UtilityRun run = runUtility(missing, command(), true, userLog);
    EXPECT_FALSE(run.started);
    EXPECT_EQ(readTextLines(userLog), QStringList{"old log"});
    const auto pieces = utilityDisplay("m", command(), true, userLog, run);
    EXPECT_EQ(pieces.back().text, "could not start exp: exp was not found");

    // PATH without it names what to install.
    qputenv("ORACLE_HOME", "");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(folder_.path()));
    useClientUtilities();
    const UtilityProgram located = locateUtility("imp");
    qputenv("PATH", path);
    EXPECT_TRUE(located.path.isEmpty());
    EXPECT_TRUE(located.missing.contains("Instant Client Tools"));
}

TEST_F(UtilityRunnerTest, LogFileStepReplacesOnlyWithANewLogAcrossFileSystems)
{
    const QString target = folder_.file("kept.log");
    writeTextFile(target, "old");
    // No new log: the old one stays.
    EXPECT_EQ(keepLogFile(folder_.file("none.log"), target), "");
    EXPECT_EQ(readTextLines(target), QStringList{"old"});

    // From a tmpfs folder to the build tree: rename fails with EXDEV, the copy goes in.
    QTemporaryDir shm(QStringLiteral("/dev/shm/sirol-test-XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    const QString temp = shm.filePath("u.log");
    writeTextFile(temp, "new one");
    EXPECT_EQ(keepLogFile(temp, target), "");
    EXPECT_EQ(readTextLines(target), QStringList{"new one"});
    EXPECT_FALSE(QFileInfo::exists(temp));

    // The same through a rename that says EXDEV, and one that fails otherwise.
    const QString temp2 = folder_.file("u2.log");
    writeTextFile(temp2, "third");
    EXPECT_EQ(keepLogFile(temp2, target, [](const QString&, const QString&) { errno = EXDEV; return -1; }), "");
    EXPECT_EQ(readTextLines(target), QStringList{"third"});
    writeTextFile(temp2, "fourth");
    const QString failure = keepLogFile(temp2, target, [](const QString&, const QString&) { errno = EACCES; return -1; });
    EXPECT_TRUE(failure.startsWith("The log could not be kept as")) << failure.toStdString();
    EXPECT_EQ(readTextLines(target), QStringList{"third"});
}

}  // namespace
}  // namespace sirol::backup
