#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "platform/protect.h"

namespace sirol {

// One earlier login: service and user as written, the saved password in
// plain text (empty when the entry keeps none).
struct HistoryEntry {
    QString service;
    QString user;
    QString password;

    friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

// The login history holds at most this many entries; a login added to a full
// history takes the place of the last entry in list order.
inline constexpr int kHistoryCapacity = 254;

// history.dat in the user's data folder (QStandardPaths::AppDataLocation).
QString historyFilePath();

// The entries of the file's text in file order: per line the service before
// the first ";", the user up to the second ";", the saved-password form after
// it; blanks at the start of a line skipped; LF or CR LF. A line with fewer
// than two ";" ends the reading, as does the capacity. A saved password that
// does not decode leaves the entry without one.
QList<HistoryEntry> parseHistory(QStringView text, const DataProtection& protection);

// Sorts by service, case-sensitive; entries of one service keep their order.
void sortHistory(QList<HistoryEntry>& entries);

// The history list as the login dialog shows it: the file read and sorted; no
// entries when the file is missing or unreadable.
QList<HistoryEntry> loadHistory(const QString& filePath, const DataProtection& protection);
QList<HistoryEntry> loadHistory();

// A login to record: service and user are upper-cased when recorded; the
// password is kept as typed.
struct HistoryLogin {
    QString service;
    QString user;
    QString password;
    bool savePassword = false;
};

// False when the service or user holds ";" or a line break, which a line of
// the file cannot keep; such a login is not recorded.
bool historyCanHold(const HistoryLogin& login);

// Applies a login to the list and gives the file's lines. Every entry of the
// same service and user gets the login's password (empty when Save Password
// is off); every other entry keeps its own. Without such an entry the login
// becomes a new last line, which the list itself does not take in.
QStringList historyLines(QList<HistoryEntry>& entries, const HistoryLogin& login, const DataProtection& protection);

// Outcome of a rewrite; a failed write is reported here, never thrown, so it
// cannot stand in the way of the login.
struct HistoryWriteResult {
    bool ok = true;
    QString error;  // description of the failure
};

// historyLines written to the file (folder created 0700 when missing, file
// 0600, CR LF, replaced only once complete), followed unchanged by the lines
// of the file the reader stopped before. A login the file cannot hold writes
// nothing and leaves the list as it was.
HistoryWriteResult rewriteHistory(QList<HistoryEntry>& entries, const HistoryLogin& login, const QString& filePath,
                                  const DataProtection& protection);
HistoryWriteResult rewriteHistory(QList<HistoryEntry>& entries, const HistoryLogin& login);

}  // namespace sirol
