#include "decoders/rtcm3/rtcm3_conversion.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "decoders/rtcm3/rtcm3_dating.h"
#include "decoders/stream/channel_steps.h"
#include "model/data_type_ids.h"
#include "model/message_blob.h"
#include "model/sat_catalog.h"
#include "model/signal_catalog.h"
#include "model/workspace.h"
#include "support/bit_writer.h"
#include "support/test_data.h"

using namespace decoders;
using model::ChannelRecord;
using model::EpochRecord;
using model::SatEntry;
using model::SignalEntry;
using testsupport::BitWriter;
namespace DataType = model::DataType;
namespace SignalFlags = model::SignalFlags;

namespace {

constexpr double kC = 299792458.0;
constexpr double kLightMs = kC / 1000.0;
constexpr std::uint32_t kDayMs = 86400000;

// ---- Frames ---------------------------------------------------------------

// An MSM message in which every satellite carries every signal; all cells
// share the fine values.
struct Msm {
    int number = 1077;
    std::uint32_t epoch = 0;   // the 30-bit field as transmitted
    std::vector<int> sats{5};  // satellite-mask positions
    std::vector<int> sigs{2};  // signal-mask positions
    std::vector<int> ext{};    // MSM5/7 extended information per satellite (default 14: none)
    int intMs = 70;            // rough range, whole ms
    int roughRate = -362;      // m/s
    std::int64_t finePr = 0;
    std::int64_t finePhase = 0;
    std::int64_t fineRate = 0;
    int cnr = 40;       // dB-Hz
    int multiple = 0;   // multiple-message bit: more of the epoch follows
};

std::string msmFrame(const Msm& m) {
    const int type = m.number % 10;
    const std::size_t nSat = m.sats.size(), nSig = m.sigs.size(), nCell = nSat * nSig;
    BitWriter w;
    w.u(12, static_cast<unsigned>(m.number))
        .u(12, 1)
        .u(30, m.epoch)
        .u(1, static_cast<unsigned>(m.multiple))
        .u(3, 0)
        .u(7, 0)
        .u(2, 0)
        .u(2, 0)
        .u(1, 0)
        .u(3, 0);
    std::uint64_t satMask = 0;
    for (int s : m.sats) satMask |= std::uint64_t{1} << (64 - s);
    std::uint32_t sigMask = 0;
    for (int g : m.sigs) sigMask |= std::uint32_t{1} << (32 - g);
    w.u(64, satMask).u(32, sigMask);
    for (std::size_t i = 0; i < nCell; ++i) w.u(1, 1);
    const auto eachSat = [&](auto f) {
        for (std::size_t i = 0; i < nSat; ++i) f(i);
    };
    const auto eachCell = [&](auto f) {
        for (std::size_t i = 0; i < nCell; ++i) f();
    };
    if (type >= 4) eachSat([&](std::size_t) { w.u(8, static_cast<unsigned>(m.intMs)); });
    if (type == 5 || type == 7)
        eachSat([&](std::size_t i) { w.u(4, i < m.ext.size() ? static_cast<unsigned>(m.ext[i]) : 14u); });
    eachSat([&](std::size_t) { w.u(10, 0); });
    if (type == 5 || type == 7) eachSat([&](std::size_t) { w.s(14, m.roughRate); });
    if (type <= 5) {
        if (type != 2) eachCell([&] { w.s(15, m.finePr); });
        if (type >= 2) {
            eachCell([&] { w.s(22, m.finePhase); });
            eachCell([&] { w.u(4, 0); });
            eachCell([&] { w.u(1, 0); });
        }
        if (type >= 4) eachCell([&] { w.u(6, static_cast<unsigned>(m.cnr)); });
        if (type == 5) eachCell([&] { w.s(15, m.fineRate); });
    } else {
        eachCell([&] { w.s(20, m.finePr); });
        eachCell([&] { w.s(24, m.finePhase); });
        eachCell([&] { w.u(10, 0); });
        eachCell([&] { w.u(1, 0); });
        eachCell([&] { w.u(10, static_cast<unsigned>(m.cnr * 16)); });
        if (type == 7) eachCell([&] { w.s(15, m.fineRate); });
    }
    return w.frame();
}

// One satellite of a legacy message (raw field values).
struct LegacySat {
    int satId = 3;
    int l1CodeP = 0;
    int freq = 7;              // GLONASS: channel + 7
    std::uint32_t pr = 50000;  // 0.02 m
    std::int32_t l1Phase = 0;  // 0.0005 m
    int ambiguity = 0;
    int l1Cnr = 180;  // 0.25 dB-Hz
    int l2Code = 0;
    std::int32_t prDiff = 0;   // 0.02 m
    std::int32_t l2Phase = 0;  // 0.0005 m
    int l2Cnr = 160;
};

std::string legacyFrame(int number, std::uint32_t epoch, const std::vector<LegacySat>& sats) {
    const bool glonass = number >= 1009;
    const int type = glonass ? number - 1008 : number - 1000;
    BitWriter w;
    w.u(12, static_cast<unsigned>(number)).u(12, 1).u(glonass ? 27 : 30, epoch).u(1, 0);
    w.u(5, sats.size()).u(1, 0).u(3, 0);
    for (const LegacySat& s : sats) {
        w.u(6, static_cast<unsigned>(s.satId)).u(1, static_cast<unsigned>(s.l1CodeP));
        if (glonass) w.u(5, static_cast<unsigned>(s.freq));
        w.u(glonass ? 25 : 24, s.pr).s(20, s.l1Phase).u(7, 0);
        if (type == 2 || type == 4)
            w.u(glonass ? 7 : 8, static_cast<unsigned>(s.ambiguity)).u(8, static_cast<unsigned>(s.l1Cnr));
        if (type >= 3) {
            w.u(2, static_cast<unsigned>(s.l2Code)).s(14, s.prDiff).s(20, s.l2Phase).u(7, 0);
            if (type == 4) w.u(8, static_cast<unsigned>(s.l2Cnr));
        }
    }
    return w.frame();
}

// Station ARP message 1005 (coordinates in 0.1 mm).
std::string frame1005(std::int64_t x, std::int64_t y, std::int64_t z, int station = 2003) {
    BitWriter w;
    w.u(12, 1005).u(12, static_cast<unsigned>(station)).u(6, 0).u(1, 1).u(1, 0).u(1, 0).u(1, 1);
    w.s(38, x).u(1, 0).u(1, 0).s(38, y).u(2, 2).s(38, z);
    return w.frame();
}

std::string frame1033(const std::string& antenna, const std::string& receiver) {
    BitWriter w;
    w.u(12, 1033).u(12, 7).u(8, antenna.size()).chars(antenna).u(8, 0).u(8, 0);
    w.u(8, receiver.size()).chars(receiver).u(8, 0).u(8, 0);
    return w.frame();
}

// ---- Feeding ----------------------------------------------------------------

// A channel dated as an input behind an input 0 of that date (undated when
// the year is 0), without gap epochs.
std::unique_ptr<ChannelRecord> seededChannel(int year, int month = 1, int day = 1) {
    auto ch = std::make_unique<ChannelRecord>();
    ch->noGapFilling = 1;
    ch->dateSeed.year = static_cast<model::u16>(year);
    ch->dateSeed.month = static_cast<model::u8>(month);
    ch->dateSeed.day = static_cast<model::u8>(day);
    return ch;
}

int feedBytes(ChannelRecord& ch, const std::string& bytes) {
    int good = 0;
    for (char c : bytes) good += onRtcmByte(ch, static_cast<model::u8>(c));
    return good;
}

// What loadRtcmFile does after the last byte.
void finish(ChannelRecord& ch) {
    finishRtcmStream(ch);
    finishTimeOnlyLoad(ch);
}

const SatEntry* sat(const EpochRecord& e, int system, int prn) {
    return model::findSatEntry(e.satellites(), system, prn);
}
const SignalEntry* signal(const EpochRecord& e, int system, int prn, int slot) {
    return model::findSignalEntry(sat(e, system, prn), slot);
}

std::vector<model::u8> blobKinds(const EpochRecord& e) {
    std::vector<model::u8> kinds;
    model::BlobCursor cursor(e.blobBytes(), &rtcmBlobRecordSize);
    while (const auto item = cursor.next()) kinds.push_back(item->kind);
    EXPECT_EQ(cursor.status(), model::BlobCursor::Status::kEnd);
    return kinds;
}

}  // namespace

