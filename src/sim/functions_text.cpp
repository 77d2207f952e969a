// Oracle's character functions SQLite lacks or spells otherwise: LPAD, RPAD,
// CONCAT, REPLACE, TRANSLATE, CHR, the NLS_ forms, GREATEST, LEAST, VSIZE,
// ASCIISTR, UNISTR, SUBSTRB, DBMS_LOB.SUBSTR and LISTAGG.
#include <algorithm>
#include <cmath>
#include <vector>

#include <QStringList>

#include <sqlite3.h>

#include "sim/function_support.h"
#include "sim/functions.h"

namespace sirol::sim {

namespace {

long long wholeOf(sqlite3_value* v) { return static_cast<long long>(std::trunc(sqlite3_value_double(v))); }

// LPAD / RPAD (text, n [, pad]): cut or padded to n characters.
void pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]);
    const long long n = wholeOf(argv[1]);
    const QString fill = argc > 2 ? textOf(argv[2]) : QStringLiteral(" ");
    if (n <= 0 || fill.isEmpty()) return sqlite3_result_null(ctx);
    if (n > 32767) return resultError(ctx, 1428, "argument is out of range");
    if (s.size() >= n) return resultText(ctx, s.left(n));
    QString padding;
    while (padding.size() < n - s.size()) padding += fill;
    padding.truncate(n - s.size());
    resultText(ctx, left ? padding + s : s + padding);
}

void fnLpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { pad(ctx, argc, argv, true); }
void fnRpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { pad(ctx, argc, argv, false); }

void fnConcat(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) && isNull(argv[1])) return sqlite3_result_null(ctx);
    resultText(ctx, textOf(argv[0]) + textOf(argv[1]));
}

// REPLACE (text, search [, replacement]): without a replacement the search text is removed.
void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    QString s = textOf(argv[0]);
    const QString search = textOf(argv[1]);
    if (search.isEmpty()) return resultText(ctx, s);
    resultText(ctx, s.replace(search, argc > 2 ? textOf(argv[2]) : QString()));
}

void fnTranslate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]), from = textOf(argv[1]), to = textOf(argv[2]);
    QString out;
    for (QChar c : s) {
        const qsizetype at = from.indexOf(c);
        if (at < 0) out += c;
        else if (at < to.size()) out += to[at];
    }
    resultText(ctx, out);
}

void fnChr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const long long code = wholeOf(argv[0]);
    if (code < 0 || code > 0x10FFFF) return resultError(ctx, 1428, "argument is out of range");
    const char32_t c = static_cast<char32_t>(code);
    resultText(ctx, QString::fromUcs4(&c, 1));
}

bool dutch(int argc, sqlite3_value** argv)
{
    return argc > 1 && textOf(argv[1]).toUpper().remove(u' ').contains(QStringLiteral("NLS_SORT=XDUTCH"));
}

// NLS_INITCAP: INITCAP, with the Dutch rule that "ij" begins a word as one letter.
void fnNlsInitcap(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    QString s = textOf(argv[0]).toLower();
    const bool ij = dutch(argc, argv);
    bool start = true;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (start && s[i].isLetter()) {
            s[i] = s[i].toUpper();
            if (ij && s[i] == u'I' && i + 1 < s.size() && s[i + 1] == u'j') s[++i] = u'J';
        }
        start = !s[i].isLetterOrNumber();
    }
    resultText(ctx, s);
}

void fnNlsUpper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    resultText(ctx, textOf(argv[0]).toUpper());  // Qt's full mapping: große -> GROSSE
}

void fnNlsLower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    resultText(ctx, textOf(argv[0]).toLower());
}

// NLSSORT: a key that sorts as the text does.
void fnNlsSort(sqlite3_context* ctx, int, sqlite3_value** argv) { sqlite3_result_value(ctx, argv[0]); }

// Oracle's comparison for GREATEST and LEAST: the first argument decides
// whether the values compare as numbers or as texts.
int compareValues(sqlite3_value* a, sqlite3_value* b, bool numbers)
{
    if (numbers) {
        const double x = sqlite3_value_double(a), y = sqlite3_value_double(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return textOf(a).compare(textOf(b));
}

void extreme(sqlite3_context* ctx, int argc, sqlite3_value** argv, int sign)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const bool numbers = isNumeric(argv[0]);
    if (numbers)
        for (int i = 1; i < argc; ++i) {
            if (isNumeric(argv[i])) continue;
            bool ok = false;
            textOf(argv[i]).trimmed().toDouble(&ok);
            if (!ok) return resultError(ctx, 1722, "invalid number");
        }
    int best = 0;
    for (int i = 1; i < argc; ++i)
        if (compareValues(argv[i], argv[best], numbers) * sign > 0) best = i;
    if (numbers && !isNumeric(argv[best])) {
        sqlite3_result_double(ctx, textOf(argv[best]).trimmed().toDouble());
        return;
    }
    if (!numbers && isNumeric(argv[best])) return resultText(ctx, textOf(argv[best]));
    sqlite3_result_value(ctx, argv[best]);
}

void fnGreatest(sqlite3_context* ctx, int argc, sqlite3_value** argv) { extreme(ctx, argc, argv, 1); }
void fnLeast(sqlite3_context* ctx, int argc, sqlite3_value** argv) { extreme(ctx, argc, argv, -1); }

void fnVsize(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, textOf(argv[0]).toUtf8().size());
}

