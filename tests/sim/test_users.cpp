// Users created, changed and dropped at run time: their accounts, logons,
// schemas, and what stays of them when the instance is opened again.
#include <QFile>
#include <QFileInfo>

#include "sim/instance.h"
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimUsers : public SimTest {
protected:
    db::DriverSession& system()
    {
        if (!system_) system_ = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
        return *system_;
    }
    // The error of a logon, or "no error".
    QString logonError(const QString& user, const QString& password)
    {
        try {
            logon(user, password);
        } catch (const db::DbError& e) {
            return e.description();
        }
        return QStringLiteral("no error");
    }
    // The instance opened again, as the program's next start does.
    void reopen()
    {
        system_.reset();
        driver = sim::makeDriver(folder);
    }
    QString schemaFile(const char* user) const { return folder + u'/' + QLatin1String(user) + QStringLiteral(".db"); }

    std::unique_ptr<db::DriverSession> system_;
};

TEST_F(SimUsers, CreatedUserLogsOnOnceGrantedAndOwnsItsSchema)
{
    const auto scott = logon();  // open before the user exists
    runSteps(system(), {
        {"create user app1 identified by Secret1 default tablespace users temporary tablespace temp quota 10M on users",
         "no error"},
        {"create user app1 identified by other", "ORA-01920: user name 'APP1' conflicts with another user or role name"},
        {"create user scott identified by tiger", "ORA-01920: user name 'SCOTT' conflicts with another user or role name"},
        {"create user resource identified by x", "ORA-01920: user name 'RESOURCE' conflicts with another user or role name"},
        {"create user app2 identified by x default tablespace nosuch", "ORA-00959: tablespace 'NOSUCH' does not exist"},
        {"create user app2 identified by x quota unlimited on nosuch", "ORA-00959: tablespace 'NOSUCH' does not exist"},
        {"create user app2 identified by x temporary tablespace users", "ORA-10615: Invalid tablespace type for temporary tablespace"},
        {"create user app2 identified by x default tablespace temp", "ORA-12911: permanent tablespace cannot be temporary tablespace"},
        {"create user app2", "ORA-01938: IDENTIFIED BY must be specified for CREATE USER"},
        {"select username, account_status, lock_date, default_tablespace, temporary_tablespace, profile from dba_users "
         "where username = 'APP1'",
         "APP1|OPEN|<null>|USERS|TEMP|DEFAULT"},
        {"select count(*) from all_users where username = 'APP1' and created is not null", "1"},
        {"select max_bytes from dba_ts_quotas where username = 'APP1' and tablespace_name = 'USERS'", "10485760"},
        {"select count(*) from dba_role_privs where grantee = 'APP1'", "0"},
        {"select count(*) from dba_sys_privs where grantee = 'APP1'", "0"},
    });
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("create user app2 identified by x")), QStringLiteral("ORA-01031: insufficient privileges"));
    EXPECT_EQ(logonError(QStringLiteral("APP1"), QStringLiteral("Secret1")),
              QStringLiteral("ORA-01045: user APP1 lacks CREATE SESSION privilege; logon denied"));
    EXPECT_EQ(outcomeOf(system(), QStringLiteral("grant connect, resource to app1")), QStringLiteral("no error"));
    // the password is taken with its case
    EXPECT_EQ(logonError(QStringLiteral("APP1"), QStringLiteral("SECRET1")), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    const auto app1 = logon(QStringLiteral("app1"), QStringLiteral("Secret1"));
    runSteps(*app1, {
        {"select user, sys_context('USERENV', 'CURRENT_SCHEMA') from dual", "APP1|APP1"},
        {"create table items (id number primary key, name varchar2(20))", "no error"},
        {"insert into items values (1, 'one')", "no error"},
        {"commit", "no error"},
        {"select table_name from user_tables", "ITEMS"},
        {"select username, account_status from user_users", "APP1|OPEN"},
    });
    runSteps(system(), {
        {"select count(*) from app1.items", "1"},
        {"select owner, table_name from dba_tables where owner = 'APP1'", "APP1|ITEMS"},
    });
    // a session opened before the user was created sees it by grants alone
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("select count(*) from app1.items")), QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_EQ(outcomeOf(*app1, QStringLiteral("grant select on items to scott")), QStringLiteral("no error"));
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("select name from app1.items")), QStringLiteral("one"));
    EXPECT_EQ(outcomeOf(*scott, QStringLiteral("select count(*) from all_users where username = 'APP1'")), QStringLiteral("1"));
}

