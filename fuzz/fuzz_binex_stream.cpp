// Arbitrary bytes as a BINEX file through the record layer (every record
// found, its body read, an observation record's fields read), and as a
// stream through the BINEX decoder: in one block, byte by byte (the first
// 5120 bytes) and in pieces of sizes taken from the input, the same posts in
// the same order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "decoders/binex/binex_decoder.h"
#include "decoders/binex/binex_obs_fields.h"
#include "decoders/binex/binex_records.h"
#include "decoders/stream/decoder_hub.h"
#include "fuzz_input_file.h"

namespace {

void readRecords(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzzsupport::writeInput(data, size, ".bnx");
    auto reader = decoders::openBinexFile(path, "rb");
    if (!reader) __builtin_trap();
    std::vector<std::uint8_t> body(decoders::kBinexMaxBody);
    decoders::BinexObsFields fields;
    for (;;) {
        std::uint32_t id = 0, length = 0;
        std::uint8_t reversible = 0, little = 0;
        int status = 0;
        decoders::findBinexRecord(*reader, id, length, reversible, little, status);
        if (status != decoders::BinexStatus::kOk) break;
        if (length > static_cast<std::uint32_t>(decoders::kBinexMaxBody)) __builtin_trap();
        std::int32_t n = static_cast<std::int32_t>(length);
        decoders::readBinexBody(*reader, body, n, status);
        // findBinexRecord checked the record: its body reads whole.
        if (status != decoders::BinexStatus::kOk) __builtin_trap();
        const std::vector<std::uint8_t> exact(body.begin(), body.begin() + n);
        decoders::readBinexObsFields(*reader, exact, 1, fields);
    }
    decoders::closeBinexFile(std::move(reader));
}

struct Recorder final : decoders::IMessageSink {
    void onMessage(const decoders::HubMessage& m) override {
        posts.push_back(m.kinds.binex);
        posts.push_back(m.good ? 1 : 0);
        if (m.binex == nullptr) __builtin_trap();
        if (const auto* h = std::get_if<const decoders::BinexRecordHeader*>(&m.binex->record)) {
            posts.push_back((*h)->recordId);
            posts.push_back((*h)->subrecordId);
        } else if (const auto* e = std::get_if<const decoders::BinexObsEpoch*>(&m.binex->record)) {
            posts.push_back(static_cast<int>((*e)->minutes));
            posts.push_back((*e)->satCount);
        }
    }
    std::vector<int> posts;
};

enum class Feeding { Block, Bytes, Pieces };

// Byte by byte over more than the longest record the stream decoder takes
// (a 5000-byte body), then the rest at once.
constexpr std::size_t kBytesOneByOne = 5120;

std::vector<int> decode(const std::uint8_t* data, std::size_t size, Feeding how) {
    // One decoder for every run (its rings are large), restarted each time.
    static decoders::DecoderHub hub;
    static decoders::BinexUDecoder front(hub);
    static Recorder out;
    front.restart();
    out.posts.clear();
    hub.setMessageSink(&out);
    std::size_t pos = 0, i = 0;
    while (pos < size) {
        std::size_t n = size - pos;
        if (how == Feeding::Bytes && pos < kBytesOneByOne) n = 1;
        if (how == Feeding::Pieces) n = std::min<std::size_t>(n, 1 + (data[i++ % size] * 7u) % 700);
        front.decode(std::span(data + pos, n));
        pos += n;
    }
    hub.setMessageSink(nullptr);
    return out.posts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The decoder tells damaged data to the message sink.
    static fuzzsupport::QuietSink sink;
    static const platform::ScopedMessageSink quiet(sink);
    readRecords(data, size);
    const std::vector<int> block = decode(data, size, Feeding::Block);
    if (decode(data, size, Feeding::Bytes) != block) __builtin_trap();
    if (decode(data, size, Feeding::Pieces) != block) __builtin_trap();
    return 0;
}
