#pragma once

// The parameters of the demo instance's export and import programs, in the
// syntax of the database's own utilities: KEYWORD=value or KEYWORD=(a,b) on
// the command line or in a PARFILE, the first bare word being USERID.

#include <map>
#include <optional>

#include <QString>
#include <QStringList>

namespace sirol::sim::utilities {

struct Params {
    std::map<QString, QString> values;  // upper-case keyword -> value as written (outer quotes removed)

    bool has(const QString& key) const { return values.count(key) > 0; }
    QString text(const QString& key, const QString& fallback = {}) const;
    // Y/N (also YES/NO, TRUE/FALSE); a parse error names the value.
    bool flag(const QString& key, bool fallback) const;
    // The items of "(A,b,\"Mixed\")": unquoted items upper-cased, quoted ones exact.
    QStringList names(const QString& key) const;
};

struct ParamError {
    QString message;  // the LRM- line
};

// keys: the keywords this program takes. Reads a PARFILE named on the command
// line. Throws ParamError.
Params parseParams(const QStringList& args, const QStringList& keys);

struct Logon {
    QString user, password, service;
};
Logon parseLogon(const QString& userid);

}  // namespace sirol::sim::utilities
