#include "decoders/binex/binex_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "decoders/binex/binex_md5.h"
#include "decoders/stream/byte_ring.h"
#include "support/binex_writer.h"
#include "support/test_data.h"

namespace {

using decoders::BinexRecordReader;
namespace Status = decoders::BinexStatus;
using testsupport::Bytes;

// Body bytes that are not constant, so checksums see every position.
Bytes patternBody(std::size_t n, std::uint8_t subrecord = 0x05) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 31 + 7) & 0xFF);
    if (n > 0) b[0] = subrecord;
    return b;
}

// Filler that holds no sync byte.
Bytes garbage(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(0x11 + (i % 0x50));
    return b;
}

struct Found {
    int status = 0;
    std::uint32_t id = 0;
    std::uint32_t length = 0;
    std::uint8_t reversible = 0;
    std::uint8_t little = 0;
    Bytes body;
    int bodyStatus = 0;
    std::int32_t checksumLength = 0;
};

// Every record findBinexRecord and readBinexBody give for the file, then the
// final status.
std::vector<Found> scanFile(const std::filesystem::path& path, int& endStatus) {
    std::vector<Found> out;
    auto reader = decoders::openBinexFile(path.string(), "rb");
    if (!reader) {
        endStatus = 1;
        return out;
    }
    for (;;) {
        Found f;
        decoders::findBinexRecord(*reader, f.id, f.length, f.reversible, f.little, f.status);
        if (f.status != Status::kOk) {
            endStatus = f.status;
            break;
        }
        f.body.resize(f.length);
        std::int32_t n = static_cast<std::int32_t>(f.length);
        decoders::readBinexBody(*reader, f.body, n, f.bodyStatus);
        f.checksumLength = reader->checksumLength;
        out.push_back(std::move(f));
        if (out.back().bodyStatus != Status::kOk) {
            endStatus = out.back().bodyStatus;
            break;
        }
    }
    EXPECT_EQ(decoders::closeBinexFile(std::move(reader)), 0);
    return out;
}

std::vector<Found> scanBytes(const Bytes& bytes, int& endStatus) {
    testsupport::TempDir dir;
    return scanFile(dir.write("records.bnx", testsupport::asString(bytes)), endStatus);
}

TEST(BinexUbnxi, DecodesBothOrdersAndEveryWidth) {
    const std::uint8_t b7f[] = {0x7F};
    EXPECT_EQ(decoders::decodeUbnxi(b7f, 1, true), 127u);
    EXPECT_EQ(decoders::decodeUbnxi(b7f, 1, false), 127u);
    const std::uint8_t b82[] = {0x82, 0x01};
    EXPECT_EQ(decoders::decodeUbnxi(b82, 2, true), 130u);
    EXPECT_EQ(decoders::decodeUbnxi(b82, 2, false), 257u);
    // Record ids of 1 to 4 bytes read back through a file, both orders.
    struct Case {
        std::uint32_t value;
        int bytes;
    };
    const Case cases[] = {{127, 1}, {128, 2}, {16383, 2}, {16384, 3}, {2097151, 3}, {2097152, 4}, {536870911, 4}};
    for (bool big : {true, false}) {
        Bytes file;
        for (const Case& c : cases) {
            const Bytes u = testsupport::binexUbnxi(c.value, big);
            EXPECT_EQ(static_cast<int>(u.size()), c.bytes) << c.value;
            EXPECT_EQ(decoders::decodeUbnxi(u.data(), c.bytes, !big), c.value) << c.value << " big " << big;
            testsupport::appendBytes(file, testsupport::binexRecord(c.value, patternBody(20), {big, false}));
        }
        int end = 0;
        const auto found = scanBytes(file, end);
        EXPECT_EQ(end, Status::kEndOfFile);
        ASSERT_EQ(found.size(), std::size(cases));
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].id, cases[i].value);
            EXPECT_EQ(found[i].little, big ? 0 : 1);
        }
    }
}

