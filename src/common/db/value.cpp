#include "common/db/value.h"

#include "common/db/digits.h"

#include <cmath>

namespace sirol::db {

Value Value::text(const QString& s)
{
    Value v;
    v.kind_ = Kind::Text;
    v.text_ = s;
    return v;
}

Value Value::number(const QString& exact)
{
    Value v;
    v.kind_ = Kind::Number;
    v.text_ = exact;
    v.number_ = exact.toDouble();
    return v;
}

Value Value::number(const QString& exact, double d)
{
    Value v;
    v.kind_ = Kind::Number;
    v.text_ = exact;
    v.number_ = d;
    return v;
}

Value Value::number(double d)
{
    Value v;
    v.kind_ = Kind::Number;
    v.number_ = d;
    // Shortest text that reads back as the same double, without an exponent
    // for the magnitudes a grid shows.
    if (std::isfinite(d) && std::fabs(d) < 1e15 && d == std::trunc(d))
        v.text_ = QString::number(static_cast<long long>(d));
    else
        v.text_ = QString::number(d, 'g', QLocale::FloatingPointShortest);
    return v;
}

Value Value::number(long long n)
{
    Value v;
    v.kind_ = Kind::Number;
    v.number_ = static_cast<double>(n);
    v.text_ = QString::number(n);
    return v;
}

Value Value::date(const QDateTime& dt) { return date(dt.date(), dt.time()); }

Value Value::date(QDate day, QTime time)
{
    Value v;
    v.kind_ = Kind::Date;
    v.day_ = day;
    v.time_ = time;
    return v;
}


QString Value::toString() const
{
    switch (kind_) {
    case Kind::Null: return {};
    case Kind::Text:
    case Kind::Number: return text_;
    case Kind::Date: {
        if (!day_.isValid()) return {};
        // Built in place: one allocation per date, as a fetch makes many.
        char16_t buf[40];
        char16_t* p = putDigits(buf, day_.year(), 4);
        *p++ = u'-';
        p = putDigits(p, day_.month(), 2);
        *p++ = u'-';
        p = putDigits(p, day_.day(), 2);
        if (time_.isValid() && time_ != QTime(0, 0)) {
            *p++ = u' ';
            p = putDigits(p, time_.hour(), 2);
            *p++ = u':';
            p = putDigits(p, time_.minute(), 2);
            *p++ = u':';
            p = putDigits(p, time_.second(), 2);
        }
        return QString(reinterpret_cast<const QChar*>(buf), p - buf);
    }
    }
    return {};
}

double Value::toDouble() const
{
    switch (kind_) {
    case Kind::Number: return number_;
    case Kind::Text: return text_.trimmed().toDouble();
    default: return 0.0;
    }
}

long long Value::toLongLong() const
{
    if (kind_ == Kind::Number || kind_ == Kind::Text) {
        bool ok = false;
        const long long n = text_.trimmed().toLongLong(&ok);
        if (ok) return n;
        return static_cast<long long>(std::trunc(toDouble()));
    }
    return 0;
}

QDateTime Value::toDateTime() const
{
    return kind_ == Kind::Date ? QDateTime(day_, time_) : QDateTime();
}

bool Value::operator==(const Value& o) const
{
    if (kind_ != o.kind_) return false;
    switch (kind_) {
    case Kind::Null: return true;
    case Kind::Text: return text_ == o.text_;
    case Kind::Number: return text_ == o.text_ || number_ == o.number_;
    case Kind::Date: return day_ == o.day_ && time_ == o.time_;
    }
    return false;
}

}  // namespace sirol::db
