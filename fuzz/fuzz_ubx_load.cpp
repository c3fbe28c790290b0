// UBX input: arbitrary bytes as a UBX log into a channel (frames fed in
// blocks of a size taken from the input, then the end of input), and the same
// bytes through the text dump. Every blob written can be walked to its end,
// every epoch's signals fit its satellites, and the dump appends no epoch.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "decoders/stream/channel_steps.h"
#include "decoders/ubx/ubx_conversion.h"
#include "decoders/ubx/ubx_frame_parser.h"
#include "model/channel.h"
#include "model/message_blob.h"

namespace {

const bool kVerbose = std::getenv("SKARVELIN_FUZZ_VERBOSE") != nullptr;

void load(model::ChannelRecord& channel, const std::uint8_t* data, std::size_t size) {
    channel.fileSize = static_cast<model::i64>(size);
    auto& parser = channel.ubxReader.emplace<decoders::UbxFrameParser>();
    parser.setHandler(decoders::kUbxKeyCatchAll, decoders::ubxChannelHandler(channel));
    const std::size_t step = size == 0 ? 1 : 1 + data[0] % 97 * 41;
    for (std::size_t at = 0; at < size; at += step)
        parser.putBytes(std::span<const std::uint8_t>(data + at, std::min(step, size - at)));
    parser.finish();
    decoders::finishUbxLoad(channel);
    decoders::storeEpochSpan(channel);
}

void checkEpochs(const model::ChannelRecord& channel) {
    for (const model::EpochRecord& e : channel.epochs) {
        model::BlobCursor cursor(e.blobBytes(), &decoders::ubxBlobRecordSize);
        while (cursor.next()) {}
        if (cursor.status() != model::BlobCursor::Status::kEnd) __builtin_trap();
        if (!e.time.valid && e.positionType != model::PositionType::kGap) __builtin_trap();
        if (e.time.msOfDay < 0 || e.time.msOfDay >= 86400000) __builtin_trap();
        for (const model::SatEntry& s : e.satellites()) {
            if (s.signalCount == 0 || !s.signals) __builtin_trap();
            for (const model::SignalEntry& g : s.signalSpan())
                if (g.slot == 0) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        model::ChannelRecord channel;
        channel.noGapFilling = size > 0 && (data[size - 1] & 1) ? 1 : 0;
        load(channel, data, size);
        checkEpochs(channel);
        if (kVerbose) {
            std::size_t frames = 0;
            for (const model::MsgCounterUbx& c : channel.ubxCounters) frames += c.good + c.bad;
            std::fprintf(stderr, "frames %zu epochs %zu step %g\n", frames, channel.epochs.size(),
                         channel.ubxEpochStep);
        }
    }
    {
        model::ChannelRecord channel;
        channel.ubxDumpMode = 1;
        std::size_t text = 0;
        channel.ubxDumpSink = [&text](std::string_view t) { text += t.size(); };
        load(channel, data, size);
        if (!channel.epochs.empty()) __builtin_trap();
        if (kVerbose) std::fprintf(stderr, "dump %zu bytes\n", text);
    }
    return 0;
}
