// RTCM 3 message bodies: messages built field by field with the test
// BitWriter, the RTCM standard's 1005 example, real station captures and
// values that convbin printed for the same streams.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_posts.h"
#include "decoders/stream/stream_kernel.h"
#include "support/bit_writer.h"
#include "support/test_data.h"

namespace {

using namespace rtcm3test;
using testsupport::BitWriter;

// Carrier wavelengths of GPS L1 and L2 (IS-GPS-200), independent of the model.
constexpr double kLight = 299792458.0;
// Dividing a range in metres by these gives carrier cycles, the unit of convbin's phase values. L1
// comes to about 0.1903 m and L2 to about 0.2442 m.
constexpr double kL1Wavelength = kLight / 1575.42e6;
constexpr double kL2Wavelength = kLight / 1227.60e6;

// ---------------------------------------------------------------------------
// Message builders

struct MsmSat {
    // Must lie in 1 to 64, because msmFrame turns it into a mask bit by shifting by 64 - id, and
    // an ID of 0 would shift a 64-bit value by 64, which is undefined.
    int id = 1;
    // Eight bits on the wire. The value 255 marks the range as invalid, and the decoder is
    // expected to drop such a satellite.
    int intMs = 70;   // rough range, whole ms (MSM4-7)
    int ext = 0;      // extended satellite information (MSM5, 7)
    // The default 512 is half a millisecond, so a default satellite has a rough range of 70.5 ms.
    int modMs = 512;  // rough range modulo 1 ms, 1/1024 ms
    // Signed, in whole m/s, and written only for MSM5 and MSM7.
    int roughRate = 0;
};
// Raw transmitted integers, whose scale depends on the message type. The default cnr of 40 means
// 40 dB-Hz in MSM4 and MSM5, but 40/16 = 2.5 dB-Hz in MSM6 and MSM7.
struct MsmCell {
    // In units of 2^-24 ms for types up to 5 and 2^-29 ms for types 6 and 7. The most negative
    // value of the field marks it invalid.
    int finePr = 0;
    int finePhase = 0;
    int lock = 0;
    int cnr = 40;
    // In 0.0001 m/s, added to the satellite's rough rate. The raw value -16384 marks it invalid.
    int fineRate = 0;
};
// Left as it is, this describes a GPS MSM4 with one satellite carrying signal 2, so a case sets
// just the fields it is about.
struct MsmSpec {
    int number = 1074;
    // Written as the raw 30-bit field. A GLONASS message needs the day of week in the top 3 bits
    // and the time of day in the lower 27.
    std::uint32_t epoch = 100000;
    int multiple = 0;
    // Satellites and signals must be listed in ascending order without duplicates. The masks carry
    // no order of their own, so a decoder pairs the values that follow with the mask bits from the
    // highest down.
    std::vector<MsmSat> sats{MsmSat{}};
    std::vector<int> signals{2};
    // present[i][k]: satellite i carries signal k (all when empty).
    std::vector<std::vector<bool>> present;
    std::vector<MsmCell> cells;  // in cell order; zeros when short
};

// Writes the header and the masks, then the satellite data and the signal data. Both data blocks
// go field by field, meaning one field for all entries before the next field starts, so the order
// of the calls below is the wire format itself.
std::string msmFrame(const MsmSpec& s) {
    // The last digit selects the field set whatever the constellation: 1074, 1084 and 1124 are all
    // MSM4.
    const int type = s.number % 10;
    BitWriter w;
    w.u(12, static_cast<std::uint64_t>(s.number)).u(12, 0).u(30, s.epoch).u(1, static_cast<std::uint64_t>(s.multiple));
    // The remaining 18 header bits, from the issue of data station to the smoothing interval. They
    // stay zero but must be there, as the satellite mask starts at bit 73.
    w.u(3, 0).u(7, 0).u(2, 0).u(2, 0).u(1, 0).u(3, 0);
    std::uint64_t satMask = 0;
    // The mask's most significant bit is satellite 1: ID 1 sets bit 63 and ID 64 sets bit 0.
    for (const MsmSat& sat : s.sats) satMask |= std::uint64_t{1} << (64 - sat.id);
    std::uint32_t signalMask = 0;
    // Same order in 32 bits: signal 2 sets bit 30. Signal IDs must lie in 1 to 32.
    for (int id : s.signals) signalMask |= 1u << (32 - id);
    w.u(64, satMask).u(32, signalMask);
    int ncell = 0;
    for (std::size_t i = 0; i < s.sats.size(); ++i) {
        for (std::size_t k = 0; k < s.signals.size(); ++k) {
            // When present is filled, it needs one row for each satellite and one entry for each
            // signal, because it is indexed without a check.
            const bool on = s.present.empty() || s.present[i][k];
            w.u(1, on ? 1 : 0);
            // Signal data follows for the set cells only, so this count decides how many entries
            // each field below gets.
            ncell += on;
        }
    }
    const auto each = [&](auto&& put) {
        for (const MsmSat& sat : s.sats) put(sat);
    };
    // Types 1 to 3 send only the part of the range below 1 ms.
    if (type >= 4) each([&](const MsmSat& sat) { w.u(8, static_cast<std::uint64_t>(sat.intMs)); });
    const bool rates = type == 5 || type == 7;
    // The extended information sits between the whole and the fractional milliseconds, so it can't
    // be moved next to the rate.
    if (rates) each([&](const MsmSat& sat) { w.u(4, static_cast<std::uint64_t>(sat.ext)); });
    each([&](const MsmSat& sat) { w.u(10, static_cast<std::uint64_t>(sat.modMs)); });
    if (rates) each([&](const MsmSat& sat) { w.s(14, sat.roughRate); });
    // Cells past the end of the list are default ones, which have a cnr of 40 and zeros elsewhere.
    const auto cell = [&](int x) {
        return x < static_cast<int>(s.cells.size()) ? s.cells[static_cast<std::size_t>(x)] : MsmCell{};
    };
    const auto cells = [&](auto&& put) {
        for (int x = 0; x < ncell; ++x) put(cell(x));
    };
    // Types up to 5 use the standard widths. Types 6 and 7 use wider fields for range, phase, lock
    // time and signal strength.
    if (type <= 5) {
        // MSM1 carries code only, MSM2 phase only, and the types from 3 on carry both.
        if (type != 2) cells([&](const MsmCell& c) { w.s(15, c.finePr); });
        if (type >= 2) {
            cells([&](const MsmCell& c) { w.s(22, c.finePhase); });
            cells([&](const MsmCell& c) { w.u(4, static_cast<std::uint64_t>(c.lock)); });
            // The half-cycle ambiguity indicator, one bit for each cell.
            cells([&](const MsmCell&) { w.u(1, 0); });
        }
        if (type >= 4) cells([&](const MsmCell& c) { w.u(6, static_cast<std::uint64_t>(c.cnr)); });
    } else {
        cells([&](const MsmCell& c) { w.s(20, c.finePr); });
        cells([&](const MsmCell& c) { w.s(24, c.finePhase); });
        cells([&](const MsmCell& c) { w.u(10, static_cast<std::uint64_t>(c.lock)); });
        cells([&](const MsmCell&) { w.u(1, 0); });
        cells([&](const MsmCell& c) { w.u(10, static_cast<std::uint64_t>(c.cnr)); });
    }
    // The fine rates close the message in both MSM5 and MSM7, with the same 15 bits in each.
    if (rates) cells([&](const MsmCell& c) { w.s(15, c.fineRate); });
    return w.frame();
}

// Legacy GPS header: station, ms of week, sync, satellites, smoothing.
BitWriter legacyGpsHeader(int number, int satellites) {
    BitWriter w;
    // Station 7 at 345600000 ms, which is exactly 4 days into the week.
    w.u(12, static_cast<std::uint64_t>(number)).u(12, 7).u(30, 345600000).u(1, 0);
    // The count is written as given and nothing ties it to the satellite blocks the caller
    // appends. The 1004 case with 31 satellites and no data relies on that.
    w.u(5, static_cast<std::uint64_t>(satellites)).u(1, 0).u(3, 0);
    return w;
}

// Builds a 1005 or 1006 for station 1. Both share one layout, and 1006 adds the antenna height at
// the end. For 1005 the height argument is ignored.
std::string stationArp(int number, unsigned quarterCycle, std::uint64_t height) {
    BitWriter w;
    w.u(12, static_cast<std::uint64_t>(number)).u(12, 1).u(6, 0).u(1, 0).u(1, 0).u(1, 0).u(1, 0);
    // Coordinates are in 0.1 mm, so these stand for 100 m, -200 m and 300 m. The single bits after
    // X and the two quarter-cycle bits after Y interrupt them, which shows up any decoder that
    // reads the three in a row.
    w.s(38, 1000000).u(1, 0).u(1, 0).s(38, -2000000).u(2, quarterCycle).s(38, 3000000);
    if (number == 1006) w.u(16, height);
    return w.frame();
}

// SSR GPS clock (1058) or combined (1060) message of `count` satellites from
// `firstId`, every satellite's C0 its ID in 0.1 mm.
std::string ssrGps(int number, std::uint32_t epoch, int multiple, int count, int firstId) {
    BitWriter w;
    // Epoch in seconds, update interval, then the multiple message bit: 1 announces that more
    // messages of this epoch follow.
    w.u(12, static_cast<std::uint64_t>(number)).u(20, epoch).u(4, 0).u(1, static_cast<std::uint64_t>(multiple));
    // The combined message has one extra bit here for the reference datum. Without it every later
    // field would be shifted.
    if (number == 1060) w.u(1, 0);
    // The satellite count has 6 bits, so one message holds at most 63. More satellites for an
    // epoch need several messages.
    w.u(4, 0).u(16, 0).u(4, 0).u(6, static_cast<std::uint64_t>(count));
    for (int i = 0; i < count; ++i) {
        // IDs wrap to fit 6 bits, while C0 below keeps the running number. Number 64, for example,
        // is sent with ID 0 and C0 64, so entries stay distinguishable beyond 63.
        const int id = (firstId + i) % 64;
        w.u(6, static_cast<std::uint64_t>(id));
        // The orbit part that 1060 has ahead of the clock: issue of data, three offsets and their
        // three rates.
        if (number == 1060) w.u(8, 0).s(22, 0).s(20, 0).s(20, 0).s(21, 0).s(19, 0).s(19, 0);
        w.s(22, firstId + i).s(21, 0).s(27, 0);
    }
    return w.frame();
}

// ---------------------------------------------------------------------------
// The Parts' cases as one table

struct Case {
    // Points to a string literal, so copying a Case is harmless. It becomes the trace text when a
    // check fails.
    const char* name;
    std::string bytes;
    // Gets the posts of a decoder that has seen nothing but this case's bytes.
    std::function<void(const PostRecorder&)> check;
};

// Returns the single record of a one-message stream. EXPECT_EQ is used because an ASSERT can't
// appear in a function that returns a value. The empty record returned when nothing came keeps
// back() off an empty vector, and the caller's checks then fail normally.
RtcmMsmMsg onlyMsm(const PostRecorder& r) {
    const auto m = r.messages();
    EXPECT_EQ(m.size(), 1u);
    return m.empty() ? RtcmMsmMsg{} : m.back().as<RtcmMsmMsg>();
}

// Each block builds its frame at once and stores the finished bytes, so a spec can be changed and
// used again for the next case. The lambdas capture nothing and don't depend on the builders.
std::vector<Case> partCases() {
    std::vector<Case> cases;

    {
        MsmSpec s;
        s.number = 1124;
        // BeiDou time is 14 s behind GPS time, so the decoder adds 14000 ms and wraps at the week
        // of 604800000 ms: 604790000 + 14000 - 604800000 = 4000.
        s.epoch = 604790000;
        cases.push_back({"BeiDou epoch 604790000 becomes 4000", msmFrame(s), [](const PostRecorder& r) {
                             EXPECT_EQ(onlyMsm(r).epochMs, 4000u);
                             EXPECT_EQ(onlyMsm(r).dayOfWeek, decoders::kMsmNoDayOfWeek);  // GLONASS only
                         }});
        // With 14000 ms added this is exactly 604800000. It must become 0, so the wrap has to
        // include the week's length itself.
        s.epoch = 604786000;
        cases.push_back({"BeiDou epoch 604786000 is the week's end: 0", msmFrame(s),
                         [](const PostRecorder& r) { EXPECT_EQ(onlyMsm(r).epochMs, 0u); }});
    }
    {
        MsmSpec s;
        s.number = 1084;
        // Day 3 in the top bits and 12:34:56 as the time of day: 45296 s. Read as one plain
        // number, the field would give a far larger epoch.
        s.epoch = 3u << 27 | 45296000u;
        cases.push_back({"GLONASS day of week 3 leaves the time of day", msmFrame(s), [](const PostRecorder& r) {
                             const RtcmMsmMsg m = onlyMsm(r);
                             EXPECT_EQ(m.epochMs, 45296000u);
                             EXPECT_EQ(m.dayOfWeek, 3);
                             EXPECT_EQ(m.msmFlags & kMsmGlonass, kMsmGlonass);
                             EXPECT_EQ(m.msmFlags & kMsmDelivered, kMsmDelivered);
                         }});
    }
    {
        MsmSpec s;
        // Replaces the default signal, so the satellite's only cell has to come from ID 9.
        s.signals = {9};
        cases.push_back({"MSM4 with GPS signal 9 (2P) alone is delivered with its cells", msmFrame(s),
                         [](const PostRecorder& r) {
                             const RtcmMsmMsg m = onlyMsm(r);
                             ASSERT_GE(m.satCount, 1);
                             EXPECT_EQ(m.sats[0].cellCount, 1);
                             EXPECT_EQ(m.sats[0].cells[0].signalId, 9);
                         }});
    }
    {
        MsmSpec s;
        s.number = 1075;
        // The dropped satellite is the middle one, so the test also shows that the next one moves
        // up: ID 9 lands in entry 1 and entry 2 stays unused.
        s.sats = {MsmSat{.id = 3}, MsmSat{.id = 7, .intMs = 255}, MsmSat{.id = 9}};
        cases.push_back({"MSM5 satellite with integer ms 255 is left out", msmFrame(s), [](const PostRecorder& r) {
                             const RtcmMsmMsg m = onlyMsm(r);
                             EXPECT_EQ(m.satCount, 2);
                             EXPECT_EQ(m.sats[0].satId, 3);
                             EXPECT_EQ(m.sats[1].satId, 9);
                             EXPECT_EQ(m.sats[2].satId, 0);
                         }});
    }
    {
        MsmSpec s;
        s.signals = {2, 3, 4};
        // Signals 2 and 4 are present and 3 is not, so the message carries two cells.
        s.present = {{true, false, true}};
        // One entry for each present cell, so the second belongs to signal 4 and not to signal 3.
        s.cells = {MsmCell{.cnr = 41}, MsmCell{.cnr = 43}};
        cases.push_back({"A missing middle signal leaves cell 1 empty", msmFrame(s), [](const PostRecorder& r) {
                             const RtcmMsmSat sat = onlyMsm(r).sats[0];
                             // cellCount counts the filled cells, not the last index in use. Here
                             // it is 2 while the second filled cell sits at index 2, so code that
                             // walks the cells must test signalId and not stop at cellCount.
                             EXPECT_EQ(sat.cellCount, 2);
                             EXPECT_EQ(sat.cells[0].signalId, 2);
                             EXPECT_EQ(sat.cells[1].signalId, kMsmEmptyCell);
                             EXPECT_EQ(sat.cells[2].signalId, 4);
                             EXPECT_EQ(sat.cells[0].cnr, 41.0f);
                             EXPECT_EQ(sat.cells[2].cnr, 43.0f);
                         }});
    }
    {
        MsmSpec s;
        s.number = 1087;
        // For GLONASS the extended information is the frequency channel plus 7: 0 gives -7 and 7
        // gives 0. The values 14 and 15 carry no channel.
        s.sats = {MsmSat{.id = 1, .ext = 0}, MsmSat{.id = 2, .ext = 14}, MsmSat{.id = 3, .ext = 15},
                  MsmSat{.id = 4, .ext = 7}};
        cases.push_back(
            {"MSM7 GLONASS extended information to frequency channel", msmFrame(s), [](const PostRecorder& r) {
                 const RtcmMsmMsg m = onlyMsm(r);
                 ASSERT_EQ(m.satCount, 4);
                 EXPECT_EQ(m.sats[0].freqChannel, -7);
                 EXPECT_EQ(m.sats[0].freqChannelValid, 1);
                 // Channel 0 is also the value stored when no channel is known, so only
                 // freqChannelValid tells the two apart.
                 EXPECT_EQ(m.sats[1].freqChannel, 0);
                 EXPECT_EQ(m.sats[1].freqChannelValid, 0);
                 EXPECT_EQ(m.sats[2].freqChannel, 0);
                 EXPECT_EQ(m.sats[2].freqChannelValid, 0);
                 EXPECT_EQ(m.sats[3].freqChannel, 0);  // channel 0 itself, transmitted
                 EXPECT_EQ(m.sats[3].freqChannelValid, 1);
             }});
    }
    {
        MsmSpec s;
        s.number = 1075;
        s.sats = {MsmSat{.roughRate = -5}};
        // 2500 steps of 0.0001 m/s are 0.25 m/s, and -5 + 0.25 = -4.75. The fine part is added
        // with its sign, not extended away from zero.
        s.cells = {MsmCell{.fineRate = 2500}};
        cases.push_back({"MSM5 rough rate -5 m/s and fine rate 2500", msmFrame(s), [](const PostRecorder& r) {
                             EXPECT_DOUBLE_EQ(onlyMsm(r).sats[0].cells[0].phaseRate, -4.75);
                         }});
    }
    {
        MsmSpec s;
        s.signals.clear();
        // Twenty consecutive signals, five more than a satellite entry is expected to keep.
        for (int id = 2; id <= 21; ++id) s.signals.push_back(id);
        // Each cell has its own cnr, so the last kept cell can be identified: index 14 is signal 2
        // + 14 = 16 with 20 + 14 = 34 dB-Hz.
        for (int x = 0; x < 20; ++x) s.cells.push_back(MsmCell{.cnr = 20 + x});
        cases.push_back({"One satellite with 20 signals keeps 15 cells", msmFrame(s), [](const PostRecorder& r) {
                             const RtcmMsmMsg m = onlyMsm(r);
                             ASSERT_EQ(m.satCount, 1);
                             EXPECT_EQ(m.sats[0].cellCount, 15);
                             EXPECT_EQ(m.sats[0].cells[14].signalId, 16);
                             EXPECT_EQ(m.sats[0].cells[14].cnr, 34.0f);
                             // The surplus cells must be dropped and not run on into the next
                             // satellite's entry.
                             EXPECT_EQ(m.sats[1].satId, 0);
                             EXPECT_EQ(m.sats[1].cells[0].signalId, kMsmEmptyCell);
                         }});
    }
    {
        BitWriter w = legacyGpsHeader(1001, 1);
        // ID 40 + 80 = 120. The pseudorange is 1000 steps of 0.02 m, and the phase difference is
        // 100 steps of 0.0005 m.
        w.u(6, 40).u(1, 0).u(24, 1000).s(20, 100).u(7, 5);
        cases.push_back({"1001 SBAS ID 40 becomes 120, L2 invalid", w.frame(), [](const PostRecorder& r) {
                             const auto m = r.ofKind(RtcmKind::Msg1001);
                             ASSERT_EQ(m.size(), 1u);
                             const Rtcm1001Msg msg = m[0].as<Rtcm1001Msg>();
                             EXPECT_EQ(msg.header.satCount, 1);
                             EXPECT_EQ(msg.sats[0].satId, 120);
                             // 1001 carries L1 only, so both L2 values have to be flagged as
                             // invalid although nothing in the message says so.
                             EXPECT_EQ(msg.sats[0].satObsFlags, kObsL2PrDiffInvalid | kObsL2PhaseInvalid);
                             EXPECT_DOUBLE_EQ(msg.sats[0].l1Pseudorange, 20.0);
                             EXPECT_DOUBLE_EQ(msg.sats[0].l1PhaseMinusPr, 0.05);
                         }});
    }
    {
        BitWriter w = legacyGpsHeader(1004, 1);
        // The L1 half of the satellite block. 1004 adds the ambiguity and the signal strength to
        // what 1001 sends.
        w.u(6, 5).u(1, 0).u(24, 1000).s(20, 0).u(7, 0).u(8, 70).u(8, 200);
        // The L2 half. -524288 is the lowest value of a 20-bit field and stands for an invalid
        // phase.
        w.u(2, 0).s(14, 25).s(20, -524288).u(7, 0).u(8, 180);
        cases.push_back({"1004 L2 phase -524288 is -262.144 m and invalid", w.frame(), [](const PostRecorder& r) {
                             const auto m = r.ofKind(RtcmKind::Msg1004);
                             ASSERT_EQ(m.size(), 1u);
                             const Rtcm1004Sat sat = m[0].as<Rtcm1004Msg>().sats[0];
                             // The mark is scaled like any other value, -524288 × 0.0005 m =
                             // -262.144 m, so a user of the record has to look at the flag and not
                             // at the number.
                             EXPECT_DOUBLE_EQ(sat.l2PhaseMinusPr, -262.144);
                             EXPECT_EQ(sat.satObsFlags, kObsL2PhaseInvalid);
                             EXPECT_DOUBLE_EQ(sat.l2PrDiff, 0.5);
                             EXPECT_EQ(sat.l1Ambiguity, 70);
                             // Signal strengths stay in their transmitted 0.25 dB-Hz steps, so 200
                             // is 50 dB-Hz.
                             EXPECT_EQ(sat.l1Cnr, 200);
                             EXPECT_EQ(sat.l2Cnr, 180);
                         }});
    }
    // The value 2 is binary 10 and is sent most significant bit first, so just the first
    // quarter-cycle bit is set.
    cases.push_back(
        {"1005 quarter-cycle first bit sets bit 6 alone", stationArp(1005, 2, 0), [](const PostRecorder& r) {
             const auto m = r.ofKind(RtcmKind::Msg1005);
             ASSERT_EQ(m.size(), 1u);
             const Rtcm1005Msg msg = m[0].as<Rtcm1005Msg>();
             EXPECT_EQ(msg.stationFlags, kStationQuarterCycle1);
             EXPECT_DOUBLE_EQ(msg.arpX, 100.0);
             EXPECT_DOUBLE_EQ(msg.arpY, -200.0);
             EXPECT_DOUBLE_EQ(msg.arpZ, 300.0);
             EXPECT_EQ(msg.heightPresent, 0);
         }});
    // 15000 steps of 0.1 mm. heightPresent tells a 1006 record from a 1005 one, where it is 0.
    cases.push_back({"1006 antenna height 15000 is 1.5 m", stationArp(1006, 0, 15000), [](const PostRecorder& r) {
                         const auto m = r.ofKind(RtcmKind::Msg1006);
                         ASSERT_EQ(m.size(), 1u);
                         EXPECT_DOUBLE_EQ(m[0].as<Rtcm1006Msg>().antennaHeight, 1.5);
                         EXPECT_EQ(m[0].as<Rtcm1006Msg>().heightPresent, 1);
                     }});
    {
        BitWriter w;
        // The decoder gives up the over-long descriptor but must still step over all its 40
        // characters. Otherwise the setup ID would be read from an 'A' and not be 17.
        w.u(12, 1007).u(12, 99).u(8, 40).chars(std::string(40, 'A')).u(8, 17);
        cases.push_back(
            {"1007 counter 40: empty string, setup ID behind the 40 characters", w.frame(), [](const PostRecorder& r) {
                 const auto m = r.ofKind(RtcmKind::Msg1007);
                 ASSERT_EQ(m.size(), 1u);
                 const Rtcm1007Msg msg = m[0].as<Rtcm1007Msg>();
                 EXPECT_EQ(msg.stationId, 99);
                 EXPECT_EQ(msg.descriptorLength, 0);
                 EXPECT_EQ(msg.descriptor[0], '\0');
                 EXPECT_EQ(msg.setupId, 17);
             }});
    }
    {
        BitWriter w;
        // Five characters in seven bytes, since each accented one takes two. The literal is split
        // in two because "\xA9c" would be read as one longer hex escape.
        w.u(12, 1029).u(12, 0).u(16, 60000).u(17, 100).u(7, 5).u(8, 7).chars(
            "ab\xC3\xA9"
            "c\xC3\xA9");
        cases.push_back({"1029 with 5 characters in 7 code units", w.frame(), [](const PostRecorder& r) {
                             const auto m = r.ofKind(RtcmKind::Msg1029);
                             ASSERT_EQ(m.size(), 1u);
                             const Rtcm1029Msg msg = m[0].as<Rtcm1029Msg>();
                             // A single character outside ASCII replaces the whole text with this
                             // message, so no partial text reaches the user.
                             EXPECT_STREQ(msg.text.data(), "ERROR! Non-latin characters found in string");
                             EXPECT_EQ(msg.mjd, 60000u);
                         }});
    }
    {
        BitWriter w;
        // Mask 5 is binary 0101, and bias 0 belongs to the least significant bit. Just two values
        // follow, and the second must go to bias 2, not to bias 1.
        w.u(12, 1230).u(12, 0).u(1, 1).u(3, 0).u(4, 5).s(16, -50).s(16, 100);
        cases.push_back({"1230 mask 5 reads biases 0 and 2", w.frame(), [](const PostRecorder& r) {
                             const auto m = r.ofKind(RtcmKind::Msg1230);
                             ASSERT_EQ(m.size(), 1u);
                             const Rtcm1230Msg msg = m[0].as<Rtcm1230Msg>();
                             EXPECT_DOUBLE_EQ(msg.codePhaseBias[0], -1.0);
                             // An absent bias holds the field's lowest value, -32768 × 0.02 m =
                             // -655.36 m, so that it can't be taken for a real bias of 0.
                             EXPECT_DOUBLE_EQ(msg.codePhaseBias[1], -655.36);
                             EXPECT_DOUBLE_EQ(msg.codePhaseBias[2], 2.0);
                             EXPECT_DOUBLE_EQ(msg.codePhaseBias[3], -655.36);
                             EXPECT_EQ(msg.biasIndicator, 1);
                         }});
    }
    {
        BitWriter w;
        // These fields take 72 bits, which leaves 416 zero bits. The final 100 is toc in steps of
        // 16 s.
        w.u(12, 1019).u(6, 3).u(10, 500).u(4, 0).u(2, 0).s(14, 0).u(8, 0).u(16, 100);
        w.zeros(488 - static_cast<int>(w.bitCount()));  // the rest of the 61-byte payload
        cases.push_back({"1019 toc 100 is 1600 s", w.frame(), [](const PostRecorder& r) {
                             const auto m = r.ofKind(RtcmKind::Msg1019);
                             ASSERT_EQ(m.size(), 1u);
                             EXPECT_EQ(m[0].as<Rtcm1019Msg>().toc, 1600u);
                             EXPECT_EQ(m[0].as<Rtcm1019Msg>().week, 500u);
                         }});
    }
    {
        BitWriter w;
        w.u(12, 1046).u(6, 11);
        // Week, IODnav, SISA, clock and orbit terms, BGD E5a/E1: all 0.
        w.zeros(12 + 10 + 8 + 14 + 14 + 6 + 21 + 31 + 16 + 16 + 32 + 16 + 32 + 16 + 32 + 14 + 16 + 32 + 16 + 32 + 16 +
                32 + 24 + 10);
        // E5b/E1 group delay, then E5b health 1 and validity bit 1, E1-B health 2 and validity bit
        // 0, and two reserved bits. Together with the fields above this makes 504 bits, or 63
        // whole bytes.
        w.s(10, 0).u(2, 1).u(1, 1).u(2, 2).u(1, 0).u(2, 0);
        cases.push_back({"1046 E5b valid, E1-B not: DVS 2", w.frame(), [](const PostRecorder& r) {
                             const auto m = r.ofKind(RtcmKind::Msg1046);
                             ASSERT_EQ(m.size(), 1u);
                             const RtcmGalEphMsg msg = m[0].as<RtcmGalEphMsg>();
                             EXPECT_EQ(msg.DVS, kGalDvsE5b);
                             // Both health values share one field, each shifted to its own place.
                             // They differ here, so swapping them would fail.
                             EXPECT_EQ(msg.SHS, 1 << kGalShsE5bShift | 2 << kGalShsE1bShift);
                             EXPECT_EQ(msg.navSource, kGalInav);
                             EXPECT_EQ(msg.satId, 11);
                         }});
    }
    // The first message announces more to follow and must not be posted by itself. The second ends
    // the epoch and releases all 15 satellites in one record.
    cases.push_back({"SSR combined 10 then 5 satellites of one epoch: one call with 15",
                     ssrGps(1060, 3600, 1, 10, 1) + ssrGps(1060, 3600, 0, 5, 11), [](const PostRecorder& r) {
                         const auto m = r.ofKind(RtcmKind::SsrCombinedGps);
                         ASSERT_EQ(m.size(), 1u);
                         const RtcmSsrCombinedMsg msg = m[0].as<RtcmSsrCombinedMsg>();
                         EXPECT_EQ(msg.satCount, 15);
                         EXPECT_EQ(msg.sats[0].satId, 1);
                         EXPECT_EQ(msg.sats[14].satId, 15);
                         EXPECT_DOUBLE_EQ(msg.sats[14].c0, 15 * 0.1e-3);
                     }});
    // Clock messages, unlike combined ones, are posted one by one, so there are two records. The
    // change from 3600 to 3605 must drop the 20 satellites collected before, although the first
    // message had announced more.
    cases.push_back({"SSR clock of a new epoch holds its own satellites only",
                     ssrGps(1058, 3600, 1, 20, 1) + ssrGps(1058, 3605, 0, 3, 40), [](const PostRecorder& r) {
                         const auto m = r.ofKind(RtcmKind::SsrClockGps);
                         ASSERT_EQ(m.size(), 2u);
                         const RtcmSsrClockMsg msg = m[1].as<RtcmSsrClockMsg>();
                         EXPECT_EQ(msg.satCount, 3);
                         EXPECT_EQ(msg.epochTime, 3605u);
                         EXPECT_EQ(msg.sats[0].satId, 40);
                         EXPECT_EQ(msg.sats[3].satId, 0);
                     }});
    {
        std::string five;
        // First numbers 1, 64, 127, 190 and 253. All five announce more to follow, so the decoder
        // keeps adding to the same epoch.
        for (int k = 0; k < 5; ++k) five += ssrGps(1058, 7200, 1, 63, 1 + 63 * k);
        cases.push_back({"Five 63-satellite SSR clock messages of one epoch: 64 entries, none overwritten", five,
                         [](const PostRecorder& r) {
                             const auto m = r.ofKind(RtcmKind::SsrClockGps);
                             ASSERT_EQ(m.size(), 5u);
                             const RtcmSsrClockMsg msg = m.back().as<RtcmSsrClockMsg>();
                             // The first message fills 63 entries and the second just one more.
                             // Everything after that is discarded, and nextIndex stays at the end.
                             EXPECT_EQ(msg.satCount, 64);
                             EXPECT_EQ(msg.nextIndex, 64);
                             // Entries 0..62 from the first message, 63 from the second.
                             for (int i = 0; i < 64; ++i) {
                                 // C0 is compared and not the ID, because IDs repeat after 63
                                 // while C0 is unique. An overwritten entry would show a value
                                 // above 64 steps.
                                 EXPECT_DOUBLE_EQ(msg.sats[static_cast<std::size_t>(i)].c0, (1 + i) * 0.1e-3) << i;
                             }
                         }});
    }
    {
        BitWriter w;
        w.u(12, 4091).u(12, 321).u(8, 102).u(8, 0).u(6, 5).u(2, 3);
        // Each coordinate in 0.1 mm has a pair of flag bits before it. With the 6 bytes above, the
        // message now takes 23 bytes.
        w.u(2, 2).s(38, 10000).u(2, 1).s(38, 20000).u(2, 3).s(38, 30000).u(8, 9).u(8, 255);
        w.align();
        while (w.bytes().size() < 26) w.u(8, 0xFF);
        // The three filler bytes hold 24 one-bits, fewer than the 30 that extra30 needs. Since the
        // filler isn't zero, a decoder that read into it would leave something other than 0.
        cases.push_back({"4091 sub-type 102 in 26 bytes: no extra30, extra4", w.frame(), [](const PostRecorder& r) {
                             const auto m = r.ofKind(RtcmKind::Msg4091Position);
                             ASSERT_EQ(m.size(), 1u);
                             const Rtcm4091PositionMsg msg = m[0].as<Rtcm4091PositionMsg>();
                             EXPECT_EQ(msg.stationId, 321);
                             EXPECT_EQ(msg.extra30, 0u);
                             EXPECT_EQ(msg.extra4, 0);
                             EXPECT_EQ(msg.extra8a, 9u);
                             // The byte 255 comes back as -1, so this field is read as signed.
                             EXPECT_EQ(msg.extra8b, -1);
                             EXPECT_EQ(msg.stationFlags, 3 | 0x04);
                             // The three flag pairs in the order they were sent, the first in the
                             // highest bits.
                             EXPECT_EQ(msg.flagPairs, 2 << 4 | 1 << 2 | 3);
                             EXPECT_DOUBLE_EQ(msg.arpZ, 3.0);
                         }});
    }
    {
        // The header fills 8 bytes and two zero bytes follow. 31 satellites of 125 bits each would
        // need 3875 bits, so the body must be refused before any satellite is read.
        BitWriter w = legacyGpsHeader(1004, 31);
        w.align();
        while (w.bytes().size() < 10) w.u(8, 0);
        cases.push_back(
            {"1004 announcing 31 satellites in 10 bytes: header only", w.frame(), [](const PostRecorder& r) {
                 ASSERT_EQ(r.posts.size(), 1u);
                 EXPECT_EQ(r.posts[0].kind, RtcmKind::Header);
                 // The frame itself is intact, so its header post stays good. Only the record is
                 // left out.
                 EXPECT_TRUE(r.posts[0].good);
                 EXPECT_EQ(r.posts[0].msgNumber, 1004);
             }});
    }
    return cases;
}

TEST(Rtcm3Messages, PartCases) {
    for (const Case& c : partCases()) {
        // Names the case in each failure message, since the checks sit in lambdas and their line
        // alone wouldn't tell which input failed.
        SCOPED_TRACE(c.name);
        // A failed ASSERT in a check leaves that lambda only, so the remaining cases still run.
        c.check(decodeRtcm(c.bytes));
    }
}

// An MSM record written by a long message and then a short one holds the
// short one alone: the entries the long one used are cleared.
TEST(Rtcm3Messages, ShorterMsmClearsWhatTheLongerUsed) {
    MsmSpec wide;
    wide.number = 1077;
    wide.signals = {2, 3};
    // The default satellite has to go first. Otherwise ID 1 would be listed twice, with one mask
    // bit for two sets of data.
    wide.sats.clear();
    for (int id = 1; id <= 20; ++id) wide.sats.push_back(MsmSat{.id = id});
    MsmSpec narrow;
    narrow.number = 1077;
    narrow.sats = {MsmSat{.id = 30}};
    // Both frames go through one decoder in one stream. Decoded separately, the second would start
    // from an empty record and prove nothing.
    const PostRecorder r = decodeRtcm(msmFrame(wide) + msmFrame(narrow));
    const auto m = r.messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].as<RtcmMsmMsg>().satCount, 20);
    const RtcmMsmMsg last = m[1].as<RtcmMsmMsg>();
    EXPECT_EQ(last.satCount, 1);
    EXPECT_EQ(last.sats[0].satId, 30);
    EXPECT_EQ(last.sats[0].cellCount, 1);
    // Checks each remaining entry and not just the 20 used before, so a clearing loop with a wrong
    // bound shows up wherever it stops.
    for (std::size_t i = 1; i < last.sats.size(); ++i) {
        EXPECT_EQ(last.sats[i].satId, 0) << i;
        EXPECT_EQ(last.sats[i].cellCount, 0) << i;
        EXPECT_EQ(last.sats[i].cells[0].signalId, kMsmEmptyCell) << i;
    }
}

