// Rights as Oracle keeps them: another user's objects only through grants,
// roles and system privileges; GRANT and REVOKE with their errors.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimRights : public SimTest {
protected:
    struct Step {
        char who;  // 'S' SCOTT, 'Y' SYSTEM, 'G' GUEST
        const char* sql;
        const char* expected;  // rows as "a|b; c|d", "no error" or the error
    };

    void runSteps(const std::vector<Step>& steps)
    {
        for (const Step& st : steps) {
            db::DriverSession& s = session(st.who);
            EXPECT_EQ(outcomeOf(s, QString::fromUtf8(st.sql)), QString::fromUtf8(st.expected)) << st.who << ": " << st.sql;
        }
    }

    db::DriverSession& session(char who)
    {
        auto& slot = who == 'S' ? scott : who == 'Y' ? system : guest;
        if (!slot) {
            slot = who == 'S' ? logon() : who == 'Y' ? logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"))
                                                     : logon(QStringLiteral("GUEST"), QStringLiteral("guest"));
        }
        return *slot;
    }
    // Roles take effect at the next logon.
    void relogon(char who) { (who == 'S' ? scott : who == 'Y' ? system : guest).reset(); }


    std::unique_ptr<db::DriverSession> scott, system, guest;
};

TEST_F(SimRights, AnotherUsersObjectsOnlyThroughGrants)
{
    runSteps({
        {'Y', "create table audit_log (id number, note varchar2(20))", "no error"},
        {'Y', "insert into audit_log values (1, 'x')", "no error"},
        {'Y', "create sequence audit_seq", "no error"},
        {'S', "select * from system.audit_log", "ORA-00942: table or view does not exist"},
        {'S', "insert into system.audit_log values (2, 'y')", "ORA-00942: table or view does not exist"},
        {'S', "select system.audit_seq.nextval from dual", "ORA-02289: sequence does not exist"},
        {'S', "select count(*) from sys.users", "ORA-00942: table or view does not exist"},
        {'Y', "grant select on audit_log to scott", "no error"},
        {'Y', "grant select on audit_seq to scott", "no error"},
        {'S', "select count(*) from system.audit_log", "1"},
        {'S', "create view audit_view as select * from system.audit_log", "ORA-03001: unimplemented feature"},
        {'S', "select system.audit_seq.nextval from dual", "1"},
        {'S', "insert into system.audit_log values (2, 'y')", "ORA-01031: insufficient privileges"},
        {'S', "delete from system.audit_log", "ORA-01031: insufficient privileges"},
        {'S', "grant select on system.audit_log to guest", "ORA-01031: insufficient privileges"},
        {'Y', "grant insert, update on audit_log to scott with grant option", "no error"},
        {'S', "insert into system.audit_log values (2, 'y')", "no error"},
        {'S', "update system.audit_log set note = 'z' where id = 2", "no error"},
        {'S', "grant insert on system.audit_log to guest", "no error"},
        {'G', "insert into system.audit_log values (3, 'g')", "no error"},
        {'G', "select count(*) from system.audit_log", "ORA-01031: insufficient privileges"},
        {'S', "alter table system.audit_log add (extra number)", "ORA-01031: insufficient privileges"},
        {'S', "select grantee, privilege, grantable from all_tab_privs where table_name = 'AUDIT_LOG' order by 1, 2",
         "GUEST|INSERT|NO; SCOTT|INSERT|YES; SCOTT|SELECT|NO; SCOTT|UPDATE|YES"},
        {'Y', "revoke insert on audit_log from scott", "no error"},
        {'Y', "select grantee || ' ' || privilege from dba_tab_privs where table_name = 'AUDIT_LOG' order by 1",
         "SCOTT SELECT; SCOTT UPDATE"},
        {'G', "insert into system.audit_log values (4, 'g')", "ORA-00942: table or view does not exist"},
        {'G', "alter table system.audit_log add (extra number)", "ORA-00942: table or view does not exist"},
        {'Y', "create public synonym audit_log for system.audit_log", "no error"},
        {'Y', "revoke select on audit_log from guest", "ORA-01927: cannot REVOKE privileges you did not grant"},
        {'Y', "grant execute on audit_log to scott", "ORA-02224: EXECUTE privilege not allowed for tables"},
        {'Y', "grant insert on audit_seq to scott", "ORA-02205: only SELECT and ALTER privileges are valid for sequences"},
        {'Y', "grant select on nosuch to scott", "ORA-00942: table or view does not exist"},
        {'Y', "grant select on audit_log to nobody", "ORA-01917: user or role 'NOBODY' does not exist"},
        {'Y', "grant select on audit_log to system", "ORA-01749: you may not GRANT/REVOKE privileges to/from yourself"},
        {'G', "begin scott.raise_salary(7369, 10); end;",
         "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'SCOTT.RAISE_SALARY' must be declared\nORA-06550: line 1, column 7:\nPL/SQL: Statement ignored"},
        {'S', "grant select on emp to guest", "no error"},
        {'G', "select count(*) from scott.emp", "14"},
        {'G', "select count(*) from scott.dept", "ORA-00942: table or view does not exist"},
    });
    relogon('S');
    relogon('G');
    runSteps({
        {'S', "select count(*) from audit_log", "3"},  // the public synonym, with the grant
        {'G', "select count(*) from audit_log", "ORA-00942: table or view does not exist"},
    });
}

