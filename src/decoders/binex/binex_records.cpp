#include "decoders/binex/binex_records.h"

#include <sys/stat.h>

#include <atomic>
#include <cstring>

#include "decoders/binex/binex_md5.h"
#include "decoders/stream/byte_ring.h"
#include "decoders/stream/decoder_crc.h"
#include "model/time_scales.h"

namespace decoders {

using std::int32_t;
using std::int64_t;
using std::uint32_t;
using std::uint8_t;

namespace {

std::atomic<int> gMachineOrder{0};

// File read-ahead: blocks this large, and this much kept behind the cursor
// when a block is refilled, so that the move back to a record's body or sync
// byte never leaves memory.
constexpr std::size_t kBlockBytes = 1 << 20;
constexpr std::size_t kKeepBehind = 64 * 1024;
static_assert(kKeepBehind > kBinexMaxBody + 64);
// The longest candidate's covered bytes (id and length ubnxi, body).
static_assert(kBinexMaxBody + 8 <= BinexWindowChecksums::kMaxWindow);
// A fed reader's buffer before its first block.
constexpr std::size_t kFeedStartBytes = 4096;

// ---- File source -----------------------------------------------------------

int64_t fileTell(const BinexRecordReader& r) { return r.blockStart + static_cast<int64_t>(r.cursor); }

// Makes at least one unread byte available; false at the end of the file
// (a fed reader whose input goes on is marked starved).
bool fileFill(BinexRecordReader& r) {
    if (r.cursor < r.blockEnd) return true;
    if (r.fed) {
        if (!r.fileEnded) r.starved = true;
        return false;
    }
    if (r.file == nullptr || r.block.empty()) return false;
    const std::size_t keep = std::min(r.cursor, kKeepBehind);
    const std::size_t from = r.cursor - keep;
    if (from > 0) std::memmove(r.block.data(), r.block.data() + from, r.blockEnd - from);
    r.blockStart += static_cast<int64_t>(from);
    r.blockEnd -= from;
    r.cursor = keep;
    const std::size_t n = std::fread(r.block.data() + r.blockEnd, 1, r.block.size() - r.blockEnd, r.file);
    r.blockEnd += n;
    return r.cursor < r.blockEnd;
}

bool getByte(BinexRecordReader& r, uint8_t& b) {
    if (r.ring != nullptr) return r.ring->read(&b, 1) == 1;
    if (!fileFill(r)) return false;
    b = r.block[r.cursor++];
    return true;
}

std::size_t fileRead(BinexRecordReader& r, uint8_t* dest, std::size_t n) {
    std::size_t done = 0;
    while (done < n && fileFill(r)) {
        const std::size_t take = std::min(n - done, r.blockEnd - r.cursor);
        if (dest != nullptr) std::memcpy(dest + done, r.block.data() + r.cursor, take);
        r.cursor += take;
        done += take;
    }
    return done;
}

bool fileSeek(BinexRecordReader& r, int64_t offset) {
    if (offset >= r.blockStart && offset <= r.blockStart + static_cast<int64_t>(r.blockEnd)) {
        r.cursor = static_cast<std::size_t>(offset - r.blockStart);
        return true;
    }
    if (r.file == nullptr || offset < 0 || std::fseek(r.file, static_cast<long>(offset), SEEK_SET) != 0) return false;
    r.fileEnded = false;
    r.blockStart = offset;
    r.blockEnd = 0;
    r.cursor = 0;
    return true;
}

struct FileSource {
    BinexRecordReader& r;
    std::size_t read(uint8_t* dest, std::size_t n) { return fileRead(r, dest, n); }
};

struct RingSource {
    RingBuffer<unsigned char>& ring;
    std::size_t read(uint8_t* dest, std::size_t n) {
        return static_cast<std::size_t>(ring.read(dest, static_cast<int>(n)));
    }
};

// ---- Checks ------------------------------------------------------------------

// CRC-16 tables for eight bytes at a time: table k is the CRC of a byte
// followed by k zero bytes.
using Crc16Tables = std::array<std::array<std::uint16_t, 256>, 8>;
constexpr Crc16Tables makeCrc16Tables() {
    Crc16Tables t{};
    for (std::size_t i = 0; i < 256; ++i) t[0][i] = static_cast<std::uint16_t>(kCrcTables[1][i]);
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t i = 0; i < 256; ++i)
            t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 8]);
    return t;
}
constexpr Crc16Tables kCrc16 = makeCrc16Tables();

