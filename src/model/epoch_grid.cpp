// The build of the common epoch index on a time grid: every timed epoch of
// every channel gets the row of its date and time, and the rows between them
// follow the finest step of the data, with long empty stretches folded.

#include <algorithm>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>

#include "model/epoch_index.h"
#include "model/processing_status.h"
#include "model/units.h"

namespace model {

namespace {

constexpr std::array<int, 12> kMonthLength = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Advances a row's date by one day. Undated rows (year 0) and rows without a
// real month count days in the day field alone.
void nextDay(EpochIndexRow& row) {
    if (row.year == 0 || row.month < 1 || row.month > 12) {
        ++row.day;
        return;
    }
    int length = kMonthLength[static_cast<std::size_t>(row.month - 1)];
    if (row.month == 2 && row.year % 4 == 0) length = 29;
    if (row.day + 1 <= length) {
        ++row.day;
        return;
    }
    row.day = 1;
    if (++row.month > 12) {
        row.month = 1;
        ++row.year;
    }
}

// An epoch with a place in time: a valid time, or a gap epoch (dated, its
// time set, not valid).
bool isTimed(const EpochRecord& e) { return e.time.valid != 0 || e.positionType == PositionType::kGap; }

bool sameDate(const EpochTime& a, const EpochTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// The first timed epoch of each channel sets the grid's first day, with its
// date.
struct GridDay {
    i32 day0 = 0;
    EpochIndexRow date;  // year, month and day of day0
};

std::optional<GridDay> firstGridDay(std::span<const ChannelRecord> channels) {
    std::optional<GridDay> out;
    for (const ChannelRecord& c : channels) {
        const std::size_t n = c.epochs.size();
        std::size_t i = 0;
        while (i < n && !isTimed(c.epochs[i])) ++i;
        if (i == n) continue;
        const EpochTime& t = c.epochs[i].time;
        const i32 d = gpsDayNumber(t);
        if (out && out->day0 <= d) continue;
        out = GridDay{};
        out->day0 = d;
        out->date.year = t.year;
        out->date.month = t.month;
        out->date.day = t.day;
    }
    return out;
}

// A time in ms from the start of day0.
i64 gridTimeOf(const EpochTime& t, i32 day0) {
    return (static_cast<i64>(gpsDayNumber(t)) - day0) * kMsPerDay + t.msOfDay;
}

// The latest last epoch of the channels: no epoch is placed past it.
i64 latestEnd(std::span<const ChannelRecord> channels, i32 day0) {
    std::optional<i64> end;
    for (const ChannelRecord& c : channels)
        if (c.epochs.size() > 0 && c.firstEpochTime.valid && c.lastEpochTime.valid)
            end = std::max(end.value_or(std::numeric_limits<i64>::min()), gridTimeOf(c.lastEpochTime, day0));
    return end.value_or(std::numeric_limits<i64>::max());
}

// One channel's timed epochs in file order with their times in ms from the
// start of day0. Stays out: an epoch that steps back before the last one
// taken (or before day0), one past the latest last epoch of the channels,
// and a lone epoch dated ahead of the next, which goes on from the last one
// taken (a wrong date in the middle must not hide the rest of the file).
class ChannelWalk {
public:
    ChannelWalk(const ChannelRecord& channel, i32 day0, i64 limit)
        : epochs_(&channel.epochs),
          day0_(day0),
          count_(std::min<std::size_t>(channel.epochs.size(), std::numeric_limits<i32>::max())),
          limit_(limit) {
        advance();
    }
    bool done() const { return done_; }
    i64 time() const { return time_; }
    std::size_t epoch() const { return at_; }
    i64 timedSeen() const { return timedSeen_; }

    void advance() {
        for (std::optional<Timed> c = nextTimed(true); c; c = nextTimed(true)) {
            if (c->time < 0 || c->time < time_ || c->time > limit_) continue;
            const std::optional<Timed> n = nextTimed(false);
            if (n && n->time < c->time && n->time >= std::max<i64>(time_, 0)) continue;
            at_ = c->epoch;
            time_ = c->time;
            return;
        }
        done_ = true;
    }

private:
    struct Timed {
        std::size_t epoch;
        i64 time;
    };
    // The next timed epoch; `take` moves past it (and counts it).
    std::optional<Timed> nextTimed(bool take) {
        for (std::size_t i = next_; i < count_; ++i) {
            const EpochRecord& e = (*epochs_)[i];
            if (!isTimed(e)) continue;
            if (take) {
                next_ = i + 1;
                ++timedSeen_;
            }
            return Timed{i, gridTime(e.time)};
        }
        if (take) next_ = count_;
        return std::nullopt;
    }
    // The day number is worked out once per date met.
    i64 gridTime(const EpochTime& t) {
        if (!sameDate(t, lastDate_) || !dayKnown_) {
            dayStartMs_ = (static_cast<i64>(gpsDayNumber(t)) - day0_) * kMsPerDay;
            lastDate_ = t;
            dayKnown_ = true;
        }
        return dayStartMs_ + t.msOfDay;
    }

    const EpochList* epochs_;
    i32 day0_;
    std::size_t count_;
    std::size_t next_ = 0;
    std::size_t at_ = 0;
    i64 limit_;
    i64 time_ = std::numeric_limits<i64>::min();
    i64 timedSeen_ = 0;
    bool done_ = false;
    EpochTime lastDate_;
    i64 dayStartMs_ = 0;
    bool dayKnown_ = false;
};

// The channels' walks merged by time; of equal times the lower channel first.
class MergedEpochs {
public:
    MergedEpochs(std::span<const ChannelRecord> channels, i32 day0) {
        walks_.reserve(channels.size());
        const i64 limit = latestEnd(channels, day0);
        for (const ChannelRecord& c : channels) walks_.emplace_back(c, day0, limit);
    }
    struct Item {
        i64 time = 0;
        std::size_t channel = 0;
        std::size_t epoch = 0;
    };
    bool next(Item& item) {
        ChannelWalk* best = nullptr;
        for (ChannelWalk& w : walks_)
            if (!w.done() && (best == nullptr || w.time() < best->time())) best = &w;
        if (best == nullptr) return false;
        item = {best->time(), static_cast<std::size_t>(best - walks_.data()), best->epoch()};
        best->advance();
        return true;
    }
    i64 timedSeen(std::size_t channel) const { return walks_[channel].timedSeen(); }

private:
    std::vector<ChannelWalk> walks_;
};

// How often a channel takes each step, and whether it took it three times
// running.
struct StepTally {
    i32 count = 0;
    bool settled = false;
};

// A channel's own rate: the smallest step it takes three times running and
// for at least a tenth of its steps (a rate change has two; a burst of odd
// epochs at switch-on none), else its most frequent step (of equal counts the
// smaller); 0 with fewer than two times.
i64 channelStep(const ChannelRecord& channel, i32 day0, i64 limit) {
    std::unordered_map<i64, StepTally> tally;
    i64 steps = 0;
    i64 lastStep = 0;
    int run = 0;
    ChannelWalk w(channel, day0, limit);
    if (w.done()) return 0;
    i64 last = w.time();
    for (w.advance(); !w.done(); w.advance()) {
        const i64 d = w.time() - last;
        last = w.time();
        if (d <= 0) continue;
        run = d == lastStep ? run + 1 : 1;
        lastStep = d;
        StepTally& t = tally[d];
        ++t.count;
        t.settled = t.settled || run >= 3;
        ++steps;
    }
    i64 rate = 0;
    i64 mode = 0;
    i32 modeCount = 0;
    for (const auto& [d, t] : tally) {
        if (t.settled && static_cast<i64>(t.count) * 10 >= steps && (rate == 0 || d < rate)) rate = d;
        if (t.count > modeCount || (t.count == modeCount && d < mode)) {
            mode = d;
            modeCount = t.count;
        }
    }
    return rate != 0 ? rate : mode;
}

// The channels' own steps, finest first, each once.
std::vector<i64> channelSteps(std::span<const ChannelRecord> channels, i32 day0) {
    std::vector<i64> steps;
    const i64 limit = latestEnd(channels, day0);
    for (const ChannelRecord& c : channels)
        if (const i64 s = channelStep(c, day0, limit); s > 0) steps.push_back(s);
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    return steps;
}

// Where the row of an epoch at `t` lies after the row at `r`: at its own
// time, with the grid's empty rows between when it lies on the grid (within
// a clock step), else after the grid rows that lie clearly before it.
struct NextRow {
    i64 time = 0;
    i64 emptyBefore = 0;
};

NextRow nextRow(i64 r, i64 t, i64 step, i64 tolerance) {
    if (step <= 0) return {t, 0};
    const i64 k = (2 * (t - r) + step) / (2 * step);  // round((t - r) / step)
    const i64 onGrid = r + k * step;
    if (k >= 1 && t - onGrid <= tolerance && onGrid - t <= tolerance) return {t, k - 1};
    const i64 room = t - tolerance - r;
    return {t, room >= 1 ? (room - 1) / step : 0};
}

struct GridShape {
    i64 step = 0;
    i64 tolerance = 0;
};

// Walks the merged epochs row by row: opens(row, first) when an epoch opens
// a new row, then place(item) for each epoch on it. A row takes the epochs
// within a clock step of its first, one per channel but for epochs of one
// time (the later of which holds it).
template <class Opens, class Place>
void walkRows(MergedEpochs& merged, const GridShape& grid, Opens&& opens, Place&& place) {
    constexpr i64 kNone = std::numeric_limits<i64>::min();
    std::array<i64, kChannelCount> onRow;
    onRow.fill(kNone);
    i64 r = 0;
    bool any = false;
    MergedEpochs::Item item;
    while (merged.next(item)) {
        const i64 held = onRow[item.channel];
        if (!any || item.time > r + grid.tolerance || (held != kNone && held != item.time)) {
            const NextRow row = any ? nextRow(r, item.time, grid.step, grid.tolerance) : NextRow{item.time, 0};
            opens(row, !any);
            r = row.time;
            onRow.fill(kNone);
            any = true;
        }
        onRow[item.channel] = item.time;
        place(item);
    }
}

// The plan of a grid: its shape, the empty rows before each row that holds
// epochs, and the longest empty stretch that stays rows.
struct GridPlan {
    GridShape shape;
    std::vector<i64> emptyBefore;  // per row holding epochs
    i64 keepUpTo = EpochIndex::kMaxEmptyRows;
    i64 rows = 0;
};

bool folds(i64 empty, i64 keepUpTo) { return empty > keepUpTo && empty >= 2; }

// The longest empty stretch kept whole: kMaxEmptyRows, or less when the kept
// stretches together would pass the bound set by the epochs (and the rows an
// index may have).
i64 longestKept(const std::vector<i64>& emptyBefore, i64 epochRows) {
    const i64 room = std::max<i64>(0, EpochIndex::kMaxRows - 2 * epochRows);
    const i64 bound = std::min(room, std::max(EpochIndex::kEmptyRowsFloor, EpochIndex::kEmptyRowsPerEpoch * epochRows));
    std::vector<i64> kept;
    i64 total = 0;
    for (i64 e : emptyBefore)
        if (e > 0 && !folds(e, EpochIndex::kMaxEmptyRows)) {
            kept.push_back(e);
            total += e;
        }
    if (total <= bound) return EpochIndex::kMaxEmptyRows;
    std::sort(kept.begin(), kept.end(), std::greater<>());
    i64 longest = EpochIndex::kMaxEmptyRows;
    for (i64 e : kept) {
        if (total <= bound) break;
        total -= e - 1;  // the stretch becomes one break row
        longest = e - 1;
    }
    return longest;
}

GridPlan planGridAt(std::span<const ChannelRecord> channels, i32 day0, i64 step) {
    GridPlan plan;
    plan.shape.step = step;
    plan.shape.tolerance = clockStepTolerance(plan.shape.step);
    MergedEpochs merged(channels, day0);
    walkRows(
        merged, plan.shape, [&](const NextRow& row, bool) { plan.emptyBefore.push_back(row.emptyBefore); },
        [](const MergedEpochs::Item&) {});
    const i64 epochRows = static_cast<i64>(plan.emptyBefore.size());
    plan.keepUpTo = longestKept(plan.emptyBefore, epochRows);
    plan.rows = epochRows;
    for (i64 e : plan.emptyBefore) plan.rows += folds(e, plan.keepUpTo) ? 1 : e;
    return plan;
}

// The finest of the channels' steps whose empty rows stay within the bound
// (a burst in one file must not fill another's day with rows or breaks);
// else the coarsest, its longest stretches folded. Epochs off the grid of a
// coarser step still get rows of their own.
GridPlan planGrid(std::span<const ChannelRecord> channels, i32 day0) {
    const std::vector<i64> steps = channelSteps(channels, day0);
    if (steps.empty()) return planGridAt(channels, day0, 0);
    GridPlan plan;
    for (i64 step : steps) {
        plan = planGridAt(channels, day0, step);
        if (plan.keepUpTo == EpochIndex::kMaxEmptyRows) break;
    }
    return plan;
}

// Dates rows in time order from day0's date.
class RowDater {
public:
    explicit RowDater(const EpochIndexRow& day0Date) : date_(day0Date) {}
    EpochIndexRow& date(EpochIndexRow& row, i64 t) {
        const i64 day = t / kMsPerDay;
        for (; day_ < day; ++day_) nextDay(date_);
        row.year = date_.year;
        row.month = date_.month;
        row.day = date_.day;
        row.msOfDay = static_cast<i32>(t - day * kMsPerDay);
        return row;
    }
    // A row holding epochs carries the date of its first epoch (an undated
    // and a dated input count their days apart); the rows after it go on
    // from there.
    void takeDate(EpochIndexRow& row, const EpochTime& epoch) {
        if (row.year == epoch.year && row.month == epoch.month && row.day == epoch.day) return;
        row.year = date_.year = epoch.year;
        row.month = date_.month = epoch.month;
        row.day = date_.day = epoch.day;
    }

private:
    EpochIndexRow date_;
    i64 day_ = 0;
};

// The latest last epoch before the earliest first: what status 12 reports.
std::optional<EpochIndex::TimeReversal> findReversal(std::span<const ChannelRecord> channels, i32 day0) {
    std::optional<i64> start;
    std::optional<i64> end;
    EpochIndex::TimeReversal found;
    const auto at = [day0](const EpochTime& t) {
        return (static_cast<i64>(gpsDayNumber(t)) - day0) * kMsPerDay + t.msOfDay;
    };
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const ChannelRecord& ch = channels[c];
        if (ch.epochs.size() == 0 || !ch.firstEpochTime.valid || !ch.lastEpochTime.valid) continue;
        const i64 s = at(ch.firstEpochTime);
        const i64 e = at(ch.lastEpochTime);
        if (!start || s <= *start) {
            start = s;
            found.firstChannel = static_cast<int>(c);
            found.first = ch.firstEpochTime;
        }
        if (!end || e >= *end) {
            end = e;
            found.lastChannel = static_cast<int>(c);
            found.last = ch.lastEpochTime;
        }
    }
    if (start && *end < *start) return found;
    return std::nullopt;
}

// Writes the rows of the plan: each row holding epochs after its empty
// stretch (rows at the step, or one break row for a folded one). Returns the
// timed epochs of each channel left without a row.
std::array<i64, kChannelCount> fillGrid(std::span<const ChannelRecord> channels, const GridPlan& plan,
                                        const GridDay& day, std::vector<EpochIndexRow>& rows,
                                        std::vector<i32>& breakRows) {
    RowDater dater(day.date);
    MergedEpochs merged(channels, day.day0);
    std::size_t k = 0;
    std::size_t opened = 0;
    i64 r = 0;
    bool dated = false;
    const auto opens = [&](const NextRow& row, bool first) {
        const i64 empty = plan.emptyBefore[opened++];
        if (!first && folds(empty, plan.keepUpTo)) {
            breakRows.push_back(static_cast<i32>(k));
            dater.date(rows[k++], r + plan.shape.step);
        } else {
            for (i64 j = 1; !first && j <= empty; ++j) dater.date(rows[k++], r + j * plan.shape.step);
        }
        dater.date(rows[k++], row.time);
        r = row.time;
        dated = false;
    };
    const auto place = [&](const MergedEpochs::Item& item) {
        if (!dated) dater.takeDate(rows[k - 1], channels[item.channel].epochs[item.epoch].time);
        dated = true;
        rows[k - 1].epoch[item.channel] = static_cast<i32>(item.epoch);
    };
    walkRows(merged, plan.shape, opens, place);
    std::array<i64, kChannelCount> leftOut{};
    for (std::size_t c = 0; c < channels.size(); ++c) leftOut[c] = merged.timedSeen(c);
    for (const EpochIndexRow& row : rows)
        for (std::size_t c = 0; c < channels.size(); ++c) leftOut[c] -= row.epoch[c] != kNoEpoch;
    return leftOut;
}

}  // namespace

int EpochIndex::buildEpochIndexByTime() {
    clearRows();
    if (channels_.empty()) return ProcessingStatus::kNoChannels;
    const bool anyEpochs = std::any_of(channels_.begin(), channels_.end(),
                                       [](const ChannelRecord& c) { return channelEpochCount(c) > 0; });
    if (!anyEpochs) return ProcessingStatus::kNoEpochs;
    const std::optional<GridDay> day = firstGridDay(channels_);
    if (!day) return ProcessingStatus::kFatal;
    if (const auto reversal = findReversal(channels_, day->day0)) {
        reversal_ = *reversal;
        return ProcessingStatus::kTimeReversed;
    }
    try {
        const GridPlan plan = planGrid(channels_, day->day0);
        if (plan.rows > kMaxRows) return ProcessingStatus::kFatal;
        rows_.resize(static_cast<std::size_t>(plan.rows));
        leftOut_ = fillGrid(channels_, plan, *day, rows_, breakRows_);
        intervalMs_ = static_cast<i32>(std::min<i64>(plan.shape.step, std::numeric_limits<i32>::max()));
    } catch (const std::bad_alloc&) {
        clearRows();
        return ProcessingStatus::kFatal;
    }
    return ProcessingStatus::kOk;
}

}  // namespace model
