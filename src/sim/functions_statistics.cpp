// Oracle's statistical aggregates, each usable as an analytic function too:
// STDDEV, VARIANCE and their _POP / _SAMP forms, CORR, COVAR_*, REGR_*,
// MEDIAN, PERCENTILE_CONT / PERCENTILE_DISC (as ORA_PERCENTILE_CONT / _DISC)
// an aggregate's KEEP (DENSE_RANK FIRST | LAST ...) (as ORA_KEEP) and the
// hypothetical RANK, DENSE_RANK, PERCENT_RANK, CUME_DIST (as ORA_HYPOTHETICAL).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include <sqlite3.h>

#include "sim/function_support.h"
#include "sim/functions.h"

namespace sirol::sim {

namespace {

// The C++ state of one group, kept behind a pointer in the engine's aggregate context.
template <typename State>
State* stateOf(sqlite3_context* ctx, bool create)
{
    auto** slot = static_cast<State**>(sqlite3_aggregate_context(ctx, create ? sizeof(State*) : 0));
    if (!slot) return nullptr;
    if (!*slot && create) *slot = new State;
    return *slot;
}

template <typename State>
void dropState(sqlite3_context* ctx)
{
    auto** slot = static_cast<State**>(sqlite3_aggregate_context(ctx, 0));
    if (slot && *slot) {
        delete *slot;
        *slot = nullptr;
    }
}

// An aggregate's last value, its state freed after it.
template <typename State, void (*value)(sqlite3_context*)>
void finalOf(sqlite3_context* ctx)
{
    value(ctx);
    dropState<State>(ctx);
}

// Rows leave an analytic window in the order they came: the oldest row kept goes.
template <typename State>
void oldestLeaves(sqlite3_context* ctx, int, sqlite3_value**)
{
    State* s = stateOf<State>(ctx, false);
    if (s && !s->rows.empty()) s->rows.pop_front();
}

void resultNumber(sqlite3_context* ctx, double v)
{
    if (!std::isfinite(v)) return sqlite3_result_null(ctx);
    if (v == std::trunc(v) && std::fabs(v) < 9e15) return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    sqlite3_result_double(ctx, v);
}

std::optional<double> numberOf(sqlite3_value* v)
{
    if (isNumeric(v)) return sqlite3_value_double(v);
    bool ok = false;
    const double d = textOf(v).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// ---- moments: STDDEV, VARIANCE, CORR, COVAR_*, REGR_* ------------------------

enum class Moment { Stddev, Variance, StddevPop, StddevSamp, VarPop, VarSamp,
                    Corr, CovarPop, CovarSamp, Slope, Intercept, Count, R2, AvgX, AvgY, Sxx, Syy, Sxy };

struct Pairs {
    std::deque<std::pair<double, double>> rows;  // (y, x); x is y for the one-argument forms
};

bool pairOf(sqlite3_context* ctx, int argc, sqlite3_value** argv, std::pair<double, double>& out, bool& invalid)
{
    invalid = false;
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) return false;
    const auto y = numberOf(argv[0]);
    const auto x = argc > 1 ? numberOf(argv[1]) : y;
    if (!y || !x) {
        invalid = true;
        resultError(ctx, 1722, "invalid number");
        return false;
    }
    out = {*y, *x};
    return true;
}

void momentStep(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    std::pair<double, double> row;
    bool invalid = false;
    Pairs* s = stateOf<Pairs>(ctx, true);
    if (!s) return sqlite3_result_error_nomem(ctx);
    if (pairOf(ctx, argc, argv, row, invalid)) s->rows.push_back(row);
}

// Rows leave a window in the order they came, so the oldest counted row goes.
void momentInverse(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    std::pair<double, double> row;
    bool invalid = false;
    Pairs* s = stateOf<Pairs>(ctx, false);
    if (s && pairOf(ctx, argc, argv, row, invalid) && !s->rows.empty()) s->rows.pop_front();
}

void momentValue(sqlite3_context* ctx)
{
    const Moment kind = static_cast<Moment>(reinterpret_cast<intptr_t>(sqlite3_user_data(ctx)));
    const Pairs* s = stateOf<Pairs>(ctx, false);
    const double n = s ? static_cast<double>(s->rows.size()) : 0;
    if (kind == Moment::Count) return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(n));
    if (n == 0) return sqlite3_result_null(ctx);
    long double sy = 0, sx = 0;
    for (const auto& [y, x] : s->rows) sy += y, sx += x;
    const long double my = sy / n, mx = sx / n;
    long double syy = 0, sxx = 0, sxy = 0;
    for (const auto& [y, x] : s->rows) {
        syy += (y - my) * (y - my);
        sxx += (x - mx) * (x - mx);
        sxy += (y - my) * (x - mx);
    }
    auto result = [&](long double v) { resultNumber(ctx, static_cast<double>(v)); };
    switch (kind) {
    case Moment::Variance: return result(n == 1 ? 0 : syy / (n - 1));
    case Moment::Stddev: return result(n == 1 ? 0 : std::sqrt(syy / (n - 1)));
    case Moment::VarPop: return result(syy / n);
    case Moment::StddevPop: return result(std::sqrt(syy / n));
    case Moment::VarSamp: return n < 2 ? sqlite3_result_null(ctx) : result(syy / (n - 1));
    case Moment::StddevSamp: return n < 2 ? sqlite3_result_null(ctx) : result(std::sqrt(syy / (n - 1)));
    case Moment::CovarPop: return result(sxy / n);
    case Moment::CovarSamp: return n < 2 ? sqlite3_result_null(ctx) : result(sxy / (n - 1));
    case Moment::Corr: return syy == 0 || sxx == 0 ? sqlite3_result_null(ctx) : result(sxy / std::sqrt(syy * sxx));
    case Moment::Slope: return sxx == 0 ? sqlite3_result_null(ctx) : result(sxy / sxx);
    case Moment::Intercept: return sxx == 0 ? sqlite3_result_null(ctx) : result(my - sxy / sxx * mx);
    case Moment::R2: return sxx == 0 ? sqlite3_result_null(ctx) : syy == 0 ? result(1) : result(sxy * sxy / (sxx * syy));
    case Moment::AvgX: return result(mx);
    case Moment::AvgY: return result(my);
    case Moment::Sxx: return result(sxx);
    case Moment::Syy: return result(syy);
    case Moment::Sxy: return result(sxy);
    case Moment::Count: break;
    }
}


// ---- kept values, ordered as Oracle orders them -----------------------------

// A value of a row, copied out of the engine.
struct Kept {
    sqlite3_value* v = nullptr;
    explicit Kept(sqlite3_value* from) : v(isNull(from) ? nullptr : sqlite3_value_dup(from)) {}
    Kept(Kept&& o) noexcept : v(o.v) { o.v = nullptr; }
    Kept& operator=(Kept&& o) noexcept
    {
        std::swap(v, o.v);
        return *this;
    }
    Kept(const Kept&) = delete;
    ~Kept() { sqlite3_value_free(v); }
};

// Two values that are not NULL: numbers as numbers, else the texts' bytes
// (the instance's dates are texts that sort as the dates do).
int compare(sqlite3_value* a, sqlite3_value* b)
{
    if (isNumeric(a) || isNumeric(b)) {
        const auto x = numberOf(a), y = numberOf(b);
        if (x && y) return *x < *y ? -1 : *x > *y ? 1 : 0;
    }
    const int na = sqlite3_value_bytes(a), nb = sqlite3_value_bytes(b);
    const int c = std::memcmp(sqlite3_value_text(a), sqlite3_value_text(b), static_cast<size_t>(std::min(na, nb)));
    return c != 0 ? c : na - nb;
}

// One key of an ORDER BY: its direction and where NULLs go (Oracle: last ascending, first descending).
struct Direction {
    bool descending = false;
    bool nullsFirst = false;
};

Direction directionOf(const QString& written)
{
    const QString s = written.toUpper();
    Direction d;
    d.descending = s.startsWith(QStringLiteral("DESC"));
    d.nullsFirst = s.contains(QStringLiteral("NULLS FIRST")) || (d.descending && !s.contains(QStringLiteral("NULLS LAST")));
    return d;
}

int compareKey(sqlite3_value* a, sqlite3_value* b, const Direction& d)
{
    if (!a || !b) {
        if (!a && !b) return 0;
        const int nullSide = d.nullsFirst ? -1 : 1;
        return !a ? nullSide : -nullSide;
    }
    const int c = compare(a, b);
    return d.descending ? -c : c;
}

bool isDate(sqlite3_value* v) { return dateOf(v).has_value(); }

double secondsOf(sqlite3_value* v) { return static_cast<double>(QDateTime(QDate(1, 1, 1), QTime(0, 0)).secsTo(*dateOf(v))); }

void resultSeconds(sqlite3_context* ctx, double seconds)
{
    resultDate(ctx, QDateTime(QDate(1, 1, 1), QTime(0, 0)).addSecs(static_cast<qint64>(std::llround(seconds))));
}

// ---- PERCENTILE_CONT, PERCENTILE_DISC, MEDIAN --------------------------------

struct Percentile {
    std::optional<double> p;
    Direction order;
    std::deque<Kept> values;
};

// ORA_PERCENTILE_CONT (p, value, direction) and _DISC; MEDIAN (value).
void percentileStep(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    Percentile* s = stateOf<Percentile>(ctx, true);
    if (!s) return sqlite3_result_error_nomem(ctx);
    const bool median = argc == 1;
    if (!s->p) {
        const auto p = median ? std::optional<double>(0.5) : isNull(argv[0]) ? std::nullopt : numberOf(argv[0]);
        if (!p || *p < 0 || *p > 1) return resultError(ctx, 30493, "The percentile value should be a number between 0 and 1.");
        s->p = p;
        if (!median) s->order = directionOf(textOf(argv[2]));
    }
    sqlite3_value* v = argv[median ? 0 : 1];
    if (isNull(v)) return;
    if (!isNumeric(v) && !isDate(v) && !numberOf(v)) return resultError(ctx, 1722, "invalid number");
    s->values.emplace_back(v);
}

void percentileInverse(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    Percentile* s = stateOf<Percentile>(ctx, false);
    if (s && !isNull(argv[argc == 1 ? 0 : 1]) && !s->values.empty()) s->values.pop_front();
}

void percentileValue(sqlite3_context* ctx, bool continuous)
{
    const Percentile* s = stateOf<Percentile>(ctx, false);
    if (!s || s->values.empty()) return sqlite3_result_null(ctx);
    std::vector<sqlite3_value*> sorted;
    for (const Kept& k : s->values) sorted.push_back(k.v);
    std::stable_sort(sorted.begin(), sorted.end(), [&](sqlite3_value* a, sqlite3_value* b) { return compareKey(a, b, s->order) < 0; });
    const double n = static_cast<double>(sorted.size());
    if (!continuous) {
        const size_t at = static_cast<size_t>(std::max(0.0, std::ceil(*s->p * n) - 1));
        return sqlite3_result_value(ctx, sorted[std::min(at, sorted.size() - 1)]);
    }
    const double rn = *s->p * (n - 1);
    const size_t lo = static_cast<size_t>(std::floor(rn)), hi = static_cast<size_t>(std::ceil(rn));
    const bool dates = !isNumeric(sorted[lo]) && isDate(sorted[lo]);
    auto at = [&](size_t k) { return dates ? secondsOf(sorted[k]) : *numberOf(sorted[k]); };
    const double v = lo == hi ? at(lo) : (static_cast<double>(hi) - rn) * at(lo) + (rn - static_cast<double>(lo)) * at(hi);
    if (dates) return resultSeconds(ctx, v);
    if (lo == hi) return sqlite3_result_value(ctx, sorted[lo]);
    resultNumber(ctx, v);
}

void contValue(sqlite3_context* ctx) { percentileValue(ctx, true); }
void discValue(sqlite3_context* ctx) { percentileValue(ctx, false); }

// ---- KEEP (DENSE_RANK FIRST | LAST ORDER BY ...) ------------------------------

struct KeepRow {
    Kept value;
    std::vector<Kept> keys;
};

struct KeepRows {
    QString function;
    bool last = false;
    std::vector<Direction> order;
    std::deque<KeepRow> rows;
};

// ORA_KEEP (function, last, value, direction, key, ...): the aggregate
// function over the values of the rows that rank first (or last) by the keys.
void keepStep(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    KeepRows* s = stateOf<KeepRows>(ctx, true);
    if (!s) return sqlite3_result_error_nomem(ctx);
    if (s->function.isEmpty()) {
        s->function = textOf(argv[0]);
        s->last = sqlite3_value_int(argv[1]) != 0;
        for (int i = 3; i + 1 < argc; i += 2) s->order.push_back(directionOf(textOf(argv[i])));
    }
    KeepRow row{Kept(argv[2]), {}};
    for (int i = 4; i < argc; i += 2) row.keys.emplace_back(argv[i]);
    s->rows.push_back(std::move(row));
}

void keepValue(sqlite3_context* ctx)
{
    const KeepRows* s = stateOf<KeepRows>(ctx, false);
    const bool counting = s && s->function == u"COUNT";
    if (!s || s->rows.empty()) return counting ? sqlite3_result_int(ctx, 0) : sqlite3_result_null(ctx);
    auto byKeys = [&](const KeepRow& a, const KeepRow& b) {
        for (size_t k = 0; k < s->order.size(); ++k)
            if (const int c = compareKey(a.keys[k].v, b.keys[k].v, s->order[k])) return c;
        return 0;
    };
    const KeepRow* best = &s->rows.front();
    for (const KeepRow& r : s->rows) {
        const int c = byKeys(r, *best);
        if (s->last ? c > 0 : c < 0) best = &r;
    }
    std::vector<sqlite3_value*> values;
    for (const KeepRow& r : s->rows)
        if (byKeys(r, *best) == 0 && r.value.v) values.push_back(r.value.v);
    if (counting) return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(values.size()));
    if (values.empty()) return sqlite3_result_null(ctx);
    if (s->function == u"MIN" || s->function == u"MAX") {
        sqlite3_value* pick = values.front();
        for (sqlite3_value* v : values)
            if (s->function == u"MIN" ? compare(v, pick) < 0 : compare(v, pick) > 0) pick = v;
        return sqlite3_result_value(ctx, pick);
    }
    long double sum = 0;
    for (sqlite3_value* v : values) {
        const auto d = numberOf(v);
        if (!d) return resultError(ctx, 1722, "invalid number");
        sum += *d;
    }
    const double n = static_cast<double>(values.size());
    if (s->function == u"SUM") return resultNumber(ctx, static_cast<double>(sum));
    if (s->function == u"AVG") return resultNumber(ctx, static_cast<double>(sum / n));
    long double squares = 0;
    for (sqlite3_value* v : values) squares += (*numberOf(v) - sum / n) * (*numberOf(v) - sum / n);
    const long double variance = n == 1 ? 0 : squares / (n - 1);
    if (s->function == u"VARIANCE") return resultNumber(ctx, static_cast<double>(variance));
    resultNumber(ctx, static_cast<double>(std::sqrt(variance)));  // STDDEV
}


