// User accounts of the demo instance: the dictionary's account columns,
// password verifiers, logon checks, and CREATE, ALTER and DROP USER.
#include "sim/user_accounts.h"

#include <atomic>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>

#include "common/db/error.h"
#include "platform/clock.h"
#include "sim/catalog.h"
#include "sim/dialect.h"
#include "sim/dialect_rules.h"
#include "sim/instance.h"
#include "sim/instance_files.h"
#include "sim/perf_model.h"
#include "sim/rights.h"
#include "sim/seed.h"
#include "sim/session.h"
#include "sim/storage_model.h"

namespace sirol::sim {

using db::DbError;

namespace {

std::atomic<long long> generation{0};

// Every session attaches each other user's schema beside the dictionary.
constexpr int kMaxUsers = 10;
constexpr int kIterations = 4096;


QString now() { return sirol::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData("\0\0\0\1", 4);
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype j = 0; j < out.size(); ++j) out[j] = static_cast<char>(out[j] ^ u[j]);
    }
    return out;
}

void exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString why = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        instanceUnavailable(why);
    }
}

QString text(sqlite3_stmt* st, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, i)) : QString();
}

// The dictionary's rows of one account, read outside any session.
struct Account {
    QString name, verifier, status;
};

class Dictionary {
public:
    explicit Dictionary(const QString& file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_close_v2(db_);
            instanceUnavailable(QStringLiteral("%1: %2").arg(file, why));
        }
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Dictionary() { sqlite3_close_v2(db_); }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    std::vector<QStringList> rows(const char* sql, const QString& bind = {}) const
    {
        std::vector<QStringList> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_finalize(st);
            instanceUnavailable(why);
        }
        const QByteArray b = bind.toUtf8();
        if (!bind.isNull()) sqlite3_bind_text(st, 1, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) row << text(st, i);
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace

void installAccounts(sqlite3* db, const Seed& seed)
{
    // A user without an account row (made before accounts were kept) takes
    // the seed's status. A seed user's lock date is its creation.
    exec(db, "CREATE TABLE IF NOT EXISTS ACCOUNTS (USERNAME TEXT PRIMARY KEY, PASSWORD TEXT, ACCOUNT_STATUS TEXT, LOCK_DATE DATE, "
             "EXPIRY_DATE DATE, DEFAULT_TABLESPACE TEXT, TEMPORARY_TABLESPACE TEXT)");
    exec(db, "CREATE TABLE IF NOT EXISTS DROPPED_USERS (USERNAME TEXT PRIMARY KEY)");
    exec(db, "CREATE TABLE IF NOT EXISTS USER_QUOTAS (USERNAME TEXT, TABLESPACE_NAME TEXT, MAX_BYTES INTEGER, "
             "PRIMARY KEY (USERNAME, TABLESPACE_NAME))");
    for (const SeedUser& u : seed.users) addSeedAccount(db, u);
}

void addSeedAccount(sqlite3* db, const SeedUser& user)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray name = user.name.toUtf8();
    const int rc = sqlite3_prepare_v2(db,
                                      "INSERT OR IGNORE INTO ACCOUNTS (USERNAME, ACCOUNT_STATUS, DEFAULT_TABLESPACE, TEMPORARY_TABLESPACE) "
                                      "SELECT USERNAME, ?2, ?3, 'TEMP' FROM USERS WHERE USERNAME = ?1 "
                                      "AND USERNAME NOT IN (SELECT USERNAME FROM DROPPED_USERS)",
                                      -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, user.locked ? "LOCKED" : "OPEN", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, user.name == u"SYSTEM" ? "SYSTEM" : "USERS", -1, SQLITE_STATIC);
    }
    const bool ok = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    if (!ok) instanceUnavailable(QString::fromUtf8(sqlite3_errmsg(db)));
}

QString passwordVerifier(const QString& password)
{
    QByteArray salt(16, '\0');
    for (char& b : salt) b = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QStringLiteral("PBKDF2-SHA256$%1$%2$%3")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(pbkdf2(password.toUtf8(), salt, kIterations).toHex()));
}