// ---- Built frames -------------------------------------------------------------

// The satellites, signals and flags that built messages leave in the epoch
// of their time; a second time behind them closes that epoch.
TEST(RtcmConversion, BuiltMessagesIntoOneEpoch) {
    const double gpsL1 = kC / 1575.42e6;
    struct Case {
        const char* what;
        std::vector<std::string> frames;
        int year;  // date seed (0 undated)
        std::function<void(const ChannelRecord&, const EpochRecord&)> check;
    };
    const std::uint32_t t0 = 18000;  // 00:00:18 of the week's first day
    // GLONASS epoch field: day of week 0, Moscow time of day.
    const auto glo = [](std::uint32_t tod) { return tod; };
    const std::vector<Case> cases = {
        {"GLONASS 03:00:00 Moscow and GPS 00:00:18 of a 2024 date",
         {msmFrame({.number = 1087, .epoch = glo(10800000), .sats = {1}, .sigs = {2}}),
          msmFrame({.number = 1077, .epoch = t0})},
         2024,
         [](const ChannelRecord&, const EpochRecord& e) {
             EXPECT_EQ(e.time.msOfDay, 18000);
             EXPECT_NE(sat(e, model::kSysGlonass, 1), nullptr);
             EXPECT_NE(sat(e, model::kSysGps, 5), nullptr);
         }},
        {"GLONASS 03:00:00 Moscow is 00:00:17 GPS in 2016",
         {msmFrame({.number = 1087, .epoch = glo(10800000), .sats = {1}, .sigs = {2}}),
          msmFrame({.number = 1077, .epoch = 17000})},
         2016,
         [](const ChannelRecord&, const EpochRecord& e) {
             EXPECT_EQ(e.time.msOfDay, 17000);
             EXPECT_EQ(e.satCount, 2);
         }},
        {"QZSS satellite 1 is 193, SBAS 3 is 122",
         {msmFrame({.number = 1117, .epoch = t0, .sats = {1}, .sigs = {2}}),
          msmFrame({.number = 1107, .epoch = t0, .sats = {3}, .sigs = {2}})},
         2024,
         [](const ChannelRecord&, const EpochRecord& e) {
             EXPECT_NE(sat(e, model::kSysQzss, 193), nullptr);
             EXPECT_NE(sat(e, model::kSysSbas, 122), nullptr);
             EXPECT_EQ(e.satCount, 2);
         }},
        {"QZSS mask positions 63 and 64 give numbers beyond one byte",
         {msmFrame({.number = 1117, .epoch = t0, .sats = {62, 63, 64}, .sigs = {2}})},
         2024,
         [](const ChannelRecord&, const EpochRecord& e) {
             ASSERT_EQ(e.satCount, 1);
             EXPECT_EQ(e.satellites()[0].prn, 254);
         }},
        {"legacy GPS row of SBAS 120 is skipped",
         {legacyFrame(1001, t0, {{.satId = 40}, {.satId = 7}})},
         2024,
         [](const ChannelRecord&, const EpochRecord& e) {
             ASSERT_EQ(e.satCount, 1);
             EXPECT_EQ(e.satellites()[0].prn, 7);
         }},
        {"1004 with ambiguity 70 and 1000 m; L2 adds the difference",
         {legacyFrame(1004, t0, {{.satId = 3, .pr = 50000, .ambiguity = 70, .prDiff = 100}})},
         2024,
         [](const ChannelRecord&, const EpochRecord& e) {
             const SignalEntry* l1 = signal(e, model::kSysGps, 3, 1);
             const SignalEntry* l2 = signal(e, model::kSysGps, 3, 18);
             ASSERT_NE(l1, nullptr);
             ASSERT_NE(l2, nullptr);
             EXPECT_NEAR(l1->code, 70 * 299792.458 + 1000.0, 1e-6);
             EXPECT_NEAR(l2->code, 70 * 299792.458 + 1000.0 + 2.0, 1e-6);
             EXPECT_NEAR(l1->phase * (kC / 1575.42e6), l1->code, 1e-6);
             EXPECT_FLOAT_EQ(l1->snr, 45.0f);
             EXPECT_FLOAT_EQ(l2->snr, 40.0f);
             EXPECT_EQ(l1->flags, SignalFlags::kCode | SignalFlags::kPhase | SignalFlags::kSnr);
         }},
        {"1004 P-code indicators and invalid L1 phase",
         {legacyFrame(1004, t0, {{.satId = 3, .l1CodeP = 1, .l1Phase = -524288, .l2Code = 1, .prDiff = -8192}})},
         2024,
         [](const ChannelRecord&, const EpochRecord& e) {
             const SignalEntry* l1 = signal(e, model::kSysGps, 3, 6);   // 1W
             const SignalEntry* l2 = signal(e, model::kSysGps, 3, 23);  // 2W
             ASSERT_NE(l1, nullptr);
             ASSERT_NE(l2, nullptr);
             EXPECT_EQ(l1->flags, SignalFlags::kCode | SignalFlags::kSnr);
             EXPECT_EQ(l2->flags, SignalFlags::kPhase | SignalFlags::kSnr);
         }},
        {"MSM6: code, phase and SNR, no Doppler",
         {msmFrame({.number = 1076, .epoch = t0})},
         2024,
         [&](const ChannelRecord&, const EpochRecord& e) {
             const SignalEntry* s = signal(e, model::kSysGps, 5, 1);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->flags, SignalFlags::kCode | SignalFlags::kPhase | SignalFlags::kSnr);
             EXPECT_NEAR(s->code, 70 * kLightMs, 1e-6);
             EXPECT_NEAR(s->phase, 70 * kLightMs / gpsL1, 1e-6);
             EXPECT_FLOAT_EQ(s->snr, 40.0f);
         }},
        {"MSM5: all four, Doppler positive for a shrinking range",
         {msmFrame({.number = 1075, .epoch = t0})},
         2024,
         [&](const ChannelRecord& ch, const EpochRecord& e) {
             const SignalEntry* s = signal(e, model::kSysGps, 5, 1);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->flags, SignalFlags::kCode | SignalFlags::kPhase | SignalFlags::kSnr | SignalFlags::kDoppler);
             EXPECT_NEAR(s->doppler, 362.0 / gpsL1, 1e-6);
             EXPECT_TRUE(ch.dataTypePresent(DataType::kDoppler));
             EXPECT_TRUE(ch.dataTypePresent(DataType::kSnr));
         }},
        {"MSM5 invalid fine values give no flags",
         {msmFrame(
             {.number = 1075, .epoch = t0, .finePr = -16384, .finePhase = -2097152, .fineRate = -16384, .cnr = 0})},
         2024,
         [](const ChannelRecord& ch, const EpochRecord& e) {
             ASSERT_NE(sat(e, model::kSysGps, 5), nullptr);
             EXPECT_EQ(sat(e, model::kSysGps, 5)->signalCount, 0);
             EXPECT_FALSE(ch.dataTypePresent(DataType::kCode));
             EXPECT_FALSE(ch.dataTypePresent(DataType::kPhase));
             EXPECT_FALSE(ch.dataTypePresent(DataType::kDoppler));
         }},
        {"MSM7 invalid extended values give no flags",
         {msmFrame({.number = 1077, .epoch = t0, .finePr = -524288, .finePhase = -8388608, .fineRate = -16384})},
         2024,
         [](const ChannelRecord&, const EpochRecord& e) {
             const SignalEntry* s = signal(e, model::kSysGps, 5, 1);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->flags, SignalFlags::kSnr);
         }},
        {"GLONASS slot 28 by MSM4: no wavelength, so no phase",
         {msmFrame({.number = 1084, .epoch = glo(10800000), .sats = {28}, .sigs = {2}})},
         2024,
         [](const ChannelRecord&, const EpochRecord& e) {
             const SatEntry* s = sat(e, model::kSysGlonass, 28);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->gloFreq, model::kGloFreqUnknown);
             const SignalEntry* g = signal(e, model::kSysGlonass, 28, 1);
             ASSERT_NE(g, nullptr);
             EXPECT_EQ(g->flags & (SignalFlags::kPhase | SignalFlags::kDoppler), 0);
             EXPECT_TRUE(g->flags & SignalFlags::kCode);
         }},
        {"GLONASS MSM7 carries the frequency number; MSM7 slot 28 gets phase and Doppler",
         {msmFrame({.number = 1087, .epoch = glo(10800000), .sats = {1, 28}, .sigs = {2}, .ext = {0, 10}})},
         2024,
         [](const ChannelRecord&, const EpochRecord& e) {
             ASSERT_NE(sat(e, model::kSysGlonass, 1), nullptr);
             EXPECT_EQ(sat(e, model::kSysGlonass, 1)->gloFreq, -7);  // the table says 1
             const SignalEntry* g = signal(e, model::kSysGlonass, 28, 1);
             ASSERT_NE(g, nullptr);
             EXPECT_EQ(sat(e, model::kSysGlonass, 28)->gloFreq, 3);
             EXPECT_NEAR(g->phase, 70 * kLightMs / (kC / (1602e6 + 3 * 562500.0)), 1e-6);
             EXPECT_TRUE(g->flags & SignalFlags::kDoppler);
         }},
        {"MSM7 then MSM3 of one time: SNR and Doppler stay present",
         {msmFrame({.number = 1077, .epoch = t0}), msmFrame({.number = 1093, .epoch = t0, .sats = {4}, .sigs = {2}})},
         2024,
         [](const ChannelRecord& ch, const EpochRecord& e) {
             EXPECT_EQ(e.satCount, 2);
             EXPECT_TRUE(ch.dataTypePresent(DataType::kSnr));
             EXPECT_TRUE(ch.dataTypePresent(DataType::kDoppler));
             EXPECT_EQ(signal(e, model::kSysGalileo, 4, 1)->flags, SignalFlags::kCode | SignalFlags::kPhase);
         }},
        {"one entry per satellite: MSM first, legacy adds the slots it lacks",
         {legacyFrame(1004, t0, {{.satId = 5, .pr = 50000, .ambiguity = 70}}), msmFrame({.number = 1076, .epoch = t0}),
          msmFrame({.number = 1077, .epoch = t0, .sigs = {2, 10}}), legacyFrame(1003, t0, {{.satId = 5}})},
         2024,
         [](const ChannelRecord&, const EpochRecord& e) {
             ASSERT_EQ(e.satCount, 1);
             const SatEntry& s = e.satellites()[0];
             ASSERT_EQ(s.signalCount, 3);
             EXPECT_EQ(s.signals[0].slot, 1);   // MSM6
             EXPECT_EQ(s.signals[1].slot, 23);  // 2W of the MSM7
             EXPECT_EQ(s.signals[2].slot, 18);  // 2C of the 1004
             EXPECT_NEAR(s.signals[0].code, 70 * kLightMs, 1e-6);
             EXPECT_EQ(e.satsTracked[model::kSysGps], 1);
         }},
        {"1077 whose only signal is L2CL (RTCM 10403 ID 16): the satellite keeps its L2 values",
         {msmFrame({.number = 1077, .epoch = t0, .sats = {5, 12}, .sigs = {16}})},
         2024,
         [](const ChannelRecord&, const EpochRecord& e) {
             ASSERT_EQ(e.satCount, 2);
             const SignalEntry* l2 = signal(e, model::kSysGps, 12, 21);  // 2L
             ASSERT_NE(l2, nullptr);
             EXPECT_EQ(sat(e, model::kSysGps, 12)->signalCount, 1);
             EXPECT_EQ(signal(e, model::kSysGps, 12, 1), nullptr);  // no L1 C/A value, as in RINEX
             EXPECT_NEAR(l2->code, 70 * kLightMs, 1e-6);
             EXPECT_NEAR(l2->phase, 70 * kLightMs / (kC / 1227.6e6), 1e-6);
             EXPECT_FLOAT_EQ(l2->snr, 40.0f);
             EXPECT_TRUE(l2->flags & SignalFlags::kDoppler);
         }},
        {"Galileo satellite tracked on E5a Q (ID 23) alone",
         {msmFrame({.number = 1094, .epoch = t0, .sats = {3}, .sigs = {23}})},
         2024,
         [](const ChannelRecord&, const EpochRecord& e) {
             const SignalEntry* e5 = signal(e, model::kSysGalileo, 3, 38);  // 5Q
             ASSERT_NE(e5, nullptr);
             EXPECT_NEAR(e5->phase, 70 * kLightMs / (kC / 1176.45e6), 1e-6);
         }},
        {"legacy GLONASS 1012: frequency from the message, L1 and L2 phases",
         {legacyFrame(1012, 10800000, {{.satId = 9, .freq = 2, .pr = 50000, .ambiguity = 35, .l2Code = 1}})},
         2024,
         [](const ChannelRecord&, const EpochRecord& e) {
             const SatEntry* s = sat(e, model::kSysGlonass, 9);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->gloFreq, -5);
             const SignalEntry* l1 = signal(e, model::kSysGlonass, 9, 1);
             const SignalEntry* l2 = signal(e, model::kSysGlonass, 9, 22);
             ASSERT_NE(l1, nullptr);
             ASSERT_NE(l2, nullptr);
             EXPECT_NEAR(l1->code, 35 * 599584.916 + 1000.0, 1e-6);
             EXPECT_NEAR(l1->phase, l1->code / (kC / (1602e6 - 5 * 562500.0)), 1e-6);
             EXPECT_NEAR(l2->phase, l1->code / (kC / (1246e6 - 5 * 437500.0)), 1e-6);
             EXPECT_EQ(e.time.msOfDay, 18000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ch = seededChannel(c.year);
        std::string bytes;
        for (const std::string& f : c.frames) bytes += f;
        EXPECT_EQ(feedBytes(*ch, bytes), static_cast<int>(c.frames.size()));
        EXPECT_TRUE(ch->epochs.empty());  // the time is still open
        finish(*ch);
        ASSERT_EQ(ch->epochs.size(), 1u);
        const EpochRecord& e = ch->epochs[0];
        EXPECT_EQ(e.time.valid, 1);
        EXPECT_EQ(e.positionType, model::PositionType::kNone);
        c.check(*ch, e);
    }
}

