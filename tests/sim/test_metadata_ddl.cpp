// DBMS_METADATA.GET_DDL on a fresh instance: each object's DDL in the
// layout of Oracle's metadata API, and the package's errors.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimMetadataDdl : public SimStepTest {};

#define STORAGE                                                                   \
    "  STORAGE(INITIAL 65536 NEXT 1048576 MINEXTENTS 1 MAXEXTENTS 2147483645\n"    \
    "  PCTINCREASE 0 FREELISTS 1 FREELIST GROUPS 1\n"                              \
    "  BUFFER_POOL DEFAULT FLASH_CACHE DEFAULT CELL_FLASH_CACHE DEFAULT)\n"
#define USING_INDEX "\n  USING INDEX PCTFREE 10 INITRANS 2 MAXTRANS 255 COMPUTE STATISTICS \n" STORAGE "  TABLESPACE \"USERS\"  ENABLE"
#define TABLE_TAIL                                                                                              \
    "\n   ) SEGMENT CREATION IMMEDIATE \n  PCTFREE 10 PCTUSED 40 INITRANS 1 MAXTRANS 255 \n NOCOMPRESS LOGGING\n" \
    STORAGE "  TABLESPACE \"USERS\" "

TEST_F(SimMetadataDdl, TablesWithTheirColumnsConstraintsAndStorage)
{
    runSteps({
        {false, "select dbms_metadata.get_ddl('TABLE', 'EMP') from dual",
         "\n  CREATE TABLE \"SCOTT\".\"EMP\" \n"
         "   (\t\"EMPNO\" NUMBER(4,0), \n\t\"ENAME\" VARCHAR2(10), \n\t\"JOB\" VARCHAR2(9), \n\t\"MGR\" NUMBER(4,0), \n"
         "\t\"HIREDATE\" DATE, \n\t\"SAL\" NUMBER(7,2), \n\t\"COMM\" NUMBER(7,2), \n\t\"DEPTNO\" NUMBER(2,0), \n"
         "\t CONSTRAINT \"PK_EMP\" PRIMARY KEY (\"EMPNO\")" USING_INDEX ", \n"
         "\t CONSTRAINT \"FK_DEPTNO\" FOREIGN KEY (\"DEPTNO\")\n\t  REFERENCES \"SCOTT\".\"DEPT\" (\"DEPTNO\") ENABLE" TABLE_TAIL},
        {false, "create table t1 (id number(6) primary key, code varchar2(10 char) constraint t1_code_nn not null, "
                "d date default sysdate not null, n integer default 5, c char(3), f float, amt number(8,2) check (amt > 0), "
                "constraint t1_ck check (n < 100), constraint t1_fk foreign key (n) references dept on delete set null)",
         "no error"},
        // generated names are left out, as when the table was written without them
        {false, "select sys.dbms_metadata.get_ddl('TABLE', 'T1', 'SCOTT') from dual",
         "\n  CREATE TABLE \"SCOTT\".\"T1\" \n"
         "   (\t\"ID\" NUMBER(6,0), \n\t\"CODE\" VARCHAR2(10 CHAR) CONSTRAINT \"T1_CODE_NN\" NOT NULL ENABLE, \n"
         "\t\"D\" DATE DEFAULT SYSDATE NOT NULL ENABLE, \n\t\"N\" NUMBER(*,0) DEFAULT 5, \n\t\"C\" CHAR(3), \n\t\"F\" FLOAT(126), \n"
         "\t\"AMT\" NUMBER(8,2), \n\t PRIMARY KEY (\"ID\")" USING_INDEX ", \n\t CHECK (AMT > 0) ENABLE, \n"
         "\t CONSTRAINT \"T1_CK\" CHECK (N < 100) ENABLE, \n"
         "\t CONSTRAINT \"T1_FK\" FOREIGN KEY (\"N\")\n\t  REFERENCES \"SCOTT\".\"DEPT\" (\"DEPTNO\") ON DELETE SET NULL ENABLE" TABLE_TAIL},
        {false, "alter table t1 disable constraint t1_ck", "no error"},
        {false, "select sign(instr(dbms_metadata.get_ddl('TABLE', 'T1'), 'CHECK (N < 100) DISABLE')) from dual", "1"},
        {false, "select table_name, case when length(dbms_metadata.get_ddl('TABLE', table_name)) > 300 then 1 else 0 end from user_tables order by 1",
         "BONUS|1; DEPT|1; EMP|1; SALGRADE|1; T1|1"},
        {false, "select dbms_metadata.get_ddl('REF_CONSTRAINT', 'FK_DEPTNO') from dual",
         "\n  ALTER TABLE \"SCOTT\".\"EMP\" ADD CONSTRAINT \"FK_DEPTNO\" FOREIGN KEY (\"DEPTNO\")\n"
         "\t  REFERENCES \"SCOTT\".\"DEPT\" (\"DEPTNO\") ENABLE"},
        {false, "select dbms_metadata.get_ddl('CONSTRAINT', 'PK_DEPT') from dual",
         "\n  ALTER TABLE \"SCOTT\".\"DEPT\" ADD CONSTRAINT \"PK_DEPT\" PRIMARY KEY (\"DEPTNO\")" USING_INDEX},
        {false, "select dbms_metadata.get_ddl('INDEX', 'EMP_DEPTNO_IX') from dual",
         "\n  CREATE INDEX \"SCOTT\".\"EMP_DEPTNO_IX\" ON \"SCOTT\".\"EMP\" (\"DEPTNO\") \n"
         "  PCTFREE 10 INITRANS 2 MAXTRANS 255 COMPUTE STATISTICS \n" STORAGE "  TABLESPACE \"USERS\" "},
        // a DBA reads any schema's, with its own tablespace
        {true, "select dbms_metadata.get_ddl('INDEX', 'REGIONS_NAME_IX', 'HR_ARCHIVE') from dual",
         "\n  CREATE INDEX \"HR_ARCHIVE\".\"REGIONS_NAME_IX\" ON \"HR_ARCHIVE\".\"REGIONS\" (\"REGION_NAME\") \n"
         "  PCTFREE 10 INITRANS 2 MAXTRANS 255 COMPUTE STATISTICS \n" STORAGE "  TABLESPACE \"INDX\" "},
    });
}

