// The rewriting rules of the Oracle-dialect layer, token by token.
#include "sim/dialect_rules.h"
#include "sim/index_owner.h"

#include <QRegularExpression>
#include <QSet>

#include "common/db/error.h"
#include "sim/dialect_time.h"
#include "sim/dictionary.h"
#include "sim/dml_aliases.h"

namespace sirol::sim {

using db::DbError;

namespace {

Token synthetic(TokenKind kind, const QString& text, const Token& from)
{
    Token t = from;
    t.kind = kind;
    t.text = text;
    return t;
}

Token inserted(const QString& word, const Token& from)
{
    Token t = synthetic(TokenKind::Word, word, from);
    t.spaceBefore = true;
    return t;
}

}  // namespace

bool isWordToken(const Token& t, const char* w) { return t.kind == TokenKind::Word && t.text == QLatin1String(w); }

bool isWordAt(const std::vector<Token>& t, size_t i, const char* w) { return i < t.size() && isWordToken(t[i], w); }

bool isNameAt(const std::vector<Token>& t, size_t i)
{
    return i < t.size() && (t[i].kind == TokenKind::Word || t[i].kind == TokenKind::Quoted);
}

QString unquoted(const Token& t)
{
    if (t.kind == TokenKind::Quoted) return t.text.mid(1, t.text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return t.text;
}

// Index of the token closing the group opened at t[open], or t.size().
size_t closing(const std::vector<Token>& t, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (t[i].kind == TokenKind::LParen) ++depth;
        if (t[i].kind == TokenKind::RParen && --depth == 0) return i;
    }
    return t.size();
}

namespace {

// Removes Oracle's physical attributes (TABLESPACE, STORAGE, PCTFREE,
// LOGGING, CLUSTER ..., ...) that follow position from in a CREATE TABLE or
// CREATE INDEX; SQLite has no such thing.
void dropPhysicalAttributes(std::vector<Token>& t, size_t from)
{
    static const QSet<QString> withNumber = {"PCTFREE", "PCTUSED", "INITRANS", "MAXTRANS", "PARALLEL"};
    static const QSet<QString> single = {"LOGGING", "NOLOGGING", "COMPRESS", "NOCOMPRESS", "CACHE", "NOCACHE",
                                         "NOPARALLEL", "MONITORING", "NOMONITORING", "ONLINE", "COMPUTE", "STATISTICS"};
    size_t i = from;
    while (i < t.size()) {
        if (t[i].kind != TokenKind::Word) { ++i; continue; }
        const QString& w = t[i].text;
        size_t end = i;
        if (w == u"TABLESPACE" && i + 1 < t.size()) end = i + 2;
        else if (withNumber.contains(w)) end = i + (i + 1 < t.size() && t[i + 1].kind == TokenKind::Number ? 2 : 1);
        else if (single.contains(w)) end = i + 1;
        else if ((w == u"STORAGE" || w == u"CLUSTER") && i + 1 < t.size()) {
            size_t k = w == u"CLUSTER" ? i + 2 : i + 1;
            end = k < t.size() && t[k].kind == TokenKind::LParen ? closing(t, k) + 1 : k;
        }
        if (end == i) { ++i; continue; }
        t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(std::min(end, t.size())));
    }
}

// Column definitions in the way SQLite reads Oracle's: INTEGER stays a
// number column (SQLite would make it the rowid), a length in BYTE or CHAR
// is a length.
void reshapeColumnTypes(std::vector<Token>& t, size_t from, size_t to)
{
    to = reshapeTimeTypes(t, from, to);
    for (size_t i = from; i < to && i < t.size(); ++i) {
        if (isWordToken(t[i], "INTEGER") && !(i > 0 && t[i - 1].kind == TokenKind::Dot)) t[i].text = QStringLiteral("INT");
        if ((isWordToken(t[i], "BYTE") || isWordToken(t[i], "CHAR")) && i > 0 && t[i - 1].kind == TokenKind::Number
            && i + 1 < t.size() && t[i + 1].kind == TokenKind::RParen) {
            t.erase(t.begin() + static_cast<long>(i));
            --to;
        }
    }
}

}  // namespace

