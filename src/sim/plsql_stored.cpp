// The stored procedures and functions of the schemas as callable units: a
// procedure through a session's calls, a function also from SQL.
#include "sim/plsql_stored.h"

#include <chrono>
#include <mutex>
#include <thread>

#include <QHash>
#include <QRegularExpression>

#include <sqlite3.h>

#include "sim/binds.h"
#include "sim/catalog.h"
#include "sim/cursor.h"
#include "sim/function_support.h"
#include "sim/plsql_units.h"
#include "sim/session.h"

namespace sirol::sim {

using db::BoundParam;
using db::DbError;
using db::Value;

namespace {

// Parsed once per text; prelude: the package's declarations it sees.
std::shared_ptr<const ProgramUnit> unitOf(const QString& source, const QString& prelude = {})
{
    thread_local QHash<QString, std::shared_ptr<const ProgramUnit>> cache;
    const QString key = prelude.isEmpty() ? source : source + QChar(0) + prelude;
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    if (cache.size() > 256) cache.clear();
    return *cache.insert(key, parseUnit(source, prelude));
}

// The source of OWNER.NAME of the type, or nothing.
struct Subprogram {
    QString name;  // upper case
    bool function = false;
    QString text;  // as a unit: CREATE PROCEDURE | FUNCTION ...
    QString prelude;  // the package's declared part and body, whose TYPEs it sees
};

// The procedures and functions a package body defines, in order; forward
// declarations and the package's own variables are passed over.
std::vector<Subprogram> subprogramsOf(const QString& body)
{
    std::vector<Subprogram> out;
    const std::vector<Token> t = tokenize(body);
    auto isWord = [&](size_t k, const char* w) { return k < t.size() && t[k].kind == TokenKind::Word && t[k].text == QLatin1String(w); };
    size_t i = 0;
    while (i < t.size() && !isWord(i, "IS") && !isWord(i, "AS")) ++i;
    for (++i; i < t.size(); ++i) {
        if (!isWord(i, "PROCEDURE") && !isWord(i, "FUNCTION")) continue;
        const size_t start = i;
        Subprogram sub;
        sub.function = isWord(i, "FUNCTION");
        if (i + 1 >= t.size()) break;
        sub.name = (t[i + 1].kind == TokenKind::Quoted ? t[i + 1].text.mid(1, t[i + 1].text.size() - 2) : t[i + 1].text).toUpper();
        // the header ends at IS or AS, or at ";" for a forward declaration
        size_t k = i + 2;
        int parens = 0;
        for (; k < t.size(); ++k) {
            if (t[k].kind == TokenKind::LParen) ++parens;
            if (t[k].kind == TokenKind::RParen) --parens;
            if (parens == 0 && (t[k].kind == TokenKind::Semicolon || isWord(k, "IS") || isWord(k, "AS"))) break;
        }
        if (k >= t.size()) break;
        if (t[k].kind == TokenKind::Semicolon) {
            i = k;
            continue;
        }
        // the body: IS and DECLARE open declarations that their BEGIN carries
        // on; a lone BEGIN, IF, LOOP and CASE open; END closes (END IF, END
        // LOOP, END CASE theirs). Local subprograms nest the same way.
        std::vector<bool> open{true};  // per level: still in its declarations
        size_t end = k + 1;
        for (; end < t.size() && !open.empty(); ++end) {
            if (t[end].kind != TokenKind::Word) continue;
            const QString& w = t[end].text;
            if (w == u"END") {
                if (isWord(end + 1, "IF") || isWord(end + 1, "LOOP") || isWord(end + 1, "CASE")) ++end;
                open.pop_back();
                if (open.empty()) break;
            } else if (w == u"BEGIN") {
                if (!open.back()) open.push_back(false);
                open.back() = false;
            } else if (w == u"DECLARE") {
                open.push_back(true);
            } else if (w == u"CASE" || w == u"IF" || w == u"LOOP") {
                open.push_back(false);
            } else if ((w == u"PROCEDURE" || w == u"FUNCTION") && open.back()) {
                // a local subprogram: its header ends at IS or AS, or at ";" when only declared
                int depth = 0;
                size_t h = end + 1;
                for (; h < t.size(); ++h) {
                    if (t[h].kind == TokenKind::LParen) ++depth;
                    if (t[h].kind == TokenKind::RParen) --depth;
                    if (depth == 0 && (t[h].kind == TokenKind::Semicolon || isWord(h, "IS") || isWord(h, "AS"))) break;
                }
                if (h < t.size() && t[h].kind != TokenKind::Semicolon) open.push_back(true);
                end = h;
            }
        }
        while (end < t.size() && t[end].kind != TokenKind::Semicolon) ++end;
        if (end >= t.size()) break;
        sub.text = QStringLiteral("CREATE ") + body.mid(t[start].offset, t[end].offset + 1 - t[start].offset);
        out.push_back(std::move(sub));
        i = end;
    }
    return out;
}

std::optional<QString> sourceOf(Connection& c, const QString& owner, const QString& name, const char* type)
{
    if (!c.catalog) return std::nullopt;
    const auto rows = c.catalog->query(QStringLiteral("SELECT SOURCE FROM SYS.PROGRAMS WHERE OWNER = ? AND OBJECT_NAME = ? AND OBJECT_TYPE = ?"),
                                       {owner, name, QLatin1String(type)});
    if (rows.empty()) return std::nullopt;
    return rows.front().value(0);
}

// A package's subprogram; nothing when the package body or the subprogram is not there.
std::optional<Subprogram> packageMember(Connection& c, const QString& owner, const QString& package, const QString& member, bool function)
{
    const std::optional<QString> body = sourceOf(c, owner, package, "PACKAGE BODY");
    if (!body) return std::nullopt;
    // a function called per row reads its body's subprograms once, as unitOf parses a unit once
    thread_local QHash<QString, std::vector<Subprogram>> cache;
    auto it = cache.constFind(*body);
    if (it == cache.constEnd()) {
        if (cache.size() > 64) cache.clear();
        it = cache.insert(*body, subprogramsOf(*body));
    }
    for (const Subprogram& sub : *it) {
        if (sub.name != member || sub.function != function) continue;
        Subprogram found = sub;
        found.prelude = sourceOf(c, owner, package, "PACKAGE").value_or(QString()) + u'\n' + *body;
        return found;
    }
    return std::nullopt;
}

std::vector<std::vector<Value>> rowsOf(db::DriverCursor& cursor)
{
    std::vector<std::vector<Value>> rows;
    while (cursor.fetch()) {
        std::vector<Value> row;
        for (int i = 0; i < cursor.columnCount(); ++i) row.push_back(cursor.value(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

// A procedure's SQL runs in the calling session, inside its call.
class SessionRunner final : public UnitRunner {
public:
    SessionRunner(Connection& c, ProcedureContext& session) : c_(c), session_(session) {}
    std::vector<std::vector<Value>> run(const QString& sql, std::vector<BoundParam>& binds) override
    {
        db::ExecResult r = session_.run(sql, binds);
        rowsAffected = r.rowsAffected;
        columns.clear();
        if (!r.cursor) return {};
        for (int i = 0; i < r.cursor->columnCount(); ++i) columns << r.cursor->columnName(i).toUpper();
        return rowsOf(*r.cursor);
    }
    void call(const QString& name, std::vector<BoundParam>& args) override
    {
        ProcedureHandler handler = findProcedure(name);
        if (!handler) handler = storedProcedure(c_, name);
        if (!handler) throw DbError::ora(6550, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name));
        handler(session_, args);
    }
    void commit() override { statement(QStringLiteral("COMMIT")); }
    void rollback() override { statement(QStringLiteral("ROLLBACK")); }

private:
    void statement(const QString& sql)
    {
        std::vector<BoundParam> none;
        session_.run(sql, none);
    }
    Connection& c_;
    ProcedureContext& session_;
};

// A function called from SQL reads in the statement that calls it; it may not write.
class QueryRunner final : public UnitRunner {
public:
    explicit QueryRunner(Connection& c) : c_(c) {}
    std::vector<std::vector<Value>> run(const QString& sql, std::vector<BoundParam>& binds) override
    {
        const Translation tr = translate(sql, c_.context());
        if (tr.kind != StatementKind::Query) throw DbError::ora(14551, QStringLiteral("cannot perform a DML operation inside a query"));
        const QStringList outer = c_.qualifiers;
        c_.qualifiers = tr.qualifiers;
        const QByteArray text = tr.sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v2(c_.db, text.constData(), static_cast<int>(text.size()), &st, nullptr);
        c_.qualifiers = outer;
        if (rc != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(c_.db));
            sqlite3_finalize(st);
            throw DbError::ora(6575, QStringLiteral("Package or function is in an invalid state: %1").arg(message.section(u':', 0, 0)));
        }
        for (int i = 0; i < sqlite3_bind_parameter_count(st) && i < static_cast<int>(binds.size()); ++i)
            bind(st, i + 1, binds[static_cast<size_t>(i)]);
        const int first = sqlite3_step(st);
        if (first != SQLITE_ROW && first != SQLITE_DONE) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(c_.db));
            sqlite3_finalize(st);
            static const QRegularExpression oracle(QStringLiteral("^ORA-(\\d{5}): "));
            const auto m = oracle.match(message);
            throw m.hasMatch() ? DbError(message, m.captured(1).toInt()) : DbError::ora(6502, QStringLiteral("PL/SQL: numeric or value error"));
        }
        // the cursor does not own the connection: the calling statement does
        auto cursor = openCursor(std::shared_ptr<Connection>(std::shared_ptr<Connection>(), &c_), st, first == SQLITE_ROW);
        columns.clear();
        for (int i = 0; i < cursor->columnCount(); ++i) columns << cursor->columnName(i).toUpper();
        return rowsOf(*cursor);
    }
    void call(const QString&, std::vector<BoundParam>&) override
    {
        throw DbError::ora(14551, QStringLiteral("cannot perform a DML operation inside a query"));
    }
    void commit() override { throw DbError::ora(14552, QStringLiteral("cannot perform a DDL, commit or rollback inside a query or DML")); }
    void rollback() override { commit(); }

private:
    Connection& c_;
};

struct FunctionRef {
    Connection* connection;
    QString owner, name;
    QString package;  // a package's function: its package
};

void fnStored(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto* ref = static_cast<const FunctionRef*>(sqlite3_user_data(ctx));
    Connection& c = *ref->connection;
    try {
        std::optional<Subprogram> source;
        if (ref->package.isEmpty()) {
            if (const std::optional<QString> text = sourceOf(c, ref->owner, ref->name, "FUNCTION")) source = Subprogram{ref->name, true, *text, {}};
        } else {
            source = packageMember(c, ref->owner, ref->package, ref->name, true);
        }
        if (!source) throw DbError::ora(904, QStringLiteral("\"%1\": invalid identifier").arg(ref->name));
        const auto unit = unitOf(source->text, source->prelude);
        const std::vector<db::ParamType> types = parameterTypes(*unit);
        std::vector<BoundParam> args;
        for (int i = 0; i < argc; ++i) {
            BoundParam p;
            p.type = i < static_cast<int>(types.size()) ? types[static_cast<size_t>(i)] : db::ParamType::String;
            p.direction = db::ParamDirection::Input;
            if (isNull(argv[i])) p.value = Value();
            else if (const auto d = dateOf(argv[i])) p.value = Value::date(*d);
            else if (isNumeric(argv[i])) p.value = Value::number(textOf(argv[i]));
            else p.value = Value::text(textOf(argv[i]));
            args.push_back(p);
        }
        QueryRunner runner(c);
        const Value v = runUnit(*unit, ref->owner, args, runner);
        switch (v.kind()) {
        case Value::Kind::Null: return sqlite3_result_null(ctx);
        case Value::Kind::Number: {
            bool ok = false;
            const long long n = v.exact().toLongLong(&ok);
            if (ok) return sqlite3_result_int64(ctx, n);
            return sqlite3_result_double(ctx, v.toDouble());
        }
        case Value::Kind::Date: return resultDate(ctx, v.toDateTime());
        case Value::Kind::Text: return resultText(ctx, v.toString());
        }
    } catch (const DbError& e) {
        const QByteArray m = e.description().toUtf8();
        sqlite3_result_error(ctx, m.constData(), static_cast<int>(m.size()));
    }
}

}  // namespace

ProcedureHandler storedProcedure(Connection& c, const QString& name)
{
    QStringList parts = name.toUpper().split(u'.');
    if (parts.size() == 2 || parts.size() == 3) {
        // [OWNER.]PACKAGE.PROCEDURE
        const QString owner = parts.size() == 3 ? parts.front() : c.user;
        const QString package = parts[parts.size() - 2], member = parts.back();
        if (packageMember(c, owner, package, member, false)
            && (owner == c.user || c.rights.may(owner, package, QStringLiteral("EXECUTE")))) {
            Connection* conn = &c;
            return [conn, owner, package, member](ProcedureContext& session, std::vector<BoundParam>& args) {
                const std::optional<Subprogram> sub = packageMember(*conn, owner, package, member, false);
                if (!sub)
                    throw DbError::ora(6550, QStringLiteral("PLS-00302: component '%1' must be declared").arg(member));
                SessionRunner runner(*conn, session);
                runUnit(*unitOf(sub->text, sub->prelude), owner, args, runner);
            };
        }
    }
    const QString owner = parts.size() > 1 ? parts.front() : c.user;
    const QString unit = parts.back();
    if (parts.size() > 2 || !sourceOf(c, owner, unit, "PROCEDURE")) return {};
    // another user's procedure is there for the login only with EXECUTE on it
    if (owner != c.user && !c.rights.may(owner, unit, QStringLiteral("EXECUTE"))) return {};
    Connection* conn = &c;
    return [conn, owner, unit](ProcedureContext& session, std::vector<BoundParam>& args) {
        const std::optional<QString> source = sourceOf(*conn, owner, unit, "PROCEDURE");
        if (!source) throw DbError::ora(6550, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(unit));
        SessionRunner runner(*conn, session);
        runUnit(*unitOf(*source), owner, args, runner);
    };
}

struct AnonymousBlock {
    std::shared_ptr<const ProgramUnit> unit;
};

namespace {

// The block runs as a procedure of this name, its header on a line of its
// own: the block's line n is the unit's line n + 1.
const char* const kAnonymousName = "ANONYMOUS_BLOCK$";

// Line numbers of the unit's messages as the block's.
db::DbError asBlockError(const db::DbError& e)
{
    static const QRegularExpression compiled(QStringLiteral(R"(ORA-06550: line (\d+), column)"));
    static const QRegularExpression raisedAt(QStringLiteral(R"(ORA-06512: at "[^"]*\.ANONYMOUS_BLOCK\$", line (\d+))"));
    QString text = e.description();
    for (const QRegularExpression* re : {&compiled, &raisedAt}) {
        QString out;
        qsizetype from = 0;
        for (auto it = re->globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const int line = std::max(1, m.captured(1).toInt() - 1);
            out += text.mid(from, m.capturedStart() - from);
            out += re == &compiled ? QStringLiteral("ORA-06550: line %1, column").arg(line) : QStringLiteral("ORA-06512: at line %1").arg(line);
            from = m.capturedEnd();
        }
        text = out + text.mid(from);
    }
    return db::DbError(text, e.oraCode());
}

}  // namespace

std::shared_ptr<const AnonymousBlock> readAnonymousBlock(const QString& sql, std::optional<db::DbError>* error)
{
    QString body = sql;
    // DECLARE opens the declarations, as IS does a procedure's
    static const QRegularExpression declare(QStringLiteral(R"(^(\s*(?:--[^\n]*\n\s*|/\*.*?\*/\s*)*)DECLARE\b)"),
                                            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch m = declare.match(body); m.hasMatch()) body.replace(m.capturedStart(0) + m.capturedLength(1), 7, QStringLiteral("       "));
    try {
        auto block = std::make_shared<AnonymousBlock>();
        block->unit = parseUnit(QStringLiteral("CREATE PROCEDURE %1 AS\n").arg(QLatin1String(kAnonymousName)) + body);
        return block;
    } catch (const db::DbError& e) {
        if (error) *error = asBlockError(e);
        return nullptr;
    }
}

void runAnonymousBlock(Connection& c, ProcedureContext& session, const AnonymousBlock& block)
{
    SessionRunner runner(c, session);
    std::vector<BoundParam> none;
    try {
        runUnit(*block.unit, c.user, none, runner);
    } catch (const DbError& e) {
        throw asBlockError(e);
    }
}

void registerStoredFunction(Connection& c, const QString& owner, const QString& name)
{
    const QByteArray n = name.toUtf8();
    sqlite3_create_function_v2(c.db, n.constData(), -1, SQLITE_UTF8, new FunctionRef{&c, owner, name, {}}, fnStored, nullptr, nullptr,
                               [](void* p) { delete static_cast<FunctionRef*>(p); });
}

void registerPackageFunctions(Connection& c, const QString& owner, const QString& package)
{
    const std::optional<QString> body = sourceOf(c, owner, package, "PACKAGE BODY");
    if (!body) return;
    for (const Subprogram& sub : subprogramsOf(*body)) {
        if (!sub.function) continue;
        const QString qualified = package + u'.' + sub.name;
        const QByteArray n = qualified.toUtf8();
        sqlite3_create_function_v2(c.db, n.constData(), -1, SQLITE_UTF8, new FunctionRef{&c, owner, sub.name, package}, fnStored, nullptr,
                                   nullptr, [](void* p) { delete static_cast<FunctionRef*>(p); });
        c.packageFunctions.insert(qualified);
    }
}

void registerStoredFunctions(Connection& c)
{
    // DBMS_OUTPUT is taken and its text dropped: the instance keeps no output buffer
    static std::once_flag output;
    std::call_once(output, [] {
        for (const char* name : {"DBMS_OUTPUT.PUT_LINE", "DBMS_OUTPUT.PUT", "DBMS_OUTPUT.NEW_LINE", "DBMS_OUTPUT.ENABLE", "DBMS_OUTPUT.DISABLE"})
            registerProcedure(QLatin1String(name), [](ProcedureContext&, std::vector<BoundParam>&) {});
        // SLEEP(seconds): waits, as a session does on the server
        for (const char* name : {"DBMS_LOCK.SLEEP", "DBMS_SESSION.SLEEP"})
            registerProcedure(QLatin1String(name), [](ProcedureContext&, std::vector<BoundParam>& args) {
                const double seconds = args.empty() ? 0 : args.front().value.toDouble();
                if (args.empty() || args.front().value.isNull() || seconds < 0 || seconds > 3600)
                    throw DbError::ora(6502, QStringLiteral("PL/SQL: numeric or value error"));
                std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
            });
    });
    if (!c.catalog) return;
    for (const QStringList& row : c.catalog->query(QStringLiteral("SELECT OBJECT_NAME FROM SYS.PROGRAMS WHERE OWNER = ? AND OBJECT_TYPE = 'FUNCTION'"),
                                                   {c.user}))
        registerStoredFunction(c, c.user, row.value(0));
    for (const QStringList& row : c.catalog->query(
             QStringLiteral("SELECT OBJECT_NAME FROM SYS.PROGRAMS WHERE OWNER = ? AND OBJECT_TYPE = 'PACKAGE BODY'"), {c.user}))
        registerPackageFunctions(c, c.user, row.value(0));
}

DbError compilationFailed(const DbError&)
{
    // as the server answers such a CREATE; the compiler's words are the unit's errors, not the statement's
    return DbError::ora(24344, QStringLiteral("success with compilation error"));
}

void checkStoredUnit(const QString& type, const QString& source)
{
    if (type != u"PROCEDURE" && type != u"FUNCTION") return;
    try {
        parseUnit(source);
    } catch (const DbError& e) {
        throw compilationFailed(e);
    }
}

}  // namespace sirol::sim
