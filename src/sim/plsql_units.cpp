#include "sim/plsql_units.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "sim/dialect.h"
#include "sim/plsql.h"
#include "sim/plsql_collections.h"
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
    QString typeName; // a declared TYPE or SYS_REFCURSOR
    int line = 0;     // where it is declared
};

struct Statement;
using Statements = std::vector<Statement>;

struct Handler {
    QStringList names;  // NO_DATA_FOUND, OTHERS, ...
    Statements body;
};

struct Statement {
    enum class Kind { Null, Assign, If, Loop, While, For, CursorFor, Exit, Continue, Return, Sql, Dynamic, Call, RaiseError, Raise, Commit, Rollback, Block,
                      Open, Fetch, Close, AssignElement, Forall, Output };
    Kind kind = Kind::Null;
    int line = 1;
    QString target;                 // Assign: variable or record.field; For, CursorFor: loop variable or record; Raise: exception name
    QString text;                   // an expression, a condition, a statement or a called name
    QStringList into;               // Sql: SELECT ... INTO targets
    QStringList args;               // Call, RaiseError: argument expressions; For: low, high
    bool reverse = false;
    std::vector<std::pair<QString, Statements>> branches;  // If: condition and body; the ELSE body has no condition
                                    // (reverse: For's REVERSE, Forall's SAVE EXCEPTIONS)
    Statements body;                // loops and blocks
    std::vector<Variable> declarations;
    std::vector<Handler> handlers;
    QString field;                  // AssignElement: the record field set, if any; Forall: INDICES or VALUES
    bool bulk = false;              // Sql, Fetch, Dynamic: BULK COLLECT INTO
    bool dynamic = false;           // Open: OPEN cursor FOR a text
    int endLine = 0;                // Block: the line of its END
    QString limit;                  // Fetch: the LIMIT expression
    std::vector<std::shared_ptr<const ProgramUnit>> subprograms;  // Block: the procedures and functions it declares
};

struct ProgramUnit {
    QStringList cursors;  // the names of the cursors it declares
    QString name;
    bool function = false;
    ParamType returnType = ParamType::String;
    std::vector<Variable> parameters;
    Statement block;
    // The unit's declared TYPEs, and its cursor variables (each also in cursors).
    QHash<QString, std::shared_ptr<const PlsqlType>> types;
    QHash<QString, int> exceptionCodes;  // PRAGMA EXCEPTION_INIT: exception names and their error numbers
};

namespace {

// The tokenizer quotes LIMIT, a name in Oracle SQL; in PL/SQL it is also FETCH's clause and a collection method.
bool isLimitWord(const Token& t) { return t.kind == TokenKind::Quoted && t.original.compare(QLatin1String("LIMIT"), Qt::CaseInsensitive) == 0; }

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
    QHash<QString, std::shared_ptr<const PlsqlType>> types_;  // declared TYPEs
    QSet<QString> refCursors_;         // cursor variables
    QHash<QString, int> exceptionCodes_;  // PRAGMA EXCEPTION_INIT
    int itemAt_ = -1;                  // where the declaration being read starts

public:

    // The TYPEs declared in other text, such as a package's: those it cannot read are passed over.
    void takeTypes(const QString& text)
    {
        UnitReader other(text);
        other.collectTypes();
        types_ = other.types_;
    }

    std::shared_ptr<ProgramUnit> read()
    {
        expectWord("CREATE");
        if (word("OR")) {
            ++i_;
            expectWord("REPLACE");
        }
        if (!word("FUNCTION") && !word("PROCEDURE")) unexpected(QStringLiteral("procedure function"));
        auto unit = subprogram(true);
        if (at()) unexpected(QStringLiteral("end-of-file"));
        unit->cursors = cursors_.keys();
        for (const QString& c : refCursors_)
            if (!unit->cursors.contains(c)) unit->cursors << c;
        unit->types = types_;
        unit->exceptionCodes = exceptionCodes_;
        return unit;
    }

private:
    void collectTypes()
    {
        while (at()) {
            if (word("TYPE") && (is(TokenKind::Word, 1) || is(TokenKind::Quoted, 1)) && (word("IS", 2) || word("AS", 2))) {
                const size_t from = i_;
                try {
                    typeDeclaration();
                    continue;
                } catch (const DbError&) {
                    i_ = from;
                }
            }
            ++i_;
        }
    }

    // PROCEDURE | FUNCTION name [(parameters)] [RETURN type] IS ... END [name];
    // nothing for a local forward declaration.
    std::shared_ptr<ProgramUnit> subprogram(bool stored)
    {
        auto unit = std::make_shared<ProgramUnit>();
        unit->function = word("FUNCTION");
        ++i_;
        unit->name = identifier();
        if (stored && is(TokenKind::Dot)) {
            ++i_;
            unit->name = identifier();
        }
        if (!stored) unit->name = unit->name.toUpper();
        if (is(TokenKind::LParen)) {
            ++i_;
            for (;;) {
                unit->parameters.push_back(parameter(stored));
                if (is(TokenKind::RParen)) break;
                expect(TokenKind::Comma, QStringLiteral(", )"));
            }
            ++i_;
        }
        if (unit->function) {
            expectWord("RETURN");
            if (at() && types_.contains(at()->text.toUpper())) restriction(QStringLiteral("functions returning a %1").arg(at()->text));
            unit->returnType = typeHere();
        }
        if (!stored && is(TokenKind::Semicolon)) {
            ++i_;
            return nullptr;
        }
        if (!word("IS") && !word("AS")) unexpected(QStringLiteral("is as"));
        ++i_;
        unit->block = blockBody(true);
        if (at() && (at()->kind == TokenKind::Word || at()->kind == TokenKind::Quoted)) ++i_;  // END name
        expect(TokenKind::Semicolon, QStringLiteral(";"));
        return unit;
    }

    // A declared TYPE or SYS_REFCURSOR naming a variable's or parameter's type.
    bool declaredTypeHere(Variable& v)
    {
        // PACKAGE.TYPE: a type of the package the unit belongs to
        if (is(TokenKind::Word) && is(TokenKind::Dot, 1) && is(TokenKind::Word, 2) && types_.contains(at(2)->text)
            && !(is(TokenKind::Op, 3) && at(3)->text == u"%"))
            i_ += 2;
        const Token* t = at();
        if (!t || t->kind != TokenKind::Word || is(TokenKind::Dot, 1) || (is(TokenKind::Op, 1) && at(1)->text == u"%")) return false;
        if (t->text == u"SYS_REFCURSOR") {
            refCursors_.insert(v.name);
        } else {
            const auto type = types_.constFind(t->text);
            if (type == types_.constEnd()) return false;
            if ((*type)->kind == PlsqlType::Kind::RefCursor) refCursors_.insert(v.name);
        }
        v.typeName = t->text;
        ++i_;
        return true;
    }

