#include "sim/plsql.h"

#include <QRegularExpression>
#include <QSet>

#include "sim/dialect.h"
#include "sim/plsql_cursor.h"
#include "sim/procedures.h"

namespace sirol::sim {

using db::DbError;
using db::ParamType;
using db::Value;

namespace {

const QString statementStart = QStringLiteral(
    "null commit rollback execute delete insert select update with\n"
    "   <an identifier> <a double-quoted delimited-identifier>");

class Reader : PlsqlCursor {
public:
    explicit Reader(const QString& sql) : PlsqlCursor(sql) {}

    Block read()
    {
        Block b;
        if (word("DECLARE")) {
            ++i_;
            while (!word("BEGIN")) declaration(b);
        }
        expectWord("BEGIN", QStringLiteral("begin"));
        do statement(b);
        while (!word("END") && !word("EXCEPTION"));
        if (word("EXCEPTION")) {
            ++i_;
            expectWord("WHEN", QStringLiteral("when"));
            expectWord("OTHERS", QStringLiteral("others"));
            expectWord("THEN", QStringLiteral("then"));
            expectWord("NULL", QStringLiteral("null"));
            expect(TokenKind::Semicolon, QStringLiteral(";"));
            b.ignoreErrors = true;
            if (!word("END")) unexpected(QStringLiteral("end"));
        }
        ++i_;  // END
        if (at() && (at()->kind == TokenKind::Word || at()->kind == TokenKind::Quoted)) ++i_;  // the block's label
        expect(TokenKind::Semicolon, QStringLiteral(";"));
        if (at()) unexpected(QStringLiteral("end-of-file"));
        b.markers = markers_;
        return b;
    }

private:
    // PLS-00201 at the name, then the item or statement it spoils.
    DbError undeclared(const QString& name, int nameAt, int itemAt, const char* item) const
    {
        return DbError(errorAt(nameAt, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name)).description() + u'\n'
                           + errorAt(itemAt, QStringLiteral("PL/SQL: %1 ignored").arg(QLatin1String(item))).description(),
                       6550);
    }

    void expectWord(const char* w, const QString& expecting)
    {
        if (!word(w)) unexpected(expecting);
        ++i_;
    }
    QString identifier(const QString& expecting)
    {
        const Token* t = at();
        if (!t || (t->kind != TokenKind::Word && t->kind != TokenKind::Quoted)) unexpected(expecting);
        ++i_;
        return t->kind == TokenKind::Quoted ? t->text.mid(1, t->text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""))
                                            : t->text;
    }
    static QString unquotedString(const Token& t)
    {
        const QString s = t.text.mid(1, t.text.size() - 2);
        return QString(s).replace(QStringLiteral("''"), QStringLiteral("'"));
    }

    // name [CONSTANT] type [(n[, m])] [NOT NULL] [:= | DEFAULT literal];
    void declaration(Block& b)
    {
        const int start = offsetHere();
        BlockVariable v;
        v.name = identifier(QStringLiteral("begin <an identifier> <a double-quoted delimited-identifier>")).toUpper();
        const bool constant = word("CONSTANT");
        if (constant) ++i_;
        const int typeAt = offsetHere();
        const QString type = identifier(QStringLiteral("<an identifier> <a double-quoted delimited-identifier>")).toUpper();
        static const QSet<QString> numbers = {"NUMBER", "INTEGER", "INT", "PLS_INTEGER", "BINARY_INTEGER", "NATURAL", "POSITIVE",
                                              "FLOAT", "DECIMAL", "DEC", "NUMERIC", "SMALLINT", "REAL", "BINARY_FLOAT", "BINARY_DOUBLE",
                                              "SIMPLE_INTEGER", "NATURALN", "POSITIVEN", "SIGNTYPE"};
        static const QSet<QString> texts = {"VARCHAR2", "VARCHAR", "CHAR", "NCHAR", "NVARCHAR2", "STRING", "LONG", "CLOB", "NCLOB", "ROWID"};
        if (numbers.contains(type)) v.type = ParamType::Number;
        else if (type == u"DATE") v.type = ParamType::Date;
        else if (type == u"BOOLEAN") v.type = ParamType::Integer;
        else if (texts.contains(type)) v.type = ParamType::String;
        else {
            throw undeclared(type, typeAt, start, "Item");
        }
        if (is(TokenKind::LParen)) {
            ++i_;
            expect(TokenKind::Number, QStringLiteral("<an integer literal>"));
            if (is(TokenKind::Comma)) {
                ++i_;
                expect(TokenKind::Number, QStringLiteral("<an integer literal>"));
            } else if (word("BYTE") || word("CHAR")) {
                ++i_;
            }
            expect(TokenKind::RParen, QStringLiteral(", )"));
        }
        if (word("NOT")) {
            ++i_;
            expectWord("NULL", QStringLiteral("null"));
        }
        if (word("DEFAULT") || (is(TokenKind::Op) && at()->text == u":=")) {
            ++i_;
            BlockArgument a = argument(b, QStringLiteral("- + null true false <a number> <a single-quoted SQL string>"), false);
            v.value = a.literal.value;
        } else if (constant) {
            unexpected(QStringLiteral(":= default"));
        }
        expect(TokenKind::Semicolon, QStringLiteral(":= ; not default"));
        b.variables.push_back(std::move(v));
    }

