// One RTCM 3 byte stream, one epoch list: a file loaded whole and the same
// bytes fed through the stream entry in pieces of drawn sizes (one byte,
// small, odd, block-sized, a random mix) give the same epochs (absolute
// times, satellites, signals, station blobs) and the same frame counts, for
// the public captures, inputs the fuzzer found and captures damaged at drawn
// places; the good frames are those the bytes hold by the framing rule.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/rtcm3/rtcm3_conversion.h"
#include "decoders/stream/channel_steps.h"
#include "model/channel.h"
#include "support/bit_writer.h"
#include "support/made_rinex.h"
#include "support/rtcm_copies.h"
#include "support/test_data.h"

using namespace decoders;
using model::ChannelRecord;
using model::EpochRecord;
using testsupport::RtcmFrameAt;
using testsupport::RtcmTimeKind;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kWeekMs = 7 * kDayMs;

struct Day {
    int year, month, day;
};
// 2016-12-31 ends with a leap second, which GLONASS times of day meet (their
// GPS time takes each epoch's date); GPS - UTC was 18 s all of 2024.
constexpr Day kLeapDay{2016, 12, 31};
constexpr Day k2024{2024, 5, 1};

// A channel behind an input 0 of that day.
std::unique_ptr<ChannelRecord> datedChannel(Day d) {
    auto ch = std::make_unique<ChannelRecord>();
    ch->dateSeed.year = static_cast<model::u16>(d.year);
    ch->dateSeed.month = static_cast<model::u8>(d.month);
    ch->dateSeed.day = static_cast<model::u8>(d.day);
    return ch;
}

// ---- What a channel holds -------------------------------------------------------

// The epochs (one line each, every value exact) and frame counters of a channel.
struct Listing {
    std::vector<std::int64_t> times;  // ms since 1970-01-01 by the epoch's date
    std::vector<std::string> epochs;
    std::vector<std::string> counters;
    std::map<int, int> good;  // good frames by message number
};

std::string epochLine(const EpochRecord& e, std::int64_t t) {
    std::string s = "t=" + std::to_string(t) + " valid=" + std::to_string(e.time.valid) +
                    " sats=" + std::to_string(e.satCount) + " blob=";
    char buf[160];
    for (std::size_t i = 0; i < e.blobLength; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", e.blob[i]);
        s += buf;
    }
    for (const model::SatEntry& sat : e.satellites()) {
        std::snprintf(buf, sizeof buf, " [%d:%d f%d", sat.system, sat.prn, sat.gloFreq);
        s += buf;
        for (const model::SignalEntry& g : sat.signalSpan()) {
            std::snprintf(buf, sizeof buf, " %d/%d %a %a %a %a", g.slot, g.flags, g.code, g.phase, g.doppler,
                          static_cast<double>(g.snr));
            s += buf;
        }
        s += "]";
    }
    return s;
}

Listing listingOf(const ChannelRecord& ch) {
    Listing l;
    for (const EpochRecord& e : ch.epochs) {
        const std::int64_t t =
            testsupport::made::daysFromCivil(e.time.year, e.time.month, e.time.day) * kDayMs + e.time.msOfDay;
        l.times.push_back(t);
        l.epochs.push_back(epochLine(e, t));
    }
    for (const model::MsgCounterRtcm& c : ch.rtcmCounters) {
        l.counters.push_back(std::to_string(c.messageNumber) + " good " + std::to_string(c.good) + " bad " +
                             std::to_string(c.bad));
        if (c.good) l.good[c.messageNumber] = static_cast<int>(c.good);
    }
    return l;
}

void expectSame(const Listing& whole, const Listing& pieces, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(whole.counters, pieces.counters);
    EXPECT_EQ(whole.epochs.size(), pieces.epochs.size());
    const std::size_t n = std::min(whole.epochs.size(), pieces.epochs.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (whole.epochs[i] == pieces.epochs[i]) continue;
        ADD_FAILURE() << "epoch " << i << " of " << whole.epochs.size()
                      << " differs:\n  whole:  " << whole.epochs[i].substr(0, 200)
                      << "\n  pieces: " << pieces.epochs[i].substr(0, 200);
        return;
    }
}

// ---- Two ways in ----------------------------------------------------------------

