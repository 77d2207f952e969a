// The monitor's arithmetic without a window: ring counters, ratio formulas,
// heights, layout fractions, time ticks and labels, settings and trace plans.
#include <gtest/gtest.h>

#include <cmath>

#include "monitor/figures.h"
#include "monitor/graph_layout.h"
#include "monitor/monitor_settings.h"
#include "monitor/ring.h"
#include "monitor/time_axis.h"
#include "monitor/trace_control.h"
#include "support/doubles.h"
#include "support/driver_test.h"

namespace sirol::test {
namespace {

using namespace monitor;

TEST(MonitorRing, CountersOver250Samples)
{
    RingCounters c;
    for (int n = 0; n < 250; ++n) {
        c.beginSample();
        const int s = n % 101;
        ASSERT_EQ(c.sample_slot, s) << n;
        // high_count: 50 until slot 50 is first sampled, then the slot for
        // 50..100, then slot + 101 for 0..49 of later passes.
        const int high = n < 50 ? 50 : (s >= 50 ? s : s + 101);
        ASSERT_EQ(c.high_count, high) << "sample " << n;
        ASSERT_EQ(c.high_started, n >= 50) << n;
        c.advance();
    }
    // The sample of slot 49 in a later pass wraps 150 to 50.
    RingCounters w;
    for (int n = 0; n < 101 + 49; ++n) {
        w.beginSample();
        w.advance();
    }
    w.beginSample();
    EXPECT_EQ(w.sample_slot, 49);
    EXPECT_EQ(w.high_count, 150);
    w.advance();
    EXPECT_EQ(w.high_count, 50);
    EXPECT_DOUBLE_EQ(w.shiftHigh(), 0.008);
}

TEST(MonitorRing, TickSchedulerRedrawsBetweenSamples)
{
    TickScheduler t;
    t.start();
    std::vector<bool> got;
    for (int i = 0; i < 7; ++i) got.push_back(t.tick(3));
    EXPECT_EQ(got, (std::vector<bool>{false, false, true, false, false, true, false}));
    t.start();  // Play again after a pause: three ticks to the next sample
    EXPECT_FALSE(t.tick(3));
    EXPECT_FALSE(t.tick(3));
    EXPECT_TRUE(t.tick(3));
    TickScheduler one;
    one.start();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(one.tick(1));
}

TEST(MonitorRing, SegmentsGrowToFiftyOneAndWrap)
{
    std::array<float, kSlots> y;
    y.fill(0.5f);
    RingCounters c;
    std::vector<size_t> counts;
    for (int n = 1; n <= 160; ++n) {
        c.beginSample();
        const auto at = segments(y, c, Moment::AtSample, 0);
        c.advance();
        const auto between = segments(y, c, Moment::BetweenSamples, 0);
        ASSERT_EQ(at.size(), between.size()) << n;
        for (size_t i = 0; i < at.size(); ++i) ASSERT_DOUBLE_EQ(at[i].x2, between[i].x2);
        counts.push_back(at.size());
        if (n == 2) {
            ASSERT_EQ(at.size(), 1u);
            EXPECT_NEAR(at[0].x1, 0.45 - 0.008, 1e-12);
            EXPECT_NEAR(at[0].x2, 0.45, 1e-12);
        }
    }
    EXPECT_EQ(counts[0], 0u);
    EXPECT_EQ(counts[51], 51u);
    EXPECT_EQ(counts[159], 51u);
    // The 100 -> 0 segment appears with slot 0 of the second pass.
    RingCounters d;
    for (int n = 0; n < 101; ++n) {
        d.beginSample();
        d.advance();
    }
    d.beginSample();
    const auto wrap = segments(y, d, Moment::AtSample, 3);
    EXPECT_EQ(wrap.size(), 51u);
    EXPECT_NEAR(wrap.front().x2, 0.95, 1e-12);  // slot 0, newest, right column
    // Slots without a value leave a gap.
    y[5] = kNoValue;
    RingCounters e;
    for (int n = 0; n < 10; ++n) {
        e.beginSample();
        e.advance();
    }
    EXPECT_EQ(segments(y, e, Moment::BetweenSamples, 0).size(), 7u);
}

TEST(MonitorFigures, RatioPercentsHeightsAndBeeps)
{
    struct Case {
        Ratio r;
        std::int64_t dn, dd;
        std::optional<int> p;
        float y;
        int shown;
        bool beep;
    };
    const Case cases[] = {
        {Ratio::Library, 5, 400, 1, 0.402f, 99, true},
        {Ratio::Library, 0, 0, 0, 0.4f, 100, false},
        {Ratio::Library, 1, 40, 2, 0.404f, 98, true},     // 2.5 % -> 2
        {Ratio::Library, 7, 200, 4, 0.408f, 96, true},    // 3.5 % -> 4
        {Ratio::Dictionary, 1000, 100, 10, 0.72f, 90, true},  // the query gives misses x 100
        {Ratio::Dictionary, 900, 100, 9, 0.718f, 91, false},
        {Ratio::Buffer, 500, 400, 125, 0.35f, -25, true},  // more physical than logical reads
        {Ratio::Buffer, 400, 400, 100, 0.3f, 0, true},
        {Ratio::Redo, 1, 100, 1, 0.598f, 1, true},
        {Ratio::Redo, 0, 100, 0, 0.6f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.r) << " " << c.dn << "/" << c.dd);
        const auto p = ratioPercent(c.dn, c.dd, ratioSpec(c.r).factor);
        ASSERT_EQ(p, c.p);
        const float y = ratioHeight(c.r, *p);
        EXPECT_FLOAT_EQ(y, c.y);
        EXPECT_EQ(shownRatio(c.r, y), c.shown);
        EXPECT_EQ(beepDue(c.r, c.shown), c.beep);
    }
    EXPECT_EQ(ratioPercent(3, 0), std::nullopt);  // a numerator moved over a still denominator
    // The percentage read back from a height is the plotted one, over a wide range.
    for (int p = -1000; p <= 1000; ++p) {
        ASSERT_EQ(shownRatio(Ratio::Library, ratioHeight(Ratio::Library, p)), 100 - p) << p;
        ASSERT_EQ(shownRatio(Ratio::Buffer, ratioHeight(Ratio::Buffer, p)), 100 - p) << p;
        ASSERT_EQ(shownRatio(Ratio::Redo, ratioHeight(Ratio::Redo, p)), p) << p;
    }
}

TEST(MonitorFigures, CounterStoresKeepCountersPast2To31)
{
    CounterStores s;
    std::int64_t reloads = 100, pins = 3000000123LL;
    s.take(0, {reloads, pins});
    for (int slot = 1; slot <= 7; ++slot) {
        reloads += 20;
        pins += 400;
        // Each store holds the reading of its parity: the change spans one interval.
        s.take(slot, {reloads - 20, pins - 400});
        const auto d = s.take(slot + 1, {reloads, pins});
        ASSERT_EQ(ratioPercent(d.numerator, d.denominator), 5) << slot;
    }
    // Slot parity: a sample compares with the other parity's readings.
    CounterStores p;
    p.take(0, {10, 1000});
    p.take(1, {20, 2000});
    const auto d = p.take(2, {30, 3000});
    EXPECT_EQ(d.numerator, 10);  // against slot 1
    EXPECT_EQ(d.denominator, 1000);
    // A counter that went backwards counts from zero again.
    const auto restart = p.take(3, {4, 500});
    EXPECT_EQ(restart.numerator, 4);
    EXPECT_EQ(restart.denominator, 500);
}

TEST(MonitorFigures, SharedPoolAndActiveTransactions)
{
    const SharedPoolSample a = sharedPoolSample(12, 48);
    EXPECT_FLOAT_EQ(a.height, 0.25f);
    EXPECT_FLOAT_EQ(a.freeMb, 12.0f);
    EXPECT_FLOAT_EQ(sharedPoolSample(6, 48).height, 0.276f);  // 12.5 % rounds to 12
    EXPECT_FLOAT_EQ(sharedPoolSample(12.25, 48).freeMb, 12.2f);
    EXPECT_LT(sharedPoolSample(60, 48).height, 0.1f);  // above the pool: not clamped
    EXPECT_TRUE(std::isnan(sharedPoolSample(12, 0).height));

    EXPECT_EQ(sharedPoolAxisLabels(48, u'.'), (QStringList{"48.0", "36.0", "24.0", "12.0"}));
    EXPECT_EQ(sharedPoolAxisLabels(49, u'.'), (QStringList{"49.0", "36.8", "24.5", "12.2"}));
    EXPECT_EQ(sharedPoolAxisLabels(49, u','), (QStringList{"49,0", "36,8", "24,5", "12,2"}));

    int max = 1;
    ActiveSample s0 = activeSample(0, max, u'.');
    EXPECT_FALSE(s0.relabel);
    EXPECT_DOUBLE_EQ(s0.height, 0.9);
    ActiveSample s2 = activeSample(2, max, u'.');
    EXPECT_TRUE(s2.relabel);
    EXPECT_EQ(s2.labels, (QStringList{"2", "1.5", "1", "0.5", "0"}));
    EXPECT_NEAR(activeSample(1, max, u'.').height, 0.8, 1e-12);
    ActiveSample s3 = activeSample(3, max, u'.');
    EXPECT_EQ(s3.labels, (QStringList{"3", "2.2", "1.5", "0.8", "0"}));
    EXPECT_TRUE(activeSample(3, max, u'.').relabel);  // reached again
    EXPECT_EQ(activeSample(5, max, u'.').labels, (QStringList{"5", "3.8", "2.5", "1.2", "0"}));
}

TEST(MonitorFigures, PlainNumberTexts)
{
    EXPECT_EQ(plainSingle(35.7f, u'.'), "35.7");
    EXPECT_EQ(plainSingle(0.5f, u'.'), "0.5");
    EXPECT_EQ(plainSingle(-5.f, u'.'), "-5");
    EXPECT_EQ(plainSingle(-0.f, u'.'), "0");
    EXPECT_EQ(plainSingle(12345678.f, u'.'), "12345680");
    EXPECT_EQ(plainSingle(0.000125f, u','), "0,000125");
    EXPECT_EQ(plainDouble(98.04, u'.'), "98.04");
    EXPECT_EQ(plainDouble(1e20, u'.'), "100000000000000000000");
    EXPECT_FLOAT_EQ(roundSingle(25.625f, 1), 25.6f);
    EXPECT_FLOAT_EQ(roundSingle(12.25f, 1), 12.2f);
}

TEST(MonitorLayout, AnchorsAtThousandByEightHundred)
{
    const double W = 1000, H = 800;
    bool red1 = false, axis4 = false;
    for (const LayoutLine& l : layoutLines()) {
        if (l.graph == 1 && l.style == LineStyle::Red) {
            red1 = true;
            EXPECT_DOUBLE_EQ(l.x1 * W, 50);
            EXPECT_DOUBLE_EQ(l.x2 * W, 450);
            EXPECT_NEAR(l.y1 * H, 321.6, 1e-9);
        }
        if (l.graph == 4 && l.style == LineStyle::AxisY) {
            axis4 = true;
            EXPECT_NEAR(l.x1 * W, 545, 1e-9);
            EXPECT_NEAR(l.y1 * H, 320, 1e-9);
            EXPECT_NEAR(l.y2 * H, 477.2, 1e-9);
        }
        if (l.style == LineStyle::AxisDotted) {
            EXPECT_GE(l.graph, 4);
        }
        if (l.style == LineStyle::AxisSolid) {
            EXPECT_LT(l.graph, 4);
        }
    }
    EXPECT_TRUE(red1);
    EXPECT_TRUE(axis4);
    const LayoutTitle t5 = layoutTitles()[5];
    EXPECT_EQ(t5.text, "-Active Transactions");
    EXPECT_NEAR(t5.left * W, 550, 1e-9);
    EXPECT_NEAR(t5.top * H, 728, 1e-9);
    EXPECT_NEAR(yOfPercent(99, 1) * H, 321.6, 1e-9);
}

TEST(MonitorTimeAxis, TicksAndCaptionsOverThreeHundredSamples)
{
    RingCounters c;
    std::array<bool, 11> captioned{};
    for (int n = 1; n <= 300; ++n) {
        c.beginSample();
        const auto at = visibleTicks(c, Moment::AtSample);
        const auto caption = captionAt(c);
        if (caption) {
            captioned[static_cast<size_t>(caption->caption)] = true;
            captioned[static_cast<size_t>(caption->clear)] = false;
        }
        if (n == 1) {
            EXPECT_TRUE(at.empty());
        }
        if (n == 2) {  // slot 1
            ASSERT_EQ(at.size(), 1u);
            EXPECT_EQ(at[0].k, 1);
            EXPECT_NEAR(at[0].x, 0.442, 1e-12);
            EXPECT_NEAR(labelLeft(at[0], 3), 0.922, 1e-12);
            ASSERT_TRUE(caption);
            EXPECT_EQ(caption->caption, 1);
        }
        if (n <= 101) {  // first pass: the second half's ticks only once sampled
            for (const TickPlace& t : at)
                if (t.k > 5) {
                    ASSERT_GT(c.sample_slot, tickSlot(t.k)) << n;
                }
        }
        for (const TickPlace& t : at) ASSERT_GE(t.x, 0.45 - 0.4 - 1e-12);
        if (n >= 42) {
            int count = 0;
            for (bool b : captioned) count += b;
            ASSERT_EQ(count, 5) << "sample " << n;
        }
        c.advance();
        const auto between = visibleTicks(c, Moment::BetweenSamples);
        if (n == 1) {
            ASSERT_EQ(between.size(), 1u);
            EXPECT_NEAR(between[0].x, 0.45, 1e-12);
        }
        if (n == 11) {  // between slots 10 and 11: the slot-11 tick at R + 0.008
            bool found = false;
            for (const TickPlace& t : between) found = found || (t.k == 2 && std::abs(t.x - 0.458) < 1e-12);
            EXPECT_TRUE(found);
        }
        for (const TickPlace& t : between) ASSERT_GE(t.x, 0.45 - 0.392 - 1e-12);
    }
}

TEST(MonitorTimeAxis, SecondHalfLabelOutlivesItsTick)
{
    RingCounters c;
    // Slot 101 samples on (high_count 101 at slot 0 of pass 2): T6 is 51 old.
    for (int n = 0; n < 102; ++n) {
        c.beginSample();
        if (n < 101) c.advance();
    }
    for (const TickPlace& t : visibleTicks(c, Moment::AtSample)) EXPECT_NE(t.k, 6);
    EXPECT_FALSE(captionAt(c).has_value());  // slot 0: no caption changes
    c.advance();
    c.beginSample();  // slot 1: T1 captioned, T6 emptied
    const auto step = captionAt(c);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->caption, 1);
    EXPECT_EQ(step->clear, 6);
}

