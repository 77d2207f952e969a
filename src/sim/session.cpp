// A demo session: its connection, transactions and the running of one statement.
#include "sim/session.h"

#include <QFile>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/authorizer.h"
#include "sim/binds.h"
#include "sim/catalog.h"
#include "sim/limits.h"
#include "sim/lock_views.h"
#include "sim/metadata_ddl.h"
#include "sim/current_schema.h"
#include "sim/cursor.h"
#include "sim/dba_views.h"
#include "sim/dictionary.h"
#include "sim/dictionary_views.h"
#include "sim/errors.h"
#include "sim/functions.h"
#include "sim/functions_dump.h"
#include "sim/partitions.h"
#include "sim/functions_sequences.h"
#include "sim/functions_time.h"
#include "sim/identity_columns.h"
#include "sim/instance.h"
#include "sim/instance_views.h"
#include "sim/perf_model.h"
#include "sim/perf_views.h"
#include "sim/plsql.h"
#include "sim/plsql_stored.h"
#include "sim/plsql_triggers.h"
#include "sim/session_statements.h"
#include "sim/sql_views.h"
#include "sim/statement_cache.h"
#include "sim/statement_forms.h"
#include "sim/savepoint.h"
#include "sim/storage_model.h"
#include "sim/storage_views.h"
#include "sim/object_statements.h"
#include "sim/system_statements.h"
#include "sim/table_ddl.h"
#include "sim/table_stats.h"
#include "sim/dependencies.h"
#include "sim/temporary_tables.h"
#include "sim/user_accounts.h"
#include "sim/xplan.h"