TEST_F(SimUsers, AccountChangesTakeEffectAtTheNextLogon)
{
    const auto scott = logon();
    runSteps(*scott, {
        {"alter user guest identified by x", "ORA-01031: insufficient privileges"},
        {"alter user scott account lock", "ORA-01031: insufficient privileges"},
        {"alter user scott identified by lion", "no error"},  // one's own password needs no privilege
    });
    EXPECT_EQ(logonError(QStringLiteral("SCOTT"), QStringLiteral("tiger")), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    EXPECT_EQ(logonError(QStringLiteral("SCOTT"), QStringLiteral("lion")), QStringLiteral("no error"));
    runSteps(system(), {
        {"alter user nosuch identified by x", "ORA-01918: user 'NOSUCH' does not exist"},
        {"alter user scott", "ORA-00922: missing or invalid option"},
        {"alter user scott default tablespace nosuch", "ORA-00959: tablespace 'NOSUCH' does not exist"},
        {"alter user scott account lock", "no error"},
        {"select account_status, count(lock_date) from dba_users where username = 'SCOTT' group by account_status", "LOCKED|1"},
    });
    EXPECT_EQ(logonError(QStringLiteral("SCOTT"), QStringLiteral("lion")), QStringLiteral("ORA-28000: the account is locked"));
    runSteps(system(), {
        {"alter user scott password expire", "no error"},
        {"select account_status from dba_users where username = 'SCOTT'", "EXPIRED & LOCKED"},
        {"select substr(dbms_metadata.get_ddl('USER', 'SCOTT'), instr(dbms_metadata.get_ddl('USER', 'SCOTT'), 'PASSWORD')) from dual",
         "PASSWORD EXPIRE\n      ACCOUNT LOCK"},
        // the seed's verifier is no longer the password's
        {"select instr(dbms_metadata.get_ddl('USER', 'SCOTT'), 'IDENTIFIED BY VALUES') from dual", "0"},
        {"alter user scott account unlock", "no error"},
        {"select account_status, count(lock_date), count(expiry_date) from dba_users where username = 'SCOTT' group by account_status",
         "EXPIRED|0|1"},
    });
    EXPECT_EQ(logonError(QStringLiteral("SCOTT"), QStringLiteral("lion")), QStringLiteral("ORA-28001: the password has expired"));
    runSteps(system(), {
        {"alter user scott identified by \"Tiger#2\" default tablespace indx quota 5m on indx", "no error"},
        {"select account_status, default_tablespace from dba_users where username = 'SCOTT'", "OPEN|INDX"},
        // segments made before stay where they are, new ones go to the new default
        {"select tablespace_name from dba_segments where owner = 'SCOTT' and segment_name = 'EMP'", "USERS"},
        {"create table scott.placed (x number)", "no error"},
        {"select tablespace_name from dba_segments where owner = 'SCOTT' and segment_name = 'PLACED'", "INDX"},
        {"alter user hr_archive account unlock", "no error"},
    });
    EXPECT_EQ(logonError(QStringLiteral("SCOTT"), QStringLiteral("Tiger#2")), QStringLiteral("no error"));
    EXPECT_EQ(logonError(QStringLiteral("HR_ARCHIVE"), QStringLiteral("archive")), QStringLiteral("no error"));

    // changed passwords and states are the ones after a reopen too
    reopen();
    EXPECT_EQ(logonError(QStringLiteral("SCOTT"), QStringLiteral("tiger")), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    EXPECT_EQ(logonError(QStringLiteral("SCOTT"), QStringLiteral("Tiger#2")), QStringLiteral("no error"));
    EXPECT_EQ(logonError(QStringLiteral("HR_ARCHIVE"), QStringLiteral("archive")), QStringLiteral("no error"));
    // the dictionary keeps a verifier, never the password
    QFile dictionary(folder + QStringLiteral("/dictionary.db"));
    ASSERT_TRUE(dictionary.open(QIODevice::ReadOnly));
    EXPECT_FALSE(dictionary.readAll().contains("Tiger#2"));
    QFile log(folder + QStringLiteral("/dictionary.db-wal"));
    if (log.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(log.readAll().contains("Tiger#2"));
    }
}

TEST_F(SimUsers, DroppedUserTakesItsObjectsAndGrants)
{
    runSteps(system(), {
        {"create user app1 identified by pw1", "no error"},
        {"grant create session, create table, unlimited tablespace to app1", "no error"},
        {"grant select on scott.emp to app1", "no error"},
    });
    {
        const auto app1 = logon(QStringLiteral("APP1"), QStringLiteral("pw1"));
        runSteps(*app1, {
            {"create table notes (text varchar2(10))", "no error"},
            {"create sequence note_seq", "no error"},
            {"grant select on notes to scott", "no error"},
        });
        EXPECT_EQ(outcomeOf(system(), QStringLiteral("drop user app1 cascade")),
                  QStringLiteral("ORA-01940: cannot drop a user that is currently connected"));
    }
    runSteps(system(), {
        {"drop user app1", "ORA-01922: CASCADE must be specified to drop 'APP1'"},
        {"drop user nosuch", "ORA-01918: user 'NOSUCH' does not exist"},
        {"drop user system cascade", "ORA-28014: cannot drop administrative user or role"},
        {"drop user app1 cascade", "no error"},
        {"select count(*) from dba_users where username = 'APP1'", "0"},
        {"select count(*) from dba_tab_privs where 'APP1' in (grantee, owner, grantor)", "0"},
        {"select count(*) from dba_sys_privs where grantee = 'APP1'", "0"},
        {"select count(*) from dba_sequences where sequence_owner = 'APP1'", "0"},
        {"select count(*) from app1.notes", "ORA-00942: table or view does not exist"},
    });
    EXPECT_FALSE(QFileInfo::exists(schemaFile("APP1")));
    EXPECT_EQ(logonError(QStringLiteral("APP1"), QStringLiteral("pw1")), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    EXPECT_EQ(outcomeOf(*logon(), QStringLiteral("select count(*) from app1.notes")), QStringLiteral("ORA-00942: table or view does not exist"));
    // a user created again under the name starts empty
    runSteps(system(), {
        {"create user app1 identified by pw2", "no error"},
        {"select count(*) from dba_tables where owner = 'APP1'", "0"},
    });
}

TEST_F(SimUsers, UsersCreatedAndDroppedStaySoAfterAReopen)
{
    runSteps(system(), {
        {"create user app1 identified by pw1 account lock", "no error"},
        {"grant connect, resource to app1", "no error"},
        {"alter user app1 account unlock", "no error"},
        {"drop user guest", "ORA-01922: CASCADE must be specified to drop 'GUEST'"},
        {"drop user guest cascade", "no error"},
    });
    {
        const auto app1 = logon(QStringLiteral("APP1"), QStringLiteral("pw1"));
        runSteps(*app1, {{"create table t (x number)", "no error"}, {"insert into t values (42)", "no error"}, {"commit", "no error"}});
    }
    reopen();
    // the seed does not make a dropped seed user again
    EXPECT_EQ(logonError(QStringLiteral("GUEST"), QStringLiteral("guest")), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    EXPECT_FALSE(QFileInfo::exists(schemaFile("GUEST")));
    const auto app1 = logon(QStringLiteral("APP1"), QStringLiteral("pw1"));
    EXPECT_EQ(outcomeOf(*app1, QStringLiteral("select x from t")), QStringLiteral("42"));
    runSteps(system(), {
        {"select username from dba_users where username in ('APP1', 'GUEST')", "APP1"},
        {"select x from app1.t", "42"},
        {"create user guest identified by again", "no error"},
        {"grant create session to guest", "no error"},
    });
    reopen();
    EXPECT_EQ(logonError(QStringLiteral("GUEST"), QStringLiteral("guest")), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    const auto guest = logon(QStringLiteral("GUEST"), QStringLiteral("again"));
    EXPECT_EQ(outcomeOf(*guest, QStringLiteral("select count(*) from user_tables")), QStringLiteral("0"));
}

TEST_F(SimUsers, AnInterruptedChangeNeverCostsAUsersData)
{
    runSteps(system(), {{"create user app1 identified by pw1", "no error"}, {"grant connect, resource to app1", "no error"}});
    {
        const auto app1 = logon(QStringLiteral("APP1"), QStringLiteral("pw1"));
        runSteps(*app1, {{"create table t (x number)", "no error"}, {"insert into t values (1)", "no error"}, {"commit", "no error"}});
    }
    reopen();
    // a drop stopped before the dictionary forgot the user leaves it whole
    QFile(schemaFile("APP1") + QStringLiteral(".dropping")).open(QIODevice::WriteOnly);
    // a create stopped before the dictionary listed the user leaves nothing
    QFile(schemaFile("APP2") + QStringLiteral(".building")).open(QIODevice::WriteOnly);
    QFile(schemaFile("APP2")).open(QIODevice::WriteOnly);
    // a schema file the dictionary does not know is someone's data
    {
        QFile other(schemaFile("APP3"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("not to be lost");
    }
    const auto app1 = logon(QStringLiteral("APP1"), QStringLiteral("pw1"));
    EXPECT_EQ(outcomeOf(*app1, QStringLiteral("select x from t")), QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(schemaFile("APP1") + QStringLiteral(".dropping")));
    EXPECT_FALSE(QFileInfo::exists(schemaFile("APP2")));
    EXPECT_FALSE(QFileInfo::exists(schemaFile("APP2") + QStringLiteral(".building")));
    EXPECT_EQ(outcomeOf(system(), QStringLiteral("create user app3 identified by pw3")),
              QStringLiteral("ORA-01119: error in creating database file '%1'\nORA-27038: created file already exists").arg(schemaFile("APP3")));
    EXPECT_EQ(QFileInfo(schemaFile("APP3")).size(), 14);
    EXPECT_EQ(outcomeOf(system(), QStringLiteral("select count(*) from dba_users where username = 'APP3'")), QStringLiteral("0"));
}

}  // namespace
}  // namespace sirol::test
