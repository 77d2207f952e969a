#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sirol::sqltool {

inline constexpr char kSqlFilter[] = "SQL File (*.sql)|*.sql|모든파일(*.*)|*.*";
inline constexpr char kResultFilter[] = "SQL File (*.txt)|*.txt|모든파일(*.*)|*.*";
QString file_preset(int tab);  // "SQL 3" for the third tab (index 2)

// Files of the earlier Windows program were written in the ANSI code page,
// which for Korean users is CP949; they are read and saved back in it.
inline constexpr char kUtf8[] = "UTF-8";
inline constexpr char kKoreanCodePage[] = "CP949";

// The encoding of an SQL file's bytes: UTF-8 when they are valid UTF-8,
// otherwise the Korean code page.
QByteArray sql_file_encoding(const QByteArray& bytes);

// An SQL file: the editor's text with CR LF line ends, then one CR LF, in the
// given encoding; in UTF-8 when that encoding cannot hold every character, so
// no text is ever lost on saving.
QByteArray sql_file_bytes(const QString& editorText, const QByteArray& encoding = kUtf8);
// Back into an editor, decoded as sql_file_encoding says: lines end at CR LF
// or a lone CR (a lone LF stays in its line); each line comes back followed
// by one LF.
QString sql_text_from_file(const QByteArray& bytes);

// A result file: one line per data row, the cells joined by ";", CR LF.
QByteArray result_file_bytes(const QList<QStringList>& rows);

// Writes the whole file through a temporary one, so a failed write keeps
// the old file. Throws sirol::Error with a description.
void write_file_bytes(const QString& path, const QByteArray& bytes);
// Throws sirol::Error when the file cannot be read or is not a regular file.
QByteArray read_file_bytes(const QString& path);

}  // namespace sirol::sqltool