namespace sirol::sim {

using db::BoundParam;
using db::DbError;
using db::ExecResult;

QString Connection::ownerOf(const QString& database) const
{
    return database.isEmpty() || database.compare(QStringLiteral("main"), Qt::CaseInsensitive) == 0 ? user : database.toUpper();
}

QString Connection::databaseOf(const QString& owner) const
{
    if (owner == user) return QStringLiteral("main");
    if (catalog)
        for (const SchemaRef& s : catalog->schemas())
            if (s.owner == owner) return s.database;
    return {};
}

Connection::~Connection()
{
    forgetTemporarySession(*this);
    statements.reset();  // their statements go before the handle
    catalog.reset();
    sqlite3_close_v2(autonomous);
    sqlite3_close_v2(db);
}

namespace {

// Interrupts a statement past its time-out.
int progress(void* p)
{
    const auto* c = static_cast<const Connection*>(p);
    return c->deadline && std::chrono::steady_clock::now() > *c->deadline ? 1 : 0;
}

PerfSettings perfSettings(const Seed& seed)
{
    PerfSettings p;
    p.sharedPoolParameter = seed.sharedPoolSize;
    p.instanceName = seed.service;
    for (const SeedUser& u : seed.users)
        if (!u.dba) p.workloadUsers << u.name;
    return p;
}

// The performance figures of one call: the workload catches up first, and
// the statement counts as parsed and executed.
struct PerfCall {
    PerfCall(Connection& c, const QString& sql) : c(c)
    {
        if (!c.perf) return;
        c.perf->beginCall(c.sid);
        c.perf->statement(c.sid, sql);
    }
    ~PerfCall()
    {
        if (c.perf) c.perf->endCall(c.sid);
    }
    PerfCall(const PerfCall&) = delete;
    PerfCall& operator=(const PerfCall&) = delete;
    Connection& c;
};

}  // namespace

SimSession::SimSession(const Instance& instance, const SeedUser& user) : conn_(std::make_shared<Connection>())
{
    Connection& c = *conn_;
    c.user = user.name;
    c.dba = user.dba;
    if (sqlite3_open_v2(QFile::encodeName(instance.schemaFile(user.name)).constData(), &c.db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK)
        throw DbError(QStringLiteral("ORA-01034: ORACLE not available\n%1").arg(QString::fromUtf8(sqlite3_errmsg(c.db))), 1034);
    sqlite3_extended_result_codes(c.db, 1);
    // "SMITH" is a name, never a text, as in Oracle
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // LIKE tells upper from lower case, as Oracle's does
    sqlite3_exec(c.db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(c.db, 5000);
    limitSizes(c.db);

    c.service = instance.seed().service;
    for (const SeedUser& u : instance.seed().users) c.seedUsers << u.name;
    c.usersVersion = usersGeneration();
    std::vector<SchemaRef> schemas{{user.name, QStringLiteral("main"), user.name == u"SYSTEM"}};
    for (const SeedUser& other : instance.users()) {
        if (other.name == user.name) continue;
        attachDatabase(c, instance.schemaFile(other.name), other.name);
        schemas.push_back({other.name, other.name, other.name == u"SYSTEM"});
    }
    attachDatabase(c, instance.dictionaryFile(), QStringLiteral("SYS"));
    for (const SchemaRef& s : schemas)
        plain(QStringLiteral("PRAGMA \"%1\".synchronous = NORMAL").arg(s.database).toUtf8().constData());
    // Each concern of the instance hooks in here with one call into its own
    // file: its SQL functions on the handle, then its views for the session.
    registerFunctions(c.db, &c.dateFormat);
    registerTextFunctions(c.db);
    registerRegexpFunctions(c.db);
    registerNumericFunctions(c.db);
    registerDumpFunction(c.db);
    registerStatisticFunctions(c.db);
    registerDateFunctions(c, instance.seed().service);
    registerTimeFunctions(c);
    registerSequenceFunctions(c);
    enableConstraints(c);
    c.dictionaryFile = instance.dictionaryFile();
    c.catalog = std::make_unique<Catalog>(c, schemas);
    c.catalog->registerTables(c.db);
    for (const QStringList& r : c.catalog->query(QStringLiteral("SELECT USERNAME, USER_ID FROM SYS.USERS")))
        if (r[0] != c.user) c.attachedIds.insert(r[0], r[1]);
    loadRights(c);
    registerStoredFunctions(c);
    registerMetadataFunctions(c, instance.seed().users);
    restoreTriggerCode(c);
    registerDependencies(c);
    buildViews();
    registerStorageTables(c);
    storage::registerSpaceProcedures();
    registerStatisticsProcedures();
    for (const QString& sql : storage::sessionTables()) plain(sql.toUtf8().constData());
    storage::watchChanges(c);
    synonymViews();
    c.perf = PerfModel::forFolder(instance.folder(), perfSettings(instance.seed()));
    c.sid = c.perf->openSession(user.name, QStringLiteral("sirol@demo")).sid;
    registerPerfViews(c.db, c.perf, c.sid, readsDictionary(c));
    registerPlanDisplay(c);
    sqlite3_progress_handler(c.db, 1000, progress, &c);
    syncTemporaryTables(c);
    syncPlanTable(c);
    installAuthorizer(c);
    c.statements = std::make_unique<StatementCache>(c);
    c.guarded = true;
}

void SimSession::buildViews()
{
    Connection& c = connection();
    const std::vector<SchemaRef> schemas = c.catalog->schemas();
    std::vector<DictionaryView> views = sessionDictionary(c, schemas, c.service);
    auto addViews = [&views](std::vector<DictionaryView> more) {
        for (DictionaryView& v : more) {
            const bool taken = std::any_of(views.begin(), views.end(), [&](const DictionaryView& d) { return d.name == v.name; });
            if (!taken) views.push_back(std::move(v));
        }
    };
    addViews(storageViews(schemas, c.service));
    addViews(dbaViews(c, c.service));
    addViews(sqlViews());
    addViews(lockViews());
    addViews(instanceViews(c, c.service));
    for (DictionaryView& v : dictionaryListing(c, views)) views.push_back(std::move(v));
    createViews(c, views);
    views_.clear();
    for (const DictionaryView& v : views) views_ << v.name;
}

void SimSession::synonymViews()
{
    Connection& c = connection();
    // Private synonyms of the login, then public ones its own objects do not hide.
    for (const QStringList& syn : c.catalog->query(
             QStringLiteral("SELECT SYNONYM_NAME, TABLE_OWNER, TABLE_NAME FROM SYS.SYNONYMS WHERE OWNER = ? "
                            "UNION ALL SELECT SYNONYM_NAME, TABLE_OWNER, TABLE_NAME FROM SYS.SYNONYMS WHERE OWNER = 'PUBLIC' "
                            "AND SYNONYM_NAME NOT IN (SELECT SYNONYM_NAME FROM SYS.SYNONYMS WHERE OWNER = ?)"),
             {c.user, c.user}))
        synonymView(syn[0], syn[1], syn[2]);
}

SimSession::~SimSession()
{
    try {
        close();
    } catch (...) {
    }
}

Connection& SimSession::connection()
{
    if (!conn_) throw DbError::ora(3114, QStringLiteral("not connected to ORACLE"));
    return *conn_;
}

QString SimSession::user() const { return conn_ ? conn_->user : QString(); }

void SimSession::plain(const char* sql)
{
    Connection& c = connection();
    char* err = nullptr;
    const int rc = sqlite3_exec(c.db, sql, nullptr, nullptr, &err);
    if (rc == SQLITE_OK) return;
    const QString message = QString::fromUtf8(err ? err : sqlite3_errmsg(c.db));
    sqlite3_free(err);
    syncTransaction();
    throw oracleError(c, rc, message, QByteArray(sql), -1);
}

void SimSession::syncTransaction()
{
    // SQLite ends a transaction on some errors (an interrupt, a full disk).
    if (inTransaction_ && conn_ && sqlite3_get_autocommit(conn_->db)) inTransaction_ = false;
}

void SimSession::begin()
{
    connection();
    if (inTransaction_) throw DbError::ora(1453, QStringLiteral("SET TRANSACTION must be first statement of transaction"));
    plain("BEGIN");
    inTransaction_ = true;
    ++transactions_;
}

void SimSession::commit()
{
    if (!inTransaction_) return;
    endTransactionRows(*conn_);
    plain("COMMIT");
    inTransaction_ = false;
    if (conn_->perf) conn_->perf->transaction(conn_->sid, false);
}

void SimSession::rollback()
{
    if (!inTransaction_) return;
    plain("ROLLBACK");
    inTransaction_ = false;
    if (conn_->perf) conn_->perf->transaction(conn_->sid, false, true);
}

void SimSession::close()
{
    if (!conn_) return;
    if (inTransaction_) {
        inTransaction_ = false;
        sqlite3_exec(conn_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (conn_->perf) conn_->perf->closeSession(conn_->sid);
    conn_.reset();  // the handle closes once the last cursor is gone
}

ExecResult SimSession::run(const QString& oracleSql, std::vector<BoundParam>& params)
{
    return execute(oracleSql, params, db::ExecOptions{});
}

ExecResult SimSession::execute(const QString& given, std::vector<BoundParam>& params, const db::ExecOptions& options)
{
    Connection& c = connection();
    const QString sql = inCurrentSchema(c, given);
    if (c.perf && c.perf->killed(c.sid)) {
        close();
        throw DbError::ora(28, QStringLiteral("your session has been killed"));
    }
    const PerfCall call(c, sql);
    if (options.type == db::CommandType::StoredProcedure) {
        // Oracle runs it as BEGIN name(:1, ...); END;
        ProcedureHandler handler = findProcedure(sql, c.dba);
        if (!handler) handler = storedProcedure(c, sql);
        if (!handler) throw unknownProcedure(sql, 1, 7, c.dba);
        // The call's time-out covers every statement the procedure runs.
        struct CallDeadline {
            Connection& c;
            ~CallDeadline() { c.deadline.reset(); }
        } deadline{c};
        if (options.timeoutSeconds > 0) c.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
        CallScope scope(*this);
        try {
            scope.open();
            handler(*this, params);
            scope.finish();
        } catch (...) {
            scope.undo();
            throw;
        }
        return {};
    }
    // A query or DML statement run again as a prepared command is only bound
    // and stepped.
    const bool reusable = options.prepared && options.type == db::CommandType::Text;
    if (reusable)
        if (StatementCache::Entry* kept = c.statements->take(sql, c.dateFormat, snapshot())) {
            const std::shared_ptr<const Translation> tr = kept->tr;
            if (tr->kind != StatementKind::Dml) return runTranslated(*tr, params, options.timeoutSeconds, kept);
            // As below, though the others go before it runs: it stays kept.
            if (c.statements->size() > 1) c.statements->keepOnly(sql, c.dateFormat);
            return counted(runTranslated(*tr, params, options.timeoutSeconds, kept));
        }
    // Anything but a query may change what a kept statement means: unless
    // this one turns out to be a query, the kept ones go once it has run,
    // but for this one when it is a kept DML statement.
    struct LetGo {
        StatementCache& cache;
        Connection& c;
        const QString& sql;
        bool query = false;
        bool keptDml = false;
        ~LetGo()
        {
            if (keptDml) cache.keepOnly(sql, c.dateFormat);
            else if (!query) cache.clear();
        }
    } letGo{*c.statements, c, sql};
    // A statement outside a transaction commits as it ends.
    struct EndRows {
        SimSession& s;
        ~EndRows()
        {
            if (s.inTransaction_ || !s.conn_) return;
            try {
                endTransactionRows(*s.conn_);
            } catch (const DbError&) {
            }
        }
    } endRows{*this};
    syncTemporaryTables(c);
    syncPlanTable(c);
    refreshSchemas();
    syncCurrentSchemaViews(c, [this] { synonymViews(); });
    if (isBlock(sql)) return runBlock(sql, params, options);
    if (sessionStatement(c, sql)) {
        syncCurrentSchemaViews(c, [this] { synonymViews(); });
        return {};
    }
    if (transactionStatement(sql)) return {};
    if (storage::runStorageStatement(*this, c, sql)) return {};
    if (runAnalyzeTable(*this, c, sql)) return {};
    if (isCommentStatement(sql)) {
        commit();  // DDL
        runComment(c, sql);
        return {};
    }
    if (isRightsStatement(sql)) {
        commit();  // DDL
        runRights(c, sql);
        return {};
    }
    if (isSystemStatement(sql)) {
        runSystemStatement(c, sql);
        return {};
    }
    if (isRoleStatement(sql)) {
        commit();  // DDL
        runRoleStatement(c, sql);
        return {};
    }
    if (isUserStatement(sql)) {
        commit();  // DDL
        runUserStatement(c, sql);
        refreshSchemas();
        return {};
    }
    if (runGeneratedTable(*this, c, sql)) return {};
    if (runTemporaryTable(*this, c, sql)) return {};
    if (runPartitionStatement(*this, c, sql)) return {};
    refuseAdministration(c, sql);
    std::optional<TableName> dropped;
    if (isDropOrTruncateTable(sql)) {
        commit();  // DDL
        guardDropOrTruncate(c, sql);
        dropped = droppedTable(c, sql);
        if (dropped) dropTemporaryCopy(c, dropped->owner, dropped->name);
    }
    if (alterStoredObject(c, sql, [&] { commit(); })) return {};  // DDL
    if (isAlterTable(sql)) {
        commit();  // DDL
        if (alterTable(c, sql)) return {};
    }
    if (isStatementForm(sql)) {
        ExecResult result;
        result.rowsAffected = runStatementForm(*this, sql, params, options.timeoutSeconds);
        return counted(std::move(result));
    }
    Translation tr = translate(checkedWrite(c, sql), c.context());
    letGo.query = tr.kind == StatementKind::Query;
    if (tr.kind == StatementKind::Ddl) storage::notePlacement(c, sql);
    switch (tr.kind) {
    case StatementKind::Invalid: throw DbError::ora(900, QStringLiteral("invalid SQL statement"));
    case StatementKind::Commit:
        if (c.perf) c.perf->endTransaction(c.sid, false);
        commit();
        return {};
    case StatementKind::Rollback:
        if (c.perf) c.perf->endTransaction(c.sid, true);
        rollback();
        return {};
    case StatementKind::NoOp: commit(); return {};
    case StatementKind::Explain: explain(tr, params); return {};
    case StatementKind::Catalog:
        commit();
        runCatalog(tr.catalog);
        return {};
    case StatementKind::Ddl:  // Oracle ends the transaction before DDL
        commit();
        keepConstraints(c, sql, tr);
        break;
    case StatementKind::Query:
    case StatementKind::Dml: break;
    }
    if (tr.followUps.isEmpty() && !dropped) {
        const bool keep = reusable && (tr.kind == StatementKind::Query || tr.kind == StatementKind::Dml);
        letGo.keptDml = keep && tr.kind == StatementKind::Dml;
        ExecResult result = runTranslated(tr, params, options.timeoutSeconds, nullptr, keep ? &sql : nullptr);
        if (tr.kind == StatementKind::Dml) return counted(std::move(result));
        return result;
    }
    // One Oracle statement done as several SQLite ones: all or nothing.
    plain("SAVEPOINT oracle_ddl");
    try {
        runTranslated(tr, params, options.timeoutSeconds);
        for (const QString& more : tr.followUps) {
            Translation next = tr;
            next.sql = more;
            runTranslated(next, params, options.timeoutSeconds);
        }
        if (dropped) forgetTable(dropped->owner, dropped->name);
    } catch (...) {
        sqlite3_exec(c.db, "ROLLBACK TO oracle_ddl; RELEASE oracle_ddl", nullptr, nullptr, nullptr);
        throw;
    }
    plain("RELEASE oracle_ddl");
    return {};
}

std::optional<unsigned long> SimSession::snapshot() const
{
    // Inside a transaction each database is read at one snapshot from its
    // first read on, as WAL keeps it.
    if (!inTransaction_ || !conn_ || sqlite3_get_autocommit(conn_->db)) return std::nullopt;
    return transactions_;
}

ExecResult SimSession::counted(ExecResult result)
{
    Connection& c = connection();
    if (result.rowsAffected > 0) extendIntervalPartitions(c);
    // a statement outside a transaction commits as it ends
    if (!inTransaction_ && c.perf) c.perf->endTransaction(c.sid, false);
    if (result.rowsAffected > 0 && c.perf) {
        c.perf->rowsChanged(c.sid, result.rowsAffected);
        if (inTransaction_) {
            c.perf->transaction(c.sid, true);
            c.perf->lockTable(c.sid, c.writeDatabase.isEmpty() ? QString() : c.ownerOf(c.writeDatabase), c.writeTable);
        }
    }
    return result;
}

void SimSession::noteStatement(const Translation& tr)
{
    Connection& c = connection();
    refreshRights(c);
    c.kind = tr.kind;
    c.denied = false;
    c.hidden = false;
    c.unknownFunction.clear();
    c.altering = false;
    c.qualifiers = tr.qualifiers;
    c.viaViews.clear();
    c.countedTables.clear();
    c.writeDatabase.clear();
    c.writeTable.clear();
}

sqlite3_stmt* SimSession::prepare(const Translation& tr, const QByteArray& text)
{
    noteStatement(tr);
    Connection& c = connection();
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(c.db, text.constData(), static_cast<int>(text.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(c.db));
        const int offset = sqlite3_error_offset(c.db);
        sqlite3_finalize(st);
        syncTransaction();
        throw oracleError(c, rc, message, text, offset);
    }
    if (!st) throw DbError::ora(900, QStringLiteral("invalid SQL statement"));
    // an unqualified name SQLite found in another schema is not the login's
    for (const QString& table : std::as_const(c.countedTables)) {
        for (const SchemaRef& r : c.catalog->schemas()) c.catalog->byDatabase(r.database);
        const QString holder = c.catalog->cachedDatabaseOf(table);
        const bool ownReached = holder == u"main" && (c.currentSchema.isEmpty() || c.qualifiers.contains(QStringLiteral("MAIN")));
        if (holder.isEmpty() || ownReached
            || !c.catalog->query(QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE name = ?"), {table}).empty())
            continue;
        sqlite3_finalize(st);
        throw DbError::ora(942, QStringLiteral("table or view does not exist"));
    }
    return st;
}

ExecResult SimSession::runTranslated(const Translation& tr, std::vector<BoundParam>& params, int timeoutSeconds,
                                     const StatementCache::Entry* kept, const QString* keepAs)
{
    Connection& c = connection();
    // A deadline of the call around this statement stays once it is done.
    struct DeadlineGuard {
        Connection& c;
        std::optional<std::chrono::steady_clock::time_point> before;
        ~DeadlineGuard() { c.deadline = before; }
    } guard{c, c.deadline};
    if (timeoutSeconds > 0) c.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);

    const QByteArray text = tr.sql.toUtf8();
    sqlite3_stmt* st = kept ? kept->st : nullptr;
    sqlite3_stmt* keptStatement = st;
    if (st) {
        noteStatement(tr);  // what the authorizer reads, should SQLite prepare it again
        c.writeDatabase = kept->writeDatabase;
        c.writeTable = kept->writeTable;
    } else {
        st = prepare(tr, text);
        if (keepAs && c.statements->keep(*keepAs, c.dateFormat, tr, st)) keptStatement = st;
    }
    // A kept statement goes back to the session's cache, any other is finalized.
    const auto done = [&] {
        if (keptStatement) c.statements->release(st);
        else sqlite3_finalize(st);
    };
    auto fail = [&](int rc) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(c.db));
        const int offset = sqlite3_error_offset(c.db);
        done();
        syncTransaction();
        return oracleError(c, rc, message, text, offset);
    };
    const int markers = sqlite3_bind_parameter_count(st);
    if (markers > static_cast<int>(params.size())) {
        done();
        throw DbError::ora(1008, QStringLiteral("not all variables bound"));
    }
    try {
        for (int i = 0; i < markers; ++i) bind(st, i + 1, params[static_cast<size_t>(i)]);
    } catch (...) {
        done();
        throw;
    }

    const int rc = sqlite3_step(st);
    ExecResult result;
    if (rc == SQLITE_ROW || (rc == SQLITE_DONE && sqlite3_column_count(st) > 0)) {
        result.cursor = openCursor(conn_, st, rc == SQLITE_ROW, keptStatement != nullptr);
        return result;
    }
    if (rc == SQLITE_CONSTRAINT_FOREIGNKEY) {
        done();
        syncTransaction();
        throw foreignKeyError(c, text, params);
    }
    if (rc != SQLITE_DONE) throw fail(rc);
    result.rowsAffected = tr.kind == StatementKind::Dml ? sqlite3_changes64(c.db) : -1;
    done();
    return result;
}

long long SimSession::runPart(const QString& oracleSql, const std::vector<BoundParam>& params, int timeoutSeconds, const QString& into)
{
    Connection& c = connection();
    Translation tr = translate(oracleSql, c.context());
    std::vector<BoundParam> bound = partParams(tr.sql, params);
    if (into.isEmpty()) return runTranslated(tr, bound, timeoutSeconds).rowsAffected;
    // The query reads under the login's rights; the table it fills is the instance's own.
    sqlite3_finalize(prepare(tr, tr.sql.toUtf8()));
    const Unguarded unguarded(c);
    tr.sql = QStringLiteral("CREATE TEMP TABLE %1 AS %2").arg(quotedName(into), tr.sql);
    runTranslated(tr, bound, timeoutSeconds);
    return 0;
}

void SimSession::internal(const QString& sql, const QStringList& binds)
{
    Connection& c = connection();
    const Unguarded unguarded(c);
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(c.db, text.constData(), static_cast<int>(text.size()), &st, nullptr);
    if (rc == SQLITE_OK) {
        for (int i = 0; i < binds.size(); ++i) {
            if (binds[i].isNull()) {
                sqlite3_bind_null(st, i + 1);
                continue;
            }
            const QByteArray b = binds[i].toUtf8();
            sqlite3_bind_text(st, i + 1, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        }
        rc = sqlite3_step(st);
    }
    const QString message = QString::fromUtf8(sqlite3_errmsg(c.db));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW && rc != SQLITE_OK) {
        syncTransaction();
        throw oracleError(c, rc, message, text, -1);
    }
}

void SimSession::synonymView(const QString& name, const QString& owner, const QString& table)
{
    Connection& c = connection();
    const QString database = c.databaseOf(owner);
    if (database.isEmpty() || (database == u"main" && name.compare(table, Qt::CaseInsensitive) == 0)) return;
    // the login's own object of that name comes first, as in Oracle
    if (SchemaCatalog* own = c.catalog->byDatabase(QStringLiteral("main")); own && own->isView.contains(name)) return;
    try {
        internal(QStringLiteral("DROP VIEW IF EXISTS temp.%1").arg(quotedName(name)));
        internal(QStringLiteral("CREATE TEMP VIEW %1 AS SELECT * FROM %2.%3").arg(quotedName(name), quotedName(database), quotedName(table)));
        c.synonymViews.insert(name.toUpper().toUtf8());
    } catch (const DbError&) {
        // a synonym for an object that is not there: Oracle lets it be
    }
}

}  // namespace sirol::sim
