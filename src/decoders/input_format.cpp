#include "decoders/input_format.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "decoders/binex/binex_records.h"
#include "decoders/input_loader.h"
#include "decoders/nmea/nmea_parser.h"
#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_decoder.h"
#include "decoders/stream/decoder_hub.h"
#include "decoders/ubx/ubx_frame_parser.h"
#include "platform/spare_block.h"

namespace decoders {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr std::size_t kProbeBlockBytes = std::size_t{1} << 20;

// The size of an open regular file, else `otherwise`.
std::size_t fileSizeOr(std::FILE* file, std::size_t otherwise) {
    struct stat st {};
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return otherwise;
    return static_cast<std::size_t>(st.st_size);
}

}  // namespace

// The head holds what every probe of the start reads.
static_assert(kFileHeadBytes >= static_cast<std::size_t>(kGreisProbeBytes));
static_assert(kFileHeadBytes >= static_cast<std::size_t>(kNmeaProbeBytes));
static_assert(kFileHeadBytes >= std::size_t{kRtcm3ProbeBlocks} * kRtcm3ProbeBlockBytes);

FileHead readFileHead(std::FILE* file) {
    // Kept per thread and grown once. A small file needs no more than its
    // own size, and a byte to see its end.
    static thread_local std::vector<unsigned char> buffer;
    const std::size_t want = std::min(kFileHeadBytes, fileSizeOr(file, SIZE_MAX - 1) + 1);
    if (buffer.size() < want) buffer.resize(want);
    std::rewind(file);
    const std::size_t n = std::fread(buffer.data(), 1, want, file);
    std::rewind(file);
    return {std::span<const unsigned char>(buffer.data(), n), n < want};
}

namespace {

bool isUpperHexDigit(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_acquire); }

// Reads 50 lines of at most 1022 characters each (longer lines count as
// several) and tests for three texts anywhere among them.
bool probeTextLog(std::FILE* file, const char* first, const char* second, const char* third) {
    std::rewind(file);
    bool seen[3] = {false, false, false};
    for (int line = 0; line < kLogProbeLines; ++line) {
        char buffer[1024] = {};
        if (!std::fgets(buffer, 1023, file)) break;  // further lines read empty
        seen[0] = seen[0] || std::strstr(buffer, first) != nullptr;
        seen[1] = seen[1] || std::strstr(buffer, second) != nullptr;
        seen[2] = seen[2] || std::strstr(buffer, third) != nullptr;
    }
    return seen[0] && seen[1] && seen[2];
}

}  // namespace

namespace {

// Occurrences of `text` in the bytes, counted up to `enough` (memchr and
// memcmp are far cheaper than a byte loop on bytes that hold few of them).
int countText(const unsigned char* data, std::size_t n, std::string_view text, int enough) {
    int count = 0;
    const unsigned char* at = data;
    const unsigned char* end = data + n;
    while (count < enough && static_cast<std::size_t>(end - at) >= text.size()) {
        at = static_cast<const unsigned char*>(std::memchr(at, text[0], static_cast<std::size_t>(end - at)));
        if (at == nullptr || static_cast<std::size_t>(end - at) < text.size()) break;
        if (std::memcmp(at, text.data(), text.size()) == 0) ++count;
        ++at;
    }
    return count;
}

// "r" message headers: rD, rM or rX followed by an upper-case hex digit.
int countGreisRHeaders(const unsigned char* data, std::size_t n, int enough) {
    int count = 0;
    const unsigned char* at = data;
    const unsigned char* end = data + n;
    while (count < enough && end - at >= 3) {
        at = static_cast<const unsigned char*>(std::memchr(at, 'r', static_cast<std::size_t>(end - at - 2)));
        if (at == nullptr) break;
        if ((at[1] == 'D' || at[1] == 'M' || at[1] == 'X') && isUpperHexDigit(at[2])) ++count;
        ++at;
    }
    return count;
}

}  // namespace

