#include "backup/utility_runner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include "common/error.h"
#include "common/text_file.h"

namespace sirol::backup {

namespace {

struct Source {
    bool demo = false;
    QString programFolder, instanceFolder;
};

Source& source()
{
    static Source s;
    return s;
}

QString executableIn(const QString& folder, const QString& name)
{
    const QFileInfo f(QDir(folder).filePath(name));
    return f.isFile() && f.isExecutable() ? f.absoluteFilePath() : QString();
}

// Writes the file new, private from the start, refusing a link in its place.
bool writePrivateFile(const QString& path, const QByteArray& data, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return false;
        }
        done += n;
    }
    return ::close(fd) == 0;
}

class Blocker : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            e->ignore();
            return true;
        default:
            return false;
        }
    }
};

int blocks = 0;
QObject* current = nullptr;

}  // namespace

void useClientUtilities() { source() = Source{}; }

void useDemoUtilities(const QString& programFolder, const QString& instanceFolder)
{
    source() = Source{true, programFolder, instanceFolder};
}

UtilityProgram locateUtility(const QString& word)
{
    UtilityProgram p;
    p.word = word;
    const Source& s = source();
    if (s.demo) {
        const QString name = QStringLiteral("sirol-") + word;
        p.path = executableIn(s.programFolder, name);
        p.environment << QStringLiteral("SIROL_INSTANCE=") + s.instanceFolder;
        if (p.path.isEmpty())
            p.missing = QStringLiteral("%1 was not found in %2; it is built with sirol.").arg(name, s.programFolder);
        return p;
    }
    const QString home = qEnvironmentVariable("ORACLE_HOME");
    if (!home.isEmpty()) p.path = executableIn(home + QStringLiteral("/bin"), word);
    if (p.path.isEmpty()) {
        // PATH only, and only its absolute folders: never the current one.
        for (const QString& dir : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts)) {
            if (!QDir::isAbsolutePath(dir)) continue;
            p.path = executableIn(dir, word);
            if (!p.path.isEmpty()) break;
        }
    }
    if (p.path.isEmpty())
        p.missing = QStringLiteral("%1 was not found in $ORACLE_HOME/bin or on PATH; install the Oracle Instant Client "
                                   "Tools package (it holds exp and imp) or a full Oracle client.")
                        .arg(word);
    return p;
}

