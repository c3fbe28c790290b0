#pragma once
// BINEX records: the sync byte, the record id and length ubnxi, the body,
// the checksum that BINEX chooses by the covered length, and the trailer of
// forward-and-reverse readable records; small field readers inside a body
// that put each value into the machine's byte order; day counts since
// 1980-01-06 to calendar dates.
//
// A reader's source is a file (format probe), blocks the caller hands over
// (file conversion) or a byte ring (the stream decoder). Status codes are BinexStatus values. The layer's own
// diagnostic texts go to the standard error stream.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "decoders/binex/binex_window_checksums.h"
#include "decoders/stream/uninit_buffer.h"

namespace decoders {

template <class T>
class RingBuffer;

namespace BinexStatus {
inline constexpr int kOk = 0;
inline constexpr int kPositionUnreadable = -4;  // the source position cannot be read
inline constexpr int kEndOfFile = -5;           // end of file while looking for a record
inline constexpr int kShortRead = -6;           // fewer bytes than needed
inline constexpr int kBadBody = -7;             // body over 10000 bytes, or checksum mismatch
inline constexpr int kBadTrailer = -8;          // reversible record: bad reversed length or terminator
inline constexpr int kCloseFailed = -10;
inline constexpr int kNeedMore = -11;  // a fed reader wants the next block to judge a candidate
}  // namespace BinexStatus

// Sync bytes: forward readable little/big-endian, forward-and-reverse
// readable little/big-endian; terminators of the reversible records.
inline constexpr std::uint8_t kBinexSyncForwardLittle = 0xC2;
inline constexpr std::uint8_t kBinexSyncForwardBig = 0xE2;
inline constexpr std::uint8_t kBinexSyncReversibleLittle = 0xD2;
inline constexpr std::uint8_t kBinexSyncReversibleBig = 0xF2;
inline constexpr std::uint8_t kBinexTerminatorLittle = 0xB4;
inline constexpr std::uint8_t kBinexTerminatorBig = 0xB0;

// Bodies longer than this are refused; candidate lengths at or above the
// skip length are not even read.
inline constexpr std::int32_t kBinexMaxBody = 10000;
inline constexpr std::uint32_t kBinexSkipLength = 200000;

constexpr bool isBinexSync(std::uint8_t b) {
    return b == kBinexSyncForwardLittle || b == kBinexSyncForwardBig || b == kBinexSyncReversibleLittle ||
           b == kBinexSyncReversibleBig;
}

// One open source: a file, or a byte ring.
struct BinexRecordReader {
    BinexRecordReader() = default;
    ~BinexRecordReader();
    BinexRecordReader(const BinexRecordReader&) = delete;
    BinexRecordReader& operator=(const BinexRecordReader&) = delete;

    std::uint8_t littleEndian = 0;  // current record little-endian (0xC2, 0xD2); a writer: the machine's order
    std::uint8_t swap = 0;          // record order differs from the machine's
    std::uint8_t reversible = 0;    // 0xD2 or 0xF2
    char mode = 'r';                // 'r' or 'w'; a ring source is 'r'
    std::array<std::uint8_t, 8> headerBytes{};  // record id ubnxi bytes, then length ubnxi bytes
    std::int32_t headerLength = 0;              // bytes in headerBytes
    std::int32_t lengthFieldBytes = 0;          // bytes of the length ubnxi
    std::int32_t checksumLength = 0;            // checksum bytes of the record read last

    // Source: a file or a ring, or neither for a fed reader.
    std::FILE* file = nullptr;
    RingBuffer<unsigned char>* ring = nullptr;
    bool fed = false;      // bytes come by feedBinex
    bool starved = false;  // a fed reader ran out of bytes before its input ended

