#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

// Text handling of the stand-in client library, written apart from the
// driver's so that the two do not share their mistakes.
namespace standin {

struct Scanned {
    QString simSql;          // placeholders written as "?" for the demo instance
    QStringList names;       // placeholder names in order of appearance, without ':'
    bool questionMark = false;  // a "?" outside literals and comments: ORA-00911 on a server
};

Scanned scan(const QString& sql);

// The server's statement type (OCI_ATTR_STMT_TYPE) from the first keyword.
unsigned short statementType(const QString& sql);

// A NUMBER as TO_CHAR writes it: no leading zero before the decimal
// character (".5"), plain digits up to 40 of them, else "1.5E+45".
QString oracleNumber(const QString& exact, QChar decimal);

// A DATE in the session's NLS_DATE_FORMAT; the formats the stand-in knows
// are 'YYYY-MM-DD HH24:MI:SS' and the default 'DD-MON-RR'.
QString oracleDate(const QDateTime& dt, const QString& format);
std::optional<QDateTime> parseOracleDate(const QString& text, const QString& format);

}  // namespace standin