uint32_t crc16Update(uint32_t crc, const uint8_t* p, std::size_t n) {
    for (; n >= 8; n -= 8, p += 8) {
        crc = static_cast<uint32_t>(kCrc16[7][(p[0] ^ (crc >> 8)) & 0xFF] ^ kCrc16[6][(p[1] ^ crc) & 0xFF] ^
                                    kCrc16[5][p[2]] ^ kCrc16[4][p[3]] ^ kCrc16[3][p[4]] ^ kCrc16[2][p[5]] ^
                                    kCrc16[1][p[6]] ^ kCrc16[0][p[7]]);
    }
    for (std::size_t i = 0; i < n; ++i) crc = ((crc << 8) ^ kCrc16[0][((crc >> 8) ^ p[i]) & 0xFF]) & 0xFFFF;
    return crc;
}

uint32_t crc32Update(uint32_t crc, const uint8_t* p, std::size_t n) {
    const auto& table = kCrcTables[3];
    for (std::size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ p[i]) & 0xFF];
    return crc;
}

template <class T>
void storeValue(uint8_t* dest, T value, bool swap) {
    std::memcpy(dest, &value, sizeof value);
    if (swap) reverse_bytes(dest, static_cast<int>(sizeof value));
}

// Reads body, checksum and trailer from a source standing at the body.
template <class Source>
void readBody(BinexRecordReader& r, Source& src, std::span<uint8_t> body, int32_t& length, int& status) {
    if (length > kBinexMaxBody || length < 0 || static_cast<std::size_t>(length) > body.size()) {
        status = BinexStatus::kBadBody;
        return;
    }
    const auto n = static_cast<std::size_t>(length);
    if (src.read(body.data(), n) != n) {
        status = BinexStatus::kShortRead;
        return;
    }
    uint8_t expected[16];
    int32_t cursor = 0;
    r.checksumLength =
        binexChecksum(expected, r.headerBytes.data(), body.data(), cursor, r.headerLength, length, r.swap != 0);
    uint8_t got[16];
    const auto cs = static_cast<std::size_t>(r.checksumLength);
    if (src.read(got, cs) != cs) {
        status = BinexStatus::kShortRead;
        return;
    }
    if (std::memcmp(got, expected, cs) != 0) {
        status = BinexStatus::kBadBody;
        return;
    }
    if (r.reversible) {
        // The reversed ubnxi holds the record's total, sync byte through
        // checksum, and takes as many bytes as that value needs.
        const uint32_t total = 1u + static_cast<uint32_t>(r.headerLength) + static_cast<uint32_t>(length) +
                               static_cast<uint32_t>(r.checksumLength);
        const int k = ubnxiSize(total);
        uint8_t trailer[4];
        if (src.read(trailer, static_cast<std::size_t>(k)) != static_cast<std::size_t>(k)) {
            status = BinexStatus::kShortRead;
            return;
        }
        reverse_bytes(trailer, k);
        if (decodeUbnxi(trailer, k, r.littleEndian != 0) != total) {
            status = BinexStatus::kBadTrailer;
            return;
        }
        uint8_t end = 0;
        if (src.read(&end, 1) != 1) {
            status = BinexStatus::kShortRead;
            return;
        }
        if (end != (r.littleEndian ? kBinexTerminatorLittle : kBinexTerminatorBig)) {
            status = BinexStatus::kBadTrailer;
            return;
        }
    }
    status = BinexStatus::kOk;
}

// ---- Candidates ----------------------------------------------------------------

// Makes the block hold the bytes up to stream offset `end`, reading on from
// the file (the bytes from the cursor on, and some behind it, stay); false
// when the file or the bytes fed so far end before.
bool holdUpTo(BinexRecordReader& r, int64_t end) {
    while (r.blockStart + static_cast<int64_t>(r.blockEnd) < end) {
        if (r.fed || r.file == nullptr || r.fileEnded) return false;
        const std::size_t keep = std::min(r.cursor, kKeepBehind);
        const std::size_t from = r.cursor - keep;
        if (from > 0) std::memmove(r.block.data(), r.block.data() + from, r.blockEnd - from);
        r.blockStart += static_cast<int64_t>(from);
        r.blockEnd -= from;
        r.cursor = keep;
        if (r.blockEnd == r.block.size()) return false;  // no room: never for the lengths accepted
        const std::size_t n = std::fread(r.block.data() + r.blockEnd, 1, r.block.size() - r.blockEnd, r.file);
        if (n == 0) r.fileEnded = true;
        r.blockEnd += n;
    }
    return true;
}