// Statement forms SQLite spells differently. Returns further statements to
// run after this one, as one ALTER TABLE may do several things.
std::vector<std::vector<Token>> reshape(std::vector<Token>& t)
{
    std::vector<std::vector<Token>> more;
    dmlAliases(t);
    auto word = [&](size_t i, const char* w) { return i < t.size() && isWordToken(t[i], w); };
    if (word(0, "TRUNCATE") && word(1, "TABLE")) {
        t[0] = synthetic(TokenKind::Word, QStringLiteral("DELETE"), t[0]);
        t[1] = synthetic(TokenKind::Word, QStringLiteral("FROM"), t[1]);
        if (t.size() > 3 && word(t.size() - 1, "STORAGE") && (word(t.size() - 2, "DROP") || word(t.size() - 2, "REUSE")))
            t.resize(t.size() - 2);
    } else if (word(0, "RENAME")) {
        t[0] = synthetic(TokenKind::Word, QStringLiteral("ALTER"), t[0]);
        t.insert(t.begin() + 1, inserted(QStringLiteral("TABLE"), t[0]));
        for (size_t i = 2; i < t.size(); ++i)
            if (word(i, "TO")) {
                t.insert(t.begin() + static_cast<long>(i), inserted(QStringLiteral("RENAME"), t[i]));
                break;
            }
    } else if (word(0, "DELETE") && !word(1, "FROM")) {
        t.insert(t.begin() + 1, inserted(QStringLiteral("FROM"), t[0]));
    } else if (word(0, "DROP") && word(1, "TABLE")) {
        if (word(t.size() - 1, "PURGE")) t.pop_back();
        if (t.size() >= 2 && word(t.size() - 2, "CASCADE") && word(t.size() - 1, "CONSTRAINTS")) t.resize(t.size() - 2);
    } else if (word(0, "DROP") && word(1, "VIEW")) {
        if (word(t.size() - 1, "CONSTRAINTS") && word(t.size() - 2, "CASCADE")) t.resize(t.size() - 2);
    } else if (word(0, "CREATE") && (word(1, "TABLE") || (word(1, "GLOBAL") && word(2, "TEMPORARY")))) {
        if (word(1, "GLOBAL")) t.erase(t.begin() + 1, t.begin() + 3);  // kept as a plain table
        size_t open = 2;
        while (open < t.size() && t[open].kind != TokenKind::LParen && !word(open, "AS")) ++open;
        if (open < t.size() && t[open].kind == TokenKind::LParen) {
            const size_t close = closing(t, open);
            reshapeColumnTypes(t, open, close);
            const size_t end = closing(t, open);
            size_t as = end;
            while (as < t.size() && !word(as, "AS")) ++as;
            std::vector<Token> tail(t.begin() + static_cast<long>(as), t.end());
            t.resize(as);
            dropPhysicalAttributes(t, end + 1);
            t.insert(t.end(), tail.begin(), tail.end());
        } else if (open < t.size()) {
            std::vector<Token> tail(t.begin() + static_cast<long>(open), t.end());
            t.resize(open);
            dropPhysicalAttributes(t, 3);
            t.insert(t.end(), tail.begin(), tail.end());
        }
    } else if (word(0, "CREATE") && (word(1, "INDEX") || (word(1, "UNIQUE") && word(2, "INDEX")) || (word(1, "BITMAP") && word(2, "INDEX")))) {
        if (word(1, "BITMAP")) t.erase(t.begin() + 1);
        moveIndexTableOwner(t);
        size_t open = 0;
        while (open < t.size() && t[open].kind != TokenKind::LParen) ++open;
        if (open < t.size()) dropPhysicalAttributes(t, closing(t, open) + 1);
    } else if (word(0, "CREATE") && (word(1, "VIEW") || word(1, "FORCE") || word(1, "NOFORCE") || (word(1, "OR") && word(2, "REPLACE")))) {
        const bool replace = word(1, "OR");
        if (replace) t.erase(t.begin() + 1, t.begin() + 3);
        if (word(1, "FORCE") || word(1, "NOFORCE")) t.erase(t.begin() + 1);
        // WITH READ ONLY, WITH CHECK OPTION [CONSTRAINT name] at the end
        for (size_t i = t.size(); i-- > 3;) {
            if (word(i, "WITH") && (word(i + 1, "READ") || word(i + 1, "CHECK"))) {
                t.resize(i);
                break;
            }
            if (t[i].kind == TokenKind::RParen) break;
        }
        if (replace && word(1, "VIEW")) {
            size_t nameEnd = 3;
            if (nameEnd < t.size() && t[nameEnd].kind == TokenKind::Dot) nameEnd += 2;
            std::vector<Token> create = t;
            std::vector<Token> drop{t[0], t[1]};
            drop[0].text = QStringLiteral("DROP");
            drop.push_back(inserted(QStringLiteral("IF"), t[1]));
            drop.push_back(inserted(QStringLiteral("EXISTS"), t[1]));
            drop.insert(drop.end(), t.begin() + 2, t.begin() + static_cast<long>(std::min(nameEnd, t.size())));
            t = drop;
            more.push_back(create);
        }
    } else if (word(0, "ALTER") && word(1, "TABLE")) {
        size_t at = 3;
        if (word(at, "ADD") || word(at, "MODIFY") || word(at, "DROP")) {
        } else if (at < t.size() && t[at].kind == TokenKind::Dot) {
            at += 2;
        }
        if (word(at, "MODIFY"))
            throw db::DbError::ora(3001, QStringLiteral("unimplemented feature"));
        const bool add = word(at, "ADD");
        const bool drop = word(at, "DROP") && at + 1 < t.size() && t[at + 1].kind == TokenKind::LParen;
        if (add && (word(at + 1, "CONSTRAINT") || word(at + 1, "PRIMARY") || word(at + 1, "UNIQUE") || word(at + 1, "FOREIGN")
                    || word(at + 1, "CHECK")))
            throw db::DbError::ora(3001, QStringLiteral("unimplemented feature"));
        if ((add || drop) && at + 1 < t.size() && t[at + 1].kind == TokenKind::LParen) {
            // ADD (a NUMBER, b DATE) / DROP (a, b): one SQLite statement each
            const size_t open = at + 1, close = closing(t, open);
            std::vector<std::vector<Token>> parts(1);
            int depth = 0;
            for (size_t i = open + 1; i < close; ++i) {
                if (t[i].kind == TokenKind::LParen) ++depth;
                if (t[i].kind == TokenKind::RParen) --depth;
                if (depth == 0 && t[i].kind == TokenKind::Comma) { parts.emplace_back(); continue; }
                parts.back().push_back(t[i]);
            }
            std::vector<Token> head(t.begin(), t.begin() + static_cast<long>(at + 1));
            if (drop) head.push_back(inserted(QStringLiteral("COLUMN"), t[at]));
            std::vector<std::vector<Token>> all;
            for (auto& p : parts) {
                if (p.empty()) continue;
                std::vector<Token> one = head;
                p.front().spaceBefore = true;
                one.insert(one.end(), p.begin(), p.end());
                reshapeColumnTypes(one, head.size(), one.size());
                all.push_back(one);
            }
            if (!all.empty()) {
                t = all.front();
                more.assign(all.begin() + 1, all.end());
            }
        } else if (add) {
            reshapeColumnTypes(t, at + 1, t.size());
        }
    }
    return more;
}

