// The distinct RTCM 1033 receiver and antenna descriptor records of a range.

#include <algorithm>
#include <array>
#include <set>

#include "decoders/rtcm3/rtcm3_conversion.h"
#include "model/message_blob.h"
#include "reports/report_stats.h"
#include "reports/report_stats_walk.h"

namespace reports {

namespace {

constexpr u8 k1033Kind = static_cast<u8>(decoders::RtcmBlobKind::ReceiverAntenna1033);
static_assert(decoders::RtcmBlobSizes[k1033Kind].size == kRtcm1033RecordSize);

using RecordBytes = std::array<u8, kRtcm1033RecordSize>;

RecordBytes bytesOf(Rtcm1033Record record) {
    RecordBytes bytes;
    std::copy(record.begin(), record.end(), bytes.begin());
    return bytes;
}

// The blob's first 1033 record. The kinds are RTCM 3 blob kinds: the walk
// stops at a kind without a size and at a record that would pass the blob's
// end.
std::optional<Rtcm1033Record> first1033(const model::EpochRecord& epoch) {
    const std::optional<model::BlobItem> item =
        model::findBlobItem(epoch.blobBytes(), k1033Kind, decoders::rtcmBlobRecordSize);
    if (!item || item->record.size() < kRtcm1033RecordSize) return std::nullopt;
    return Rtcm1033Record(item->record.data(), kRtcm1033RecordSize);
}

}  // namespace

int collectRtcm1033Entries(const model::EpochIndex* index, i32 firstRow, i32 lastRow,
                           const ChannelFlagSet* channelFlags, const PlotFilterSettings* filter, Rtcm1033List* out) {
    if (!index || !out) return 0;
    std::set<RecordBytes> seen;
    for (const Rtcm1033Record& record : out->entries) seen.insert(bytesOf(record));
    const reportwalk::Rows rows = reportwalk::rowsOf(firstRow, lastRow, index->rows().size());
    for (std::size_t c = 0; c < reportwalk::channelCount(*index); ++c) {
        // Blob kinds mean other records in NMEA and UBX channels.
        if (!reportwalk::channelShown(channelFlags, c)) continue;
        if (index->channels()[c].sourceType != model::SourceType::kRtcm3) continue;
        reportwalk::walkEpochs(*index, rows, c, [&](const model::EpochRecord& epoch) {
            if (filter && epochRejected(&epoch, *filter)) return;
            const std::optional<Rtcm1033Record> record = first1033(epoch);
            if (record && seen.insert(bytesOf(*record)).second) out->entries.push_back(*record);
        });
    }
    return 1;
}

}  // namespace reports