// More than 255 satellites in one time: the epoch keeps 255 entries.
TEST(RtcmConversion, EpochKeepsAtMost255Satellites) {
    std::vector<int> many;
    for (int s = 1; s <= 64; ++s) many.push_back(s);
    std::string bytes;
    // BeiDou time is 14 s behind GPS time.
    for (int n : {1074, 1094, 1104, 1114, 1124})
        bytes += msmFrame({.number = n, .epoch = n == 1124 ? 4000u : 18000u, .sats = many, .sigs = {2}});
    auto ch = seededChannel(2024);
    feedBytes(*ch, bytes);
    finish(*ch);
    ASSERT_EQ(ch->epochs.size(), 1u);
    // GPS, Galileo, SBAS 64 each; QZSS 62 (63 and 64 are past one byte); BeiDou the rest.
    EXPECT_EQ(ch->epochs[0].satCount, 255);
    EXPECT_EQ(ch->epochs[0].satsTracked[model::kSysQzss], 62);
    EXPECT_EQ(ch->epochs[0].satsTracked[model::kSysBeidou], 255 - 64 * 3 - 62);
}

// A new time closes the epoch of both kinds together; the file's last time
// becomes an epoch too.
TEST(RtcmConversion, LegacyAndMsmOfOneTimeShareTheEpoch) {
    std::string bytes;
    for (std::uint32_t t : {18000u, 19000u, 20000u}) {
        bytes += legacyFrame(1004, t, {{.satId = 3}, {.satId = 8}});
        bytes += msmFrame({.number = 1097, .epoch = t, .sats = {2, 11}, .sigs = {2}});
        bytes += legacyFrame(1012, 10800000 + t - 18000, {{.satId = 1, .freq = 8}});
    }
    auto ch = seededChannel(2024);
    feedBytes(*ch, bytes);
    EXPECT_EQ(ch->epochs.size(), 2u);
    finish(*ch);
    ASSERT_EQ(ch->epochs.size(), 3u);
    for (const EpochRecord& e : ch->epochs) {
        EXPECT_EQ(e.satCount, 5);
        EXPECT_EQ(e.satsTracked[model::kSysGps], 2);
        EXPECT_EQ(e.satsTracked[model::kSysGalileo], 2);
        EXPECT_EQ(e.satsTracked[model::kSysGlonass], 1);
        EXPECT_EQ(e.time.year, 2024);
    }
    EXPECT_EQ(ch->epochs[2].time.msOfDay, 20000);
    EXPECT_EQ(ch->jumpBackEpochs, 0);
}

