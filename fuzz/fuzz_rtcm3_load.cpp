// RTCM 3 files through the loader into a channel (undated, or behind a dated
// input 0), then the epoch index over the loaded epochs. The same bytes fed
// one at a time (over the first 1100 bytes) and then in drawn pieces, given
// the date the loader converted with, must give the same channel as the
// block reading, and every blob must walk to its end.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "decoders/input_loader.h"
#include "decoders/rtcm3/rtcm3_conversion.h"
#include "decoders/rtcm3/rtcm3_dating.h"
#include "decoders/stream/channel_steps.h"
#include "fuzz_input_file.h"
#include "model/message_blob.h"
#include "model/workspace.h"

namespace {

void checkBlobs(const model::ChannelRecord& channel) {
    for (const model::EpochRecord& e : channel.epochs) {
        model::BlobCursor cursor(e.blobBytes(), &decoders::rtcmBlobRecordSize);
        std::size_t walked = 0;
        while (const auto item = cursor.next()) walked += 1 + item->record.size();
        if (cursor.status() != model::BlobCursor::Status::kEnd || walked != e.blobLength) __builtin_trap();
    }
}

bool sameEpochs(const model::ChannelRecord& a, const model::ChannelRecord& b) {
    if (a.epochs.size() != b.epochs.size() || a.rtcmCounters.size() != b.rtcmCounters.size()) return false;
    for (std::size_t i = 0; i < a.rtcmCounters.size(); ++i)
        if (a.rtcmCounters[i].messageNumber != b.rtcmCounters[i].messageNumber ||
            a.rtcmCounters[i].good != b.rtcmCounters[i].good || a.rtcmCounters[i].bad != b.rtcmCounters[i].bad)
            return false;
    for (std::size_t i = 0; i < a.epochs.size(); ++i) {
        const model::EpochRecord& x = a.epochs[i];
        const model::EpochRecord& y = b.epochs[i];
        if (x.time.msOfDay != y.time.msOfDay || x.time.dayCounter != y.time.dayCounter || x.satCount != y.satCount ||
            x.blobLength != y.blobLength)
            return false;
        if (x.blobLength && std::memcmp(x.blob.get(), y.blob.get(), x.blobLength) != 0) return false;
        for (std::size_t k = 0; k < x.satCount; ++k) {
            const model::SatEntry& s = x.satellites()[k];
            const model::SatEntry& t = y.satellites()[k];
            if (s.system != t.system || s.prn != t.prn || s.signalCount != t.signalCount) return false;
            if (s.signalCount && std::memcmp(s.signals, t.signals, s.signalCount * sizeof(model::SignalEntry)) != 0)
                return false;
        }
    }
    return true;
}

// The date an undated file is converted with: from its content, else from
// its modification time.
model::EpochTime contentDate(const std::uint8_t* data, std::size_t size, const std::string& path) {
    const std::optional<model::i64> fileTime = decoders::fileTimeGps(path);
    const model::i64 now = decoders::gpsSecondsFromUnix(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    decoders::RtcmDateScanner scanner(fileTime.value_or(now));
    scanner.feed(std::span<const std::uint8_t>(data, size));
    model::EpochTime seed;
    if (!scanner.dating() && !fileTime) return seed;
    const util::Date date = scanner.dating() ? scanner.dating()->firstEpochDate : decoders::gpsDate(*fileTime);
    seed.year = static_cast<model::u16>(date.year());
    seed.month = static_cast<model::u8>(date.month());
    seed.day = static_cast<model::u8>(date.day());
    return seed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto ws = std::make_unique<model::Workspace>();
    // The same bytes one at a time go into this channel (one for the run: a
    // fresh hub per input would cost more than the input).
    static model::ChannelRecord byByte;
    const std::string& path = fuzzsupport::writeInput(data, size, ".rtcm3");
    const bool dated = size > 0 && (data[size - 1] & 1) != 0;

    ws->resetForNewProject();
    const fuzzsupport::AtRunEnd release{[] {
        ws->resetForNewProject();
        byByte.reset();
    }};
    ws->job.inputCount = 2;
    ws->job.syncLess = size > 1 && (data[size - 2] & 1) != 0 ? 1 : 0;
    model::setFixedTextTruncated(ws->job.inputs[1].path, path);
    if (dated) {
        ws->channels[0].firstEpochTime.year = 2016;
        ws->channels[0].firstEpochTime.month = 12;
        ws->channels[0].firstEpochTime.day = 31;
    }
    if (decoders::loadInputFile(*ws, 1, model::SourceType::kRtcm3) != 0) return 0;
    const model::ChannelRecord& loaded = ws->channels[1];
    checkBlobs(loaded);

    byByte.reset();
    byByte.noGapFilling = loaded.noGapFilling;
    // The date the file was converted with (the leap seconds of GLONASS
    // times of day come from it): the dated input's, else the file's own.
    byByte.dateSeed = dated ? ws->channels[0].firstEpochTime : contentDate(data, size, path);
    // Byte by byte over more than the longest frame (1029 bytes), then the
    // rest in pieces of sizes drawn from the input's own bytes.
    const std::size_t single = std::min<std::size_t>(size, 1100);
    for (std::size_t i = 0; i < single; ++i) decoders::onRtcmByte(byByte, data[i]);
    for (std::size_t at = single, k = 0; at < size; ++k) {
        const std::size_t piece = std::min<std::size_t>(size - at, 1 + data[k % size] * 7u % 1500u);
        decoders::onRtcmBlock(byByte, std::span<const std::uint8_t>(data + at, piece));
        at += piece;
    }
    decoders::finishRtcmStream(byByte);
    decoders::finishTimeOnlyLoad(byByte);
    model::insertGapEpochs(byByte);  // as the loader does once the file is in
    if (!sameEpochs(loaded, byByte)) __builtin_trap();

    if (!ws->epochIndex.attachChannels(ws->channels, 2)) return 0;
    ws->epochIndex.buildEpochIndexByPosition();
    return 0;
}