TEST(BinexChecksum, KindChosenByCoveredLengthInRecordOrder) {
    // Covered length = 1 id byte + length bytes + body.
    struct Case {
        std::size_t body;
        std::size_t covered;
        int checksumLength;
    };
    const Case cases[] = {{125, 127, 1}, {125 + 1, 128, 2}, {4092, 4095, 2}, {4093, 4096, 4}};
    for (bool big : {true, false}) {
        for (const Case& c : cases) {
            const Bytes body = patternBody(c.body);
            const Bytes rec = testsupport::binexRecord(0x7F, body, {big, false});
            const std::size_t lengthBytes = testsupport::binexUbnxi(static_cast<std::uint32_t>(c.body), big).size();
            ASSERT_EQ(1 + lengthBytes + c.body, c.covered);
            std::uint8_t header[8] = {};
            std::memcpy(header, rec.data() + 1, 1 + lengthBytes);
            std::uint8_t dest[20] = {};
            std::int32_t cursor = 2;
            const bool swap = big == (decoders::machineByteOrder() == 1);
            const int n =
                decoders::binexChecksum(dest, header, body.data(), cursor, static_cast<std::int32_t>(1 + lengthBytes),
                                        static_cast<std::int32_t>(c.body), swap);
            EXPECT_EQ(n, c.checksumLength);
            EXPECT_EQ(cursor, 2 + n);
            EXPECT_EQ(0, std::memcmp(dest + 2, rec.data() + 1 + c.covered, static_cast<std::size_t>(n)))
                << "covered " << c.covered << " big " << big;
            int end = 0;
            const auto found = scanBytes(rec, end);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].bodyStatus, Status::kOk);
            EXPECT_EQ(found[0].checksumLength, c.checksumLength);
            EXPECT_EQ(found[0].body, body);
        }
    }
}

TEST(BinexChecksum, ReferenceValues) {
    const std::string digits = "123456789";
    const Bytes d(digits.begin(), digits.end());
    EXPECT_EQ(testsupport::binexCrc16(d), 0x31C3);
    EXPECT_EQ(testsupport::binexCksum(d), 930766865u);  // cksum of "123456789"
    // The cksum utility's values of the 4096 covered bytes of the record
    // above (id 0x7F, length 4093 in each order, the pattern body).
    for (bool big : {true, false}) {
        const Bytes body = patternBody(4093);
        const Bytes rec = testsupport::binexRecord(0x7F, body, {big, false});
        const std::uint32_t expected = big ? 4252745686u : 2093858992u;
        std::uint8_t bytes[4];
        std::memcpy(bytes, rec.data() + 1 + 4096, 4);
        const std::uint32_t stored = big ? (std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                                            std::uint32_t{bytes[2]} << 8 | bytes[3])
                                         : (std::uint32_t{bytes[3]} << 24 | std::uint32_t{bytes[2]} << 16 |
                                            std::uint32_t{bytes[1]} << 8 | bytes[0]);
        EXPECT_EQ(stored, expected);
    }
}

TEST(BinexMd5, Rfc1321Vectors) {
    struct Case {
        const char* text;
        const char* hex;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        const auto d = decoders::md5_encode(reinterpret_cast<const std::uint8_t*>(c.text), std::strlen(c.text));
        std::string hex;
        for (std::uint8_t b : d) {
            static const char* digits = "0123456789abcdef";
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        EXPECT_EQ(hex, c.hex) << '"' << c.text << '"';
    }
    // Pieces of any size give the digest of the whole.
    const std::string long80 = cases[6].text;
    decoders::Md5 md5;
    for (std::size_t i = 0; i < long80.size(); i += 7)
        md5.update(reinterpret_cast<const std::uint8_t*>(long80.data()) + i,
                   std::min<std::size_t>(7, long80.size() - i));
    EXPECT_EQ(md5.finish(), decoders::md5_encode(reinterpret_cast<const std::uint8_t*>(long80.data()), long80.size()));
}

TEST(BinexDayToDate, CalendarDates) {
    struct Case {
        std::int64_t days;
        int ok, year, monthIndex, day;
    };
    // 2020-02-29 is 14664 days after 1980-01-06 (day counts from a calendar library).
    const Case cases[] = {{0, 1, 1980, 0, 6},
                          {360, 1, 1980, 11, 31},
                          {361, 1, 1981, 0, 1},
                          {14664, 1, 2020, 1, 29},
                          {14665, 1, 2020, 2, 1},
                          {-7, 0, 0, 0, 0},
                          {7299, 1, 1999, 11, 31},
                          {7300, 1, 2000, 0, 1},
                          // Gregorian century years: 2100 has no February 29, 2400 has.
                          {43883, 1, 2100, 1, 28},
                          {43884, 1, 2100, 2, 1},
                          {153456, 1, 2400, 1, 29},
                          {153457, 1, 2400, 2, 1}};
    for (const Case& c : cases) {
        std::int32_t day = 0, year = 0, month = 0;
        EXPECT_EQ(decoders::binexDayToDate(c.days, day, year, month), c.ok) << c.days;
        if (!c.ok) continue;
        EXPECT_EQ(year, c.year) << c.days;
        EXPECT_EQ(month, c.monthIndex) << c.days;
        EXPECT_EQ(day, c.day) << c.days;
    }
}

TEST(BinexRecordLayer, MachineOrderAndReverseBytes) {
    EXPECT_EQ(decoders::machineByteOrder(), 1);  // the build machines are little-endian
    std::uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(decoders::reverse_bytes(b, 3));
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[2], 1);
    EXPECT_TRUE(decoders::reverse_bytes(b, 8));
    EXPECT_EQ(b[0], 8);
    for (int n : {0, 5, 6, 7, 9, -1}) EXPECT_FALSE(decoders::reverse_bytes(b, n)) << n;
    EXPECT_EQ(b[0], 8);
}

