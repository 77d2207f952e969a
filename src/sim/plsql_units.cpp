#include "sim/plsql_units.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "sim/dialect.h"
#include "sim/plsql.h"
#include "sim/plsql_cursor.h"

namespace sirol::sim {

using db::BoundParam;
using db::DbError;
using db::ParamType;
using db::Value;

struct Variable {
    QString name;  // upper case
    ParamType type = ParamType::String;
    QString init;  // default expression, empty for none
    bool out = false, in = true;
    QString rowtype;  // a record: the query whose columns are its fields
};

struct Statement;
using Statements = std::vector<Statement>;

struct Handler {
    QStringList names;  // NO_DATA_FOUND, OTHERS, ...
    Statements body;
};

struct Statement {
    enum class Kind { Null, Assign, If, Loop, While, For, CursorFor, Exit, Continue, Return, Sql, Dynamic, Call, RaiseError, Raise, Commit, Rollback, Block,
                      Open, Fetch, Close };
    Kind kind = Kind::Null;
    int line = 1;
    QString target;                 // Assign: variable or record.field; For, CursorFor: loop variable or record; Raise: exception name
    QString text;                   // an expression, a condition, a statement or a called name
    QStringList into;               // Sql: SELECT ... INTO targets
    QStringList args;               // Call, RaiseError: argument expressions; For: low, high
    bool reverse = false;
    std::vector<std::pair<QString, Statements>> branches;  // If: condition and body; the ELSE body has no condition
    Statements body;                // loops and blocks
    std::vector<Variable> declarations;
    std::vector<Handler> handlers;
};

struct ProgramUnit {
    QStringList cursors;  // the names of the cursors it declares
    QString name;
    bool function = false;
    ParamType returnType = ParamType::String;
    std::vector<Variable> parameters;
    Statement block;
};

namespace {

std::optional<ParamType> typeNamed(const QString& type)
{
    static const QSet<QString> numbers = {"NUMBER", "INTEGER", "INT", "PLS_INTEGER", "BINARY_INTEGER", "NATURAL", "POSITIVE", "FLOAT",
                                          "DECIMAL", "DEC", "NUMERIC", "SMALLINT", "REAL", "BINARY_FLOAT", "BINARY_DOUBLE",
                                          "SIMPLE_INTEGER", "NATURALN", "POSITIVEN", "SIGNTYPE"};
    static const QSet<QString> texts = {"VARCHAR2", "VARCHAR", "CHAR", "NCHAR", "NVARCHAR2", "STRING", "LONG", "CLOB", "NCLOB", "ROWID"};
    if (numbers.contains(type)) return ParamType::Number;
    if (type == u"DATE" || type == u"TIMESTAMP") return ParamType::Date;
    if (type == u"BOOLEAN") return ParamType::Integer;
    if (texts.contains(type)) return ParamType::String;
    return std::nullopt;
}

class UnitReader : PlsqlCursor {
public:
    explicit UnitReader(const QString& source) : PlsqlCursor(source) {}

private:
    QHash<QString, QString> cursors_;  // declared cursors: name, query

public:

    std::shared_ptr<ProgramUnit> read()
    {
        auto unit = std::make_shared<ProgramUnit>();
        expectWord("CREATE");
        if (word("OR")) {
            ++i_;
            expectWord("REPLACE");
        }
        unit->function = word("FUNCTION");
        if (!unit->function && !word("PROCEDURE")) unexpected(QStringLiteral("procedure function"));
        ++i_;
        unit->name = identifier();
        if (is(TokenKind::Dot)) {
            ++i_;
            unit->name = identifier();
        }
        if (is(TokenKind::LParen)) {
            ++i_;
            for (;;) {
                unit->parameters.push_back(parameter());
                if (is(TokenKind::RParen)) break;
                expect(TokenKind::Comma, QStringLiteral(", )"));
            }
            ++i_;
        }
        if (unit->function) {
            expectWord("RETURN");
            unit->returnType = typeHere();
        }
        if (!word("IS") && !word("AS")) unexpected(QStringLiteral("is as"));
        ++i_;
        unit->block = blockBody(true);
        if (at() && (at()->kind == TokenKind::Word || at()->kind == TokenKind::Quoted)) ++i_;  // END name
        expect(TokenKind::Semicolon, QStringLiteral(";"));
        if (at()) unexpected(QStringLiteral("end-of-file"));
        unit->cursors = cursors_.keys();
        return unit;
    }

private:
    int lineAt(int offset) const
    {
        int line = 0, column = 0;
        position(offset, line, column);
        return line;
    }
    void expectWord(const char* w)
    {
        if (!word(w)) unexpected(QString::fromLatin1(w).toLower());
        ++i_;
    }
    QString identifier()
    {
        const Token* t = at();
        if (!t || (t->kind != TokenKind::Word && t->kind != TokenKind::Quoted))
            unexpected(QStringLiteral("<an identifier> <a double-quoted delimited-identifier>"));
        ++i_;
        return t->kind == TokenKind::Quoted ? t->text.mid(1, t->text.size() - 2) : t->text;
    }

