// Oracle's regular expression functions: REGEXP_LIKE, REGEXP_SUBSTR,
// REGEXP_INSTR, REGEXP_REPLACE and REGEXP_COUNT. Oracle's patterns (POSIX ERE
// with Perl's class escapes and lazy quantifiers) are rewritten for
// QRegularExpression and compiled once per statement.
#include <cmath>
#include <memory>
#include <optional>
#include <variant>

#include <QRegularExpression>

#include <sqlite3.h>

#include "sim/function_support.h"
#include "sim/functions.h"

namespace sirol::sim {

namespace {

// An error of Oracle's pattern reader, by its code.
const char* regexpError(int code)
{
    switch (code) {
    case 12725: return "unmatched parentheses in regular expression";
    case 12726: return "unmatched bracket in regular expression";
    case 12727: return "invalid back reference in regular expression";
    case 12728: return "invalid range in regular expression";
    case 12729: return "invalid character class in regular expression";
    case 12730: return "invalid equivalence class in regular expression";
    case 12731: return "invalid collation class in regular expression";
    case 12732: return "invalid interval value in regular expression";
    default: return "regular expression internal error";
    }
}

QString literal(QChar c) { return c.isLetterOrNumber() || c == u'_' ? QString(c) : QStringLiteral("\\x{%1}").arg(c.unicode(), 0, 16); }

// The characters of an equivalence class [=c=]: those with c's base letter, accented or not.
QString equivalents(QChar c)
{
    auto base = [](QChar x) { return x.decompositionTag() == QChar::Canonical ? x.decomposition().front() : x; };
    const QChar letter = base(c);
    QString out = literal(letter);
    for (char16_t code = 0xC0; code <= 0x24F; ++code)
        if (const QChar x(code); x != letter && base(x) == letter) out += literal(x);
    return out;
}

// A bracket expression starting after its "[" at p[i]; i ends after its "]".
std::variant<QString, int> bracket(const QString& p, qsizetype& i)
{
    static const QStringList classes = {"alpha", "digit", "alnum", "lower", "upper", "space", "punct",
                                        "print", "graph", "cntrl", "xdigit", "blank"};
    QString out = QStringLiteral("[");
    if (i < p.size() && p[i] == u'^') { out += u'^'; ++i; }
    bool first = true;
    QChar previous;  // the last single character, which may start a range
    bool ranged = false;  // whether there is one
    while (true) {
        if (i >= p.size()) return 12726;
        const QChar c = p[i];
        if (c == u']' && !first) { ++i; break; }
        first = false;
        if (c == u'[' && i + 1 < p.size() && (p[i + 1] == u':' || p[i + 1] == u'=' || p[i + 1] == u'.')) {
            const QChar kind = p[i + 1];
            const qsizetype end = p.indexOf(QString(kind) + u']', i + 2);
            if (end < 0) return 12726;
            const QString inner = p.mid(i + 2, end - i - 2);
            i = end + 2;
            if (kind == u':') {
                if (!classes.contains(inner)) return 12729;
                out += QStringLiteral("[:%1:]").arg(inner);
                ranged = false;
            } else {
                if (inner.size() != 1) return kind == u'=' ? 12730 : 12731;
                out += kind == u'=' ? equivalents(inner[0]) : literal(inner[0]);
                previous = inner[0];
                ranged = kind == u'.';
            }
            continue;
        }
        if (c == u'-' && ranged && i + 1 < p.size() && p[i + 1] != u']') {
            QChar to = p[i + 1];
            i += 2;
            if (to == u'[' && i + 1 < p.size() && p[i] == u'.') {  // [.c.] as a range's end
                const qsizetype end = p.indexOf(QStringLiteral(".]"), i + 1);
                if (end != i + 2) return 12731;
                to = p[i + 1];
                i = end + 2;
            }
            if (to < previous) return 12728;
            out += u'-' + literal(to);
            ranged = false;
            continue;
        }
        out += literal(c);  // a backslash stands for itself here
        previous = c;
        ranged = true;
        ++i;
    }
    return out + u']';
}

// Oracle's pattern as QRegularExpression reads it; an Oracle error code when it is not valid.
std::variant<QString, int> toPcre(const QString& p, bool extended, bool multiline)
{
    QString out;
    int open = 0, groups = 0;
    bool repeatable = false;  // whether a quantifier has something to repeat
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        if (extended && c.isSpace()) { ++i; continue; }
        if (c == u'\\') {
            if (i + 1 >= p.size()) { out += QStringLiteral("\\\\"); ++i; repeatable = true; continue; }
            const QChar e = p[i + 1];
            i += 2;
            if (e >= u'1' && e <= u'9') {
                if (e.digitValue() > groups) return 12727;
                out += QStringLiteral("\\g{%1}").arg(e.digitValue());
            } else if (QStringLiteral("dDwWsS").contains(e)) {
                out += u'\\' + QString(e);
            } else if (QStringLiteral("AZz").contains(e)) {
                out += u'\\' + QString(e);
                repeatable = false;
                continue;
            } else {
                out += literal(e);  // a backslash before an ordinary character quotes it
            }
            repeatable = true;
            continue;
        }
        if (c == u'[') {
            ++i;
            const auto b = bracket(p, i);
            if (const int* code = std::get_if<int>(&b)) return *code;
            out += std::get<QString>(b);
            repeatable = true;
            continue;
        }
        if (c == u'*' || c == u'+' || c == u'?' || c == u'{') {
            QString quantifier(c);
            qsizetype next = i + 1;
            if (c == u'{') {
                static const QRegularExpression interval(QStringLiteral("\\G\\{(\\d+)(,(\\d*))?\\}"));
                const auto m = interval.match(p, i);
                if (!m.hasMatch()) {  // not an interval: the brace itself
                    out += literal(c);
                    repeatable = true;
                    ++i;
                    continue;
                }
                if (m.capturedLength(3) > 0 && m.captured(3).toInt() < m.captured(1).toInt()) return 12732;
                quantifier = m.captured(0);
                next = m.capturedEnd(0);
            }
            if (!repeatable) {  // nothing before it to repeat: the character itself
                out += literal(c);
                repeatable = true;
                ++i;
                continue;
            }
            if (next < p.size() && p[next] == u'?') { quantifier += u'?'; ++next; }
            out += quantifier;
            i = next;
            // a further quantifier repeats nothing new in Oracle; QRegularExpression would read it as possessive
            while (i < p.size() && (p[i] == u'*' || p[i] == u'+' || p[i] == u'?')) ++i;
            repeatable = false;
            continue;
        }
        ++i;
        if (c == u'(') {
            ++open;
            ++groups;
            out += u'(';
            repeatable = false;
        } else if (c == u')') {
            if (--open < 0) return 12725;
            out += u')';
            repeatable = true;
        } else if (c == u'|') {
            out += u'|';
            repeatable = false;
        } else if (c == u'^') {
            out += multiline ? QStringLiteral("^") : QStringLiteral("\\A");
            repeatable = false;
        } else if (c == u'$') {
            out += multiline ? QStringLiteral("(?=\\n|\\z)") : QStringLiteral("\\z");
            repeatable = false;
        } else if (c == u'.') {
            out += u'.';
            repeatable = true;
        } else {
            out += literal(c);
            repeatable = true;
        }
    }
    if (open != 0) return 12725;
    return out;
}

// A compiled pattern with the text and match parameter it came from.
struct Compiled {
    QString pattern, parameters;
    QRegularExpression re;
    int error = 0;
};

// The pattern of argument index with the match parameter of argument
// parameters (-1: none), compiled once while the arguments stay the same
// for the statement; handed to the engine to keep only when the call is done,
// as it may drop what it is given at once.
class Pattern {
public:
    Pattern(sqlite3_context* ctx, sqlite3_value** argv, int index, int parameters) : ctx_(ctx), index_(index)
    {
        isNull_ = isNull(argv[index]);
        if (isNull_) return;
        const QString text = textOf(argv[index]);
        const QString params = parameters >= 0 && !isNull(argv[parameters]) ? textOf(argv[parameters]) : QString();
        kept_ = static_cast<const Compiled*>(sqlite3_get_auxdata(ctx, index));
        if (!kept_ || kept_->pattern != text || kept_->parameters != params) {
            made_ = compile(text, params);
            kept_ = made_.get();
        }
        if (kept_->error) resultError(ctx, kept_->error, kept_->error == 1760 ? "illegal argument for function" : regexpError(kept_->error));
    }
    ~Pattern()
    {
        if (made_) sqlite3_set_auxdata(ctx_, index_, made_.release(), [](void* p) { delete static_cast<Compiled*>(p); });
    }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    bool isNullPattern() const { return isNull_; }
    // The compiled pattern; null when the pattern is NULL or an error was reported.
    const QRegularExpression* get() const { return kept_ && !kept_->error ? &kept_->re : nullptr; }

private:
    static std::unique_ptr<Compiled> compile(const QString& text, const QString& params)
    {
        auto made = std::make_unique<Compiled>(Compiled{text, params, {}, 0});
        bool insensitive = false, dotAll = false, multiline = false, extended = false;
        for (QChar m : params) {
            if (m == u'i') insensitive = true;
            else if (m == u'c') insensitive = false;
            else if (m == u'n') dotAll = true;
            else if (m == u'm') multiline = true;
            else if (m == u'x') extended = true;
            else made->error = 1760;
        }
        if (made->error) return made;
        const auto pcre = toPcre(text, extended, multiline);
        if (const int* code = std::get_if<int>(&pcre)) {
            made->error = *code;
            return made;
        }
        QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
        if (insensitive) options |= QRegularExpression::CaseInsensitiveOption;
        if (dotAll) options |= QRegularExpression::DotMatchesEverythingOption;
        if (multiline) options |= QRegularExpression::MultilineOption;
        made->re = QRegularExpression(std::get<QString>(pcre), options);
        if (!made->re.isValid()) made->error = 12722;
        return made;
    }

