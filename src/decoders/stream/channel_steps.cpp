#include "decoders/stream/channel_steps.h"

#include <algorithm>
#include <vector>

#include "model/epoch_order.h"
#include "model/time_scales.h"

namespace decoders {

using model::ChannelRecord;
using model::EpochTime;

namespace {

int monthLength(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 31;
    if (month == 2 && util::isLeapYear(year)) return 29;
    return kDays[month - 1];
}

// One calendar day on.
void advanceDay(EpochTime& t) {
    if (t.day + 1 <= monthLength(t.year, t.month)) {
        ++t.day;
        return;
    }
    t.day = 1;
    if (++t.month > 12) {
        t.month = 1;
        ++t.year;
    }
}

// One calendar day back.
void retreatDay(EpochTime& t) {
    if (t.day > 1) {
        --t.day;
        return;
    }
    if (--t.month < 1) {
        t.month = 12;
        --t.year;
    }
    t.day = static_cast<model::u8>(monthLength(t.year, t.month));
}

// `t` moved from day counter `at` to day counter `to`: calendar days when
// dated, else day numbers.
void stepDays(EpochTime& t, bool dated, model::i32 at, model::i32 to) {
    for (; at < to; ++at) {
        if (dated) advanceDay(t);
        else ++t.day;
    }
    for (; at > to; --at) {
        if (dated) retreatDay(t);
        else --t.day;
    }
}

}  // namespace

model::i64 getFileSize(std::FILE* file) {
    if (file == nullptr) return -1;
    const long here = std::ftell(file);
    if (here < 0) return -1;
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0) return -1;
    return end < 0 ? -1 : static_cast<model::i64>(end);
}

void storeEpochSpan(ChannelRecord& channel) {
    const model::TimedEpochs timed = model::timedEpochs(channel);
    const std::vector<model::i64>& ms = timed.ms;
    if (ms.empty()) return;
    // The earliest and the latest epoch that keeps its place in time: one
    // merely out of place in the file (a swapped pair, a rotation) is an
    // end; a stray ahead or behind the epochs around it is not.
    std::size_t first = 0;
    std::size_t last = ms.size() - 1;
    if (!std::is_sorted(ms.begin(), ms.end())) {
        const model::EpochPlaces places = model::placeEpochs(ms);
        bool any = false;
        for (std::size_t k = 0; k < ms.size(); ++k) {
            if (places.kept[k] == 0) continue;
            if (!any || ms[k] < ms[first]) first = k;
            if (!any || ms[k] >= ms[last]) last = k;
            any = true;
        }
    }
    channel.firstEpochTime = channel.epochs[timed.at[first]].time;
    channel.lastEpochTime = channel.epochs[timed.at[last]].time;
}

void fillEpochDates(ChannelRecord& channel) {
    EpochTime& seed = channel.dateSeed;
    const bool dated = seed.year != 0;
    // Day counters mostly rise; a converter that dates each epoch nearest
    // the one before may also step back, even before the seed's day.
    EpochTime day = seed;
    model::i32 at = 0;
    model::i32 highest = 0;
    for (model::EpochRecord& e : channel.epochs) {
        stepDays(day, dated, at, e.time.dayCounter);
        at = e.time.dayCounter;
        highest = std::max(highest, at);
        e.time.year = dated ? day.year : model::u16{0};
        e.time.month = day.month;
        e.time.day = day.day;
    }
    stepDays(seed, dated, 0, highest);  // the seed ends on the highest day
}

void finishTimeOnlyLoad(ChannelRecord& channel) {
    fillEpochDates(channel);
    storeEpochSpan(channel);
}

}  // namespace decoders
