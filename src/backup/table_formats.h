#pragma once

// The pieces of the two table formats, SQL script and sam file: column type
// tags, the value forms of the INSERT lines, the runner's statement, the
// field separator, splitting and joining fields, the count boxes and the
// commit and feedback rules.

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace sirol::backup {

enum class Tag { Char, Number, Date };
// "DATE" and, where numbers are told apart, "NUMBER", compared exactly.
Tag classify(const QString& dataType, bool numbersApart);

inline const QString kScriptDateMask = QStringLiteral("MM/DD/YYYY HH24:MI:SS");
inline const QString kSamDateMask = QStringLiteral("YYYYMMDDHH24MISS");

// "TO_CHAR(name,'mask')" for a date column, else the name; names quoted where not plain.
QString selectItem(const QString& name, Tag tag, const QString& mask);
// "SELECT items FROM schema.table[ WHERE filter]".
QString rowQuery(const QStringList& items, const QString& schema, const QString& table, const QString& filter);

// A value of an INSERT line: NULL, the number unquoted, TO_DATE('…', 'mask'),
// or a quoted text with its quotes doubled and its line breaks as CHR(13)
// and CHR(10), so that the statement stays on one line.
QString scriptValue(const std::optional<QString>& value, Tag tag);
// "INSERT INTO [schema.]table[ (columns)] VALUES (values);".
QString scriptLine(const QString& schemaOrEmpty, const QString& table, const QStringList& columnsOrEmpty,
                   const QStringList& values);
// The statement of a script line: the one ";" that ends it removed.
QString runnerStatement(const QString& line);

// "semicolon {;}" -> ";", "comma {,}" -> ",", "colon {:}" -> ":", any other text itself.
QString separatorOf(const QString& comboText);
// Occurrences taken from the left, not overlapping; an empty separator gives one field.
QStringList splitFields(const QString& line, const QString& separator);

// A count box's number; nullopt for an empty box, a non-digit or an overflow.
std::optional<long long> parseCount(const QString& text);
// Row n (from 1): a COMMIT after it; a feedback dot after it.
bool commitDue(long long n, long long every);
bool feedbackDue(long long n, long long every);

}  // namespace sirol::backup
