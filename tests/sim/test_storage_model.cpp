// The demo instance's storage model: dbms_space figures, index_stats after
// ANALYZE, the maintenance statements and the rights around them.
#include <chrono>

#include "sim/procedures.h"
#include "sim_fixture.h"

namespace sirol::test {

using db::ParamDirection;
using db::ParamType;
using db::Value;

namespace {

class SimStorage : public SimTest {
protected:
    struct Usage {
        long long total = 0, totalBytes = 0, unused = 0, unusedBytes = 0, fileId = 0, blockId = 0, lastBlock = 0;
    };

    static std::vector<db::BoundParam> spaceArgs(const QString& owner, const QString& name, int outs,
                                                 const QString& type = QStringLiteral("INDEX"))
    {
        std::vector<db::BoundParam> p{param(ParamType::String, Value::text(owner)), param(ParamType::String, Value::text(name)),
                                      param(ParamType::String, Value::text(type))};
        for (int i = 0; i < outs; ++i) p.push_back(param(ParamType::Integer, Value(), ParamDirection::Output));
        return p;
    }

    static void call(db::DriverSession& s, const QString& procedure, std::vector<db::BoundParam>& p)
    {
        db::ExecOptions o;
        o.type = db::CommandType::StoredProcedure;
        o.timeoutSeconds = 15;
        s.execute(procedure, p, o);
    }

    static Usage unused(db::DriverSession& s, const QString& owner, const QString& name,
                        const QString& type = QStringLiteral("INDEX"))
    {
        std::vector<db::BoundParam> p = spaceArgs(owner, name, 7, type);
        call(s, QStringLiteral("dbms_space.unused_space"), p);
        return Usage{p[3].value.toLongLong(), p[4].value.toLongLong(), p[5].value.toLongLong(), p[6].value.toLongLong(),
                     p[7].value.toLongLong(), p[8].value.toLongLong(), p[9].value.toLongLong()};
    }

    static long long freeBlocks(db::DriverSession& s, const QString& owner, const QString& name)
    {
        std::vector<db::BoundParam> p = spaceArgs(owner, name, 0);
        p.push_back(param(ParamType::Integer, Value::number(0LL)));
        p.push_back(param(ParamType::Integer, Value(), ParamDirection::Output));
        call(s, QStringLiteral("dbms_space.free_blocks"), p);
        return p[4].value.toLongLong();
    }

    // unformatted, fs1..fs4, full (blocks)
    static std::vector<long long> spaceUsage(db::DriverSession& s, const QString& owner, const QString& name)
    {
        std::vector<db::BoundParam> p = spaceArgs(owner, name, 12);
        call(s, QStringLiteral("dbms_space.space_usage"), p);
        std::vector<long long> out;
        for (int i = 3; i < 15; i += 2) {
            out.push_back(p[static_cast<size_t>(i)].value.toLongLong());
            EXPECT_EQ(p[static_cast<size_t>(i + 1)].value.toLongLong(), out.back() * 8192);
        }
        return out;
    }

    static QString callError(db::DriverSession& s, const QString& procedure, std::vector<db::BoundParam> p)
    {
        try {
            call(s, procedure, p);
        } catch (const db::DbError& e) {
            return e.description();
        }
        return QStringLiteral("no error");
    }