TEST(MonitorSettings, DefaultsByGroup)
{
    MemorySettings s;
    EXPECT_TRUE(applyMonitorDefaults(s, "/tmp/x"));
    EXPECT_EQ(s.read("frmmonitor_op", "view_active"), "1");
    EXPECT_EQ(s.read("frmmonitor_op", "beep"), "True");
    EXPECT_EQ(s.read("frmmonitor_op", "ts_l_dic"), "False");
    EXPECT_EQ(s.read("frmmonitor_op", "txt_trace_redo"), "1");
    EXPECT_EQ(s.read("frmmonitor_op", "directory"), "/tmp/x");
    EXPECT_EQ(s.read("frmmonitor_op", "hr_trace"), "True");
    EXPECT_EQ(s.read("frmmonitor", "interval"), "1");
    EXPECT_EQ(s.read("frmmonitor", "time"), "False");
    EXPECT_FALSE(applyMonitorDefaults(s, "/tmp/y"));

    MemorySettings missingFirst;
    missingFirst.save("frmmonitor_op", "view_lib", "0");
    applyMonitorDefaults(missingFirst, "/d");
    EXPECT_EQ(missingFirst.read("frmmonitor_op", "view_lib"), "1");
    MemorySettings presentFirst;
    presentFirst.save("frmmonitor_op", "view_shared", "0");
    applyMonitorDefaults(presentFirst, "/d");
    EXPECT_EQ(presentFirst.read("frmmonitor_op", "view_shared"), "0");
    EXPECT_EQ(presentFirst.read("frmmonitor_op", "view_lib"), "");
}