bool verifiesPassword(const QString& verifier, const QString& password)
{
    const QStringList parts = verifier.split(u'$');
    if (parts.size() != 4 || parts[0] != u"PBKDF2-SHA256") return false;
    const int iterations = parts[1].toInt();
    if (iterations <= 0) return false;
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    const QByteArray got = pbkdf2(password.toUtf8(), QByteArray::fromHex(parts[2].toLatin1()), iterations);
    if (expected.size() != got.size()) return false;
    char diff = 0;
    for (qsizetype i = 0; i < got.size(); ++i) diff = static_cast<char>(diff | (got[i] ^ expected[i]));
    return diff == 0;
}

long long usersGeneration() { return generation.load(); }

QString accountColumns()
{
    return QStringLiteral("coalesce(a.ACCOUNT_STATUS, 'OPEN') AS ACCOUNT_STATUS, "
                          "CASE WHEN a.ACCOUNT_STATUS LIKE '%LOCKED' THEN coalesce(a.LOCK_DATE, u.CREATED) END AS LOCK_DATE, "
                          "a.EXPIRY_DATE, coalesce(a.DEFAULT_TABLESPACE, 'USERS') AS DEFAULT_TABLESPACE, "
                          "coalesce(a.TEMPORARY_TABLESPACE, 'TEMP') AS TEMPORARY_TABLESPACE, 'TEMP' AS LOCAL_TEMP_TABLESPACE, u.CREATED, "
                          "'DEFAULT' AS PROFILE, 'DEFAULT_CONSUMER_GROUP' AS INITIAL_RSRC_CONSUMER_GROUP");
}

QString accountSource() { return QStringLiteral("FROM SYS.USERS u LEFT JOIN SYS.ACCOUNTS a USING (USERNAME)"); }

std::vector<SeedUser> Instance::users() const
{
    const Dictionary d(dictionaryFile());
    QSet<QString> dropped;
    for (const QStringList& r : d.rows("SELECT USERNAME FROM DROPPED_USERS")) dropped << r[0];
    std::vector<SeedUser> out;
    QSet<QString> seeded;
    for (const SeedUser& u : seed_.users)
        if (!dropped.contains(u.name)) {
            out.push_back(u);
            seeded << u.name;
        }
    for (const QStringList& r : d.rows("SELECT USERNAME FROM USERS ORDER BY USER_ID"))
        if (!seeded.contains(r[0])) out.push_back(SeedUser{r[0], {}, false, {}, false});
    return out;
}

std::unique_ptr<SimSession> Instance::logon(const QString& userName, const QString& password) const
{
    const QString name = userName.trimmed().toUpper();
    const DbError denied = DbError::ora(1017, QStringLiteral("invalid username/password; logon denied"));
    std::optional<SeedUser> user;
    QString status;
    {
        const Dictionary d(dictionaryFile());
        const auto rows = d.rows("SELECT u.USERNAME, a.PASSWORD, a.ACCOUNT_STATUS, d.USERNAME FROM USERS u "
                                 "LEFT JOIN ACCOUNTS a USING (USERNAME) LEFT JOIN DROPPED_USERS d USING (USERNAME) WHERE u.USERNAME = ?",
                                 name);
        if (rows.empty()) throw denied;
        const QStringList& r = rows.front();
        const SeedUser* seeded = r[3].isEmpty() ? seed_.find(name) : nullptr;
        // A seed user's password is the seed's until it is changed.
        const bool ok = r[1].isEmpty() ? seeded && seeded->password == password : verifiesPassword(r[1], password);
        if (!ok) throw denied;
        status = r[2];
        user = seeded ? *seeded : SeedUser{name, {}, false, {}, false};
    }
    if (status.contains(QLatin1String("LOCKED"))) throw DbError::ora(28000, QStringLiteral("the account is locked"));
    if (status.contains(QLatin1String("EXPIRED"))) throw DbError::ora(28001, QStringLiteral("the password has expired"));
    std::unique_ptr<SimSession> session = connect(*user);
    if (!session->simConnection().rights.has(QStringLiteral("CREATE SESSION")))
        throw DbError::ora(1045, QStringLiteral("user %1 lacks CREATE SESSION privilege; logon denied").arg(name));
    return session;
}