    // File read-ahead (ours: large blocks, short moves back stay in memory;
    // not cleared, only what is read is looked at).
    UninitBytes block;
    std::int64_t blockStart = 0;  // file offset of block[0]
    std::size_t blockEnd = 0;     // valid bytes in block
    std::size_t cursor = 0;       // next byte
    bool positionKnown = true;
    // findBinexRecord looks for sync bytes before this file offset only
    // (a record that starts before it may run past it).
    std::int64_t searchEnd = INT64_MAX;
    bool fileEnded = false;  // a fed reader's input has ended, or a file reader met the file's end
    // The record that findBinexRecord validated last: its body offset, body
    // length and the bytes behind the body (checksum, trailer), so that the
    // caller's read need not check it again.
    std::int64_t validatedBody = -1;
    std::int32_t validatedLength = 0;
    std::int32_t validatedTail = 0;
    // Checksums of the candidates that findBinexRecord judges in the block.
    BinexWindowChecksums sums;
};

// 1 little-endian, 0 big-endian, -999 neither (from the storage of the
// double 23456789.012).
int machineByteOrder();

// The machine byte order flag of the last open (0 before any).
int binexMachineOrderFlag();

// Opens a file ("r..." or "w..." mode); null for another mode, a machine
// without IEEE doubles, or a file that cannot be opened.
std::unique_ptr<BinexRecordReader> openBinexFile(const std::string& path, const char* mode);

// A reader over a ring (mode 'r'); machineFlagOut receives the machine byte
// order flag. The ring stays with its owner.
std::unique_ptr<BinexRecordReader> openBinexRing(RingBuffer<unsigned char>& ring, int& machineFlagOut);

// A reader whose bytes the caller hands over block by block (feedBinex),
// then ends (endBinexFeed). Until the end, findBinexRecord answers kNeedMore
// where a candidate runs past the bytes held and keeps it for the next block;
// the records found are those a file reader finds in the same bytes.
std::unique_ptr<BinexRecordReader> openBinexFeed();
void feedBinex(BinexRecordReader& reader, std::span<const std::uint8_t> bytes);
void endBinexFeed(BinexRecordReader& reader);

// Closes the file and frees the reader: -10 when closing failed, else 0.
int closeBinexFile(std::unique_ptr<BinexRecordReader> reader);
// Frees a ring reader: 0.
int releaseBinexRing(std::unique_ptr<BinexRecordReader> reader);

// Finds the next record whose checksum and trailer are good and leaves the
// file at its first body byte (status 0); -4 position unreadable, -5 end of
// file (or of the reader's search), -11 (fed reader) the next block is
// needed. A false sync byte costs one byte: the candidate's length, a
// reversible record's trailer and the checksum are judged in the bytes held,
// the checksum from running values, so that candidates whose announced
// bodies overlap do not read the same bytes again.
void findBinexRecord(BinexRecordReader& reader, std::uint32_t& recordIdOut, std::uint32_t& lengthOut,
                     std::uint8_t& reversibleOut, std::uint8_t& littleEndianOut, int& statusOut);

// Byte offset of a file reader's next byte.
std::int64_t binexFilePosition(const BinexRecordReader& reader);

// ubnxi value of 1 to 4 bytes in the given order.
std::uint32_t decodeUbnxi(const std::uint8_t* bytes, int count, bool littleEndian);
// Bytes the ubnxi of a value takes (values above 2^29 - 1 do not fit: 0).
int ubnxiSize(std::uint32_t value);

// Reads a ubnxi from the reader's source (its ring, else its file or fed
// bytes) into buffer (4 bytes room); byteCountOut 0 and value 0 when a byte
// cannot be read.
std::uint32_t readUbnxi(BinexRecordReader& reader, std::uint8_t* buffer, int& byteCountOut);

// Reads the body (lengthInOut bytes, at most body.size()), checks the
// checksum and a reversible record's trailer. The source must stand at the
// body; after status 0 it stands at the next record.
void readBinexBody(BinexRecordReader& reader, std::span<std::uint8_t> body, std::int32_t& lengthInOut, int& statusOut);
void readBinexBodyFromRing(BinexRecordReader& reader, std::span<std::uint8_t> body, std::int32_t& lengthInOut,
                           int& statusOut);

// Writes the checksum of header bytes and body at dest + cursor (16 bytes
// room), advances the cursor, returns its length (1, 2, 4 or 16). 2- and
// 4-byte values are byte-reversed when swap is set (so they stand in the
// record's order).
int binexChecksum(std::uint8_t* dest, const std::uint8_t* headerBytes, const std::uint8_t* body,
                  std::int32_t& destCursorInOut, std::int32_t headerLength, std::int32_t bodyLength, bool swap);

// Reverses n bytes in place for n of 1, 2, 3, 4 or 8; false (nothing done)
// for any other n.
bool reverse_bytes(std::uint8_t* bytes, int n);

// Field readers: copy the field at the cursor, advance the cursor, reverse
// multi-byte values when the reader's swap is set. A field that does not lie
// wholly inside the body is not read: false, the cursor and out unchanged.
namespace detail {
template <class T>
inline bool readBinexField(const BinexRecordReader& r, std::span<const std::uint8_t> body, std::int32_t& cursor,
                           T& out) {
    if (cursor < 0 || static_cast<std::size_t>(cursor) > body.size() ||
        body.size() - static_cast<std::size_t>(cursor) < sizeof(T))
        return false;
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, body.data() + cursor, sizeof(T));
    if (r.swap && sizeof(T) > 1) std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(&out, bytes, sizeof(T));
    cursor += static_cast<std::int32_t>(sizeof(T));
    return true;
}
}  // namespace detail

inline bool binexReadU8(const BinexRecordReader& reader, std::span<const std::uint8_t> body, std::int32_t& cursor,
                        std::uint8_t& out) {
    return detail::readBinexField(reader, body, cursor, out);
}
inline bool binexReadI16(const BinexRecordReader& reader, std::span<const std::uint8_t> body, std::int32_t& cursor,
                         std::int16_t& out) {
    return detail::readBinexField(reader, body, cursor, out);
}
inline bool binexRead32(const BinexRecordReader& reader, std::span<const std::uint8_t> body, std::int32_t& cursor,
                        std::uint32_t& out) {
    return detail::readBinexField(reader, body, cursor, out);
}
inline bool binexRead32(const BinexRecordReader& reader, std::span<const std::uint8_t> body, std::int32_t& cursor,
                        std::int32_t& out) {
    return detail::readBinexField(reader, body, cursor, out);
}
inline bool binexRead32(const BinexRecordReader& reader, std::span<const std::uint8_t> body, std::int32_t& cursor,
                        float& out) {
    return detail::readBinexField(reader, body, cursor, out);
}
inline bool binexRead64(const BinexRecordReader& reader, std::span<const std::uint8_t> body, std::int32_t& cursor,
                        std::uint64_t& out) {
    return detail::readBinexField(reader, body, cursor, out);
}
inline bool binexRead64(const BinexRecordReader& reader, std::span<const std::uint8_t> body, std::int32_t& cursor,
                        double& out) {
    return detail::readBinexField(reader, body, cursor, out);
}

// Day count since 1980-01-06 (day 0) to day of month, year and month index
// (0 January); 1 on success, 0 on failure.
int binexDayToDate(std::int64_t days, std::int32_t& dayOut, std::int32_t& yearOut, std::int32_t& monthIndexOut);

}  // namespace decoders