TEST(MonitorSettings, IntervalsThresholdsAndSessionItems)
{
    EXPECT_EQ(parseInterval("1", false), 1);
    EXPECT_EQ(parseInterval("60", true), 3600);
    EXPECT_EQ(parseInterval("05", false), 5);
    for (const char* bad : {"", "0", "61", "99", "x"}) EXPECT_EQ(parseInterval(bad, false), std::nullopt) << bad;
    EXPECT_EQ(parseThreshold("05"), 5);
    EXPECT_EQ(parseThreshold("99"), 99);
    for (const char* bad : {"", "1a", "-1", "100"}) EXPECT_EQ(parseThreshold(bad), std::nullopt) << bad;

    std::array<QString, 4> boxes{"", "", "", ""};
    const QStringList m = fillThresholdDefaults(boxes);
    EXPECT_EQ(m, (QStringList{"Trace & Session - Library Cache Hit Ratio값은 없기 때문에 디폴트값으로 저장됩니다. ",
                              "Trace & Session - Dictionary Cache Hit Ratio값은 없기 때문에 디폴트값으로 저장됩니다. ",
                              "Trace & Session - Buffer Cache Hit Ratio값은 없기 때문에 디폴트값으로 저장됩니다. ",
                              "Trace & Session - Redo Buffer Allocation Retries Hit Ratio값은 없기 때문에 디폴트값으로 저장됩니다. "}));
    EXPECT_EQ(boxes, (std::array<QString, 4>{"99", "90", "90", "1"}));

    EXPECT_EQ(sessionItem("12", "345", "SCOTT"), "12  345   SCOTT");
    const auto t = parseSessionItem("12  345   SCOTT");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->sid, "12");
    EXPECT_EQ(t->serial, "345");
    EXPECT_TRUE(parseSessionItem("7  9   A  B"));  // a user name with two blanks
    EXPECT_FALSE(parseSessionItem("x  345   SCOTT"));
    EXPECT_FALSE(parseSessionItem("12 345 SCOTT"));
}

