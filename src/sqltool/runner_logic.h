#pragma once

#include <cstdint>
#include <optional>

#include <QString>

namespace sirol::sqltool {

struct Classification {
    bool is_query = false;        // its rows go to the result grid
    bool is_data_change = false;  // it opens the tab's transaction first
};

// A query holds "SELECT " and no "INSERT " (upper-cased, anywhere in the
// text). Run as a statement, a text is a data change when it holds UPDATE,
// INSERT or DELETE followed by any white space anywhere; run as a query,
// only when it begins with UPDATE, INSERT, DELETE or MERGE after white
// space, comments and opening parentheses, so a query that merely mentions
// the word (an alias, a literal, a comment) begins no transaction.
Classification classify(const QString& text);

// The first word of the text, upper-cased, after white space, "--" and
// "/* */" comments and opening parentheses; empty when none follows.
QString leading_word(const QString& text);

// Result grid column widths in twips: the row-number column; a column whose
// name is shorter than kLongNameLength gets kShortNameColumnWidth, a longer
// one kTwipsPerNameChar for each character of its name.
inline constexpr int kNumberColumnWidth = 400;
inline constexpr int kShortNameColumnWidth = 1300;
inline constexpr int kLongNameLength = 7;
inline constexpr int kTwipsPerNameChar = 130;
int column_width_twips(const QString& fieldName);

// "Result Data [ 1.24 sec ]" for 1235 ms; the seconds round half to even at
// two decimals and drop trailing zeros.
QString run_seconds_text(std::int64_t ms, const QString& decimalPoint = QStringLiteral("."));
QString run_caption(std::int64_t ms, const QString& decimalPoint = QStringLiteral("."));

// The row limit as a whole number of 0 or more; nothing for any other text.
std::optional<int> parse_row_limit(const QString& text);

}  // namespace sirol::sqltool
