#include "sim/partitions.h"
#include "sim/instance.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <sqlite3.h>

#include "common/db/error.h"
#include "platform/clock.h"
#include "sim/dialect.h"
#include "sim/identity_columns.h"
#include "sim/instance_files.h"
#include "sim/instance_template.h"
#include "sim/rights.h"
#include "sim/session.h"
#include "sim/storage_model.h"
#include "sim/table_stats.h"
#include "sim/temporary_tables.h"
#include "sim/user_accounts.h"

namespace sirol::sim {

using db::DbError;

namespace {

[[noreturn]] void unavailable(const QString& why) { instanceUnavailable(why); }

void writeFile(const QString& path, const QString& text, QFileDevice::Permissions permissions)
{
    QSaveFile f(path);
    // The mode is set on the temporary file before the text goes in, so a
    // private file is never readable by others, not even for a moment.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(permissions) || f.write(text.toUtf8()) < 0 || !f.commit())
        unavailable(QStringLiteral("%1: %2").arg(path, f.errorString()));
}

// An SQLite handle for the instance's own upkeep, outside any session.
class Handle {
public:
    // A file being built under its marker is not synced here: the marker
    // has it rebuilt after a crash, and closing its last session syncs it.
    enum class Sync { Full, UnderMarker };

    explicit Handle(const QString& path, Sync sync = Sync::Full)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) unavailable(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db_))));
        sqlite3_busy_timeout(db_, 5000);
        if (sync == Sync::UnderMarker) exec("PRAGMA synchronous = OFF");
        exec("PRAGMA journal_mode = WAL");
    }
    ~Handle() { sqlite3_close_v2(db_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    void exec(const char* sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const QString why = QString::fromUtf8(err ? err : "unknown error");
            sqlite3_free(err);
            unavailable(why);
        }
    }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

QSet<QString> namesIn(sqlite3* db, const char* sql)
{
    QSet<QString> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

void addUser(sqlite3* db, const SeedUser& user)
{
    const QString& name = user.name;
    sqlite3_stmt* st = nullptr;
    const QByteArray n = name.toUtf8();
    const QByteArray created = sirol::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    const int rc = sqlite3_prepare_v2(
        db, "INSERT INTO USERS (USERNAME, USER_ID, CREATED) VALUES (?, (SELECT COALESCE(MAX(USER_ID), 0) + 1 FROM USERS), ?)",
        -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, created.constData(), static_cast<int>(created.size()), SQLITE_TRANSIENT);
    }
    const bool ok = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    if (!ok) unavailable(QString::fromUtf8(sqlite3_errmsg(db)));
    addSeedAccount(db, user);
}

}  // namespace

QString Instance::seedFile() const { return folder_ + QStringLiteral("/seed.ini"); }
QString Instance::schemaFile(const QString& user) const { return schemaFileIn(folder_, user); }
QString Instance::dictionaryFile() const { return folder_ + QStringLiteral("/dictionary.db"); }
QString Instance::serviceListFile() const { return folder_ + QStringLiteral("/network/admin/tnsnames.ora"); }

bool Instance::existsIn(const QString& folder)
{
    const Instance probe(QDir(folder).absolutePath());
    return QFileInfo::exists(probe.dictionaryFile()) && QFileInfo::exists(probe.serviceListFile());
}

std::shared_ptr<Instance> Instance::open(const QString& folder)
{
    std::shared_ptr<Instance> instance(new Instance(QDir(folder).absolutePath()));
    instance->create();
    return instance;
}

std::unique_ptr<SimSession> Instance::connect(const SeedUser& user) const
{
    return std::make_unique<SimSession>(*this, user);
}

void Instance::finishUserChanges(const QSet<QString>& listed, const QSet<QString>& dropped) const
{
    // A user created or dropped at run time leaves a marker until its schema
    // file is made or gone. A file goes only when the dictionary does not
    // list its user and the marker says it was being made or dropped: a
    // half-made user had no data yet, a dropped one is gone from the dictionary.
    const QDir dir(folder_);
    bool removed = false;
    for (const QString& marker : dir.entryList({QStringLiteral("*.db.building"), QStringLiteral("*.db.dropping")}, QDir::Files)) {
        const QString file = folder_ + u'/' + marker.left(marker.lastIndexOf(u'.'));
        const QString user = QFileInfo(file).completeBaseName();
        const bool seeded = seed_.find(user) && !dropped.contains(user);
        if (seeded && marker.endsWith(QLatin1String(".building"))) continue;  // the seed's own, rebuilt below
        if (!listed.contains(user)) removeSchemaFiles(file);
        QFile::remove(folder_ + u'/' + marker);
        removed = true;
    }
    if (removed) syncFolder(folder_);
}