    // A literal, a marker or (in a call) a declared variable.
    BlockArgument argument(const Block& b, const QString& expecting, bool inCall)
    {
        BlockArgument a;
        a.literal.direction = db::ParamDirection::Input;
        const Token* t = at();
        if (!t) unexpected(expecting);
        QString sign;
        if (t->kind == TokenKind::Op && (t->text == u"-" || t->text == u"+") && is(TokenKind::Number, 1)) {
            if (t->text == u"-") sign = QStringLiteral("-");
            t = &t_[++i_];
        }
        switch (t->kind) {
        case TokenKind::Number:
            a.literal.type = ParamType::Number;
            a.literal.value = Value::number(sign + t->text);
            break;
        case TokenKind::String: {
            const QString s = unquotedString(*t);
            a.literal.type = ParamType::String;
            a.literal.value = s.isEmpty() ? Value() : Value::text(s);  // '' is NULL
            break;
        }
        case TokenKind::Param:
        case TokenKind::Bind:
            if (!inCall) unexpected(expecting);
            a.kind = BlockArgument::Kind::Marker;
            a.index = markers_++;
            break;
        case TokenKind::Word:
            if (t->text == u"NULL") break;
            if (t->text == u"TRUE" || t->text == u"FALSE") {
                a.literal.type = ParamType::Integer;
                a.literal.value = Value::number(t->text == u"TRUE" ? 1LL : 0LL);
                break;
            }
            if (inCall && is(TokenKind::Dot, 1) && i_ + 2 < t_.size() && t_[i_ + 2].kind == TokenKind::Word) {
                // a package's constant, as DBMS_STATS.AUTO_SAMPLE_SIZE
                const QString name = t->text + u'.' + t_[i_ + 2].text;
                const std::optional<db::BoundParam> constant = packageConstant(name);
                if (!constant) throw undeclared(name, t->offset, statementAt_, "Statement");
                a.literal = *constant;
                i_ += 2;
                break;
            }
            if (inCall && t->text == u"USER"
                && std::none_of(b.variables.begin(), b.variables.end(), [](const BlockVariable& v) { return v.name == u"USER"; })) {
                a.kind = BlockArgument::Kind::User;
                break;
            }
            [[fallthrough]];
        case TokenKind::Quoted: {
            if (!inCall) unexpected(expecting);
            const QString name = t->kind == TokenKind::Quoted ? t->text.mid(1, t->text.size() - 2) : t->text;
            for (size_t k = 0; k < b.variables.size(); ++k)
                if (b.variables[k].name == name.toUpper()) {
                    a.kind = BlockArgument::Kind::Variable;
                    a.index = static_cast<int>(k);
                }
            if (a.kind != BlockArgument::Kind::Variable) throw undeclared(name.toUpper(), t->offset, statementAt_, "Statement");
            break;
        }
        default:
            unexpected(expecting);
        }
        ++i_;
        return a;
    }

