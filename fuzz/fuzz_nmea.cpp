// NMEA 0183 input: the sentence parser (block feed against byte by byte) and
// the conversion of a whole log into the epochs of a channel.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "decoders/nmea/nmea_conversion.h"
#include "decoders/nmea/nmea_parser.h"
#include "decoders/stream/channel_steps.h"
#include "fuzz_input_file.h"
#include "model/channel.h"
#include "model/message_blob.h"
#include "model/time_scales.h"

namespace {

// SKARVELIN_FUZZ_VERBOSE=1 prints what the conversion made (for triage).
const bool kVerbose = std::getenv("SKARVELIN_FUZZ_VERBOSE") != nullptr;

using decoders::NmeaParser;
using decoders::NmeaSentenceKind;

// The block feed reports the same sentences at the same bytes as parseByte.
void checkFeedMatchesBytes(const std::uint8_t* data, std::size_t size) {
    // Kept between inputs and emptied for each: they grow once.
    static std::vector<std::pair<NmeaSentenceKind, std::size_t>> byByte, byBlock;
    byByte.clear();
    byBlock.clear();
    // Kept too, and set back to a new parser's state for each input (the
    // copy keeps the room of their sentence statistics).
    static const NmeaParser fresh;
    static NmeaParser one, block;
    one = fresh;
    block = fresh;
    for (std::size_t i = 0; i < size; ++i)
        if (const NmeaSentenceKind k = one.parseByte(data[i]); k != NmeaSentenceKind::None)
            byByte.emplace_back(k, i + 1);

    // Blocks of a size taken from the input, so that sentences straddle them.
    const std::size_t step = size == 0 ? 1 : 1 + data[0] % 61;
    for (std::size_t at = 0; at < size; at += step) {
        const std::size_t n = std::min(step, size - at);
        block.feed(data + at, n,
                   [&](NmeaSentenceKind k, std::size_t consumed) { byBlock.emplace_back(k, at + consumed); });
    }
    if (byByte != byBlock || one.sentenceCount != block.sentenceCount || one.checksumErrors != block.checksumErrors ||
        one.framingState() != block.framingState())
        __builtin_trap();
}

// Every blob the conversion writes can be walked to its end.
void checkBlobs(const model::ChannelRecord& channel) {
    for (const model::EpochRecord& e : channel.epochs) {
        model::BlobCursor cursor(e.blobBytes(), &decoders::nmeaBlobRecordSize);
        while (cursor.next()) {}
        if (cursor.status() != model::BlobCursor::Status::kEnd) __builtin_trap();
    }
}

void convert(const std::uint8_t* data, std::size_t size, bool dated) {
    // One channel for the run, reset for each input as a new project resets
    // it: its sentence parser and satellite list are kept, not built again.
    static model::ChannelRecord channel;
    channel.reset();
    const fuzzsupport::AtRunEnd release{[] { channel.reset(); }};
    channel.fileSize = static_cast<model::i64>(size);
    channel.noGapFilling = size > 0 && (data[size - 1] & 1) ? 1 : 0;
    if (dated) {
        channel.dateSeed.year = 2016;
        channel.dateSeed.month = 12;
        channel.dateSeed.day = 31;
    }
    for (std::size_t i = 0; i < size; ++i) decoders::onNmeaByte(channel, data[i], static_cast<model::i64>(i + 1));
    decoders::closePendingNmeaEpoch(channel);
    decoders::finishTimeOnlyLoad(channel);
    decoders::applyDatedLeapSeconds(channel, util::leapSeconds());
    checkBlobs(channel);
    if (kVerbose)
        std::fprintf(stderr, "epochs %zu missed %d jumps back %d interval %d ms\n", channel.epochs.size(),
                     channel.missedEpochs, channel.jumpBackEpochs, channel.intervalMs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkFeedMatchesBytes(data, size);
    convert(data, size, size > 0 && (data[0] & 0x80) != 0);
    return 0;
}