TEST(BinexRecordLayer, FieldReadersStayInsideTheBody) {
    BinexRecordReader r;
    r.swap = 1;
    const std::uint8_t body[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    std::int32_t cursor = 0;
    std::int16_t h = 0;
    ASSERT_TRUE(decoders::binexReadI16(r, body, cursor, h));
    EXPECT_EQ(static_cast<std::uint16_t>(h), 0x1234);  // swapped into machine order
    std::uint32_t v = 0;
    EXPECT_FALSE(decoders::binexRead32(r, body, cursor, v));  // 3 bytes left
    EXPECT_EQ(cursor, 2);
    std::uint8_t u = 0;
    cursor = 4;
    ASSERT_TRUE(decoders::binexReadU8(r, body, cursor, u));
    EXPECT_EQ(u, 0x9A);
    EXPECT_FALSE(decoders::binexReadU8(r, body, cursor, u));
    r.swap = 0;
    cursor = 1;
    ASSERT_TRUE(decoders::binexRead32(r, body, cursor, v));
    std::uint32_t native;
    std::memcpy(&native, body + 1, 4);
    EXPECT_EQ(v, native);
}

TEST(BinexFindRecord, GarbageAndDamagedCandidates) {
    // Garbage, then a record whose body holds a 0xE2 and whose checksum is
    // broken, then a good record: the first candidate and the 0xE2 inside
    // it are tried and skipped, the good record is found.
    Bytes file = garbage(37);
    Bytes bad = testsupport::binexRecord(0x7F, patternBody(40), {true, false});
    bad[10] = 0xE2;  // checksum no longer matches
    testsupport::appendBytes(file, bad);
    const Bytes goodBody = patternBody(60, 0x01);
    testsupport::appendBytes(file, testsupport::binexRecord(0x01, goodBody, {false, false}));
    testsupport::appendBytes(file, garbage(5));
    int end = 0;
    const auto found = scanBytes(file, end);
    EXPECT_EQ(end, Status::kEndOfFile);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, 0x01u);
    EXPECT_EQ(found[0].little, 1);
    EXPECT_EQ(found[0].body, goodBody);
}

TEST(BinexFindRecord, OverlongLengthsNeverReturnedScanResumesBehindSync) {
    // A candidate of length 10001..199999 fails its body read; one of 200000
    // or more is skipped unread. Either way the scan goes on one byte behind
    // the sync byte, so a record that starts inside the length bytes is found.
    for (std::uint32_t length : {10001u, 199999u, 200000u, 2000000u}) {
        const Bytes inner = testsupport::binexRecord(0x00, patternBody(3, 0x00), {true, false});
        Bytes file = {0xE2, 0x7F};
        testsupport::appendBytes(file, testsupport::binexUbnxi(length, true));
        testsupport::appendBytes(file, inner);
        testsupport::appendBytes(file, garbage(30));
        int end = 0;
        const auto found = scanBytes(file, end);
        ASSERT_EQ(found.size(), 1u) << length;
        EXPECT_EQ(found[0].id, 0u);
        EXPECT_EQ(found[0].length, 3u);
        EXPECT_EQ(end, Status::kEndOfFile);
    }
    // A record that starts inside the length bytes of a candidate that reads
    // 200000 or more: the candidate E2 7F 8C E2 ... has its length bytes
    // 8C E2 00 .. and a good record begins at that E2.
    {
        const Bytes inner = testsupport::binexRecord(0x00, patternBody(3, 0x00), {true, false});
        ASSERT_EQ(inner[1], 0x00);
        Bytes file = {0xE2, 0x7F, 0x8C};
        testsupport::appendBytes(file, inner);
        // Length ubnxi 8C E2 00 = 12 << 14 | 0x62 << 7 | 0 = 209152.
        ASSERT_GE(decoders::decodeUbnxi(file.data() + 2, 3, false), 200000u);
        testsupport::appendBytes(file, garbage(40));
        int end = 0;
        const auto found = scanBytes(file, end);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].id, 0u);
        EXPECT_EQ(found[0].body, patternBody(3, 0x00));
    }
}

