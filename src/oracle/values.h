#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "common/db/value.h"
#include "oracle/oci_api.h"

namespace sirol::oracle {

// A NUMBER as the server writes it with '.' as the decimal character
// (".5", "-.25", "1.0E+125"), as exact decimal text.
db::Value numberValue(QByteArrayView text);

OCIDate toOciDate(const QDateTime& dt);
OCIDate toOciDate(QDate day, QTime time);
QDateTime fromOciDate(const OCIDate& d);
// A DATE as a value of its wall-clock parts: no time-zone lookup per value.
db::Value dateValue(const OCIDate& d);

// UTF-8 text that may have been cut inside a character: the incomplete tail
// is left out.
QString utf8Prefix(const char* data, qsizetype size);

// Server errors after which the session's connection is gone.
bool isConnectionLost(int oraCode);

}  // namespace sirol::oracle