// Token-local rewrites: names, literals and pseudo-columns.
std::vector<Token> localRewrites(const std::vector<Token>& given, const Context& ctx)
{
    const std::vector<Token> in = rewriteTimeForms(given);
    static const QRegularExpression dateLiteral(QStringLiteral("^'(\\d{4})-(\\d{1,2})-(\\d{1,2})'$"));
    const QString user = ctx.user.toUpper();
    std::vector<Token> out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        Token t = in[i];
        const Token* next = i + 1 < in.size() ? &in[i + 1] : nullptr;
        const bool afterDot = i > 0 && in[i - 1].kind == TokenKind::Dot;
        const bool beforeDot = next && next->kind == TokenKind::Dot;
        const bool beforeParen = next && next->kind == TokenKind::LParen;
        if ((t.kind == TokenKind::Word || t.kind == TokenKind::Quoted) && !afterDot && beforeDot && i + 2 < in.size()
            && (in[i + 2].kind == TokenKind::Word || in[i + 2].kind == TokenKind::Quoted)
            && !(i + 3 < in.size() && in[i + 3].kind == TokenKind::Dot)
            && ctx.packageFunctions.contains(unquoted(t).toUpper() + u'.' + unquoted(in[i + 2]).toUpper())) {
            // package.function: the function registered under that name
            const bool called = i + 3 < in.size() && in[i + 3].kind == TokenKind::LParen;
            const QString name = (unquoted(t) + u'.' + unquoted(in[i + 2])).toUpper().replace(u'"', QStringLiteral("\"\""));
            Token call = synthetic(TokenKind::Word, u'"' + name + u'"' + (called ? QString() : QStringLiteral("()")), t);
            call.rewritten = true;
            call.original = t.original + in[i + 1].original + in[i + 2].original;
            out.push_back(call);
            i += 2;
            continue;
        }
        if ((t.kind == TokenKind::Word || t.kind == TokenKind::Quoted) && !afterDot && beforeDot) {
            // [owner.]sequence.NEXTVAL / CURRVAL: the instance's sequence functions
            const bool owned = i + 4 < in.size() && in[i + 2].kind != TokenKind::Dot && in[i + 3].kind == TokenKind::Dot
                               && (isWordToken(in[i + 4], "NEXTVAL") || isWordToken(in[i + 4], "CURRVAL"));
            const bool plain = i + 2 < in.size() && (isWordToken(in[i + 2], "NEXTVAL") || isWordToken(in[i + 2], "CURRVAL"));
            if (owned || plain) {
                const QString owner = owned ? unquoted(t).toUpper() : ctx.currentSchema.isEmpty() ? user : ctx.currentSchema;
                const QString name = owned ? unquoted(in[i + 2]) : unquoted(t);
                const size_t last = owned ? i + 4 : i + 2;
                auto lit = [](const QString& v) { return u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\''; };
                Token call = synthetic(TokenKind::Word,
                                       QStringLiteral("ORA_%1(%2, %3)").arg(in[last].text, lit(owner), lit(name)), t);
                call.rewritten = true;
                call.original.clear();
                for (size_t k = i; k <= last; ++k) call.original += in[k].original;
                out.push_back(call);
                i = last;
                continue;
            }
        }
        if (rewriteTimeToken(in, i, out)) continue;
        if (t.kind == TokenKind::Word && t.text == u"SYSDATE" && i > 0 && isWordToken(in[i - 1], "DEFAULT")) {
            t.text = QStringLiteral("(ORA_SYSDATE())");
            t.rewritten = true;
            out.push_back(std::move(t));
            continue;
        }
        if (t.kind == TokenKind::String && t.text == u"''") {
            t = synthetic(TokenKind::Word, QStringLiteral("NULL"), t);
            t.rewritten = true;
        } else if (t.kind == TokenKind::Op && t.text == u"^=") {
            t.text = QStringLiteral("<>");
        } else if (t.kind == TokenKind::Word && !afterDot) {
            if (beforeDot && t.text == user) {
                const bool temporary = ctx.sessionTemporary && i + 2 < in.size() && ctx.sessionTemporary(unquoted(in[i + 2]));
                t.text = temporary ? QStringLiteral("TEMP") : QStringLiteral("MAIN");
            } else if (beforeDot && (t.text == u"SYS" || t.text == u"PUBLIC") && i + 2 < in.size()
                       && in[i + 2].kind == TokenKind::Word && isDictionaryView(in[i + 2].text)) {
                const bool space = t.spaceBefore;
                t = in[i + 2];
                t.spaceBefore = space;
                i += 2;
            } else if (t.text == u"DATE" && next && next->kind == TokenKind::String) {
                const auto m = dateLiteral.match(next->text);
                if (!m.hasMatch()) throw DbError::ora(1861, QStringLiteral("literal does not match format string"));
                Token lit = synthetic(TokenKind::String,
                                      QStringLiteral("'%1-%2-%3 00:00:00'").arg(m.captured(1), m.captured(2).rightJustified(2, u'0'),
                                                                                 m.captured(3).rightJustified(2, u'0')),
                                      t);
                lit.original = t.original + next->original;
                out.push_back(lit);
                ++i;
                continue;
            } else if (t.text == u"SYSDATE" && !beforeDot && !beforeParen) {
                t.text = QStringLiteral("ORA_SYSDATE()");
                t.rewritten = true;
            } else if (t.text == u"USER" && !beforeDot && !beforeParen
                       && !(i > 0 && in[i - 1].kind == TokenKind::Word
                            && (in[i - 1].text == u"CREATE" || in[i - 1].text == u"ALTER" || in[i - 1].text == u"DROP"))) {
                t = synthetic(TokenKind::String, u'\'' + QString(user).replace(u'\'', QStringLiteral("''")) + u'\'', t);
            } else if (t.text == u"UID" && !beforeDot && !beforeParen) {
                t.text = QStringLiteral("(SELECT USER_ID FROM USER_USERS)");
                t.rewritten = true;
            }
        }
        if (t.kind == TokenKind::Word && (t.text.contains(u'#') || t.text.contains(u'$')))
            t = synthetic(TokenKind::Quoted, u'"' + t.text + u'"', t);
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace sirol::sim