TEST(BinexFindRecord, ReversibleRecordsBothOrders) {
    // Bodies whose totals (sync through checksum) fall on each side of
    // 127/128, so the reversed ubnxi takes 1 or 2 bytes while the forward
    // length takes 1 or 2, and bodies with CRC-16 and CRC-32 checksums.
    for (bool big : {true, false}) {
        Bytes file;
        std::vector<Bytes> bodies;
        for (std::size_t n : {3u, 123u, 124u, 125u, 126u, 200u, 4090u, 9990u}) {
            bodies.push_back(patternBody(n));
            testsupport::appendBytes(file, testsupport::binexRecord(0x7F, bodies.back(), {big, true}));
            testsupport::appendBytes(file, garbage(3));
        }
        int end = 0;
        const auto found = scanBytes(file, end);
        EXPECT_EQ(end, Status::kEndOfFile);
        ASSERT_EQ(found.size(), bodies.size()) << "big " << big;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].reversible, 1);
            EXPECT_EQ(found[i].body, bodies[i]);
        }
    }
    // Body 125: total 129 needs two reversed bytes, the length one.
    {
        const Bytes rec = testsupport::binexRecord(0x7F, patternBody(125), {true, true});
        ASSERT_EQ(rec.size(), 129u + 2 + 1);
    }
    // The wrong terminator: -8 from the body read; the scan skips it.
    for (bool big : {true, false}) {
        Bytes rec = testsupport::binexRecord(0x7F, patternBody(30), {big, true});
        rec.back() = big ? 0xB4 : 0xB0;
        testsupport::TempDir dir;
        auto reader = decoders::openBinexFile(dir.write("r.bnx", testsupport::asString(rec)).string(), "rb");
        ASSERT_TRUE(reader);
        std::uint32_t id = 0, length = 0;
        std::uint8_t rev = 0, little = 0;
        int status = 0;
        decoders::findBinexRecord(*reader, id, length, rev, little, status);
        EXPECT_EQ(status, Status::kEndOfFile);
        // Read directly at the body: the trailer is refused.
        auto direct = decoders::openBinexFile(dir.write("r.bnx", testsupport::asString(rec)).string(), "rb");
        ASSERT_TRUE(direct);
        std::uint8_t sync = 0;
        ASSERT_EQ(std::fread(&sync, 1, 1, direct->file), 1u);
        direct->blockStart = 1;
        direct->littleEndian = big ? 0 : 1;
        direct->swap = big ? 1 : 0;
        direct->reversible = 1;
        int bytes = 0;
        decoders::readUbnxi(*direct, direct->headerBytes.data(), bytes);
        direct->headerLength = bytes;
        int lb = 0;
        const std::uint32_t len = decoders::readUbnxi(*direct, direct->headerBytes.data() + bytes, lb);
        direct->headerLength += lb;
        direct->lengthFieldBytes = lb;
        Bytes body(len);
        std::int32_t n = static_cast<std::int32_t>(len);
        decoders::readBinexBody(*direct, body, n, status);
        EXPECT_EQ(status, Status::kBadTrailer) << "big " << big;
    }
}

TEST(BinexFindRecord, ShortAndMissingFiles) {
    EXPECT_FALSE(decoders::openBinexFile("/nonexistent/x.bnx", "rb"));
    testsupport::TempDir dir;
    EXPECT_FALSE(decoders::openBinexFile(dir.write("a", "x").string(), "a"));
    // A record cut inside its checksum: the end of the file.
    Bytes rec = testsupport::binexRecord(0x7F, patternBody(300), {true, false});
    rec.pop_back();
    int end = 0;
    EXPECT_TRUE(scanBytes(rec, end).empty());
    EXPECT_EQ(end, Status::kEndOfFile);
}