TEST_F(SimRights, DroppedTableTakesItsGrantsCommentsAndTriggersAlong)
{
    runSteps({
        {'S', "create table notes (id number, body varchar2(20))", "no error"},
        {'S', "grant select, insert on notes to guest", "no error"},
        {'S', "comment on table notes is 'scratch'", "no error"},
        {'S', "comment on column notes.body is 'text'", "no error"},
        {'S', "create or replace trigger notes_bi before insert on notes for each row begin :new.body := upper(:new.body); end;",
         "no error"},
        {'G', "select count(*) from scott.notes", "0"},
        {'S', "drop table notes", "no error"},
        {'S', "select count(*) from all_tab_privs where table_name = 'NOTES'", "0"},
        {'S', "select count(*) from user_tab_comments where table_name = 'NOTES'", "0"},
        {'S', "select count(*) from user_col_comments where table_name = 'NOTES'", "0"},
        {'S', "select count(*) from user_triggers where table_name = 'NOTES'", "0"},
        {'S', "select count(*) from user_objects where object_name = 'NOTES_BI'", "0"},
        // a table of the same name starts with nothing of the old one's
        {'S', "create table notes (id number, body varchar2(20))", "no error"},
        {'G', "select count(*) from scott.notes", "ORA-00942: table or view does not exist"},
        {'S', "insert into notes values (1, 'lower')", "no error"},
        {'S', "select body from notes", "lower"},
        {'S', "select count(*) from user_tab_comments where table_name = 'NOTES' and comments is not null", "0"},
        // a failed drop keeps everything
        {'S', "grant select on notes to guest", "no error"},
        {'S', "drop table nosuch", "ORA-00942: table or view does not exist"},
        {'G', "select count(*) from scott.notes", "1"},
        // truncating keeps the grants
        {'S', "truncate table notes", "no error"},
        {'G', "select count(*) from scott.notes", "0"},
        // so do sequences and stored programs
        {'S', "create sequence notes_seq", "no error"},
        {'S', "grant select on notes_seq to guest", "no error"},
        {'S', "drop sequence notes_seq", "no error"},
        {'S', "create sequence notes_seq", "no error"},
        {'G', "select scott.notes_seq.nextval from dual", "ORA-02289: sequence does not exist"},
        {'S', "create or replace procedure notes_touch as begin null; end;", "no error"},
        {'S', "grant execute on notes_touch to guest", "no error"},
        {'S', "drop procedure notes_touch", "no error"},
        {'S', "create or replace procedure notes_touch as begin null; end;", "no error"},
        {'S', "select count(*) from all_tab_privs where table_name = 'NOTES_TOUCH'", "0"},
    });
}