// Receiver-time ("~~005") and "r"-message headers (rD, rM, rX followed by a
// length digit) in the file's first bytes.
bool probeGreis(std::span<const unsigned char> head) {
    const unsigned char* data = head.data();
    const std::size_t n = std::min(head.size(), static_cast<std::size_t>(kGreisProbeBytes));
    // Each header the scan below counts is one of these texts: without six of
    // either, the bytes are not GREIS.
    if (countText(data, n, "~~005", 6) < 6 && countGreisRHeaders(data, n, 6) < 6) return false;
    std::array<unsigned char, 128> window{};
    std::size_t write = 0;
    unsigned char prev = 0;
    bool afterR = false;
    int timeHeaders = 0;
    int rHeaders = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = data[i];
        if (write >= 127) write = 0;
        window[write++] = c;
        if (c == '~' && prev == '~') {
            window.fill(0);
            window[0] = window[1] = '~';
            write = 2;
        }
        if (afterR) {
            if (isUpperHexDigit(c)) ++rHeaders;
            afterR = false;
        }
        if (prev == 'r' && (c == 'D' || c == 'M' || c == 'X')) afterR = true;
        if (prev == '0' && c == '5') {
            if (std::memcmp(window.data(), "~~005", 5) == 0) ++timeHeaders;
            window.fill(0);
            write = 0;
        }
        prev = c;
    }
    return timeHeaders > 5 || rHeaders > 5;
}

// A GGA sentence with a good checksum within the first bytes.
bool probeNmea(std::span<const unsigned char> head) {
    const std::size_t n = std::min(head.size(), static_cast<std::size_t>(kNmeaProbeBytes));
    // The parser names a GGA sentence from its own bytes: no "GGA", no GGA.
    if (countText(head.data(), n, "GGA", 1) == 0) return false;
    NmeaParser parser;
    for (std::size_t i = 0; i < n; ++i)
        if (parser.parseByte(head[i]) == NmeaSentenceKind::GGA) return true;
    return false;
}

bool probeRinex(std::FILE* file) {
    std::array<model::u8, 3> version{};
    return readRinexVersion(file, version);
}

void countUbxFrame(const UbxFrameParser& parser, int& counter) {
    if (parser.checksumGood()) ++counter;
}

namespace {

// What a probe found of its format.
struct ProbeResult {
    bool accepted = false;
    bool observations = false;  // observation frames among the frames it counted
};

// Feeds the UBX frame reader from the file's start: the head, then blocks
// read behind it, at most `limit` bytes in all, until `enough` answers true
// or the file ends. A raised stop flag ends the feeding before the next
// block; the answer is then false.
bool feedUbxProbe(UbxFrameParser& parser, std::FILE* file, const FileHead& head, std::size_t limit,
                  const std::function<bool()>& enough, const std::atomic<bool>* stop) {
    std::size_t fed = std::min(head.bytes.size(), limit);
    parser.putBytes(head.bytes.first(fed));
    if (head.whole || fed >= limit || enough()) return true;
    // A stream that cannot seek already stands behind the head.
    std::fseek(file, static_cast<long>(fed), SEEK_SET);
    platform::SpareBlock<unsigned char> block = platform::takeSpareBlock<unsigned char>(kProbeBlockBytes);
    bool ended = false;
    while (!ended && fed < limit && !enough()) {
        if (stopped(stop)) break;
        const std::size_t want = std::min({kProbeBlockBytes, block.size, limit - fed});
        const std::size_t got = std::fread(block.data.get(), 1, want, file);
        ended = got < want;
        parser.putBytes(std::span<const unsigned char>(block.data.get(), got));
        fed += got;
    }
    platform::leaveSpareBlock(std::move(block));
    std::rewind(file);
    return !stopped(stop);
}

// Ten good UBX frames within the file's first `limit` bytes; RXM-RAWX among
// them marks observations. A frame still incomplete where the bytes end is
// not handed over.
ProbeResult scanUbx(std::FILE* file, const FileHead& head, std::size_t limit, const std::atomic<bool>* stop) {
    // Kept per thread: its room is some 100 KB.
    static thread_local UbxFrameParser parser;
    parser.init();
    int counter = 0;
    ProbeResult result;
    parser.setHandler(kUbxKeyCatchAll, [&counter, &result](UbxFrameParser& p) {
        if (counter >= kUbxProbeFrames) return;
        const int before = counter;
        countUbxFrame(p, counter);
        if (counter != before && p.messageKey() == kUbxKeyRxmRawx) result.observations = true;
    });
    const bool fed = feedUbxProbe(
        parser, file, head, limit, [&counter] { return counter >= kUbxProbeFrames; }, stop);
    parser.init();  // drops the handler and what it refers to
    result.accepted = fed && counter >= kUbxProbeFrames;
    return result;
}

}  // namespace

