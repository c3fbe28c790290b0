// The build of the common epoch index on a time grid: every timed epoch of
// every channel that keeps its place in time gets the row of its date and
// time; between them stand the epochs a channel misses at its own step, and
// long empty stretches fold to one break row.

#include <algorithm>
#include <functional>
#include <limits>
#include <new>
#include <optional>

#include "model/epoch_index.h"
#include "model/epoch_order.h"
#include "model/processing_status.h"
#include "model/time_scales.h"
#include "model/units.h"

namespace model {

namespace {

constexpr std::array<int, 12> kMonthLength = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr i64 kNone = std::numeric_limits<i64>::min();

// Advances a row's date by one day. Undated rows (year 0) and rows without a
// real month count days in the day field alone.
void nextDay(EpochIndexRow& row) {
    if (row.year == 0 || row.month < 1 || row.month > 12) {
        ++row.day;
        return;
    }
    int length = kMonthLength[static_cast<std::size_t>(row.month - 1)];
    if (row.month == 2 && util::isLeapYear(row.year)) length = 29;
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

bool isGap(const EpochRecord& e) { return e.positionType == PositionType::kGap; }

bool sameDate(const EpochTime& a, const EpochTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

i64 floorDiv(i64 a, i64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Absolute times of epochs, the day number worked out once per date met.
class EpochClock {
public:
    i64 operator()(const EpochTime& t) {
        if (!known_ || !sameDate(t, date_)) {
            dayStartMs_ = static_cast<i64>(gpsDayNumber(t)) * kMsPerDay;
            date_ = t;
            known_ = true;
        }
        return dayStartMs_ + t.msOfDay;
    }

private:
    EpochTime date_;
    i64 dayStartMs_ = 0;
    bool known_ = false;
};

// An epoch on the grid: its absolute time and place in the channel.
struct Placed {
    i64 time = 0;
    u32 epoch = 0;
};

// One channel's epochs as the grid takes them, in time order.
struct ChannelLine {
    std::vector<Placed> placed;
    i64 step = 0;       // the channel's own data step; 0 with fewer than two times
    i64 tolerance = 0;  // a clock step at that step
    i64 realPlaced = 0;
    bool reversed = false;
    EpochTime firstTime;  // first and last real timed epoch in file order
    EpochTime lastTime;
    LeftOutTally leftOut;
};

// The file's own number of an epoch (gap epochs apart), from 1.
i64 fileEpochNumber(const ChannelRecord& channel, std::size_t epoch) {
    i64 n = 0;
    for (std::size_t i = 0; i <= epoch; ++i) n += isGap(channel.epochs[i]) ? 0 : 1;
    return n;
}

// The file's epoch number is worked out once the first few are known
// (numberLeftOut), not for each of many left out.
LeftOutEpoch leftOutEpoch(const ChannelRecord& channel, std::size_t epoch, LeftOutReason reason) {
    LeftOutEpoch e;
    e.epoch = static_cast<i32>(epoch);
    e.time = channel.epochs[epoch].time;
    e.reason = reason;
    return e;
}

void numberLeftOut(const ChannelRecord& channel, LeftOutTally& tally) {
    for (LeftOutEpoch& e : tally.first) e.fileEpoch = fileEpochNumber(channel, static_cast<std::size_t>(e.epoch));
}

// A channel's epochs as they are in the list: the timed real ones with
// their times, and the gap epochs placed.
struct ListedEpochs {
    std::vector<u32> real;
    std::vector<i64> realTimes;
    std::vector<Placed> gaps;
};

ListedEpochs listEpochs(const ChannelRecord& channel) {
    ListedEpochs l;
    EpochClock clock;
    const std::size_t n = std::min<std::size_t>(channel.epochs.size(), std::numeric_limits<i32>::max());
    for (std::size_t i = 0; i < n; ++i) {
        const EpochRecord& e = channel.epochs[i];
        if (isGap(e)) {
            l.gaps.push_back({clock(e.time), static_cast<u32>(i)});
        } else if (e.time.valid != 0) {
            l.real.push_back(static_cast<u32>(i));
            l.realTimes.push_back(clock(e.time));
        }
    }
    return l;
}

// Why an epoch outside the time-order run has no row, by its place in the
// file: after the run's last epoch, behind the run epoch before it, ahead
// of the one after it, else a time the run holds.
class LeftOutReasons {
public:
    LeftOutReasons(const ListedEpochs& l, const EpochPlaces& places) : times_(l.realTimes), chain_(places.chain) {
        for (std::size_t k = 0; k < chain_.size(); ++k)
            if (chain_[k]) lastOnChain_ = k;
    }

    // Called for every epoch k in file order.
    std::optional<LeftOutReason> next(std::size_t k, bool kept) {
        const i64 t = times_[k];
        if (chain_[k]) {
            prevChain_ = t;
            nextChainAt_ = k + 1;
            return std::nullopt;
        }
        if (kept) return std::nullopt;
        if (k > lastOnChain_) return LeftOutReason::kStrayAtEnd;
        if (prevChain_ != kNone && t < prevChain_) return LeftOutReason::kSteppedBack;
        while (nextChainAt_ < chain_.size() && !chain_[nextChainAt_]) ++nextChainAt_;
        if (nextChainAt_ < chain_.size() && t > times_[nextChainAt_]) return LeftOutReason::kStrayAhead;
        return LeftOutReason::kRepeatedTime;
    }

private:
    const std::vector<i64>& times_;
    const std::vector<u8>& chain_;
    std::size_t lastOnChain_ = 0;
    std::size_t nextChainAt_ = 0;
    i64 prevChain_ = kNone;
};

// The placed epochs in time order, gap epochs among them; of equal times
// the earlier in the list first.
void sortPlaced(std::vector<Placed>& placed) {
    const auto before = [](const Placed& a, const Placed& b) {
        return a.time < b.time || (a.time == b.time && a.epoch < b.epoch);
    };
    if (!std::is_sorted(placed.begin(), placed.end(), before)) std::stable_sort(placed.begin(), placed.end(), before);
}

// Reads a channel: its timed epochs, those that take a row (placeEpochs),
// its step, and why the others stay out.
ChannelLine readChannel(const ChannelRecord& channel) {
    ChannelLine line;
    const ListedEpochs l = listEpochs(channel);
    if (!l.real.empty()) {
        line.firstTime = channel.epochs[l.real.front()].time;
        line.lastTime = channel.epochs[l.real.back()].time;
    }
    const EpochPlaces places = placeEpochs(l.realTimes);
    std::size_t onChain = 0;
    for (const u8 c : places.chain) onChain += c;
    line.reversed = l.real.size() >= 2 && 2 * onChain <= l.real.size() && l.realTimes.back() < l.realTimes.front();
    line.step = places.step;
    line.tolerance = line.step > 0 ? clockStepTolerance(line.step) : kClockStepMs;

    line.placed.reserve(l.real.size() + l.gaps.size());
    LeftOutReasons reasons(l, places);
    for (std::size_t k = 0; k < l.real.size(); ++k) {
        if (const std::optional<LeftOutReason> why = reasons.next(k, places.kept[k] != 0))
            line.leftOut.add(leftOutEpoch(channel, l.real[k], *why));
        else line.placed.push_back({l.realTimes[k], l.real[k]});
    }
    line.realPlaced = static_cast<i64>(line.placed.size());
    line.placed.insert(line.placed.end(), l.gaps.begin(), l.gaps.end());
    sortPlaced(line.placed);
    return line;
}

// The missing epochs of one channel between two rows: slots from..to at its
// step after its last epoch before them.
struct Slots {
    i64 base = 0;
    i64 step = 0;
    i64 from = 0;
    i64 to = 0;
    i64 tolerance = 0;
    i64 count() const { return to - from + 1; }
    i64 at(i64 k) const { return base + k * step; }
};

// What stands between two rows: the channels' missed epochs, or nothing any
// channel's span covers.
struct Stretch {
    std::vector<Slots> slots;
    bool uncoveredBreak = false;
    i64 breakTime = 0;
};

// Calls fn(time) for each empty row of the stretch in time order: the
// channels' missed epochs, those within a clock step of one before merged.
template <class Fn>
void forEachEmptyRow(const Stretch& s, Fn&& fn) {
    std::vector<i64> k;
    for (const Slots& sl : s.slots) k.push_back(sl.from);
    i64 last = kNone;
    i64 lastTolerance = 0;
    for (;;) {
        std::size_t best = s.slots.size();
        for (std::size_t c = 0; c < s.slots.size(); ++c)
            if (k[c] <= s.slots[c].to && (best == s.slots.size() || s.slots[c].at(k[c]) < s.slots[best].at(k[best])))
                best = c;
        if (best == s.slots.size()) return;
        const i64 t = s.slots[best].at(k[best]++);
        const i64 tolerance = std::min(lastTolerance, s.slots[best].tolerance);
        if (last != kNone && t - last <= tolerance) continue;
        fn(t);
        last = t;
        lastTolerance = s.slots[best].tolerance;
    }
}

// Rows a stretch takes before folding: its empty rows, or more than the
// longest kept stretch when it must fold whatever the bound.
i64 emptyRowsOf(const Stretch& s) {
    if (s.uncoveredBreak) return EpochIndex::kMaxEmptyRows + 1;
    i64 longest = 0;
    for (const Slots& sl : s.slots) longest = std::max(longest, sl.count());
    if (s.slots.size() <= 1 || longest > EpochIndex::kMaxEmptyRows) return longest;
    i64 n = 0;
    forEachEmptyRow(s, [&n](i64) { ++n; });
    return n;
}

// The channels' placed epochs merged by time, row by row: opens(time,
// stretch, first) when an epoch opens a new row, then place(channel, placed)
// for each epoch on it. A row takes the epochs within a clock step of its
// first, one per channel but for epochs of one time.
class RowWalk {
public:
    explicit RowWalk(const std::vector<ChannelLine>& lines)
        : lines_(lines), at_(lines.size(), 0), last_(lines.size(), kNone) {}

    template <class Opens, class Place>
    void run(Opens&& opens, Place&& place) {
        std::array<i64, kChannelCount> onRow;
        onRow.fill(kNone);
        i64 r = 0;
        std::size_t rowOpener = 0;
        bool any = false;
        for (std::size_t c = next(); c < lines_.size(); c = next()) {
            const ChannelLine& line = lines_[c];
            const Placed& p = line.placed[at_[c]];
            const i64 held = onRow[c];
            if (!any || p.time > r + joinTolerance(lines_[rowOpener], line) || (held != kNone && held != p.time)) {
                opens(p.time, any ? stretch(r, p.time, rowOpener, c) : Stretch{}, !any);
                r = p.time;
                rowOpener = c;
                onRow.fill(kNone);
                any = true;
            }
            ++at_[c];
            last_[c] = p.time;
            onRow[c] = p.time;
            place(c, p);
        }
    }

private:
    // How far an epoch may lie after the first of a row and share it: the
    // larger channel's clock step, but under half the finer step (an epoch
    // of a jittered 1 Hz input takes the nearest row of a 20 Hz one).
    static i64 joinTolerance(const ChannelLine& a, const ChannelLine& b) {
        i64 t = std::max(a.tolerance, b.tolerance);
        for (const i64 step : {a.step, b.step})
            if (step > 0) t = std::min(t, (step - 1) / 2);
        return t;
    }

    // The channel with the earliest next epoch; of equal times the lower.
    std::size_t next() const {
        std::size_t best = lines_.size();
        for (std::size_t c = 0; c < lines_.size(); ++c)
            if (at_[c] < lines_[c].placed.size() &&
                (best == lines_.size() || lines_[c].placed[at_[c]].time < lines_[best].placed[at_[best]].time))
                best = c;
        return best;
    }

    // What lies between the row at `r` and a new one at `t`: the epochs each
    // channel misses at its step between its epochs around them.
    Stretch stretch(i64 r, i64 t, std::size_t before, std::size_t after) const {
        Stretch s;
        bool covered = false;
        for (std::size_t c = 0; c < lines_.size(); ++c) {
            const ChannelLine& line = lines_[c];
            if (last_[c] == kNone || at_[c] >= line.placed.size()) continue;
            covered = true;
            if (line.step <= 0) continue;
            const i64 p = last_[c];
            const i64 missed = missedEpochsAtStep(line.placed[at_[c]].time - p, line.step);
            if (missed == 0) continue;
            Slots sl{p, line.step, 0, 0, line.tolerance};
            sl.from = std::max<i64>(1, floorDiv(r + line.tolerance - p, line.step) + 1);
            sl.to = std::min(missed, floorDiv(t - line.tolerance - p - 1, line.step));
            if (sl.to >= sl.from) s.slots.push_back(sl);
        }
        if (!covered) {
            // Between inputs that do not overlap: a break row for more than
            // one and a half steps of the finer input beside it.
            i64 step = lines_[before].step;
            if (step <= 0 || (lines_[after].step > 0 && lines_[after].step < step)) step = lines_[after].step;
            s.uncoveredBreak = step > 0 && 2 * (t - r) >= 3 * step;
            s.breakTime = r + std::max<i64>(1, std::min(step, (t - r) / 2));
        } else if (!s.slots.empty()) {
            s.breakTime = s.slots.front().at(s.slots.front().from);
            for (const Slots& sl : s.slots) s.breakTime = std::min(s.breakTime, sl.at(sl.from));
        }
        return s;
    }

    const std::vector<ChannelLine>& lines_;
    std::vector<std::size_t> at_;
    std::vector<i64> last_;
};

// The plan of a grid: the empty rows before each row that holds epochs, and
// the longest empty stretch that stays rows.
struct GridPlan {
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

GridPlan planGrid(const std::vector<ChannelLine>& lines) {
    GridPlan plan;
    RowWalk walk(lines);
    walk.run([&](i64, const Stretch& s, bool first) { plan.emptyBefore.push_back(first ? 0 : emptyRowsOf(s)); },
             [](std::size_t, const Placed&) {});
    const i64 epochRows = static_cast<i64>(plan.emptyBefore.size());
    plan.keepUpTo = longestKept(plan.emptyBefore, epochRows);
    plan.rows = epochRows;
    for (i64 e : plan.emptyBefore) plan.rows += folds(e, plan.keepUpTo) ? 1 : e;
    return plan;
}

// Dates rows in time order from day0's date.
class RowDater {
public:
    RowDater(const EpochIndexRow& day0Date, i64 day0Ms) : date_(day0Date), day0Ms_(day0Ms) {}
    EpochIndexRow& date(EpochIndexRow& row, i64 absolute) {
        const i64 t = absolute - day0Ms_;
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
    i64 day0Ms_;
    i64 day_ = 0;
};

// The date and day start of the earliest epoch on the grid.
std::optional<RowDater> firstDay(std::span<const ChannelRecord> channels, const std::vector<ChannelLine>& lines) {
    std::optional<std::pair<i64, const EpochTime*>> first;
    for (std::size_t c = 0; c < lines.size(); ++c) {
        if (lines[c].placed.empty()) continue;
        const Placed& p = lines[c].placed.front();
        if (!first || p.time < first->first) first = {p.time, &channels[c].epochs[p.epoch].time};
    }
    if (!first) return std::nullopt;
    EpochIndexRow date;
    date.year = first->second->year;
    date.month = first->second->month;
    date.day = first->second->day;
    return RowDater(date, floorDiv(first->first, kMsPerDay) * kMsPerDay);
}

// Writes the rows of the plan: each row holding epochs after its empty
// stretch (rows at the channels' missed epochs, or one break row for a
// folded one). Real epochs that lose their row to a later one of the same
// time are left out.
void fillGrid(std::span<const ChannelRecord> channels, std::vector<ChannelLine>& lines, const GridPlan& plan,
              RowDater dater, std::vector<EpochIndexRow>& rows, std::vector<i32>& breakRows) {
    std::size_t k = 0;
    std::size_t opened = 0;
    bool dated = false;
    const auto opens = [&](i64 time, const Stretch& s, bool first) {
        const i64 empty = plan.emptyBefore[opened++];
        if (!first && folds(empty, plan.keepUpTo)) {
            breakRows.push_back(static_cast<i32>(k));
            dater.date(rows[k++], s.breakTime);
        } else if (!first && empty > 0) {
            forEachEmptyRow(s, [&](i64 t) { dater.date(rows[k++], t); });
        }
        dater.date(rows[k++], time);
        dated = false;
    };
    const auto place = [&](std::size_t c, const Placed& p) {
        const EpochList& epochs = channels[c].epochs;
        if (!dated) dater.takeDate(rows[k - 1], epochs[p.epoch].time);
        dated = true;
        i32& entry = rows[k - 1].epoch[c];
        if (entry != kNoEpoch) {
            const std::size_t held = static_cast<std::size_t>(entry);
            if (!isGap(epochs[held]) && isGap(epochs[p.epoch])) return;  // a real epoch keeps its row
            if (!isGap(epochs[held]))
                lines[c].leftOut.add(leftOutEpoch(channels[c], held, LeftOutReason::kRepeatedTime));
        }
        entry = static_cast<i32>(p.epoch);
    };
    RowWalk(lines).run(opens, place);
}

}  // namespace

int EpochIndex::buildEpochIndexByTime() {
    clearRows();
    if (channels_.empty()) return ProcessingStatus::kNoChannels;
    const bool anyEpochs = std::any_of(channels_.begin(), channels_.end(),
                                       [](const ChannelRecord& c) { return channelEpochCount(c) > 0; });
    if (!anyEpochs) return ProcessingStatus::kNoEpochs;
    try {
        std::vector<ChannelLine> lines;
        lines.reserve(channels_.size());
        for (const ChannelRecord& c : channels_) lines.push_back(readChannel(c));
        for (std::size_t c = 0; c < lines.size(); ++c)
            if (lines[c].reversed) {
                reversal_ = {static_cast<int>(c), lines[c].lastTime, static_cast<int>(c), lines[c].firstTime};
                return ProcessingStatus::kTimeReversed;
            }
        std::optional<RowDater> dater = firstDay(channels_, lines);
        if (!dater) return ProcessingStatus::kFatal;
        const GridPlan plan = planGrid(lines);
        if (plan.rows > kMaxRows) return ProcessingStatus::kFatal;
        rows_.resize(static_cast<std::size_t>(plan.rows));
        fillGrid(channels_, lines, plan, *dater, rows_, breakRows_);
        // The step of the channel with the most epochs on the grid.
        const ChannelLine* main = nullptr;
        for (const ChannelLine& l : lines)
            if (l.step > 0 && (main == nullptr || l.realPlaced > main->realPlaced ||
                               (l.realPlaced == main->realPlaced && l.step < main->step)))
                main = &l;
        intervalMs_ =
            main != nullptr ? static_cast<i32>(std::min<i64>(main->step, std::numeric_limits<i32>::max())) : 0;
        for (std::size_t c = 0; c < lines.size(); ++c) {
            numberLeftOut(channels_[c], lines[c].leftOut);
            leftOut_[c] = std::move(lines[c].leftOut);
        }
    } catch (const std::bad_alloc&) {
        clearRows();
        return ProcessingStatus::kFatal;
    }
    return ProcessingStatus::kOk;
}

}  // namespace model