// MSM pseudorange and phase from rough and fine parts, and the raw invalid marks.
TEST(Rtcm3Messages, MsmRangesAndInvalidMarks) {
    MsmSpec s;
    s.number = 1077;
    s.signals = {2, 3, 4};
    s.sats = {MsmSat{.id = 5, .intMs = 80, .modMs = 256, .roughRate = 100}};
    // The fine parts are powers of two so the sums are easy to follow: 2^18 × 2^-29 ms and 2^20 ×
    // 2^-31 ms are both 2^-11 ms, about 146.4 m.
    s.cells = {MsmCell{.finePr = 1 << 18, .finePhase = 1 << 20, .lock = 700, .cnr = 720, .fineRate = -16384},
               MsmCell{.finePr = -524288, .finePhase = -8388608}, MsmCell{.finePr = 0, .fineRate = 10}};
    const RtcmMsmMsg m = onlyMsm(decodeRtcm(msmFrame(s)));
    // 80 ms plus 256/1024 ms.
    const double roughMs = 80.25;
    const RtcmMsmCell& c0 = m.sats[0].cells[0];
    EXPECT_NEAR(c0.pseudorange, (roughMs + std::ldexp(1.0, 18 - 29)) * 1e-3 * kLight, 1e-6);
    EXPECT_NEAR(c0.phaseRange, (roughMs + std::ldexp(1.0, 20 - 31)) * 1e-3 * kLight, 1e-6);
    EXPECT_EQ(c0.lockIndicator, 700u);
    // In MSM7 the signal strength comes in 1/16 dB-Hz: 720/16 = 45.
    EXPECT_FLOAT_EQ(c0.cnr, 45.0f);
    // An invalid fine value is handed on raw, without scale or rough part. The rough rate of 100
    // m/s must not be added, or the mark could no longer be recognised.
    EXPECT_EQ(c0.phaseRate, -16384.0);
    const RtcmMsmCell& c1 = m.sats[0].cells[1];
    EXPECT_EQ(c1.pseudorange, -524288.0);
    EXPECT_EQ(c1.phaseRange, -8388608.0);
    // The rough 100 m/s plus 10 steps of 0.0001 m/s, which shows that the rough rate does apply to
    // cells with a valid fine rate.
    EXPECT_DOUBLE_EQ(m.sats[0].cells[2].phaseRate, 100.001);
    EXPECT_EQ(m.msmFlags, kMsmDelivered | kMsmRoughMs);
}