// Moves the cursor behind the next sync byte; false (with the status) when
// the bytes end first: the end of the file, or a fed reader's next block.
bool nextSyncByte(BinexRecordReader& r, uint8_t& sync, int& statusOut) {
    static constexpr auto kIsSync = [] {
        std::array<bool, 256> t{};
        for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = isBinexSync(static_cast<uint8_t>(b));
        return t;
    }();
    r.starved = false;
    for (;;) {
        if (!fileFill(r)) {
            statusOut = r.starved ? BinexStatus::kNeedMore : BinexStatus::kEndOfFile;
            return false;
        }
        const int64_t searchLeft = r.searchEnd - fileTell(r);
        if (searchLeft <= 0) {
            statusOut = BinexStatus::kEndOfFile;
            return false;
        }
        const uint8_t* p = r.block.data() + r.cursor;
        const uint8_t* end = r.block.data() + r.blockEnd;
        if (searchLeft < end - p) end = p + searchLeft;
        while (p < end && !kIsSync[*p]) ++p;
        r.cursor = static_cast<std::size_t>(p - r.block.data());
        if (p < end) {
            sync = *p;
            ++r.cursor;
            return true;
        }
    }
}

enum class Verdict { kGood, kBad, kWait };

// A fed reader whose input goes on can wait for the bytes it lacks.
Verdict lacking(const BinexRecordReader& r) { return r.fed && !r.fileEnded ? Verdict::kWait : Verdict::kBad; }

// Bytes of the ubnxi at p, 0 when it runs past the `held` bytes.
int ubnxiBytes(const uint8_t* p, int64_t held) {
    for (int i = 0; i < 4 && i < held; ++i)
        if (i == 3 || (p[i] & 0x80) == 0) return i + 1;
    return 0;
}

// The record id and length ubnxi behind the sync byte, into the reader's
// header bytes.
Verdict readHeader(BinexRecordReader& r, int64_t afterSync, uint32_t& recordId, uint32_t& length) {
    holdUpTo(r, afterSync + 8);
    const int64_t held = r.blockStart + static_cast<int64_t>(r.blockEnd) - afterSync;
    const uint8_t* p = r.block.data() + (afterSync - r.blockStart);
    const int idBytes = ubnxiBytes(p, held);
    const int lengthBytes = idBytes > 0 ? ubnxiBytes(p + idBytes, held - idBytes) : 0;
    if (lengthBytes == 0) return lacking(r);
    std::memcpy(r.headerBytes.data(), p, static_cast<std::size_t>(idBytes + lengthBytes));
    r.headerLength = idBytes + lengthBytes;
    r.lengthFieldBytes = lengthBytes;
    recordId = decodeUbnxi(p, idBytes, r.littleEndian != 0);
    length = decodeUbnxi(p + idBytes, lengthBytes, r.littleEndian != 0);
    return Verdict::kGood;
}

int checksumBytes(int64_t covered) {
    if (covered <= 127) return 1;
    if (covered <= 4095) return 2;
    if (covered <= 1048575) return 4;
    return 16;
}

// A checksum of 1, 2 or 4 bytes as it stands in the record's byte order.
uint32_t storedChecksum(const uint8_t* p, int n, bool littleEndian) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * (littleEndian ? i : n - 1 - i));
    return v;
}

// The trailer of a reversible record: its total (sync byte through
// checksum) as a ubnxi written back to front, then the terminator.
bool trailerMatches(const uint8_t* p, int k, uint32_t total, bool littleEndian) {
    uint8_t reversed[4];
    std::memcpy(reversed, p, static_cast<std::size_t>(k));
    reverse_bytes(reversed, k);
    return decodeUbnxi(reversed, k, littleEndian) == total &&
           p[k] == (littleEndian ? kBinexTerminatorLittle : kBinexTerminatorBig);
}