TEST_F(SimMetadataDdl, ViewsSequencesSynonymsAndStoredCode)
{
    runSteps({
        {false, "select dbms_metadata.get_ddl('VIEW', 'EMP_VIEW') from dual",
         "\n  CREATE OR REPLACE FORCE EDITIONABLE VIEW \"SCOTT\".\"EMP_VIEW\" (\"EMPNO\", \"ENAME\", \"JOB\", \"DEPTNO\") AS \n"
         "  SELECT EMPNO, ENAME, JOB, DEPTNO FROM EMP"},
        {false, "create sequence s2 start with 5 increment by 2 maxvalue 100 cache 20 cycle", "no error"},
        {false, "select dbms_metadata.get_ddl('SEQUENCE', 'S2') from dual",
         "\n   CREATE SEQUENCE  \"SCOTT\".\"S2\"  MINVALUE 1 MAXVALUE 100 INCREMENT BY 2 START WITH 5 CACHE 20 NOORDER  CYCLE  "
         "NOKEEP  NOSCALE  GLOBAL "},
        {false, "select dbms_metadata.get_ddl('SYNONYM', 'EMPLOYEES') from dual",
         "\n  CREATE OR REPLACE EDITIONABLE SYNONYM \"SCOTT\".\"EMPLOYEES\" FOR \"SCOTT\".\"EMP\""},
        {false, "select dbms_metadata.get_ddl('PROCEDURE', 'RAISE_SALARY') from dual",
         "\n  CREATE OR REPLACE EDITIONABLE PROCEDURE \"SCOTT\".\"RAISE_SALARY\" (P_EMPNO IN NUMBER, P_PCT IN NUMBER) AS\nBEGIN\n"
         "  UPDATE EMP SET SAL = SAL * (1 + P_PCT / 100) WHERE EMPNO = P_EMPNO;\nEND RAISE_SALARY;"},
        {false, "create or replace function scott.twice (n number) return number is begin return n * 2; end;", "no error"},
        {false, "select dbms_metadata.get_ddl('FUNCTION', 'TWICE') from dual",
         "\n  CREATE OR REPLACE EDITIONABLE FUNCTION \"SCOTT\".\"TWICE\" (n number) return number is begin return n * 2; end;"},
        {false, "select dbms_metadata.get_ddl('TRIGGER', 'EMP_BIU') from dual",
         "\n  CREATE OR REPLACE EDITIONABLE TRIGGER \"SCOTT\".\"EMP_BIU\" BEFORE INSERT OR UPDATE ON EMP FOR EACH ROW\nBEGIN\n"
         "  :NEW.ENAME := UPPER(:NEW.ENAME);\nEND;\n/\nALTER TRIGGER \"SCOTT\".\"EMP_BIU\" ENABLE"},
        {true, "select dbms_metadata.get_ddl('TABLESPACE', 'TEMP') from dual",
         "\n  CREATE TEMPORARY TABLESPACE \"TEMP\" TEMPFILE \n  '/u01/oradata/DEMO/temp01.dbf' SIZE 67108864\n"
         "  EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1048576"},
        {true, "select substr(dbms_metadata.get_ddl('USER', 'HR_ARCHIVE'), 1, 53) from dual",
         "\n   CREATE USER \"HR_ARCHIVE\" IDENTIFIED BY VALUES 'S:"},
        {true, "select instr(dbms_metadata.get_ddl('USER', 'HR_ARCHIVE'), 'archive') from dual", "0"},
        {true, "select substr(dbms_metadata.get_ddl('USER', 'HR_ARCHIVE'), 115) from dual",
         "\n      DEFAULT TABLESPACE \"USERS\"\n      TEMPORARY TABLESPACE \"TEMP\"\n      ACCOUNT LOCK"},
    });
}