    static QString wastage(db::DriverSession& s, const QString& owner, const QString& index)
    {
        run(s, QStringLiteral("ANALYZE INDEX \"%1\".\"%2\" VALIDATE STRUCTURE").arg(owner, index));
        return scalar(s, QStringLiteral("select (del_lf_rows_len/lf_rows_len)*100 as wastage from index_stats"));
    }
};

TEST_F(SimStorage, UnusedSpaceCountsWholeExtentsOf8KBlocks)
{
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    for (const char* index : {"PK_EMP", "EMP_DEPTNO_IX", "PK_DEPT"}) {
        SCOPED_TRACE(index);
        const Usage u = unused(*s, QStringLiteral("SCOTT"), QString::fromLatin1(index));
        EXPECT_GT(u.total, 0);
        EXPECT_EQ(u.total % 8, 0);
        EXPECT_EQ(u.totalBytes, u.total * 8192);
        EXPECT_EQ(u.unusedBytes, u.unused * 8192);
        EXPECT_GT(u.unused, 0) << "the bar has an unused part";
        EXPECT_LT(u.unused, u.total);
        EXPECT_GE(u.fileId, 3);
        EXPECT_GT(u.lastBlock, 0);
    }
}

TEST_F(SimStorage, SegmentsGrowWithTheRealPages)
{
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    const Usage before = unused(*s, QStringLiteral("SCOTT"), QStringLiteral("PK_EMP"));
    auto scott = logon();
    run(*scott, QStringLiteral("create table big (id number(10) constraint pk_big primary key, txt varchar2(200))"));
    auto insert = [&](int from, int count) {
        scott->begin();
        for (int i = from; i < from + count; ++i)
            run(*scott, QStringLiteral("insert into big values (%1, '%2')").arg(i).arg(QString(180, u'x')));
        scott->commit();
    };
    insert(1, 20);
    const Usage small = unused(*s, QStringLiteral("SCOTT"), QStringLiteral("BIG"), QStringLiteral("TABLE"));
    insert(100, 3000);
    const Usage grown = unused(*s, QStringLiteral("SCOTT"), QStringLiteral("BIG"), QStringLiteral("TABLE"));
    EXPECT_GT(grown.total, 60);  // 3,020 rows of 180 bytes
    EXPECT_GT(grown.total, small.total);
    EXPECT_EQ(grown.total % 8, 0);
    EXPECT_EQ(unused(*s, QStringLiteral("SCOTT"), QStringLiteral("PK_EMP")).total, before.total);
}

TEST_F(SimStorage, FreeBlocksAndSpaceUsageFollowTheTablespace)
{
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    EXPECT_EQ(scalar(*s, QStringLiteral("select tablespace_name from all_indexes where owner = 'HR_ARCHIVE' and index_name = 'REGIONS_NAME_IX'")),
              QStringLiteral("INDX"));
    EXPECT_EQ(scalar(*s, QStringLiteral("select segment_space_management from user_tablespaces where tablespace_name = 'INDX'")),
              QStringLiteral("MANUAL"));
    EXPECT_EQ(scalar(*s, QStringLiteral("select segment_space_management from user_tablespaces where tablespace_name = 'USERS'")),
              QStringLiteral("AUTO"));

    // MANUAL: free_blocks works, space_usage is refused.
    const Usage m = unused(*s, QStringLiteral("HR_ARCHIVE"), QStringLiteral("REGIONS_NAME_IX"));
    const long long free = freeBlocks(*s, QStringLiteral("HR_ARCHIVE"), QStringLiteral("REGIONS_NAME_IX"));
    EXPECT_LE(free, m.total - m.unused);
    EXPECT_TRUE(callError(*s, QStringLiteral("dbms_space.space_usage"), spaceArgs(QStringLiteral("HR_ARCHIVE"), QStringLiteral("REGIONS_NAME_IX"), 12))
                    .startsWith(QStringLiteral("ORA-10614: ")));

    // AUTO: space_usage works, free_blocks is refused.
    const Usage a = unused(*s, QStringLiteral("SCOTT"), QStringLiteral("PK_EMP"));
    const std::vector<long long> u = spaceUsage(*s, QStringLiteral("SCOTT"), QStringLiteral("PK_EMP"));
    EXPECT_LE(u[1] + u[2] + u[3] + u[4] + u[5], a.total);
    EXPECT_GT(u[1] + u[2] + u[3] + u[4] + u[5], 0);
    auto args = spaceArgs(QStringLiteral("SCOTT"), QStringLiteral("PK_EMP"), 0);
    args.push_back(param(ParamType::Integer, Value::number(0LL)));
    args.push_back(param(ParamType::Integer, Value(), ParamDirection::Output));
    EXPECT_TRUE(callError(*s, QStringLiteral("dbms_space.free_blocks"), args).startsWith(QStringLiteral("ORA-10618: ")));
}

TEST_F(SimStorage, RightsAndMissingSegments)
{
    auto scott = logon();
    EXPECT_TRUE(callError(*scott, QStringLiteral("dbms_space.unused_space"), spaceArgs(QStringLiteral("HR_ARCHIVE"), QStringLiteral("REG_ID_PK"), 7))
                    .startsWith(QStringLiteral("ORA-01031: ")));
    EXPECT_TRUE(callError(*scott, QStringLiteral("dbms_space.unused_space"), spaceArgs(QStringLiteral("SCOTT"), QStringLiteral("NO_SUCH_IX"), 7))
                    .startsWith(QStringLiteral("ORA-00942: ")));
    EXPECT_TRUE(callError(*scott, QStringLiteral("dbms_space.unused_space"), spaceArgs(QStringLiteral("SCOTT"), QStringLiteral("PK_EMP"), 3))
                    .contains(QStringLiteral("PLS-00306")));
    EXPECT_EQ(unused(*scott, QStringLiteral("SCOTT"), QStringLiteral("PK_EMP")).totalBytes % 8192, 0);
    EXPECT_TRUE(errorOf(*scott, QStringLiteral("ANALYZE INDEX \"HR_ARCHIVE\".\"REG_ID_PK\" VALIDATE STRUCTURE")).startsWith(QStringLiteral("ORA-01031: ")));
    EXPECT_TRUE(errorOf(*scott, QStringLiteral("ALTER INDEX \"HR_ARCHIVE\".\"REG_ID_PK\" REBUILD")).startsWith(QStringLiteral("ORA-01031: ")));
    EXPECT_TRUE(errorOf(*scott, QStringLiteral("ANALYZE INDEX NO_SUCH_IX VALIDATE STRUCTURE")).startsWith(QStringLiteral("ORA-01418: ")));
    EXPECT_TRUE(errorOf(*scott, QStringLiteral("select username from sys.dba_users")).startsWith(QStringLiteral("ORA-00942: ")));
    EXPECT_TRUE(errorOf(*scott, QStringLiteral("create index notes_ix on emp (ename) tablespace nowhere")).startsWith(QStringLiteral("ORA-00959: ")));
    try {
        logon(QStringLiteral("HR_ARCHIVE"), QStringLiteral("archive"));
        ADD_FAILURE() << "a locked account logged on";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("ORA-28000: ")));
    }
}