namespace {

QString folderOf(const Connection& c) { return QFileInfo(c.dictionaryFile).path(); }

DbError insufficient() { return DbError::ora(1031, QStringLiteral("insufficient privileges")); }
DbError missingOption() { return DbError::ora(922, QStringLiteral("missing or invalid option")); }

bool isName(const std::vector<Token>& t, size_t i)
{
    return i < t.size() && (t[i].kind == TokenKind::Word || t[i].kind == TokenKind::Quoted);
}

// A user name as the instance can keep it: its schema file is named after it.
QString userName(const std::vector<Token>& t, size_t i)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]{0,29}$"));
    if (!isName(t, i)) throw DbError::ora(1935, QStringLiteral("missing user or role name"));
    const QString name = t[i].kind == TokenKind::Quoted ? unquoted(t[i]) : t[i].text;
    if (!plain.match(name).hasMatch() || name == u"MAIN" || name == u"TEMP")
        throw DbError::ora(3001, QStringLiteral("unimplemented feature"));
    return name;
}

// The clauses of CREATE USER and ALTER USER.
struct UserClauses {
    std::optional<QString> password, defaultTablespace, temporaryTablespace;
    std::optional<bool> lock;
    bool expire = false;
    std::vector<std::pair<QString, long long>> quotas;  // tablespace, bytes (-1: unlimited)
    bool onlyPassword() const
    {
        return password && !defaultTablespace && !temporaryTablespace && !lock && !expire && quotas.empty();
    }
};

UserClauses readClauses(const std::vector<Token>& t, size_t i, bool alter)
{
    UserClauses out;
    auto word = [&](size_t k, const char* w) { return isWordAt(t, k, w); };
    auto tablespace = [&](size_t k) {
        if (!isName(t, k)) throw DbError::ora(2216, QStringLiteral("tablespace name expected"));
        return t[k].kind == TokenKind::Quoted ? unquoted(t[k]) : t[k].text;
    };
    while (i < t.size()) {
        if (word(i, "IDENTIFIED")) {
            if (word(i + 1, "EXTERNALLY") || word(i + 1, "GLOBALLY")) throw DbError::ora(3001, QStringLiteral("unimplemented feature"));
            if (!word(i + 1, "BY")) throw DbError::ora(905, QStringLiteral("missing keyword"));
            if (i + 2 >= t.size() || (t[i + 2].kind != TokenKind::Word && t[i + 2].kind != TokenKind::Quoted))
                throw DbError::ora(988, QStringLiteral("missing or invalid password(s)"));
            // Passwords tell upper from lower case as typed.
            out.password = t[i + 2].kind == TokenKind::Quoted ? unquoted(t[i + 2]) : t[i + 2].original;
            if (out.password->isEmpty()) throw DbError::ora(988, QStringLiteral("missing or invalid password(s)"));
            i += 3;
            // REPLACE old: the instance has no verify function that needs it
            if (alter && word(i, "REPLACE") && i + 1 < t.size()) i += 2;
        } else if (word(i, "DEFAULT") && word(i + 1, "TABLESPACE")) {
            out.defaultTablespace = tablespace(i + 2);
            i += 3;
        } else if (word(i, "TEMPORARY") && word(i + 1, "TABLESPACE")) {
            out.temporaryTablespace = tablespace(i + 2);
            i += 3;
        } else if (word(i, "QUOTA")) {
            long long bytes = -1;
            size_t k = i + 1;
            if (word(k, "UNLIMITED")) {
                ++k;
            } else if (k < t.size() && t[k].kind == TokenKind::Number) {
                bool ok = false;
                bytes = t[k].text.toLongLong(&ok);
                if (!ok) throw missingOption();
                ++k;
                static const QHash<QString, long long> units = {
                    {"K", 1LL << 10}, {"M", 1LL << 20}, {"G", 1LL << 30}, {"T", 1LL << 40}, {"P", 1LL << 50}, {"E", 1LL << 60}};
                if (k < t.size() && t[k].kind == TokenKind::Word && units.contains(t[k].text) && !t[k].spaceBefore) {
                    bytes *= units.value(t[k].text);
                    ++k;
                }
            } else {
                throw missingOption();
            }
            if (!word(k, "ON")) throw DbError::ora(905, QStringLiteral("missing keyword"));
            out.quotas.emplace_back(tablespace(k + 1), bytes);
            i = k + 2;
        } else if (word(i, "PROFILE")) {
            if (!isName(t, i + 1)) throw missingOption();
            if (t[i + 1].text != u"DEFAULT")
                throw DbError::ora(2380, QStringLiteral("profile %1 does not exist").arg(unquoted(t[i + 1])));
            i += 2;
        } else if (word(i, "PASSWORD") && word(i + 1, "EXPIRE")) {
            out.expire = true;
            i += 2;
        } else if (word(i, "ACCOUNT") && (word(i + 1, "LOCK") || word(i + 1, "UNLOCK"))) {
            out.lock = word(i + 1, "LOCK");
            i += 2;
        } else if (alter && word(i, "DEFAULT") && word(i + 1, "ROLE") && word(i + 2, "ALL") && i + 3 == t.size()) {
            i += 3;  // every granted role is a default role already
        } else {
            throw missingOption();
        }
    }
    return out;
}