// Station messages: histories, seen flags and the blob of the next epoch.
TEST(RtcmConversion, StationMessages) {
    const std::int64_t x = 11141045999, y = -48507297108, z = 39755214643;
    // Station messages wait for the epoch that closes after them.
    std::string bytes = frame1005(x, y, z) + frame1005(x, y, z) + msmFrame({.epoch = 1000}) + msmFrame({.epoch = 2000});
    bytes += frame1005(x, y, z + 20) + frame1033("ANT A", "RX A") + frame1033("ANT B", "RX B");
    bytes += msmFrame({.epoch = 3000}) + msmFrame({.epoch = 4000});
    auto ch = seededChannel(2024);
    feedBytes(*ch, bytes);
    finish(*ch);
    ASSERT_EQ(ch->epochs.size(), 4u);

    const model::StationInfo& st = ch->station;
    EXPECT_EQ(st.stationId, 7);  // of the 1033
    EXPECT_EQ(st.stationIdHistory, (std::vector<model::i16>{2003, 7}));
    ASSERT_EQ(st.arpHistory.size(), 2u);  // the repeat adds nothing, 2 mm in Z adds one
    EXPECT_NEAR(st.arpHistory[1][2], 3975521.4663, 1e-6);
    EXPECT_EQ(st.seen[model::StationInfo::kSeen1005], 1);
    EXPECT_EQ(st.seen[model::StationInfo::kSeen1033], 1);
    EXPECT_EQ(st.stationFlags[0], 1);  // reference station
    EXPECT_EQ(st.stationFlags[2], 2);  // quarter-cycle indicator 10
    EXPECT_EQ(model::fixedText(st.descriptors[0]), "ANT B");
    EXPECT_EQ(model::fixedText(st.descriptors[2]), "RX B");

    EXPECT_EQ(blobKinds(ch->epochs[0]), std::vector<model::u8>{0});
    EXPECT_EQ(blobKinds(ch->epochs[1]), (std::vector<model::u8>{0, 7}));
    EXPECT_TRUE(blobKinds(ch->epochs[2]).empty());
    EXPECT_TRUE(blobKinds(ch->epochs[3]).empty());
    // The 1005 record: payload length, number, station, position.
    const auto item = model::findBlobItem(ch->epochs[1].blobBytes(), 0, &rtcmBlobRecordSize);
    ASSERT_TRUE(item);
    model::u16 len = 0, number = 0, station = 0;
    double rz = 0;
    std::memcpy(&len, item->record.data(), 2);
    std::memcpy(&number, item->record.data() + 2, 2);
    std::memcpy(&station, item->record.data() + 4, 2);
    std::memcpy(&rz, item->record.data() + 24, 8);
    EXPECT_EQ(len, 19);
    EXPECT_EQ(number, 1005);
    EXPECT_EQ(station, 2003);
    EXPECT_NEAR(rz, 3975521.4663, 1e-6);
    const auto rx = model::findBlobItem(ch->epochs[1].blobBytes(), 7, &rtcmBlobRecordSize);
    ASSERT_TRUE(rx);
    EXPECT_EQ(rx->record[4], 5);  // "ANT B"
    EXPECT_EQ(rx->record[7], 4);  // "RX B"
    EXPECT_TRUE(ch->dataTypePresent(DataType::kRtcm3Messages));
    EXPECT_TRUE(ch->dataTypePresent(DataType::kRtcm1033));
    EXPECT_FALSE(ch->dataTypePresent(DataType::kRtcm1006));
}