    // TYPE name IS TABLE OF t [INDEX BY k] | VARRAY (n) OF t | RECORD (fields) | REF CURSOR [RETURN t];
    void typeDeclaration()
    {
        ++i_;
        const QString name = identifier().toUpper();
        if (!word("IS") && !word("AS")) unexpected(QStringLiteral("is"));
        ++i_;
        auto type = std::make_shared<PlsqlType>();
        auto elementOf = [&] {
            if (const std::optional<QString> source = rowtypeHere()) {
                type->rowtype = *source;
                return;
            }
            if (at() && types_.contains(at()->text) && !is(TokenKind::Dot, 1)) {
                const PlsqlType& of = *types_.value(at()->text);
                if (of.kind != PlsqlType::Kind::Record) restriction(QStringLiteral("collections of collections"));
                type->fields = of.fields;
                ++i_;
                return;
            }
            type->element = typeHere();
        };
        if (word("TABLE")) {
            ++i_;
            expectWord("OF");
            elementOf();
            if (word("NOT")) { ++i_; expectWord("NULL"); }
            if (word("INDEX")) {
                ++i_;
                expectWord("BY");
                type->kind = PlsqlType::Kind::Associative;
                const QString key = at() ? at()->text : QString();
                type->textKeys = key != u"PLS_INTEGER" && key != u"BINARY_INTEGER" && key != u"SIMPLE_INTEGER";
                typeHere();
            }
        } else if (word("VARRAY") || (word("VARYING") && word("ARRAY", 1))) {
            i_ += word("VARYING") ? 2 : 1;
            type->kind = PlsqlType::Kind::Varray;
            expect(TokenKind::LParen, QStringLiteral("("));
            if (!is(TokenKind::Number)) unexpected(QStringLiteral("<an integer literal>"));
            type->limit = at()->text.toLongLong();
            ++i_;
            expect(TokenKind::RParen, QStringLiteral(")"));
            expectWord("OF");
            elementOf();
            if (word("NOT")) { ++i_; expectWord("NULL"); }
        } else if (word("RECORD")) {
            ++i_;
            type->kind = PlsqlType::Kind::Record;
            expect(TokenKind::LParen, QStringLiteral("("));
            for (;;) {
                Variable field;
                field.name = identifier().toUpper();
                typeHere();
                if (word("NOT")) { ++i_; expectWord("NULL"); }
                if (word("DEFAULT") || (is(TokenKind::Op) && at()->text == u":=")) restriction(QStringLiteral("record field defaults"));
                type->fields << field.name;
                if (is(TokenKind::RParen)) break;
                expect(TokenKind::Comma, QStringLiteral(", )"));
            }
            ++i_;
        } else if (word("REF") && word("CURSOR", 1)) {
            i_ += 2;
            type->kind = PlsqlType::Kind::RefCursor;
            if (word("RETURN")) {
                ++i_;
                if (!rowtypeHere()) typeHere();
            }
        } else {
            unexpected(QStringLiteral("table varray record ref"));
        }
        semicolon();
        types_.insert(name, type);
    }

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
        {
            QString text = errorAt(typeAt, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(type.toUpper())).description();
            if (itemAt_ >= 0) text += u'\n' + errorAt(itemAt_, QStringLiteral("PL/SQL: Item ignored")).description();
            throw DbError(text, 6550);
        }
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

    // stored: a schema's or package's unit, whose callers pass no cursor variables
    Variable parameter(bool stored)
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
        if (declaredTypeHere(v)) {
            if (stored && refCursors_.contains(v.name)) restriction(QStringLiteral("cursor variable parameters"));
        } else {
            v.type = typeHere();
        }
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

