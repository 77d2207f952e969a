#include <gtest/gtest.h>
#include "common/db/session.h"
#include "sim/sim.h"
#include "support/temp_dir.h"
using namespace sirol;
TEST(Probe, Sim)
{
    test::TempFolder f;
    db::Connection c(sim::makeDriver(f.path()));
    c.open("DEMO", "SCOTT", "TIGER");
    const char* texts[] = {
        "select username from sys.all_users order by 1",
        "select tname from tab where tname = 'PLAN_TABLE'",
        "create table PLAN_TABLE (statement_id varchar2(30),timestamp date,remarks varchar2(80),operation varchar2(30),options varchar2(30),object_node varchar2(128),object_owner varchar2(30),object_name varchar2(30),object_instance numeric,object_type varchar2(30),optimizer varchar2(255),search_columns number,id numeric,parent_id numeric,position numeric,cost numeric,cardinality numeric,bytes numeric,other_tag varchar2(255),partition_start varchar2(255),partition_stop varchar2(255),partition_id numeric,other long,distribution varchar2(30))",
        "select tname from tab where tname = 'PLAN_TABLE'",
        "delete from plan_table",
        "Truncate table plan_table",
        "Explain plan for\nselect * from emp",
        "Explain plan for\nselect * from emp where empno = 7369",
        "select operation, options, object_owner, object_name, optimizer, id, parent_id, cost, cardinality, bytes from plan_table order by id",
        "select * from emp",
        "update emp set sal = sal where empno = 1",
        "select 1 from dual",
        "create table t1 (a number)",
        "update emp set sal = (select 1 from dual) where empno = 1",
        "select*from dual",
        "begin null; end;",
        "insert into t1 select 1 from dual",
    };
    for (const char* t : texts) {
        try {
            db::Recordset rs;
            rs.open(QString::fromUtf8(t), c);
            QString out;
            if (rs.isOpen()) {
                for (int i = 0; i < rs.fieldCount(); ++i) out += rs.name(i) + "|";
                out += " :: ";
                int n = 0;
                while (!rs.eof() && n < 5) { for (int i = 0; i < rs.fieldCount(); ++i) out += rs.value(i).toString() + ","; out += " / "; rs.moveNext(); ++n; }
            } else out = QString("no result, rows %1").arg(rs.rowsAffected());
            printf("OK  %s\n    %s\n", t, qPrintable(out));
        } catch (const db::DbError& e) {
            printf("ERR %s\n    %s\n", t, qPrintable(e.description()));
        }
    }
    try { c.beginTrans(); c.beginTrans(); } catch (const db::DbError& e) { printf("begin twice: %s\n", qPrintable(e.description())); }
}
