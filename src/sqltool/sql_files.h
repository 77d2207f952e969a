#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sirol::sqltool {

inline constexpr char kSqlFilter[] = "SQL File (*.sql)|*.sql|모든파일(*.*)|*.*";
inline constexpr char kResultFilter[] = "SQL File (*.txt)|*.txt|모든파일(*.*)|*.*";
QString file_preset(int tab);  // "SQL 3" for the third tab (index 2)

// An SQL file: the editor's text with CR LF line ends, then one CR LF.
QByteArray sql_file_bytes(const QString& editorText);
// Back into an editor: lines end at CR LF or a lone CR (a lone LF stays in
// its line); each line comes back followed by one LF.
QString sql_text_from_file(const QByteArray& bytes);

// A result file: one line per data row, the cells joined by ";", CR LF.
QByteArray result_file_bytes(const QList<QStringList>& rows);

// Writes the whole file through a temporary one, so a failed write keeps
// the old file. Throws sirol::Error with a description.
void write_file_bytes(const QString& path, const QByteArray& bytes);
// Throws sirol::Error when the file cannot be read.
QByteArray read_file_bytes(const QString& path);

}  // namespace sirol::sqltool
