#pragma once

// Running the export and import utilities: where the programs come from, the
// child process started from an argument list with its parameters in a
// private parameter file, the wait that keeps the windows painted but closed
// to input, the display of the run in the log box and the log file step.

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "backup/utility_command.h"

namespace sirol::backup {

// The program behind "exp" or "imp".
struct UtilityProgram {
    QString word;               // "exp" or "imp"
    QString path;               // empty when it was not found
    QStringList environment;    // NAME=VALUE added for the child
    QString missing;            // why it was not found and what to install
};

// Client utilities come from $ORACLE_HOME/bin or PATH (never the current
// folder); under the demo instance they are its own programs in the folder
// of this program, given the instance folder.
void useClientUtilities();
void useDemoUtilities(const QString& programFolder, const QString& instanceFolder);
UtilityProgram locateUtility(const QString& word);

struct UtilityRun {
    bool started = false;
    QString startError;            // why it did not start
    int exitStatus = 0;
    bool crashed = false;
    std::optional<QStringList> log;  // the lines it wrote to its log, when it wrote one
    QString output;                // what it printed
    QString fileStepError;         // the log file step's failure, if any
};

// Writes the parameter file (mode 0600) in a private folder, starts the
// program with PARFILE= alone and no standard input, waits for it while the
// windows repaint but take no input, reads its log, and keeps the log under
// userLog when asked. The folder and all in it are gone afterwards.
UtilityRun runUtility(const UtilityProgram& program, const UtilityCommand& command, bool keepLog,
                      const QString& userLog);

// Moves a finished log to the user's name. The old file is replaced only when
// the new log exists, by rename, or, across file systems, by a copy written
// next to the target and renamed there. Returns the failure, or empty.
using RenameFunction = std::function<int(const QString& from, const QString& to)>;
QString keepLogFile(const QString& tempLog, const QString& target, const RenameFunction& rename = {});

// The run as the log box shows it: pieces appended in order, blue or black.
struct LogPiece {
    QString text;
    bool blue = false;
};
std::vector<LogPiece> utilityDisplay(const QString& masked, const UtilityCommand& command, bool logTicked,
                                     const QString& userLog, const UtilityRun& run);
// True when the run ended well enough for the elapsed-time line.
bool runSucceeded(const UtilityRun& run);

// Keeps every window painted but closed to input and to closing while it lives.
class InputBlock {
public:
    InputBlock();
    ~InputBlock();
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;
    static bool active();
};

}  // namespace sirol::backup

class QTextEdit;
class QWidget;

namespace sirol::backup {

// A whole utility run from a window: a refusal is shown (and the log-file
// chooser opened when it asks for a name); otherwise the utility runs, the log
// box shows the masked command and the log, a start failure is also shown in
// a message, and an export that ended well gets its elapsed-time line.
void runUtilityInto(QWidget* window, QTextEdit* log, const BuiltCommand& built, const QString& userUpper,
                    const QString& serviceUpper, bool logTicked, const QString& logName, bool elapsedLine,
                    const std::function<void()>& openLogChooser);

}  // namespace sirol::backup
