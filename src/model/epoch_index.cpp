#include "model/epoch_index.h"

#include <algorithm>
#include <limits>
#include <new>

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

int EpochIndex::buildEpochIndexByTime() {
    clearRows();
    if (channels_.empty()) return ProcessingStatus::kNoChannels;

    bool anyEpochs = false;
    bool anySpan = false;
    i32 day0 = 0;
    for (const ChannelRecord& c : channels_) {
        if (channelEpochCount(c) == 0) continue;
        anyEpochs = true;
        if (!c.firstEpochTime.valid || !c.lastEpochTime.valid) continue;
        const i32 d = gpsDayNumber(c.firstEpochTime);
        day0 = anySpan ? std::min(day0, d) : d;
        anySpan = true;
    }
    if (!anyEpochs) return ProcessingStatus::kNoEpochs;
    if (!anySpan) return ProcessingStatus::kFatal;

    i64 start = 0, end = 0;
    const ChannelRecord* earliest = nullptr;
    i32 step = 0;
    for (const ChannelRecord& c : channels_) {
        if (channelEpochCount(c) == 0) continue;
        if (c.intervalMs > 0 && (step == 0 || c.intervalMs < step)) step = c.intervalMs;
        if (!c.firstEpochTime.valid || !c.lastEpochTime.valid) continue;
        const i64 s = gridTime(c.firstEpochTime, day0);
        const i64 e = gridTime(c.lastEpochTime, day0);
        const bool firstSpan = earliest == nullptr;
        if (firstSpan || s <= start) {  // on equal values the later channel wins
            start = s;
            earliest = &c;
        }
        if (firstSpan || e >= end) end = e;
    }
    if (end < start) return ProcessingStatus::kTimeReversed;
    if (step == 0) return ProcessingStatus::kNoEpochs;  // no channel knows its interval
    const i64 rowCount = (end - start) / step + 1;
    if (rowCount > kMaxRows) return ProcessingStatus::kFatal;

    try {
        rows_.resize(static_cast<std::size_t>(rowCount));
    } catch (const std::bad_alloc&) {
        clearRows();
        return ProcessingStatus::kFatal;
    }
    EpochIndexRow grid;
    grid.year = earliest->firstEpochTime.year;
    grid.month = earliest->firstEpochTime.month;
    grid.day = earliest->firstEpochTime.day;
    i64 gridMs = earliest->firstEpochTime.msOfDay;
    for (EpochIndexRow& row : rows_) {
        row.year = grid.year;
        row.month = grid.month;
        row.day = grid.day;
        row.msOfDay = static_cast<i32>(gridMs);
        gridMs += step;
        while (gridMs >= kMsPerDay) {
            gridMs -= kMsPerDay;  // carry the overshoot
            nextDay(grid);
        }
    }

    // Each epoch's row follows from its time; the search never goes back
    // before the last match, so an epoch that jumps back stays out.
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const EpochList& epochs = channels_[c].epochs;
        i64 lastRow = 0;
        const std::size_t count = std::min<std::size_t>(epochs.size(), std::numeric_limits<i32>::max());
        for (std::size_t i = 0; i < count; ++i) {
            const EpochTime& t = epochs[i].time;
            const i64 offset = gridTime(t, day0) - start;
            if (offset < 0 || offset % step != 0) continue;
            const i64 k = offset / step;
            if (k >= rowCount || k < lastRow) continue;
            EpochIndexRow& row = rows_[static_cast<std::size_t>(k)];
            if (row.year != t.year || row.month != t.month || row.day != t.day || row.msOfDay != t.msOfDay) continue;
            row.epoch[c] = static_cast<i32>(i);
            lastRow = k;
        }
    }
    intervalMs_ = step;
    return ProcessingStatus::kOk;
}

}  // namespace model
