// TIMESTAMP and INTERVAL values on the demo instance: literals, the clock's
// timestamps, arithmetic, conversions, EXTRACT, display, columns.
#include <QTimeZone>

#include "sim_fixture.h"
#include "support/doubles.h"

namespace sirol::test {
namespace {

class SimTimeValues : public SimTest {
protected:
    SimTimeValues() { clock->time = QDateTime(QDate(2024, 1, 2), QTime(15, 4, 5, 123), QTimeZone(5 * 3600 + 1800)); }
    ScopedClock clock;

    struct Case {
        const char* expression;
        const char* expected;
    };
    void expectAll(db::DriverSession& s, std::initializer_list<Case> cases, const char* from = "dual")
    {
        for (const Case& c : cases)
            EXPECT_EQ(outcomeOf(s, QStringLiteral("select %1 from %2").arg(QLatin1String(c.expression), QLatin1String(from))),
                      QString::fromUtf8(c.expected))
                << c.expression;
    }
};

TEST_F(SimTimeValues, LiteralsAndTheClockShowAsOracleShowsThem)
{
    const auto s = logon();
    expectAll(*s, {
        {"timestamp '2024-01-02 03:04:05.123'", "02-JAN-24 03.04.05.123000 AM"},
        {"timestamp '1999-12-31 23:59:59'", "31-DEC-99 11.59.59.000000 PM"},
        {"timestamp '2024-01-02 03:04:05 +02:00'", "02-JAN-24 03.04.05.000000 AM +02:00"},
        {"interval '1' day", "+000000001 00:00:00.000000"},
        {"interval '2' hour", "+000000000 02:00:00.000000"},
        {"interval '90' minute", "+000000000 01:30:00.000000"},
        {"interval '1 02:03:04' day to second", "+000000001 02:03:04.000000"},
        {"interval '-1 02:03:04.5' day to second", "-000000001 02:03:04.500000"},
        {"interval '1-6' year to month", "+000000001-06"},
        {"interval '18' month", "+000000001-06"},
        {"interval '123' day(3)", "+000000123 00:00:00.000000"},
        {"interval '4:30' hour to minute", "+000000000 04:30:00.000000"},
        {"systimestamp", "02-JAN-24 03.04.05.123000 PM +05:30"},
        {"current_timestamp", "02-JAN-24 03.04.05.123000 PM +05:30"},
        {"localtimestamp", "02-JAN-24 03.04.05.123000 PM"},
        {"to_char(current_date, 'YYYY-MM-DD HH24:MI:SS')", "2024-01-02 15:04:05"},
        {"to_char(systimestamp, 'YYYY-MM-DD HH24:MI:SS.FF3 TZH:TZM')", "2024-01-02 15:04:05.123 +05:30"},
        {"to_char(timestamp '2024-01-02 03:04:05.123456789', 'HH24:MI:SS.FF9 / FF2 / FF')", "03:04:05.123456789 / 12 / 123456"},
        {"to_char(interval '1 02:03:04' day to second)", "+000000001 02:03:04.000000"},
        {"'Now: ' || systimestamp", "Now: 02-JAN-24 03.04.05.123000 PM +05:30"},
        {"interval '1' day || null", "+000000001 00:00:00.000000"},
    });
}

TEST_F(SimTimeValues, LiteralsOracleRefusesFailWithItsErrors)
{
    const auto s = logon();
    expectAll(*s, {
        {"interval '100' day", "ORA-01873: the leading precision of the interval is too small"},
        {"interval '1 25:00:00' day to second", "ORA-01850: hour must be between 0 and 23"},
        {"interval '1-12' year to month", "ORA-01843: not a valid month"},
        {"interval 'x' day", "ORA-01867: the interval is invalid"},
        {"interval '1' fortnight", "ORA-30089: missing or invalid <datetime field>"},
        {"timestamp '2024-02-30 00:00:00'", "ORA-01847: day of month must be between 1 and last day of month"},
        {"timestamp 'yesterday'", "ORA-01861: literal does not match format string"},
    });
}

TEST_F(SimTimeValues, ArithmeticFollowsOracleTypes)
{
    const auto s = logon();
    expectAll(*s, {
        // a date moved by an interval stays a date
        {"to_char(date '2024-01-31' - interval '1' day, 'YYYY-MM-DD HH24:MI')", "2024-01-30 00:00"},
        {"to_char(sysdate + interval '90' minute, 'YYYY-MM-DD HH24:MI:SS')", "2024-01-02 16:34:05"},
        {"to_char(date '2024-01-15' + interval '1-1' year to month, 'YYYY-MM-DD')", "2025-02-15"},
        {"date '2024-01-31' + interval '1' month", "ORA-01839: date not valid for month specified"},
        // timestamps moved by intervals, and differences of timestamps
        {"timestamp '2024-01-02 23:30:00.25' + interval '1' hour", "03-JAN-24 12.30.00.250000 AM"},
        {"interval '1' day + timestamp '2024-01-02 00:00:00'", "03-JAN-24 12.00.00.000000 AM"},
        {"timestamp '2024-03-01 00:00:00' - timestamp '2024-02-28 12:00:00.5'", "+000000001 11:59:59.500000"},
        {"timestamp '2024-01-01 00:00:00' - timestamp '2024-01-02 00:00:00'", "-000000001 00:00:00.000000"},
        {"date '2024-01-03' - timestamp '2024-01-02 00:00:00'", "+000000001 00:00:00.000000"},
        {"timestamp '2024-01-01 12:00:00 +02:00' - timestamp '2024-01-01 12:00:00 +00:00'", "-000000000 02:00:00.000000"},
        {"interval '1' day + interval '12' hour", "+000000001 12:00:00.000000"},
        {"interval '1' hour / 4", "+000000000 00:15:00.000000"},
        {"interval '-3' day / 2", "-000000001 12:00:00.000000"},
        {"interval '2-6' year to month / 2", "+000000001-03"},
        {"interval '1' hour / 0", "ORA-01476: divisor is equal to zero"},
        {"interval '1-6' year to month - interval '2' year", "-000000000-06"},
        // a timestamp with a number of days is a date, as in Oracle
        {"to_char(timestamp '2024-01-02 03:04:05' + 1, 'YYYY-MM-DD HH24:MI:SS')", "2024-01-03 03:04:05"},
        {"date '2024-01-03' - date '2024-01-01'", "2"},
        {"interval '1' day + 1", "ORA-30081: invalid data type for datetime/interval arithmetic"},
        {"interval '1' day + interval '1' month", "ORA-30081: invalid data type for datetime/interval arithmetic"},
        {"timestamp '2024-01-02 03:04:05' + timestamp '2024-01-02 03:04:05'", "ORA-30081: invalid data type for datetime/interval arithmetic"},
    });
    EXPECT_EQ(outcomeOf(*s, "select count(*) from dual where systimestamp - interval '1' hour < systimestamp "
                            "and sysdate - interval '1' day < sysdate and localtimestamp > timestamp '2024-01-02 15:04:05'"),
              "1");
}

TEST_F(SimTimeValues, ConversionsAndExtract)
{
    const auto s = logon();
    expectAll(*s, {
        {"to_timestamp('2024-01-02 03:04:05.678', 'YYYY-MM-DD HH24:MI:SS.FF')", "02-JAN-24 03.04.05.678000 AM"},
        {"to_timestamp('02-JAN-24 03.04.05.123456 PM')", "02-JAN-24 03.04.05.123456 PM"},
        {"to_timestamp('2024-01-02', 'YYYY-MM-DD')", "02-JAN-24 12.00.00.000000 AM"},
        {"to_timestamp('2024-13-02', 'YYYY-MM-DD')", "ORA-01843: not a valid month"},
        {"to_timestamp_tz('2024-01-02 03:04:05 -08:00', 'YYYY-MM-DD HH24:MI:SS TZH:TZM')", "02-JAN-24 03.04.05.000000 AM -08:00"},
        {"cast(date '2024-01-02' as timestamp)", "02-JAN-24 12.00.00.000000 AM"},
        {"to_char(cast(timestamp '2024-01-02 03:04:05.9' as date), 'YYYY-MM-DD HH24:MI:SS')", "2024-01-02 03:04:05"},
        {"cast('1 02:00:00' as interval day to second)", "+000000001 02:00:00.000000"},
        {"cast(timestamp '2024-01-02 03:04:05.123456' as timestamp(2))", "02-JAN-24 03.04.05.120000 AM"},
        {"cast('100 00:00:00' as interval day to second)", "ORA-01873: the leading precision of the interval is too small"},
        {"cast(1 as timestamp)", "ORA-00932: inconsistent datatypes: expected TIMESTAMP got NUMBER"},
        {"numtodsinterval(36, 'HOUR')", "+000000001 12:00:00.000000"},
        {"numtodsinterval(1.5, 'minute')", "+000000000 00:01:30.000000"},
        {"numtoyminterval(18, 'MONTH')", "+000000001-06"},
        {"numtoyminterval(1.5, 'YEAR')", "+000000001-06"},
        {"numtodsinterval(1, 'WEEK')", "ORA-01760: illegal argument for function"},
        {"numtodsinterval(999999999, 'DAY') / 1", "+999999999 00:00:00.000000"},
        {"numtodsinterval(1000000000, 'DAY')", "ORA-01873: the leading precision of the interval is too small"},
        {"to_dsinterval('2 10:20:30.5')", "+000000002 10:20:30.500000"},
        {"to_dsinterval('P1DT2H3M4S')", "+000000001 02:03:04.000000"},
        {"to_dsinterval('later')", "ORA-01867: the interval is invalid"},
        {"to_yminterval('3-4')", "+000000003-04"},
        {"to_yminterval('P1Y2M')", "+000000001-02"},
        {"extract(second from timestamp '2024-01-02 03:04:05.25')", "5.25"},
        {"extract(hour from timestamp '2024-01-02 13:04:05')", "13"},
        {"extract(year from systimestamp)", "2024"},
        {"extract(timezone_hour from systimestamp)", "5"},
        {"extract(timezone_minute from systimestamp)", "30"},
        {"extract(day from interval '3 04:05:06' day to second)", "3"},
        {"extract(minute from interval '3 04:05:06' day to second)", "5"},
        {"extract(month from interval '1-6' year to month)", "6"},
        {"extract(year from interval '1' day)", "ORA-30076: invalid extract field for extract source"},
        {"to_char(trunc(timestamp '2024-01-02 03:04:05'), 'YYYY-MM-DD HH24:MI')", "2024-01-02 00:00"},
        {"to_char(add_months(timestamp '2024-01-31 03:04:05', 1), 'YYYY-MM-DD HH24:MI:SS')", "2024-02-29 03:04:05"},
    });
}

TEST_F(SimTimeValues, HeadingsAreTheExpressionsAsWritten)
{
    const auto s = logon();
    db::ExecResult r = run(*s, "select systimestamp, sysdate - interval '1' day, cast(sysdate as timestamp), localtimestamp(3) from dual");
    ASSERT_TRUE(r.cursor);
    QStringList names;
    for (int i = 0; i < r.cursor->columnCount(); ++i) names << r.cursor->columnName(i);
    EXPECT_EQ(names, QStringList({"SYSTIMESTAMP", "SYSDATE-INTERVAL'1'DAY", "CAST(SYSDATEASTIMESTAMP)", "LOCALTIMESTAMP(3)"}));
}

TEST_F(SimTimeValues, ColumnsKeepTheirTypes)
{
    const auto s = logon();
    run(*s, "create table events (id number primary key, at timestamp(3), seen timestamp with time zone, "
            "local_at timestamp with local time zone, took interval day(3) to second(2), span interval year to month, "
            "logged timestamp default systimestamp, on_day date default systimestamp)");
    EXPECT_EQ(rows(*s, "select column_name || ' ' || data_type || ' ' || data_precision || ' ' || data_scale from user_tab_columns "
                       "where table_name = 'EVENTS' and column_id > 1 order by column_id"),
              QStringList({"AT TIMESTAMP(3)  3", "SEEN TIMESTAMP(6) WITH TIME ZONE  6", "LOCAL_AT TIMESTAMP(6) WITH LOCAL TIME ZONE  6",
                           "TOOK INTERVAL DAY(3) TO SECOND(2) 3 2", "SPAN INTERVAL YEAR(2) TO MONTH 2 0", "LOGGED TIMESTAMP(6)  6",
                           "ON_DAY DATE  "}));
    run(*s, "insert into events (id, at, seen, local_at, took, span) values (1, timestamp '2024-01-02 03:04:05.123456', "
            "timestamp '2024-01-02 03:04:05 -08:00', sysdate, interval '1 02:03:04.5' day to second, interval '1-6' year to month)");
    run(*s, "insert into events (id, at, took, span) values (2, '02-JAN-24 03.04.06.5 AM', '0 00:00:01', '2-0')");
    run(*s, "insert into events (id, at) values (3, sysdate)");
    run(*s, "update events set at = at + interval '1' day where id = 3");
    EXPECT_EQ(rows(*s, "select id, at, seen, local_at, took, span from events order by at desc"),
              QStringList({"3|03-JAN-24 03.04.05.000 PM|<null>|<null>|<null>|<null>",
                           "2|02-JAN-24 03.04.06.500 AM|<null>|<null>|+000 00:00:01.00|+02-00",
                           "1|02-JAN-24 03.04.05.123 AM|02-JAN-24 03.04.05.000000 AM -08:00|02-JAN-24 03.04.05.000000 PM|+001 02:03:04.50|+01-06"}));
    const Case cases[] = {
        {"count(*) from events where at > timestamp '2024-01-02 03:04:05.2'", "2"},
        {"id from events where at = timestamp '2024-01-03 15:04:05'", "3"},
        {"count(*) from events where at < systimestamp - interval '1' hour", "2"},
        {"count(*) from events where at > '02-JAN-24'", "3"},
        {"took + interval '1' second from events where id = 2", "+000000000 00:00:02.000000"},
        {"max(at) - min(at) from events", "+000000001 11:59:59.877000"},
        {"to_char(logged, 'YYYY-MM-DD HH24:MI:SS.FF3') || ' ' || to_char(on_day, 'YYYY-MM-DD HH24:MI:SS') from events where id = 1",
         "2024-01-02 15:04:05.123 2024-01-02 15:04:05"},
        {"count(*) from events where logged = localtimestamp", "3"},
        {"extract(second from at) from events where id = 2", "6.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcomeOf(*s, QStringLiteral("select %1").arg(QLatin1String(c.expression))), QString::fromUtf8(c.expected)) << c.expression;
    EXPECT_EQ(outcomeOf(*s, "insert into events (id, at) values (4, 5)"), "ORA-00932: inconsistent datatypes: expected TIMESTAMP got NUMBER");
    EXPECT_EQ(outcomeOf(*s, "insert into events (id, took) values (4, interval '1' year)"),
              "ORA-00932: inconsistent datatypes: expected INTERVAL DAY TO SECOND got INTERVAL YEAR TO MONTH");
}

TEST_F(SimTimeValues, SessionFormatsAndTimeZones)
{
    const auto s = logon();
    run(*s, "alter session set nls_timestamp_format = 'YYYY-MM-DD HH24:MI:SS.FF3'");
    run(*s, "alter session set nls_timestamp_tz_format = 'YYYY-MM-DD HH24:MI:SS TZH:TZM'");
    expectAll(*s, {
        {"timestamp '2024-01-02 03:04:05.123456'", "2024-01-02 03:04:05.123"},
        {"systimestamp", "2024-01-02 15:04:05 +05:30"},
        {"to_timestamp('2024-05-06 07:08:09.5')", "2024-05-06 07:08:09.500"},
        {"sessiontimezone", "+05:30"},
        {"dbtimezone", "+00:00"},
        {"'at ' || timestamp '2024-01-02 03:04:05'", "at 2024-01-02 03:04:05.000"},
        {"sys_extract_utc(systimestamp)", "2024-01-02 09:34:05.123"},
        {"from_tz(timestamp '2024-01-02 03:04:05', '-08:00')", "2024-01-02 03:04:05 -08:00"},
    });
    EXPECT_EQ(outcomeOf(*s, "alter session set nls_timestamp_format = 'YYYY-BOGUS'"), "ORA-01821: date format not recognized");
}

TEST_F(SimTimeValues, AtTimeZoneMovesTheInstantToAnotherZone)
{
    const auto s = logon();
    expectAll(*s, {
        {"systimestamp at time zone 'UTC'", "02-JAN-24 09.34.05.123000 AM +00:00"},
        {"timestamp '2024-01-02 12:00:00 +00:00' at time zone '-05:00'", "02-JAN-24 07.00.00.000000 AM -05:00"},
        {"to_char(from_tz(timestamp '2024-07-01 12:00:00', 'UTC') at time zone 'Europe/Berlin', 'HH24:MI TZH:TZM')", "14:00 +02:00"},
        {"timestamp '2024-01-02 12:00:00 +00:00' at local", "02-JAN-24 05.30.00.000000 PM +05:30"},
        {"systimestamp at time zone 'Nowhere/Land'", "ORA-01882: timezone region not found"},
    });
}

TEST_F(SimTimeValues, RowsOfAQueryInsertedAreCastToTheColumns)
{
    const auto s = logon();
    run(*s, "create table stamps (id number, at timestamp, took interval day to second)");
    run(*s, "insert into stamps (id, at, took) select 1, sysdate at_day, '0 01:00:00' from dual");
    run(*s, "insert into stamps select 2 as id, sysdate - 1, numtodsinterval(2, 'hour') from dual");
    EXPECT_EQ(rows(*s, "select id, at, took from stamps order by at"),
              QStringList({"2|01-JAN-24 03.04.05.000000 PM|+00 02:00:00.000000", "1|02-JAN-24 03.04.05.000000 PM|+00 01:00:00.000000"}));
    EXPECT_EQ(outcomeOf(*s, "select max(at) - min(at) from stamps"), "+000000001 00:00:00.000000");
}

}  // namespace
}  // namespace sirol::test