// Judges the candidate behind a sync byte in the bytes held, without
// copying them: its length, then a reversible record's trailer, then the
// checksum from the running values. Good leaves the checksum and trailer
// lengths in the reader.
Verdict judgeCandidate(BinexRecordReader& r, int64_t afterSync, uint32_t& recordId, uint32_t& length) {
    const Verdict header = readHeader(r, afterSync, recordId, length);
    if (header != Verdict::kGood) return header;
    if (length > static_cast<uint32_t>(kBinexMaxBody)) return Verdict::kBad;
    const int64_t covered = r.headerLength + static_cast<int64_t>(length);
    const int cs = checksumBytes(covered);
    const auto total = static_cast<uint32_t>(1 + covered + cs);
    const int k = r.reversible ? ubnxiSize(total) : 0;
    const int trailer = r.reversible ? k + 1 : 0;
    if (!holdUpTo(r, afterSync + covered + cs + trailer)) return lacking(r);
    const uint8_t* p = r.block.data() + (afterSync - r.blockStart);
    const bool little = r.littleEndian != 0;
    if (r.reversible && !trailerMatches(p + covered + cs, k, total, little)) return Verdict::kBad;
    uint32_t expected = 0;
    r.sums.checksum(r.block.data(), r.blockStart, afterSync, static_cast<int32_t>(covered), expected);
    if (storedChecksum(p + covered, cs, little) != expected) return Verdict::kBad;
    r.checksumLength = cs;
    r.validatedTail = cs + trailer;
    return Verdict::kGood;
}

std::unique_ptr<BinexRecordReader> newReader(int& flag) {
    flag = machineByteOrder();
    gMachineOrder.store(flag, std::memory_order_relaxed);
    if (flag == -999) {
        std::fputs("This machine does not support IEEE floating point numbers.  Troubles!\n", stderr);
        return nullptr;
    }
    return std::make_unique<BinexRecordReader>();
}

}  // namespace

BinexRecordReader::~BinexRecordReader() {
    if (file != nullptr) std::fclose(file);
}

int machineByteOrder() {
    static constexpr uint8_t kLittle[8] = {0xE9, 0x26, 0x31, 0x50, 0xC1, 0x5E, 0x76, 0x41};
    const double x = 23456789.012;
    uint8_t b[8];
    std::memcpy(b, &x, 8);
    if (std::memcmp(b, kLittle, 8) == 0) return 1;
    reverse_bytes(b, 8);
    if (std::memcmp(b, kLittle, 8) == 0) return 0;
    return -999;
}

int64_t binexFilePosition(const BinexRecordReader& reader) { return fileTell(reader); }

int binexMachineOrderFlag() { return gMachineOrder.load(std::memory_order_relaxed); }

std::unique_ptr<BinexRecordReader> openBinexFile(const std::string& path, const char* mode) {
    if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w')) return nullptr;
    int flag = 0;
    auto r = newReader(flag);
    if (!r) return nullptr;
    r->file = std::fopen(path.c_str(), mode);
    if (r->file == nullptr) return nullptr;
    r->mode = mode[0];
    if (r->mode == 'w') {
        r->littleEndian = flag == 1 ? 1 : 0;
        r->swap = 0;
        return r;
    }
    // Reads go straight into the reader's block: no stdio buffer besides.
    std::setvbuf(r->file, nullptr, _IONBF, 0);
    const long here = std::ftell(r->file);
    r->positionKnown = here >= 0;
    r->blockStart = here >= 0 ? here : 0;
    // A small file needs no more than its own length of read-ahead.
    std::size_t blockBytes = kBlockBytes;
    struct stat st {};
    if (fstat(fileno(r->file), &st) == 0 && st.st_size >= 0 && static_cast<std::uint64_t>(st.st_size) < kBlockBytes)
        blockBytes = std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 4096);
    r->block.resize(blockBytes);
    r->sums.allocate();
    return r;
}

std::unique_ptr<BinexRecordReader> openBinexFeed() {
    int flag = 0;
    auto r = newReader(flag);
    if (!r) return nullptr;
    r->fed = true;
    // Grown by the first block to that block's size (a small file's own).
    r->block.resize(kFeedStartBytes);
    r->sums.allocate();
    return r;
}

void feedBinex(BinexRecordReader& r, std::span<const uint8_t> bytes) {
    // The bytes before the cursor are done with: a record already taken, or
    // those before the sync byte of the candidate that waits.
    const std::size_t from = std::min(r.cursor, r.blockEnd);
    if (from > 0) std::memmove(r.block.data(), r.block.data() + from, r.blockEnd - from);
    r.blockStart += static_cast<int64_t>(from);
    r.blockEnd -= from;
    r.cursor -= from;
    // Room for a waiting candidate besides the next block of the same size,
    // so that a file read in equal blocks grows the buffer once.
    if (r.block.size() < r.blockEnd + bytes.size()) r.block.resize(r.blockEnd + bytes.size() + kKeepBehind);
    if (!bytes.empty()) std::memcpy(r.block.data() + r.blockEnd, bytes.data(), bytes.size());
    r.blockEnd += bytes.size();
}