// ---------------------------------------------------------------------------
// The RTCM standard's 1005 example

TEST(Rtcm3Messages, StandardExample1005) {
    const unsigned char frame[] = {0xD3, 0x00, 0x13, 0x3E, 0xD7, 0xD3, 0x02, 0x02, 0x98, 0x0E, 0xDE, 0xEF, 0x34,
                                   0xB4, 0xBD, 0x62, 0xAC, 0x09, 0x41, 0x98, 0x6F, 0x33, 0x36, 0x0B, 0x98};
    // The length is passed explicitly, because the frame contains zero bytes and a plain C string
    // would end at the first.
    const PostRecorder r = decodeRtcm(std::string(reinterpret_cast<const char*>(frame), sizeof frame));
    const auto m = r.ofKind(RtcmKind::Msg1005);
    ASSERT_EQ(m.size(), 1u);
    const Rtcm1005Msg msg = m[0].as<Rtcm1005Msg>();
    EXPECT_EQ(msg.stationId, 2003);
    EXPECT_EQ(msg.itrfYear, 0);
    EXPECT_EQ(msg.stationFlags, kStationGps);
    // The tolerance is half the 0.1 mm step of the message, so a coordinate off by a single step
    // fails.
    EXPECT_NEAR(msg.arpX, 1114104.5999, 5e-5);
    EXPECT_NEAR(msg.arpY, -4850729.7108, 5e-5);
    EXPECT_NEAR(msg.arpZ, 3975521.4643, 5e-5);
}