    void statement(Block& b)
    {
        BlockStatement s;
        statementAt_ = offsetHere();
        position(statementAt_, s.line, s.column);
        const Token* t = at();
        if (!t) unexpected(statementStart);
        if (word("NULL")) {
            ++i_;
        } else if (word("COMMIT") || word("ROLLBACK")) {
            s.kind = word("COMMIT") ? BlockStatement::Kind::Commit : BlockStatement::Kind::Rollback;
            ++i_;
            if (word("WORK")) ++i_;
            expect(TokenKind::Semicolon, QStringLiteral("work ;"));
            b.statements.push_back(std::move(s));
            return;
        } else if (word("INSERT") || word("UPDATE") || word("DELETE") || word("MERGE") || word("SELECT") || word("WITH")) {
            const bool query = word("SELECT") || word("WITH");
            const int first = markers_;
            bool into = false;
            int depth = 0;
            const size_t begin = i_;
            for (; at() && !is(TokenKind::Semicolon); ++i_) {
                if (is(TokenKind::LParen)) ++depth;
                if (is(TokenKind::RParen)) --depth;
                if (depth == 0 && word("INTO")) into = true;
                if (is(TokenKind::Param) || is(TokenKind::Bind)) ++markers_;
            }
            if (!at()) unexpected(QStringLiteral(";"));
            if (query) {
                if (!into) throw errorAt(statementAt_, QStringLiteral("PLS-00428: an INTO clause is expected in this SELECT statement"));
                throw errorAt(statementAt_, QStringLiteral("PLS-00999: implementation restriction (may be temporary) SELECT INTO"));
            }
            s.kind = BlockStatement::Kind::Sql;
            s.text = sql_.mid(t_[begin].offset, at()->offset - t_[begin].offset).trimmed();
            s.firstMarker = first;
            s.markers = markers_ - first;
        } else if (word("EXECUTE")) {
            ++i_;
            expectWord("IMMEDIATE", QStringLiteral("immediate"));
            if (!is(TokenKind::String)) unexpected(QStringLiteral("<a single-quoted SQL string>"));
            s.kind = BlockStatement::Kind::ExecuteImmediate;
            s.text = unquotedString(*at());
            ++i_;
        } else if (t->kind == TokenKind::Word || t->kind == TokenKind::Quoted) {
            static const QSet<QString> reserved = {"BEGIN", "DECLARE", "END", "EXCEPTION", "IF", "LOOP", "FOR", "WHILE", "CASE",
                                                   "RAISE", "RETURN", "GOTO", "EXIT", "CONTINUE", "OPEN", "FETCH", "CLOSE",
                                                   "FORALL", "LOCK", "SET", "SAVEPOINT", "MERGE", "PIPE", "CREATE", "DROP", "ALTER",
                                                   "TRUNCATE", "GRANT", "REVOKE", "WHEN", "THEN", "ELSE", "ELSIF"};
            if (t->kind == TokenKind::Word && reserved.contains(t->text)) unexpected(statementStart);
            s.kind = BlockStatement::Kind::Call;
            QStringList parts{identifier(statementStart)};
            while (is(TokenKind::Dot) && parts.size() < 3) {
                ++i_;
                parts << identifier(QStringLiteral("<an identifier> <a double-quoted delimited-identifier>"));
            }
            s.text = parts.join(u'.');
            if (is(TokenKind::LParen)) {
                ++i_;
                const QString expecting = QStringLiteral("( - + null true false <a number> <a single-quoted SQL string>\n"
                                                         "   <a bind variable> <an identifier>");
                if (is(TokenKind::RParen)) {
                    ++i_;
                } else {
                    for (;;) {
                        QString formal;
                        if ((is(TokenKind::Word) || is(TokenKind::Quoted)) && is(TokenKind::Op, 1) && t_[i_ + 1].text == u"=>") {
                            formal = at()->kind == TokenKind::Quoted ? at()->text.mid(1, at()->text.size() - 2) : at()->text;
                            i_ += 2;
                        }
                        s.arguments.push_back(argument(b, expecting, true));
                        s.arguments.back().formal = formal;
                        if (is(TokenKind::RParen)) break;
                        expect(TokenKind::Comma, QStringLiteral(", )"));
                    }
                    ++i_;
                }
            }
            if (!is(TokenKind::Semicolon)) unexpected(s.arguments.empty() && parts.size() < 3 ? QStringLiteral(". ( ;") : QStringLiteral(";"));
        } else {
            unexpected(statementStart);
        }
        expect(TokenKind::Semicolon, QStringLiteral(";"));
        if (s.kind != BlockStatement::Kind::Null) b.statements.push_back(std::move(s));
    }

    int markers_ = 0;
    int statementAt_ = 0;
};

// The text without a closing line holding only "/".
QString withoutSlash(const QString& sql)
{
    static const QRegularExpression slash(QStringLiteral("\\n[ \\t]*/[ \\t\\r\\n]*$"));
    QString s = sql;
    return s.remove(slash);
}

}  // namespace

bool isBlock(const QString& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        if (sql[i].isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == u"--") {
            while (i < n && sql[i] != u'\n') ++i;
        } else if (sql.mid(i, 2) == u"/*") {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    for (const char* w : {"BEGIN", "DECLARE"}) {
        const auto len = static_cast<qsizetype>(qstrlen(w));
        if (sql.mid(i, len).compare(QLatin1String(w), Qt::CaseInsensitive) != 0) continue;
        const QChar next = i + len < n ? sql[i + len] : QChar(u' ');
        if (!next.isLetterOrNumber() && next != u'_' && next != u'$' && next != u'#') return true;
    }
    return false;
}

Block parseBlock(const QString& sql)
{
    const QString text = withoutSlash(sql);
    return Reader(text).read();
}

DbError compileError(int line, int column, const QString& message)
{
    return DbError(QStringLiteral("ORA-06550: line %1, column %2:\n%3").arg(line).arg(column).arg(message), 6550);
}

}  // namespace sirol::sim