Listing loadWhole(const Bytes& bytes, Day d = kLeapDay) {
    testsupport::TempDir dir;
    const std::filesystem::path path = dir.write("log.rtcm3", std::string(bytes.begin(), bytes.end()));
    auto ch = datedChannel(d);
    ch->fileSize = static_cast<model::i64>(bytes.size());
    EXPECT_TRUE(loadRtcmFile(*ch, path.string()));
    return listingOf(*ch);
}

// Piece sizes: one byte; 2 to 8; odd sizes around the longest frame (1029)
// and the kernel's input; block sizes; a random mix.
enum class Plan { kOneByte, kSmall, kOdd, kBlock, kMix };
constexpr Plan kPlans[] = {Plan::kOneByte, Plan::kSmall, Plan::kOdd, Plan::kBlock, Plan::kMix};
const char* planName(Plan p) {
    static const char* const names[] = {"one byte", "small", "odd", "block", "mix"};
    return names[static_cast<int>(p)];
}

std::size_t pieceSize(Plan plan, std::mt19937_64& draw, std::size_t k) {
    static constexpr std::size_t kOdd[] = {3, 7, 13, 61, 509, 1021, 1031, 1049};
    static constexpr std::size_t kBlocks[] = {1024, 1029, 1048, 4096, 16384, 65536};
    const auto in = [&draw](std::size_t lo, std::size_t hi) {
        return std::uniform_int_distribution<std::size_t>(lo, hi)(draw);
    };
    switch (plan) {
        case Plan::kOneByte: return 1;
        case Plan::kSmall: return in(2, 8);
        case Plan::kOdd: return kOdd[k % std::size(kOdd)];
        case Plan::kBlock: return kBlocks[k % std::size(kBlocks)];
        case Plan::kMix: break;
    }
    const std::size_t kind = in(0, 9);
    return kind < 3 ? in(1, 4) : kind < 7 ? in(5, 300) : in(301, 5000);
}

Listing feedInPieces(const Bytes& bytes, Plan plan, std::uint64_t seed, Day d = kLeapDay) {
    std::mt19937_64 draw(seed);
    auto ch = datedChannel(d);
    for (std::size_t at = 0, k = 0; at < bytes.size(); ++k) {
        const std::size_t n = std::min(pieceSize(plan, draw, k), bytes.size() - at);
        if (n == 1) onRtcmByte(*ch, bytes[at]);
        else onRtcmBlock(*ch, std::span<const std::uint8_t>(bytes.data() + at, n));
        at += n;
    }
    finishRtcmStream(*ch);
    finishTimeOnlyLoad(*ch);
    return listingOf(*ch);
}

// Every plan against the whole file; the whole file's good frames against
// those the bytes hold.
void expectOneList(const Bytes& bytes, std::uint64_t seed, const std::string& what, Day d = kLeapDay) {
    const Listing whole = loadWhole(bytes, d);
    for (const Plan plan : kPlans)
        expectSame(whole, feedInPieces(bytes, plan, seed, d),
                   what + ", " + planName(plan) + ", " + std::to_string(d.year) + ", seed " + std::to_string(seed));
}

// ---- The bytes' own frames ----------------------------------------------------------

// Frames by the RTCM 3 rule, read here: a 0xD3 with zero reserved bits whose
// CRC-24Q matches starts a frame and is passed over whole; any other byte
// alone.
std::vector<RtcmFrameAt> framesOf(std::span<const std::uint8_t> b) {
    std::vector<RtcmFrameAt> frames;
    for (std::size_t i = 0; i + 6 <= b.size();) {
        const std::size_t length = ((static_cast<std::size_t>(b[i + 1]) & 3u) << 8 | b[i + 2]) + 6;
        if (b[i] == 0xD3 && (b[i + 1] >> 2) == 0 && i + length <= b.size() &&
            testsupport::rtcmcopy::crc24q(&b[i], length - 3) ==
                static_cast<std::uint32_t>(testsupport::rtcmcopy::readBits(&b[i + length - 3], 0, 24))) {
            const int number = static_cast<int>(testsupport::rtcmcopy::readBits(&b[i], 24, 12));
            frames.push_back({i, length, number, testsupport::rtcmTimeKind(number)});
            i += length;
        } else {
            ++i;
        }
    }
    return frames;
}

std::map<int, int> countByNumber(const std::vector<RtcmFrameAt>& frames) {
    std::map<int, int> n;
    for (const RtcmFrameAt& f : frames) ++n[f.number];
    return n;
}