// ---- hypothetical RANK, DENSE_RANK, PERCENT_RANK, CUME_DIST -----------------

struct Hypothetical {
    QString function;
    std::vector<Direction> order;
    std::vector<Kept> row;                  // the hypothetical row's keys
    std::deque<std::vector<Kept>> rows;     // the group's keys
};

// ORA_HYPOTHETICAL (function, direction, value, key, ...)
void hypotheticalStep(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    Hypothetical* s = stateOf<Hypothetical>(ctx, true);
    if (!s) return sqlite3_result_error_nomem(ctx);
    if (s->function.isEmpty()) {
        s->function = textOf(argv[0]);
        for (int i = 1; i + 2 < argc; i += 3) {
            s->order.push_back(directionOf(textOf(argv[i])));
            s->row.emplace_back(argv[i + 1]);
        }
    }
    std::vector<Kept> keys;
    for (int i = 3; i < argc; i += 3) keys.emplace_back(argv[i]);
    s->rows.push_back(std::move(keys));
}

void hypotheticalValue(sqlite3_context* ctx)
{
    const Hypothetical* s = stateOf<Hypothetical>(ctx, false);
    if (!s) return sqlite3_result_null(ctx);
    auto versus = [&](const std::vector<Kept>& keys) {
        for (size_t k = 0; k < s->order.size(); ++k)
            if (const int c = compareKey(keys[k].v, s->row[k].v, s->order[k])) return c;
        return 0;
    };
    std::vector<const std::vector<Kept>*> before;
    long long equal = 0;
    for (const auto& keys : s->rows) {
        const int c = versus(keys);
        if (c < 0) before.push_back(&keys);
        else if (c == 0) ++equal;
    }
    const double n = static_cast<double>(s->rows.size()), less = static_cast<double>(before.size());
    if (s->function == u"RANK") return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(less) + 1);
    if (s->function == u"PERCENT_RANK") return resultNumber(ctx, n == 0 ? 0 : less / n);
    if (s->function == u"CUME_DIST") return resultNumber(ctx, (less + static_cast<double>(equal) + 1) / (n + 1));
    // DENSE_RANK: the distinct keys before the row
    std::stable_sort(before.begin(), before.end(), [&](const std::vector<Kept>* a, const std::vector<Kept>* b) {
        for (size_t k = 0; k < s->order.size(); ++k)
            if (const int c = compareKey((*a)[k].v, (*b)[k].v, s->order[k])) return c < 0;
        return false;
    });
    long long distinct = 0;
    for (size_t r = 0; r < before.size(); ++r) {
        bool same = r > 0;
        for (size_t k = 0; same && k < s->order.size(); ++k) same = compareKey((*before[r])[k].v, (*before[r - 1])[k].v, s->order[k]) == 0;
        if (!same) ++distinct;
    }
    sqlite3_result_int64(ctx, distinct + 1);
}