    // [owner.]table%ROWTYPE or cursor%ROWTYPE: the query whose columns make the record.
    std::optional<QString> rowtypeHere()
    {
        size_t k = i_;
        auto isName = [&](size_t n) { return n < t_.size() && (t_[n].kind == TokenKind::Word || t_[n].kind == TokenKind::Quoted); };
        if (!isName(k)) return std::nullopt;
        QString name = t_[k].text;
        ++k;
        if (k + 1 < t_.size() && t_[k].kind == TokenKind::Dot && isName(k + 1)) {
            name += u'.' + t_[k + 1].text;
            k += 2;
        }
        if (!(k + 1 < t_.size() && t_[k].kind == TokenKind::Op && t_[k].text == u"%" && t_[k + 1].kind == TokenKind::Word
              && t_[k + 1].text == u"ROWTYPE"))
            return std::nullopt;
        i_ = k + 2;
        const auto cursor = cursors_.constFind(name.toUpper());
        return cursor != cursors_.constEnd() ? *cursor : QStringLiteral("SELECT * FROM %1").arg(name);
    }

    // A type name, with a size, %TYPE or %ROWTYPE.
    ParamType typeHere()
    {
        const int typeAt = offsetHere();
        QString type = identifier();
        if (is(TokenKind::Dot)) {  // table.column%TYPE
            ++i_;
            identifier();
            if (!(is(TokenKind::Op) && at()->text == u"%" && word("TYPE", 1))) unexpected(QStringLiteral("%"));
            i_ += 2;
            return ParamType::String;  // takes the value's own kind
        }
        const auto known = typeNamed(type.toUpper());
        if (!known)
            throw DbError(errorAt(typeAt, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(type.toUpper())).description(), 6550);
        if (is(TokenKind::LParen)) {
            int depth = 0;
            do {
                if (is(TokenKind::LParen)) ++depth;
                if (is(TokenKind::RParen)) --depth;
                ++i_;
            } while (at() && depth > 0);
        }
        return *known;
    }

    Variable parameter()
    {
        Variable v;
        v.name = identifier().toUpper();
        if (word("IN")) ++i_;
        if (word("OUT")) {
            ++i_;
            v.out = true;
            v.in = t_[i_ - 2].text == u"IN";
        }
        if (word("NOCOPY")) ++i_;
        v.type = typeHere();
        if (word("DEFAULT") || (is(TokenKind::Op) && at()->text == u":=")) {
            ++i_;
            v.init = textUntil({}, true);
        }
        return v;
    }

    // Source text from here to a top-level ";" (or ")" / "," in a list), or one of the stop words.
    QString textUntil(const QSet<QString>& stops, bool inList = false)
    {
        const int start = offsetHere();
        int depth = 0;
        while (at()) {
            if (depth == 0 && (is(TokenKind::Semicolon) || (at()->kind == TokenKind::Word && stops.contains(at()->text)))) break;
            if (inList && depth == 0 && (is(TokenKind::Comma) || is(TokenKind::RParen))) break;
            if (is(TokenKind::LParen)) ++depth;
            if (is(TokenKind::RParen)) --depth;
            ++i_;
        }
        if (!at()) unexpected(QStringLiteral(";"));
        const QString text = sql_.mid(start, offsetHere() - start).trimmed();
        if (text.isEmpty()) unexpected(QStringLiteral("( - + case mod new not null <an identifier>"));
        return text;
    }

    void semicolon() { expect(TokenKind::Semicolon, QStringLiteral(";")); }

    std::vector<Variable> declarations()
    {
        std::vector<Variable> out;
        while (at() && !word("BEGIN")) {
            if (word("CURSOR")) {
                // CURSOR name IS query;
                ++i_;
                const QString name = identifier().toUpper();
                if (is(TokenKind::LParen)) restriction(QStringLiteral("cursor parameters"));
                expectWord("IS");
                cursors_.insert(name, textUntil({}));
                semicolon();
                continue;
            }
            if (word("TYPE") || word("PROCEDURE") || word("FUNCTION") || word("PRAGMA")) restriction(at()->text);
            Variable v;
            v.name = identifier().toUpper();
            if (const std::optional<QString> source = rowtypeHere()) {
                v.rowtype = *source;
                semicolon();
                out.push_back(v);
                continue;
            }
            if (word("EXCEPTION")) {
                ++i_;
                semicolon();
                continue;
            }
            if (word("CONSTANT")) ++i_;
            v.type = typeHere();
            if (word("NOT")) {
                ++i_;
                expectWord("NULL");
            }
            if (word("DEFAULT") || (is(TokenKind::Op) && at()->text == u":=")) {
                ++i_;
                v.init = textUntil({});
            }
            semicolon();
            out.push_back(v);
        }
        return out;
    }

    // [declarations] BEGIN statements [EXCEPTION handlers] END
    Statement blockBody(bool declared)
    {
        Statement b;
        b.kind = Statement::Kind::Block;
        b.line = lineAt(offsetHere());
        if (declared) b.declarations = declarations();
        expectWord("BEGIN");
        b.body = statements();
        if (b.body.empty()) unexpected(QStringLiteral("begin case declare exit for goto if loop mod null raise return select update while"));
        if (word("EXCEPTION")) {
            ++i_;
            while (word("WHEN")) {
                ++i_;
                Handler h;
                h.names << identifier().toUpper();
                while (word("OR")) {
                    ++i_;
                    h.names << identifier().toUpper();
                }
                expectWord("THEN");
                h.body = statements();
                b.handlers.push_back(std::move(h));
            }
        }
        expectWord("END");
        return b;
    }