TEST_F(SimStorage, AccountsAllAndOpen)
{
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    const QStringList all = rows(*s, QStringLiteral("select username from sys.dba_users order by 1"));
    const QStringList open = rows(*s, QStringLiteral("select username from sys.dba_users WHERE account_status = 'OPEN' order by 1"));
    EXPECT_TRUE(all.contains(QStringLiteral("HR_ARCHIVE")));
    EXPECT_FALSE(open.contains(QStringLiteral("HR_ARCHIVE")));
    EXPECT_TRUE(open.contains(QStringLiteral("GUEST")));
    EXPECT_EQ(all.size(), open.size() + 1);
    EXPECT_TRUE(rows(*s, QStringLiteral("SELECT index_name FROM all_indexes WHERE owner = 'GUEST' ORDER BY 1")).isEmpty());
    EXPECT_EQ(rows(*s, QStringLiteral("SELECT index_name FROM all_indexes WHERE owner = 'HR_ARCHIVE' ORDER BY 1")),
              QStringList({"REGIONS_NAME_IX", "REG_ID_PK"}));
    auto scott = logon();
    EXPECT_EQ(rows(*scott, QStringLiteral("SELECT index_name FROM user_indexes ORDER BY 1")),
              QStringList({"EMP_DEPTNO_IX", "PK_DEPT", "PK_EMP"}));
}