// ---------------------------------------------------------------------------
// Real station data

const Post* firstOf(const std::vector<Post>& posts, int kind) {
    // The result points into the given vector and holds only while that vector lives unchanged. It
    // is null when no post has the kind, which callers assert before using it.
    for (const Post& p : posts) {
        if (p.kind == kind) return &p;
    }
    return nullptr;
}

// Takes the length from the record's own field and not from a terminator, so a wrong length fails
// the comparison.
std::string text(const auto& field, int length) { return std::string(field.data(), static_cast<std::size_t>(length)); }

TEST(Rtcm3Messages, StationMessagesOfARealStream) {
    SKARVELIN_DATA_FILE(path, "rtcm3/pygpsdata-NTRIP-USCL00CHL0.log");
    const PostRecorder r = decodeRtcm(testsupport::readAll(path));
    const Post* p1005 = firstOf(r.posts, RtcmKind::Msg1005);
    const Post* p1006 = firstOf(r.posts, RtcmKind::Msg1006);
    ASSERT_TRUE(p1005 && p1006);
    // The station sends both messages for the same antenna, so both decoders have to arrive at one
    // position.
    for (const auto& [x, y, z] :
         {std::tuple{p1005->as<Rtcm1005Msg>().arpX, p1005->as<Rtcm1005Msg>().arpY, p1005->as<Rtcm1005Msg>().arpZ},
          std::tuple{p1006->as<Rtcm1006Msg>().arpX, p1006->as<Rtcm1006Msg>().arpY, p1006->as<Rtcm1006Msg>().arpZ}}) {
        EXPECT_NEAR(x, 1762489.6191, 5e-5);
        EXPECT_NEAR(y, -5027633.8438, 5e-5);
        EXPECT_NEAR(z, -3496008.8438, 5e-5);
    }
    EXPECT_NEAR(p1006->as<Rtcm1006Msg>().antennaHeight, 0.0343, 5e-5);

    const Post* p1033 = firstOf(r.posts, RtcmKind::Msg1033);
    ASSERT_TRUE(p1033);
    const Rtcm1033Msg m = p1033->as<Rtcm1033Msg>();
    EXPECT_EQ(text(m.descriptor, m.descriptorLength), "SEPCHOKE_B3E6   SPKE");
    EXPECT_EQ(text(m.serial, m.serialLength), "5856");
    EXPECT_EQ(text(m.receiverType, m.receiverTypeLength), "SEPT POLARX5");
    EXPECT_EQ(text(m.firmware, m.firmwareLength), "5.5.0");
    EXPECT_EQ(text(m.receiverSerial, m.receiverSerialLength), "3075024");

    const Post* p1029 = firstOf(r.posts, RtcmKind::Msg1029);
    ASSERT_TRUE(p1029);
    EXPECT_STREQ(p1029->as<Rtcm1029Msg>().text.data(), "Unknown");

    const Post* p1013 = firstOf(r.posts, RtcmKind::Msg1013);
    ASSERT_TRUE(p1013);
    const Rtcm1013Msg s = p1013->as<Rtcm1013Msg>();
    EXPECT_EQ(s.mjd, 60382);
    // 16:35:27 as seconds of the day.
    EXPECT_EQ(s.secondsOfDay, 59727u);
    EXPECT_EQ(s.announcementCount, 0);
    EXPECT_EQ(s.leapSeconds, 18);
}