using Step = void (*)(sqlite3_context*, int, sqlite3_value**);
using Value = void (*)(sqlite3_context*);

void addWindow(sqlite3* db, const char* name, int argc, Step step, Value final, Value value, Step inverse, void* data = nullptr)
{
    sqlite3_create_window_function(db, name, argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, data, step, final, value, inverse, nullptr);
}

}  // namespace

void registerStatisticFunctions(sqlite3* db)
{
    const std::pair<const char*, Moment> single[] = {{"STDDEV", Moment::Stddev}, {"VARIANCE", Moment::Variance},
                                                     {"STDDEV_POP", Moment::StddevPop}, {"STDDEV_SAMP", Moment::StddevSamp},
                                                     {"VAR_POP", Moment::VarPop}, {"VAR_SAMP", Moment::VarSamp}};
    for (const auto& [name, kind] : single)
        addWindow(db, name, 1, momentStep, finalOf<Pairs, momentValue>, momentValue, momentInverse, reinterpret_cast<void*>(static_cast<intptr_t>(kind)));
    const std::pair<const char*, Moment> paired[] = {{"CORR", Moment::Corr}, {"COVAR_POP", Moment::CovarPop}, {"COVAR_SAMP", Moment::CovarSamp},
                                                     {"REGR_SLOPE", Moment::Slope}, {"REGR_INTERCEPT", Moment::Intercept},
                                                     {"REGR_COUNT", Moment::Count}, {"REGR_R2", Moment::R2}, {"REGR_AVGX", Moment::AvgX},
                                                     {"REGR_AVGY", Moment::AvgY}, {"REGR_SXX", Moment::Sxx}, {"REGR_SYY", Moment::Syy},
                                                     {"REGR_SXY", Moment::Sxy}};
    for (const auto& [name, kind] : paired)
        addWindow(db, name, 2, momentStep, finalOf<Pairs, momentValue>, momentValue, momentInverse, reinterpret_cast<void*>(static_cast<intptr_t>(kind)));
    addWindow(db, "MEDIAN", 1, percentileStep, finalOf<Percentile, contValue>, contValue, percentileInverse);
    addWindow(db, "ORA_PERCENTILE_CONT", 3, percentileStep, finalOf<Percentile, contValue>, contValue, percentileInverse);
    addWindow(db, "ORA_PERCENTILE_DISC", 3, percentileStep, finalOf<Percentile, discValue>, discValue, percentileInverse);
    addWindow(db, "ORA_KEEP", -1, keepStep, finalOf<KeepRows, keepValue>, keepValue, oldestLeaves<KeepRows>);
    addWindow(db, "ORA_HYPOTHETICAL", -1, hypotheticalStep, finalOf<Hypothetical, hypotheticalValue>, hypotheticalValue, oldestLeaves<Hypothetical>);
}

}  // namespace sirol::sim