TEST_F(SimStorage, DeletedEntriesRiseAndMaintenanceClearsThem)
{
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    EXPECT_EQ(wastage(*s, QStringLiteral("SCOTT"), QStringLiteral("PK_EMP")), QStringLiteral("0"));
    const QStringList stats = rows(*s, QStringLiteral("select lf_rows, del_lf_rows, name, height from index_stats"));
    EXPECT_EQ(stats, QStringList({"14|0|PK_EMP|1"}));

    auto scott = logon();
    // Deletes rolled back leave no deleted entries.
    scott->begin();
    run(*scott, QStringLiteral("delete from emp where deptno = 30"));
    scott->rollback();
    EXPECT_EQ(wastage(*s, QStringLiteral("SCOTT"), QStringLiteral("PK_EMP")), QStringLiteral("0"));
    run(*scott, QStringLiteral("delete from emp where deptno = 30"));
    run(*scott, QStringLiteral("commit"));
    const double w = wastage(*s, QStringLiteral("SCOTT"), QStringLiteral("PK_EMP")).toDouble();
    EXPECT_GT(w, 30.0);
    EXPECT_LT(w, 60.0);
    const QStringList after = scalar(*s, QStringLiteral("select lf_rows, del_lf_rows, del_lf_rows_len, lf_rows_len from index_stats")).split(u'|');
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after[0], QStringLiteral("14"));
    EXPECT_EQ(after[1], QStringLiteral("6"));
    EXPECT_LE(after[2].toLongLong(), after[3].toLongLong());
    EXPECT_GT(wastage(*s, QStringLiteral("SCOTT"), QStringLiteral("EMP_DEPTNO_IX")).toDouble(), 30.0);

    run(*s, QStringLiteral("ALTER INDEX \"SCOTT\".\"PK_EMP\" REBUILD"));
    EXPECT_EQ(wastage(*s, QStringLiteral("SCOTT"), QStringLiteral("PK_EMP")), QStringLiteral("0"));
    run(*s, QStringLiteral("ALTER INDEX \"SCOTT\".\"EMP_DEPTNO_IX\" COALESCE"));
    EXPECT_EQ(wastage(*s, QStringLiteral("SCOTT"), QStringLiteral("EMP_DEPTNO_IX")), QStringLiteral("0"));

    // No leaf rows at all: the wastage query divides by zero.
    run(*scott, QStringLiteral("delete from emp"));
    run(*scott, QStringLiteral("commit"));
    run(*s, QStringLiteral("ALTER INDEX \"SCOTT\".\"PK_EMP\" REBUILD"));
    run(*s, QStringLiteral("ANALYZE INDEX \"SCOTT\".\"PK_EMP\" VALIDATE STRUCTURE"));
    EXPECT_TRUE(errorOf(*s, QStringLiteral("select (del_lf_rows_len/lf_rows_len)*100 as wastage from index_stats")).startsWith(QStringLiteral("ORA-01476: ")));
}

TEST_F(SimStorage, AllocateAndDeallocateMoveTheUnusedBlocks)
{
    auto s = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    const Usage before = unused(*s, QStringLiteral("SCOTT"), QStringLiteral("PK_DEPT"));
    run(*s, QStringLiteral("ALTER INDEX \"SCOTT\".\"PK_DEPT\"\r\nALLOCATE EXTENT"));
    const Usage more = unused(*s, QStringLiteral("SCOTT"), QStringLiteral("PK_DEPT"));
    EXPECT_EQ(more.total, before.total + 8);
    EXPECT_EQ(more.unused, before.unused + 8);
    run(*s, QStringLiteral("ALTER INDEX \"SCOTT\".\"PK_DEPT\"\r\nDEALLOCATE UNUSED"));
    const Usage less = unused(*s, QStringLiteral("SCOTT"), QStringLiteral("PK_DEPT"));
    EXPECT_EQ(less.unused, 0);
    EXPECT_EQ(less.total, before.total - before.unused);
    // The state survives a new session.
    auto again = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));
    EXPECT_EQ(unused(*again, QStringLiteral("SCOTT"), QStringLiteral("PK_DEPT")).total, less.total);
    run(*s, QStringLiteral("ALTER INDEX \"SCOTT\".\"PK_DEPT\" REBUILD"));
    EXPECT_EQ(unused(*s, QStringLiteral("SCOTT"), QStringLiteral("PK_DEPT")).total, before.total);
}

}  // namespace

}  // namespace sirol::test

namespace sirol::test {
namespace {

// The storage views, read with the statements the storage window sends.
class SimStorageViews : public SimTest {
protected:
    std::unique_ptr<db::DriverSession> dba = logon(QStringLiteral("SYSTEM"), QStringLiteral("manager"));