TEST(Rtcm3Messages, ReceiverDescriptionOfAJavadStream) {
    SKARVELIN_DATA_FILE(path, "rtcm3/rtcm3.2.log");
    const PostRecorder r = decodeRtcm(testsupport::readAll(path));
    const auto all = r.ofKind(RtcmKind::Msg1033);
    ASSERT_EQ(all.size(), 3u);
    for (const Post& p : all) {
        const Rtcm1033Msg m = p.as<Rtcm1033Msg>();
        EXPECT_EQ(text(m.receiverType, m.receiverTypeLength), "JAVAD TRE_G3TH DELTA");
        EXPECT_EQ(m.stationId, 633);
    }
}

// ---------------------------------------------------------------------------
// Values convbin printed for the same streams (RINEX 3.04 observation and
// navigation files): the message values turned into its units agree.

TEST(Rtcm3Messages, LegacyObservationsAgreeWithConvbin) {
    SKARVELIN_DATA_FILE(path, "rtcm3/testglo.rtcm3");
    const PostRecorder r = decodeRtcm(testsupport::readAll(path));
    // G03 at 2009-12-18 23:07:00 GPS time: ms of week of a Friday.
    const std::uint32_t epochMs = (5 * 86400 + 23 * 3600 + 7 * 60) * 1000u;
    bool found = false;
    for (const Post& p : r.ofKind(RtcmKind::Msg1004)) {
        const Rtcm1004Msg m = p.as<Rtcm1004Msg>();
        if (m.header.epochMs != epochMs) continue;
        for (int i = 0; i < m.header.satCount && !found; ++i) {
            const Rtcm1004Sat& s = m.sats[static_cast<std::size_t>(i)];
            if (s.satId != 3) continue;
            found = true;
            // The pseudorange is sent modulo one light-millisecond, and the ambiguity counts the
            // whole ones: 67 × 299792.458 m + 127836.440 m gives the value expected below.
            const double code = s.l1Ambiguity * 299792.458 + s.l1Pseudorange;
            // Half of the last digit convbin prints. The other tolerances in these comparisons
            // follow the same rule.
            EXPECT_NEAR(code, 20213931.126, 0.0005);
            // The message gives phase as a difference to the L1 code in metres, so the code is
            // added back before converting to cycles.
            EXPECT_NEAR((code + s.l1PhaseMinusPr) / kL1Wavelength, 106224925.381, 0.0005);
            EXPECT_EQ(s.l1Cnr, 200);  // 50.0 dB-Hz
            EXPECT_NEAR(code + s.l2PrDiff, 20213930.686, 0.0005);
            // The L2 phase, too, is relative to the L1 code and not to the L2 code.
            EXPECT_NEAR((code + s.l2PhaseMinusPr) / kL2Wavelength, 82772669.679, 0.0005);
        }
        if (found) break;
    }
    EXPECT_TRUE(found);

    const auto eph = r.ofKind(RtcmKind::Msg1019);
    ASSERT_FALSE(eph.empty());
    // Points into eph, which therefore must stay a named variable until the last use.
    const Post* g03 = nullptr;
    for (const Post& p : eph) {
        if (p.as<Rtcm1019Msg>().satId == 3) {
            g03 = &p;
            break;
        }
    }
    ASSERT_TRUE(g03);
    EXPECT_NEAR(g03->as<Rtcm1019Msg>().sqrtA, 5153.67845154, 5e-9);
    EXPECT_NEAR(g03->as<Rtcm1019Msg>().e, 0.0127291339450, 5e-14);
}

