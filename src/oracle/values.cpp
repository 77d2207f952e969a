#include "oracle/values.h"

#include <algorithm>

namespace sirol::oracle {

db::Value numberValue(QByteArrayView text)
{
    QString s = QString::fromLatin1(text.trimmed());
    if (s.startsWith(u'.')) s.prepend(u'0');
    else if (s.startsWith(QLatin1String("-."))) s.insert(1, u'0');
    return db::Value::number(s);
}

OCIDate toOciDate(const QDateTime& dt) { return toOciDate(dt.date(), dt.time()); }

OCIDate toOciDate(QDate d, QTime t)
{
    OCIDate out{};
    out.OCIDateYYYY = static_cast<sb2>(d.year());
    out.OCIDateMM = static_cast<ub1>(d.month());
    out.OCIDateDD = static_cast<ub1>(d.day());
    out.OCIDateTime.OCITimeHH = static_cast<ub1>(t.hour());
    out.OCIDateTime.OCITimeMI = static_cast<ub1>(t.minute());
    out.OCIDateTime.OCITimeSS = static_cast<ub1>(t.second());
    return out;
}

QDateTime fromOciDate(const OCIDate& d)
{
    return QDateTime(QDate(d.OCIDateYYYY, d.OCIDateMM, d.OCIDateDD),
                     QTime(d.OCIDateTime.OCITimeHH, d.OCIDateTime.OCITimeMI, d.OCIDateTime.OCITimeSS));
}

db::Value dateValue(const OCIDate& d)
{
    return db::Value::date(QDate(d.OCIDateYYYY, d.OCIDateMM, d.OCIDateDD),
                           QTime(d.OCIDateTime.OCITimeHH, d.OCIDateTime.OCITimeMI, d.OCIDateTime.OCITimeSS));
}

QString utf8Prefix(const char* data, qsizetype size)
{
    qsizetype end = size;
    // Step back over continuation bytes to the last lead byte; drop it when
    // its sequence is not complete.
    qsizetype k = end;
    while (k > 0 && (static_cast<unsigned char>(data[k - 1]) & 0xC0) == 0x80 && end - k < 3) --k;
    if (k > 0) {
        const auto lead = static_cast<unsigned char>(data[k - 1]);
        const qsizetype need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (end - (k - 1) < need) end = k - 1;
    }
    return QString::fromUtf8(data, end);
}

bool isConnectionLost(int oraCode)
{
    // The sessions a server has ended and the connections that are gone, as
    // the client reports them; ODPI-C's list, with the codes of an instance
    // going down or away and of a failed break.
    static constexpr int lost[] = {22,   28,   31,   45,   378,  602,   603,   609,   1012,  1033,  1034,  1041,
                                   1043, 1089, 1092, 2396, 3113, 3114,  3122,  3135,  12152, 12153, 12537, 12547,
                                   12570, 12571, 12583, 27146, 28511, 56600};
    return std::find(std::begin(lost), std::end(lost), oraCode) != std::end(lost);
}

}  // namespace sirol::oracle
