#include "model/epoch_index.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>

#include "model/processing_status.h"
#include "model/units.h"

namespace model {

namespace {

constexpr std::array<int, 12> kDaysBeforeMonth = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::array<int, 12> kMonthLength = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool isLeap4(int year) { return year % 4 == 0; }

// Advances a row's date by one day. Undated rows (year 0) and rows without a
// real month count days in the day field alone.
void nextDay(EpochIndexRow& row) {
    if (row.year == 0 || row.month < 1 || row.month > 12) {
        ++row.day;
        return;
    }
    int length = kMonthLength[static_cast<std::size_t>(row.month - 1)];
    if (row.month == 2 && isLeap4(row.year)) length = 29;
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

// Time of a date and time of day, in ms from the start of day `day0`.
i64 gridTime(const EpochTime& t, i32 day0) {
    return (static_cast<i64>(gpsDayNumber(t)) - day0) * kMsPerDay + t.msOfDay;
}

}  // namespace

i32 gpsDayNumber(const EpochTime& time) {
    if (time.year == 0) return time.day;
    const int y = time.year - 1980;
    const int leapDays = y >= 0 ? (y + 3) / 4 : y / 4;  // ceil(y / 4)
    int beforeMonth = 0;
    if (time.month >= 1 && time.month <= 12) {
        beforeMonth = kDaysBeforeMonth[static_cast<std::size_t>(time.month - 1)];
        if (time.month > 2 && isLeap4(time.year)) ++beforeMonth;
    }
    return 365 * y + leapDays + beforeMonth + time.day - 6;
}

void EpochIndex::clearRows() {
    rows_.clear();
    rows_.shrink_to_fit();
}

void EpochIndex::reset() {
    clearRows();
    channels_ = {};
    intervalMs_ = 0;
}

bool EpochIndex::attachChannels(std::span<ChannelRecord> channels, int count) {
    if (channels.empty() || count < 1 || count > kChannelCount || static_cast<std::size_t>(count) > channels.size())
        return false;
    channels_ = channels.first(static_cast<std::size_t>(count));
    return true;
}

int EpochIndex::buildEpochIndexByPosition() {
    clearRows();
    if (channels_.empty()) return ProcessingStatus::kNoChannels;
    std::size_t n = 0;
    for (const ChannelRecord& c : channels_) n = std::max(n, channelEpochCount(c));
    if (n == 0) return ProcessingStatus::kNoEpochs;
    if (n > static_cast<std::size_t>(std::numeric_limits<i32>::max())) return ProcessingStatus::kFatal;
    try {
        rows_.resize(n);
    } catch (const std::bad_alloc&) {
        clearRows();
        return ProcessingStatus::kFatal;
    }
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const EpochList& epochs = channels_[c].epochs;
        const std::size_t count = std::min(epochs.size(), n);
        for (std::size_t k = 0; k < count; ++k) {
            rows_[k].epoch[c] = static_cast<i32>(k);
            rows_[k].msOfDay = epochs[k].time.msOfDay;
        }
    }
    intervalMs_ = 0;
    return ProcessingStatus::kOk;
}

namespace {

// The time grid of a build by time: its first day, its first and last time
// (ms from the start of day0), the channel whose first epoch starts it and
// its step; status 0 when it can be built.
struct GridPlan {
    int status = ProcessingStatus::kOk;
    i32 day0 = 0;
    i64 start = 0;
    i64 end = 0;
    const ChannelRecord* earliest = nullptr;
    i32 step = 0;
};

bool hasSpan(const ChannelRecord& c) { return c.firstEpochTime.valid && c.lastEpochTime.valid; }

// The earliest first-epoch day of the channels with epochs and a span.
std::optional<i32> earliestDay(std::span<const ChannelRecord> channels) {
    std::optional<i32> day0;
    for (const ChannelRecord& c : channels) {
        if (channelEpochCount(c) == 0 || !hasSpan(c)) continue;
        const i32 d = gpsDayNumber(c.firstEpochTime);
        day0 = day0 ? std::min(*day0, d) : d;
    }
    return day0;
}

// The smallest known interval, the earliest start and the latest end; on
// equal starts the later channel starts the grid.
void measureSpan(std::span<const ChannelRecord> channels, GridPlan& plan) {
    for (const ChannelRecord& c : channels) {
        if (channelEpochCount(c) == 0) continue;
        if (c.intervalMs > 0 && (plan.step == 0 || c.intervalMs < plan.step)) plan.step = c.intervalMs;
        if (!hasSpan(c)) continue;
        const i64 s = gridTime(c.firstEpochTime, plan.day0);
        const i64 e = gridTime(c.lastEpochTime, plan.day0);
        const bool firstSpan = plan.earliest == nullptr;
        if (firstSpan || s <= plan.start) {
            plan.start = s;
            plan.earliest = &c;
        }
        if (firstSpan || e >= plan.end) plan.end = e;
    }
}

i64 gridRows(const GridPlan& plan) { return (plan.end - plan.start) / plan.step + 1; }

GridPlan planGrid(std::span<const ChannelRecord> channels) {
    GridPlan plan;
    const bool anyEpochs =
        std::any_of(channels.begin(), channels.end(), [](const ChannelRecord& c) { return channelEpochCount(c) > 0; });
    if (!anyEpochs) {
        plan.status = ProcessingStatus::kNoEpochs;
        return plan;
    }
    const std::optional<i32> day0 = earliestDay(channels);
    if (!day0) {
        plan.status = ProcessingStatus::kFatal;
        return plan;
    }
    plan.day0 = *day0;
    measureSpan(channels, plan);
    if (plan.end < plan.start) plan.status = ProcessingStatus::kTimeReversed;
    else if (plan.step == 0) plan.status = ProcessingStatus::kNoEpochs;  // no channel knows its interval
    else if (gridRows(plan) > EpochIndex::kMaxRows) plan.status = ProcessingStatus::kFatal;
    return plan;
}

// Dates the rows from `first` on at `step`; past midnight the date moves on
// and the time of day keeps the overshoot.
void dateRows(std::span<EpochIndexRow> rows, const EpochTime& first, i32 step) {
    EpochIndexRow grid;
    grid.year = first.year;
    grid.month = first.month;
    grid.day = first.day;
    i64 gridMs = first.msOfDay;
    for (EpochIndexRow& row : rows) {
        row.year = grid.year;
        row.month = grid.month;
        row.day = grid.day;
        row.msOfDay = static_cast<i32>(gridMs);
        gridMs += step;
        while (gridMs >= kMsPerDay) {
            gridMs -= kMsPerDay;
            nextDay(grid);
        }
    }
}

// Puts channel c's epochs on the rows of their date and time. Each epoch's
// row follows from its time; the search never goes back before the last
// match, so an epoch that jumps back stays out, and of epochs with one time
// the later holds the row.
void placeEpochs(std::span<EpochIndexRow> rows, const EpochList& epochs, std::size_t c, const GridPlan& plan) {
    i64 lastRow = 0;
    const std::size_t count = std::min<std::size_t>(epochs.size(), std::numeric_limits<i32>::max());
    for (std::size_t i = 0; i < count; ++i) {
        const EpochTime& t = epochs[i].time;
        const i64 offset = gridTime(t, plan.day0) - plan.start;
        if (offset < 0 || offset % plan.step != 0) continue;
        const i64 k = offset / plan.step;
        if (k >= static_cast<i64>(rows.size()) || k < lastRow) continue;
        EpochIndexRow& row = rows[static_cast<std::size_t>(k)];
        if (row.year != t.year || row.month != t.month || row.day != t.day || row.msOfDay != t.msOfDay) continue;
        row.epoch[c] = static_cast<i32>(i);
        lastRow = k;
    }
}

}  // namespace

int EpochIndex::buildEpochIndexByTime() {
    clearRows();
    if (channels_.empty()) return ProcessingStatus::kNoChannels;
    const GridPlan plan = planGrid(channels_);
    if (plan.status != ProcessingStatus::kOk) return plan.status;
    try {
        rows_.resize(static_cast<std::size_t>(gridRows(plan)));
    } catch (const std::bad_alloc&) {
        clearRows();
        return ProcessingStatus::kFatal;
    }
    dateRows(rows_, plan.earliest->firstEpochTime, plan.step);
    for (std::size_t c = 0; c < channels_.size(); ++c) placeEpochs(rows_, channels_[c].epochs, c, plan);
    intervalMs_ = plan.step;
    return ProcessingStatus::kOk;
}

}  // namespace model