// Ten good UBX frames anywhere in the file.
bool probeUbx(std::FILE* file, const FileHead& head, const std::atomic<bool>* stop) {
    return scanUbx(file, head, SIZE_MAX, stop).accepted;
}

bool probeEspecLog(std::FILE* file) { return probeTextLog(file, "DATE CONVERTED,", "CHMBR MODEL,", "LOG START TIME,"); }

bool probeThermotronLog(std::FILE* file) { return probeTextLog(file, "STATUS", "PV1", "SP1"); }

namespace {

// Counts the frame headers with a good CRC among the probe hub's posts, and
// those of observation messages.
class Rtcm3FrameCounter final : public IMessageSink {
public:
    void onMessage(const HubMessage& m) override {
        if (m.rtcm == nullptr) return;
        const auto* header = std::get_if<const RtcmFrameHeader*>(&m.rtcm->record);
        if (header == nullptr || *header == nullptr || !(*header)->crcGood) return;
        ++goodFrames;
        const int n = (*header)->msgNumber;
        if ((n >= 1001 && n <= 1004) || (n >= 1009 && n <= 1012) || isRtcmMsmNumber(n)) ++observationFrames;
    }
    int goodFrames = 0;
    int observationFrames = 0;
};

// Ten good RTCM 3 frames in the first five blocks of 1024 bytes; a file that
// ends before the fifth block is no RTCM 3 file.
ProbeResult scanRtcm3(std::span<const unsigned char> head) {
    constexpr std::size_t kProbeBytes = std::size_t{kRtcm3ProbeBlocks} * kRtcm3ProbeBlockBytes;
    if (head.size() < kProbeBytes - kRtcm3ProbeBlockBytes) return {};
    // One hub per probing thread: its RTCM 3 front end (a client of some
    // 117 KB) restarts in place at each open instead of being built again.
    static thread_local struct {
        DecoderHub hub;
        CheckFlowDect flow;
    } probe;
    DecoderHub& hub = probe.hub;
    Rtcm3FrameCounter counter;
    const std::int32_t streams[] = {static_cast<std::int32_t>(DecoderStreamType::Rtcm3)};
    hub.open(&probe.flow, streams, 1);
    hub.setMessageSink(&counter);
    // Every post reaches the counter, so the blocks decode as one.
    hub.feed(head.first(std::min(head.size(), kProbeBytes)));
    hub.close();
    return {counter.goodFrames >= kRtcm3ProbeFrames, counter.observationFrames > 0};
}

}  // namespace

bool probeRtcm3(std::span<const unsigned char> head) { return scanRtcm3(head).accepted; }

