#include "shell/login/history.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/text_file.h"
#include "shell/login/menchex.h"

namespace sirol {

namespace {

QStringList splitLines(QStringView text)
{
    QStringList lines;
    for (QStringView line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines.append(line.toString());
    }
    if (!lines.isEmpty() && lines.last().isEmpty() && text.endsWith(u'\n'))
        lines.removeLast();
    return lines;
}

// The entries read, and the place of the first line not read (the end when
// every line was read).
struct ParsedLines {
    QList<HistoryEntry> entries;
    qsizetype stoppedAt = 0;
};

ParsedLines parseLines(const QStringList& lines, const DataProtection& protection)
{
    ParsedLines parsed;
    QList<HistoryEntry>& entries = parsed.entries;
    for (const QString& raw : lines) {
        if (entries.size() >= kHistoryCapacity)
            break;
        qsizetype start = 0;
        while (start < raw.size() && (raw[start] == u' ' || raw[start] == u'\t'))
            ++start;
        const QStringView line = QStringView(raw).mid(start);
        const qsizetype first = line.indexOf(u';');
        const qsizetype second = first < 0 ? -1 : line.indexOf(u';', first + 1);
        if (second < 0)
            break;
        entries.append({line.left(first).toString(), line.mid(first + 1, second - first - 1).toString(),
                        decode_saved_password(line.mid(second + 1).toString(), protection).value_or(QString())});
    }
    parsed.stoppedAt = entries.size();
    return parsed;
}

// The lines of the file on disk that the reader stops before; they are
// written back unchanged so that one odd line does not cost what follows it.
QStringList unreadLines(const QString& filePath, const DataProtection& protection)
{
    QStringList lines;
    try {
        lines = readTextLines(filePath);
    } catch (const Error&) {
        return {};
    }
    return lines.mid(parseLines(lines, protection).stoppedAt);
}

bool storable(const QString& field)
{
    return !field.contains(u';') && !field.contains(u'\n') && !field.contains(u'\r');
}

QString entryLine(const QString& service, const QString& user, const QString& password,
                  const DataProtection& protection)
{
    return service + u';' + user + u';' + encode_saved_password(password, protection);
}

bool ensureFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkpath(folder)
           && QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace

QString historyFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("history.dat"));
}

QList<HistoryEntry> parseHistory(QStringView text, const DataProtection& protection)
{
    return parseLines(splitLines(text), protection).entries;
}

void sortHistory(QList<HistoryEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const HistoryEntry& a, const HistoryEntry& b) { return a.service < b.service; });
}

QList<HistoryEntry> loadHistory(const QString& filePath, const DataProtection& protection)
{
    QList<HistoryEntry> entries;
    try {
        entries = parseLines(readTextLines(filePath), protection).entries;
    } catch (const Error&) {
        return {};  // no file yet, or not readable: an empty history
    }
    sortHistory(entries);
    return entries;
}

QList<HistoryEntry> loadHistory()
{
    return loadHistory(historyFilePath(), DataProtection::forCurrentUser());
}

bool historyCanHold(const HistoryLogin& login)
{
    return storable(login.service) && storable(login.user);
}

QStringList historyLines(QList<HistoryEntry>& entries, const HistoryLogin& login, const DataProtection& protection)
{
    const QString service = login.service.toUpper();
    const QString user = login.user.toUpper();
    const QString password = login.savePassword ? login.password : QString();

    bool matched = false;
    for (HistoryEntry& entry : entries) {
        if (entry.service == service && entry.user == user) {
            entry.password = password;
            matched = true;
        }
    }

    const qsizetype kept = matched ? entries.size() : std::min<qsizetype>(entries.size(), kHistoryCapacity - 1);
    QStringList lines;
    lines.reserve(kept + 1);
    for (qsizetype i = 0; i < kept; ++i)
        lines.append(entryLine(entries[i].service, entries[i].user, entries[i].password, protection));
    if (!matched)
        lines.append(entryLine(service, user, password, protection));
    return lines;
}

HistoryWriteResult rewriteHistory(QList<HistoryEntry>& entries, const HistoryLogin& login, const QString& filePath,
                                  const DataProtection& protection)
{
    if (!historyCanHold(login))
        return {};  // the login goes ahead; it just cannot be kept in a line
    QStringList lines = historyLines(entries, login, protection);
    lines += unreadLines(filePath, protection);
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!ensureFolder(folder))
        return {false, QStringLiteral("%1: cannot create the folder").arg(QDir::toNativeSeparators(folder))};
    try {
        writeTextLines(filePath, lines, FileAccess::Private);
    } catch (const Error& error) {
        return {false, error.description()};
    }
    return {};
}

HistoryWriteResult rewriteHistory(QList<HistoryEntry>& entries, const HistoryLogin& login)
{
    return rewriteHistory(entries, login, historyFilePath(), DataProtection::forCurrentUser());
}

}  // namespace sirol