// Frames are counted per number in order of first appearance; a bad CRC
// counts one bad frame and gives nothing else.
TEST(RtcmConversion, CountsFramesAndIgnoresBadOnes) {
    std::string bad = msmFrame({.epoch = 1000});
    bad[10] = static_cast<char>(bad[10] ^ 0x01);
    const std::string bytes =
        frame1005(1, 2, 3) + bad + msmFrame({.number = 1087, .epoch = 1000, .sats = {1}}) + frame1005(1, 2, 3);
    auto ch = seededChannel(2024);
    EXPECT_EQ(feedBytes(*ch, bytes), 3);
    finish(*ch);
    ASSERT_EQ(ch->rtcmCounters.size(), 3u);
    EXPECT_EQ(ch->rtcmCounters[0].messageNumber, 1005);
    EXPECT_EQ(ch->rtcmCounters[0].good, 2u);
    EXPECT_EQ(ch->rtcmCounters[1].messageNumber, 1077);
    EXPECT_EQ(ch->rtcmCounters[1].good, 0u);
    EXPECT_EQ(ch->rtcmCounters[1].bad, 1u);
    EXPECT_EQ(ch->rtcmCounters[2].messageNumber, 1087);
    ASSERT_EQ(ch->epochs.size(), 1u);
    EXPECT_EQ(sat(ch->epochs[0], model::kSysGps, 5), nullptr);
}

// ---- Real captures ---------------------------------------------------------------

namespace {

// Loads a capture as input 1 behind an input 0 dated `year`-`month`-`day`.
std::unique_ptr<model::Workspace> loadCapture(const std::filesystem::path& path, int year, int month, int day) {
    auto ws = std::make_unique<model::Workspace>();
    model::setFixedTextTruncated(ws->job.inputs[1].path, path.string());
    ws->job.inputCount = 2;
    ws->job.syncLess = 1;
    ws->channels[0].firstEpochTime.year = static_cast<model::u16>(year);
    ws->channels[0].firstEpochTime.month = static_cast<model::u8>(month);
    ws->channels[0].firstEpochTime.day = static_cast<model::u8>(day);
    EXPECT_EQ(loadInputFile(*ws, 1, model::SourceType::kRtcm3), model::ProcessingStatus::kOk);
    return ws;
}

struct Counts {
    int good = 0, bad = 0;
};
Counts totals(const ChannelRecord& ch) {
    Counts c;
    for (const model::MsgCounterRtcm& m : ch.rtcmCounters) {
        c.good += static_cast<int>(m.good);
        c.bad += static_cast<int>(m.bad);
    }
    return c;
}

void expectBlobsWalk(const ChannelRecord& ch) {
    for (const EpochRecord& e : ch.epochs) {
        model::BlobCursor cursor(e.blobBytes(), &rtcmBlobRecordSize);
        std::size_t walked = 0;
        while (const auto item = cursor.next()) walked += 1 + item->record.size();
        EXPECT_EQ(cursor.status(), model::BlobCursor::Status::kEnd);
        EXPECT_EQ(walked, e.blobLength);
    }
}

std::map<int, int> perSystem(const EpochRecord& e) {
    std::map<int, int> n;
    for (const SatEntry& s : e.satellites()) ++n[s.system];
    return n;
}

}  // namespace

TEST(RtcmConversion, TestgloCapture) {
    SKARVELIN_DATA_FILE(path, "rtcm3/testglo.rtcm3");
    auto ws = loadCapture(path, 2009, 12, 18);
    const ChannelRecord& ch = ws->channels[1];
    EXPECT_EQ(ch.sourceType, model::SourceType::kRtcm3);
    EXPECT_EQ(totals(ch).good, 429);
    EXPECT_EQ(totals(ch).bad, 0);
    ASSERT_EQ(ch.epochs.size(), 186u);
    EXPECT_EQ(ch.jumpBackEpochs, 0);
    EXPECT_EQ(ch.epochs.front().time.msOfDay, (23 * 3600 + 7 * 60) * 1000);
    EXPECT_EQ(ch.epochs.back().time.msOfDay, (23 * 3600 + 10 * 60 + 5) * 1000);
    EXPECT_EQ(ch.epochs.front().time.year, 2009);
    EXPECT_EQ(ch.epochs.front().time.day, 18);
    for (const EpochRecord& e : ch.epochs) {
        EXPECT_EQ(e.satsTracked[model::kSysGps], 9);
        // R08 leaves the stream for a while.
        EXPECT_GE(e.satsTracked[model::kSysGlonass], 5);
        EXPECT_LE(e.satsTracked[model::kSysGlonass], 6);
        for (const SatEntry& s : e.satellites()) EXPECT_EQ(s.signalCount, 2);
    }
    expectBlobsWalk(ch);
    // convbin's values of G03 at 23:07:00.
    const EpochRecord& e = ch.epochs.front();
    const SignalEntry* c1 = signal(e, model::kSysGps, 3, 1);
    const SignalEntry* p2 = signal(e, model::kSysGps, 3, 23);
    ASSERT_NE(c1, nullptr);
    ASSERT_NE(p2, nullptr);
    EXPECT_NEAR(c1->code, 20213931.126, 0.0005);
    EXPECT_NEAR(c1->phase, 106224925.381, 0.0005);
    EXPECT_FLOAT_EQ(c1->snr, 50.0f);
    EXPECT_NEAR(p2->code, 20213930.686, 0.0005);
    EXPECT_NEAR(p2->phase, 82772669.679, 0.0005);
    EXPECT_FLOAT_EQ(p2->snr, 42.25f);
}