// Ten records of the known ids among the first 15 whole records (at most
// 102400 bytes of them) that start in the file's first megabyte. The record
// layer reads the file in large blocks and judges a false candidate without
// reading its announced body again.
bool probeBinex(const std::string& path, const std::atomic<bool>* stop) {
    std::unique_ptr<BinexRecordReader> reader = openBinexFile(path, "rb");
    if (!reader) return false;
    reader->searchEnd = kBinexProbeSearchBytes;
    // Kept per thread: each body read is checked for its own length.
    static thread_local std::vector<std::uint8_t> body(static_cast<std::size_t>(kBinexMaxBody));
    int records = 0;
    int known = 0;
    long total = 0;
    while (records < kBinexProbeRecords && total <= kBinexProbeBytes && !stopped(stop)) {
        std::uint32_t recordId = 0;
        std::uint32_t length = 0;
        std::uint8_t reversible = 0;
        std::uint8_t littleEndian = 0;
        int status = 0;
        findBinexRecord(*reader, recordId, length, reversible, littleEndian, status);
        if (status == BinexStatus::kEndOfFile || status == BinexStatus::kPositionUnreadable) break;
        if (status != BinexStatus::kOk) continue;
        const std::int64_t bodyStart = binexFilePosition(*reader);
        std::int32_t bodyLength = static_cast<std::int32_t>(length);
        readBinexBody(*reader, body, bodyLength, status);
        if (status != BinexStatus::kOk) continue;
        // Sync byte, id and length bytes, body, checksum and any trailer.
        total += 1 + reader->headerLength + static_cast<long>(binexFilePosition(*reader) - bodyStart);
        ++records;
        if (recordId == 0x00 || recordId == 0x01 || recordId == 0x05 || recordId == 0x7D || recordId == 0x7E ||
            recordId == 0x7F)
            ++known;
    }
    closeBinexFile(std::move(reader));
    return known >= kBinexProbeKnownRecords && !stopped(stop);
}

namespace {

// NMEA sentences interleaved with binary observation frames: the
// observations are the file's substance.
model::SourceTypeCode nmeaOrObservations(std::FILE* binary, const FileHead& head, const std::atomic<bool>* stop) {
    namespace ST = model::SourceType;
    const ProbeResult rtcm = scanRtcm3(head.bytes);
    if (rtcm.accepted && rtcm.observations) return ST::kRtcm3;
    const ProbeResult ubx = scanUbx(binary, head, kMixedUbxProbeBytes, stop);
    if (ubx.accepted && ubx.observations) return ST::kUblox;
    return ST::kNmea;
}

// The probes in their order; a raised stop flag skips those not begun.
model::SourceTypeCode probeInOrder(const std::string& path, std::FILE* binary, std::FILE* text,
                                   const std::atomic<bool>* stop) {
    namespace ST = model::SourceType;
    const auto go = [stop] { return !stopped(stop); };
    const FileHead head = readFileHead(binary);
    if (go() && probeGreis(head.bytes)) return ST::kTps;
    if (go() && probeNmea(head.bytes)) return nmeaOrObservations(binary, head, stop);
    if (go() && probeRinex(text)) return ST::kRinex;
    if (go() && probeRtcm3(head.bytes)) return ST::kRtcm3;
    if (go() && probeUbx(binary, head, stop)) return ST::kUblox;
    if (go() && probeEspecLog(text)) return ST::kClimateEspec;
    if (go() && probeThermotronLog(text)) return ST::kClimateThermotron;
    if (go() && probeBinex(path, stop)) return ST::kBinex;
    return ST::kUnknown;
}

}  // namespace

model::SourceTypeCode detectInputFormat(const std::string& path, const std::atomic<bool>* stop) {
    FilePtr binary(std::fopen(path.c_str(), "rb"));
    FilePtr text(std::fopen(path.c_str(), "r"));
    if (!binary || !text) return model::SourceType::kUnknown;
    // The binary reads are large (the head, the UBX window): no stdio buffer.
    // The text probes read lines through the thread's own buffer, not one
    // allocated per file.
    static thread_local std::array<char, BUFSIZ> textBuffer;
    if (std::setvbuf(binary.get(), nullptr, _IONBF, 0) != 0 ||
        std::setvbuf(text.get(), textBuffer.data(), _IOFBF, textBuffer.size()) != 0)
        return model::SourceType::kUnknown;
    const model::SourceTypeCode code = probeInOrder(path, binary.get(), text.get(), stop);
    // An answer reached while a stop came counts for nothing.
    return stopped(stop) ? model::SourceType::kUnknown : code;
}

}  // namespace decoders