    long long number(const QString& sql) { return scalar(*dba, sql).toLongLong(); }
};

TEST_F(SimStorageViews, FreeSpaceAndExtentsAddUpToTheFiles)
{
    const QStringList spaces = rows(*dba, QStringLiteral("select tablespace_name, status, initial_extent, next_extent, min_extents, max_extents,\n"
                                                         "contents, logging, extent_management, allocation_type from dba_tablespaces where tablespace_name != 'TEMP'"));
    EXPECT_EQ(spaces.size(), 4);
    for (const QString& ts : {QStringLiteral("SYSTEM"), QStringLiteral("USERS"), QStringLiteral("INDX"), QStringLiteral("UNDOTBS1")}) {
        SCOPED_TRACE(ts.toStdString());
        const long long files = number(QStringLiteral("select sum(bytes) from dba_data_files where tablespace_name = '%1'").arg(ts));
        const long long free = number(QStringLiteral("select nvl(sum(bytes), 0) from dba_free_space where tablespace_name = '%1'").arg(ts));
        const long long used = number(QStringLiteral("select nvl(sum(bytes), 0) from dba_extents where tablespace_name = '%1'").arg(ts));
        EXPECT_EQ(free + used, files);
        EXPECT_GT(used, 0);
    }
    // The tablespace detail's statement, with its widened mask.
    const QStringList detail = rows(*dba, QStringLiteral(
        "SELECT DF.BYTES, NVL(DF.BYTES-SUM(FS.BYTES),DF.BYTES), NVL(SUM(FS.BYTES),0),\n"
        "NVL(TO_CHAR((DF.BYTES-SUM(FS.BYTES))*100/DF.BYTES, 990.99),100), NVL(TO_CHAR(SUM(FS.BYTES)*100/DF.BYTES, 990.99),0)\n"
        "FROM DBA_FREE_SPACE FS, (SELECT TABLESPACE_NAME, SUM(BYTES) BYTES FROM DBA_DATA_FILES GROUP BY TABLESPACE_NAME ) DF\n"
        "WHERE FS.TABLESPACE_NAME (+) = DF.TABLESPACE_NAME AND DF.TABLESPACE_NAME = ? GROUP BY DF.TABLESPACE_NAME, DF.BYTES"),
        {param(db::ParamType::String, db::Value::text(QStringLiteral("USERS")))});
    ASSERT_EQ(detail.size(), 1);
    EXPECT_TRUE(detail[0].startsWith(QStringLiteral("2789212160|"))) << detail[0].toStdString();  // 100M + 2560M
    // A segment's bytes and extents are the sum and count of its extents.
    EXPECT_EQ(rows(*dba, QStringLiteral("select s.bytes - sum(e.bytes), s.extents - count(*) from dba_segments s, dba_extents e "
                                        "where e.owner = s.owner and e.segment_name = s.segment_name and e.segment_type = s.segment_type "
                                        "group by s.owner, s.segment_name, s.segment_type, s.bytes, s.extents having s.bytes <> sum(e.bytes) "
                                        "or s.extents <> count(*)")),
              QStringList());
}

TEST_F(SimStorageViews, FilesAgreeAndTheirStatisticsGrowWithTheWork)
{
    EXPECT_EQ(rows(*dba, QStringLiteral("select d.file_id from sys.dba_data_files d, sys.v_$datafile v where d.file_id = v.file# "
                                        "and (d.file_name <> v.name or d.bytes <> v.bytes)")),
              QStringList());
    EXPECT_EQ(number(QStringLiteral("select count(*) from v$datafile")), number(QStringLiteral("select count(*) from v$filestat")));
    const long long writes = number(QStringLiteral("select sum(phywrts) from v$filestat"));
    auto scott = logon();
    scott->begin();
    for (int i = 0; i < 50; ++i) run(*scott, QStringLiteral("insert into bonus values ('X%1', 'CLERK', 100, 0)").arg(i));
    EXPECT_EQ(number(QStringLiteral("select sum(xacts) from v$rollstat")), 1);
    scott->commit();
    EXPECT_EQ(number(QStringLiteral("select sum(xacts) from v$rollstat")), 0);
    EXPECT_GT(number(QStringLiteral("select sum(phywrts) from v$filestat")), writes);
    EXPECT_GE(number(QStringLiteral("select count(*) from v$filestat where phywrts > 0 and phyrds > 0")), 3);
    EXPECT_TRUE(errorOf(*scott, QStringLiteral("select * from v$filestat")).startsWith(QStringLiteral("ORA-00942")));
    EXPECT_TRUE(errorOf(*scott, QStringLiteral("select * from sys.v_$datafile")).startsWith(QStringLiteral("ORA-00942")));
    EXPECT_TRUE(errorOf(*scott, QStringLiteral("select * from dba_segments")).startsWith(QStringLiteral("ORA-00942")));
}

TEST_F(SimStorageViews, RedoLogsSwitchWithTheWork)
{
    const auto current = [&] { return rows(*dba, QStringLiteral("select group#, sequence#, first_change# from v$log where status = 'CURRENT'")); };
    ASSERT_EQ(current().size(), 1);
    EXPECT_EQ(number(QStringLiteral("select count(*) from v$log where status = 'UNUSED' and sequence# = 0")), 1);
    EXPECT_EQ(number(QStringLiteral("select sum(members) from v$log")), number(QStringLiteral("select count(*) from v$logfile")));
    const QStringList before = current().front().split(u'|');
    auto scott = logon();
    scott->begin();
    for (int i = 0; i < 2100; ++i) run(*scott, QStringLiteral("insert into bonus values ('Y%1', 'CLERK', 100, 0)").arg(i));
    scott->commit();
    const QStringList after = current().front().split(u'|');
    EXPECT_GT(after[1].toLongLong(), before[1].toLongLong());
    EXPECT_GT(after[2].toLongLong(), before[2].toLongLong());
    EXPECT_NE(after[0], before[0]);
    EXPECT_EQ(number(QStringLiteral("select count(*) from v$controlfile_record_section where records_used > records_total")), 0);
    EXPECT_EQ(number(QStringLiteral("select records_used from v$controlfile_record_section where type = 'REDO LOG'")), 3);
    EXPECT_EQ(number(QStringLiteral("select records_used from v$controlfile_record_section where type = 'DATAFILE'")),
              number(QStringLiteral("select count(*) from v$datafile")));
    EXPECT_EQ(rows(*dba, QStringLiteral("select name, decode(status,'','OK') from v$controlfile")).size(), 3);
}

TEST_F(SimStorageViews, RollbackSegmentsAndUndoWaits)
{
    const QStringList segs = rows(*dba, QStringLiteral(
        "select b.segment_id, a.segment_name, a.tablespace_name, a.bytes/1024, a.initial_extent, a.extents,\n"
        "a.max_extents, b.Status, c.writes, c.waits, c.xacts from dba_segments a, dba_rollback_segs b,\n"
        "v$rollstat c where a.segment_type in ('ROLLBACK','TYPE2 UNDO') and a.segment_name = b.segment_name\n"
        "and b.segment_id = c.usn and (b.instance_num = (select value from v$parameter\n"
        "where name = 'instance_number') or b.instance_num is null) order by 1"));
    ASSERT_EQ(segs.size(), 4);  // the offline one has no statistics
    EXPECT_TRUE(segs[0].startsWith(QStringLiteral("0|SYSTEM|SYSTEM|")));
    EXPECT_EQ(number(QStringLiteral("select count(*) from dba_rollback_segs where status = 'OFFLINE'")), 1);
    const QStringList waits = rows(*dba, QStringLiteral(
        "select count, count/(select sum(value)\n"
        "from v$sysstat where name in ('consistent gets')) from v$waitstat\n"
        "where class in ('system undo header','system undo block','undo header','undo block')"));
    ASSERT_EQ(waits.size(), 4);
    EXPECT_GT(number(QStringLiteral("select value from v$sysstat where name = 'consistent gets'")), 0);
    EXPECT_EQ(rows(*dba, QStringLiteral("select class from v$waitstat where class like '%undo%'")),
              QStringList({"save undo block", "save undo header", "system undo header", "system undo block", "undo header", "undo block"}));
}

}  // namespace
}  // namespace sirol::test

namespace sirol::test {
namespace {

TEST_F(SimStorage, AProcedureCallsTimeOutCoversItsStatements)
{
    sim::registerProcedure(QStringLiteral("TEST_STORAGE.SPIN"), [](sim::ProcedureContext& ctx, std::vector<db::BoundParam>&) {
        std::vector<db::BoundParam> none;
        db::ExecResult r = ctx.run(QStringLiteral("select count(*) from all_tab_columns a, all_tab_columns b, all_tab_columns c, "
                                                  "all_tab_columns d, all_tab_columns e"),
                                   none);
        if (r.cursor) r.cursor->fetch();
    });
    auto s = logon();
    std::vector<db::BoundParam> none;
    db::ExecOptions o;
    o.type = db::CommandType::StoredProcedure;
    o.timeoutSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    try {
        s->execute(QStringLiteral("test_storage.spin"), none, o);
        ADD_FAILURE() << "the call ran to its end";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("ORA-01013: "))) << e.description().toStdString();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace sirol::test