void endBinexFeed(BinexRecordReader& r) { r.fileEnded = true; }

std::unique_ptr<BinexRecordReader> openBinexRing(RingBuffer<unsigned char>& ring, int& machineFlagOut) {
    auto r = newReader(machineFlagOut);
    if (!r) return nullptr;
    r->ring = &ring;
    r->mode = 'r';
    return r;
}

int closeBinexFile(std::unique_ptr<BinexRecordReader> reader) {
    if (!reader) return 0;
    int status = 0;
    if (reader->file != nullptr && std::fclose(reader->file) != 0) status = BinexStatus::kCloseFailed;
    reader->file = nullptr;
    return status;
}

int releaseBinexRing(std::unique_ptr<BinexRecordReader> reader) {
    reader.reset();
    return 0;
}

uint32_t decodeUbnxi(const uint8_t* b, int count, bool littleEndian) {
    if (count <= 0 || count > 4) return 0;
    if (littleEndian) {
        uint32_t v = 0;
        for (int i = 0; i < count && i < 3; ++i) v |= static_cast<uint32_t>(b[i] & 0x7F) << (7 * i);
        if (count == 4) v |= static_cast<uint32_t>(b[3]) << 21;
        return v;
    }
    if (count == 4)
        return static_cast<uint32_t>(b[0] & 0x7F) << 22 | static_cast<uint32_t>(b[1] & 0x7F) << 15 |
               static_cast<uint32_t>(b[2] & 0x7F) << 8 | b[3];
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 7 | (b[i] & 0x7Fu);
    return v;
}

int ubnxiSize(uint32_t value) {
    if (value < (1u << 7)) return 1;
    if (value < (1u << 14)) return 2;
    if (value < (1u << 21)) return 3;
    if (value < (1u << 29)) return 4;
    return 0;
}

uint32_t readUbnxi(BinexRecordReader& reader, uint8_t* buffer, int& byteCountOut) {
    int n = 0;
    for (; n < 4; ++n) {
        if (!getByte(reader, buffer[n])) {
            byteCountOut = 0;
            return 0;
        }
        if (n < 3 && (buffer[n] & 0x80) == 0) {
            ++n;
            break;
        }
    }
    byteCountOut = n;
    return decodeUbnxi(buffer, n, reader.littleEndian != 0);
}

void findBinexRecord(BinexRecordReader& r, uint32_t& recordIdOut, uint32_t& lengthOut, uint8_t& reversibleOut,
                     uint8_t& littleEndianOut, int& statusOut) {
    r.validatedBody = -1;
    if ((r.file == nullptr && !r.fed) || !r.positionKnown || r.block.empty() || !r.sums.allocated()) {
        statusOut = BinexStatus::kPositionUnreadable;
        return;
    }
    const int machine = binexMachineOrderFlag();
    for (;;) {
        uint8_t sync = 0;
        if (!nextSyncByte(r, sync, statusOut)) return;
        r.littleEndian = sync == kBinexSyncForwardLittle || sync == kBinexSyncReversibleLittle;
        r.reversible = sync == kBinexSyncReversibleLittle || sync == kBinexSyncReversibleBig;
        r.swap = (r.littleEndian != 0) != (machine == 1);
        reversibleOut = r.reversible;
        littleEndianOut = r.littleEndian;
        const int64_t afterSync = fileTell(r);
        const Verdict verdict = judgeCandidate(r, afterSync, recordIdOut, lengthOut);
        if (verdict == Verdict::kBad) continue;  // a false or damaged candidate costs its sync byte only
        // A good record is left at its body; a candidate that runs past the
        // bytes held is judged again, from its sync byte, with the next block.
        const int64_t bodyStart = afterSync + r.headerLength;
        if (!fileSeek(r, verdict == Verdict::kGood ? bodyStart : afterSync - 1)) {
            statusOut = BinexStatus::kPositionUnreadable;
            return;
        }
        if (verdict == Verdict::kWait) {
            statusOut = BinexStatus::kNeedMore;
            return;
        }
        r.validatedBody = bodyStart;
        r.validatedLength = static_cast<int32_t>(lengthOut);
        statusOut = BinexStatus::kOk;
        return;
    }
}

