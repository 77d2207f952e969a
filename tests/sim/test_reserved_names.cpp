// Names Oracle takes as plain names though SQLite reserves the words: tables
// and columns called so, created, filled, queried, changed and dropped.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimReservedNames : public SimStepTest {};

TEST_F(SimReservedNames, WordsOnlySqliteReservesAreNamesLikeAnyOther)
{
    runSteps({
        {false, "create table nothing (isnull number, notnull number, indexed varchar2(5), limit number, autoincrement date)",
         "no error"},
        {false, "insert into nothing (isnull, notnull, indexed, limit) values (1, 2, 'a', 3)", "no error"},
        {false, "select isnull, notnull, indexed, limit, autoincrement from nothing", "1|2|a|3|<null>"},
        {false, "select n.indexed from nothing n where n.notnull = 2 and n.limit = 3 and n.isnull is not null", "a"},
        {false, "update nothing set indexed = 'b' where limit = 3", "no error"},
        {false, "create index nothing_ix on nothing (indexed)", "no error"},
        {false, "select column_name from user_tab_columns where table_name = 'NOTHING' order by column_id",
         "ISNULL; NOTNULL; INDEXED; LIMIT; AUTOINCREMENT"},
        {false, "select indexed from nothing", "b"},
        // still SQLite's words nowhere: no LIMIT clause, no ISNULL operator
        {false, "select ename from emp limit 2", "ORA-00933: SQL command not properly ended"},
        {false, "select ename from emp where comm isnull", "ORA-00933: SQL command not properly ended"},
        {false, "drop table nothing", "no error"},
        {false, "select * from nothing", "ORA-00942: table or view does not exist"},
    });
}

}  // namespace
}  // namespace sirol::test
