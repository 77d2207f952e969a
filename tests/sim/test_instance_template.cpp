#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "common/db/error.h"
#include "sim/instance.h"
#include "sim/instance_template.h"
#include "sim/seed.h"
#include "support/doubles.h"
#include "support/temp_dir.h"

namespace sirol::test {
namespace {

QStringList column(sqlite3* db, const QString& sql)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK) << sql.toStdString();
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            cells << (text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
        out << cells.join(u'|');
    }
    sqlite3_finalize(st);
    return out;
}

// Everything a user of the folder can tell apart: its files with their
// modes, and every object and row of every database in it.
QStringList contents(const QString& folder)
{
    QStringList out;
    QDir dir(folder);
    out << QStringLiteral("folder %1").arg(static_cast<int>(QFileInfo(folder).permissions()), 0, 16);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        out << QStringLiteral("%1 %2").arg(f.fileName()).arg(static_cast<int>(f.permissions()), 0, 16);
        if (f.suffix() != u"db") continue;
        // read-write, so that closing it leaves no log of SQLite's beside it
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(f.filePath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        out << column(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name"));
        for (const QString& table : column(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
            out << table << column(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        sqlite3_close(db);
    }
    return out;
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class SimInstanceTemplate : public ::testing::Test {
protected:
    SimInstanceTemplate()
    {
        sim::buildInstanceTemplate(templateFolder);
        clock.emplace();
        (*clock)->time = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    }
    ~SimInstanceTemplate() override { sim::setInstanceTemplate(QString()); }

    TempFolder temp;
    const QString templateFolder = temp.file(QStringLiteral("template"));
    const QString seeded = temp.file(QStringLiteral("seeded"));
    const QString copied = temp.file(QStringLiteral("copied"));
    std::optional<ScopedClock> clock;
};

TEST_F(SimInstanceTemplate, ACopyIsTheInstanceTheSeedBuilds)
{
    sim::Instance::open(seeded);
    sim::setInstanceTemplate(templateFolder);
    sim::Instance::open(copied);
    const QStringList expected = contents(seeded);
    ASSERT_GT(expected.size(), 100);
    EXPECT_EQ(contents(copied), expected);
    // the creation time is the copy's own
    EXPECT_TRUE(expected.contains(QStringLiteral("SCOTT|2|2024-05-06 07:08:09")));
    // and opening it again leaves it as it is
    (*clock)->advance(60000);
    sim::Instance::open(copied);
    EXPECT_EQ(contents(copied), expected);
}

TEST_F(SimInstanceTemplate, OnlyANewFolderOfTheTemplatesSeedIsCopied)
{
    // A row only the template has tells a copy from a seeded instance.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(templateFolder + QStringLiteral("/GUEST.db")).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE FROM_TEMPLATE (X)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    sim::setInstanceTemplate(templateFolder);
    const QString lion = sim::defaultSeedText().replace(QStringLiteral("password = tiger"), QStringLiteral("password = lion"));
    struct Case {
        const char* name;
        QString seed;  // written before the first start; null for none
        bool copied;
    };
    const Case cases[] = {
        {"no seed yet", QString(), true},
        {"the default seed", sim::defaultSeedText(), true},
        {"another seed", lion, false},
    };
    for (const Case& c : cases) {
        const QString folder = temp.file(QLatin1String(c.name));
        if (!c.seed.isNull()) {
            QDir().mkpath(folder);
            writeAll(folder + QStringLiteral("/seed.ini"), c.seed.toUtf8());
        }
        sim::Instance::open(folder);
        EXPECT_EQ(contents(folder).contains(QStringLiteral("FROM_TEMPLATE")), c.copied) << c.name;
        EXPECT_EQ(readAll(folder + QStringLiteral("/seed.ini")), (c.seed.isNull() ? sim::defaultSeedText() : c.seed).toUtf8()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/dictionary.db.new"))) << c.name;
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.building")}, QDir::Files).isEmpty()) << c.name;
    }
}

TEST_F(SimInstanceTemplate, ACopyStoppedHalfWayIsBuiltAgainFromTheSeed)
{
    sim::Instance::open(seeded);
    const QStringList expected = contents(seeded);
    // What a copy stopped before the dictionary came in leaves: the seed,
    // every schema under its marker, a partial dictionary under its new name.
    QDir().mkpath(copied);
    QFile::setPermissions(copied, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::copy(templateFolder + QStringLiteral("/seed.ini"), copied + QStringLiteral("/seed.ini"));
    QDir().mkpath(copied + QStringLiteral("/network/admin"));
    QFile::copy(seeded + QStringLiteral("/network/admin/tnsnames.ora"), copied + QStringLiteral("/network/admin/tnsnames.ora"));
    for (const sim::SeedUser& u : sim::parseSeed(sim::defaultSeedText()).users) {
        const QString name = u.name + QStringLiteral(".db");
        writeAll(copied + u'/' + name + QStringLiteral(".building"), {});
        const QByteArray bytes = readAll(templateFolder + u'/' + name);
        writeAll(copied + u'/' + name, u.name == u"HR" ? bytes.left(bytes.size() / 2) : bytes);
    }
    writeAll(copied + QStringLiteral("/dictionary.db.new"), readAll(templateFolder + QStringLiteral("/dictionary.db")).left(4096));
    sim::setInstanceTemplate(templateFolder);
    sim::Instance::open(copied);
    EXPECT_EQ(contents(copied), expected);
}

TEST_F(SimInstanceTemplate, LogsLeftOfAnEarlierInstanceAreNotReadIntoTheCopy)
{
    // An earlier instance's files moved away, their logs left behind: a
    // dictionary log holding a user the copy does not have.
    const QString earlier = temp.file(QStringLiteral("earlier"));
    sim::Instance::open(earlier);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(earlier + QStringLiteral("/dictionary.db")).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0; INSERT INTO USERS VALUES ('GHOST', 99, NULL)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    QDir().mkpath(copied);
    const QByteArray log = readAll(earlier + QStringLiteral("/dictionary.db-wal"));
    ASSERT_GT(log.size(), 32);
    for (const char* name : {"dictionary.db-wal", "SCOTT.db-wal"}) writeAll(copied + u'/' + QLatin1String(name), log);
    sqlite3_close(db);

    sim::setInstanceTemplate(templateFolder);
    sim::Instance::open(copied);
    const QStringList got = contents(copied);
    EXPECT_FALSE(got.filter(QStringLiteral("GHOST")).size()) << got.filter(QStringLiteral("GHOST")).join(u'\n').toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("SCOTT|2|2024-05-06 07:08:09")));
}

TEST_F(SimInstanceTemplate, ASchemaOfTheUsersDataIsNeverOverwritten)
{
    sim::setInstanceTemplate(templateFolder);
    QDir().mkpath(copied);
    QFile::copy(templateFolder + QStringLiteral("/seed.ini"), copied + QStringLiteral("/seed.ini"));
    const QByteArray mine("a schema of the user's, its dictionary lost");
    writeAll(copied + QStringLiteral("/SCOTT.db"), mine);
    EXPECT_THROW(sim::Instance::open(copied), db::DbError);
    EXPECT_EQ(readAll(copied + QStringLiteral("/SCOTT.db")), mine);
}

}  // namespace
}  // namespace sirol::test
