// Partitioned tables on a fresh demo instance: RANGE, LIST and HASH
// partitioning, rows no partition takes, the partition views, reads of one
// partition, ALTER TABLE ... PARTITION and the DDL.
#include "sim_fixture.h"

namespace sirol::test {
namespace {

class SimPartitionedTables : public SimStepTest {};

TEST_F(SimPartitionedTables, RangePartitionsTakeRowsByTheirBounds)
{
    runSteps({
        {false, "create table t_part (id number, d date) partition by range (d) (partition p1 values less than "
                "(date '2020-01-01'), partition p2 values less than (maxvalue))", "no error"},
        {false, "insert into t_part values (1, date '2019-05-01')", "no error"},
        {false, "insert into t_part values (2, date '2021-05-01')", "no error"},
        {false, "insert into t_part values (3, null)", "no error"},
        {false, "select id from t_part partition (p1)", "1"},
        {false, "select id from t_part partition (p2) order by id", "2; 3"},
        {false, "select t.id from t_part partition (p2) t where t.id > 2", "3"},
        {false, "select count(*) from t_part", "3"},
        {false, "select partition_name, high_value, partition_position, tablespace_name from user_tab_partitions "
                "where table_name = 'T_PART' order by partition_position",
         "P1|TO_DATE(' 2020-01-01 00:00:00', 'SYYYY-MM-DD HH24:MI:SS', 'NLS_CALENDAR=GREGORIAN')|1|USERS; P2|MAXVALUE|2|USERS"},
        {false, "select table_name, partitioning_type, partition_count, partitioning_key_count, status from user_part_tables",
         "T_PART|RANGE|2|1|VALID"},
        {false, "select name, object_type, column_name, column_position from user_part_key_columns", "T_PART|TABLE|D|1"},
        {false, "select id from t_part partition (p9)", "ORA-02149: Specified partition does not exist"},
        {false, "select ename from emp partition (p1)", "ORA-14501: object is not partitioned"},
        // numbers, several columns, and no MAXVALUE: a key above the last bound has nowhere to go
        {false, "create table sales (yr number, qtr number, amount number) partition by range (yr, qtr) "
                "(partition s1 values less than (2020, 3) tablespace users, partition s2 values less than (2021, maxvalue))", "no error"},
        {false, "insert into sales values (2020, 2, 10)", "no error"},
        {false, "insert into sales values (2020, 3, 20)", "no error"},
        {false, "insert into sales values (2021, 9, 30)", "no error"},
        {false, "insert into sales values (2022, 1, 40)", "ORA-14400: inserted partition key does not map to any partition"},
        {false, "update sales set yr = 2030 where amount = 10", "ORA-14400: inserted partition key does not map to any partition"},
        {false, "select amount from sales partition (s2) order by 1", "20; 30"},
        {false, "create table bad_order (n number) partition by range (n) (partition a values less than (10), "
                "partition b values less than (5))", "ORA-14037: partition bound of partition \"A\" is too high"},
        {false, "select count(*) from user_tables where table_name = 'BAD_ORDER'", "0"},
        {false, "create table bad_key (n number) partition by range (m) (partition a values less than (10))", "ORA-00904: \"M\": invalid identifier"},
        {false, "create table bad_interval (d date) partition by range (d) interval (numtoyminterval(1, 'MONTH')) "
                "(partition a values less than (maxvalue))", "ORA-14761: MAXVALUE partition cannot be specified for Interval partitioned objects"},
    });
}

TEST_F(SimPartitionedTables, ListAndHashPartitions)
{
    runSteps({
        {false, "create table by_region (id number, region varchar2(10)) partition by list (region) "
                "(partition east values ('NY', 'NJ'), partition west values ('CA'), partition other values (default))", "no error"},
        {false, "insert into by_region values (1, 'NY')", "no error"},
        {false, "insert into by_region values (2, 'CA')", "no error"},
        {false, "insert into by_region values (3, 'TX')", "no error"},
        {false, "insert into by_region values (4, null)", "no error"},
        {false, "select id from by_region partition (east)", "1"},
        {false, "select id from by_region partition (other) order by id", "3; 4"},
        {false, "select partition_name, high_value from user_tab_partitions where table_name = 'BY_REGION' order by partition_position",
         "EAST|'NY', 'NJ'; WEST|'CA'; OTHER|DEFAULT"},
        {false, "alter table by_region add partition south values ('TX')", "ORA-14323: cannot add partition when DEFAULT partition exists"},
        {false, "create table strict_list (c varchar2(2)) partition by list (c) (partition a values ('A'))", "no error"},
        {false, "insert into strict_list values ('B')", "ORA-14400: inserted partition key does not map to any partition"},
        {false, "create table hashed (id number) partition by hash (id) partitions 4", "no error"},
        {false, "insert into hashed select empno from emp", "no error"},
        {false, "select partitioning_type, partition_count from user_part_tables where table_name = 'HASHED'", "HASH|4"},
        {false, "select count(*) from user_tab_partitions where table_name = 'HASHED' and high_value is null", "4"},
        {false, "create table hashed_named (id number) partition by hash (id) (partition h1, partition h2)", "no error"},
        {false, "alter table hashed_named drop partition h1",
         "ORA-14255: table is not partitioned by Range, List, Composite Range or Composite List method"},
    });
}

TEST_F(SimPartitionedTables, AlterTablePartitionsAndStatistics)
{
    runSteps({
        {false, "create table t_part (id number, d date) partition by range (d) (partition p1 values less than "
                "(date '2020-01-01'), partition p2 values less than (date '2021-01-01'))", "no error"},
        {false, "insert into t_part values (1, date '2019-05-01')", "no error"},
        {false, "insert into t_part values (2, date '2020-05-01')", "no error"},
        {false, "insert into t_part values (3, date '2020-06-01')", "no error"},
        {false, "insert into t_part values (4, date '2022-06-01')", "ORA-14400: inserted partition key does not map to any partition"},
        {false, "alter table t_part add partition p0 values less than (date '2019-01-01')",
         "ORA-14074: partition bound must collate higher than that of the last partition"},
        {false, "alter table t_part add partition p3 values less than (maxvalue) tablespace system", "no error"},
        {false, "insert into t_part values (4, date '2022-06-01')", "no error"},
        {false, "alter table t_part add partition p4 values less than (date '2030-01-01')",
         "ORA-14074: partition bound must collate higher than that of the last partition"},
        {false, "alter table t_part add partition p1 values less than (date '2030-01-01')", "ORA-14013: duplicate partition name"},
        {false, "begin dbms_stats.gather_table_stats(user, 'T_PART'); end;", "no error"},
        {false, "select partition_name, num_rows, tablespace_name from user_tab_partitions where table_name = 'T_PART' order by 1",
         "P1|1|USERS; P2|2|USERS; P3|1|SYSTEM"},
        {false, "alter table t_part truncate partition p2", "no error"},
        {false, "select id from t_part order by id", "1; 4"},
        {false, "alter table t_part drop partition p1", "no error"},
        {false, "select id from t_part", "4"},
        {false, "select partition_name, partition_position from user_tab_partitions where table_name = 'T_PART' order by 2", "P2|1; P3|2"},
        // the first partition now takes what the dropped one did
        {false, "insert into t_part values (5, date '2010-01-01')", "no error"},
        {false, "select id from t_part partition (p2)", "5"},
        {false, "alter table t_part drop partition p9", "ORA-02149: Specified partition does not exist"},
        {false, "alter table emp drop partition p1", "ORA-14501: object is not partitioned"},
        {false, "alter table t_part drop partition p3", "no error"},
        {false, "alter table t_part drop partition p2", "ORA-14083: cannot drop the only partition of a partitioned table"},
        {true, "select count(*) from dba_tab_partitions where table_owner = 'SCOTT' and table_name = 'T_PART'", "1"},
        {false, "drop table t_part", "no error"},
        {false, "select count(*) from user_tab_partitions", "0"},
        {false, "select count(*) from user_part_tables", "0"},
    });
}

TEST_F(SimPartitionedTables, AnIntervalMakesPartitionsAsRowsArrive)
{
    runSteps({
        {false, "create table monthly (id number, d date) partition by range (d) interval (numtoyminterval(1, 'MONTH')) "
                "(partition p0 values less than (date '2024-01-01'))", "no error"},
        {false, "insert into monthly values (1, date '2023-12-31')", "no error"},
        {false, "insert into monthly values (2, date '2024-03-15')", "no error"},
        {false, "insert into monthly values (3, date '2024-03-01')", "no error"},
        {false, "insert into monthly values (4, date '2024-01-01')", "no error"},
        {false, "select partition_position, high_value, interval from user_tab_partitions where table_name = 'MONTHLY' "
                "order by partition_position",
         "1|TO_DATE(' 2024-01-01 00:00:00', 'SYYYY-MM-DD HH24:MI:SS', 'NLS_CALENDAR=GREGORIAN')|NO; "
         "2|TO_DATE(' 2024-02-01 00:00:00', 'SYYYY-MM-DD HH24:MI:SS', 'NLS_CALENDAR=GREGORIAN')|YES; "
         "3|TO_DATE(' 2024-04-01 00:00:00', 'SYYYY-MM-DD HH24:MI:SS', 'NLS_CALENDAR=GREGORIAN')|YES"},
        {false, "select interval, partition_count from user_part_tables", "NUMTOYMINTERVAL(1, 'MONTH')|1048575"},
        {false, "alter table monthly add partition p9 values less than (date '2030-01-01')",
         "ORA-14760: ADD PARTITION is not permitted on Interval partitioned objects"},
        {false, "create table numbered (n number) partition by range (n) interval (100) (partition low values less than (100))", "no error"},
        {false, "insert into numbered select empno from emp where empno < 7500", "no error"},
        {false, "select high_value from user_tab_partitions where table_name = 'NUMBERED' order by partition_position", "100; 7400; 7500"},
        {false, "create table copied partition by range (sal) interval (1000) (partition low values less than (1000)) "
                "as select ename, sal from emp", "no error"},
        {false, "select high_value from user_tab_partitions where table_name = 'COPIED' order by partition_position",
         "1000; 2000; 3000; 4000; 6000"},
        {false, "create table moving (n number) partition by range (n) (partition a values less than (10), "
                "partition b values less than (20)) enable row movement", "no error"},
        {false, "insert into moving values (5)", "no error"},
        {false, "update moving set n = 15", "no error"},
        {false, "select n from moving partition (b)", "15"},
    });
    const auto s = logon();
    const QString name = outcomeOf(*s, QStringLiteral("select partition_name from user_tab_partitions where table_name = 'MONTHLY' "
                                                       "and partition_position = 3"));
    EXPECT_TRUE(name.startsWith(QStringLiteral("SYS_P"))) << name.toStdString();
    EXPECT_EQ(outcomeOf(*s, QStringLiteral("select id from monthly partition (%1) order by id").arg(name)), QStringLiteral("2; 3"));
}

TEST_F(SimPartitionedTables, MetadataShowsThePartitionClause)
{
    const auto s = logon();
    EXPECT_EQ(outcomeOf(*s, QStringLiteral("create table t_part (id number, d date) partition by range (d) (partition p1 values less than "
                                           "(date '2020-01-01'), partition p2 values less than (maxvalue))")),
              QStringLiteral("no error"));
    const QString ddl = outcomeOf(*s, QStringLiteral("select dbms_metadata.get_ddl('TABLE', 'T_PART') from dual"));
    EXPECT_TRUE(ddl.contains(QStringLiteral("PARTITION BY RANGE (\"D\")"))) << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("PARTITION \"P1\"  VALUES LESS THAN (TO_DATE(' 2020-01-01 00:00:00', 'SYYYY-MM-DD HH24:MI:SS', "
                                            "'NLS_CALENDAR=GREGORIAN'))")))
        << ddl.toStdString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("PARTITION \"P2\"  VALUES LESS THAN (MAXVALUE)"))) << ddl.toStdString();
}

}  // namespace
}  // namespace sirol::test
