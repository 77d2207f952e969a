#pragma once

#include <optional>

#include <QDateTime>

// Dates as the demo instance stores them, "YYYY-MM-DD HH:MM:SS" texts (a bare
// "YYYY-MM-DD" is midnight), read and written straight from their bytes and
// kept as wall-clock times: no time zone is looked up.
namespace sirol::sim {

struct StoredDate {
    QDate day;
    QTime time;
};

// The date in s[0, n), or nothing when it is not a valid stored date.
std::optional<StoredDate> readStoredDate(const unsigned char* s, int n);

// Writes the stored form of a valid date into out (at least 24 bytes) and
// returns its length.
int writeStoredDate(QDate day, QTime time, char* out);

// A wall-clock date time: arithmetic on it never meets a time-zone change.
inline QDateTime wallClock(QDate day, QTime time) { return QDateTime(day, time, Qt::UTC); }

}  // namespace sirol::sim
