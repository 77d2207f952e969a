#pragma once

// The six health figures of the instance monitor as arithmetic: the ratio
// figures from cumulative counters kept in two parity stores, the heights the
// graphs plot, the percentages read back from them, the beep limits, the
// shared-pool and active-transaction figures and the number texts of their
// axis labels.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <QChar>
#include <QString>
#include <QStringList>

namespace sirol::monitor {

// "No value": a slot whose figure could not be measured. Drawn as a gap,
// reported as an empty cell.
inline constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();
inline bool hasValue(float v) { return !std::isnan(v); }

// Rounding of single-precision values on their shortest decimal form, halves
// to even: 25.625f to one decimal gives 25.6.
float roundSingle(float value, int decimals);

// The shortest plain decimal text: no exponent, no thousands separators, no
// trailing zeros, "0" before the separator below 1, never "-0"; at most 7
// significant digits for single precision and 15 for double.
QString plainSingle(float value, QChar decimal);
QString plainDouble(double value, QChar decimal);
// One decimal always ("0.0"), halves to even: 12.25 gives "12.2".
QString oneDecimal(double value, QChar decimal);

// The user's decimal separator.
QChar localeDecimal();

enum class Ratio { Library = 0, Dictionary = 1, Buffer = 2, Redo = 3 };
inline constexpr std::array<Ratio, 4> kRatios{Ratio::Library, Ratio::Dictionary, Ratio::Buffer, Ratio::Redo};

// Graph number of a ratio figure: 1 to 4.
inline int graphOf(Ratio r) { return static_cast<int>(r) + 1; }

struct RatioSpec {
    const char* query;
    double bandTop;      // height of 100 % for the hit ratios, of 0 % retries below it for redo
    bool retries;        // redo: the graph runs downward, the percentage is the retries' own
    double factor;       // 100, or 1 where the query multiplies already
    int beepLimit;       // beep at or below it (hit ratios), at or above it (redo)
    const char* levelName;      // the level option of the options dialog
    const char* thresholdKey;   // its saved threshold
};
const RatioSpec& ratioSpec(Ratio r);

// Whole percentage of the change of a numerator against its denominator,
// halves to even. No change of the numerator gives 0 without dividing; a
// changed numerator over an unchanged denominator has no value.
std::optional<int> ratioPercent(std::int64_t numeratorDelta, std::int64_t denominatorDelta, double factor = 100);

// The plotted height of a ratio sample and the percentage read back from a
// height; for every whole p the two are inverse.
float ratioHeight(Ratio r, int p);
int percentFromHeight(float height, double bandTop);
// The percentage the monitor shows and decides on: 100 - p for the hit
// ratios, p for the redo retries.
int shownRatio(Ratio r, float height);

bool beepDue(Ratio r, int shown);

// Two stores per figure, one per slot parity, of 64-bit counter readings.
// A sample compares with the readings of the other parity; counters that
// went backwards (a restarted or another instance) count from zero again.
class CounterStores {
public:
    struct Reading {
        std::int64_t numerator = 0, denominator = 0;
    };
    // Stores the reading for slot's parity and returns the change against
    // the other parity's store.
    Reading take(int slot, Reading now);
    void reset();

private:
    std::array<Reading, 2> stores_{};
};

// The shared-pool figure of one sample.
struct SharedPoolSample {
    float freeMb = 0;      // rounded to one decimal
    float height = kNoValue;  // no value while the pool size is not known
};
SharedPoolSample sharedPoolSample(double freeMb, float poolMb);

// The labels of graph 0's axis: the pool size times 1, 0.75, 0.5, 0.25.
QStringList sharedPoolAxisLabels(float poolMb, QChar decimal);

// The active-transaction figure: counts plotted against the highest count
// seen, the axis relabelled when the highest is reached again.
struct ActiveSample {
    double height = 0.9;
    bool relabel = false;
    QStringList labels;  // 100, 75, 50, 25 and 0 when relabelled
};
ActiveSample activeSample(int count, int& activeMax, QChar decimal);
double activeHeight(int count, int activeMax);

}  // namespace sirol::monitor