TEST(RtcmConversion, Rtcm32Capture) {
    SKARVELIN_DATA_FILE(path, "rtcm3/rtcm3.2.log");
    auto ws = loadCapture(path, 2016, 4, 6);
    const ChannelRecord& ch = ws->channels[1];
    EXPECT_EQ(totals(ch).good, 192);
    EXPECT_EQ(totals(ch).bad, 0);  // its one false preamble has reserved bits set
    ASSERT_EQ(ch.epochs.size(), 24u);
    EXPECT_EQ(ch.jumpBackEpochs, 0);
    // The first second has no GPS message.
    for (const EpochRecord& e : ch.epochs) {
        const auto n = perSystem(e);
        EXPECT_EQ(n.count(model::kSysGps), &e == &ch.epochs[0] ? 0u : 1u);
        EXPECT_EQ(n.count(model::kSysGlonass), 1u);
        EXPECT_EQ(n.count(model::kSysGalileo), 1u);
        EXPECT_EQ(n.count(model::kSysSbas), 1u);
    }
    EXPECT_GT(ch.station.seen[model::StationInfo::kSeen1033], 0);
    expectBlobsWalk(ch);
    // convbin: G05 1C at 20:38:18, D1C +1906.702 Hz.
    const EpochRecord* at = nullptr;
    for (const EpochRecord& e : ch.epochs)
        if (e.time.msOfDay == (20 * 3600 + 38 * 60 + 18) * 1000) at = &e;
    ASSERT_NE(at, nullptr);
    const SignalEntry* d = signal(*at, model::kSysGps, 5, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR(d->doppler, 1906.702, 0.001);
    EXPECT_NEAR(d->code, 24370904.144, 0.0005);
}

TEST(RtcmConversion, UbloxCapture) {
    SKARVELIN_DATA_FILE(path, "rtcm3/ublox-zed-f9t-rtcm3.log");
    auto ws = loadCapture(path, 2024, 5, 1);
    const ChannelRecord& ch = ws->channels[1];
    EXPECT_EQ(totals(ch).good, 182);
    EXPECT_EQ(totals(ch).bad, 3);
    ASSERT_EQ(ch.epochs.size(), 26u);
    EXPECT_EQ(ch.jumpBackEpochs, 0);
    for (const EpochRecord& e : ch.epochs) {
        EXPECT_GE(e.satCount, 27);
        EXPECT_LE(e.satCount, 29);
    }
    expectBlobsWalk(ch);
    const SignalEntry* g07 = signal(ch.epochs.front(), model::kSysGps, 7, 1);
    ASSERT_NE(g07, nullptr);
    EXPECT_NEAR(g07->code, 24239828.867, 0.0005);
    EXPECT_NEAR(g07->phase, 127381158.134, 0.0005);
    EXPECT_NEAR(g07->doppler, 3414.051, 0.001);  // convbin keeps Doppler in single precision
    EXPECT_FLOAT_EQ(g07->snr, 43.0f);
}

TEST(RtcmConversion, NtripCapture) {
    SKARVELIN_DATA_FILE(path, "rtcm3/pygpsdata-NTRIP-USCL00CHL0.log");
    auto ws = loadCapture(path, 2024, 3, 13);
    const ChannelRecord& ch = ws->channels[1];
    ASSERT_EQ(ch.epochs.size(), 2u);
    const auto first = perSystem(ch.epochs[0]);
    EXPECT_EQ(ch.epochs[0].satCount, 39);
    EXPECT_EQ(first.at(model::kSysGps), 11);
    EXPECT_EQ(first.at(model::kSysGlonass), 8);
    EXPECT_EQ(first.at(model::kSysGalileo), 7);
    EXPECT_EQ(first.at(model::kSysSbas), 2);
    EXPECT_EQ(first.at(model::kSysBeidou), 11);
    EXPECT_EQ(blobKinds(ch.epochs[0]), (std::vector<model::u8>{0, 1, 4, 5, 7}));
    EXPECT_EQ(ch.epochs[1].satCount, 11);
    EXPECT_EQ(perSystem(ch.epochs[1]).at(model::kSysGps), 11);
    expectBlobsWalk(ch);
    // The 1077 of this capture lies 107745.6 m from its 1076 and 1004 in every
    // range; the MSM7 goes first, as convbin keeps it: G03 1C at 16:35:45.
    const SignalEntry* g03 = signal(ch.epochs[0], model::kSysGps, 3, 1);
    ASSERT_NE(g03, nullptr);
    EXPECT_NEAR(g03->code, 21100105.864, 0.0005);
    EXPECT_NEAR(g03->phase, 110881735.542, 0.0005);
    EXPECT_NEAR(g03->doppler, -501.428, 0.001);
    EXPECT_FLOAT_EQ(g03->snr, 49.5f);
    EXPECT_NEAR(ch.station.arpPosition[0], 1762489.6191, 1e-4);
    EXPECT_NEAR(ch.station.antennaHeight, 0.0343, 1e-4);
}

// Block reading and the one-byte entry give the same channel.
TEST(RtcmConversion, BlocksAndBytesAgree) {
    for (const char* name : {"rtcm3/ublox-zed-f9t-rtcm3.log", "rtcm3/rtcm3.2.log", "rtcm3/testglo.rtcm3"}) {
        SCOPED_TRACE(name);
        SKARVELIN_DATA_FILE(path, name);
        auto byBlock = seededChannel(2016, 4, 6);
        byBlock->fileSize = static_cast<model::i64>(std::filesystem::file_size(path));
        ASSERT_TRUE(loadRtcmFile(*byBlock, path.string()));
        EXPECT_FLOAT_EQ(byBlock->progressPercent.load(), 100.0f);
        auto byByte = seededChannel(2016, 4, 6);
        feedBytes(*byByte, testsupport::readAll(path));
        finish(*byByte);
        ASSERT_EQ(byBlock->epochs.size(), byByte->epochs.size());
        ASSERT_EQ(byBlock->rtcmCounters.size(), byByte->rtcmCounters.size());
        for (std::size_t i = 0; i < byBlock->rtcmCounters.size(); ++i) {
            EXPECT_EQ(byBlock->rtcmCounters[i].messageNumber, byByte->rtcmCounters[i].messageNumber);
            EXPECT_EQ(byBlock->rtcmCounters[i].good, byByte->rtcmCounters[i].good);
            EXPECT_EQ(byBlock->rtcmCounters[i].bad, byByte->rtcmCounters[i].bad);
        }
        for (std::size_t i = 0; i < byBlock->epochs.size(); ++i) {
            const EpochRecord& a = byBlock->epochs[i];
            const EpochRecord& b = byByte->epochs[i];
            ASSERT_EQ(a.satCount, b.satCount);
            EXPECT_EQ(a.time.msOfDay, b.time.msOfDay);
            EXPECT_EQ(a.blobLength, b.blobLength);
            for (std::size_t k = 0; k < a.satCount; ++k) {
                ASSERT_EQ(a.satellites()[k].signalCount, b.satellites()[k].signalCount);
                for (std::size_t j = 0; j < a.satellites()[k].signalCount; ++j)
                    EXPECT_EQ(
                        std::memcmp(&a.satellites()[k].signals[j], &b.satellites()[k].signals[j], sizeof(SignalEntry)),
                        0);
            }
        }
    }
}

// RTCM 3 as input 0 has no date: year 0 and the days counted in the day field.
// ---- Dating a file ---------------------------------------------------------

// 2012-10-17, a Wednesday of GPS week 1710 (686 after the 1999 rollover),
// when GPS - UTC was 16 s; 05:00:00 GPS time is 07:59:44 Moscow time.
constexpr std::uint32_t kTow2012 = (3 * 86400 + 5 * 3600) * 1000;
constexpr std::uint32_t kMoscow2012 = 3u << 27 | (7 * 3600 + 59 * 60 + 44) * 1000;
constexpr std::int64_t kUnix2012 = 1350453600;  // 2012-10-17 06:00:00 UTC
constexpr std::int64_t kUnix2024 = 1714521600;  // 2024-05-01 00:00:00 UTC

// GPS ephemeris 1019 of week 686 (10 bits), toe 07:00 GPS of the Wednesday.
std::string frame1019() {
    BitWriter w;
    w.u(12, 1019).u(6, 5).u(10, 686).u(4, 0).u(2, 0).s(14, 0).u(8, 0).u(16, 0).u(8, 0).u(16, 0).u(22, 0);
    w.u(10, 0).u(16, 0).u(16, 0).u(32, 0).u(16, 0).u(32, 0).u(16, 0).u(32, 0);
    w.u(16, (3 * 86400 + 7 * 3600) / 16);  // toe, 16 s units
    w.u(16, 0).u(32, 0).u(16, 0).u(32, 0).u(16, 0).u(32, 0).u(24, 0).u(8, 0).u(6, 0).u(1, 0).u(1, 0);
    return w.frame();
}

// System parameters 1013: MJD 56217 (2012-10-17), 05:10:00 UTC, 16 leap seconds.
std::string frame1013() {
    BitWriter w;
    w.u(12, 1013).u(12, 1).u(16, 56217).u(17, 5 * 3600 + 600).u(5, 0).u(8, 16);
    return w.frame();
}

// Four seconds from 05:00:00 GPS: the GPS 1077 and the GLONASS 1087 of each
// second, the 1077 announcing the 1087 when `multiple`; `dating` follows the
// first second.
std::string stream2012(const std::string& dating, int multiple) {
    std::string bytes;
    for (std::uint32_t k = 0; k < 4; ++k) {
        bytes += msmFrame({.number = 1077, .epoch = kTow2012 + k * 1000, .multiple = multiple});
        bytes += msmFrame({.number = 1087, .epoch = kMoscow2012 + k * 1000, .sats = {1}});
        if (k == 0) bytes += dating;
    }
    return bytes;
}

std::unique_ptr<model::Workspace> loadAsInput0(const std::filesystem::path& path, std::int64_t unixTime) {
    std::filesystem::last_write_time(
        path, std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{unixTime}}));
    auto ws = std::make_unique<model::Workspace>();
    model::setFixedTextTruncated(ws->job.inputs[0].path, path.string());
    ws->job.inputCount = 1;
    ws->job.syncLess = 1;
    EXPECT_EQ(loadInputFile(*ws, 0, model::SourceType::kRtcm3), model::ProcessingStatus::kOk);
    return ws;
}