void Instance::create()
{
    // The folder holds the passwords of the seed: only its owner reads it.
    if (!QFileInfo(folder_).isDir()) {
        if (!QDir().mkpath(folder_)) unavailable(QStringLiteral("cannot create %1").arg(folder_));
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    if (!QFileInfo::exists(seedFile()))
        writeFile(seedFile(), defaultSeedText(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile f(seedFile());
    if (!f.open(QIODevice::ReadOnly)) unavailable(QStringLiteral("%1: %2").arg(seedFile(), f.errorString()));
    const QString seedText = QString::fromUtf8(f.readAll());
    f.close();
    // An upgraded seed is recorded only after its added statements have run,
    // so a failure in between runs them again next time instead of losing them.
    // It is the new default with the passwords the instance was made with.
    const std::vector<QString> earlier = earlierDefaultSeedTexts();
    const auto found = std::find(earlier.begin(), earlier.end(), seedText);
    const bool upgrade = found != earlier.end();
    const Seed previous = parseSeed(upgrade ? *found : seedText);
    const QString text = upgrade ? withPasswordsOf(defaultSeedText(), previous) : seedText;
    seed_ = parseSeed(text);

    const QString tns = serviceListFile();
    if (!QFileInfo::exists(tns)) {
        QDir().mkpath(QFileInfo(tns).path());
        writeFile(tns,
                  QStringLiteral("# Sirol demo instance\r\n"
                                 "%1 = (DESCRIPTION = (ADDRESS = (PROTOCOL = BEQ)(PROGRAM = sirol))"
                                 "(CONNECT_DATA = (SERVICE_NAME = %1)))\r\n")
                      .arg(seed_.service),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }

    // A new instance of the default seed is the program's ready-made copy.
    if (!upgrade) copyTemplate(*this, text);
    Handle dictionary(dictionaryFile());
    // The instance's own tables and rows go in as one transaction: one sync
    // instead of one per statement, and all or nothing on a crash.
    dictionary.exec("BEGIN IMMEDIATE");
    dictionary.exec("CREATE TABLE IF NOT EXISTS USERS (USERNAME VARCHAR2(30) PRIMARY KEY, USER_ID NUMBER, CREATED DATE)");
    // Objects SQLite has no counterpart for, kept as dictionary entries.
    dictionary.exec(
        "CREATE TABLE IF NOT EXISTS SEQUENCES (SEQUENCE_OWNER TEXT, SEQUENCE_NAME TEXT, MIN_VALUE, MAX_VALUE, INCREMENT_BY INTEGER, "
        "CYCLE_FLAG TEXT, ORDER_FLAG TEXT, CACHE_SIZE INTEGER, LAST_NUMBER INTEGER, CREATED DATE, "
        "PRIMARY KEY (SEQUENCE_OWNER, SEQUENCE_NAME));"
        "CREATE TABLE IF NOT EXISTS SYNONYMS (OWNER TEXT, SYNONYM_NAME TEXT, TABLE_OWNER TEXT, TABLE_NAME TEXT, DB_LINK TEXT, "
        "CREATED DATE, PRIMARY KEY (OWNER, SYNONYM_NAME));"
        "CREATE TABLE IF NOT EXISTS CLUSTERS (OWNER TEXT, CLUSTER_NAME TEXT, CLUSTER_TYPE TEXT, KEY_COLUMNS TEXT, HASHKEYS INTEGER, "
        "KEY_SIZE INTEGER, CREATED DATE, PRIMARY KEY (OWNER, CLUSTER_NAME));"
        "CREATE TABLE IF NOT EXISTS PROGRAMS (OWNER TEXT, OBJECT_NAME TEXT, OBJECT_TYPE TEXT, SOURCE TEXT, CREATED DATE, "
        "LAST_DDL_TIME DATE, PRIMARY KEY (OWNER, OBJECT_NAME, OBJECT_TYPE));"
        "CREATE TABLE IF NOT EXISTS PROGRAM_UNITS (OWNER TEXT, OBJECT_NAME TEXT, PROCEDURE_NAME TEXT, SUBPROGRAM_ID INTEGER);"
        "CREATE TABLE IF NOT EXISTS TRIGGERS (OWNER TEXT, TRIGGER_NAME TEXT, TRIGGER_TYPE TEXT, TRIGGERING_EVENT TEXT, "
        "TABLE_OWNER TEXT, TABLE_NAME TEXT, TRIGGER_BODY TEXT, SOURCE TEXT, CREATED DATE, PRIMARY KEY (OWNER, TRIGGER_NAME))");
    storage::installStorage(dictionary.get(), seed_.service);
    installTableStatistics(dictionary.get());
    installGeneratedColumns(dictionary.get());
    installTemporaryTables(dictionary.get());
    installPartitions(dictionary.get());
    // Instance-wide numbers: SYS_C constraint names, ...
    dictionary.exec("CREATE TABLE IF NOT EXISTS COUNTERS (NAME TEXT PRIMARY KEY, VALUE INTEGER)");
    dictionary.exec("CREATE TABLE IF NOT EXISTS COMMENTS (OWNER TEXT, TABLE_NAME TEXT, COLUMN_NAME TEXT, COMMENTS TEXT, "
                    "PRIMARY KEY (OWNER, TABLE_NAME, COLUMN_NAME))");
    installRights(dictionary.get(), seed_);
    installAccounts(dictionary.get(), seed_);
    dictionary.exec("COMMIT");
    // Seed users dropped at run time stay dropped; one created again under
    // such a name is the dictionary's own, like any other created at run time.
    const QSet<QString> dropped = namesIn(dictionary.get(), "SELECT USERNAME FROM DROPPED_USERS");
    QSet<QString> known = namesIn(dictionary.get(), "SELECT USERNAME FROM USERS");
    finishUserChanges(known, dropped);
    known += dropped;

    // A user counts as created once the dictionary lists it, so a schema
    // left half-built by an earlier failure is built again from scratch. A
    // schema that was not being built is a user's data: when the dictionary
    // does not know it (lost, emptied) the instance is refused, never reseeded.
    std::vector<const SeedUser*> fresh;
    for (const SeedUser& u : seed_.users) {
        if (known.contains(u.name)) continue;
        const QString file = schemaFile(u.name);
        const QFileInfo existing(file);
        if (existing.exists() && existing.size() > 0 && !QFileInfo::exists(buildingMarker(file)))
            unavailable(QStringLiteral("%1 does not list user %2, whose schema %3 exists; the instance is not "
                                       "opened so that no data is lost (restore the dictionary, or move the "
                                       "schema files away to start a new instance)")
                            .arg(dictionaryFile(), u.name, file));
    }
    // Every marker is on disk before any schema file is touched: one sync of
    // the folder for all of them.
    for (const SeedUser& u : seed_.users) {
        if (known.contains(u.name)) continue;
        markBuilding(schemaFile(u.name));
        fresh.push_back(&u);
    }
    if (!fresh.empty()) syncFolder(folder_);
    for (const SeedUser* u : fresh) {
        const QString file = schemaFile(u->name);
        removeSchemaFiles(file);
        Handle schema(file, Handle::Sync::UnderMarker);
    }
    // Users of an upgraded default seed run the statements added since.
    std::vector<std::pair<const SeedUser*, QStringList>> work;
    for (const SeedUser& u : seed_.users) {
        if (!known.contains(u.name)) continue;
        const SeedUser* old = previous.find(u.name);
        if (!upgrade || !old || dropped.contains(u.name)) continue;
        const QStringList before = splitScript(old->sql);
        QStringList added;
        for (const QString& statement : splitScript(u.sql))
            if (!before.contains(statement)) added << seedAmendment(statement);
        added << seedUpgradeStatements(u.name);
        if (!added.isEmpty()) work.emplace_back(&u, added);
    }
    for (const auto& [u, statements] : work) {
        const std::unique_ptr<SimSession> session = connect(*u);
        for (const QString& statement : statements) {
            std::vector<db::BoundParam> none;
            try {
                session->run(statement, none);
            } catch (const DbError& e) {
                unavailable(QStringLiteral("seed of %1: %2\n%3").arg(u->name, e.description(), statement));
            }
        }
    }
    for (const SeedUser* u : fresh) {
        {
            const std::unique_ptr<SimSession> session = connect(*u);
            // The dictionary's part of the seed is synced by the user's entry
            // below, before the marker goes: not once per statement.
            sqlite3_exec(session->simConnection().db, "PRAGMA SYS.synchronous = NORMAL", nullptr, nullptr, nullptr);
            for (const QString& statement : splitScript(u->sql)) {
                std::vector<db::BoundParam> none;
                try {
                    session->run(statement, none);
                } catch (const DbError& e) {
                    unavailable(QStringLiteral("seed of %1: %2\n%3").arg(u->name, e.description(), statement));
                }
            }
        }
        addUser(dictionary.get(), *u);
        QFile::remove(buildingMarker(schemaFile(u->name)));
    }
    if (upgrade) writeFile(seedFile(), text, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace sirol::sim