Bytes fileBytes(const std::filesystem::path& path) {
    const std::string s = testsupport::readAll(path);
    return Bytes(s.begin(), s.end());
}

std::vector<std::filesystem::path> captures() {
    std::vector<std::filesystem::path> files;
    if (const auto dir = testsupport::dataDir(); dir && std::filesystem::is_directory(*dir / "rtcm3"))
        for (const auto& entry : std::filesystem::directory_iterator(*dir / "rtcm3"))
            if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// SKARVELIN_RTCM_PIECES_SEED replays a printed seed.
std::uint64_t firstSeed() {
    const char* replay = std::getenv("SKARVELIN_RTCM_PIECES_SEED");
    return replay ? std::strtoull(replay, nullptr, 10) : std::random_device{}();
}

}  // namespace

// Every public capture, in every plan of pieces; its good frames are the
// frames its bytes hold.
TEST(RtcmPieces, CapturesGiveOneEpochListInAnyPieces) {
    const std::vector<std::filesystem::path> files = captures();
    if (files.empty()) GTEST_SKIP() << "no rtcm3 sample files (set SKARVELIN_TEST_DATA)";
    const std::uint64_t seed = firstSeed();
    for (const std::filesystem::path& file : files) {
        const Bytes bytes = fileBytes(file);
        for (const Day d : {kLeapDay, k2024}) expectOneList(bytes, seed, file.filename().string(), d);
        EXPECT_EQ(loadWhole(bytes).good, countByNumber(framesOf(bytes))) << file.filename();
    }
}

// Inputs the load fuzz target found: epochs, then a 1013 or ephemeris behind
// the last one that counts weeks more than the time of week tells.
TEST(RtcmPieces, FoundInputsGiveOneEpochListInAnyPieces) {
    const std::uint64_t seed = firstSeed();
    for (const char* name : {"trailing-ephemeris-weeks-1", "trailing-ephemeris-weeks-2"}) {
        const Bytes bytes = fileBytes(testsupport::sourceFile(std::string("fuzz/seeds/fuzz_rtcm3_load/") + name));
        ASSERT_FALSE(bytes.empty()) << name;
        expectOneList(bytes, seed, name);
        EXPECT_EQ(loadWhole(bytes).good, countByNumber(framesOf(bytes))) << name;
    }
}

// A log that pauses for three weeks and an hour, one GPS ephemeris before
// the pause and one only behind the last epoch: the epochs after the pause
// lie that long after their copies before it, in the file and in the stream.
TEST(RtcmPieces, EphemerisBehindTheLastEpochDatesAPauseOfWeeks) {
    SKARVELIN_DATA_FILE(path, "rtcm3/testglo.rtcm3");
    const Bytes capture = fileBytes(path);
    const std::vector<RtcmFrameAt> frames = framesOf(capture);
    // The observations (legacy GPS and GLONASS) of the capture's first 120
    // frames, and its first GPS ephemeris.
    Bytes observations, ephemeris;
    std::set<std::uint64_t> gpsTimes;
    for (std::size_t k = 0; k < std::min<std::size_t>(frames.size(), 120); ++k) {
        const RtcmFrameAt& f = frames[k];
        const Bytes frame(capture.begin() + static_cast<std::ptrdiff_t>(f.start),
                          capture.begin() + static_cast<std::ptrdiff_t>(f.start + f.length));
        if (f.kind == RtcmTimeKind::kGpsEphemeris && ephemeris.empty()) ephemeris = frame;
        if (f.kind != RtcmTimeKind::kWeekMs && f.kind != RtcmTimeKind::kGlonassDay) continue;
        observations.insert(observations.end(), frame.begin(), frame.end());
        if (f.kind == RtcmTimeKind::kWeekMs) gpsTimes.insert(testsupport::rtcmWeekMs(frame.data()));
    }
    ASSERT_FALSE(ephemeris.empty());
    ASSERT_GT(gpsTimes.size(), 3u);
    const std::uint64_t pause = 3 * kWeekMs + 3'600'000;
    const std::uint64_t shifts[] = {0, pause};
    const Bytes copies = testsupport::rtcmCopies(observations, shifts);
    const Bytes lateEphemeris = testsupport::rtcmCopies(ephemeris, std::span(shifts).subspan(1));
    Bytes log = ephemeris;
    log.insert(log.end(), copies.begin(), copies.end());
    log.insert(log.end(), lateEphemeris.begin(), lateEphemeris.end());

    const std::uint64_t seed = firstSeed();
    constexpr Day kCaptureDay{2009, 12, 18};  // GLONASS times join their GPS ones with that day's 15 s
    const Listing whole = loadWhole(log, kCaptureDay);
    const std::size_t n = gpsTimes.size();
    ASSERT_EQ(whole.times.size(), 2 * n);
    for (std::size_t k = 0; k < n; ++k)
        EXPECT_EQ(whole.times[n + k] - whole.times[k], static_cast<std::int64_t>(pause)) << "epoch " << k;
    for (const Plan plan : kPlans) expectSame(whole, feedInPieces(log, plan, seed, kCaptureDay), planName(plan));
}

