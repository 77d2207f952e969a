#pragma once

#include <QDateTime>
#include <QString>

namespace sirol::db {

// One field or parameter value as the server gives it: null, text, an exact
// decimal number (its digits kept as text, with a double beside it), or a date.
class Value {
public:
    enum class Kind { Null, Text, Number, Date };

    Value() = default;
    static Value null() { return {}; }
    static Value text(const QString& s);
    // Exact decimal text such as "-12.50" or "1E+30"; the double is derived.
    static Value number(const QString& exact);
    // The exact text with the double it reads as, when a driver has both.
    static Value number(const QString& exact, double d);
    static Value number(double d);
    static Value number(long long n);
    static Value date(const QDateTime& dt);
    // A date from its parts, as drivers read them: no time zone is consulted.
    static Value date(QDate day, QTime time);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }

    // Text form: the text itself, the exact digits of a number, a date as
    // "yyyy-MM-dd HH:mm:ss" (time left out at midnight); a null gives "".
    QString toString() const;
    double toDouble() const;          // 0 for null or non-numeric text
    long long toLongLong() const;     // truncated toward zero
    QDateTime toDateTime() const;     // invalid unless a date
    // A date's wall-clock parts (invalid unless a date): unlike a local
    // QDateTime they need no time zone and never move in a clock change.
    QDate day() const { return kind_ == Kind::Date ? day_ : QDate(); }
    QTime time() const { return kind_ == Kind::Date ? time_ : QTime(); }
    const QString& exact() const { return text_; }

    bool operator==(const Value& o) const;

private:
    Kind kind_ = Kind::Null;
    QString text_;
    double number_ = 0.0;
    // Kept as wall-clock parts: a local QDateTime costs a time-zone lookup
    // per value, which a fetch of many rows would pay for nothing.
    QDate day_;
    QTime time_;
};

}  // namespace sirol::db