void fnAsciistr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    QString out;
    for (QChar c : textOf(argv[0])) {
        if (c == u'\\') out += QStringLiteral("\\005C");
        else if (c.unicode() < 128) out += c;
        else out += u'\\' + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
    }
    resultText(ctx, out);
}

void fnUnistr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]);
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'\\') {
            out += s[i];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == u'\\') {
            out += u'\\';
            ++i;
            continue;
        }
        bool ok = false;
        const ushort code = s.mid(i + 1, 4).toUShort(&ok, 16);
        if (!ok || s.mid(i + 1, 4).size() < 4) return resultError(ctx, 30186, "'\\' must be followed by four hexdecimal characters or another '\\'");
        out += QChar(code);
        i += 4;
    }
    resultText(ctx, out);
}

// SUBSTRB (text, position [, length]) in bytes of the database character set (UTF-8).
void fnSubstrb(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QByteArray s = textOf(argv[0]).toUtf8();
    long long pos = wholeOf(argv[1]);
    if (pos == 0) pos = 1;
    const long long start = pos > 0 ? pos - 1 : s.size() + pos;
    if (start < 0 || start >= s.size()) return sqlite3_result_null(ctx);
    long long len = s.size() - start;
    if (argc == 3) len = std::min(len, wholeOf(argv[2]));
    if (len < 1) return sqlite3_result_null(ctx);
    QByteArray part = s.mid(start, len);
    // each byte of a character cut in two becomes a blank, as Oracle pads it
    auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    for (qsizetype i = 0; i < part.size() && continuation(part[i]); ++i) part[i] = ' ';
    qsizetype lead = part.size();
    while (lead > 0 && continuation(part[lead - 1])) --lead;
    if (lead > 0 && static_cast<unsigned char>(part[lead - 1]) >= 0xC0) {
        const unsigned char first = static_cast<unsigned char>(part[lead - 1]);
        const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
        if (part.size() - (lead - 1) < length)
            for (qsizetype i = lead - 1; i < part.size(); ++i) part[i] = ' ';
    }
    resultText(ctx, QString::fromUtf8(part));
}

// DBMS_LOB.SUBSTR (lob, amount = 32767, offset = 1)
void fnLobSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]);
    const long long amount = argc > 1 ? wholeOf(argv[1]) : 32767;
    const long long offset = argc > 2 ? wholeOf(argv[2]) : 1;
    if (amount < 1 || amount > 32767 || offset < 1) return sqlite3_result_null(ctx);
    resultText(ctx, s.mid(offset - 1, amount));
}

// DBMS_LOB.GETLENGTH (lob)
void fnLobLength(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, textOf(argv[0]).size());
}

// DBMS_LOB.INSTR (lob, pattern, offset = 1, nth = 1)
void fnLobInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString s = textOf(argv[0]), pattern = textOf(argv[1]);
    qsizetype from = argc > 2 ? wholeOf(argv[2]) - 1 : 0;
    long long nth = argc > 3 ? wholeOf(argv[3]) : 1;
    if (from < 0 || nth < 1) return sqlite3_result_null(ctx);
    qsizetype at = -1;
    while (nth-- > 0) {
        at = s.indexOf(pattern, from);
        if (at < 0) break;
        from = at + 1;
    }
    sqlite3_result_int64(ctx, at + 1);
}

// ORA_LISTAGG (value, separator, ['ASC' | 'DESC', key]...): LISTAGG ...
// WITHIN GROUP (ORDER BY keys), the values joined in the keys' order.
struct ListItem {
    std::vector<std::pair<bool, QString>> keys;  // null, text; numbers compare as numbers
    std::vector<double> numbers;
    QString value;
};

struct ListAgg {
    std::vector<ListItem> items;
    QString separator;
    std::vector<bool> descending;  // per key
};