    sqlite3_context* ctx_;
    int index_;
    bool isNull_ = false;
    const Compiled* kept_ = nullptr;
    std::unique_ptr<Compiled> made_;
};

// A whole-number argument that must be at least least; ORA-01428 otherwise.
std::optional<long long> countArgument(sqlite3_context* ctx, int argc, sqlite3_value** argv, int index, long long fallback, long long least)
{
    if (index >= argc) return fallback;
    const double v = std::trunc(sqlite3_value_double(argv[index]));
    if (v < static_cast<double>(least) || v > 4e18) {
        const QByteArray m = QStringLiteral("ORA-01428: argument '%1' is out of range").arg(textOf(argv[index])).toUtf8();
        sqlite3_result_error(ctx, m.constData(), static_cast<int>(m.size()));
        return std::nullopt;
    }
    return static_cast<long long>(v);
}

bool nullIn(int argc, sqlite3_value** argv, int from)
{
    for (int i = from; i < argc; ++i)
        if (isNull(argv[i])) return true;
    return false;
}

// The occurrence-th match at or after offset, or no match.
QRegularExpressionMatch nthMatch(const QRegularExpression& re, const QString& s, qsizetype offset, long long occurrence)
{
    QRegularExpressionMatch m;
    for (long long k = 0; k < occurrence; ++k) {
        if (offset > s.size()) return {};
        m = re.match(s, offset);
        if (!m.hasMatch()) return m;
        offset = m.capturedEnd() + (m.capturedLength() == 0 ? 1 : 0);
    }
    return m;
}

// REGEXP_LIKE (source, pattern [, match_parameter])
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0])) return sqlite3_result_null(ctx);
    const Pattern pattern(ctx, argv, 1, argc > 2 ? 2 : -1);
    const QRegularExpression* re = pattern.get();
    if (!re) return pattern.isNullPattern() ? sqlite3_result_null(ctx) : void();
    sqlite3_result_int(ctx, re->match(textOf(argv[0])).hasMatch() ? 1 : 0);
}