// A frame start whose announced frame runs past the end of the bytes gets no
// verdict (its CRC cannot be checked) and hides no frame behind it: the
// frames after it are taken, at the end of a file as of a stream. Frame
// starts at each place, alone and beside others; the good frames are those
// the bytes hold, the bad ones the starts that got a verdict.
TEST(RtcmPieces, StartRunningPastTheEndHidesNoFrame) {
    // Header-only frames (1015-1017), 26 bytes each.
    const auto frame = [](int number, int k) {
        testsupport::BitWriter w;
        w.u(12, static_cast<std::uint64_t>(number)).u(12, 77).u(24, static_cast<std::uint64_t>(k));
        for (int i = 0; i < 16; ++i) w.u(8, static_cast<std::uint64_t>(k + i));
        return w.frame();
    };
    const std::string f1 = frame(1015, 1), f2 = frame(1016, 2), f3 = frame(1017, 3);
    const std::string longStart("\xD3\x03\xFF", 3);  // announces 1029 bytes
    const std::string shortStart("\xD3\x00\x05\x3F\x70\x01\x02\x03\x04\x05\x06", 11);  // 11 bytes, CRC wrong
    std::string many;  // more than the longest frame
    for (int k = 0; k < 50; ++k) many += frame(1016, 10 + k);
    struct Case {
        const char* what;
        std::string bytes;
        int bad;  // starts with a verdict
    };
    const Case cases[] = {
        {"long start first", longStart + f1 + f2 + f3, 0},
        {"long start ahead of the middle frame", f1 + longStart + f2 + f3, 0},
        {"long start ahead of the last frame", f1 + f2 + longStart + f3, 0},
        {"long start last", f1 + f2 + f3 + longStart, 0},
        {"long start alone", longStart, 0},
        {"two long starts", f1 + longStart + f2 + longStart + f3, 0},
        {"last frame cut", f1 + f2 + f3.substr(0, f3.size() - 2), 0},
        {"long start ahead of a cut last frame", f1 + longStart + f2 + f3.substr(0, 9), 0},
        {"short start ahead of the last frame", f1 + f2 + shortStart + f3, 1},
        {"short and long start ahead of the last frame", f1 + shortStart + longStart + f3, 1},
        {"long start with more than its length behind it", f1 + longStart + many + f3, 1},
    };
    const std::uint64_t seed = firstSeed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes(c.bytes.begin(), c.bytes.end());
        const Listing whole = loadWhole(bytes);
        EXPECT_EQ(whole.good, countByNumber(framesOf(bytes)));
        int bad = 0;
        for (const std::string& line : whole.counters) bad += std::stoi(line.substr(line.rfind(' ') + 1));
        EXPECT_EQ(bad, c.bad);
        for (const Plan plan : kPlans) expectSame(whole, feedInPieces(bytes, plan, seed), planName(plan));
    }
}