void readBinexBody(BinexRecordReader& r, std::span<uint8_t> body, int32_t& lengthInOut, int& statusOut) {
    if (lengthInOut > kBinexMaxBody) {
        statusOut = BinexStatus::kBadBody;
        return;
    }
    if ((r.file == nullptr && !r.fed) || !r.positionKnown) {
        statusOut = BinexStatus::kPositionUnreadable;
        return;
    }
    if (r.validatedBody >= 0 && r.validatedBody == fileTell(r) && r.validatedLength == lengthInOut &&
        lengthInOut >= 0 && static_cast<std::size_t>(lengthInOut) <= body.size()) {
        // Checked by findBinexRecord a moment ago: take it as it stands.
        r.validatedBody = -1;
        const auto n = static_cast<std::size_t>(lengthInOut);
        const auto tail = static_cast<std::size_t>(r.validatedTail);
        if (fileRead(r, body.data(), n) != n || fileRead(r, nullptr, tail) != tail) {
            statusOut = BinexStatus::kShortRead;
            return;
        }
        statusOut = BinexStatus::kOk;
        return;
    }
    r.validatedBody = -1;
    FileSource src{r};
    readBody(r, src, body, lengthInOut, statusOut);
}

void readBinexBodyFromRing(BinexRecordReader& r, std::span<uint8_t> body, int32_t& lengthInOut, int& statusOut) {
    if (r.ring == nullptr) {
        statusOut = BinexStatus::kPositionUnreadable;
        return;
    }
    RingSource src{*r.ring};
    readBody(r, src, body, lengthInOut, statusOut);
}

int binexChecksum(uint8_t* dest, const uint8_t* headerBytes, const uint8_t* body, int32_t& destCursorInOut,
                  int32_t headerLength, int32_t bodyLength, bool swap) {
    const auto h = static_cast<std::size_t>(std::max(headerLength, 0));
    const auto b = static_cast<std::size_t>(std::max(bodyLength, 0));
    const std::size_t covered = h + b;
    uint8_t* out = dest + destCursorInOut;
    int n;
    if (covered <= 127) {
        uint8_t x = 0;
        for (std::size_t i = 0; i < h; ++i) x ^= headerBytes[i];
        for (std::size_t i = 0; i < b; ++i) x ^= body[i];
        out[0] = x;
        n = 1;
    } else if (covered <= 4095) {
        const auto crc = static_cast<std::uint16_t>(crc16Update(crc16Update(0, headerBytes, h), body, b));
        storeValue(out, crc, swap);
        n = 2;
    } else if (covered <= 1048575) {
        // POSIX cksum: the covered bytes, then their count least significant
        // byte first in as many bytes as it needs, complemented.
        uint32_t crc = crc32Update(crc32Update(0, headerBytes, h), body, b);
        for (std::size_t len = covered; len != 0; len >>= 8) {
            const auto byte = static_cast<uint8_t>(len & 0xFF);
            crc = crc32Update(crc, &byte, 1);
        }
        crc = ~crc;
        storeValue(out, crc, swap);
        n = 4;
    } else {
        Md5 md5;
        md5.update(headerBytes, h);
        md5.update(body, b);
        const auto digest = md5.finish();
        std::memcpy(out, digest.data(), 16);
        n = 16;
    }
    destCursorInOut += n;
    return n;
}

bool reverse_bytes(uint8_t* bytes, int n) {
    if (n != 1 && n != 2 && n != 3 && n != 4 && n != 8) return false;
    std::reverse(bytes, bytes + n);
    return true;
}

int binexDayToDate(int64_t days, int32_t& dayOut, int32_t& yearOut, int32_t& monthIndexOut) {
    int64_t d = days + 6;  // day of the year, January 1 being 1, from 1980
    int32_t year = 1980;
    int64_t daysInYear = 366;
    if (d < 0) return 0;
    // Whole Gregorian cycles first (400 years, 146,097 days each).
    if (d > 146'097) {
        const int64_t cycles = (d - 1) / 146'097;
        if (cycles > 250) return 0;
        d -= cycles * 146'097;
        year += static_cast<int32_t>(cycles * 400);
    }
    while (d > daysInYear) {
        d -= daysInYear;
        ++year;
        daysInYear = util::isLeapYear(year) ? 366 : 365;
    }
    static constexpr int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    for (;;) {
        const int length = month == 1 && util::isLeapYear(year) ? 29 : kMonth[month];
        if (d <= length) break;
        d -= length;
        if (++month == 12) return 0;
    }
    dayOut = static_cast<int32_t>(d);
    yearOut = year;
    monthIndexOut = month;
    return 1;
}

}  // namespace decoders
