// Oracle's date format models: TO_CHAR's elements (with the TH and SP
// suffixes), TO_DATE's reading of them, and the units of TRUNC and ROUND.
#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include <QDateTime>
#include <QStringList>

#include "platform/clock.h"
#include "sim/function_support.h"
#include "sim/stored_date.h"

namespace sirol::sim {

const char* const monthNames[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                                  "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const dayNames[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

namespace {

// The elements of a date format model, longest first.
const QStringList& dateElements()
{
    static const QStringList e = {"SYYYY", "SSSSS", "IYYY", "YYYY", "RRRR", "MONTH", "SYEAR", "HH24", "HH12", "A.M.", "P.M.", "A.D.",
                                  "B.C.", "YEAR", "IYY", "YYY", "DDD", "DAY", "MON", "SCC", "IW", "IY", "WW", "CC", "RM", "YY", "RR",
                                  "MM", "DD", "DY", "HH", "MI", "SS", "AM", "PM", "AD", "BC", "Q", "D", "Y", "J", "W", "I"};
    return e;
}

// The element of a date format model at i, in upper case; empty when none.
QStringView elementAt(const QString& format, qsizetype i)
{
    const QStringView rest = QStringView(format).mid(i);
    const QChar first = rest.front().toUpper();
    for (const QString& e : dateElements())
        if (e.front() == first && rest.startsWith(e, Qt::CaseInsensitive)) return e;
    return {};
}

// Whether the format model at i starts with the letters given in upper case.
bool modifierAt(const QString& format, qsizetype i, QStringView upper)
{
    return QStringView(format).mid(i).startsWith(upper, Qt::CaseInsensitive);
}

// Elements TO_DATE refuses.
bool outputOnly(QStringView element)
{
    static const QStringList e = {"IYYY", "IYY", "IY", "I", "IW", "WW", "W", "Q", "CC", "SCC", "YEAR", "SYEAR"};
    return e.contains(element);
}

// Oracle's case rule: "MON" gives JAN, "Mon" Jan, "mon" jan; each word of a spelled number alike.
QString cased(const QString& word, QStringView element)
{
    if (element.size() > 1 && element[0].isUpper() && element[1].isLower()) {
        QString out = word.toLower();
        bool start = true;
        for (QChar& c : out) {
            if (start && c.isLetter()) c = c.toUpper();
            start = !c.isLetter();
        }
        return out;
    }
    if (element[0].isLower()) return word.toLower();
    return word;
}

QString roman(int n)
{
    static const std::pair<int, const char*> parts[] = {{10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
    QString out;
    for (const auto& [value, text] : parts)
        while (n >= value) {
            out += QLatin1String(text);
            n -= value;
        }
    return out;
}

// A whole number in English words, upper case: 23 as TWENTY-THREE.
QString spelled(long long n)
{
    static const char* const small[] = {"ZERO", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE", "TEN",
                                        "ELEVEN", "TWELVE", "THIRTEEN", "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
    static const char* const tens[] = {"", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
    if (n < 20) return QLatin1String(small[n]);
    if (n < 100) return QLatin1String(tens[n / 10]) + (n % 10 ? u'-' + QLatin1String(small[n % 10]) : QString());
    static const std::pair<long long, const char*> scales[] = {{1000000, "MILLION"}, {1000, "THOUSAND"}, {100, "HUNDRED"}};
    for (const auto& [scale, word] : scales)
        if (n >= scale) return spelled(n / scale) + u' ' + QLatin1String(word) + (n % scale ? u' ' + spelled(n % scale) : QString());
    return {};
}

// The English ordinal of a spelled number: TWENTY-THREE as TWENTY-THIRD.
QString ordinal(const QString& words)
{
    static const std::pair<const char*, const char*> irregular[] = {{"ONE", "FIRST"}, {"TWO", "SECOND"}, {"THREE", "THIRD"},
                                                                     {"FIVE", "FIFTH"}, {"EIGHT", "EIGHTH"}, {"NINE", "NINTH"},
                                                                     {"TWELVE", "TWELFTH"}};
    qsizetype cut = words.size();
    while (cut > 0 && words[cut - 1].isLetter()) --cut;
    const QString head = words.left(cut), last = words.mid(cut);
    for (const auto& [word, nth] : irregular)
        if (last == QLatin1String(word)) return head + QLatin1String(nth);
    if (last.endsWith(u'Y')) return head + last.chopped(1) + QStringLiteral("IETH");
    return words + QStringLiteral("TH");
}

const char* ordinalSuffix(long long n)
{
    if (n % 100 >= 11 && n % 100 <= 13) return "TH";
    switch (n % 10) {
    case 1: return "ST";
    case 2: return "ND";
    case 3: return "RD";
    default: return "TH";
    }
}

// A year in words as Oracle speaks it: 1981 as NINETEEN EIGHTY-ONE.
QString spelledYear(int year)
{
    if (year % 1000 == 0 || year < 1000) return spelled(year);
    if (year % 100 == 0) return spelled(year / 100) + QStringLiteral(" HUNDRED");
    return spelled(year / 100) + u' ' + spelled(year % 100);
}

int isoYear(const QDate& d)
{
    int year = 0;
    d.weekNumber(&year);
    return year;
}

int century(int year) { return year > 0 ? (year - 1) / 100 + 1 : -((-year - 1) / 100 + 1); }

enum class DateElement { Year4, Year3, Year2, Year1, IsoYear4, IsoYear3, IsoYear2, IsoYear1, YearSpelled, Century, Quarter,
                         Month, MonthName, MonthAbbr, RomanMonth, WeekOfYear, IsoWeek, WeekOfMonth, DayOfYear, DayOfMonth,
                         DayOfWeek, DayName, DayAbbr, Hour24, Hour12, Minute, Second, SecondOfDay, Meridian, MeridianDots,
                         Era, EraDots, Julian };

DateElement dateElementOf(QStringView e)
{
    static const std::pair<const char16_t*, DateElement> names[] = {
        {u"YYYY", DateElement::Year4}, {u"RRRR", DateElement::Year4}, {u"SYYYY", DateElement::Year4}, {u"YYY", DateElement::Year3},
        {u"YY", DateElement::Year2}, {u"RR", DateElement::Year2}, {u"Y", DateElement::Year1}, {u"IYYY", DateElement::IsoYear4},
        {u"IYY", DateElement::IsoYear3}, {u"IY", DateElement::IsoYear2}, {u"I", DateElement::IsoYear1},
        {u"YEAR", DateElement::YearSpelled}, {u"SYEAR", DateElement::YearSpelled}, {u"CC", DateElement::Century},
        {u"SCC", DateElement::Century}, {u"Q", DateElement::Quarter}, {u"MM", DateElement::Month}, {u"MONTH", DateElement::MonthName},
        {u"MON", DateElement::MonthAbbr}, {u"RM", DateElement::RomanMonth}, {u"WW", DateElement::WeekOfYear},
        {u"IW", DateElement::IsoWeek}, {u"W", DateElement::WeekOfMonth}, {u"DDD", DateElement::DayOfYear},
        {u"DD", DateElement::DayOfMonth}, {u"D", DateElement::DayOfWeek}, {u"DAY", DateElement::DayName}, {u"DY", DateElement::DayAbbr},
        {u"HH24", DateElement::Hour24}, {u"HH", DateElement::Hour12}, {u"HH12", DateElement::Hour12}, {u"MI", DateElement::Minute},
        {u"SS", DateElement::Second}, {u"SSSSS", DateElement::SecondOfDay}, {u"AM", DateElement::Meridian},
        {u"PM", DateElement::Meridian}, {u"A.M.", DateElement::MeridianDots}, {u"P.M.", DateElement::MeridianDots},
        {u"AD", DateElement::Era}, {u"BC", DateElement::Era}, {u"A.D.", DateElement::EraDots}, {u"B.C.", DateElement::EraDots},
    };
    for (const auto& [name, element] : names)
        if (e == QStringView(name)) return element;
    return DateElement::Julian;
}

// How a number element is written out: as digits, with an ordinal suffix, spelled, or spelled as an ordinal.
enum class Spelling { Digits, Th, Sp, SpTh };

// One piece of a date format model: a literal text, or an element as
// written (its case) under the FM state it is met in.
struct DatePiece {
    QString literal;
    std::optional<DateElement> element;
    QString written;
    bool fm = false;
    Spelling spelling = Spelling::Digits;
    bool lowerSuffix = false;  // "th" rather than "TH"
};

// The pieces of a format model; nullopt when it is not one.
std::optional<std::vector<DatePiece>> datePieces(const QString& format)
{
    std::vector<DatePiece> out;
    bool fm = false;
    auto literal = [&](QStringView text) {
        if (out.empty() || out.back().element) out.emplace_back();
        out.back().literal += text;
    };
    for (qsizetype i = 0; i < format.size();) {
        if (modifierAt(format, i, u"FM")) { fm = !fm; i += 2; continue; }
        if (modifierAt(format, i, u"FX")) { i += 2; continue; }
        if (format[i] == u'"') {
            const qsizetype end = format.indexOf(u'"', i + 1);
            if (end < 0) return std::nullopt;
            literal(QStringView(format).mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // the long and short date and the time of the territory (AMERICA)
        static const std::pair<const char16_t*, const char*> territory[] = {
            {u"DL", "fmDay, Month fmDD, YYYY"}, {u"DS", "fmMM/DD/YYYY"}, {u"TS", "HH:MI:SS AM"}};
        bool expanded = false;
        for (const auto& [name, model] : territory)
            if (modifierAt(format, i, name)) {
                const auto more = datePieces(QString::fromLatin1(model));
                out.insert(out.end(), more->begin(), more->end());
                i += 2;
                expanded = true;
                break;
            }
        if (expanded) continue;
        const QStringView element = elementAt(format, i);
        if (element.isEmpty()) {
            if (format[i].isLetterOrNumber()) return std::nullopt;
            literal(QStringView(format).mid(i++, 1));
            continue;
        }
        DatePiece piece{{}, dateElementOf(element), format.mid(i, element.size()), fm};
        i += element.size();
        if (modifierAt(format, i, u"SPTH") || modifierAt(format, i, u"THSP")) {
            piece.spelling = Spelling::SpTh;
            i += 4;
        } else if (modifierAt(format, i, u"SP")) {
            piece.spelling = Spelling::Sp;
            i += 2;
        } else if (modifierAt(format, i, u"TH")) {
            piece.spelling = Spelling::Th;
            piece.lowerSuffix = format[i].isLower();
            i += 2;
        }
        out.push_back(std::move(piece));
    }
    return out;
}

// The model this thread read last by readModel: a column of dates is
// written or read by one model, read once.
template <class Model, Model (*readModel)(const QString&)>
const Model& lastRead(const QString& format)
{
    thread_local QString lastFormat;
    thread_local Model last;
    thread_local bool read = false;
    if (!read || format != lastFormat) {
        last = readModel(format);
        lastFormat = format;
        read = true;
    }
    return last;
}

// v in decimal, padded with zeros on the left to width.
void appendNumber(QString& out, long long v, int width = 0)
{
    char16_t text[24];
    int n = 0;
    const bool negative = v < 0;
    unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        text[n++] = static_cast<char16_t>(u'0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative) text[n++] = u'-';
    while (n < width) text[n++] = u'0';
    std::reverse(text, text + n);
    out.append(reinterpret_cast<const QChar*>(text), n);
}

// A number element as the piece writes it: digits (padded to width unless
// FM) with an ordinal suffix, or in words.
void appendElementNumber(QString& out, const DatePiece& p, long long v, int width)
{
    switch (p.spelling) {
    case Spelling::Digits: return appendNumber(out, v, p.fm ? 0 : width);
    case Spelling::Th:
        appendNumber(out, v, p.fm ? 0 : width);
        out += p.lowerSuffix ? QString::fromLatin1(ordinalSuffix(v)).toLower() : QString::fromLatin1(ordinalSuffix(v));
        return;
    case Spelling::Sp: out += cased(spelled(v < 0 ? -v : v), p.written); return;
    case Spelling::SpTh: out += cased(ordinal(spelled(v < 0 ? -v : v)), p.written); return;
    }
}

}  // namespace

std::optional<QString> formatDate(const QDateTime& dt, const QString& format)
{
    const std::optional<std::vector<DatePiece>>& pieces = lastRead<std::optional<std::vector<DatePiece>>, datePieces>(format);
    if (!pieces) return std::nullopt;
    QString out;
    out.reserve(format.size() + 16);
    const QDate d = dt.date();
    const QTime t = dt.time();
    for (const DatePiece& p : *pieces) {
        if (!p.element) {
            out += p.literal;
            continue;
        }
        auto number = [&](long long v, int width) { appendElementNumber(out, p, v, width); };
        auto word = [&](const QString& w, int width) { out += p.fm ? cased(w, p.written) : cased(w, p.written).leftJustified(width); };
        switch (*p.element) {
        case DateElement::Year4: number(d.year(), 4); break;
        case DateElement::Year3: number(d.year() % 1000, 3); break;
        case DateElement::Year2: number(d.year() % 100, 2); break;
        case DateElement::Year1: number(d.year() % 10, 1); break;
        case DateElement::IsoYear4: number(isoYear(d), 4); break;
        case DateElement::IsoYear3: number(isoYear(d) % 1000, 3); break;
        case DateElement::IsoYear2: number(isoYear(d) % 100, 2); break;
        case DateElement::IsoYear1: number(isoYear(d) % 10, 1); break;
        case DateElement::YearSpelled: out += cased(spelledYear(std::abs(d.year())), p.written); break;
        case DateElement::Century: number(century(d.year()), 2); break;
        case DateElement::Quarter: number((d.month() - 1) / 3 + 1, 1); break;
        case DateElement::Month: number(d.month(), 2); break;
        case DateElement::MonthName: word(QLatin1String(monthNames[d.month() - 1]), 9); break;
        case DateElement::MonthAbbr: out += cased(QLatin1String(monthNames[d.month() - 1]).left(3), p.written); break;
        case DateElement::RomanMonth: word(roman(d.month()), 4); break;
        case DateElement::WeekOfYear: number((d.dayOfYear() - 1) / 7 + 1, 2); break;
        case DateElement::IsoWeek: number(d.weekNumber(), 2); break;
        case DateElement::WeekOfMonth: number((d.day() - 1) / 7 + 1, 1); break;
        case DateElement::DayOfYear: number(d.dayOfYear(), 3); break;
        case DateElement::DayOfMonth: number(d.day(), 2); break;
        case DateElement::DayOfWeek: number(d.dayOfWeek() % 7 + 1, 1); break;
        case DateElement::DayName: word(QLatin1String(dayNames[d.dayOfWeek() % 7]), 9); break;
        case DateElement::DayAbbr: out += cased(QLatin1String(dayNames[d.dayOfWeek() % 7]).left(3), p.written); break;
        case DateElement::Hour24: number(t.hour(), 2); break;
        case DateElement::Hour12: number(t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2); break;
        case DateElement::Minute: number(t.minute(), 2); break;
        case DateElement::Second: number(t.second(), 2); break;
        case DateElement::SecondOfDay: number(t.msecsSinceStartOfDay() / 1000, 5); break;
        case DateElement::Meridian: out += cased(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"), p.written); break;
        case DateElement::MeridianDots:
            out += cased(t.hour() < 12 ? QStringLiteral("A.M.") : QStringLiteral("P.M."), p.written);
            break;
        case DateElement::Era: out += cased(d.year() > 0 ? QStringLiteral("AD") : QStringLiteral("BC"), p.written); break;
        case DateElement::EraDots: out += cased(d.year() > 0 ? QStringLiteral("A.D.") : QStringLiteral("B.C."), p.written); break;
        case DateElement::Julian: number(d.toJulianDay(), 7); break;
        }
    }
    return out;
}

namespace {

// One step of reading text by a format model: an element, a quoted literal
// the text must hold, or a separator the text may hold.
struct ReadStep {
    enum class Kind { Element, Quoted, Separator };
    Kind kind = Kind::Separator;
    QStringView element;  // upper case, from dateElements()
    QString literal;      // Quoted: in upper case
    qsizetype literalSize = 0;
    int width = 0;        // the most digits a numeric element reads
};

struct ReadModel {
    std::vector<ReadStep> steps;
    bool upperText = false;   // a step compares the text in upper case
};

ReadModel readModel(const QString& format)
{
    ReadModel model;
    for (qsizetype i = 0; i < format.size();) {
        if (modifierAt(format, i, u"FM") || modifierAt(format, i, u"FX")) { i += 2; continue; }
        const QStringView element = elementAt(format, i);
        ReadStep step;
        if (element.isEmpty()) {
            if (format[i] == u'"') {
                const qsizetype end = format.indexOf(u'"', i + 1);
                const QString lit = format.mid(i + 1, end - i - 1);
                step.kind = ReadStep::Kind::Quoted;
                step.literal = lit.toUpper();
                step.literalSize = lit.size();
                model.upperText = true;
                i = end < 0 ? format.size() : end + 1;
            } else {
                ++i;
            }
            model.steps.push_back(std::move(step));
            continue;
        }
        i += element.size();
        step.kind = ReadStep::Kind::Element;
        step.element = element;
        const int width = element == u"YYYY" || element == u"RRRR" || element == u"SYYYY" ? 4
                          : element == u"DDD" || element == u"YYY" ? 3 : element == u"J" ? 7 : element == u"SSSSS" ? 5
                          : element.size() == 1 ? 1 : 2;
        step.width = element == u"RR" || element == u"YY" ? 4 : width;
        // month names and numerals, meridians and eras are read in upper case
        static const QStringList named = {"MONTH", "MON", "RM", "AM", "PM", "A.M.", "P.M.", "AD", "BC", "A.D.", "B.C."};
        if (named.contains(element)) model.upperText = true;
        model.steps.push_back(std::move(step));
    }
    return model;
}

}  // namespace

// Reads text by a date format model; an Oracle error code on failure.
std::variant<QDateTime, int> parseDate(const QString& text, const QString& format)
{
    const ReadModel& model = lastRead<ReadModel, readModel>(format);
    // The clock is read only when the model leaves the year or month out.
    std::optional<QDate> todayRead;
    auto today = [&] {
        if (!todayRead) todayRead = sirol::clock().now().date();
        return *todayRead;
    };
    std::optional<int> year, month;
    int day = 1, hour = 0, minute = 0, second = 0, dayOfYear = 0, seconds = -1;
    long long julian = 0;
    bool pm = false, twelve = false, bc = false;
    qsizetype at = 0;
    auto skipBlanks = [&] { while (at < text.size() && text[at].isSpace()) ++at; };
    auto digits = [&](int most) -> std::optional<int> {
        skipBlanks();
        qsizetype end = at;
        while (end < text.size() && end - at < most && text[end].isDigit()) ++end;
        if (end == at) return std::nullopt;
        const int v = QStringView(text).mid(at, end - at).toInt();
        at = end;
        return v;
    };
    const QString upper = model.upperText ? text.toUpper() : QString();
    const auto upperAt = [&] { return QStringView(upper).mid(at); };
    for (const ReadStep& step : model.steps) {
        if (step.kind == ReadStep::Kind::Quoted) {
            if (!upperAt().startsWith(step.literal)) return 1861;
            at += step.literalSize;
            continue;
        }
        if (step.kind == ReadStep::Kind::Separator) {
            skipBlanks();
            if (at < text.size() && !text[at].isLetterOrNumber()) ++at;
            continue;
        }
        const QStringView element = step.element;
        if (outputOnly(element)) return 1820;
        if (element == u"MONTH" || element == u"MON") {
            skipBlanks();
            int found = -1;
            for (int m = 0; m < 12 && found < 0; ++m) {
                const QLatin1String full(monthNames[m]);
                if (upperAt().startsWith(full)) { found = m; at += full.size(); }
                else if (upperAt().startsWith(full.left(3))) { found = m; at += 3; }
            }
            if (found < 0) return 1843;
            month = found + 1;
            continue;
        }
        if (element == u"RM") {
            skipBlanks();
            int found = -1;
            qsizetype longest = 0;
            for (int m = 1; m <= 12; ++m) {  // the longest numeral that fits: VIII rather than VII
                const QString r = roman(m);
                if (r.size() > longest && upperAt().startsWith(r)) { found = m; longest = r.size(); }
            }
            if (found < 0) return 1843;
            month = found;
            at += longest;
            continue;
        }
        if (element == u"DAY" || element == u"DY") {
            skipBlanks();
            while (at < text.size() && text[at].isLetter()) ++at;
            continue;
        }
        if (element == u"AM" || element == u"PM" || element == u"A.M." || element == u"P.M.") {
            skipBlanks();
            pm = upperAt().startsWith(u'P');
            at += element.size();
            continue;
        }
        if (element == u"AD" || element == u"BC" || element == u"A.D." || element == u"B.C.") {
            skipBlanks();
            bc = upperAt().startsWith(u'B');
            at += element.size();
            continue;
        }
        const std::optional<int> v = digits(step.width);
        if (!v) return 1858;
        if (element == u"YYYY" || element == u"SYYYY") year = *v;
        else if (element == u"RRRR" || element == u"RR") year = *v >= 100 ? *v : (*v < 50 ? 2000 + *v : 1900 + *v);
        else if (element == u"YY") year = *v >= 100 ? *v : today().year() / 100 * 100 + *v;
        else if (element == u"YYY") year = today().year() / 1000 * 1000 + *v;
        else if (element == u"Y") year = today().year() / 10 * 10 + *v;
        else if (element == u"MM") { if (*v < 1 || *v > 12) return 1843; month = *v; }
        else if (element == u"DD") day = *v;
        else if (element == u"DDD") { if (*v < 1 || *v > 366) return 1848; dayOfYear = *v; }
        else if (element == u"D") { if (*v < 1 || *v > 7) return 1846; }
        else if (element == u"J") { if (*v < 1) return 1854; julian = *v; }
        else if (element == u"HH24") { if (*v > 23) return 1850; hour = *v; }
        else if (element == u"HH" || element == u"HH12") { if (*v < 1 || *v > 12) return 1849; hour = *v; twelve = true; }
        else if (element == u"MI") { if (*v > 59) return 1851; minute = *v; }
        else if (element == u"SS") { if (*v > 59) return 1852; second = *v; }
        else if (element == u"SSSSS") { if (*v > 86399) return 1853; seconds = *v; }
    }
    skipBlanks();
    if (at < text.size()) return 1830;
    if (twelve) hour = hour % 12 + (pm ? 12 : 0);
    if (seconds >= 0) {
        hour = seconds / 3600;
        minute = seconds / 60 % 60;
        second = seconds % 60;
    }
    if (julian) return wallClock(QDate::fromJulianDay(julian), QTime(hour, minute, second));
    const int y = (year ? *year : today().year()) * (bc ? -1 : 1);
    if (dayOfYear) {
        const QDate d = QDate(y, 1, 1).addDays(dayOfYear - 1);
        if (d.year() != y) return 1848;
        return wallClock(d, QTime(hour, minute, second));
    }
    const int m = month ? *month : today().month();
    const QDate d(y, m, 1);
    if (day < 1 || day > d.daysInMonth()) return 1847;
    return wallClock(QDate(y, m, day), QTime(hour, minute, second));
}

const char* dateError(int code)
{
    switch (code) {
    case 1820: return "format code cannot appear in date input format";
    case 1843: return "not a valid month";
    case 1846: return "not a valid day of the week";
    case 1847: return "day of month must be between 1 and last day of month";
    case 1848: return "day of year must be between 1 and 365 (366 for leap year)";
    case 1849: return "hour must be between 1 and 12";
    case 1850: return "hour must be between 0 and 23";
    case 1851: return "minutes must be between 0 and 59";
    case 1852: return "seconds must be between 0 and 59";
    case 1853: return "seconds in day must be between 0 and 86399";
    case 1854: return "julian date must be between 1 and 5373484";
    case 1858: return "a non-numeric character was found where a numeric was expected";
    case 1830: return "date format picture ends before converting entire input string";
    default: return "literal does not match format string";
    }
}

std::optional<QDateTime> dateUnit(const QDateTime& dt, const QString& unit, bool round)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QString u = unit.trimmed().toUpper();
    auto at = [](const QDate& day) { return wallClock(day, QTime(0, 0)); };
    // A week-long unit from its first day: rounded up from half a week on.
    auto week = [&](const QDate& start) { return at(round && at(start).secsTo(dt) >= 7 * 86400 / 2 ? start.addDays(7) : start); };
    if (u == u"SYYYY" || u == u"YYYY" || u == u"YEAR" || u == u"SYEAR" || u == u"YYY" || u == u"YY" || u == u"Y")
        return at(QDate(d.year() + (round && d.month() >= 7 ? 1 : 0), 1, 1));
    if (u == u"IYYY" || u == u"IYY" || u == u"IY" || u == u"I") {
        const int year = isoYear(d) + (round && d.month() >= 7 && isoYear(d) == d.year() ? 1 : 0);
        const QDate fourth(year, 1, 4);  // the first ISO week holds January 4
        return at(fourth.addDays(1 - fourth.dayOfWeek()));
    }
    if (u == u"CC" || u == u"SCC") {
        const int first = (century(d.year()) - 1) * 100 + 1;
        return at(QDate(first + (round && d.year() >= first + 50 ? 100 : 0), 1, 1));
    }
    if (u == u"Q") {
        const int first = (d.month() - 1) / 3 * 3 + 1;
        const QDate start(d.year(), first, 1);
        return at(round && (d.month() - first > 1 || (d.month() - first == 1 && d.day() >= 16)) ? start.addMonths(3) : start);
    }
    if (u == u"MM" || u == u"MON" || u == u"MONTH" || u == u"RM")
        return at(QDate(d.year(), d.month(), 1).addMonths(round && d.day() >= 16 ? 1 : 0));
    if (u == u"WW") return week(d.addDays(-((d.dayOfYear() - 1) % 7)));
    if (u == u"IW") return week(d.addDays(1 - d.dayOfWeek()));
    if (u == u"W") return week(d.addDays(-((d.day() - 1) % 7)));
    if (u == u"D" || u == u"DY" || u == u"DAY") return week(d.addDays(-(d.dayOfWeek() % 7)));
    if (u == u"DDD" || u == u"DD" || u == u"J") return at(round && t.hour() >= 12 ? d.addDays(1) : d);
    if (u == u"HH" || u == u"HH24" || u == u"HH12") return wallClock(d, QTime(t.hour(), 0)).addSecs(round && t.minute() >= 30 ? 3600 : 0);
    if (u == u"MI") return wallClock(d, QTime(t.hour(), t.minute())).addSecs(round && t.second() >= 30 ? 60 : 0);
    return std::nullopt;
}

}  // namespace sirol::sim