TEST_F(SimMetadataDdl, WhatDependsOnATableAndWhatAUserWasGranted)
{
    runSteps({
        {false, "grant select on dept to hr with grant option", "no error"},
        {false, "comment on table dept is 'Departments'", "no error"},
        {false, "comment on column dept.loc is 'Where it is'", "no error"},
        {false, "select dbms_metadata.get_dependent_ddl('OBJECT_GRANT', 'DEPT') from dual",
         "\n  GRANT SELECT ON \"SCOTT\".\"DEPT\" TO \"HR\" WITH GRANT OPTION"},
        {false, "select dbms_metadata.get_dependent_ddl('COMMENT', 'DEPT') from dual",
         "\n   COMMENT ON TABLE \"SCOTT\".\"DEPT\"  IS 'Departments'\n   COMMENT ON COLUMN \"SCOTT\".\"DEPT\".\"LOC\" IS 'Where it is'"},
        {false, "select dbms_metadata.get_dependent_ddl('REF_CONSTRAINT', 'EMP') from dual",
         "\n  ALTER TABLE \"SCOTT\".\"EMP\" ADD CONSTRAINT \"FK_DEPTNO\" FOREIGN KEY (\"DEPTNO\")\n"
         "\t  REFERENCES \"SCOTT\".\"DEPT\" (\"DEPTNO\") ENABLE"},
        // every index of the table, its key's among them, one after the other
        {false, "select (length(d) - length(replace(d, 'CREATE ', ''))) / 7, sign(instr(d, '\"PK_EMP\"')), sign(instr(d, '\"EMP_DEPTNO_IX\"')) "
                "from (select dbms_metadata.get_dependent_ddl('INDEX', 'EMP') d from dual)",
         "2|1|1"},
        {false, "select substr(dbms_metadata.get_dependent_ddl('TRIGGER', 'EMP'), 1, 58) from dual",
         "\n  CREATE OR REPLACE EDITIONABLE TRIGGER \"SCOTT\".\"EMP_BIU\""},
        {false, "select dbms_metadata.get_dependent_ddl('TRIGGER', 'DEPT') from dual", "ORA-31608: specified object of type TRIGGER not found"},
        {false, "select dbms_metadata.get_dependent_ddl('INDEX', 'EMPLOYEES', 'HR') from dual",
         "ORA-31608: specified object of type INDEX not found"},
        {false, "select dbms_metadata.get_dependent_ddl('INDEXES', 'EMP') from dual",
         "ORA-31600: invalid input value INDEXES for parameter OBJECT_TYPE in function GET_DEPENDENT_DDL"},
        {false, "select dbms_metadata.get_granted_ddl('ROLE_GRANT') from dual", "\n   GRANT \"CONNECT\" TO \"SCOTT\"\n   GRANT \"RESOURCE\" TO \"SCOTT\""},
        {false, "select dbms_metadata.get_granted_ddl('SYSTEM_GRANT', 'SCOTT') from dual",
         "\n  GRANT CREATE SYNONYM TO \"SCOTT\"\n  GRANT CREATE VIEW TO \"SCOTT\"\n  GRANT UNLIMITED TABLESPACE TO \"SCOTT\""},
        {false, "select dbms_metadata.get_granted_ddl('OBJECT_GRANT', 'HR') from dual", "ORA-31608: specified object of type OBJECT_GRANT not found"},
        {true, "select dbms_metadata.get_granted_ddl('OBJECT_GRANT', 'HR') from dual",
         "\n  GRANT SELECT ON \"SCOTT\".\"DEPT\" TO \"HR\" WITH GRANT OPTION"},
        {true, "select dbms_metadata.get_granted_ddl('ROLE_GRANT') from dual", "\n   GRANT \"DBA\" TO \"SYSTEM\" WITH ADMIN OPTION"},
    });
}

