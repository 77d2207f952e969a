#pragma once

// The instance monitor's HTML report: one file per half pass of the sample
// ring (slots 0 to 49 after slot 49, slots 50 to 100 after slot 100) with a
// table per shown figure and its averages. The text is pure ASCII: the page
// declares euc-kr and every other character is a numeric reference.

#include <QChar>
#include <QDateTime>
#include <QString>

namespace sirol::monitor {

struct MonitorState;

// "yyMMdd_HHmmss.htm" from one clock reading.
QString reportFileName(const QDateTime& now);

// The whole file, every line ending in CR LF.
QString renderReport(const MonitorState& st, const QString& service, QChar decimal);

// Writes text into folder/name through a temporary file, so a failed write
// keeps the file that was there. Throws Error with the reason.
void writeReport(const QString& folder, const QString& name, const QString& text);

// Text for the page: & < > " ' as entities, and every character outside
// ASCII as a numeric character reference.
QString htmlText(const QString& s);

}  // namespace sirol::monitor