// REGEXP_SUBSTR (source, pattern [, position [, occurrence [, match_parameter [, subexpression]]]])
void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]) || nullIn(std::min(argc, 4), argv, 2) || (argc > 5 && isNull(argv[5]))) return sqlite3_result_null(ctx);
    const auto position = countArgument(ctx, argc, argv, 2, 1, 1);
    const auto occurrence = position ? countArgument(ctx, argc, argv, 3, 1, 1) : std::nullopt;
    const auto sub = occurrence ? countArgument(ctx, argc, argv, 5, 0, 0) : std::nullopt;
    if (!sub) return;
    if (*sub > 9) return (void)countArgument(ctx, argc, argv, 5, 0, 10);
    const Pattern pattern(ctx, argv, 1, argc > 4 ? 4 : -1);
    const QRegularExpression* re = pattern.get();
    if (!re) return pattern.isNullPattern() ? sqlite3_result_null(ctx) : void();
    const QString s = textOf(argv[0]);
    const QRegularExpressionMatch m = nthMatch(*re, s, *position - 1, *occurrence);
    if (!m.hasMatch() || *sub > m.lastCapturedIndex()) return sqlite3_result_null(ctx);
    resultText(ctx, m.captured(static_cast<int>(*sub)));
}

// REGEXP_INSTR (source, pattern [, position [, occurrence [, return_option [, match_parameter [, subexpression]]]]])
void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]) || nullIn(std::min(argc, 5), argv, 2) || (argc > 6 && isNull(argv[6]))) return sqlite3_result_null(ctx);
    const auto position = countArgument(ctx, argc, argv, 2, 1, 1);
    const auto occurrence = position ? countArgument(ctx, argc, argv, 3, 1, 1) : std::nullopt;
    const auto after = occurrence ? countArgument(ctx, argc, argv, 4, 0, 0) : std::nullopt;
    const auto sub = after ? countArgument(ctx, argc, argv, 6, 0, 0) : std::nullopt;
    if (!sub) return;
    if (*sub > 9) return (void)countArgument(ctx, argc, argv, 6, 0, 10);
    const Pattern pattern(ctx, argv, 1, argc > 5 ? 5 : -1);
    const QRegularExpression* re = pattern.get();
    if (!re) return pattern.isNullPattern() ? sqlite3_result_null(ctx) : void();
    const QString s = textOf(argv[0]);
    const QRegularExpressionMatch m = nthMatch(*re, s, *position - 1, *occurrence);
    const int group = static_cast<int>(*sub);
    if (!m.hasMatch() || group > m.lastCapturedIndex() || m.capturedStart(group) < 0) return sqlite3_result_int(ctx, 0);
    sqlite3_result_int64(ctx, (*after ? m.capturedEnd(group) : m.capturedStart(group)) + 1);
}

