// Running an anonymous PL/SQL block in a demo session: its statements and
// calls in order, as one server call.
#include <algorithm>

#include <QSet>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/current_schema.h"
#include "sim/dialect.h"
#include "sim/plsql.h"
#include "sim/plsql_stored.h"
#include "sim/procedures.h"
#include "sim/savepoint.h"
#include "sim/session.h"
#include "sim/statement_forms.h"

namespace sirol::sim {

using db::BoundParam;
using db::DbError;
using db::ExecResult;
using db::Value;

namespace {

// Whether a block without host binds uses what the tools' simple blocks do
// not: control flow, assignments, SELECT ... INTO, named exceptions, cursors,
// %TYPE. Such a block is read by the stored units' reader.
bool beyondToolBlocks(const QString& sql)
{
    static const QSet<QString> words = {"IF", "LOOP", "WHILE", "FOR", "CASE", "RAISE", "RAISE_APPLICATION_ERROR", "EXIT", "RETURN",
                                        "CURSOR", "USING", "GOTO", "OPEN", "FETCH", "CLOSE", "CONSTANT", "DBMS_OUTPUT",
                                        "TYPE", "FORALL", "BULK", "SYS_REFCURSOR", "PROCEDURE", "FUNCTION"};
    const std::vector<Token> t = tokenize(sql);
    bool body = false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == TokenKind::Bind || t[i].kind == TokenKind::Param) return false;
        if (t[i].kind == TokenKind::Op && t[i].text == u"%") return true;
        if (t[i].kind != TokenKind::Word && !(body && t[i].kind == TokenKind::Op && t[i].text == u":=")) continue;
        if (t[i].kind == TokenKind::Op) return true;  // an assignment
        if (t[i].text == u"BEGIN") {
            if (body) return true;  // a nested block
            body = true;
        }
        if (words.contains(t[i].text)) return true;
        // SELECT ... INTO, not INSERT INTO or MERGE INTO
        if (t[i].text == u"INTO" && i > 0 && !(t[i - 1].kind == TokenKind::Word && (t[i - 1].text == u"INSERT" || t[i - 1].text == u"MERGE")))
            return true;
        if (t[i].text == u"EXCEPTION") {
            if (!body) return true;  // a named exception declared
            // a handler other than WHEN OTHERS
            if (i + 2 < t.size() && !(t[i + 2].kind == TokenKind::Word && t[i + 2].text == u"OTHERS")) return true;
        }
    }
    return false;
}

// Whether a block declares or runs what only the stored units' reader
// knows: TYPEs, cursor variables, local subprograms, BULK COLLECT, FORALL.
// Its compiler error is that reader's, not the simple reader's.
bool unitReaderOnly(const QString& sql)
{
    static const QSet<QString> words = {"TYPE", "FORALL", "BULK", "SYS_REFCURSOR", "PROCEDURE", "FUNCTION"};
    for (const Token& t : tokenize(sql))
        if (t.kind == TokenKind::Word && words.contains(t.text)) return true;
    return false;
}

bool named(const BlockStatement& st)
{
    return std::any_of(st.arguments.begin(), st.arguments.end(), [](const BlockArgument& a) { return !a.formal.isEmpty(); });
}

// Where each argument of a call goes among the formals; -1 for one that fits none.
std::vector<qsizetype> formalPlaces(const BlockStatement& st, const QStringList& formals)
{
    std::vector<qsizetype> out;
    for (size_t i = 0; i < st.arguments.size(); ++i) {
        const QString& formal = st.arguments[i].formal;
        qsizetype at = formal.isEmpty() ? static_cast<qsizetype>(i) : formals.indexOf(formal);
        if (at >= formals.size() || std::find(out.begin(), out.end(), at) != out.end()) at = -1;
        out.push_back(at);
    }
    return out;
}

// A call in named notation must name formals of the procedure, each once;
// the compiler refuses it otherwise.
void checkNamedArguments(const BlockStatement& st)
{
    if (!named(st)) return;
    const std::vector<qsizetype> at = formalPlaces(st, procedureFormals(st.text));
    if (std::find(at.begin(), at.end(), -1) == at.end()) return;
    const QString where = QStringLiteral("ORA-06550: line %1, column %2:\n").arg(st.line).arg(st.column);
    throw DbError(where + QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'\n").arg(st.text.section(u'.', -1).toUpper())
                      + where + QStringLiteral("PL/SQL: Statement ignored"),
                  6550);
}

// Puts the arguments of a call in named notation in the places of their
// formals, nulls where the call leaves one out; says where each went.
std::vector<size_t> argumentPlaces(const BlockStatement& st, std::vector<BoundParam>& args)
{
    std::vector<size_t> places(args.size());
    for (size_t i = 0; i < places.size(); ++i) places[i] = i;
    if (!named(st)) return places;
    const QStringList formals = procedureFormals(st.text);
    const std::vector<qsizetype> at = formalPlaces(st, formals);
    std::vector<BoundParam> placed(static_cast<size_t>(formals.size()));
    for (size_t i = 0; i < args.size(); ++i) {
        places[i] = static_cast<size_t>(at[i]);
        placed[places[i]] = std::move(args[i]);
    }
    args = std::move(placed);
    return places;
}

}  // namespace

