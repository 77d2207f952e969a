#pragma once

// The export and import utilities' command lines: the parameters built from
// the two windows' choices, the text shown in the log box and the parameter
// file the utility is really given, and the checks made before a run.

#include <optional>
#include <variant>
#include <vector>

#include <QString>
#include <QStringList>

namespace sirol::backup {

// One utility parameter, shown as " KEY=VALUE".
struct Param {
    QString key;
    QString value;
};

// A refusal before anything runs; the log-file chooser opens after some.
struct UserError {
    QString message;
    bool openLogChooser = false;
};

// The command in its five parts: the head (word, logon, file), the scope and
// object options, the row options, the log, the feedback options.
struct UtilityCommand {
    QString word;   // "EXP" or "IMP"
    QString logon;  // user/password[@service] as typed
    QString file;
    std::vector<Param> scope, rows, feedback;
    QString log = QStringLiteral("C:\\qpxydmekfbesk.log");

    static QString text(const std::vector<Param>& params);  // " K=V K=V"
    QString head() const;  // "EXP USERID=... FILE='...'"
    QString logPart() const { return QStringLiteral(" LOG='") + log + u'\''; }
    // The five parts joined.
    QString commandLine() const;
    // What goes into the parameter file: USERID double-quoted first, the file,
    // every option, the log named by logPath.
    QStringList parameterLines(const QString& logPath) const;
};

// "EXP USERID=SCOTT/****@DEMO FILE='x.dmp'"; no "@" without a service.
QString maskedCommand(const QString& word, const QString& userUpper, const QString& serviceUpper,
                      const QString& file);

// A name for a utility parameter: a catalogue name stays as it is when it is
// a plain upper-case identifier and is double-quoted otherwise; a typed name
// may be plain in any case (the utility upper-cases it). A name holding a
// double quote is refused.
std::optional<QString> catalogueName(const QString& name);
std::optional<QString> typedName(const QString& name);

struct ExportOptions {
    enum class Scope { Full, Owner, Tables };
    QString logon, file;
    Scope scope = Scope::Owner;
    QString fullType = QStringLiteral("NONE");
    QStringList owners, tables;  // selected, in list order
    bool compress = true, grants = true, indexes = true, direct = false, triggers = true;
    bool constraints = true;
    bool rows = true, consistent = false;
    std::optional<QString> buffer, feedback;  // set when ticked
    std::optional<bool> statisticsEstimate;    // set when ticked
    bool logTicked = false;
    QString logName;
};

struct ImportOptions {
    QString logon, file;
    bool full = true;
    std::vector<std::pair<QString, QString>> users;  // data rows of the user grid
    QStringList tables;
    bool ignore = false, grants = true, indexes = true, commit = false;
    bool rows = true, constraints = true, skipUnusable = false;
    std::optional<QString> buffer, feedback;
    std::optional<bool> inctypeSystem;
    bool logTicked = false;
    QString logName;
};

using BuiltCommand = std::variant<UserError, UtilityCommand>;
BuiltCommand buildExport(const ExportOptions& o);
BuiltCommand buildImport(const ImportOptions& o);

// A log name that names the dump itself, compared as canonical paths.
bool sameFile(const QString& a, const QString& b);

}  // namespace sirol::backup
