#include "decoders/stream/channel_steps.h"

namespace decoders {

using model::ChannelRecord;
using model::EpochTime;

namespace {

constexpr bool isLeapYearByFour(int year) { return year % 4 == 0; }

int monthLength(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 31;
    if (month == 2 && isLeapYearByFour(year)) return 29;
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
    if (channel.epochs.size() < 2) return;
    channel.firstEpochTime = channel.epochs.front().time;
    channel.lastEpochTime = channel.epochs.back().time;
}

void fillEpochDates(ChannelRecord& channel) {
    EpochTime& seed = channel.dateSeed;
    const bool dated = seed.year != 0;
    model::i32 highest = 0;
    for (model::EpochRecord& e : channel.epochs) {
        while (e.time.dayCounter > highest) {
            if (dated) advanceDay(seed);
            else ++seed.day;
            ++highest;
        }
        e.time.year = dated ? seed.year : model::u16{0};
        e.time.month = seed.month;
        e.time.day = seed.day;
    }
}

void finishTimeOnlyLoad(ChannelRecord& channel) {
    fillEpochDates(channel);
    storeEpochSpan(channel);
}

}  // namespace decoders