// The GLONASS ephemeris packs its orbit and clock terms in sign and
// magnitude; two's complement would put R08 at X = -18844.365 km.
TEST(Rtcm3Messages, GlonassEphemerisInSignAndMagnitude) {
    SKARVELIN_DATA_FILE(path, "rtcm3/testglo.rtcm3");
    const PostRecorder r = decodeRtcm(testsupport::readAll(path));
    const auto all = r.ofKind(RtcmKind::Msg1020);
    const Post* r08 = nullptr;
    for (const Post& p : all) {
        if (p.as<Rtcm1020Msg>().satId == 8) {
            r08 = &p;
            break;
        }
    }
    ASSERT_TRUE(r08);
    // With 27 bits, 2^-11 km each, the sign bit read as two's complement would weigh -32768 km:
    // -32768 + 13923.635 = -18844.365.
    EXPECT_NEAR(r08->as<Rtcm1020Msg>().X, -13923.6352539, 5e-8);
}

TEST(Rtcm3Messages, MsmObservationsAgreeWithConvbin) {
    SKARVELIN_DATA_FILE(path, "rtcm3/rtcm3.2.log");
    const PostRecorder r = decodeRtcm(testsupport::readAll(path));
    // G05 1C at 2016-04-06 20:38:18 GPS time: ms of week of a Wednesday.
    const std::uint32_t epochMs = (3 * 86400 + 20 * 3600 + 38 * 60 + 18) * 1000u;
    bool found = false;
    for (const Post& p : r.ofKind(47 + 6)) {  // 1077
        const RtcmMsmMsg m = p.as<RtcmMsmMsg>();
        if (m.epochMs != epochMs) continue;
        for (int i = 0; i < m.satCount; ++i) {
            const RtcmMsmSat& s = m.sats[static_cast<std::size_t>(i)];
            if (s.satId != 5) continue;
            // Goes over every cell slot because filled cells can lie behind empty ones. An empty
            // slot has kMsmEmptyCell as its ID and is passed over by the signal test.
            for (const RtcmMsmCell& c : s.cells) {
                if (c.signalId != 2) continue;
                found = true;
                EXPECT_NEAR(c.pseudorange, 24370904.144, 0.0005);
                EXPECT_NEAR(c.phaseRange / kL1Wavelength, 128069642.894, 0.0005);
                // The sign changes because Doppler is positive while the range shrinks, whereas
                // phaseRate is the growth of the range.
                EXPECT_NEAR(-c.phaseRate / kL1Wavelength, 1906.702, 0.0005);
                EXPECT_FLOAT_EQ(c.cnr, 42.75f);
            }
        }
    }
    EXPECT_TRUE(found);
}