InputBlock::InputBlock()
{
    static Blocker blocker;
    if (blocks++ == 0 && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(&blocker);
    current = &blocker;
}

InputBlock::~InputBlock()
{
    if (--blocks == 0 && QCoreApplication::instance() && current) QCoreApplication::instance()->removeEventFilter(current);
}

bool InputBlock::active() { return blocks > 0; }

UtilityRun runUtility(const UtilityProgram& program, const UtilityCommand& command, bool keepLog, const QString& userLog)
{
    UtilityRun run;
    if (program.path.isEmpty()) {
        run.startError = program.missing;
        return run;
    }
    QTemporaryDir dir;  // mode 0700
    if (!dir.isValid()) {
        run.startError = QStringLiteral("no private folder for the run: ") + dir.errorString();
        return run;
    }
    const QString parfile = dir.filePath(QStringLiteral("utility.par"));
    const QString tempLog = dir.filePath(QStringLiteral("utility.log"));
    QString error;
    if (!writePrivateFile(parfile, (command.parameterLines(tempLog).join(u'\n') + u'\n').toUtf8(), &error)) {
        run.startError = QStringLiteral("the parameter file cannot be written: ") + error;
        return run;
    }
    QProcess p;
    p.setProgram(program.path);
    p.setArguments({QStringLiteral("PARFILE=") + parfile});
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : program.environment) {
        const qsizetype eq = kv.indexOf(u'=');
        env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    p.setProcessEnvironment(env);
    p.start();
    if (!p.waitForStarted(-1)) {
        run.startError = p.errorString();
        return run;
    }
    run.started = true;
    {
        InputBlock block;
        while (p.state() != QProcess::NotRunning) {
            p.waitForFinished(25);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    run.output = QString::fromUtf8(p.readAll());
    run.crashed = p.exitStatus() != QProcess::NormalExit;
    run.exitStatus = p.exitCode();
    if (QFileInfo::exists(tempLog)) {
        try {
            run.log = readTextLines(tempLog);
        } catch (const Error&) {
        }
    }
    if (keepLog && run.log) run.fileStepError = keepLogFile(tempLog, userLog);
    return run;
}

QString keepLogFile(const QString& tempLog, const QString& target, const RenameFunction& rename)
{
    if (!QFileInfo::exists(tempLog)) return {};
    errno = 0;
    const int rc = rename ? rename(tempLog, target)
                          : std::rename(QFile::encodeName(tempLog).constData(), QFile::encodeName(target).constData());
    if (rc == 0) return {};
    const int why = errno;
    if (why != EXDEV)
        return QStringLiteral("The log could not be kept as %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(why)));
    QFile in(tempLog);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
        return QStringLiteral("The log could not be kept as %1: %2").arg(target, out.errorString());
    in.close();
    QFile::remove(tempLog);
    return {};
}

bool runSucceeded(const UtilityRun& run) { return run.started && !run.crashed && run.exitStatus == 0; }

std::vector<LogPiece> utilityDisplay(const QString& masked, const UtilityCommand& command, bool logTicked,
                                     const QString& userLog, const UtilityRun& run)
{
    const QString six = QStringLiteral("      ");
    std::vector<LogPiece> out;
    out.push_back({masked + u'\n', true});
    out.push_back({six + UtilityCommand::text(command.scope) + u'\n', true});
    QString third = six + UtilityCommand::text(command.rows);
    if (logTicked) third += QStringLiteral(" LOG='") + userLog + u'\'';
    out.push_back({third + UtilityCommand::text(command.feedback) + u'\n', true});
    const QString word = command.word.toLower();
    if (!run.started) {
        out.push_back({QStringLiteral("could not start %1: %2").arg(word, run.startError), false});
        return out;
    }
    if (run.log && !run.log->isEmpty()) {
        out.push_back({run.log->front(), true});
        QString rest;
        for (qsizetype i = 1; i < run.log->size(); ++i) rest += u'\n' + run.log->at(i);
        if (!rest.isEmpty()) out.push_back({rest, false});
    } else if (!run.log) {
        QString printed = run.output;
        while (printed.endsWith(u'\n')) printed.chop(1);
        if (!printed.isEmpty()) out.push_back({printed, false});
    }
    if (run.crashed) out.push_back({QStringLiteral("\n%1 ended abnormally").arg(word), false});
    else if (run.exitStatus != 0) out.push_back({QStringLiteral("\n%1 ended with status %2").arg(word).arg(run.exitStatus), false});
    if (!run.fileStepError.isEmpty()) out.push_back({u'\n' + run.fileStepError, false});
    return out;
}

}  // namespace sirol::backup

#include <QTextEdit>

#include "backup/window_parts.h"
#include "common/formats.h"
#include "common/services.h"
#include "platform/clock.h"

namespace sirol::backup {

void runUtilityInto(QWidget* window, QTextEdit* log, const BuiltCommand& built, const QString& userUpper,
                    const QString& serviceUpper, bool logTicked, const QString& logName, bool elapsedLine,
                    const std::function<void()>& openLogChooser)
{
    if (const auto* refused = std::get_if<UserError>(&built)) {
        messages().show(window, refused->message);
        if (refused->openLogChooser) openLogChooser();
        return;
    }
    const UtilityCommand& command = std::get<UtilityCommand>(built);
    const QDateTime start = clock().now();
    const UtilityProgram program = locateUtility(command.word.toLower());
    const UtilityRun run = runUtility(program, command, logTicked, logName);
    for (const LogPiece& piece : utilityDisplay(maskedCommand(command.word, userUpper, serviceUpper, command.file),
                                                command, logTicked, logName, run))
        appendLog(log, piece.text, piece.blue ? kBlue : QColor(Qt::black));
    if (!run.started) {
        messages().show(window, QStringLiteral("could not start %1: %2").arg(program.word, run.startError));
        return;
    }
    if (elapsedLine && runSucceeded(run)) appendLog(log, elapsedTimeMessage(start, clock().now()));
}

}  // namespace sirol::backup
