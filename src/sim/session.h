#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>

#include <QHash>
#include <QSet>
#include <QString>

#include "common/db/driver.h"
#include "sim/dialect.h"
#include "sim/procedures.h"
#include "sim/rights.h"
#include "sim/statement_cache.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sirol::sim {

class Catalog;
class PerfModel;
class Instance;
struct SeedUser;

// One SQLite connection: the login's schema as main, the other schemas
// attached under their names, the dictionary attached as SYS. Shared with
// the cursors it opened, so a cursor outliving its session stays safe.
struct Connection {
    sqlite3* db = nullptr;
    QString user;
    bool dba = false;
    std::shared_ptr<PerfModel> perf;  // the instance's performance figures, and this session in them
    int sid = 0;
    bool guarded = false;  // user statements: the authorizer applies
    bool denied = false;   // the authorizer refused the statement
    bool hidden = false;   // it reached a schema the statement did not name
    QString unknownFunction;  // an engine function Oracle SQL does not have
    bool altering = false;    // an ALTER TABLE, whose own rewriting calls engine functions
    QStringList qualifiers;
    QSet<QString> viaViews;
    QSet<QByteArray> synonymViews;  // TEMP views that stand for synonyms: reads through them need the login's rights
    QStringList countedTables;      // read by COUNT(*) without a schema in the statement being prepared
    Rights rights;  // "database.table" read inside a view by the statement being prepared
    StatementKind kind = StatementKind::Invalid;
    QString writeDatabase, writeTable;  // target of the statement's writes
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::unique_ptr<Catalog> catalog;
    std::unique_ptr<StatementCache> statements;  // prepared queries and DML bound again
    QString dictionaryFile;                // for the sequences' own transactions
    sqlite3* autonomous = nullptr;         // opened on the first NEXTVAL
    std::map<QString, QString> currval;    // OWNER.SEQUENCE -> last NEXTVAL of this session
    QString dateFormat = QStringLiteral("DD-MON-RR");  // NLS_DATE_FORMAT of the session
    QString timestampFormat = QStringLiteral("DD-MON-RR HH.MI.SSXFF AM");       // NLS_TIMESTAMP_FORMAT
    QString timestampTzFormat = QStringLiteral("DD-MON-RR HH.MI.SSXFF AM TZR");  // NLS_TIMESTAMP_TZ_FORMAT
    struct StoredNames {
        long long version = -1;
        QHash<QString, QString> byUpper;
    };
    std::map<QString, StoredNames> storedNames;  // by database: the tables' and views' names as stored
    std::shared_ptr<void> storageWatch;    // the storage model's change counter
    QString service;                       // the instance's service name
    QSet<QString> seedUsers;               // users the seed made
    long long usersVersion = -1;           // the users' generation the schemas were attached at
    QHash<QString, QString> attachedIds;   // attached schema -> its user's USER_ID
    QString currentSchema;                 // ALTER SESSION SET CURRENT_SCHEMA; empty: the login's
    QStringList currentSchemaViews;        // the views standing for its objects
    QString currentSchemaViewsOf;          // the schema and version they were made for
    QSet<QString> packageFunctions;        // PACKAGE.FUNCTION names SQL may call
    bool publicPlanTable = false;          // holds the public plan table (xplan.h)

    QString ownerOf(const QString& database) const;
    QString databaseOf(const QString& owner) const;  // "main", the attached name, or empty when unknown
    // What the dialect layer needs of the session: its login, columns and date format.
    Context context();
    ~Connection();
};

// A name as an SQLite identifier, quoted.
inline QString quotedName(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// Lifts the authorizer for the instance's own statements.
struct Unguarded {
    explicit Unguarded(Connection& c) : c(c), was(c.guarded) { c.guarded = false; }
    ~Unguarded() { c.guarded = was; }
    Unguarded(const Unguarded&) = delete;
    Unguarded& operator=(const Unguarded&) = delete;
    Connection& c;
    bool was;
};

class SimSession final : public db::DriverSession, public ProcedureContext {
public:
    // Opens the session without a password check; the driver checks it.
    SimSession(const Instance& instance, const SeedUser& user);
    ~SimSession() override;

    db::ExecResult execute(const QString& sql, std::vector<db::BoundParam>& params,
                           const db::ExecOptions& options) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return inTransaction_; }
    void close() override;

    QString user() const override;
    db::ExecResult run(const QString& oracleSql, std::vector<db::BoundParam>& params) override;
    // For the instance's own procedures that read its storage.
    Connection& simConnection() { return connection(); }
    // One part of a statement run as several (see statement_forms.h): an
    // Oracle statement under the login's rights, or with into a query whose
    // rows fill that temporary table. Returns the rows it changed.
    long long runPart(const QString& oracleSql, const std::vector<db::BoundParam>& params, int timeoutSeconds,
                      const QString& into = {});

private:
    struct Savepoint;
    struct CallScope;

    Connection& connection();
    db::ExecResult runBlock(const QString& sql, std::vector<db::BoundParam>& params, const db::ExecOptions& options);
    // Runs a translated statement: the kept one, already prepared, when
    // given; else a new one, kept by the session under keepAs when given.
    db::ExecResult runTranslated(const Translation& tr, std::vector<db::BoundParam>& params, int timeoutSeconds,
                                 const StatementCache::Entry* kept = nullptr, const QString* keepAs = nullptr);
    // The open transaction begun by begin(), while SQLite keeps it open.
    std::optional<unsigned long> snapshot() const;
    // A DML statement's result, its rows counted in the session's figures.
    db::ExecResult counted(db::ExecResult result);
    // Prepares a translated user statement under the authorizer.
    sqlite3_stmt* prepare(const Translation& tr, const QByteArray& text);
    // Sets what the authorizer reads of the statement about to be prepared.
    void noteStatement(const Translation& tr);
    void explain(const Translation& tr, std::vector<db::BoundParam>& params);
    void runCatalog(const CatalogStatement& st);
    // The dictionary entries that go with a dropped table: grants, comments, triggers.
    void forgetTable(const QString& owner, const QString& table);
    void internal(const QString& sql, const QStringList& binds = {});
    // SAVEPOINT, ROLLBACK TO, SET TRANSACTION, LOCK TABLE: runs it and returns true, else false.
    bool transactionStatement(const QString& sql);
    void synonymView(const QString& name, const QString& owner, const QString& table);
    void plain(const char* sql);
    void syncTransaction();
    // The dictionary views over the schemas attached now, and the synonyms' views.
    void buildViews();
    void synonymViews();
    // Attaches the schemas of users created since and lets go of dropped ones.
    void refreshSchemas();

    std::shared_ptr<Connection> conn_;
    bool inTransaction_ = false;
    unsigned long transactions_ = 0;  // counts begin(): tells a savepoint's transaction from a later one
    QStringList savepoints_;          // the user's, oldest first, of transaction savepointsOf_
    unsigned long savepointsOf_ = 0;
    QStringList views_;               // the dictionary views buildViews made
};

// Attaches a schema or the dictionary file under a name; ORA-01034 when it fails.
void attachDatabase(Connection& c, const QString& file, const QString& name);

}  // namespace sirol::sim