// ---------------------------------------------------------------------------
// Real captures: SSR widths, and every capture decoded within its payloads

// A kernel whose bit reader the test can look at after each frame.
class ProbeKernel : public decoders::RtcmKernel {
public:
    ProbeKernel() : RtcmKernel(nullptr) {}
    // Shows the reader as it stands at the moment, so it has to be looked at before the next frame
    // is run.
    const BitReader& reader() const { return bitReader; }
};

// Decodes a capture frame by frame, calling `after` with each good frame's
// header and the reader as the body decoder left it.
void eachFrame(const std::string& bytes, const std::function<void(const RtcmFrameHeader&, const BitReader&)>& after) {
    ProbeKernel kernel;
    DecoderDriver driver{&kernel, 0};
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        // Never offers more than the kernel has room for. A capture larger than its buffer is fed
        // in pieces, with complete frames taken out between them.
        const int n = std::min<int>(kernel.freeSpace(), static_cast<int>(bytes.size() - taken));
        kernel.put(testsupport::byteSpan(bytes).data() + taken, n);
        taken += static_cast<std::size_t>(n);
        while (driver.run(true)) after(kernel.currentHeader(), kernel.reader());
        // Without free space nothing was added and nothing more will be, so the loop would never
        // end.
        if (n == 0) break;
    }
}

