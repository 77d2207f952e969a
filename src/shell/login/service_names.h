#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace sirol {

// The net service names a tnsnames.ora text defines, in file order,
// duplicates kept: every name standing at parenthesis depth 0 before an "="
// ("A, B = ..." gives A and B), except the IFILE parameter. "#" starts a
// comment to the end of the line. Text that cannot be read (a stray
// parenthesis, a name without "=", a description left open) ends the
// reading; the names of the complete entries before it stay.
QStringList parseServiceNames(QStringView text);

// The same over a file (UTF-8); a file that cannot be read gives no names.
QStringList readServiceNames(const QString& filePath);

}  // namespace sirol