TEST(MonitorTrace, DecisionsAndPlans)
{
    struct Case {
        Ratio r;
        int shown, threshold;
        TraceRequest want;
    };
    const Case cases[] = {
        {Ratio::Library, 99, 99, TraceRequest::On},  {Ratio::Library, 98, 99, TraceRequest::On},
        {Ratio::Library, 100, 99, TraceRequest::Off}, {Ratio::Dictionary, 90, 90, TraceRequest::On},
        {Ratio::Buffer, 91, 90, TraceRequest::Off},  {Ratio::Redo, 1, 1, TraceRequest::On},
        {Ratio::Redo, 2, 1, TraceRequest::On},       {Ratio::Redo, 0, 1, TraceRequest::Off},
    };
    for (const Case& c : cases) EXPECT_EQ(traceRequest(c.r, c.shown, c.threshold), c.want) << c.shown << " vs " << c.threshold;

    const QStringList entries{"12  345   SCOTT", "bad entry", "13  7   HR"};
    TracedSet traced;
    TracePlan on = planTrace(traced, TraceRequest::On, entries);
    ASSERT_EQ(on.calls.size(), 2u);
    EXPECT_TRUE(on.calls[0].on);
    EXPECT_EQ(on.calls[0].sid, "12");
    EXPECT_EQ(on.calls[1].serial, "7");
    EXPECT_EQ(on.malformed, QStringList{"bad entry"});
    EXPECT_TRUE(planTrace(traced, TraceRequest::Off, entries).calls.empty());  // nothing on: nothing to switch off
    EXPECT_TRUE(planTrace(traced, TraceRequest::On, {}).calls.empty());

    traced.insert({"12", "345"});
    EXPECT_TRUE(planTrace(traced, TraceRequest::On, entries).calls.empty());  // already on
    // Off goes to the sessions switched on, whatever the list holds now.
    const TracePlan off = planTrace(traced, TraceRequest::Off, {"99  1   OTHER"});
    ASSERT_EQ(off.calls.size(), 1u);
    EXPECT_FALSE(off.calls[0].on);
    EXPECT_EQ(off.calls[0].sid, "12");
}

}  // namespace
}  // namespace sirol::test