    Statements statements()
    {
        Statements out;
        while (at() && !word("END") && !word("ELSIF") && !word("ELSE") && !word("EXCEPTION") && !word("WHEN"))
            out.push_back(statement());
        return out;
    }

    // END LOOP [label]
    void endLoop()
    {
        expectWord("END");
        expectWord("LOOP");
        if (at() && (at()->kind == TokenKind::Word || at()->kind == TokenKind::Quoted)) ++i_;
    }

    // <<label>> before a statement: loops and blocks may carry one
    void skipLabels()
    {
        auto op = [&](size_t k, char16_t c) { return k < t_.size() && t_[k].kind == TokenKind::Op && t_[k].text == QString(QChar(c)); };
        while (op(i_, u'<') && op(i_ + 1, u'<')) {
            i_ += 2;
            identifier();
            if (!op(i_, u'>') || !op(i_ + 1, u'>')) unexpected(QStringLiteral(">>"));
            i_ += 2;
        }
    }

    Statement statement()
    {
        static const QSet<QString> thenWord = {"THEN"}, loopWord = {"LOOP"};
        skipLabels();
        Statement s;
        const int start = offsetHere();
        s.line = lineAt(start);
        using K = Statement::Kind;
        if (word("NULL")) {
            ++i_;
        } else if (word("BEGIN") || word("DECLARE")) {
            if (word("DECLARE")) ++i_;
            s = blockBody(t_[i_ - 1].text == u"DECLARE");
            if (at() && at()->kind == TokenKind::Word && !word("END")) ++i_;  // its label
        } else if (word("IF")) {
            s.kind = K::If;
            ++i_;
            for (;;) {
                const QString condition = textUntil(thenWord);
                expectWord("THEN");
                s.branches.push_back({condition, statements()});
                if (word("ELSIF")) { ++i_; continue; }
                break;
            }
            if (word("ELSE")) {
                ++i_;
                s.branches.push_back({QString(), statements()});
            }
            expectWord("END");
            expectWord("IF");
        } else if (word("CASE")) {
            // CASE [selector] WHEN x THEN ... [ELSE ...] END CASE, as IF branches
            s.kind = K::If;
            ++i_;
            static const QSet<QString> whenWord = {"WHEN"};
            const QString selector = word("WHEN") ? QString() : textUntil(whenWord);
            while (word("WHEN")) {
                ++i_;
                const QString value = textUntil(thenWord);
                expectWord("THEN");
                s.branches.push_back({selector.isEmpty() ? value : QStringLiteral("(%1) = (%2)").arg(selector, value), statements()});
            }
            if (s.branches.empty()) unexpected(QStringLiteral("when"));
            Statements otherwise;
            if (word("ELSE")) {
                ++i_;
                otherwise = statements();
            } else {
                Statement none;
                none.kind = K::Raise;
                none.line = s.line;
                none.target = QStringLiteral("CASE_NOT_FOUND");
                otherwise.push_back(none);
            }
            s.branches.push_back({QString(), otherwise});
            expectWord("END");
            expectWord("CASE");
        } else if (word("LOOP") || word("WHILE") || word("FOR")) {
            if (word("WHILE")) {
                s.kind = K::While;
                ++i_;
                s.text = textUntil(loopWord);
            } else if (word("FOR")) {
                s.kind = K::For;
                ++i_;
                s.target = identifier().toUpper();
                expectWord("IN");
                if (is(TokenKind::LParen) && (word("SELECT", 1) || word("WITH", 1))) {
                    // FOR record IN (query) LOOP
                    s.kind = K::CursorFor;
                    const int from = t_[i_ + 1].offset;
                    int depth = 0;
                    do {
                        if (is(TokenKind::LParen)) ++depth;
                        if (is(TokenKind::RParen)) --depth;
                        ++i_;
                    } while (at() && depth > 0);
                    if (!at()) unexpected(QStringLiteral("loop"));
                    s.text = sql_.mid(from, t_[i_ - 1].offset - from).trimmed();
                    expectWord("LOOP");
                    s.body = statements();
                    endLoop();
                    semicolon();
                    return s;
                }
                if (at() && at()->kind == TokenKind::Word && cursors_.contains(at()->text) && word("LOOP", 1)) {
                    // FOR record IN cursor LOOP
                    s.kind = K::CursorFor;
                    s.text = cursors_.value(at()->text);
                    ++i_;
                    expectWord("LOOP");
                    s.body = statements();
                    endLoop();
                    semicolon();
                    return s;
                }
                if (word("REVERSE")) { s.reverse = true; ++i_; }
                const QString range = textUntil(loopWord);
                const qsizetype dots = range.indexOf(QStringLiteral(".."));
                if (dots < 0) unexpected(QStringLiteral(".."));
                s.args << range.left(dots).trimmed() << range.mid(dots + 2).trimmed();
            } else {
                s.kind = K::Loop;
            }
            expectWord("LOOP");
            s.body = statements();
            endLoop();
        } else if (word("EXIT") || word("CONTINUE")) {
            s.kind = word("EXIT") ? K::Exit : K::Continue;
            ++i_;
            if (at() && at()->kind == TokenKind::Word && !word("WHEN")) ++i_;  // the loop's label
            if (word("WHEN")) {
                ++i_;
                s.text = textUntil({});
            }
        } else if (word("RETURN")) {
            s.kind = K::Return;
            ++i_;
            if (!is(TokenKind::Semicolon)) s.text = textUntil({});
        } else if (word("COMMIT") || word("ROLLBACK")) {
            s.kind = word("COMMIT") ? K::Commit : K::Rollback;
            ++i_;
            if (word("WORK")) ++i_;
        } else if (word("SELECT") || word("WITH") || word("INSERT") || word("UPDATE") || word("DELETE") || word("MERGE")) {
            s.kind = K::Sql;
            const bool query = word("SELECT") || word("WITH");
            const size_t first = i_;
            int depth = 0;
            size_t into = 0, from = 0;
            for (; at() && !is(TokenKind::Semicolon); ++i_) {
                if (is(TokenKind::LParen)) ++depth;
                if (is(TokenKind::RParen)) --depth;
                if (depth == 0 && query && word("INTO") && !into) into = i_;
                if (depth == 0 && into && !from && word("FROM")) from = i_;
            }
            if (!at()) unexpected(QStringLiteral(";"));
            if (query && !into) throw errorAt(start, QStringLiteral("PLS-00428: an INTO clause is expected in this SELECT statement"));
            if (query) {
                if (!from) unexpected(QStringLiteral("from"));
                for (size_t k = into + 1; k < from; ++k)
                    if (t_[k].kind == TokenKind::Word || t_[k].kind == TokenKind::Quoted) s.into << t_[k].text.toUpper();
                s.text = sql_.mid(t_[first].offset, t_[into].offset - t_[first].offset) + sql_.mid(t_[from].offset, offsetHere() - t_[from].offset);
            } else {
                s.text = sql_.mid(t_[first].offset, offsetHere() - t_[first].offset);
            }
            s.text = s.text.trimmed();
        } else if (word("EXECUTE")) {
            ++i_;
            expectWord("IMMEDIATE");
            s.kind = K::Dynamic;
            s.text = textUntil({"INTO", "USING"});
            // [INTO variable, ...] [USING [IN] expression, ...]
            if (word("INTO")) {
                do {
                    ++i_;
                    s.into << identifier().toUpper();
                } while (is(TokenKind::Comma));
            }
            if (word("USING")) {
                do {
                    ++i_;
                    if (word("IN")) ++i_;
                    if (word("OUT")) restriction(QStringLiteral("USING OUT"));
                    s.args << textUntil({}, true);
                } while (is(TokenKind::Comma));
            }
        } else if (word("OPEN") || word("FETCH") || word("CLOSE")) {
            // OPEN cursor; FETCH cursor INTO targets; CLOSE cursor
            const QString verb = at()->text;
            ++i_;
            const int nameAt = offsetHere();
            s.target = identifier().toUpper();
            if (!cursors_.contains(s.target))
                throw errorAt(nameAt, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(s.target));
            if (verb == u"OPEN") {
                if (is(TokenKind::LParen)) restriction(QStringLiteral("cursor parameters"));
                s.kind = K::Open;
                s.text = cursors_.value(s.target);
            } else if (verb == u"CLOSE") {
                s.kind = K::Close;
            } else {
                s.kind = K::Fetch;
                if (word("BULK")) restriction(QStringLiteral("BULK COLLECT"));
                expectWord("INTO");
                do {
                    if (is(TokenKind::Comma)) ++i_;
                    s.into << identifier().toUpper();
                } while (is(TokenKind::Comma));
            }
        } else if (word("RAISE")) {
            s.kind = K::Raise;
            ++i_;
            if (!is(TokenKind::Semicolon)) s.target = identifier().toUpper();
        } else if (at() && (at()->kind == TokenKind::Word || at()->kind == TokenKind::Quoted)) {
            static const QSet<QString> reserved = {"GOTO", "FORALL", "LOCK", "SAVEPOINT",
                                                   "PIPE", "CREATE", "DROP", "ALTER", "TRUNCATE", "GRANT", "REVOKE", "SET"};
            if (at()->kind == TokenKind::Word && reserved.contains(at()->text)) restriction(at()->text);
            QStringList parts{identifier().toUpper()};
            while (is(TokenKind::Dot)) {
                ++i_;
                parts << identifier().toUpper();
            }
            if (is(TokenKind::Op) && at()->text == u":=") {
                if (parts.size() > 2) restriction(QStringLiteral("record fields"));
                ++i_;
                s.kind = K::Assign;
                s.target = parts.join(u'.');
                s.text = textUntil({});
            } else {
                s.kind = K::Call;
                s.text = parts.join(u'.');
                if (is(TokenKind::LParen)) {
                    ++i_;
                    while (!is(TokenKind::RParen)) {
                        s.args << textUntil({}, true);
                        if (is(TokenKind::Comma)) ++i_;
                    }
                    ++i_;
                }
                if (s.text == u"RAISE_APPLICATION_ERROR") {
                    if (s.args.size() < 2) throw errorAt(start, QStringLiteral("PLS-00306: wrong number or types of arguments in call to 'RAISE_APPLICATION_ERROR'"));
                    s.kind = K::RaiseError;
                } else if (s.text.startsWith(QStringLiteral("DBMS_OUTPUT."))) {
                    s.kind = K::Null;  // the instance keeps no output buffer
                }
            }
        } else {
            unexpected(QStringLiteral("begin case declare exit for goto if loop mod null raise return select update while"));
        }
        semicolon();
        return s;
    }

};

enum class Flow { Next, Exit, Continue, Return };

// The predefined exceptions by their Oracle error.
QString exceptionName(int code)
{
    switch (code) {
    case 1403: return QStringLiteral("NO_DATA_FOUND");
    case 1422: return QStringLiteral("TOO_MANY_ROWS");
    case 1476: return QStringLiteral("ZERO_DIVIDE");
    case 1722: return QStringLiteral("INVALID_NUMBER");
    case 6502: return QStringLiteral("VALUE_ERROR");
    case 1: return QStringLiteral("DUP_VAL_ON_INDEX");
    case 6592: return QStringLiteral("CASE_NOT_FOUND");
    default: return {};
    }
}

class Run {
public:
    Run(const ProgramUnit& unit, const QString& owner, UnitRunner& runner) : unit_(unit), owner_(owner), runner_(runner)
    {
        for (const QString& c : unit.cursors) declaredCursors_.insert(c);
    }