ExecResult SimSession::runBlock(const QString& sql, std::vector<BoundParam>& params, const db::ExecOptions& options)
{
    // a block beyond the simple kind tools send, without host binds, runs as
    // the stored units do; when that reader cannot read it, the simple
    // reader's error stands
    if (beyondToolBlocks(sql)) {
        std::optional<DbError> unreadable;
        if (const auto anonymous = readAnonymousBlock(sql, &unreadable)) {
            CallScope scope(*this);
            try {
                scope.open();
                runAnonymousBlock(connection(), *this, *anonymous);
                scope.finish();
            } catch (...) {
                scope.undo();
                throw;
            }
            return {};
        }
        if (unreadable && !unreadable->description().contains(QStringLiteral("PLS-00999")) && unitReaderOnly(sql)) throw *unreadable;
    }
    const Block block = parseBlock(sql);
    // Resolved before anything runs, as the block is compiled first.
    std::vector<ProcedureHandler> handlers(block.statements.size());
    for (size_t k = 0; k < block.statements.size(); ++k) {
        const BlockStatement& st = block.statements[k];
        if (st.kind == BlockStatement::Kind::Sql) {
            // Static SQL must name what exists when the block is compiled.
            try {
                const QString text = inCurrentSchema(connection(), st.text);
                if (isStatementForm(text)) {
                    formSteps(text, connection().context());  // read now, its parts checked as they run
                } else {
                    const Translation tr = translate(text, connection().context());
                    sqlite3_finalize(prepare(tr, tr.sql.toUtf8()));
                }
            } catch (const DbError& e) {
                const QString at = QStringLiteral("ORA-06550: line %1, column %2:\n").arg(st.line).arg(st.column);
                throw DbError(at + QStringLiteral("PL/SQL: ") + e.description() + u'\n' + at + QStringLiteral("PL/SQL: SQL Statement ignored"),
                              6550);
            }
        }
        if (st.kind != BlockStatement::Kind::Call) continue;
        handlers[k] = findProcedure(st.text, connection().dba);
        if (!handlers[k]) handlers[k] = storedProcedure(connection(), st.text);
        if (!handlers[k]) throw unknownProcedure(st.text, st.line, st.column, connection().dba);
        checkNamedArguments(st);
    }
    if (block.markers > static_cast<int>(params.size())) throw DbError::ora(1008, QStringLiteral("not all variables bound"));
    std::vector<Value> variables;
    for (const BlockVariable& v : block.variables) variables.push_back(v.value);
    db::ExecOptions inner = options;
    inner.type = db::CommandType::Text;

    auto runStatement = [&](const BlockStatement& st, const ProcedureHandler& handler) {
        switch (st.kind) {
        case BlockStatement::Kind::Null: return;
        case BlockStatement::Kind::Commit: commit(); return;
        case BlockStatement::Kind::Rollback: rollback(); return;
        case BlockStatement::Kind::Sql: {
            const auto first = params.begin() + st.firstMarker;
            std::vector<BoundParam> own(first, first + st.markers);
            execute(st.text, own, inner);
            return;
        }
        case BlockStatement::Kind::ExecuteImmediate: {
            std::vector<BoundParam> none;
            execute(st.text, none, inner);
            return;
        }
        case BlockStatement::Kind::Call: break;
        }
        std::vector<BoundParam> args;
        for (const BlockArgument& a : st.arguments) {
            const auto at = static_cast<size_t>(a.index);
            switch (a.kind) {
            case BlockArgument::Kind::Literal: args.push_back(a.literal); break;
            case BlockArgument::Kind::User: {
                BoundParam p;
                p.value = Value::text(connection().user);
                args.push_back(std::move(p));
                break;
            }
            case BlockArgument::Kind::Marker: args.push_back(params[at]); break;
            case BlockArgument::Kind::Variable: {
                BoundParam p;
                p.name = block.variables[at].name;
                p.type = block.variables[at].type;
                p.direction = db::ParamDirection::InputOutput;
                p.value = variables[at];
                args.push_back(std::move(p));
                break;
            }
            }
        }
        const std::vector<size_t> places = argumentPlaces(st, args);
        handler(*this, args);
        for (size_t i = 0; i < st.arguments.size(); ++i) {
            const BlockArgument& a = st.arguments[i];
            const auto at = static_cast<size_t>(a.index);
            const Value& back = args[places[i]].value;
            if (a.kind == BlockArgument::Kind::Marker && params[at].direction != db::ParamDirection::Input) params[at].value = back;
            if (a.kind == BlockArgument::Kind::Variable) variables[at] = back;
        }
    };

    CallScope scope(*this);
    try {
        for (size_t k = 0; k < block.statements.size(); ++k) {
            const BlockStatement& st = block.statements[k];
            scope.open();
            std::optional<Savepoint> step;
            if (block.ignoreErrors) step.emplace(*this, "oracle_step");  // WHEN OTHERS keeps the work before the failure
            try {
                runStatement(st, handlers[k]);
            } catch (const DbError& e) {
                if (!step) throw DbError(e.description() + QStringLiteral("\nORA-06512: at line %1").arg(st.line), e.oraCode());
                step->undo();
                break;
            }
            if (step) step->release();
        }
        scope.finish();
    } catch (...) {
        scope.undo();
        throw;
    }
    return {};
}

}  // namespace sirol::sim
