// Date arithmetic of the demo instance keeps to the wall clock: a DATE has no
// time zone, so a day added across a change to summer time is 24 hours of
// wall-clock time, whatever zone the program runs in.
#include <ctime>

#include "sim_fixture.h"
#include "support/doubles.h"

namespace sirol::test {
namespace {

using SimDateArithmetic = SimTest;

// Runs the body in a zone whose clocks move (Berlin: 2026-03-29 02:00 -> 03:00,
// 2026-10-25 03:00 -> 02:00), then restores the zone the program had.
class InZone {
public:
    explicit InZone(const char* zone) : had_(qgetenv("TZ")), set_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~InZone()
    {
        if (set_) qputenv("TZ", had_);
        else qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray had_;
    bool set_;
};

TEST_F(SimDateArithmetic, DaysAddedAcrossAClockChangeKeepTheWallClock)
{
    InZone berlin("Europe/Berlin");
    const auto s = logon();
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"to_date('2026-03-28 02:30:00', 'YYYY-MM-DD HH24:MI:SS') + 1", "2026-03-29 02:30:00"},
        {"to_date('2026-03-29 12:00:00', 'YYYY-MM-DD HH24:MI:SS') - 1", "2026-03-28 12:00:00"},
        {"to_date('2026-10-24 02:30:00', 'YYYY-MM-DD HH24:MI:SS') + 1", "2026-10-25 02:30:00"},
        {"to_date('2026-03-28 22:00:00', 'YYYY-MM-DD HH24:MI:SS') + 6 / 24", "2026-03-29 04:00:00"},
        {"trunc(to_date('2026-03-29 03:30:00', 'YYYY-MM-DD HH24:MI:SS'), 'HH')", "2026-03-29 03:00:00"},
        {"add_months(to_date('2026-02-28 02:30:00', 'YYYY-MM-DD HH24:MI:SS'), 1)", "2026-03-31 02:30:00"},
        {"to_char(to_date('2026-03-29 02:30:00', 'YYYY-MM-DD HH24:MI:SS') + 0, 'YYYY-MM-DD HH24:MI:SS')",
         "2026-03-29 02:30:00"},
        {"to_date('2026-03-30', 'YYYY-MM-DD') - to_date('2026-03-29', 'YYYY-MM-DD')", "1"},
        {"to_date('2026-10-26', 'YYYY-MM-DD') - to_date('2026-10-25', 'YYYY-MM-DD')", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scalar(*s, QStringLiteral("select %1 from dual").arg(QLatin1String(c.expression))),
                  QLatin1String(c.expected))
            << c.expression;
}

// A format model read in any case; what it leaves out of the year and month
// comes from today's date, as in Oracle.
TEST_F(SimDateArithmetic, FormatModelsReadInAnyCaseAndFillWhatTheyLeaveOut)
{
    ScopedClock clock;  // today is 2024-01-02
    const auto s = logon();
    struct Case {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"to_char(to_date('15', 'DD'), 'DD.MM.YYYY HH24:MI')", "15.01.2024 00:00"},
        {"to_char(to_date('07 14 10:20', 'MM DD HH24:MI'), 'DD.MM.YYYY HH24:MI')", "14.07.2024 10:20"},
        {"to_char(to_date('99', 'YY'), 'YYYY-MM-DD')", "2099-01-01"},
        {"to_char(to_date('99', 'RR'), 'YYYY-MM-DD')", "1999-01-01"},
        {"to_char(to_date('2020-mar-05', 'yyyy-mon-dd'), 'fmMonth DD, YYYY Dy')", "March 5, 2020 Thu"},
        {"to_char(to_date('05 MARCH 2020 11 pm', 'DD Month YYYY HH am'), 'mon dd hh24 A.M. P.M.')", "mar 05 23 P.M. P.M."},
        {"to_char(to_date('20201231235959', 'YYYYMMDDHH24MISS'), 'fmDD-MM-YY Q DDD J')", "31-12-20 4 366 2459215"},
        {"to_char(date '2020-01-05', '\"Day\" DAY \"of\" Month')", "Day SUNDAY    of January  "},
        {"to_date('2020-02-30', 'YYYY-MM-DD')", "ORA-01847: day of month must be between 1 and last day of month"},
        {"to_date('2020-13-01', 'yyyy-mm-dd')", "ORA-01843: not a valid month"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcomeOf(*s, QStringLiteral("select %1 from dual").arg(QLatin1String(c.expression))),
                  QLatin1String(c.expected))
            << c.expression;
}

}  // namespace
}  // namespace sirol::test