// The replacement text with \1 .. \9 filled from the match and \\ as one backslash.
QString replacement(const QString& with, const QRegularExpressionMatch& m)
{
    QString out;
    for (qsizetype i = 0; i < with.size(); ++i) {
        if (with[i] == u'\\' && i + 1 < with.size()) {
            const QChar e = with[i + 1];
            if (e >= u'1' && e <= u'9') {
                out += m.captured(e.digitValue());
                ++i;
                continue;
            }
            if (e == u'\\') {
                out += e;
                ++i;
                continue;
            }
        }
        out += with[i];
    }
    return out;
}

// REGEXP_REPLACE (source, pattern [, replacement [, position [, occurrence [, match_parameter]]]])
void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]) || nullIn(std::min(argc, 5), argv, 3)) return sqlite3_result_null(ctx);
    const auto position = countArgument(ctx, argc, argv, 3, 1, 1);
    const auto occurrence = position ? countArgument(ctx, argc, argv, 4, 0, 0) : std::nullopt;
    if (!occurrence) return;
    const Pattern pattern(ctx, argv, 1, argc > 5 ? 5 : -1);
    const QRegularExpression* re = pattern.get();
    if (!re) return pattern.isNullPattern() ? sqlite3_result_value(ctx, argv[0]) : void();  // no pattern: nothing to replace
    const QString s = textOf(argv[0]);
    const QString with = argc > 2 ? textOf(argv[2]) : QString();
    QString out = s.left(*position - 1);
    qsizetype at = *position - 1, copied = at;
    for (long long k = 1; at <= s.size(); ++k) {
        const QRegularExpressionMatch m = re->match(s, at);
        if (!m.hasMatch()) break;
        if (*occurrence == 0 || k == *occurrence) {
            out += s.mid(copied, m.capturedStart() - copied) + replacement(with, m);
            copied = m.capturedEnd();
            if (k == *occurrence) break;
        }
        at = m.capturedEnd() + (m.capturedLength() == 0 ? 1 : 0);
    }
    resultText(ctx, out + s.mid(copied));
}

// REGEXP_COUNT (source, pattern [, position [, match_parameter]])
void fnCount(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (isNull(argv[0]) || nullIn(std::min(argc, 3), argv, 2)) return sqlite3_result_null(ctx);
    const auto position = countArgument(ctx, argc, argv, 2, 1, 1);
    if (!position) return;
    const Pattern pattern(ctx, argv, 1, argc > 3 ? 3 : -1);
    const QRegularExpression* re = pattern.get();
    if (!re) return pattern.isNullPattern() ? sqlite3_result_null(ctx) : void();
    const QString s = textOf(argv[0]);
    long long n = 0;
    for (qsizetype at = *position - 1; at <= s.size(); ++n) {
        const QRegularExpressionMatch m = re->match(s, at);
        if (!m.hasMatch()) break;
        at = m.capturedEnd() + (m.capturedLength() == 0 ? 1 : 0);
    }
    sqlite3_result_int64(ctx, n);
}

}  // namespace

void registerRegexpFunctions(sqlite3* db)
{
    addFunction(db, "REGEXP_LIKE", 2, 3, fnLike);
    addFunction(db, "REGEXP_SUBSTR", 2, 6, fnSubstr);
    addFunction(db, "REGEXP_INSTR", 2, 7, fnInstr);
    addFunction(db, "REGEXP_REPLACE", 2, 6, fnReplace);
    addFunction(db, "REGEXP_COUNT", 2, 4, fnCount);
}

}  // namespace sirol::sim