TEST_F(SimRights, RolesAreCreatedAndDropped)
{
    runSteps({
        {'Y', "create role auditors", "no error"},
        {'Y', "create role auditors", "ORA-01921: role name 'AUDITORS' conflicts with another user or role name"},
        {'Y', "create role scott", "ORA-01921: role name 'SCOTT' conflicts with another user or role name"},
        {'Y', "create role viewers not identified", "no error"},
        {'Y', "create role viewers2 identified", "ORA-00922: missing or invalid option"},
        {'S', "create role mine", "ORA-01031: insufficient privileges"},
        {'Y', "select granted_role, admin_option from dba_role_privs where grantee = 'SYSTEM' and granted_role = 'AUDITORS'",
         "AUDITORS|YES"},
        {'S', "grant select on emp to auditors", "no error"},
        {'Y', "grant auditors to guest", "no error"},
    });
    relogon('G');
    runSteps({
        {'G', "select count(*) from scott.emp", "14"},
        {'S', "drop role auditors", "ORA-01031: insufficient privileges"},
        {'Y', "drop role auditors", "no error"},
        {'Y', "drop role auditors", "ORA-01919: role 'AUDITORS' does not exist"},
        {'Y', "select count(*) from dba_role_privs where granted_role = 'AUDITORS'", "0"},
        {'S', "select count(*) from all_tab_privs where grantee = 'AUDITORS'", "0"},
        // the grant through the dropped role is gone at once
        {'G', "select count(*) from scott.emp", "ORA-00942: table or view does not exist"},
        {'Y', "drop role viewers", "no error"},
    });
}

TEST_F(SimRights, AdministrationTheInstanceDoesNotRunIsRefusedPlainly)
{
    runSteps({
        {'Y', "create tablespace ts1 datafile '/u01/oradata/DEMO/ts1.dbf' size 10m", "ORA-03001: unimplemented feature"},
        {'Y', "create temporary tablespace temp2 tempfile '/u01/oradata/DEMO/temp2.dbf' size 10m", "ORA-03001: unimplemented feature"},
        {'Y', "alter database datafile '/u01/oradata/DEMO/users01.dbf' resize 100m", "ORA-03001: unimplemented feature"},
        {'Y', "create public database link remote connect to scott identified by tiger using 'x'", "ORA-03001: unimplemented feature"},
        {'S', "create user u2 identified by p2", "ORA-01031: insufficient privileges"},
        {'S', "drop tablespace users", "ORA-01031: insufficient privileges"},
        {'S', "audit select on emp", "ORA-01031: insufficient privileges"},
        // names that only begin like those statements are other statements
        {'S', "create table users_list (id number)", "no error"},
        {'S', "drop table users_list", "no error"},
    });
}

TEST_F(SimRights, RolesAndSystemPrivileges)
{
    runSteps({
        {'S', "select granted_role from user_role_privs order by 1", "CONNECT; RESOURCE"},
        {'S', "select privilege from user_sys_privs order by 1", "CREATE SYNONYM; CREATE VIEW; UNLIMITED TABLESPACE"},
        {'S', "select count(*) from dba_users", "ORA-00942: table or view does not exist"},
        {'S', "select count(*) from dba_role_privs", "ORA-00942: table or view does not exist"},
        {'S', "grant dba to guest", "ORA-01031: insufficient privileges"},
        {'S', "grant create table to guest", "ORA-01031: insufficient privileges"},
        {'Y', "select role from dba_roles order by 1", "CONNECT; DBA; RESOURCE"},
        {'Y', "grant dba to scott", "no error"},
        {'S', "select count(*) from dba_users", "ORA-00942: table or view does not exist"},  // roles come at the next logon
    });
    relogon('S');
    runSteps({
        {'S', "select count(*) from dba_users", "5"},
        {'S', "select count(*) from system.audit_nothing", "ORA-00942: table or view does not exist"},
        {'Y', "revoke dba from scott", "no error"},
        {'Y', "grant create session to guest", "no error"},
        {'Y', "select privilege from dba_sys_privs where grantee = 'GUEST' order by 1", "CREATE SESSION; CREATE SYNONYM; CREATE VIEW; UNLIMITED TABLESPACE"},
        {'Y', "revoke create session from guest", "no error"},
        {'Y', "revoke create session from guest", "ORA-01952: system privileges not granted to 'GUEST'"},
        {'Y', "revoke dba from guest", "ORA-01951: ROLE 'DBA' not granted to 'GUEST'"},
        {'Y', "grant foo to guest", "ORA-01919: role 'FOO' does not exist"},
        {'Y', "grant create foo to guest", "ORA-00990: missing or invalid privilege"},
    });
    relogon('S');
    runSteps({{'S', "select count(*) from dba_users", "ORA-00942: table or view does not exist"},
              {'Y', "revoke resource from guest", "no error"},
              {'Y', "revoke create view from guest", "no error"}});
    relogon('G');
    runSteps({{'G', "create table t (a number)", "ORA-01031: insufficient privileges"},
              {'G', "create view v as select * from notes", "ORA-01031: insufficient privileges"},
              {'G', "select count(*) from notes", "1"}});
}

}  // namespace
}  // namespace sirol::test
