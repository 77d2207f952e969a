// Dates as the demo instance stores them, read and written by hand.
#include "sim/stored_date.h"

#include "common/db/digits.h"

namespace sirol::sim {

using db::putDigits;

namespace {

// The digits at s[at, at + n) as a number, or -1 when any is not a digit.
int digits(const unsigned char* s, int at, int n)
{
    int v = 0;
    for (int i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

}  // namespace

std::optional<StoredDate> readStoredDate(const unsigned char* s, int n)
{
    if ((n != 10 && n != 19) || s[4] != '-' || s[7] != '-') return std::nullopt;
    const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
    if (year < 0 || month < 0 || day < 0 || !QDate::isValid(year, month, day)) return std::nullopt;
    if (n == 10) return StoredDate{QDate(year, month, day), QTime(0, 0)};
    if (s[10] != ' ' || s[13] != ':' || s[16] != ':') return std::nullopt;
    const int h = digits(s, 11, 2), m = digits(s, 14, 2), sec = digits(s, 17, 2);
    if (h < 0 || m < 0 || sec < 0 || !QTime::isValid(h, m, sec)) return std::nullopt;
    return StoredDate{QDate(year, month, day), QTime(h, m, sec)};
}

int writeStoredDate(QDate day, QTime time, char* out)
{
    char* p = putDigits(out, day.year(), 4);
    *p++ = '-';
    p = putDigits(p, day.month(), 2);
    *p++ = '-';
    p = putDigits(p, day.day(), 2);
    *p++ = ' ';
    p = putDigits(p, time.hour(), 2);
    *p++ = ':';
    p = putDigits(p, time.minute(), 2);
    *p++ = ':';
    p = putDigits(p, time.second(), 2);
    return static_cast<int>(p - out);
}

}  // namespace sirol::sim
