#include "decoders/input_format.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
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

// UBX framing as the frame reader does it: a payload of at most 8184 bytes,
// a failed frame re-scanned from the byte after its first sync byte.
constexpr std::size_t kUbxMaxPayload = 8184;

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

void countUbxFrame(const unsigned char* frame, std::size_t frameLength, int& counter) {
    if (frameLength < 8) return;
    unsigned a = 0;
    unsigned b = 0;
    for (std::size_t i = 2; i < frameLength - 2; ++i) {
        a = (a + frame[i]) & 0xFF;
        b = (b + a) & 0xFF;
    }
    if (a == frame[frameLength - 2] && b == frame[frameLength - 1]) ++counter;
}

namespace {

// What a probe found of its format.
struct ProbeResult {
    bool accepted = false;
    bool observations = false;  // observation frames among the frames it counted
};

// The UBX probe's view of the file: a large buffer topped up from the file
// (at most `limit` bytes in all), keeping the bytes not yet scanned.
struct UbxWindow {
    UbxWindow(std::FILE* f, std::size_t lim)
        : file(f),
          limit(lim),
          capacity(capacityFor(f)),
          storage(std::make_unique_for_overwrite<unsigned char[]>(capacity)),
          bytes(storage.get()) {}
    // The whole file already read: nothing to top up.
    UbxWindow(std::span<const unsigned char> whole, std::size_t lim)
        : file(nullptr),
          limit(lim),
          capacity(0),
          bytes(whole.data()),
          have(std::min(whole.size(), lim)),
          read(have),
          atEnd(true) {}
    // A small file needs a window of its own size only (one byte more, so
    // that it reads whole at once); never less than two of the longest frame.
    static std::size_t capacityFor(std::FILE* f) {
        const std::size_t whole = fileSizeOr(f, kCapacity) + 1;
        return std::clamp<std::size_t>(whole, 2 * (kUbxMaxPayload + 8), kCapacity);
    }
    // Tops the buffer up when fewer bytes than the longest frame are left.
    void refill() {
        if (atEnd || have - pos >= kUbxMaxPayload + 8) return;
        std::memmove(storage.get(), storage.get() + pos, have - pos);
        have -= pos;
        pos = 0;
        const std::size_t want = std::min(capacity - have, limit - read);
        const std::size_t got = want > 0 ? std::fread(storage.get() + have, 1, want, file) : 0;
        have += got;
        read += got;
        atEnd = got == 0;
    }
    static constexpr std::size_t kCapacity = kProbeBlockBytes + kUbxMaxPayload + 8;
    std::FILE* file;
    std::size_t limit;
    std::size_t capacity;
    std::unique_ptr<unsigned char[]> storage;
    const unsigned char* bytes;  // the storage, or the file's head
    std::size_t have = 0;        // bytes in the buffer
    std::size_t pos = 0;         // scan position in the buffer
    std::size_t read = 0;        // bytes read from the file
    bool atEnd = false;
};

// Ten good UBX frames within the first `limit` bytes of the window;
// RXM-RAWX among them marks observations. A raised stop flag ends the scan
// at the next block read.
ProbeResult scanUbx(UbxWindow& w, const std::atomic<bool>* stop) {
    int counter = 0;
    ProbeResult result;
    while (counter < kUbxProbeFrames) {
        const std::size_t readBefore = w.read;
        w.refill();
        if (w.read != readBefore && stopped(stop)) {
            counter = 0;
            break;
        }
        if (w.pos >= w.have) break;
        const void* hit = std::memchr(w.bytes + w.pos, 0xB5, w.have - w.pos);
        w.pos = hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - w.bytes) : w.have;
        if (!hit || w.have - w.pos < 6) {
            if (w.atEnd) break;
            continue;  // tops up; the window keeps the sync byte
        }
        const unsigned char* f = w.bytes + w.pos;
        const std::size_t payload = static_cast<std::size_t>(f[4]) | (static_cast<std::size_t>(f[5]) << 8);
        if (f[1] != 0x62 || payload > kUbxMaxPayload) {
            ++w.pos;
            continue;
        }
        if (w.have - w.pos < payload + 8) {
            if (w.atEnd) break;  // an unfinished frame at the end is never handed over
            continue;
        }
        const int before = counter;
        countUbxFrame(f, payload + 8, counter);
        const bool good = counter != before;
        if (good && f[2] == 0x02 && f[3] == 0x15) result.observations = true;
        w.pos += good ? payload + 8 : 1;
    }
    result.accepted = counter >= kUbxProbeFrames;
    return result;
}

// The UBX scan over the file's head when that is the whole file, else over
// the file read from its start.
ProbeResult scanUbx(std::FILE* file, const FileHead& head, std::size_t limit, const std::atomic<bool>* stop) {
    if (head.whole) {
        UbxWindow w(head.bytes, limit);
        return scanUbx(w, stop);
    }
    std::rewind(file);
    UbxWindow w(file, limit);
    const ProbeResult result = scanUbx(w, stop);
    std::rewind(file);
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
