// Arbitrary bytes as a BINEX file converted into a channel: every epoch's
// satellites and signals stay within their arrays and codes, and the
// counters add up to the records read.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "decoders/binex/binex_conversion.h"
#include "fuzz_input_file.h"
#include "model/channel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The conversion's messages go to the standard output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static model::ChannelRecord channel;
    channel.reset();
    const fuzzsupport::AtRunEnd release{[] { channel.reset(); }};
    channel.keepGoing = 1;
    channel.fileSize = static_cast<model::i64>(size);
    const std::string& path = fuzzsupport::writeInput(data, size, ".bnx");
    if (!decoders::loadBinexFile(channel, path)) __builtin_trap();
    std::uint64_t records = 0;
    for (const model::MsgCounterBinex& c : channel.binexCounters) records += c.count;
    // A record takes at least four bytes (sync, id, length 0, checksum).
    if (records * 4 > size) __builtin_trap();
    for (const model::EpochRecord& e : channel.epochs) {
        if (e.satCount > 64) __builtin_trap();
        for (const model::SatEntry& s : e.satellites()) {
            if (s.signalCount > 7 || s.system > model::kSysNone) __builtin_trap();
            for (const model::SignalEntry& g : s.signalSpan())
                if (g.slot > model::kSlotLast) __builtin_trap();
        }
    }
    return 0;
}
