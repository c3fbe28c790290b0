#pragma once
// Steps that several converters share: the size of the input file, dating
// the epochs of time-only formats and the channel's epoch span.

#include <cstdio>

#include "model/channel.h"

namespace decoders {

// Length of an open file in bytes (its position is kept), or -1.
model::i64 getFileSize(std::FILE* file);

// Copies the times of the earliest and the latest timed epoch that keeps
// its place in time (placeEpochs: those the time grid gives rows, strays
// left out) into firstEpochTime and lastEpochTime; one epoch is both. A
// channel without a timed epoch keeps them as they are.
void storeEpochSpan(model::ChannelRecord& channel);

// Dates the epochs of a time-only format from dateSeed and their day
// counters (which may step back, even below 0); an undated seed numbers the
// days in the day field (year 0). The seed ends on the highest day.
void fillEpochDates(model::ChannelRecord& channel);

// fillEpochDates, then storeEpochSpan: the last step of the time-only
// converters.
void finishTimeOnlyLoad(model::ChannelRecord& channel);

}  // namespace decoders