    std::vector<Variable> declarations(Statement& b)
    {
        std::vector<Variable> out;
        while (at() && !word("BEGIN")) {
            itemAt_ = offsetHere();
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
            if (word("TYPE")) {
                typeDeclaration();
                continue;
            }
            if (word("PROCEDURE") || word("FUNCTION")) {
                itemAt_ = -1;  // a subprogram's own items say where they fail
                if (auto sub = subprogram(false)) b.subprograms.push_back(std::move(sub));
                continue;
            }
            if (word("PRAGMA")) {
                // PRAGMA EXCEPTION_INIT(name, -number); the other pragmas are not taken
                ++i_;
                if (!word("EXCEPTION_INIT")) restriction(QStringLiteral("PRAGMA ") + (at() ? at()->text : QString()));
                ++i_;
                expect(TokenKind::LParen, QStringLiteral("("));
                const QString name = identifier().toUpper();
                expect(TokenKind::Comma, QStringLiteral(","));
                const int sign = is(TokenKind::Op) && at()->text == u"-" ? -1 : 1;
                if (sign < 0) ++i_;
                if (!is(TokenKind::Number)) unexpected(QStringLiteral("<an integer literal>"));
                exceptionCodes_.insert(name, static_cast<int>(-sign * at()->text.toLongLong()));
                ++i_;
                expect(TokenKind::RParen, QStringLiteral(")"));
                semicolon();
                continue;
            }
            Variable v;
            v.line = lineAt(offsetHere());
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
            if (!declaredTypeHere(v)) v.type = typeHere();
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
        itemAt_ = -1;
        return out;
    }

    // [declarations] BEGIN statements [EXCEPTION handlers] END
    Statement blockBody(bool declared)
    {
        Statement b;
        b.kind = Statement::Kind::Block;
        b.line = lineAt(offsetHere());
        if (declared) b.declarations = declarations(b);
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
        b.endLine = lineAt(offsetHere());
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
            size_t into = 0, from = 0, bulkAt = 0;
            for (; at() && !is(TokenKind::Semicolon); ++i_) {
                if (is(TokenKind::LParen)) ++depth;
                if (is(TokenKind::RParen)) --depth;
                if (depth == 0 && query && !into && word("BULK") && word("COLLECT", 1) && word("INTO", 2)) {
                    s.bulk = true;
                    bulkAt = i_;
                    i_ += 2;
                }
                if (depth == 0 && query && word("INTO") && !into) into = i_;
                if (depth == 0 && into && !from && word("FROM")) from = i_;
            }
            if (!at()) unexpected(QStringLiteral(";"));
            if (query && !into) throw errorAt(start, QStringLiteral("PLS-00428: an INTO clause is expected in this SELECT statement"));
            if (query) {
                if (!from) unexpected(QStringLiteral("from"));
                for (size_t k = into + 1; k < from; ++k)
                    if (t_[k].kind == TokenKind::Word || t_[k].kind == TokenKind::Quoted) s.into << t_[k].text.toUpper();
                const size_t cut = s.bulk ? bulkAt : into;
                s.text = sql_.mid(t_[first].offset, t_[cut].offset - t_[first].offset) + sql_.mid(t_[from].offset, offsetHere() - t_[from].offset);
            } else {
                s.text = sql_.mid(t_[first].offset, offsetHere() - t_[first].offset);
            }
            s.text = s.text.trimmed();
        } else if (word("EXECUTE")) {
            ++i_;
            expectWord("IMMEDIATE");
            s.kind = K::Dynamic;
            s.text = textUntil({"INTO", "USING", "BULK"});
            // [[BULK COLLECT] INTO variable, ...] [USING [IN] expression, ...]
            if (word("BULK")) {
                ++i_;
                expectWord("COLLECT");
                s.bulk = true;
                if (!word("INTO")) unexpected(QStringLiteral("into"));
            }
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
            if (!cursors_.contains(s.target) && !refCursors_.contains(s.target))
                throw errorAt(nameAt, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(s.target));
            if (verb == u"OPEN" && refCursors_.contains(s.target)) {
                // OPEN cursor FOR query | text [USING binds]
                s.kind = K::Open;
                expectWord("FOR");
                s.dynamic = !word("SELECT") && !word("WITH");
                s.text = s.dynamic ? textUntil({"USING"}) : textUntil({});
                if (word("USING")) {
                    if (!s.dynamic) unexpected(QStringLiteral(";"));
                    do {
                        ++i_;
                        if (word("IN")) ++i_;
                        s.args << textUntil({}, true);
                    } while (is(TokenKind::Comma));
                }
            } else if (verb == u"OPEN") {
                if (is(TokenKind::LParen)) restriction(QStringLiteral("cursor parameters"));
                s.kind = K::Open;
                s.text = cursors_.value(s.target);
            } else if (verb == u"CLOSE") {
                s.kind = K::Close;
            } else {
                s.kind = K::Fetch;
                if (word("BULK")) {
                    ++i_;
                    expectWord("COLLECT");
                    s.bulk = true;
                }
                expectWord("INTO");
                do {
                    if (is(TokenKind::Comma)) ++i_;
                    s.into << identifier().toUpper();
                } while (is(TokenKind::Comma));
                if (s.bulk && at() && isLimitWord(*at())) {
                    ++i_;
                    s.limit = textUntil({});
                }
            }
        } else if (word("FORALL")) {
            // FORALL i IN lo .. hi | INDICES OF c [BETWEEN lo AND hi] | VALUES OF c  dml;
            s.kind = K::Forall;
            ++i_;
            s.target = identifier().toUpper();
            expectWord("IN");
            static const QSet<QString> dml = {"INSERT", "UPDATE", "DELETE", "MERGE", "EXECUTE", "SAVE"};
            if ((word("INDICES") || word("VALUES")) && word("OF", 1)) {
                s.field = at()->text;
                i_ += 2;
                s.text = identifier().toUpper();
                if (s.field == u"INDICES" && word("BETWEEN")) {
                    ++i_;
                    s.args << textUntil({"AND"});
                    expectWord("AND");
                    s.args << textUntil(dml);
                }
            } else {
                const QString range = textUntil(dml);
                const qsizetype dots = range.indexOf(QStringLiteral(".."));
                if (dots < 0) unexpected(QStringLiteral(".."));
                s.args << range.left(dots).trimmed() << range.mid(dots + 2).trimmed();
            }
            if (word("SAVE")) {
                ++i_;
                expectWord("EXCEPTIONS");
                s.reverse = true;  // SAVE EXCEPTIONS
            }
            if (!word("INSERT") && !word("UPDATE") && !word("DELETE") && !word("MERGE") && !word("EXECUTE"))
                unexpected(QStringLiteral("delete execute insert merge update"));
            s.body.push_back(statement());
            return s;
        } else if (word("RAISE")) {
            s.kind = K::Raise;
            ++i_;
            if (!is(TokenKind::Semicolon)) s.target = identifier().toUpper();
        } else if (at() && (at()->kind == TokenKind::Word || at()->kind == TokenKind::Quoted)) {
            static const QSet<QString> reserved = {"GOTO", "LOCK", "SAVEPOINT",
                                                   "PIPE", "CREATE", "DROP", "ALTER", "TRUNCATE", "GRANT", "REVOKE", "SET"};
            if (at()->kind == TokenKind::Word && reserved.contains(at()->text)) restriction(at()->text);
            QStringList parts{identifier().toUpper()};
            while (is(TokenKind::Dot)) {
                ++i_;
                parts << identifier().toUpper();
            }
            if (parts.size() == 1 && is(TokenKind::LParen)) {
                // collection(subscript)[.field] := value
                size_t close = i_;
                for (int depth = 0; close < t_.size(); ++close) {
                    if (t_[close].kind == TokenKind::LParen) ++depth;
                    if (t_[close].kind == TokenKind::RParen && --depth == 0) break;
                }
                size_t after = close + 1;
                QString field;
                if (after + 1 < t_.size() && t_[after].kind == TokenKind::Dot && t_[after + 1].kind == TokenKind::Word) {
                    field = t_[after + 1].text;
                    after += 2;
                }
                if (after < t_.size() && t_[after].kind == TokenKind::Op && t_[after].text == u":=") {
                    s.kind = K::AssignElement;
                    s.target = parts.front();
                    s.args << sql_.mid(t_[i_ + 1].offset, t_[close].offset - t_[i_ + 1].offset).trimmed();
                    s.field = field;
                    i_ = after + 1;
                    s.text = textUntil({});
                    semicolon();
                    return s;
                }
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
                    s.kind = K::Output;  // the instance keeps no output buffer; the arguments are still evaluated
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

struct Predefined {
    const char* name;  // the predefined exception, empty for an error without one
    int code;
    const char* message;  // as SQLERRM(-code) gives it
};

const Predefined predefined[] = {
    {"DUP_VAL_ON_INDEX", 1, "unique constraint (.) violated"},
    {"NO_DATA_FOUND", 1403, "no data found"},
    {"TOO_MANY_ROWS", 1422, "exact fetch returns more than requested number of rows"},
    {"ZERO_DIVIDE", 1476, "divisor is equal to zero"},
    {"INVALID_NUMBER", 1722, "invalid number"},
    {"VALUE_ERROR", 6502, "PL/SQL: numeric or value error"},
    {"CASE_NOT_FOUND", 6592, "CASE not found while executing CASE statement"},
    {"COLLECTION_IS_NULL", 6531, "Reference to uninitialized collection"},
    {"SUBSCRIPT_OUTSIDE_LIMIT", 6532, "Subscript outside of limit"},
    {"SUBSCRIPT_BEYOND_COUNT", 6533, "Subscript beyond count"},
    {"INVALID_CURSOR", 1001, "invalid cursor"},
    {"CURSOR_ALREADY_OPEN", 6511, "PL/SQL: cursor already open"},
    {"STORAGE_ERROR", 6500, "PL/SQL: storage error"},
    {"PROGRAM_ERROR", 6501, "PL/SQL: program error"},
    {"ROWTYPE_MISMATCH", 6504, "PL/SQL: Return types of Result Set variables or query do not match"},
    {"", 1400, "cannot insert NULL into ()"},
    {"", 2291, "integrity constraint (.) violated - parent key not found"},
    {"", 2292, "integrity constraint (.) violated - child record found"},
    {"", 12899, "value too large for column  (actual: , maximum: )"},
    {"", 24381, "error(s) in array DML"},
};

// The predefined exceptions by their Oracle error.
QString exceptionName(int code)
{
    for (const Predefined& p : predefined)
        if (p.code == code) return QLatin1String(p.name);
    return {};
}

// SQLERRM(n): the message of error n without its particulars.
QString errorMessage(long long n)
{
    if (n == 0) return QStringLiteral("ORA-0000: normal, successful completion");
    if (n == 100) n = -1403;
    if (n > 0) return QStringLiteral("-%1: non-ORACLE exception ").arg(n);
    for (const Predefined& p : predefined)
        if (p.code == -n) return QStringLiteral("ORA-%1: %2").arg(-n, 5, 10, QChar(u'0')).arg(QLatin1String(p.message));
    return QStringLiteral("ORA-%1: Message %2 not found;  product=RDBMS; facility=ORA").arg(-n, 5, 10, QChar(u'0')).arg(-n);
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
    // inSql: the text is a SQL statement, where local functions may not be called.
    QString bound(const QString& text, std::vector<BoundParam>& binds, bool inSql = false)
    {
        const std::vector<Token> tokens = tokenize(text);
        QString out;
        qsizetype copied = 0;
        // the token closing the parenthesis opened at k
        auto closing = [&](size_t k) {
            int depth = 0;
            for (size_t n = k; n < tokens.size(); ++n) {
                if (tokens[n].kind == TokenKind::LParen) ++depth;
                if (tokens[n].kind == TokenKind::RParen && --depth == 0) return n;
            }
            throw DbError(QStringLiteral("ORA-06550: line %1, column 1:\nPLS-00103: Encountered the symbol \"end-of-file\"").arg(line_), 6550);
        };
        auto inside = [&](size_t open, size_t close) {
            return text.mid(tokens[open].offset + 1, tokens[close].offset - tokens[open].offset - 1).trimmed();
        };
        auto replace = [&](size_t from, size_t last, const QString& with) {
            out += text.mid(copied, tokens[from].offset - copied) + with;
            copied = tokens[last].offset + tokens[last].original.size();
        };
        auto bindValue = [&](size_t from, size_t last, const Value& v) {
            replace(from, last, QStringLiteral("?"));
            binds.push_back(valueParam(v));
        };
        // INSERT ... VALUES record: the record's fields as the row's values
        auto bindRow = [&](size_t from, size_t last, const Collection::Row& row) {
            QStringList marks;
            for (const Value& v : row) {
                marks << QStringLiteral("?");
                binds.push_back(valueParam(v));
            }
            replace(from, last, u'(' + marks.join(QStringLiteral(", ")) + u')');
        };
        auto word = [&](size_t at, const char* w) { return at < tokens.size() && tokens[at].kind == TokenKind::Word && tokens[at].text == QLatin1String(w); };
        for (size_t k = 0; k < tokens.size(); ++k) {
            const Token& t = tokens[k];
            const bool qualified = k > 0 && tokens[k - 1].kind == TokenKind::Dot;
            auto next = [&](size_t ahead, TokenKind kind) { return k + ahead < tokens.size() && tokens[k + ahead].kind == kind; };
            if (t.kind == TokenKind::Word && !qualified) {
                // SQL%BULK_ROWCOUNT(i): the rows the FORALL's run for index i changed
                if (t.text == u"SQL" && next(1, TokenKind::Op) && tokens[k + 1].text == u"%" && next(2, TokenKind::Word)
                    && tokens[k + 2].text == u"BULK_ROWCOUNT" && next(3, TokenKind::LParen)) {
                    const size_t close = closing(k + 3);
                    const long long at = eval(inside(k + 3, close), line_).toLongLong();
                    replace(k, close, QString::number(bulkRows_.value(at)));
                    k = close;
                    continue;
                }
                // SQL%BULK_EXCEPTIONS.COUNT and SQL%BULK_EXCEPTIONS(i).ERROR_INDEX | ERROR_CODE
                if (t.text == u"SQL" && next(1, TokenKind::Op) && tokens[k + 1].text == u"%" && word(k + 2, "BULK_EXCEPTIONS")) {
                    if (next(3, TokenKind::Dot) && word(k + 4, "COUNT")) {
                        replace(k, k + 4, QString::number(bulkErrors_.size()));
                        k += 4;
                        continue;
                    }
                    if (next(3, TokenKind::LParen)) {
                        const size_t close = closing(k + 3);
                        const long long at = eval(inside(k + 3, close), line_).toLongLong();
                        if (at < 1 || at > static_cast<long long>(bulkErrors_.size())) throw DbError::ora(1403, QStringLiteral("no data found"));
                        const auto& [iteration, code] = bulkErrors_[static_cast<size_t>(at - 1)];
                        if (word(close + 2, "ERROR_INDEX") || word(close + 2, "ERROR_CODE")) {
                            replace(k, close + 2, QString::number(word(close + 2, "ERROR_INDEX") ? iteration : code));
                            k = close + 2;
                            continue;
                        }
                    }
                }
                // SQLERRM(n)
                if (t.text == u"SQLERRM" && next(1, TokenKind::LParen)) {
                    const size_t close = closing(k + 1);
                    bindValue(k, close, Value::text(errorMessage(eval(inside(k + 1, close), line_).toLongLong())));
                    k = close;
                    continue;
                }
                if (k > 0 && word(k - 1, "VALUES") && records_.contains(t.text) && !next(1, TokenKind::Dot)) {
                    bindRow(k, k, *recordValue(t.text, line_));
                    continue;
                }
                if (Collection* c = collection(t.text)) {
                    if (next(1, TokenKind::Dot) && (next(2, TokenKind::Word) || (k + 2 < tokens.size() && isLimitWord(tokens[k + 2])))) {
                        // a method: COUNT, FIRST, LAST, LIMIT, NEXT(i), PRIOR(i), EXISTS(i)
                        const QString method = isLimitWord(tokens[k + 2]) ? QStringLiteral("LIMIT") : tokens[k + 2].text;
                        size_t last = k + 2;
                        Value arg;
                        if (next(3, TokenKind::LParen)) {
                            last = closing(k + 3);
                            arg = eval(inside(k + 3, last), line_);
                        }
                        if (method == u"EXISTS") {
                            replace(k, last, c->exists(arg) ? QStringLiteral("(1 = 1)") : QStringLiteral("(1 = 0)"));
                        } else {
                            Value v;
                            if (method == u"COUNT") v = Value::number(c->count());
                            else if (method == u"FIRST") v = c->first();
                            else if (method == u"LAST") v = c->last();
                            else if (method == u"LIMIT") v = c->limit();
                            else if (method == u"NEXT") v = c->next(arg);
                            else if (method == u"PRIOR") v = c->prior(arg);
                            else throw componentUnknown(method);
                            bindValue(k, last, v);
                        }
                        k = last;
                        continue;
                    }
                    if (word(k + 1, "IS")) {
                        // collection IS [NOT] NULL | EMPTY
                        const bool negated = word(k + 2, "NOT");
                        const size_t what = k + (negated ? 3 : 2);
                        if (word(what, "NULL") || word(what, "EMPTY")) {
                            const bool holds = word(what, "NULL") ? c->isNull() : c->count() == 0;
                            replace(k, what, holds != negated ? QStringLiteral("(1 = 1)") : QStringLiteral("(1 = 0)"));
                            k = what;
                            continue;
                        }
                    }
                    if (next(1, TokenKind::LParen)) {
                        // an element, or a field of a record element
                        size_t last = closing(k + 1);
                        const Collection::Row& row = c->at(eval(inside(k + 1, last), line_));
                        Value v = row.front();
                        if (!c->fields().isEmpty()) {
                            const bool named = last + 2 < tokens.size() && tokens[last + 1].kind == TokenKind::Dot && tokens[last + 2].kind == TokenKind::Word;
                            if (!named && k > 0 && word(k - 1, "VALUES")) {
                                bindRow(k, last, row);
                                k = last;
                                continue;
                            }
                            if (!named) throw wrongType();
                            const qsizetype field = c->fields().indexOf(tokens[last + 2].text);
                            if (field < 0) throw componentUnknown(tokens[last + 2].text);
                            v = row[static_cast<size_t>(field)];
                            last += 2;
                        }
                        bindValue(k, last, v);
                        k = last;
                        continue;
                    }
                }
                // in SQL a name without arguments is a column's first
                if (const auto local = locals_.constFind(t.text);
                    local != locals_.constEnd() && (*local)->function && !next(1, TokenKind::Dot) && (!inSql || next(1, TokenKind::LParen))) {
                    if (inSql) throw localInSql(t.text);
                    size_t last = k;
                    QStringList args;
                    if (next(1, TokenKind::LParen)) {
                        last = closing(k + 1);
                        args = argumentTexts(inside(k + 1, last));
                    }
                    bindValue(k, last, callLocal(**local, args, line_));
                    k = last;
                    continue;
                }
            }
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
        const QString statement = bound(text, binds, true);
        try {
            return runner_.run(statement, binds);
        } catch (const DbError& e) {
            line_ = line;
            // a name SQL does not know that is a local function's
            static const QRegularExpression unknown(QStringLiteral("^ORA-00904: \"([^\"]+)\": invalid identifier"));
            const QRegularExpressionMatch m = unknown.match(e.description());
            if (m.hasMatch() && locals_.contains(m.captured(1)) && locals_.value(m.captured(1))->function) throw localInSql(m.captured(1));
            throw;
        }
    }

    DbError localInSql(const QString& name) const
    {
        return DbError(QStringLiteral("ORA-06550: line %1, column 1:\nPLS-00231: function '%2' may not be used in SQL statement").arg(line_).arg(name), 6550);
    }

    Value eval(const QString& expression, int line)
    {
        static const QRegularExpression integer(QStringLiteral("^-?\\d{1,15}$"));
        if (integer.match(expression).hasMatch()) return Value::number(expression.toLongLong());
        std::vector<BoundParam> binds;
        const QString value = bound(expression, binds);
        if (value.trimmed() == u"?" && binds.size() == 1) return binds.front().value;  // a lone variable or element needs no query
        std::vector<std::vector<Value>> rows;
        try {
            rows = runner_.run(QStringLiteral("SELECT %1 FROM DUAL").arg(value), binds);
        } catch (const DbError&) {
            line_ = line;
            throw;
        }
        return rows.empty() || rows.front().empty() ? Value() : rows.front().front();
    }

    static BoundParam valueParam(const Value& v)
    {
        BoundParam p;
        p.value = v;
        p.type = v.kind() == Value::Kind::Number ? ParamType::Number : v.kind() == Value::Kind::Date ? ParamType::Date : ParamType::String;
        p.direction = db::ParamDirection::Input;
        return p;
    }

    DbError componentUnknown(const QString& name) const
    {
        return DbError(QStringLiteral("ORA-06550: line %1, column 1:\nPLS-00302: component '%2' must be declared").arg(line_).arg(name), 6550);
    }
    DbError wrongType() const
    {
        return DbError(QStringLiteral("ORA-06550: line %1, column 1:\nPLS-00382: expression is of wrong type").arg(line_), 6550);
    }

    Collection* collection(const QString& name)
    {
        const auto it = collIndex_.constFind(name);
        return it == collIndex_.constEnd() ? nullptr : &colls_[static_cast<size_t>(*it)];
    }

    // The arguments of a call or constructor, split at their top-level commas.
    static QStringList argumentTexts(const QString& inner)
    {
        QStringList out;
        if (inner.trimmed().isEmpty()) return out;
        int depth = 0;
        qsizetype from = 0;
        for (const Token& t : tokenize(inner)) {
            if (t.kind == TokenKind::LParen) ++depth;
            if (t.kind == TokenKind::RParen) --depth;
            if (depth == 0 && t.kind == TokenKind::Comma) {
                out << inner.mid(from, t.offset - from).trimmed();
                from = t.offset + 1;
            }
        }
        out << inner.mid(from).trimmed();
        return out;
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

    // The columns of a query, as a %ROWTYPE record's fields.
    QStringList columnsOf(const QString& query, int line)
    {
        const auto known = rowtypeFields_.constFind(query);
        if (known != rowtypeFields_.constEnd()) return *known;
        sql(QStringLiteral("SELECT * FROM (%1) WHERE 1 = 0").arg(query), line);
        return *rowtypeFields_.insert(query, runner_.columns);
    }

    const PlsqlType* typeNamed(const QString& name) const
    {
        const auto it = unit_.types.constFind(name);
        return it == unit_.types.constEnd() ? nullptr : it->get();
    }

    // A variable of a declared TYPE or SYS_REFCURSOR.
    void declareTyped(const Variable& v, int line)
    {
        const PlsqlType* type = typeNamed(v.typeName);
        if (!type || type->kind == PlsqlType::Kind::RefCursor) {
            cursorVariables_.insert(v.name);
            open_.remove(v.name);
            return;
        }
        if (type->kind == PlsqlType::Kind::Record) {
            declareRecord(v.name, type->fields);
            if (!v.init.isEmpty()) assignRecord(v.name, v.init, line);
            return;
        }
        collIndex_.insert(v.name, static_cast<int>(colls_.size()));
        colls_.emplace_back(*type, type->rowtype.isEmpty() ? type->fields : columnsOf(type->rowtype, line));
        if (!v.init.isEmpty()) assignCollection(v.name, v.init, line);
    }

    // A record's or a record element's values, from a record variable or collection(i).
    std::optional<Collection::Row> recordValue(const QString& text, int line)
    {
        const std::vector<Token> t = tokenize(text);
        if (t.empty() || t.front().kind != TokenKind::Word) return std::nullopt;
        if (t.size() == 1 && records_.contains(t.front().text)) {
            Collection::Row row;
            for (const QString& f : records_.value(t.front().text))
                row.push_back(values_[static_cast<size_t>(index_.value(t.front().text + u'.' + f))]);
            return row;
        }
        Collection* c = collection(t.front().text);
        if (c && !c->fields().isEmpty() && t.size() >= 3 && t[1].kind == TokenKind::LParen && t.back().kind == TokenKind::RParen)
            return c->at(eval(text.mid(t[1].offset + 1, t.back().offset - t[1].offset - 1), line));
        return std::nullopt;
    }

    void assignRecord(const QString& name, const QString& text, int line)
    {
        const std::optional<Collection::Row> row = recordValue(text, line);
        if (!row) throw wrongType();
        const QStringList fields = records_.value(name);
        for (qsizetype k = 0; k < fields.size(); ++k)
            assign(name + u'.' + fields[k], k < static_cast<qsizetype>(row->size()) ? (*row)[static_cast<size_t>(k)] : Value(), line);
    }

    // collection := NULL | other collection | TYPE(elements)
    void assignCollection(const QString& name, const QString& text, int line)
    {
        const std::vector<Token> t = tokenize(text);
        Collection& c = *collection(name);
        if (t.size() == 1 && t.front().kind == TokenKind::Word && t.front().text == u"NULL") {
            c.setNull();
            return;
        }
        if (t.size() == 1 && t.front().kind == TokenKind::Word && collection(t.front().text)) {
            c = *collection(t.front().text);
            return;
        }
        const PlsqlType* type = t.empty() || t.front().kind != TokenKind::Word ? nullptr : typeNamed(t.front().text);
        if (!type || type->kind == PlsqlType::Kind::Record || type->kind == PlsqlType::Kind::RefCursor || type->kind == PlsqlType::Kind::Associative)
            throw wrongType();
        Collection made = c;
        made.initialize();
        if (t.size() > 1) {
            if (t[1].kind != TokenKind::LParen || t.back().kind != TokenKind::RParen) throw wrongType();
            for (const QString& a : argumentTexts(text.mid(t[1].offset + 1, t.back().offset - t[1].offset - 1))) {
                if (!made.fields().isEmpty()) {
                    const std::optional<Collection::Row> row = recordValue(a, line);
                    if (!row) throw wrongType();
                    made.append(*row);
                } else {
                    made.append({coerce(eval(a, line), made.element())});
                }
            }
        }
        c = std::move(made);
    }

    // collection(subscript)[.field] := value
    void setElement(const QString& name, const QString& subscript, const QString& field, const Value* value, const QString& text, int line)
    {
        Collection* c = collection(name);
        if (!c) throw DbError(QStringLiteral("ORA-06550: line %1, column 1:\nPLS-00201: identifier '%2' must be declared").arg(line).arg(name), 6550);
        const Value key = eval(subscript, line);
        if (field.isEmpty()) {
            if (!c->fields().isEmpty()) {
                const std::optional<Collection::Row> row = recordValue(text, line);
                if (!row) throw wrongType();
                c->set(key, *row);
                return;
            }
            c->set(key, {coerce(value ? *value : eval(text, line), c->element())});
            return;
        }
        const qsizetype at = c->fields().indexOf(field);
        if (at < 0) throw componentUnknown(field);
        Collection::Row row = c->exists(key) ? c->at(key) : Collection::Row(static_cast<size_t>(c->fields().size()));
        row[static_cast<size_t>(at)] = value ? *value : eval(text, line);
        c->set(key, std::move(row));
    }

    // SELECT and EXECUTE IMMEDIATE ... INTO: the collections of a BULK COLLECT, else exactly one row.
    void selectInto(const Statement& s, const std::vector<std::vector<Value>>& rows)
    {
        if (s.into.isEmpty()) return;
        if (s.bulk) return bulkInto(s.into, rows);
        if (rows.empty()) throw DbError::ora(1403, QStringLiteral("no data found"));
        if (rows.size() > 1) throw DbError::ora(1422, QStringLiteral("exact fetch returns more than requested number of rows"));
        assignRow(s.into, rows.front(), s.line);
    }

    // BULK COLLECT INTO: the collections start again and take the rows in order.
    void bulkInto(const QStringList& into, const std::vector<std::vector<Value>>& rows)
    {
        std::vector<Collection*> targets;
        for (const QString& name : into) {
            Collection* c = collection(name);
            if (!c) throw DbError(QStringLiteral("ORA-06550: line %1, column 1:\nPLS-00497: cannot mix between single row and multi-row (BULK) in INTO list").arg(line_), 6550);
            c->initialize();
            targets.push_back(c);
        }
        if (targets.size() == 1 && !targets.front()->fields().isEmpty()) {
            const size_t width = static_cast<size_t>(targets.front()->fields().size());
            for (std::vector<Value> row : rows) {
                row.resize(width);
                targets.front()->append(std::move(row));
            }
            return;
        }
        for (const std::vector<Value>& row : rows)
            for (size_t k = 0; k < targets.size(); ++k) targets[k]->append({coerce(k < row.size() ? row[k] : Value(), targets[k]->element())});
    }

    std::vector<BoundParam> usingBinds(const QStringList& args, int line)
    {
        std::vector<BoundParam> binds;
        for (const QString& a : args) binds.push_back(valueParam(eval(a, line)));
        return binds;
    }

    std::vector<std::vector<Value>> dynamic(const QString& text, const QStringList& args, int line)
    {
        std::vector<BoundParam> binds = usingBinds(args, line);
        const QString statement = eval(text, line).toString();
        try {
            auto rows = runner_.run(statement, binds);
            sqlRows_ = runner_.rowsAffected >= 0 ? runner_.rowsAffected : static_cast<long long>(rows.size());
            return rows;
        } catch (const DbError&) {
            line_ = line;
            throw;
        }
    }

    // Runs a local procedure or function in a scope of its own over the
    // block's: its parameters and declarations hide the block's names
    // until it returns; OUT and IN OUT values are then written back.
    Value callLocal(const ProgramUnit& sub, const QStringList& argTexts, int line)
    {
        static const QRegularExpression namedArgument(QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9_$#]*)\\s*=>(.*)$"),
                                                      QRegularExpression::DotMatchesEverythingOption);
        auto wrongArguments = [&] {
            return DbError(QStringLiteral("ORA-06550: line %1, column 1:\nPLS-00306: wrong number or types of arguments in call to '%2'").arg(line).arg(sub.name), 6550);
        };
        const size_t n = sub.parameters.size();
        std::vector<QString> given(n);
        std::vector<bool> has(n, false);
        for (qsizetype k = 0; k < argTexts.size(); ++k) {
            size_t at = static_cast<size_t>(k);
            QString text = argTexts[k];
            if (const auto m = namedArgument.match(text); m.hasMatch()) {
                at = n;
                for (size_t p = 0; p < n; ++p)
                    if (sub.parameters[p].name == m.captured(1).toUpper()) at = p;
                text = m.captured(2).trimmed();
            }
            if (at >= n || has[at]) throw wrongArguments();
            given[at] = text;
            has[at] = true;
        }
        // the arguments are read in the caller's scope
        struct Passed {
            Value value;
            std::optional<Collection> collection;
            Collection::Row record;
            QString cursor;  // a cursor variable: the caller's
        };
        std::vector<Passed> passed(n);
        auto isCursor = [&](const Variable& formal) {
            const PlsqlType* type = formal.typeName.isEmpty() ? nullptr : typeNamed(formal.typeName);
            return !formal.typeName.isEmpty() && (!type || type->kind == PlsqlType::Kind::RefCursor);
        };
        for (size_t p = 0; p < n; ++p) {
            const Variable& formal = sub.parameters[p];
            const PlsqlType* type = formal.typeName.isEmpty() ? nullptr : typeNamed(formal.typeName);
            if (!has[p] && formal.init.isEmpty()) throw wrongArguments();
            const QString& text = has[p] ? given[p] : formal.init;
            if (isCursor(formal)) {
                // the callee works the caller's cursor itself: a fetch there moves it on here
                if (!has[p] || !cursorVariables_.contains(text.toUpper())) throw wrongArguments();
                passed[p].cursor = text.toUpper();
            } else if (type && type->kind == PlsqlType::Kind::Record) {
                const std::optional<Collection::Row> row = recordValue(text, line);
                if (!row) throw wrongArguments();
                passed[p].record = *row;
            } else if (type) {
                Collection* c = collection(text.toUpper());
                if (!c) throw wrongArguments();
                passed[p].collection = *c;
            } else if (formal.in) {
                passed[p].value = eval(text, line);
            }
        }
        // recursion stops while the thread's stack has room, as the server's does at its memory's end
        const auto* here = static_cast<const char*>(__builtin_frame_address(0));
        if (depth_ == 0) stackBase_ = here;
        if (stackBase_ - here > 3 * 1024 * 1024) throw DbError::ora(6500, QStringLiteral("PL/SQL: storage error"));
        // the caller's scope, given back when the call ends
        const QHash<QString, int> index = index_, collIndex = collIndex_;
        const QHash<QString, QStringList> records = records_;
        const QHash<QString, const ProgramUnit*> locals = locals_;
        const size_t values = values_.size(), colls = colls_.size();
        const std::optional<Value> returned = returned_;
        // cursor parameters: the caller's open cursor goes in under the formal's name and comes back out
        const QSet<QString> cursorVariables = cursorVariables_;
        std::vector<std::pair<QString, std::optional<OpenCursor>>> hidden;  // formals' names that hid cursors of the caller's
        for (size_t p = 0; p < n; ++p) {
            const QString& formal = sub.parameters[p].name;
            if (passed[p].cursor.isEmpty() || passed[p].cursor == formal) continue;
            hidden.emplace_back(formal, open_.contains(formal) ? std::optional<OpenCursor>(open_.take(formal)) : std::nullopt);
            if (open_.contains(passed[p].cursor)) open_.insert(formal, open_.take(passed[p].cursor));
            cursorVariables_.insert(formal);
        }
        auto restore = [&] {
            for (size_t p = 0, h = 0; p < n; ++p) {
                const QString& formal = sub.parameters[p].name;
                if (passed[p].cursor.isEmpty() || passed[p].cursor == formal) continue;
                if (open_.contains(formal)) open_.insert(passed[p].cursor, open_.take(formal));
                else open_.remove(passed[p].cursor);
                if (hidden[h].second) open_.insert(formal, *hidden[h].second);
                ++h;
            }
            cursorVariables_ = cursorVariables;
            index_ = index;
            collIndex_ = collIndex;
            records_ = records;
            locals_ = locals;
            values_.resize(values);
            types_.resize(values);
            colls_.resize(colls);
            returned_ = returned;
            --depth_;
        };
        ++depth_;
        returned_.reset();
        std::vector<Passed> back(n);
        Value result;
        try {
            for (size_t p = 0; p < n; ++p) {
                const Variable& formal = sub.parameters[p];
                if (!passed[p].cursor.isEmpty()) continue;
                if (passed[p].collection) {
                    collIndex_.insert(formal.name, static_cast<int>(colls_.size()));
                    colls_.push_back(*passed[p].collection);
                } else if (!formal.typeName.isEmpty()) {
                    declareRecord(formal.name, typeNamed(formal.typeName)->fields);
                    const QStringList fields = records_.value(formal.name);
                    for (qsizetype f = 0; f < fields.size() && f < static_cast<qsizetype>(passed[p].record.size()); ++f)
                        assign(formal.name + u'.' + fields[f], passed[p].record[static_cast<size_t>(f)], line);
                } else {
                    declare(formal.name, formal.type, passed[p].value);
                }
            }
            const Flow flow = block(sub.block);
            if (sub.function && (flow != Flow::Return || !returned_))
                throw located(DbError::ora(6503, QStringLiteral("PL/SQL: Function returned without value")), sub.block.endLine);
            if (sub.function) result = *returned_;
            for (size_t p = 0; p < n; ++p) {
                const Variable& formal = sub.parameters[p];
                if (!formal.out || !passed[p].cursor.isEmpty()) continue;
                if (passed[p].collection) back[p].collection = *collection(formal.name);
                else if (!formal.typeName.isEmpty()) back[p].record = *recordValue(formal.name, line);
                else back[p].value = values_[static_cast<size_t>(index_.value(formal.name))];
            }
        } catch (const DbError& e) {
            restore();
            throw located(e, line);
        }
        restore();
        for (size_t p = 0; p < n; ++p) {
            const Variable& formal = sub.parameters[p];
            if (!formal.out || !has[p] || !passed[p].cursor.isEmpty()) continue;
            const QString target = given[p].trimmed().toUpper();
            if (back[p].collection) {
                *collection(target) = *back[p].collection;
            } else if (!formal.typeName.isEmpty()) {
                const QStringList fields = records_.value(target);
                for (qsizetype f = 0; f < fields.size() && f < static_cast<qsizetype>(back[p].record.size()); ++f)
                    assign(target + u'.' + fields[f], back[p].record[static_cast<size_t>(f)], line);
            } else if (const qsizetype open = target.indexOf(u'('); open > 0 && target.endsWith(u')') && collection(target.left(open).trimmed())) {
                setElement(target.left(open).trimmed(), given[p].trimmed().mid(open + 1).chopped(1), QString(), &back[p].value, QString(), line);
            } else {
                assign(target, back[p].value, line);
            }
        }
        return result;
    }

    Flow block(const Statement& b)
    {
        for (const auto& sub : b.subprograms) locals_.insert(sub->name, sub.get());
        for (const Variable& v : b.declarations) {
            // a declaration's failure is the enclosing block's to handle, at the declaration's line
            try {
                if (!v.typeName.isEmpty()) {
                    declareTyped(v, v.line);
                } else if (!v.rowtype.isEmpty()) {
                    declareRecord(v.name, columnsOf(v.rowtype, v.line));
                } else {
                    declare(v.name, v.type, v.init.isEmpty() ? Value() : eval(v.init, v.line));
                }
            } catch (const DbError& e) {
                if (e.oraCode() == 6550 || e.description().contains(QStringLiteral("\nORA-06512: at \"%1.%2\"").arg(owner_, unit_.name))) throw;
                throw located(e, v.line);
            }
        }
        try {
            return statements(b.body);
        } catch (const DbError& e) {
            const int code = e.oraCode();
            const QString name = code == 6510 && !raised_.isEmpty() ? raised_ : exceptionName(code);
            for (const Handler& h : b.handlers) {
                const bool initialized = std::any_of(h.names.begin(), h.names.end(), [&](const QString& n) { return unit_.exceptionCodes.value(n) == code; });
                if (!h.names.contains(QStringLiteral("OTHERS")) && (name.isEmpty() || !h.names.contains(name)) && !initialized) continue;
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
        case K::Assign:
            if (collection(s.target)) assignCollection(s.target, s.text, s.line);
            else if (records_.contains(s.target)) assignRecord(s.target, s.text, s.line);
            else assign(s.target, eval(s.text, s.line), s.line);
            return Flow::Next;
        case K::AssignElement: setElement(s.target, s.args.front(), s.field, nullptr, s.text, s.line); return Flow::Next;
        case K::Output:
            for (const QString& a : s.args) eval(a, s.line);
            return Flow::Next;
        case K::Forall: return forall(s);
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
            // a cursor variable opened again closes its earlier query
            if (open_.contains(s.target) && !cursorVariables_.contains(s.target))
                throw DbError::ora(6511, QStringLiteral("PL/SQL: cursor already open"));
            OpenCursor opened;
            opened.rows = s.dynamic ? dynamic(s.text, s.args, s.line) : sql(s.text, s.line);
            open_.insert(s.target, std::move(opened));
            return Flow::Next;
        }
        case K::Fetch: {
            const auto it = open_.find(s.target);
            if (it == open_.end()) throw DbError::ora(1001, QStringLiteral("invalid cursor"));
            if (s.bulk) {
                // up to LIMIT rows, all that are left without one; found while a LIMIT's worth came
                const size_t left = it->rows.size() - it->next;
                size_t take = left;
                if (!s.limit.isEmpty()) {
                    const Value limit = eval(s.limit, s.line);
                    if (limit.isNull() || limit.toLongLong() < 0) throw DbError::ora(6502, QStringLiteral("PL/SQL: numeric or value error"));
                    take = std::min(left, static_cast<size_t>(limit.toLongLong()));
                    it->found = take == static_cast<size_t>(limit.toLongLong()) && take > 0;
                } else {
                    it->found = false;
                }
                const auto from = it->rows.begin() + static_cast<std::ptrdiff_t>(it->next);
                it->next += take;
                bulkInto(s.into, std::vector<std::vector<Value>>(from, from + static_cast<std::ptrdiff_t>(take)));
                return Flow::Next;
            }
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
            selectInto(s, rows);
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
            const std::vector<std::vector<Value>> rows = dynamic(s.text, s.args, s.line);
            selectInto(s, rows);
            return Flow::Next;
        }
        case K::Call: {
            if (const auto local = locals_.constFind(s.text); local != locals_.constEnd()) {
                callLocal(**local, s.args, s.line);
                return Flow::Next;
            }
            if (const qsizetype dot = s.text.indexOf(u'.'); dot > 0 && collection(s.text.left(dot))) return method(s);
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
            for (const Predefined& p : predefined)
                if (s.target == QLatin1String(p.name) && *p.name)
                    throw DbError::ora(p.code, p.code == 1 ? QStringLiteral("unique constraint violated") : QLatin1String(p.message));
            // one given an error number by PRAGMA EXCEPTION_INIT raises that error
            if (const int code = unit_.exceptionCodes.value(s.target)) {
                const QString text = errorMessage(-code);
                throw DbError(code >= 20000 && code <= 20999 ? QStringLiteral("ORA-%1: ").arg(code) : text, code);
            }
            raised_ = s.target;  // a handler names it
            throw DbError::ora(6510, QStringLiteral("PL/SQL: unhandled user-defined exception"));
        }
        case K::Commit: runner_.commit(); return Flow::Next;
        case K::Rollback: runner_.rollback(); return Flow::Next;
        }
        return Flow::Next;
    }

    // collection.EXTEND[(n[, i])], TRIM[(n)], DELETE[(i[, j])]
    Flow method(const Statement& s)
    {
        Collection& c = *collection(s.text.section(u'.', 0, 0));
        const QString name = s.text.section(u'.', 1);
        std::vector<Value> args;
        for (const QString& a : s.args) args.push_back(eval(a, s.line));
        auto count = [&](size_t k) { return args.size() > k ? args[k].toLongLong() : 1LL; };
        // what the compiler refuses: EXTEND and TRIM of an associative array, DELETE(i) of a VARRAY
        if (((name == u"EXTEND" || name == u"TRIM") && c.associative()) || (name == u"DELETE" && !args.empty() && c.varray()))
            throw DbError(QStringLiteral("ORA-06550: line %1, column 1:\nPLS-00306: wrong number or types of arguments in call to '%2'").arg(s.line).arg(name), 6550);
        if (name == u"EXTEND" && args.size() <= 2) c.extend(count(0), args.size() == 2 ? std::optional<Value>(args[1]) : std::nullopt);
        else if (name == u"TRIM" && args.size() <= 1) c.trim(count(0));
        else if (name == u"DELETE" && args.empty()) c.erase();
        else if (name == u"DELETE" && args.size() <= 2) c.erase(args[0], args.back());
        else throw componentUnknown(name);
        return Flow::Next;
    }

    // FORALL: the statement once per index, SQL%ROWCOUNT the rows of all runs,
    // SQL%BULK_ROWCOUNT(i) those of each.
    Flow forall(const Statement& s)
    {
        std::vector<Value> indices;
        if (s.field.isEmpty()) {
            const long long low = eval(s.args[0], s.line).toLongLong(), high = eval(s.args[1], s.line).toLongLong();
            for (long long k = low; k <= high; ++k) indices.push_back(Value::number(k));
        } else {
            Collection* c = collection(s.text);
            if (!c) throw DbError(QStringLiteral("ORA-06550: line %1, column 1:\nPLS-00201: identifier '%2' must be declared").arg(s.line).arg(s.text), 6550);
            std::optional<long long> low, high;
            if (s.args.size() == 2) {
                low = eval(s.args[0], s.line).toLongLong();
                high = eval(s.args[1], s.line).toLongLong();
            }
            for (const CollectionKey& k : c->keys()) {
                if (low && (k.number < *low || k.number > *high)) continue;
                const Value index = c->keyValue(k);
                indices.push_back(s.field == u"VALUES" ? c->at(index).front() : index);
            }
        }
        declare(s.target, ParamType::Number, Value());
        const auto at = static_cast<size_t>(index_.value(s.target));
        bulkRows_.clear();
        bulkErrors_.clear();
        long long total = 0, iteration = 0;
        for (const Value& index : indices) {
            values_[at] = index;
            ++iteration;
            sqlRows_ = 0;
            try {
                statement(s.body.front());
            } catch (const DbError& e) {
                // SAVE EXCEPTIONS: the failing run is noted and the others go on
                line_ = s.line;  // the error is the FORALL's
                if (!s.reverse) throw;
                bulkErrors_.push_back({iteration, e.oraCode()});
            }
            bulkRows_.insert(index.toLongLong(), std::max(0LL, sqlRows_));
            total += std::max(0LL, sqlRows_);
        }
        sqlRows_ = total;
        if (!bulkErrors_.empty()) throw DbError::ora(24381, QStringLiteral("error(s) in array DML"));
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
    QSet<QString> cursorVariables_;        // SYS_REFCURSOR and REF CURSOR variables
    long long sqlRows_ = -1;               // SQL%ROWCOUNT; -1 before any statement
    QHash<long long, long long> bulkRows_; // SQL%BULK_ROWCOUNT of the last FORALL
    std::vector<std::pair<long long, int>> bulkErrors_;  // SQL%BULK_EXCEPTIONS: the failed runs and their errors
    std::vector<Collection> colls_;        // collection variables, by collIndex_
    QHash<QString, int> collIndex_;
    QHash<QString, const ProgramUnit*> locals_;  // local procedures and functions in scope
    QHash<QString, QStringList> rowtypeFields_;  // %ROWTYPE queries read: their columns
    int depth_ = 0;                        // local calls under way
    const char* stackBase_ = nullptr;      // the stack where the first of them began
    int line_ = 1;
};

}  // namespace

std::shared_ptr<const ProgramUnit> parseUnit(const QString& source, const QString& prelude)
{
    static const QRegularExpression slash(QStringLiteral("\\n[ \\t]*/[ \\t\\r\\n]*$"));
    QString text = source;
    text.remove(slash);
    UnitReader reader(text);
    if (!prelude.isEmpty()) reader.takeTypes(prelude);
    return reader.read();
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