std::vector<QStringList> query(Connection& c, const QString& sql, const QStringList& binds = {}) { return c.catalog->query(sql, binds); }

bool exists(Connection& c, const QString& sql, const QStringList& binds) { return !query(c, sql, binds).empty(); }

void checkTablespaces(Connection& c, const UserClauses& u)
{
    auto contents = [&](const QString& name) {
        const auto r = query(c, QStringLiteral("SELECT CONTENTS FROM SYS.STORAGE_TABLESPACES WHERE TABLESPACE_NAME = ?"), {name});
        if (r.empty()) throw DbError::ora(959, QStringLiteral("tablespace '%1' does not exist").arg(name));
        return r.front().value(0);
    };
    if (u.defaultTablespace && contents(*u.defaultTablespace) != u"PERMANENT")
        throw DbError::ora(12911, QStringLiteral("permanent tablespace cannot be temporary tablespace"));
    if (u.temporaryTablespace && contents(*u.temporaryTablespace) != u"TEMPORARY")
        throw DbError::ora(10615, QStringLiteral("Invalid tablespace type for temporary tablespace"));
    for (const auto& [tablespace, bytes] : u.quotas)
        if (contents(tablespace) != u"PERMANENT") throw DbError::ora(30041, QStringLiteral("Cannot grant quota on the tablespace"));
}

// ACCOUNT_STATUS from its two parts, as Oracle words it.
QString statusOf(bool locked, bool expired)
{
    if (locked && expired) return QStringLiteral("EXPIRED & LOCKED");
    if (locked) return QStringLiteral("LOCKED");
    if (expired) return QStringLiteral("EXPIRED");
    return QStringLiteral("OPEN");
}

