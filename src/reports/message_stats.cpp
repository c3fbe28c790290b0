// Message counts per format and channel, from the decoders' counters.

#include "reports/message_stats.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "decoders/nmea/nmea_parser.h"
#include "reports/report_stats_walk.h"

namespace reports {

namespace {

// Counters are unsigned; a page prints them as int.
i32 countOf(u32 value) { return static_cast<i32>(std::min<u32>(value, std::numeric_limits<i32>::max())); }
// Signed counters are held to zero from below, so a negative one can't lower a total.
i32 countOf(i32 value) { return std::max(value, 0); }

// The row that `matches`, else a new row (all counts 0) from `make`, with
// channel c's counts set from the entry.
template <class Row, class Matches, class Make>
void setCounts(std::vector<Row>& rows, std::size_t c, Matches matches, Make make, i32 good, i32 bad) {
    // A linear search that keeps rows in the order in which their keys first appear, channel by
    // channel. The rows are shared by the channels, so a key seen in two channels fills two
    // columns of one row.
    auto row = std::find_if(rows.begin(), rows.end(), matches);
    Row& target = row != rows.end() ? *row : rows.emplace_back(make());
    // The counts are assigned, not added: if one channel lists the same key twice, the later entry
    // replaces the earlier.
    target.count[c] = good;
    target.errors[c] = bad;
}

// visit(channel number, channel record) for each channel of the index.
template <class Visit>
void forEachChannel(const model::EpochIndex& index, Visit&& visit) {
    for (std::size_t c = 0; c < reportwalk::channelCount(index); ++c) visit(c, index.channels()[c]);
}

// The sentence name of an entry, up to its terminator or its 16 bytes.
std::string_view sentenceName(const decoders::NmeaSentenceStat& entry) {
    // A name that fills the whole array has no terminator, so the length is bounded by the array's
    // size. The view points into the entry and lives no longer than it.
    return {entry.name, strnlen(entry.name, sizeof entry.name)};
}

// Copies at most one byte less than the row's array holds, leaving the last byte for a terminator;
// a longer name is cut.
NmeaStatRow nmeaRow(std::string_view name) {
    NmeaStatRow row;
    const std::size_t n = std::min(name.size(), row.name.size() - 1);
    std::copy_n(name.begin(), n, row.name.begin());
    return row;
}

// The channel's sentence statistics and their sum into the total.
void addNmeaChannel(NmeaStatTable& table, std::size_t c, const decoders::NmeaParser& parser) {
    // Summed in 64 bits, because two counts at the 32-bit limit of 2147483647 would already
    // overflow an i32. The result is capped to that limit at the end.
    i64 total = 0;
    for (const decoders::NmeaSentenceStat& entry : parser.sentenceStats) {
        const std::string_view name = sentenceName(entry);
        const auto same = [name](const NmeaStatRow& r) { return r.nameText() == name; };
        setCounts(
            table.rows, c, same, [name] { return nmeaRow(name); }, countOf(entry.good), countOf(entry.bad));
        total += i64{countOf(entry.good)} + countOf(entry.bad);
    }
    table.total[c] = static_cast<i32>(std::min<i64>(total, std::numeric_limits<i32>::max()));
}

}  // namespace

// The view refers to the row's own array, so it must not be kept while rows are added: a growing
// vector moves them.
std::string_view NmeaStatRow::nameText() const { return {name.data(), strnlen(name.data(), name.size())}; }

// Both ends of each range count: 1046 and 1057 are accepted, 1047 to 1056 are not.
bool isCountedRtcmMessage(int number) {
    return (number >= 1001 && number <= 1046) || (number >= 1057 && number <= 1270) ||
           (number >= 4067 && number <= 4095);
}

// No counters are read for this format: the table is emptied and success is reported. Like the
// other collectors, it returns 0 and leaves the output alone when the index or the table is null.
int collectTpsMsgStats(const model::EpochIndex* index, i32, i32, const ChannelFlagSet*, const PlotFilterSettings*,
                       MsgStatTable* out) {
    if (!index || !out) return 0;
    out->rows.clear();
    return 1;
}

// The row range, channel flags and filter are ignored here and in the other collectors, so the
// counts are the same whatever the zoom.
int collectNmeaMsgStats(const model::EpochIndex* index, i32, i32, const ChannelFlagSet*, const PlotFilterSettings*,
                        NmeaStatTable* out) {
    if (!index || !out) return 0;
    *out = NmeaStatTable{};
    forEachChannel(*index, [out](std::size_t c, const model::ChannelRecord& channel) {
        // A channel without an NMEA parser adds no rows, and its total keeps the value from the
        // fresh table.
        if (const auto* parser = channel.nmeaParser.get<decoders::NmeaParser>()) addNmeaChannel(*out, c, *parser);
    });
    return 1;
}

int collectBinexMsgStats(const model::EpochIndex* index, i32, i32, const ChannelFlagSet*, const PlotFilterSettings*,
                         MsgStatTable* out) {
    if (!index || !out) return 0;
    out->rows.clear();
    forEachChannel(*index, [out](std::size_t c, const model::ChannelRecord& channel) {
        for (const model::MsgCounterBinex& entry : channel.binexCounters) {
            const auto same = [&entry](const MsgStatRow& r) {
                return r.firstId == entry.recordId && r.secondId == entry.subrecordId;
            };
            const auto make = [&entry] { return MsgStatRow{.firstId = entry.recordId, .secondId = entry.subrecordId}; };
            // The entry holds a single count, so the error column is set to 0.
            setCounts(out->rows, c, same, make, countOf(entry.count), 0);
        }
    });
    return 1;
}

int collectRtcmMsgStats(const model::EpochIndex* index, i32, i32, const ChannelFlagSet*, const PlotFilterSettings*,
                        MsgStatTable* out) {
    if (!index || !out) return 0;
    out->rows.clear();
    forEachChannel(*index, [out](std::size_t c, const model::ChannelRecord& channel) {
        for (const model::MsgCounterRtcm& entry : channel.rtcmCounters) {
            // A number outside the counted ranges needs at least one good message to get a row:
            // 1050 with 0 good and 5 bad is skipped, while 1005 with the same counts is listed.
            if (!isCountedRtcmMessage(entry.messageNumber) && entry.good == 0) continue;
            const auto same = [&entry](const MsgStatRow& r) { return r.messageNumber == entry.messageNumber; };
            const auto make = [&entry] { return MsgStatRow{.messageNumber = entry.messageNumber}; };
            setCounts(out->rows, c, same, make, countOf(entry.good), countOf(entry.bad));
        }
    });
    return 1;
}

int collectUbxMsgStats(const model::EpochIndex* index, i32, i32, const ChannelFlagSet*, const PlotFilterSettings*,
                       MsgStatTable* out) {
    if (!index || !out) return 0;
    out->rows.clear();
    forEachChannel(*index, [out](std::size_t c, const model::ChannelRecord& channel) {
        for (const model::MsgCounterUbx& entry : channel.ubxCounters) {
            // Class and id together form the key, since the same id can occur in several classes.
            const auto same = [&entry](const MsgStatRow& r) {
                return r.firstId == entry.messageClass && r.secondId == entry.messageId;
            };
            const auto make = [&entry] {
                return MsgStatRow{.firstId = entry.messageClass, .secondId = entry.messageId};
            };
            setCounts(out->rows, c, same, make, countOf(entry.good), countOf(entry.bad));
        }
    });
    return 1;
}

}  // namespace reports