TEST(BinexFindRecord, ManyRecordsAcrossReadBlocks) {
    // More than one read block of records, each of a different size, so
    // records and their back-moves straddle block edges.
    Bytes file;
    std::size_t count = 0;
    for (std::size_t i = 0; file.size() < 3u * 1024 * 1024; ++i, ++count) {
        testsupport::appendBytes(
            file, testsupport::binexRecord(0x7F, patternBody(100 + (i * 37) % 9000), {i % 2 == 0, i % 3 == 0}));
        if (i % 5 == 0) file.push_back(0xE2);  // a false sync byte between records
    }
    int end = 0;
    const auto found = scanBytes(file, end);
    EXPECT_EQ(end, Status::kEndOfFile);
    ASSERT_EQ(found.size(), count);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(found[i].length, 100 + (i * 37) % 9000) << i;
}

}  // namespace

namespace {

// Every record a fed reader gives for the bytes handed over in blocks of
// `block` bytes, then the final status (the form of scanFile).
std::vector<Found> scanFed(const Bytes& bytes, std::size_t block, int& endStatus) {
    std::vector<Found> out;
    auto reader = decoders::openBinexFeed();
    if (!reader) {
        endStatus = 1;
        return out;
    }
    std::size_t at = 0;
    bool ended = false;
    for (;;) {
        Found f;
        decoders::findBinexRecord(*reader, f.id, f.length, f.reversible, f.little, f.status);
        if (f.status == Status::kNeedMore) {
            EXPECT_FALSE(ended);
            if (at >= bytes.size()) {
                decoders::endBinexFeed(*reader);
                ended = true;
                continue;
            }
            const std::size_t n = std::min(block, bytes.size() - at);
            decoders::feedBinex(*reader, std::span(bytes).subspan(at, n));
            at += n;
            continue;
        }
        if (f.status != Status::kOk) {
            endStatus = f.status;
            break;
        }
        f.body.resize(f.length);
        std::int32_t n = static_cast<std::int32_t>(f.length);
        decoders::readBinexBody(*reader, f.body, n, f.bodyStatus);
        f.checksumLength = reader->checksumLength;
        out.push_back(std::move(f));
        if (out.back().bodyStatus != Status::kOk) {
            endStatus = out.back().bodyStatus;
            break;
        }
    }
    return out;
}

}  // namespace

// Fed block by block, a reader finds what a file reader finds in the same
// bytes, wherever the blocks cut the candidates: false sync bytes, damaged
// and cut records, every checksum width, both orders, reversible records.
TEST(BinexRecordFeed, FindsWhatTheFileReaderFinds) {
    Bytes bytes = garbage(5);
    bytes.push_back(decoders::kBinexSyncForwardBig);  // a false sync byte
    testsupport::appendBytes(bytes, garbage(3));
    testsupport::appendBytes(bytes, testsupport::binexRecord(0x7F, patternBody(40), {true, false}));
    testsupport::appendBytes(bytes, testsupport::binexRecord(0x01, patternBody(300, 0x07), {false, false}));
    Bytes damaged = testsupport::binexRecord(0x00, patternBody(60), {true, true});
    damaged[10] ^= 0x40;
    testsupport::appendBytes(bytes, damaged);
    testsupport::appendBytes(bytes, testsupport::binexRecord(0x7F, patternBody(5000), {true, true}));
    testsupport::appendBytes(bytes, testsupport::binexRecord(0x7D, patternBody(2000), {false, true}));
    testsupport::appendBytes(bytes, garbage(17));
    const Bytes last = testsupport::binexRecord(0x7E, patternBody(90), {true, false});
    testsupport::appendBytes(bytes, last);
    testsupport::appendBytes(bytes, Bytes(last.begin(), last.end() - 4));  // cut by the end of the file

    int fileEnd = 0;
    const std::vector<Found> want = scanBytes(bytes, fileEnd);
    ASSERT_EQ(fileEnd, Status::kEndOfFile);
    ASSERT_EQ(want.size(), 5u);
    for (std::size_t block :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}, std::size_t{4099}, bytes.size()}) {
        SCOPED_TRACE(block);
        int end = 0;
        const std::vector<Found> got = scanFed(bytes, block, end);
        EXPECT_EQ(end, fileEnd);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].id, want[i].id) << i;
            EXPECT_EQ(got[i].length, want[i].length) << i;
            EXPECT_EQ(got[i].reversible, want[i].reversible) << i;
            EXPECT_EQ(got[i].little, want[i].little) << i;
            EXPECT_EQ(got[i].body, want[i].body) << i;
            EXPECT_EQ(got[i].bodyStatus, want[i].bodyStatus) << i;
            EXPECT_EQ(got[i].checksumLength, want[i].checksumLength) << i;
        }
    }
}