void applyClauses(Connection& c, const QString& name, const UserClauses& u)
{
    const auto r = query(c, QStringLiteral("SELECT ACCOUNT_STATUS FROM SYS.ACCOUNTS WHERE USERNAME = ?"), {name});
    const QString status = r.empty() ? QString() : r.front().value(0);
    bool locked = status.contains(QLatin1String("LOCKED"));
    bool expired = status.contains(QLatin1String("EXPIRED"));
    const QString stamp = now();
    if (u.password) {
        query(c, QStringLiteral("UPDATE SYS.ACCOUNTS SET PASSWORD = ? WHERE USERNAME = ?"), {passwordVerifier(*u.password), name});
        if (expired && !u.expire) query(c, QStringLiteral("UPDATE SYS.ACCOUNTS SET EXPIRY_DATE = NULL WHERE USERNAME = ?"), {name});
        expired = false;
    }
    if (u.expire) {
        expired = true;
        query(c, QStringLiteral("UPDATE SYS.ACCOUNTS SET EXPIRY_DATE = ? WHERE USERNAME = ?"), {stamp, name});
    }
    if (u.lock) {
        if (*u.lock && !locked) query(c, QStringLiteral("UPDATE SYS.ACCOUNTS SET LOCK_DATE = ? WHERE USERNAME = ?"), {stamp, name});
        if (!*u.lock) query(c, QStringLiteral("UPDATE SYS.ACCOUNTS SET LOCK_DATE = NULL WHERE USERNAME = ?"), {name});
        locked = *u.lock;
    }
    query(c, QStringLiteral("UPDATE SYS.ACCOUNTS SET ACCOUNT_STATUS = ? WHERE USERNAME = ?"), {statusOf(locked, expired), name});
    if (u.defaultTablespace) {
        // The user's segments stay where they are; new ones go to the new default.
        for (const storage::Segment& s : storage::segments(c))
            if (s.owner == name)
                query(c, QStringLiteral("INSERT OR IGNORE INTO SYS.STORAGE_SEGMENTS (OWNER, SEGMENT_NAME, SEGMENT_TYPE, TABLESPACE_NAME, "
                                        "ALLOCATED) VALUES (?, ?, ?, ?, 0)"),
                      {s.owner, s.name, s.type, s.tablespace});
        query(c, QStringLiteral("UPDATE SYS.ACCOUNTS SET DEFAULT_TABLESPACE = ? WHERE USERNAME = ?"), {*u.defaultTablespace, name});
    }
    if (u.temporaryTablespace)
        query(c, QStringLiteral("UPDATE SYS.ACCOUNTS SET TEMPORARY_TABLESPACE = ? WHERE USERNAME = ?"), {*u.temporaryTablespace, name});
    for (const auto& [tablespace, bytes] : u.quotas) {
        if (bytes == 0) {
            query(c, QStringLiteral("DELETE FROM SYS.USER_QUOTAS WHERE USERNAME = ? AND TABLESPACE_NAME = ?"), {name, tablespace});
            continue;
        }
        query(c, QStringLiteral("INSERT OR REPLACE INTO SYS.USER_QUOTAS (USERNAME, TABLESPACE_NAME, MAX_BYTES) VALUES (?, ?, ?)"),
              {name, tablespace, QString::number(bytes)});
    }
}

// Runs the dictionary's part of a statement as one transaction.
template <typename F>
void inDictionaryTransaction(Connection& c, F&& f)
{
    const Unguarded unguarded(c);
    query(c, QStringLiteral("SAVEPOINT user_account"));
    try {
        f();
    } catch (...) {
        sqlite3_exec(c.db, "ROLLBACK TO user_account; RELEASE user_account", nullptr, nullptr, nullptr);
        throw;
    }
    query(c, QStringLiteral("RELEASE user_account"));
}

bool userExists(Connection& c, const QString& name)
{
    return exists(c, QStringLiteral("SELECT 1 FROM SYS.USERS WHERE USERNAME = ?"), {name});
}

