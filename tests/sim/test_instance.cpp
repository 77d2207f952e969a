#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "sim/seed.h"
#include "sim_fixture.h"

namespace sirol::test {
namespace {

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

void writeAll(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

using SimInstance = SimTest;

TEST_F(SimInstance, FirstLogonCreatesTheInstanceFolder)
{
    EXPECT_FALSE(QFileInfo::exists(folder));
    logon();
    for (const char* name : {"seed.ini", "SCOTT.db", "SYSTEM.db", "dictionary.db"})
        EXPECT_TRUE(QFileInfo::exists(folder + u'/' + QLatin1String(name))) << name;
    EXPECT_EQ(readAll(folder + QStringLiteral("/network/admin/tnsnames.ora")),
              QStringLiteral("# Sirol demo instance\r\n"
                             "DEMO = (DESCRIPTION = (ADDRESS = (PROTOCOL = BEQ)(PROGRAM = sirol))"
                             "(CONNECT_DATA = (SERVICE_NAME = DEMO)))\r\n"));
    const QString seed = readAll(folder + QStringLiteral("/seed.ini"));
    EXPECT_TRUE(seed.contains(QStringLiteral("[user SCOTT]\npassword = tiger\n")));
    EXPECT_TRUE(seed.contains(QStringLiteral("[user SYSTEM]\npassword = manager\ndba = yes\n")));
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/seed.ini")).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_EQ(driver->name(), QStringLiteral("sim"));
    EXPECT_TRUE(sim::defaultInstanceFolder().endsWith(QStringLiteral("/demo")));
}

TEST_F(SimInstance, LogonChecksServiceUserAndPassword)
{
    struct Case {
        const char *service, *user, *password, *outcome;
    };
    const Case cases[] = {
        {"DEMO", "SCOTT", "tiger", "ok"},
        {"demo", "scott", "tiger", "ok"},
        {"", "Scott", "tiger", "ok"},
        {"DEMO", "SYSTEM", "manager", "ok"},
        {"DEMO", "SCOTT", "TIGER", "ORA-01017: invalid username/password; logon denied"},
        {"DEMO", "SCOTT", "", "ORA-01017: invalid username/password; logon denied"},
        {"DEMO", "NOBODY", "tiger", "ORA-01017: invalid username/password; logon denied"},
        {"ORCL", "SCOTT", "tiger", "ORA-12154: TNS:could not resolve the connect identifier specified"},
    };
    for (const Case& c : cases) {
        QString outcome = QStringLiteral("ok");
        try {
            logon(QString::fromLatin1(c.user), QString::fromLatin1(c.password), QString::fromLatin1(c.service));
        } catch (const db::DbError& e) {
            outcome = e.description();
        }
        EXPECT_EQ(outcome, QString::fromLatin1(c.outcome)) << c.service << "/" << c.user << "/" << c.password;
    }
}

TEST_F(SimInstance, UsersComeFromTheSeedFile)
{
    logon();
    QString seed = readAll(folder + QStringLiteral("/seed.ini"));
    seed.replace(QStringLiteral("password = tiger"), QStringLiteral("password = Lion"));
    seed += QStringLiteral("\n[user ADAMS]\npassword = apple\nsql:\nCREATE TABLE NOTES (ID NUMBER(3), TXT VARCHAR2(20));\n"
                           "INSERT INTO NOTES VALUES (1, 'first');\n");
    writeAll(folder + QStringLiteral("/seed.ini"), seed);

    const auto reopened = sim::makeDriver(folder);
    EXPECT_THROW(reopened->logon({QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("tiger")}), db::DbError);
    const auto scott = reopened->logon({QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("Lion")});
    EXPECT_EQ(scalar(*scott, QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
    const auto adams = reopened->logon({QStringLiteral("DEMO"), QStringLiteral("ADAMS"), QStringLiteral("apple")});
    EXPECT_EQ(scalar(*adams, QStringLiteral("select id, txt from notes")), QStringLiteral("1|first"));
    EXPECT_EQ(rows(*scott, QStringLiteral("select username from sys.all_users order by 1")),
              QStringList({QStringLiteral("ADAMS"), QStringLiteral("GUEST"), QStringLiteral("HR"), QStringLiteral("HR_ARCHIVE"),
                           QStringLiteral("SCOTT"), QStringLiteral("SYSTEM")}));
}

TEST_F(SimInstance, FolderOfAnEarlierDefaultSeedGetsTheNewObjectsAndKeepsItsPasswords)
{
    const std::vector<QString> earlier = sim::earlierDefaultSeedTexts();
    ASSERT_FALSE(earlier.empty());
    QDir().mkpath(folder);
    writeAll(folder + QStringLiteral("/seed.ini"), earlier.front());
    sim::makeDriver(folder)->logon({QStringLiteral("DEMO"), QStringLiteral("SCOTT"), QStringLiteral("TIGER")});  // the old schema
    EXPECT_THROW(logon(), db::DbError);  // made with TIGER, it stays TIGER
    const auto s = logon(QStringLiteral("SCOTT"), QStringLiteral("TIGER"));
    logon(QStringLiteral("SYSTEM"), QStringLiteral("MANAGER"));
    EXPECT_EQ(rows(*s, QStringLiteral("select object_type || ' ' || object_name from all_objects where owner = 'SCOTT' "
                                      "and object_type not in ('TABLE', 'INDEX') order by 1")),
              QStringList({"CLUSTER EMP_DEPT_CLUSTER", "FUNCTION ANNUAL_SALARY", "PROCEDURE RAISE_SALARY", "SEQUENCE EMP_SEQ",
                           "SYNONYM EMPLOYEES", "TRIGGER EMP_BIU", "VIEW DEPT_SUMMARY", "VIEW EMP_VIEW"}));
    QString expected = sim::defaultSeedText();
    expected.replace(QStringLiteral("password = tiger\n"), QStringLiteral("password = TIGER\n"));
    expected.replace(QStringLiteral("password = manager\n"), QStringLiteral("password = MANAGER\n"));
    EXPECT_EQ(readAll(folder + QStringLiteral("/seed.ini")), expected);
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
    EXPECT_EQ(errorOf(*s, QStringLiteral("delete from dept where deptno = 10")),
              QStringLiteral("ORA-02292: integrity constraint (SCOTT.FK_DEPTNO) violated - child record found"));
    EXPECT_EQ(errorOf(*s, QStringLiteral("insert into dept values (null, 'X', 'Y')")),
              QStringLiteral("ORA-01400: cannot insert NULL into (\"SCOTT\".\"DEPT\".\"DEPTNO\")"));
    EXPECT_EQ(errorOf(*s, QStringLiteral("insert into salgrade values (6, 1, 'x')")), QStringLiteral("ORA-01722: invalid number"));
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from dept")), QStringLiteral("4"));
}

TEST_F(SimInstance, LostOrEmptyDictionaryNeverCostsASchema)
{
    logon();  // a complete instance
    const QString scott = folder + QStringLiteral("/SCOTT.db");
    const QString dictionary = folder + QStringLiteral("/dictionary.db");
    {
        const auto s = logon();
        run(*s, QStringLiteral("create table keepme (n number)"));
        run(*s, QStringLiteral("insert into keepme values (42)"));
        run(*s, QStringLiteral("commit"));
    }
    for (const char* damage : {"empty", "missing"}) {
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(dictionary + QLatin1String(suffix));
        if (QLatin1String(damage) == QLatin1String("empty")) writeAll(dictionary, QString());
        const qint64 size = QFileInfo(scott).size();
        driver = sim::makeDriver(folder);  // a new start of the program
        QString error = QStringLiteral("no error");
        try {
            logon();
        } catch (const db::DbError& e) {
            error = e.description();
        }
        EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-01034: ORACLE not available"))) << damage << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral(".db exists"))) << error.toStdString();
        EXPECT_EQ(QFileInfo(scott).size(), size) << damage;
    }
}

TEST_F(SimInstance, SchemaLeftHalfBuiltIsBuiltAgain)
{
    QDir().mkpath(folder);
    writeAll(folder + QStringLiteral("/seed.ini"), sim::defaultSeedText());
    // What a seeding stopped half-way leaves: a schema file still marked as being built.
    writeAll(folder + QStringLiteral("/SCOTT.db"), QStringLiteral("not yet a database"));
    writeAll(folder + QStringLiteral("/SCOTT.db.building"), QString());
    driver = sim::makeDriver(folder);
    const auto s = logon();
    EXPECT_EQ(scalar(*s, QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/SCOTT.db.building")));
}

TEST_F(SimInstance, SeedingStoppedByAnErrorIsBuiltAgainOnceMended)
{
    QDir().mkpath(folder);
    const QString seed = sim::defaultSeedText()
                       + QStringLiteral("\n[user PARTS]\npassword = p\nsql:\nCREATE TABLE PART (N NUMBER);\n"
                                        "INSERT INTO PART VALUES (1);\nINSERT INTO PART VALUES ('one');\n");
    writeAll(folder + QStringLiteral("/seed.ini"), seed);
    QString error = QStringLiteral("no error");
    try {
        logon();
    } catch (const db::DbError& e) {
        error = e.description();
    }
    EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-01034: ORACLE not available"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("seed of PARTS: ORA-01722: invalid number"))) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/PARTS.db.building")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/SCOTT.db.building")));

    QString mended = seed;
    mended.replace(QStringLiteral("VALUES ('one')"), QStringLiteral("VALUES (2)"));
    writeAll(folder + QStringLiteral("/seed.ini"), mended);
    driver = sim::makeDriver(folder);
    const auto parts = logon(QStringLiteral("PARTS"), QStringLiteral("p"));
    // built from scratch: the rows of the stopped run are gone
    EXPECT_EQ(rows(*parts, QStringLiteral("select n from part order by n")), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/PARTS.db.building")));
    const auto scott = logon();
    EXPECT_EQ(scalar(*scott, QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
    EXPECT_EQ(scalar(*scott, QStringLiteral("select count(*) from all_users where username = 'PARTS'")), QStringLiteral("1"));
}

TEST_F(SimInstance, MalformedSeedIsReported)
{
    QDir().mkpath(folder);
    writeAll(folder + QStringLiteral("/seed.ini"), QStringLiteral("[user ../x]\npassword = a\n"));
    try {
        logon();
        ADD_FAILURE() << "logon succeeded";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Demo instance seed, line 1: unusable user name"));
    }
}

TEST_F(SimInstance, ProgramStartMakesANewInstanceBeforeReturning)
{
    driver = sim::startDriver(folder);
    // The login dialog reads the service list as soon as this returns.
    EXPECT_TRUE(readAll(folder + QStringLiteral("/network/admin/tnsnames.ora")).contains(QStringLiteral("SERVICE_NAME = DEMO")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/dictionary.db")));
    EXPECT_EQ(scalar(*logon(), QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
}

TEST_F(SimInstance, ProgramStartOpensAnEarlierInstanceBesideTheWindowsAndTheFirstLogonWaitsForIt)
{
    {
        const auto s = logon();
        run(*s, QStringLiteral("create table keepme (n number)"));
        run(*s, QStringLiteral("insert into keepme values (42)"));
        run(*s, QStringLiteral("commit"));
    }
    for (int start = 0; start < 3; ++start) {
        driver = sim::startDriver(folder);
        EXPECT_EQ(scalar(*logon(), QStringLiteral("select n from keepme")), QStringLiteral("42")) << start;
        EXPECT_EQ(scalar(*logon(QStringLiteral("SYSTEM"), QStringLiteral("manager")), QStringLiteral("select count(*) from scott.emp")),
                  QStringLiteral("14"));
    }
    // A start that ends before anyone logs on waits for the opening on its way out.
    driver = sim::startDriver(folder);
    driver.reset();
    driver = sim::makeDriver(folder);
    EXPECT_EQ(scalar(*logon(), QStringLiteral("select n from keepme")), QStringLiteral("42"));
}

TEST_F(SimInstance, AnEarlierInstanceThatCannotOpenFailsTheFirstLogonAndTheNextTriesAgain)
{
    logon();
    const QString seedFile = folder + QStringLiteral("/seed.ini");
    const QString seed = readAll(seedFile);
    writeAll(seedFile, QStringLiteral("[user ../x]\npassword = a\n"));
    driver = sim::startDriver(folder);
    QString error = QStringLiteral("no error");
    try {
        logon();
    } catch (const db::DbError& e) {
        error = e.description();
    }
    EXPECT_EQ(error, QStringLiteral("Demo instance seed, line 1: unusable user name"));
    writeAll(seedFile, seed);
    EXPECT_EQ(scalar(*logon(), QStringLiteral("select count(*) from emp")), QStringLiteral("14"));
}

}  // namespace
}  // namespace sirol::test