// A hub opened again decodes as a new one: an SSR clock epoch begun before
// the open is not continued after it, and a frame begun before it is gone.
TEST(Rtcm3Messages, ReopenedHubStartsAfresh) {
    DecoderHub hub;
    const std::int32_t streams[] = {static_cast<std::int32_t>(DecoderStreamType::Rtcm3)};
    PostRecorder before, after;
    hub.open(nullptr, streams, 1);
    hub.setMessageSink(&before);
    // Announces more messages for epoch 3600, which leaves the epoch open when the hub is
    // reopened.
    const std::string first = ssrGps(1058, 3600, 1, 20, 1);
    hub.feed(testsupport::byteSpan(first));
    const std::string cut = ssrGps(1058, 3600, 1, 5, 30);
    // Two bytes short, so the frame's checksum is incomplete and the hub is left holding a partial
    // frame.
    hub.feed(testsupport::byteSpan(cut).first(cut.size() - 2));
    hub.open(nullptr, streams, 1);
    hub.setMessageSink(&after);
    // The same epoch as before on purpose. If state survived the reopening, this would continue it
    // and give 23 satellites, not 3.
    const std::string next = ssrGps(1058, 3600, 0, 3, 40);
    hub.feed(testsupport::byteSpan(next));
    const auto m = after.ofKind(RtcmKind::SsrClockGps);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].as<RtcmSsrClockMsg>().satCount, 3);
    EXPECT_EQ(m[0].as<RtcmSsrClockMsg>().sats[0].satId, 40);
    EXPECT_EQ(after.posts.size(), 2u);  // its header and its record
}

TEST(Rtcm3Messages, SsrWidthsEndInTheLastPayloadByte) {
    const std::vector<int> numbers{1057, 1058, 1060, 1063, 1064, 1240, 1241, 1243, 1259};
    std::map<int, int> checked;
    for (const char* file :
         {"rtcm3/pygpsdata-1240-1264.log", "rtcm3/pygpsdata-NTRIP-1300-1302.log", "rtcm3/pygpsdata-RTCM3.log"}) {
        SKARVELIN_DATA_FILE(path, file);
        eachFrame(testsupport::readAll(path), [&](const RtcmFrameHeader& h, const BitReader& reader) {
            // Other message types in the captures are not held to this rule.
            if (std::find(numbers.begin(), numbers.end(), h.msgNumber) == numbers.end()) return;
            ++checked[h.msgNumber];
            EXPECT_FALSE(reader.overrun()) << h.msgNumber;
            EXPECT_GE(reader.bitsLeft(), 0) << h.msgNumber;
            // Up to 7 bits may remain, as padding to a whole byte. A wrong width in a satellite
            // block adds up over the satellites and leaves more than that or overruns the payload.
            EXPECT_LT(reader.bitsLeft(), 8) << h.msgNumber << " in " << file;
        });
    }
    // Guards against passing without having tested anything: a number that never occurred reads as
    // 0 here and fails.
    for (int n : numbers) EXPECT_GT(checked[n], 0) << "no message " << n << " in the captures";
}

// Every capture decodes in one block and byte by byte to the same posts, and
// every good frame of a decoded number is delivered but for the empty MSM of
// USCL00CHL0 and the BeiDou SSR frames too short for their announced
// satellites.
TEST(Rtcm3Messages, EveryCaptureDecodesWithinItsPayloads) {
    const auto data = testsupport::dataDir();
    if (!data || !std::filesystem::is_directory(*data / "rtcm3")) GTEST_SKIP() << "test data not found: rtcm3";
    for (const auto& entry : std::filesystem::directory_iterator(*data / "rtcm3")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string bytes = testsupport::readAll(entry.path());
        const PostRecorder whole = decodeRtcm(bytes);
        PostRecorder single;
        {
            DecoderHub hub;
            const std::int32_t streams[] = {static_cast<std::int32_t>(DecoderStreamType::Rtcm3)};
            hub.open(nullptr, streams, 1);
            hub.setMessageSink(&single);
            // One byte at a time puts a block boundary at every position of every frame, so any
            // state lost between calls changes the posts.
            for (const std::uint8_t& b : testsupport::byteSpan(bytes)) hub.feed({&b, 1});
        }
        // Has to stop the test on a mismatch, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(whole.posts.size(), single.posts.size());
        for (std::size_t i = 0; i < whole.posts.size(); ++i) {
            EXPECT_EQ(whole.posts[i].kind, single.posts[i].kind);
            EXPECT_EQ(whole.posts[i].msgNumber, single.posts[i].msgNumber);
            EXPECT_EQ(whole.posts[i].good, single.posts[i].good);
        }
        std::map<int, int> frames, delivered;
        for (const Post& p : whole.posts) {
            if (p.kind == RtcmKind::Header) {
                // Only good headers count, since a frame that failed its check is not expected to
                // deliver a record.
                if (p.good) ++frames[p.msgNumber];
            } else {
                ++delivered[p.msgNumber];
            }
        }
        for (const auto& [number, count] : frames) {
            // The numbers whose good frames must each give one record. 1060 is not among them
            // because several of its frames can end in a single post, as the combined case in the
            // table shows.
            const bool decoded = (number >= 1001 && number <= 1013 && number != 1014) || number == 1019 ||
                                 number == 1020 || number == 1029 || number == 1032 || number == 1033 ||
                                 number == 1042 || (number >= 1044 && number <= 1046) ||
                                 (number >= 1071 && number <= 1137 && number % 10 >= 1 && number % 10 <= 7) ||
                                 number == 1230 || number == 1057 || number == 1058 || number == 1063 ||
                                 number == 1064 || number == 1240 || number == 1241 || number == 1243 || number == 1259;
            const bool emptyMsm = name == "pygpsdata-NTRIP-USCL00CHL0.log" &&
                                  (number == 1116 || number == 1117 || number == 1136 || number == 1137);
            if (decoded && !emptyMsm) {
                // A number without any record reads as 0 from the map, so a message type that is
                // silently dropped fails here as well.
                EXPECT_EQ(delivered[number], count) << number;
            }
            // For these two the opposite is required: the frames may be counted as good, but no
            // record may come from them.
            if (number == 1258 || number == 1261) {
                EXPECT_EQ(delivered[number], 0) << number;
            }
        }
    }
}

}  // namespace