void createUser(Connection& c, const std::vector<Token>& t)
{
    if (!c.dba && !c.rights.has(QStringLiteral("CREATE USER"))) throw insufficient();
    const QString name = userName(t, 2);
    const UserClauses u = readClauses(t, 3, false);
    if (!u.password) throw DbError::ora(1938, QStringLiteral("IDENTIFIED BY must be specified for CREATE USER"));
    if (name == u"SYS" || name == u"PUBLIC" || userExists(c, name)
        || exists(c, QStringLiteral("SELECT 1 FROM SYS.ROLES WHERE ROLE = ?"), {name}))
        throw DbError::ora(1920, QStringLiteral("user name '%1' conflicts with another user or role name").arg(name));
    checkTablespaces(c, u);
    if (query(c, QStringLiteral("SELECT count(*) FROM SYS.USERS")).front().value(0).toInt() >= kMaxUsers)
        throw DbError::ora(59, QStringLiteral("maximum number of DB_FILES exceeded"));

    // The schema file is made under a marker before the dictionary lists
    // the user; a file there already is someone's data and stays.
    const QString folder = folderOf(c);
    const QString file = schemaFileIn(folder, name);
    const QFileInfo existing(file);
    if (existing.exists() && existing.size() > 0 && !QFileInfo::exists(buildingMarker(file)))
        throw DbError(QStringLiteral("ORA-01119: error in creating database file '%1'\nORA-27038: created file already exists").arg(file),
                      1119);
    markBuilding(file);
    syncFolder(folder);
    removeSchemaFiles(file);
    {
        sqlite3* schema = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &schema, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const bool ok = rc == SQLITE_OK && sqlite3_exec(schema, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) == SQLITE_OK;
        const QString why = QString::fromUtf8(sqlite3_errmsg(schema));
        sqlite3_close_v2(schema);
        if (!ok) {
            removeSchemaFiles(file);
            QFile::remove(buildingMarker(file));
            throw DbError(QStringLiteral("ORA-01119: error in creating database file '%1'\n%2").arg(file, why), 1119);
        }
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    syncFile(file);
    const QString stamp = now();
    inDictionaryTransaction(c, [&] {
        query(c, QStringLiteral("INSERT INTO SYS.USERS (USERNAME, USER_ID, CREATED) "
                                "VALUES (?, (SELECT COALESCE(MAX(USER_ID), 0) + 1 FROM SYS.USERS), ?)"),
              {name, stamp});
        query(c, QStringLiteral("INSERT OR REPLACE INTO SYS.ACCOUNTS (USERNAME, ACCOUNT_STATUS, DEFAULT_TABLESPACE, TEMPORARY_TABLESPACE) "
                                "VALUES (?, 'OPEN', ?, ?)"),
              {name, u.defaultTablespace.value_or(QStringLiteral("USERS")), u.temporaryTablespace.value_or(QStringLiteral("TEMP"))});
        applyClauses(c, name, u);
    });
    QFile::remove(buildingMarker(file));
    ++generation;
}

void alterUser(Connection& c, const std::vector<Token>& t)
{
    const QString name = userName(t, 2);
    const UserClauses u = readClauses(t, 3, true);
    // Anyone may change their own password.
    if (!c.dba && !c.rights.has(QStringLiteral("ALTER USER")) && !(name == c.user && u.onlyPassword())) throw insufficient();
    if (t.size() == 3) throw missingOption();
    if (!userExists(c, name)) throw DbError::ora(1918, QStringLiteral("user '%1' does not exist").arg(name));
    checkTablespaces(c, u);
    inDictionaryTransaction(c, [&] { applyClauses(c, name, u); });
}

bool connected(const Connection& c, const QString& name)
{
    if (!c.perf) return false;
    for (const PerfSession& s : c.perf->snapshot(c.sid).sessions)
        if (!s.simulated && !s.background && s.username == name) return true;
    return false;
}

// The dictionary tables holding the user's objects, by the column naming their owner.
std::vector<std::pair<QString, QString>> ownedRows(Connection& c)
{
    std::vector<std::pair<QString, QString>> out;
    for (const QStringList& r : query(c, QStringLiteral("SELECT m.name, p.name FROM SYS.sqlite_master m, pragma_table_info(m.name, 'SYS') p "
                                                         "WHERE m.type = 'table' AND p.name IN ('OWNER', 'SEQUENCE_OWNER')")))
        out.emplace_back(r[0], r[1]);
    return out;
}

void dropUser(Connection& c, const std::vector<Token>& t)
{
    if (!c.dba && !c.rights.has(QStringLiteral("DROP USER"))) throw insufficient();
    const QString name = userName(t, 2);
    const bool cascade = isWordAt(t, 3, "CASCADE");
    if (t.size() > (cascade ? 4u : 3u)) throw DbError::ora(933, QStringLiteral("SQL command not properly ended"));
    if (name == u"SYS" || name == u"SYSTEM") throw DbError::ora(28014, QStringLiteral("cannot drop administrative user or role"));
    if (!userExists(c, name)) throw DbError::ora(1918, QStringLiteral("user '%1' does not exist").arg(name));
    if (name == c.user || connected(c, name)) throw DbError::ora(1940, QStringLiteral("cannot drop a user that is currently connected"));

    const QString folder = folderOf(c);
    const QString file = schemaFileIn(folder, name);
    const std::vector<std::pair<QString, QString>> owned = ownedRows(c);
    if (!cascade) {
        bool objects = false;
        if (QFileInfo::exists(file)) {
            sqlite3* schema = nullptr;
            if (sqlite3_open_v2(QFile::encodeName(file).constData(), &schema, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
                sqlite3_busy_timeout(schema, 5000);
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(schema, "SELECT 1 FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", -1, &st, nullptr);
                objects = st && sqlite3_step(st) == SQLITE_ROW;
                sqlite3_finalize(st);
            }
            sqlite3_close_v2(schema);
        }
        for (const auto& [table, column] : owned)
            if (table != u"TAB_PRIVS")
                objects = objects || exists(c, QStringLiteral("SELECT 1 FROM SYS.%1 WHERE %2 = ?").arg(quotedName(table), column), {name});
        if (objects) throw DbError::ora(1922, QStringLiteral("CASCADE must be specified to drop '%1'").arg(name));
    }

    // The dictionary forgets the user first; its file goes after, under a
    // marker that has an interrupted drop finished when the instance opens.
    createMarker(droppingMarker(file));
    syncFolder(folder);
    const bool seeded = c.seedUsers.contains(name);
    try {
        inDictionaryTransaction(c, [&] {
            for (const auto& [table, column] : owned)
                query(c, QStringLiteral("DELETE FROM SYS.%1 WHERE %2 = ?").arg(quotedName(table), column), {name});
            query(c, QStringLiteral("DELETE FROM SYS.TRIGGERS WHERE TABLE_OWNER = ?"), {name});
            query(c, QStringLiteral("DELETE FROM SYS.TAB_PRIVS WHERE ? IN (GRANTEE, GRANTOR)"), {name});
            query(c, QStringLiteral("DELETE FROM SYS.SYS_PRIVS WHERE GRANTEE = ?"), {name});
            query(c, QStringLiteral("DELETE FROM SYS.ROLE_PRIVS WHERE GRANTEE = ?"), {name});
            query(c, QStringLiteral("DELETE FROM SYS.USER_QUOTAS WHERE USERNAME = ?"), {name});
            query(c, QStringLiteral("DELETE FROM SYS.ACCOUNTS WHERE USERNAME = ?"), {name});
            query(c, QStringLiteral("DELETE FROM SYS.USERS WHERE USERNAME = ?"), {name});
            if (seeded) query(c, QStringLiteral("INSERT OR IGNORE INTO SYS.DROPPED_USERS (USERNAME) VALUES (?)"), {name});
        });
    } catch (...) {
        QFile::remove(droppingMarker(file));
        throw;
    }
    // This session lets go of the file before it goes; the others attach
    // the schemas again at their next statement.
    const Unguarded unguarded(c);
    sqlite3_exec(c.db, QStringLiteral("DETACH DATABASE %1").arg(quotedName(name)).toUtf8().constData(), nullptr, nullptr, nullptr);
    removeSchemaFiles(file);
    QFile::remove(droppingMarker(file));
    syncFolder(folder);
    noteRightsChanged(c);
    ++generation;
}

}  // namespace

bool isUserStatement(const QString& oracleSql)
{
    static const QRegularExpression form(QStringLiteral(R"(^\s*(CREATE|ALTER|DROP)\s+USER\b)"), QRegularExpression::CaseInsensitiveOption);
    return form.match(oracleSql).hasMatch();
}

void runUserStatement(Connection& c, const QString& oracleSql)
{
    std::vector<Token> t = tokenize(oracleSql);
    if (!t.empty() && t.back().kind == TokenKind::Semicolon) t.pop_back();
    if (isWordAt(t, 0, "CREATE")) createUser(c, t);
    else if (isWordAt(t, 0, "ALTER")) alterUser(c, t);
    else dropUser(c, t);
}

}  // namespace sirol::sim