// An undated input is dated from the file before its GLONASS times of day are
// converted: the 1019's week (its rollover resolved against the file time),
// the 1013, or the file time itself. Each second is one epoch with its GPS
// and its GLONASS satellite, dated 2012-10-17.
TEST(RtcmConversion, UndatedFileIsDatedFromItsContent) {
    struct Case {
        const char* what;
        std::string dating;
        std::int64_t fileTime;
    };
    const Case cases[] = {
        {"1019, file copied in 2024", frame1019(), kUnix2024},
        {"1013", frame1013(), kUnix2024},
        {"no 1013 or ephemeris: the file time", "", kUnix2012},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        auto ws = loadAsInput0(dir.write("2012.rtcm3", stream2012(c.dating, 0)), c.fileTime);
        const ChannelRecord& ch = ws->channels[0];
        ASSERT_EQ(ch.epochs.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            const EpochRecord& e = ch.epochs[k];
            EXPECT_EQ(e.time.msOfDay, static_cast<model::i32>(5 * 3600 * 1000 + k * 1000));
            EXPECT_EQ(e.time.year, 2012);
            EXPECT_EQ(e.time.month, 10);
            EXPECT_EQ(e.time.day, 17);
            EXPECT_NE(sat(e, model::kSysGps, 5), nullptr);
            EXPECT_NE(sat(e, model::kSysGlonass, 1), nullptr);
        }
        EXPECT_EQ(ch.jumpBackEpochs, 0);
    }
}

// Week numbers as transmitted (GPS 10 bits, Galileo 12 bits from GPS week
// 1024, BeiDou 13 bits from GPS week 1356) against the time of the file:
// the latest full week not after it. GPS week 1710 began 2012-10-14.
TEST(RtcmDating, WeeksAndDates) {
    const std::int64_t in2024 = decoders::gpsSecondsFromUnix(kUnix2024);
    const std::int64_t in2012 = decoders::gpsSecondsFromUnix(kUnix2012);
    EXPECT_EQ(decoders::resolveWeek(686, 10, 0, in2024), 1710);
    EXPECT_EQ(decoders::resolveWeek(686, 10, 0, in2012), 1710);
    EXPECT_EQ(decoders::resolveWeek(686, 10, 0, in2012 - 7 * 86400), 686);  // 1710 would begin after it
    EXPECT_EQ(decoders::resolveWeek(686, 12, 1024, in2024), 1710);
    EXPECT_EQ(decoders::resolveWeek(354, 13, 1356, in2024), 1710);
    EXPECT_EQ(decoders::gpsDate(1710LL * 604800), util::Date(2012, 10, 14));
    EXPECT_EQ(decoders::gpsDate(2048LL * 604800 - 1), util::Date(2019, 4, 6));
    // 2012-10-17 06:00:00 UTC is 06:00:16 GPS.
    EXPECT_EQ(in2012 % 86400, 6 * 3600 + 16);
    EXPECT_EQ(decoders::nearestWithTimeOfDay(in2012, 23 * 3600 * 1000) / 1000 / 86400,
              in2012 / 86400 - 1);  // 23:00 is nearer on the day before
}

// The scanner dates the stream whether it comes whole or in pieces that cut
// its frames anywhere, also behind runs of false starts of observation
// numbers (each checked by its CRC) whose announced bodies hold the 1019.
TEST(RtcmDating, ScannerTakesPiecesAsTheWhole) {
    std::string falseStarts;  // length 1023, message 1087, every 5 bytes
    for (int k = 0; k < 1500; ++k) falseStarts += std::string("\xD3\x03\xFF\x43\xF0", 5);
    const std::string streams[] = {
        stream2012(frame1019(), 0),
        falseStarts + stream2012(falseStarts + frame1019(), 0),
    };
    for (const std::string& stream : streams) {
        const std::string bytes = stream + std::string(1100, '\0');  // room for the last candidates to be checked
        for (std::size_t piece : {bytes.size(), std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{3000}}) {
            SCOPED_TRACE(piece);
            decoders::RtcmDateScanner scanner(decoders::gpsSecondsFromUnix(kUnix2024));
            bool dated = false;
            for (std::size_t at = 0; at < bytes.size() && !dated; at += piece) {
                const auto* p = reinterpret_cast<const model::u8*>(bytes.data()) + at;
                dated = scanner.feed(std::span<const model::u8>(p, std::min(piece, bytes.size() - at)));
            }
            ASSERT_TRUE(scanner.dating());
            EXPECT_EQ(scanner.dating()->firstEpochDate, util::Date(2012, 10, 17));
            EXPECT_EQ(scanner.dating()->leapSeconds, 16);
        }
    }
}

// Dated by a file time two leap seconds later (2024), the GLONASS times of
// day come 2 s late: an epoch time still never repeats, and a stream that
// chains its messages (multiple-message bit) keeps each second whole.
TEST(RtcmConversion, MisdatedFileNeverRepeatsAnEpochTime) {
    for (int multiple : {0, 1}) {
        SCOPED_TRACE(multiple);
        testsupport::TempDir dir;
        auto ws = loadAsInput0(dir.write("2012.rtcm3", stream2012("", multiple)), kUnix2024);
        const ChannelRecord& ch = ws->channels[0];
        ASSERT_GE(ch.epochs.size(), 4u);
        for (std::size_t k = 1; k < ch.epochs.size(); ++k)
            EXPECT_GT(ch.epochs[k].time.msOfDay, ch.epochs[k - 1].time.msOfDay);
        EXPECT_EQ(ch.jumpBackEpochs, 0);
        if (multiple == 1) {
            ASSERT_EQ(ch.epochs.size(), 4u);
            for (const EpochRecord& e : ch.epochs) EXPECT_EQ(e.satCount, 2);
        }
    }
}