// Captures damaged at drawn places (bytes flipped, cut or inserted, false
// preambles announcing drawn lengths; anywhere, or at the first, a middle or
// the last byte of the first, a middle or the last frame), one to three
// times: fed in drawn pieces they give the epochs of the whole file, whose
// good frames are those the damaged bytes hold; the damage costs no frame
// of the original that it left whole.
TEST(RtcmPieces, DrawnDamageGivesOneEpochListInAnyPieces) {
    std::vector<Bytes> originals;
    for (const std::filesystem::path& file : captures()) {
        Bytes b = fileBytes(file);
        if (b.size() > 24'000) b.resize(24'000);  // the start of the larger captures
        originals.push_back(std::move(b));
    }
    if (originals.empty()) GTEST_SKIP() << "no rtcm3 sample files (set SKARVELIN_TEST_DATA)";
    const std::uint64_t first = firstSeed();
    for (std::uint64_t n = 0; n < 60; ++n) {
        const std::uint64_t seed = first + n;
        SCOPED_TRACE("seed " + std::to_string(seed) + " (SKARVELIN_RTCM_PIECES_SEED replays it)");
        std::mt19937_64 draw(seed);
        const auto in = [&draw](std::size_t lo, std::size_t hi) {
            return std::uniform_int_distribution<std::size_t>(lo, hi)(draw);
        };
        const Bytes& original = originals[in(0, originals.size() - 1)];
        const std::vector<RtcmFrameAt> frames = framesOf(original);
        // Damage from the back, so that the places drawn in the original stay
        // where they were; `touched` marks the original bytes it changed.
        std::vector<bool> touched(original.size() + 1, false);
        std::set<std::size_t, std::greater<>> places;
        const std::size_t count = in(1, 3);
        while (places.size() < count) {
            std::size_t at = in(0, original.size() - 1);
            if (!frames.empty() && in(0, 1) == 0) {
                const std::size_t which[] = {0, frames.size() / 2, frames.size() - 1};
                const RtcmFrameAt& f = frames[which[in(0, 2)]];
                const std::size_t inside[] = {f.start, f.start + f.length / 2, f.start + f.length - 1};
                at = inside[in(0, 2)];
            }
            places.insert(at);
        }
        Bytes damaged = original;
        std::string what;
        std::size_t limit = original.size();  // the place damaged before, behind this one
        for (const std::size_t at : places) {
            const auto it = damaged.begin() + static_cast<std::ptrdiff_t>(at);
            switch (in(0, 3)) {
                case 0:  // flip
                    *it = static_cast<std::uint8_t>(*it ^ in(1, 255));
                    touched[at] = true;
                    what += " flip@" + std::to_string(at);
                    break;
                case 1: {  // cut
                    const std::size_t cut = std::min(in(1, 40), limit - at);
                    damaged.erase(it, it + static_cast<std::ptrdiff_t>(cut));
                    for (std::size_t k = at; k < at + cut; ++k) touched[k] = true;
                    what += " cut" + std::to_string(cut) + "@" + std::to_string(at);
                    break;
                }
                case 2: {  // inserted bytes
                    Bytes extra(in(1, 40));
                    for (std::uint8_t& b : extra) b = static_cast<std::uint8_t>(in(0, 255));
                    damaged.insert(it, extra.begin(), extra.end());
                    touched[at] = true;  // the frame it lands in is split
                    what += " insert" + std::to_string(extra.size()) + "@" + std::to_string(at);
                    break;
                }
                default: {  // a false preamble of a drawn length
                    const std::size_t length = in(0, 1023);
                    const std::uint8_t header[] = {0xD3, static_cast<std::uint8_t>(length >> 8),
                                                   static_cast<std::uint8_t>(length & 0xFF)};
                    damaged.insert(it, std::begin(header), std::end(header));
                    touched[at] = true;
                    what += " preamble" + std::to_string(length) + "@" + std::to_string(at);
                    break;
                }
            }
            limit = at;
        }
        SCOPED_TRACE("damage" + what);
        const Listing whole = loadWhole(damaged);
        const Plan plan = kPlans[in(0, std::size(kPlans) - 1)];
        expectSame(whole, feedInPieces(damaged, plan, seed), planName(plan));
        const std::vector<RtcmFrameAt> found = framesOf(damaged);
        EXPECT_EQ(whole.good, countByNumber(found));
        // Frames of the original whose bytes the damage left alone.
        std::size_t kept = 0;
        for (const RtcmFrameAt& f : frames)
            kept += std::none_of(touched.begin() + static_cast<std::ptrdiff_t>(f.start),
                                 touched.begin() + static_cast<std::ptrdiff_t>(f.start + f.length),
                                 [](bool t) { return t; })
                        ? 1
                        : 0;
        EXPECT_GE(found.size(), kept);
        if (::testing::Test::HasFailure()) {
            std::printf("failing seed %llu\n", static_cast<unsigned long long>(seed));
            return;
        }
    }
}
