// The demo instance's ready-made copy: building it, and filling a new
// instance folder from it.
#include "sim/instance_template.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include "platform/clock.h"
#include "sim/instance.h"
#include "sim/instance_files.h"

namespace sirol::sim {

namespace {

QString& templateFolder()
{
    static QString folder;
    return folder;
}

// The creation time the template is built at; no seed writes it otherwise.
const QDateTime& placeholderTime()
{
    static const QDateTime t(QDate(1901, 1, 1), QTime(1, 1, 1));
    return t;
}

QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

QString stamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

class PlaceholderClock final : public Clock {
public:
    QDateTime now() const override { return placeholderTime(); }
    std::int64_t millis() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) instanceUnavailable(QStringLiteral("%1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// Written with the mode SQLite gives the files it creates.
void writeCopy(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    qsizetype done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    const int error = errno;
    const bool ok = fd >= 0 && done == bytes.size() && ::close(fd) == 0;
    if (!ok) instanceUnavailable(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

void removeDatabase(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(path + QLatin1String(suffix));
}

// Puts the copy's own creation time wherever the dictionary holds the
// placeholder. Not synced here: the caller syncs the file.
void stampCreation(const QString& dictionary, const QString& now)
{
    sqlite3* db = nullptr;
    auto fail = [&] {
        const QString why = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close_v2(db);
        instanceUnavailable(QStringLiteral("%1: %2").arg(dictionary, why));
    };
    if (sqlite3_open_v2(QFile::encodeName(dictionary).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail();
    auto prepare = [&](const QByteArray& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) fail();
        return st;
    };
    if (sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) fail();
    const QByteArray placeholder = stamp(placeholderTime()).toUtf8();
    const QByteArray created = now.toUtf8();
    QStringList tables;
    sqlite3_stmt* list = prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    while (sqlite3_step(list) == SQLITE_ROW) tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    // One statement a table: every column holding the placeholder gets the time.
    for (const QString& table : tables) {
        sqlite3_stmt* shape = prepare(QStringLiteral("SELECT * FROM %1").arg(quoted(table)).toUtf8());
        QStringList sets, where;
        for (int i = 0; i < sqlite3_column_count(shape); ++i) {
            const QString column = quoted(QString::fromUtf8(sqlite3_column_name(shape, i)));
            sets << QStringLiteral("%1 = CASE WHEN %1 = ?2 THEN ?1 ELSE %1 END").arg(column);
            where << QStringLiteral("%1 = ?2").arg(column);
        }
        sqlite3_finalize(shape);
        if (sets.isEmpty()) continue;
        sqlite3_stmt* st = prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                       .arg(quoted(table), sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" OR ")))
                                       .toUtf8());
        sqlite3_bind_text(st, 1, created.constData(), static_cast<int>(created.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, placeholder.constData(), static_cast<int>(placeholder.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) fail();
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) fail();
    if (sqlite3_close(db) != SQLITE_OK) fail();
}

}  // namespace

void setInstanceTemplate(const QString& folder) { templateFolder() = folder; }

void buildInstanceTemplate(const QString& folder)
{
    if (QFileInfo::exists(folder)) instanceUnavailable(QStringLiteral("%1 is there already").arg(folder));
    const QString keep = templateFolder();
    templateFolder().clear();
    setClock(std::make_unique<PlaceholderClock>());
    try {
        Instance::open(folder);
    } catch (...) {
        setClock(nullptr);
        templateFolder() = keep;
        throw;
    }
    setClock(nullptr);
    templateFolder() = keep;
    // Every file is whole on its own: no log of SQLite's is left beside it.
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm")) || name.endsWith(QLatin1String(".building")))
            instanceUnavailable(QStringLiteral("%1/%2 is left over").arg(folder, name));
}

bool copyTemplate(const Instance& instance, const QString& seedText)
{
    if (QFileInfo::exists(instance.dictionaryFile())) return false;
    // What a copy stopped half-way left of the dictionary is of no use.
    const QString incoming = instance.dictionaryFile() + QStringLiteral(".new");
    removeDatabase(incoming);
    const QString from = templateFolder();
    if (from.isEmpty()) return false;
    QFile seed(from + QStringLiteral("/seed.ini"));
    if (!seed.open(QIODevice::ReadOnly) || QString::fromUtf8(seed.readAll()) != seedText) return false;
    QStringList users;
    for (const SeedUser& u : instance.seed().users) {
        const QString name = QFileInfo(instance.schemaFile(u.name)).fileName();
        if (QFileInfo::exists(instance.schemaFile(u.name)) || !QFileInfo::exists(from + u'/' + name)) return false;
        users << u.name;
    }
    const QString dictionaryName = QFileInfo(instance.dictionaryFile()).fileName();
    if (!QFileInfo::exists(from + u'/' + dictionaryName)) return false;

    for (const QString& u : users) markBuilding(instance.schemaFile(u));
    syncFolder(instance.folder());
    for (const QString& u : users) {
        const QString file = instance.schemaFile(u);
        removeDatabase(file);
        writeCopy(file, readFile(from + u'/' + QFileInfo(file).fileName()));
    }
    writeCopy(incoming, readFile(from + u'/' + dictionaryName));
    stampCreation(incoming, stamp(sirol::clock().now()));
    for (const QString& u : users) syncFile(instance.schemaFile(u));
    syncFile(incoming);
    // The instance is complete once the dictionary is there under its name;
    // a log left of an earlier dictionary must not be read into it.
    removeDatabase(instance.dictionaryFile());
    if (::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(instance.dictionaryFile()).constData()) != 0)
        instanceUnavailable(QStringLiteral("%1: %2").arg(instance.dictionaryFile(), QString::fromLocal8Bit(std::strerror(errno))));
    syncFolder(instance.folder());
    for (const QString& u : users) QFile::remove(buildingMarker(instance.schemaFile(u)));
    return true;
}

}  // namespace sirol::sim