// The ubnxi reader takes a ring's bytes across the ring's wrap.
TEST(BinexUbnxi, ReadsFromARingAcrossItsWrap) {
    for (bool big : {true, false}) {
        decoders::RingBuffer<unsigned char> ring(8);
        const Bytes skip(6, 0);
        ring.write(skip.data(), 6);
        Bytes taken(6);
        ring.read(taken.data(), 6);  // the next write starts two bytes before the end
        const Bytes u = testsupport::binexUbnxi(2097152, big);
        ASSERT_EQ(u.size(), 4u);
        ring.write(u.data(), 4);
        int machine = 0;
        auto reader = decoders::openBinexRing(ring, machine);
        ASSERT_TRUE(reader);
        reader->littleEndian = big ? 0 : 1;
        std::uint8_t buffer[4] = {};
        int count = 0;
        EXPECT_EQ(decoders::readUbnxi(*reader, buffer, count), 2097152u) << big;
        EXPECT_EQ(count, 4);
        EXPECT_EQ(decoders::readUbnxi(*reader, buffer, count), 0u);  // the ring is empty
        EXPECT_EQ(count, 0);
    }
}

namespace {

// 'E2 00 CE 0F' again and again: a sync candidate every four bytes, each
// announcing a 9,999-byte body under a CRC-32.
Bytes falseCandidates(std::size_t n) {
    static constexpr std::uint8_t kCandidate[4] = {0xE2, 0x00, 0xCE, 0x0F};
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = kCandidate[i % 4];
    return b;
}

// Where an embedded record goes when it follows the one before at once.
constexpr std::size_t kRightBehind = SIZE_MAX;

struct Embedded {
    std::size_t at;  // offset in the run of false candidates, or kRightBehind
    std::uint32_t id;
    Bytes body;
    testsupport::BinexRecordOptions options;
};

}  // namespace

// Real records among runs of false candidates, each starting inside the
// bodies that the candidates before it announce (and one inside a
// candidate's header, one right behind another record): every record is
// found, of every checksum kind, order and direction, by a file reader and
// by a fed reader whatever its blocks; the candidates that run past the end
// of the file end it.
TEST(BinexFindRecord, RecordsAmongRunsOfFalseCandidates) {
    const std::vector<Embedded> records = {
        {1, 0x7F, patternBody(40), {true, false}},                     // XOR, inside the first candidate's header
        {4 * 1000 + 2, 0x01, patternBody(300, 0x07), {false, false}},  // CRC-16, little-endian
        {4 * 3000 + 3, 0x00, patternBody(5000, 0x00), {true, true}},   // CRC-32, reversible
        {4 * 6000, 0x7E, patternBody(9990, 0x01), {false, true}},      // on a candidate's sync byte
        {kRightBehind, 0x7D, patternBody(3, 0x00), {true, false}},     // right behind the last
        {4 * 9000 + 1, 0x7F, patternBody(4000), {true, false}},
    };
    Bytes file = falseCandidates(4 * 12000);
    std::size_t end = 0;
    for (const Embedded& e : records) {
        const Bytes r = testsupport::binexRecord(e.id, e.body, e.options);
        const std::size_t at = e.at == kRightBehind ? end : e.at;
        ASSERT_GE(at, end);
        std::copy(r.begin(), r.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        end = at + r.size();
    }

    int fileEnd = 0;
    const std::vector<Found> found = scanBytes(file, fileEnd);
    EXPECT_EQ(fileEnd, Status::kEndOfFile);
    ASSERT_EQ(found.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(found[i].id, records[i].id) << i;
        EXPECT_EQ(found[i].body, records[i].body) << i;
        EXPECT_EQ(found[i].reversible, records[i].options.reversible ? 1 : 0) << i;
        EXPECT_EQ(found[i].little, records[i].options.bigEndian ? 0 : 1) << i;
    }
    for (std::size_t block : {std::size_t{3}, std::size_t{4099}, std::size_t{65536}, file.size()}) {
        SCOPED_TRACE(block);
        int end = 0;
        const std::vector<Found> fed = scanFed(file, block, end);
        EXPECT_EQ(end, fileEnd);
        ASSERT_EQ(fed.size(), found.size());
        for (std::size_t i = 0; i < fed.size(); ++i) {
            EXPECT_EQ(fed[i].id, found[i].id) << i;
            EXPECT_EQ(fed[i].body, found[i].body) << i;
            EXPECT_EQ(fed[i].checksumLength, found[i].checksumLength) << i;
        }
    }
}
