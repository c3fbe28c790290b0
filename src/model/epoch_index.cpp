/*
 * Lines the channels' epochs up by position and answers time queries over the resulting rows,
 * using a day count that makes dates subtractable. Channels are attached first, then a build
 * replaces the rows and the readers work on what it left. The index holds only a view of the
 * channels, so row entries are positions into epoch lists owned elsewhere.
 */
#include "model/epoch_index.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>

#include "model/processing_status.h"
#include "model/time_scales.h"
#include "model/units.h"

namespace model {

namespace {

constexpr std::array<int, 12> kDaysBeforeMonth = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Gregorian leap days from year 1 up to the start of `year`.
constexpr i64 leapDaysBefore(i64 year) {
    const i64 y = year - 1;
    return y / 4 - y / 100 + y / 400;
}

}  // namespace

i32 gpsDayNumber(const EpochTime& time) {
    // An undated time skips the calendar, so its numbers compare only with those of other undated
    // times.
    if (time.year == 0) return time.day;
    const i64 y = time.year - 1980;
    const i64 leapDays = leapDaysBefore(time.year) - leapDaysBefore(1980);
    i64 beforeMonth = 0;
    if (time.month >= 1 && time.month <= 12) {
        beforeMonth = kDaysBeforeMonth[static_cast<std::size_t>(time.month - 1)];
        // leapDaysBefore stops at the start of the year, so its own leap day is added here:
        // 1980-03-01 gives 59 + 1 + 1 - 6 = 55.
        if (time.month > 2 && util::isLeapYear(time.year)) ++beforeMonth;
    }
    return static_cast<i32>(365 * y + leapDays + beforeMonth + time.day - 6);
}

void LeftOutTally::add(const LeftOutEpoch& e) {
    ++byReason[static_cast<std::size_t>(e.reason)];
    const auto at =
        std::upper_bound(first.begin(), first.end(), e.epoch, [](i32 v, const LeftOutEpoch& x) { return v < x.epoch; });
    // The count above includes epochs that go unnamed. With 4, 9 and 12 held, 20 stops here, while
    // 7 goes in second and pushes 12 out.
    if (static_cast<std::size_t>(at - first.begin()) >= kNamed) return;
    first.insert(at, e);
    if (first.size() > kNamed) first.pop_back();
}

void EpochIndex::clearRows() {
    rows_.clear();
    rows_.shrink_to_fit();
    breakRows_.clear();
    reversal_ = {};
    leftOut_ = {};
    byPosition_ = false;
}

i32 EpochIndex::msOfDay(std::size_t row, std::size_t channel) const {
    const EpochIndexRow& r = rows_.at(row);
    if (!byPosition_ || channel >= channels_.size()) return r.msOfDay;
    const i32 e = r.epoch[channel];
    const EpochList& epochs = channels_[channel].epochs;
    // Covers kNoEpoch and an epoch list that has become shorter since the build.
    if (e < 0 || static_cast<std::size_t>(e) >= epochs.size()) return r.msOfDay;
    return epochs[static_cast<std::size_t>(e)].time.msOfDay;
}

i64 EpochIndex::spanMs(i64 first, i64 end) const {
    first = std::max<i64>(first, 0);
    end = std::min<i64>(end, static_cast<i64>(rows_.size()));
    if (intervalMs_ <= 0 || end <= first) return 0;
    const auto at = [](const EpochIndexRow& r) {
        EpochTime t;
        t.year = r.year;
        t.month = r.month;
        t.day = r.day;
        // Counting whole days keeps the difference right across midnight.
        return static_cast<i64>(gpsDayNumber(t)) * kMsPerDay + r.msOfDay;
    };
    // Rows at 0, 30000 and 60000 ms with a 30000 ms interval span 90000 ms.
    return at(rows_[static_cast<std::size_t>(end - 1)]) - at(rows_[static_cast<std::size_t>(first)]) + intervalMs_;
}

i64 EpochIndex::leftOutEpochs() const {
    i64 n = 0;
    for (const LeftOutTally& c : leftOut_) n += c.total();
    return n;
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
    // Must follow clearRows, which resets the flag.
    byPosition_ = true;
    if (channels_.empty()) return ProcessingStatus::kNoChannels;
    std::size_t n = 0;
    for (const ChannelRecord& c : channels_) n = std::max(n, channelEpochCount(c));
    if (n == 0) return ProcessingStatus::kNoEpochs;
    // Rows store epoch positions as i32, so a larger count could not be represented.
    if (n > static_cast<std::size_t>(std::numeric_limits<i32>::max())) return ProcessingStatus::kFatal;
    try {
        // New rows start with kNoEpoch in every channel, which is what shorter channels keep past
        // their end.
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
    // Zero marks that there is no common step, and makes spanMs return 0.
    intervalMs_ = 0;
    return ProcessingStatus::kOk;
}

}  // namespace model