// An undated file across GPS midnight, dated by its file time: the last
// epoch is the last of its time of day before the file was written.
TEST(RtcmConversion, FileTimeDatesTheLastEpoch) {
    testsupport::TempDir dir;
    std::string bytes;
    for (std::uint32_t t : {kDayMs - 2000, kDayMs - 1000, kDayMs, kDayMs + 1000})
        bytes += msmFrame({.number = 1074, .epoch = 3 * kDayMs + t});  // Wednesday to Thursday
    // Written at 2012-10-18 00:20 UTC.
    auto ws = loadAsInput0(dir.write("day.rtcm3", bytes), kUnix2012 + 18 * 3600 + 20 * 60);
    const ChannelRecord& ch = ws->channels[0];
    EXPECT_EQ(ch.sourceType, model::SourceType::kRtcm3);
    ASSERT_EQ(ch.epochs.size(), 4u);
    EXPECT_EQ(ch.epochs[1].time.msOfDay, kDayMs - 1000);
    EXPECT_EQ(ch.epochs[1].time.day, 17);
    EXPECT_EQ(ch.epochs[2].time.msOfDay, 0);
    EXPECT_EQ(ch.epochs[2].time.day, 18);
    EXPECT_EQ(ch.lastEpochTime.year, 2012);
    EXPECT_EQ(ch.lastEpochTime.day, 18);

    // A file gone before the converter opens it is a failure, not an empty success.
    ChannelRecord gone;
    EXPECT_FALSE(loadRtcmFile(gone, (dir.path() / "gone.rtcm3").string()));
    EXPECT_FALSE(loadRtcmFile(gone, ""));
    EXPECT_TRUE(gone.epochs.empty());
}

// ---- Across midnight ----------------------------------------------------------

namespace {

// Friday 2024-05-03 00:00:00 GPS: second 5 * 86400 of GPS week 2312, MJD
// 60433, when GPS - UTC was 18 s; Moscow time is UTC + 3 h.
constexpr std::int64_t kMidnightTow = 5 * 86400;
constexpr std::int64_t kUnix2024May10 = 1715299200;

// An epoch the stream should make: its GPS time in s from the midnight and
// the systems it holds.
struct MidnightEpoch {
    int second = 0;
    std::vector<int> systems;
};

struct MidnightStream {
    std::string bytes;
    std::vector<MidnightEpoch> epochs;
};

// Every 3 s over four minutes from `from` (s from the midnight, GPS time):
// the GPS 1077, GLONASS 1087, Galileo 1097 and BeiDou 1127 of the second.
// The BeiDou message carries BDT (14 s behind GPS time) or, as some
// receivers write it, GPS time, which puts it 14 s ahead in an epoch of its
// own; `beidouFirst` sends it before the others. A 1013 of 00:00:30 GPS
// follows the first second past it.
MidnightStream midnightStream(int from, bool beidouGpsTime, bool beidouFirst) {
    MidnightStream s;
    bool dated = false;
    for (int t = from; t < from + 240; t += 3) {
        const auto tow = static_cast<std::uint32_t>((kMidnightTow + t) * 1000);
        const auto moscow = static_cast<std::uint32_t>((t - 18 + 3 * 3600) * 1000);  // of Friday (day 5)
        const std::string beidou = msmFrame({.number = 1127, .epoch = beidouGpsTime ? tow : tow - 14000, .sats = {7}});
        if (beidouFirst) s.bytes += beidou;
        s.bytes += msmFrame({.number = 1077, .epoch = tow, .sats = {5}});
        s.bytes += msmFrame({.number = 1087, .epoch = 5u << 27 | moscow, .sats = {1}});
        s.bytes += msmFrame({.number = 1097, .epoch = tow, .sats = {11}});
        if (!beidouFirst) s.bytes += beidou;
        const std::vector<int> others = {model::kSysGps, model::kSysGlonass, model::kSysGalileo};
        if (!beidouGpsTime) {
            s.epochs.push_back({t, {model::kSysGps, model::kSysGlonass, model::kSysGalileo, model::kSysBeidou}});
        } else if (beidouFirst) {
            s.epochs.push_back({t + 14, {model::kSysBeidou}});
            s.epochs.push_back({t, others});
        } else {
            s.epochs.push_back({t, others});
            s.epochs.push_back({t + 14, {model::kSysBeidou}});
        }
        if (!dated && t >= 30) {
            BitWriter w;
            w.u(12, 1013).u(12, 1).u(16, 60433).u(17, 30 - 18).u(5, 0).u(8, 18);
            s.bytes += w.frame();
            dated = true;
        }
    }
    return s;
}

// Each epoch as the stream made it: time, the day of its GPS time (an
// independent reckoning: before the midnight 2024-05-02, after it
// 2024-05-03) and its systems; no epoch time twice.
void expectMidnightEpochs(const ChannelRecord& ch, const std::vector<MidnightEpoch>& expected) {
    ASSERT_EQ(ch.epochs.size(), expected.size());
    std::set<std::array<int, 4>> times;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const model::EpochTime& t = ch.epochs[i].time;
        const int second = expected[i].second;
        EXPECT_EQ(t.msOfDay, (second + 86400) % 86400 * 1000);
        EXPECT_EQ((std::array<int, 3>{t.year, t.month, t.day}), (std::array<int, 3>{2024, 5, second < 0 ? 2 : 3}));
        std::vector<int> systems;
        for (const auto& [system, count] : perSystem(ch.epochs[i])) systems.push_back(system);
        std::vector<int> want = expected[i].systems;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(systems, want);
        EXPECT_TRUE(times.insert({t.year, t.month, t.day, t.msOfDay}).second);
    }
}

}  // namespace

// A stream across GPS midnight whose systems step back and forth over it
// (BeiDou 14 s ahead when it carries GPS time) dates every epoch by the day
// of its own time: each epoch takes the day nearest the one before it. Fed
// to a channel dated by the first epoch, or loaded undated and dated from
// its 1013.
TEST(RtcmConversion, EpochsAcrossMidnightTakeTheirOwnDay) {
    struct Case {
        const char* what;
        int from;
        bool beidouGpsTime, beidouFirst;
    };
    const Case cases[] = {
        {"BeiDou in BDT", -120, false, false},
        {"BeiDou carrying GPS time", -120, true, false},
        {"BeiDou carrying GPS time first, the first epoch past midnight", -13, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MidnightStream s = midnightStream(c.from, c.beidouGpsTime, c.beidouFirst);
        const int firstSecond = s.epochs.front().second;
        auto fed = seededChannel(2024, 5, firstSecond < 0 ? 2 : 3);
        feedBytes(*fed, s.bytes);
        finish(*fed);
        expectMidnightEpochs(*fed, s.epochs);

        testsupport::TempDir dir;
        auto ws = loadAsInput0(dir.write("midnight.rtcm3", s.bytes), kUnix2024May10);
        expectMidnightEpochs(ws->channels[0], s.epochs);
        EXPECT_EQ(ws->channels[0].missedEpochs, 0);
    }
}