TEST_F(SimMetadataDdl, MissingObjectsAndOtherUsersObjects)
{
    runSteps({
        {false, "select dbms_metadata.get_ddl('TABLE', 'NO_SUCH') from dual",
         "ORA-31603: object \"NO_SUCH\" of type TABLE not found in schema \"SCOTT\""},
        // names are taken as written, as the dictionary keeps them
        {false, "select dbms_metadata.get_ddl('TABLE', 'emp') from dual",
         "ORA-31603: object \"emp\" of type TABLE not found in schema \"SCOTT\""},
        {false, "select dbms_metadata.get_ddl('TABLE', 'EMP_VIEW') from dual",
         "ORA-31603: object \"EMP_VIEW\" of type TABLE not found in schema \"SCOTT\""},
        {false, "select dbms_metadata.get_ddl('CONSTRAINT', 'FK_DEPTNO') from dual",
         "ORA-31603: object \"FK_DEPTNO\" of type CONSTRAINT not found in schema \"SCOTT\""},
        {false, "select dbms_metadata.get_ddl('TABL', 'EMP') from dual",
         "ORA-31600: invalid input value TABL for parameter OBJECT_TYPE in function GET_DDL"},
        {false, "select dbms_metadata.get_ddl('PACKAGE BODY', 'P') from dual",
         "ORA-31600: invalid input value PACKAGE BODY for parameter OBJECT_TYPE in function GET_DDL"},
        // without the catalog rights of a DBA only the login's own objects are there, even with a grant
        {false, "select count(*) from hr.employees where rownum = 1", "1"},
        {false, "select dbms_metadata.get_ddl('TABLE', 'EMPLOYEES', 'HR') from dual",
         "ORA-31603: object \"EMPLOYEES\" of type TABLE not found in schema \"HR\""},
        {false, "select dbms_metadata.get_ddl('USER', 'SCOTT') from dual",
         "ORA-31603: object \"SCOTT\" of type USER not found in schema \"SCOTT\""},
        {true, "select substr(dbms_metadata.get_ddl('TABLE', 'EMPLOYEES', 'HR'), 1, 33) from dual", "\n  CREATE TABLE \"HR\".\"EMPLOYEES\" "},
        {true, "select dbms_metadata.get_ddl('TABLE', 'EMP') from dual",
         "ORA-31603: object \"EMP\" of type TABLE not found in schema \"SYSTEM\""},
    });
}

}  // namespace
}  // namespace sirol::test