void listStep(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto** state = static_cast<ListAgg**>(sqlite3_aggregate_context(ctx, sizeof(ListAgg*)));
    if (!state) return sqlite3_result_error_nomem(ctx);
    if (!*state) {
        *state = new ListAgg;
        (*state)->separator = argc > 1 ? textOf(argv[1]) : QString();
        for (int i = 2; i + 1 < argc; i += 2) (*state)->descending.push_back(textOf(argv[i]) == u"DESC");
    }
    if (isNull(argv[0])) return;
    ListItem item;
    item.value = textOf(argv[0]);
    for (int i = 3; i < argc; i += 2) {
        item.keys.emplace_back(isNull(argv[i]), textOf(argv[i]));
        item.numbers.push_back(isNumeric(argv[i]) ? sqlite3_value_double(argv[i]) : std::nan(""));
    }
    (*state)->items.push_back(std::move(item));
}

// Rows leave an analytic window in the order they came: the oldest listed value goes.
void listInverse(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto** state = static_cast<ListAgg**>(sqlite3_aggregate_context(ctx, 0));
    if (state && *state && !isNull(argv[0]) && !(*state)->items.empty()) (*state)->items.erase((*state)->items.begin());
}

void listValue(sqlite3_context* ctx)
{
    auto** state = static_cast<ListAgg**>(sqlite3_aggregate_context(ctx, 0));
    if (!state || !*state) return sqlite3_result_null(ctx);
    const ListAgg& agg = **state;
    std::vector<const ListItem*> items;
    for (const ListItem& item : agg.items) items.push_back(&item);
    // NULL keys last ascending and first descending, as Oracle sorts them
    std::stable_sort(items.begin(), items.end(), [&](const ListItem* a, const ListItem* b) {
        for (size_t k = 0; k < a->keys.size() && k < b->keys.size(); ++k) {
            const bool down = k < agg.descending.size() && agg.descending[k];
            if (a->keys[k].first != b->keys[k].first) return down ? a->keys[k].first : b->keys[k].first;
            if (a->keys[k].first) continue;
            int c = 0;
            if (!std::isnan(a->numbers[k]) && !std::isnan(b->numbers[k])) c = a->numbers[k] < b->numbers[k] ? -1 : a->numbers[k] > b->numbers[k];
            else c = a->keys[k].second.compare(b->keys[k].second);
            if (c != 0) return down ? c > 0 : c < 0;
        }
        return false;
    });
    QStringList values;
    for (const ListItem* item : items) values << item->value;
    resultText(ctx, values.join(agg.separator));
}

void listFinal(sqlite3_context* ctx)
{
    listValue(ctx);
    auto** state = static_cast<ListAgg**>(sqlite3_aggregate_context(ctx, 0));
    if (!state || !*state) return;
    delete *state;
    *state = nullptr;
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

void add(sqlite3* db, const char* name, int argc, Fn fn)
{
    sqlite3_create_function_v2(db, name, argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fn, nullptr, nullptr, nullptr);
}

}  // namespace

void registerTextFunctions(sqlite3* db)
{
    for (int n = 2; n <= 3; ++n) {
        add(db, "LPAD", n, fnLpad);
        add(db, "RPAD", n, fnRpad);
        add(db, "REPLACE", n, fnReplace);
        add(db, "SUBSTRB", n, fnSubstrb);
    }
    add(db, "CONCAT", 2, fnConcat);
    add(db, "TRANSLATE", 3, fnTranslate);
    add(db, "CHR", 1, fnChr);
    for (int n = 1; n <= 2; ++n) {
        add(db, "NLS_INITCAP", n, fnNlsInitcap);
        add(db, "NLS_UPPER", n, fnNlsUpper);
        add(db, "NLS_LOWER", n, fnNlsLower);
        add(db, "NLSSORT", n, fnNlsSort);
    }
    add(db, "GREATEST", -1, fnGreatest);
    add(db, "LEAST", -1, fnLeast);
    add(db, "VSIZE", 1, fnVsize);
    add(db, "ASCIISTR", 1, fnAsciistr);
    add(db, "UNISTR", 1, fnUnistr);
    for (int n = 1; n <= 3; ++n) add(db, "DBMS_LOB$SUBSTR", n, fnLobSubstr);
    add(db, "DBMS_LOB$GETLENGTH", 1, fnLobLength);
    sqlite3_create_window_function(db, "ORA_LISTAGG", -1, SQLITE_UTF8, nullptr, listStep, listFinal, listValue, listInverse, nullptr);
    for (int n = 2; n <= 4; ++n) add(db, "DBMS_LOB$INSTR", n, fnLobInstr);
}

}  // namespace sirol::sim
