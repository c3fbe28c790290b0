#pragma once
// Small builders of epoch times and channels for the model tests.

#include <vector>

#include "model/channel.h"

namespace modeltest {

// A valid GPS time of day (ms) on a date (year 0 for undated input).
inline model::EpochTime timeAt(int msOfDay, int year = 2024, int month = 5, int day = 3) {
    model::EpochTime t;
    t.valid = 1;
    t.msOfDay = msOfDay;
    t.hour = static_cast<model::u8>(msOfDay / 3'600'000);
    t.minute = static_cast<model::u8>(msOfDay / 60'000 % 60);
    t.second = static_cast<float>(msOfDay % 60'000) / 1000.0f;
    t.year = static_cast<model::u16>(year);
    t.month = static_cast<model::u8>(month);
    t.day = static_cast<model::u8>(day);
    return t;
}

inline bool appendAt(model::ChannelRecord& channel, const model::EpochTime& t) {
    model::EpochRecord e;
    e.time = t;
    return model::appendEpoch(channel, std::move(e));
}

// Appends the times, fills the gaps and records the first and last as the
// loader does.
inline void fillChannel(model::ChannelRecord& channel, const std::vector<model::EpochTime>& times) {
    for (const auto& t : times) appendAt(channel, t);
    model::insertGapEpochs(channel);
    if (channel.epochs.size() >= 2) {
        channel.firstEpochTime = channel.epochs.front().time;
        channel.lastEpochTime = channel.epochs.back().time;
    }
}

// Times from `firstMs` every `stepMs` up to and including `lastMs`, one day.
inline std::vector<model::EpochTime> series(int firstMs, int lastMs, int stepMs, int year = 2024, int month = 5,
                                            int day = 3) {
    std::vector<model::EpochTime> out;
    for (int ms = firstMs; ms <= lastMs; ms += stepMs) out.push_back(timeAt(ms, year, month, day));
    return out;
}

}  // namespace modeltest