    Value call(std::vector<BoundParam>& args)
    {
        for (size_t k = 0; k < unit_.parameters.size(); ++k) {
            const Variable& p = unit_.parameters[k];
            Value v;
            if (k < args.size()) v = p.in ? args[k].value : Value();
            else if (!p.init.isEmpty()) v = eval(p.init, 0);
            else throw DbError(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00306: wrong number or types of arguments in call to '%1'").arg(unit_.name), 6550);
            declare(p.name, p.type, v);
        }
        if (args.size() > unit_.parameters.size())
            throw DbError(QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00306: wrong number or types of arguments in call to '%1'").arg(unit_.name), 6550);
        // outside a handler: normal, successful completion
        declare(QStringLiteral("SQLCODE"), ParamType::Number, Value::number(0LL));
        declare(QStringLiteral("SQLERRM"), ParamType::String, Value::text(QStringLiteral("ORA-0000: normal, successful completion")));
        const Flow flow = block(unit_.block);
        for (size_t k = 0; k < unit_.parameters.size() && k < args.size(); ++k)
            if (unit_.parameters[k].out) args[k].value = values_[static_cast<size_t>(index_.value(unit_.parameters[k].name))];
        if (unit_.function && (flow != Flow::Return || !returned_))
            throw located(DbError::ora(6503, QStringLiteral("PL/SQL: Function returned without value")), line_);
        return returned_ ? *returned_ : Value();
    }

private:
    DbError located(const DbError& e, int line) const
    {
        return DbError(e.description() + QStringLiteral("\nORA-06512: at \"%1.%2\", line %3").arg(owner_, unit_.name).arg(line), e.oraCode());
    }

    void declare(const QString& name, ParamType type, const Value& v)
    {
        index_.insert(name, static_cast<int>(values_.size()));
        values_.push_back(coerce(v, type));
        types_.push_back(type);
    }

    static Value coerce(const Value& v, ParamType type)
    {
        if (v.isNull() || type != ParamType::Number || v.kind() == Value::Kind::Number) return v;
        bool ok = false;
        const QString s = v.toString().trimmed();
        s.toDouble(&ok);
        if (!ok) throw DbError::ora(6502, QStringLiteral("PL/SQL: numeric or value error: character to number conversion error"));
        return Value::number(s);
    }

    // The text with its variables as markers, their values bound in order.
    QString bound(const QString& text, std::vector<BoundParam>& binds) const
    {
        const std::vector<Token> tokens = tokenize(text);
        QString out;
        qsizetype copied = 0;
        for (size_t k = 0; k < tokens.size(); ++k) {
            const Token& t = tokens[k];
            // SQL%ROWCOUNT, cursor%FOUND and the other attributes, as literals
            if (t.kind == TokenKind::Word && k + 2 < tokens.size() && tokens[k + 1].kind == TokenKind::Op && tokens[k + 1].text == u"%"
                && tokens[k + 2].kind == TokenKind::Word && !(k > 0 && tokens[k - 1].kind == TokenKind::Dot)) {
                if (const std::optional<QString> value = attribute(t.text, tokens[k + 2].text)) {
                    out += text.mid(copied, t.offset - copied) + *value;
                    copied = tokens[k + 2].offset + tokens[k + 2].original.size();
                    k += 2;
                    continue;
                }
            }
            // record.field
            if (t.kind == TokenKind::Word && k + 2 < tokens.size() && tokens[k + 1].kind == TokenKind::Dot
                && tokens[k + 2].kind == TokenKind::Word && !(k > 0 && tokens[k - 1].kind == TokenKind::Dot)
                && index_.contains(t.text + u'.' + tokens[k + 2].text)
                && !(k + 3 < tokens.size() && tokens[k + 3].kind == TokenKind::Dot)) {
                const Token& field = tokens[k + 2];
                out += text.mid(copied, t.offset - copied) + u'?';
                copied = field.offset + field.original.size();
                binds.push_back(input(t.text + u'.' + field.text));
                k += 2;
                continue;
            }
            if (t.kind != TokenKind::Word || !index_.contains(t.text)) continue;
            if (k > 0 && tokens[k - 1].kind == TokenKind::Dot) continue;
            if (k + 1 < tokens.size() && (tokens[k + 1].kind == TokenKind::Dot || tokens[k + 1].kind == TokenKind::LParen)) continue;
            out += text.mid(copied, t.offset - copied) + u'?';
            copied = t.offset + t.original.size();
            binds.push_back(input(t.text));
        }
        return out + text.mid(copied);
    }

    struct OpenCursor {
        std::vector<std::vector<Value>> rows;
        size_t next = 0;
        std::optional<bool> found;  // none before the first fetch
    };

    // The SQL text of NAME%ATTRIBUTE for SQL and the block's cursors; nothing
    // when NAME is neither.
    std::optional<QString> attribute(const QString& name, const QString& what) const
    {
        static const QString yes = QStringLiteral("(1 = 1)"), no = QStringLiteral("(1 = 0)"), unknown = QStringLiteral("(NULL = 1)");
        auto truth = [&](std::optional<bool> v) { return !v ? unknown : *v ? yes : no; };
        if (name == u"SQL") {
            const std::optional<bool> found = sqlRows_ < 0 ? std::nullopt : std::optional<bool>(sqlRows_ > 0);
            if (what == u"ROWCOUNT") return sqlRows_ < 0 ? QStringLiteral("NULL") : QString::number(sqlRows_);
            if (what == u"FOUND") return truth(found);
            if (what == u"NOTFOUND") return truth(found ? std::optional<bool>(!*found) : std::nullopt);
            if (what == u"ISOPEN") return no;
            return std::nullopt;
        }
        if (!declaredCursors_.contains(name)) return std::nullopt;
        const auto it = open_.constFind(name);
        if (what == u"ISOPEN") return it != open_.constEnd() ? yes : no;
        if (it == open_.constEnd()) throw DbError::ora(1001, QStringLiteral("invalid cursor"));
        if (what == u"ROWCOUNT") return QString::number(static_cast<long long>(it->next));
        if (what == u"FOUND") return truth(it->found);
        if (what == u"NOTFOUND") return truth(it->found ? std::optional<bool>(!*it->found) : std::nullopt);
        return std::nullopt;
    }

    // A variable's value as an input bind.
    BoundParam input(const QString& name) const
    {
        const int at = index_.value(name);
        BoundParam p;
        p.name = name;
        p.type = types_[static_cast<size_t>(at)];
        const Value& v = values_[static_cast<size_t>(at)];
        if (v.kind() == Value::Kind::Date) p.type = ParamType::Date;
        else if (v.kind() == Value::Kind::Number) p.type = ParamType::Number;
        p.value = v;
        p.direction = db::ParamDirection::Input;
        return p;
    }

    std::vector<std::vector<Value>> sql(const QString& text, int line)
    {
        std::vector<BoundParam> binds;
        const QString statement = bound(text, binds);
        try {
            return runner_.run(statement, binds);
        } catch (const DbError& e) {
            line_ = line;
            throw;
        }
    }

    Value eval(const QString& expression, int line)
    {
        const auto rows = sql(QStringLiteral("SELECT %1 FROM DUAL").arg(expression), line);
        return rows.empty() || rows.front().empty() ? Value() : rows.front().front();
    }

    bool test(const QString& condition, int line)
    {
        return eval(QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(condition), line).toLongLong() == 1;
    }

    // A record's fields are variables named record.field.
    void declareRecord(const QString& name, const QStringList& fields)
    {
        records_.insert(name, fields);
        for (const QString& f : fields) declare(name + u'.' + f, ParamType::String, Value());
    }

    // The INTO list's targets take the row's values; a lone record takes them all.
    void assignRow(const QStringList& into, const std::vector<Value>& row, int line)
    {
        if (into.size() == 1 && records_.contains(into.front())) {
            const QStringList fields = records_.value(into.front());
            for (qsizetype k = 0; k < fields.size(); ++k)
                assign(into.front() + u'.' + fields[k], k < static_cast<qsizetype>(row.size()) ? row[static_cast<size_t>(k)] : Value(), line);
            return;
        }
        for (qsizetype k = 0; k < into.size(); ++k)
            assign(into[k], k < static_cast<qsizetype>(row.size()) ? row[static_cast<size_t>(k)] : Value(), line);
    }

    void assign(const QString& name, const Value& v, int line)
    {
        if (!index_.contains(name))
            throw DbError(QStringLiteral("ORA-06550: line %1, column 1:\nPLS-00201: identifier '%2' must be declared").arg(line).arg(name), 6550);
        const auto at = static_cast<size_t>(index_.value(name));
        values_[at] = coerce(v, types_[at]);
    }

    Flow block(const Statement& b)
    {
        for (const Variable& v : b.declarations) {
            if (!v.rowtype.isEmpty()) {
                sql(QStringLiteral("SELECT * FROM (%1) WHERE 1 = 0").arg(v.rowtype), b.line);
                declareRecord(v.name, runner_.columns);
                continue;
            }
            declare(v.name, v.type, v.init.isEmpty() ? Value() : eval(v.init, b.line));
        }
        try {
            return statements(b.body);
        } catch (const DbError& e) {
            const int code = e.oraCode();
            const QString name = code == 6510 && !raised_.isEmpty() ? raised_ : exceptionName(code);
            for (const Handler& h : b.handlers) {
                if (!h.names.contains(QStringLiteral("OTHERS")) && (name.isEmpty() || !h.names.contains(name))) continue;
                errors_.push_back(e);
                declareError(e);
                const Flow flow = statements(h.body);
                errors_.pop_back();
                return flow;
            }
            if (e.description().contains(QStringLiteral("\nORA-06512: at \"%1.%2\"").arg(owner_, unit_.name))) throw;
            throw located(e, line_);
        }
    }

    void declareError(const DbError& e)
    {
        const int code = e.oraCode();
        declare(QStringLiteral("SQLCODE"), ParamType::Number, Value::number(static_cast<long long>(code == 1403 ? 100 : -code)));
        declare(QStringLiteral("SQLERRM"), ParamType::String, Value::text(e.description().section(u'\n', 0, 0)));
    }

    Flow statements(const Statements& list)
    {
        for (const Statement& s : list) {
            line_ = s.line;
            const Flow flow = statement(s);
            if (flow != Flow::Next) return flow;
        }
        return Flow::Next;
    }

    Flow loopBody(const Statements& body, bool& stop)
    {
        const Flow flow = statements(body);
        if (flow == Flow::Exit) stop = true;
        return flow == Flow::Return ? flow : Flow::Next;  // CONTINUE goes on with the next round
    }

    Flow statement(const Statement& s)
    {
        using K = Statement::Kind;
        switch (s.kind) {
        case K::Null: return Flow::Next;
        case K::Block: return block(s);
        case K::Assign: assign(s.target, eval(s.text, s.line), s.line); return Flow::Next;
        case K::If:
            for (const auto& [condition, body] : s.branches)
                if (condition.isEmpty() || test(condition, s.line)) return statements(body);
            return Flow::Next;
        case K::Loop:
        case K::While:
            for (bool stop = false; !stop;) {
                if (s.kind == K::While && !test(s.text, s.line)) break;
                if (loopBody(s.body, stop) == Flow::Return) return Flow::Return;
            }
            return Flow::Next;
        case K::For: {
            const long long low = eval(s.args[0], s.line).toLongLong(), high = eval(s.args[1], s.line).toLongLong();
            declare(s.target, ParamType::Number, Value());
            const auto at = static_cast<size_t>(index_.value(s.target));
            bool stop = false;
            for (long long k = s.reverse ? high : low; !stop && (s.reverse ? k >= low : k <= high); k += s.reverse ? -1 : 1) {
                values_[at] = Value::number(k);
                if (loopBody(s.body, stop) == Flow::Return) return Flow::Return;
            }
            return Flow::Next;
        }
        case K::Exit: return s.text.isEmpty() || test(s.text, s.line) ? Flow::Exit : Flow::Next;
        case K::Continue: return s.text.isEmpty() || test(s.text, s.line) ? Flow::Continue : Flow::Next;
        case K::Return:
            if (!s.text.isEmpty()) returned_ = eval(s.text, s.line);
            return Flow::Return;
        case K::Open: {
            if (open_.contains(s.target)) throw DbError::ora(6511, QStringLiteral("PL/SQL: cursor already open"));
            OpenCursor opened;
            opened.rows = sql(s.text, s.line);
            open_.insert(s.target, std::move(opened));
            return Flow::Next;
        }
        case K::Fetch: {
            const auto it = open_.find(s.target);
            if (it == open_.end()) throw DbError::ora(1001, QStringLiteral("invalid cursor"));
            it->found = it->next < it->rows.size();
            if (*it->found) assignRow(s.into, it->rows[it->next++], s.line);
            return Flow::Next;
        }
        case K::Close:
            if (!open_.remove(s.target)) throw DbError::ora(1001, QStringLiteral("invalid cursor"));
            return Flow::Next;
        case K::Sql: {
            const auto rows = sql(s.text, s.line);
            sqlRows_ = runner_.rowsAffected >= 0 ? runner_.rowsAffected : static_cast<long long>(rows.size());
            if (s.into.isEmpty()) return Flow::Next;
            if (rows.empty()) throw DbError::ora(1403, QStringLiteral("no data found"));
            if (rows.size() > 1) throw DbError::ora(1422, QStringLiteral("exact fetch returns more than requested number of rows"));
            assignRow(s.into, rows.front(), s.line);
            return Flow::Next;
        }
        case K::CursorFor: {
            const auto rows = sql(s.text, s.line);
            declareRecord(s.target, runner_.columns);
            bool stop = false;
            for (const std::vector<Value>& row : rows) {
                assignRow({s.target}, row, s.line);
                if (loopBody(s.body, stop) == Flow::Return) return Flow::Return;
                if (stop) break;
            }
            return Flow::Next;
        }
        case K::Dynamic: {
            std::vector<BoundParam> binds;
            for (const QString& a : s.args) {
                BoundParam p;
                p.value = eval(a, s.line);
                p.type = p.value.kind() == Value::Kind::Number ? ParamType::Number
                         : p.value.kind() == Value::Kind::Date ? ParamType::Date : ParamType::String;
                p.direction = db::ParamDirection::Input;
                binds.push_back(p);
            }
            std::vector<std::vector<Value>> rows;
            try {
                rows = runner_.run(eval(s.text, s.line).toString(), binds);
            } catch (const DbError&) {
                line_ = s.line;
                throw;
            }
            if (s.into.isEmpty()) return Flow::Next;
            if (rows.empty()) throw DbError::ora(1403, QStringLiteral("no data found"));
            if (rows.size() > 1) throw DbError::ora(1422, QStringLiteral("exact fetch returns more than requested number of rows"));
            assignRow(s.into, rows.front(), s.line);
            return Flow::Next;
        }
        case K::Call: {
            std::vector<BoundParam> args;
            for (const QString& a : s.args) {
                BoundParam p;
                const bool variable = index_.contains(a.toUpper());
                p.value = variable ? values_[static_cast<size_t>(index_.value(a.toUpper()))] : eval(a, s.line);
                p.type = p.value.kind() == Value::Kind::Number ? ParamType::Number
                         : p.value.kind() == Value::Kind::Date ? ParamType::Date : ParamType::String;
                p.direction = variable ? db::ParamDirection::InputOutput : db::ParamDirection::Input;
                args.push_back(p);
            }
            runner_.call(s.text, args);
            for (qsizetype k = 0; k < s.args.size(); ++k)
                if (index_.contains(s.args[k].toUpper())) assign(s.args[k].toUpper(), args[static_cast<size_t>(k)].value, s.line);
            return Flow::Next;
        }
        case K::RaiseError: {
            const long long code = eval(s.args[0], s.line).toLongLong();
            if (code > -20000 || code < -20999)
                throw DbError::ora(21000, QStringLiteral("error number argument to raise_application_error of %1 is out of range").arg(code));
            throw DbError(QStringLiteral("ORA-%1: %2").arg(-code).arg(eval(s.args[1], s.line).toString()), static_cast<int>(-code));
        }
        case K::Raise: {
            if (s.target.isEmpty() && !errors_.empty()) throw errors_.back();
            static const QHash<QString, std::pair<int, const char*>> known = {
                {"NO_DATA_FOUND", {1403, "no data found"}}, {"TOO_MANY_ROWS", {1422, "exact fetch returns more than requested number of rows"}},
                {"ZERO_DIVIDE", {1476, "divisor is equal to zero"}}, {"VALUE_ERROR", {6502, "PL/SQL: numeric or value error"}},
                {"INVALID_NUMBER", {1722, "invalid number"}}, {"DUP_VAL_ON_INDEX", {1, "unique constraint violated"}},
                {"CASE_NOT_FOUND", {6592, "CASE not found while executing CASE statement"}}};
            const auto it = known.constFind(s.target);
            if (it != known.constEnd()) throw DbError::ora(it->first, QLatin1String(it->second));
            raised_ = s.target;  // a handler names it
            throw DbError::ora(6510, QStringLiteral("PL/SQL: unhandled user-defined exception"));
        }
        case K::Commit: runner_.commit(); return Flow::Next;
        case K::Rollback: runner_.rollback(); return Flow::Next;
        }
        return Flow::Next;
    }

    const ProgramUnit& unit_;
    QString owner_;
    UnitRunner& runner_;
    QHash<QString, int> index_;
    std::vector<Value> values_;
    std::vector<ParamType> types_;
    std::optional<Value> returned_;
    std::vector<DbError> errors_;
    QString raised_;  // the user-defined exception last raised
    QHash<QString, QStringList> records_;  // record variables: their fields
    QHash<QString, OpenCursor> open_;      // the block's open cursors
    QSet<QString> declaredCursors_;
    long long sqlRows_ = -1;               // SQL%ROWCOUNT; -1 before any statement
    int line_ = 1;
};

}  // namespace

std::shared_ptr<const ProgramUnit> parseUnit(const QString& source)
{
    static const QRegularExpression slash(QStringLiteral("\\n[ \\t]*/[ \\t\\r\\n]*$"));
    QString text = source;
    text.remove(slash);
    return UnitReader(text).read();
}

QString unitName(const ProgramUnit& unit) { return unit.name; }
bool isFunction(const ProgramUnit& unit) { return unit.function; }

std::vector<ParamType> parameterTypes(const ProgramUnit& unit)
{
    std::vector<ParamType> out;
    for (const Variable& v : unit.parameters) out.push_back(v.type);
    return out;
}

Value runUnit(const ProgramUnit& unit, const QString& owner, std::vector<BoundParam>& args, UnitRunner& runner)
{
    return Run(unit, owner, runner).call(args);
}

}  // namespace sirol::sim
