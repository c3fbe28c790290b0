/*
 * Checks the numbers behind the satellite series plots: which function serves a data type id, and
 * what value or absence of value that function returns. Mostly table-driven cases fill a
 * satellite, signal or epoch record by hand, call the function and hand the result to expectValue,
 * which treats "no value" as an outcome as important as a number. The UBX tests wrap message
 * payloads, real or built byte by byte, into an epoch's blob first, so the walk over the blob's
 * items is exercised too. The last test goes through the route and the combined inputs, joining
 * the pieces checked separately before.
 */
#include "plot/sat_series_values.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "decoders/ubx/ubx_maps.h"
#include "model/message_blob.h"
#include "model/units.h"
#include "model/workspace.h"
#include "support/test_data.h"
#include "support/ubx_payloads.h"

using namespace plot;
using model::EpochRecord;
using model::f32;
using model::f64;
using model::i32;
using model::SatEntry;
using model::SatOrbitRecord;
using model::SignalEntry;
using model::u8;
namespace SF = model::SignalFlags;
namespace SatFlags = model::SatFlags;

namespace {

constexpr f64 kC = 299792458.0;  // m/s, IS-GPS-200
constexpr f64 kGpsL1Hz = 1575.42e6;
constexpr f64 kGpsL2Hz = 1227.60e6;
// Wavelength in metres, about 0.1903 for L1 and 0.2442 for L2. Expected values multiply by it to
// turn cycles into metres and divide by it for the reverse.
constexpr f64 kL1 = kC / kGpsL1Hz;
constexpr f64 kL2 = kC / kGpsL2Hz;
constexpr model::SignalSlot kSlot1C = 1;   // GPS L1 C/A
constexpr model::SignalSlot kSlot1P = 5;   // GPS L1 P, the same carrier
constexpr model::SignalSlot kSlot2W = 23;  // GPS L2 P(Y)
// Default-constructed, so it holds nothing. In the tables it means that the function must return
// an empty optional, which is different from returning 0.
constexpr std::optional<f64> kNone;

// A value within `tolerance` of `expected`, or no value when none is expected.
void expectValue(const std::optional<f64>& got, const std::optional<f64>& expected, f64 tolerance,
                 const testing::Message& what) {
    // The assertion has to stop here on a mismatch, because the lines below would otherwise
    // dereference an empty optional. In a helper it leaves just the helper, so the calling test
    // goes on with its next case.
    ASSERT_EQ(got.has_value(), expected.has_value()) << what;
    if (expected) {
        // The bound is inclusive, so callers pass a tolerance of 0 where the result must match
        // exactly.
        EXPECT_NEAR(*got, *expected, tolerance) << what;
    }
}

// The three switches choose the units of clocks, Code - Phase and Phase - Phase. Every other
// setting keeps its default, so a case depends on nothing but the switch it names.
model::GeneralSettings settingsWith(bool clocksInMetres, bool codePhaseInMetres = false,
                                    bool phasePhaseInCycles = false) {
    model::GeneralSettings s;
    s.CLOKS_METER_CHECK = clocksInMetres;
    s.CODE_PHASE_METER_CHECK = codePhaseInMetres;
    s.PHASE_PHASE_CYCLE_CHECK = phasePhaseInCycles;
    return s;
}

TEST(SatSeriesValues, RouteById) {
    struct Case {
        i32 id;
        SatSeriesRoute route;
    };
    // The ids sit on both sides of the places where the route changes, so a range that is off by
    // one at either end shows up. For example 547 and 564 must fall back to kMeasurement while 548
    // and 563 are kUbx. Gaps inside a family count as well: 185 lies between two satellite ids and
    // is routed as a measurement.
    const Case cases[] = {
        {181, SatSeriesRoute::kMeasurement}, {182, SatSeriesRoute::kSatellite},   {184, SatSeriesRoute::kSatellite},
        {185, SatSeriesRoute::kMeasurement}, {186, SatSeriesRoute::kSatellite},   {195, SatSeriesRoute::kSatellite},
        {196, SatSeriesRoute::kMeasurement}, {197, SatSeriesRoute::kMeasurement}, {219, SatSeriesRoute::kMeasurement},
        {220, SatSeriesRoute::kCombination}, {221, SatSeriesRoute::kCombination}, {222, SatSeriesRoute::kMeasurement},
        {230, SatSeriesRoute::kMeasurement}, {231, SatSeriesRoute::kCombination}, {233, SatSeriesRoute::kCombination},
        {234, SatSeriesRoute::kMeasurement}, {240, SatSeriesRoute::kMeasurement}, {241, SatSeriesRoute::kSatellite},
        {244, SatSeriesRoute::kSatellite},   {245, SatSeriesRoute::kMeasurement}, {547, SatSeriesRoute::kMeasurement},
        {548, SatSeriesRoute::kUbx},         {563, SatSeriesRoute::kUbx},         {564, SatSeriesRoute::kMeasurement},
        {570, SatSeriesRoute::kMeasurement}, {571, SatSeriesRoute::kUbx},         {594, SatSeriesRoute::kUbx},
        {595, SatSeriesRoute::kMeasurement},
    };
    for (const Case& c : cases) EXPECT_EQ(satSeriesRoute(c.id), c.route) << c.id;
}

// ---- Satellite values ------------------------------------------------------

struct SatCase {
    const char* what;
    i32 id;
    model::SatSystemId system;
    // GLONASS frequency number; the table takes -3 and 6 as known and 25 as unknown, which must
    // give no value.
    model::i8 gloFreq;
    u8 flags;
    // Tells whether the satellite points at an orbit record. It is separate from the kOrbit bit in
    // flags so that the cases can set one without the other; a computed angle needs both.
    bool orbitRecord;
    // The angles reported by the receiver, in whole degrees. They count only when their own bit is
    // set in flags, since 0 is a valid angle and cannot stand for "absent".
    model::i8 elevation;
    model::i16 azimuth;
    // The angles computed from the orbit, with fractions of a degree; they go into the orbit
    // record even when the satellite does not point at it.
    f32 orbitElevation;
    f32 orbitAzimuth;
    bool clocksInMetres;
    std::optional<f64> value;
};

constexpr u8 kAngles = SatFlags::kElevation | SatFlags::kAzimuth;
constexpr u8 kAll = kAngles | SatFlags::kOrbit;

// Azimuth differences are expected wrapped into -180 up to but not including 180. Receiver 359
// less computed 0.4 is 358.6, which wraps to -1.4; 0 less 359.6 wraps to +0.4; exactly 180 comes
// out as -180. The differences also need both sources, so a missing receiver bit gives no value
// even though the orbit is there.
const SatCase kSatCases[] = {
    {"frequency number", 182, model::kSysGlonass, -3, 0, false, 0, 0, 0, 0, false, -3.0},
    {"frequency number +6", 182, model::kSysGlonass, 6, 0, false, 0, 0, 0, 0, false, 6.0},
    {"frequency number unknown", 182, model::kSysGlonass, 25, 0, false, 0, 0, 0, 0, false, kNone},
    {"frequency number of GPS", 182, model::kSysGps, 0, 0, false, 0, 0, 0, 0, false, kNone},
    {"receiver elevation", 183, 0, 0, kAngles, false, -3, 300, 0, 0, false, -3.0},
    {"receiver elevation, no bit", 183, 0, 0, SatFlags::kAzimuth, false, -3, 300, 0, 0, false, kNone},
    {"receiver azimuth", 184, 0, 0, kAngles, false, -3, 300, 0, 0, false, 300.0},
    {"receiver azimuth, no bit", 184, 0, 0, SatFlags::kElevation, false, -3, 300, 0, 0, false, kNone},
    {"computed elevation", 186, 0, 0, kAll, true, 0, 0, 45.5f, 123.25f, false, 45.5},
    {"computed azimuth", 187, 0, 0, kAll, true, 0, 0, 45.5f, 123.25f, false, 123.25},
    {"orbit bit without record", 186, 0, 0, kAll, false, 0, 0, 45.5f, 123.25f, false, kNone},
    {"record without orbit bit", 187, 0, 0, kAngles, true, 0, 0, 45.5f, 123.25f, false, kNone},
    {"elevation RCV-CALC", 188, 0, 0, kAll, true, 30, 0, 29.5f, 0, false, 0.5},
    {"elevation RCV-CALC, no receiver", 188, 0, 0, SatFlags::kOrbit, true, 30, 0, 29.5f, 0, false, kNone},
    {"azimuth RCV-CALC", 189, 0, 0, kAll, true, 0, 10, 0, 5.0f, false, 5.0},
    {"azimuth RCV-CALC across north", 189, 0, 0, kAll, true, 0, 359, 0, 0.4f, false, -1.4},
    {"azimuth RCV-CALC across north, other way", 189, 0, 0, kAll, true, 0, 0, 0, 359.6f, false, 0.4},
    {"azimuth RCV-CALC half a turn", 189, 0, 0, kAll, true, 0, 180, 0, 0.0f, false, -180.0},
    {"azimuth RCV-CALC, no receiver", 189, 0, 0, SatFlags::kOrbit, true, 0, 10, 0, 5.0f, false, kNone},
    {"SP3 X", 241, 0, 0, kAll, true, 0, 0, 0, 0, false, kNone},
    {"SP3 clock", 244, 0, 0, kAll, true, 0, 0, 0, 0, false, kNone},
    {"orbits reckoned mark", 185, 0, 0, kAll, true, 0, 0, 0, 0, false, kNone},
    {"a measurement id", 201, 0, 0, kAll, true, 0, 0, 0, 0, false, kNone},
};

TEST(SatSeriesValues, SatelliteAnglesAndFrequencyNumber) {
    for (const SatCase& c : kSatCases) {
        // Declared inside the loop, together with the satellite that points at it, so the pointer
        // stays valid for the call and nothing carries over to the next case.
        SatOrbitRecord orbit;
        orbit.elevation = c.orbitElevation;
        orbit.azimuth = c.orbitAzimuth;
        SatEntry sat;
        sat.system = c.system;
        sat.prn = 5;
        sat.gloFreq = c.gloFreq;
        sat.flags = c.flags;
        sat.elevation = c.elevation;
        sat.azimuth = c.azimuth;
        sat.orbit = c.orbitRecord ? &orbit : nullptr;
        // The tolerance has to cover single precision angles. 359.6f is stored as about
        // 359.600006, so the wrapped difference is about 0.399994 instead of 0.4, an error of 6e-6
        // degrees.
        expectValue(satSeriesValue(&sat, c.id, settingsWith(c.clocksInMetres)), c.value, 1e-5,
                    testing::Message() << c.what);
    }
    // A missing satellite must be answered with no value before anything is read from it.
    EXPECT_FALSE(satSeriesValue(nullptr, 183, {}));
}

TEST(SatSeriesValues, OrbitClockIodeAndPosition) {
    SatOrbitRecord orbit;
    orbit.iode = 77;
    orbit.clock = 1e-4;          // s
    orbit.clockDrift = 2.5e-12;  // s/s
    orbit.position[0] = 15'600'000.5;
    orbit.position[1] = -7'540'000.25;
    orbit.position[2] = 20'140'000.0;
    SatEntry sat;
    // The bit and the pointer are both needed for the orbit values below; the end of the test
    // clears the bit alone.
    sat.flags = SatFlags::kOrbit;
    sat.orbit = &orbit;
    struct Case {
        i32 id;
        bool metres;
        f64 value;
    };
    // The metre switch changes clock and drift only: 1e-4 s is 100 us or 29979.2458 m, and 2.5e-12
    // s/s is 2.5 ps/s or about 0.00075 m/s. Position is in metres either way, which is why one
    // coordinate is asked for with the switch on.
    const Case cases[] = {
        {190, false, 100.0},        // us
        {190, true, 29'979.2458},   // 1e-4 s of light
        {191, false, 2.5},          // ps/s
        {191, true, 2.5e-12 * kC},  // m/s
        {192, false, 77},          {193, false, 15'600'000.5}, {194, true, -7'540'000.25}, {195, false, 20'140'000.0},
    };
    // The tolerance scales with the value, as the expected numbers run from below 0.001 to 20
    // million and no single absolute bound would suit both ends.
    for (const Case& c : cases)
        expectValue(satSeriesValue(&sat, c.id, settingsWith(c.metres)), c.value, 1e-9 * std::fabs(c.value),
                    testing::Message() << c.id << (c.metres ? " m" : ""));
    // The pointer still leads to a filled record, so this shows that the flag alone is enough to
    // withhold the clock.
    sat.flags = 0;
    EXPECT_FALSE(satSeriesValue(&sat, 190, {}));
}

// ---- Signal values ---------------------------------------------------------

struct MeasurementCase {
    const char* what;
    i32 id;
    // Says which measurements are present. Cases leave a plausible number in a field whose bit is
    // clear, to prove that the number is not used then.
    u8 flags;
    f32 snr;
    f64 code;
    f64 phase;
    f64 doppler;
    // Affects just Code - Phase (id 219) in this table: cycles when false, metres when true.
    bool codePhaseInMetres;
    std::optional<f64> value;
};

constexpr u8 kAllMeasurements = SF::kCode | SF::kPhase | SF::kDoppler | SF::kSnr;
// A pseudorange in metres. It is a plain number and has nothing to do with the flag SF::kCode.
constexpr f64 kCode = 21'000'000.25;

// Two conditions decide whether a value exists. The flag must be set, and for SNR and Code - Phase
// the size must also reach a threshold between 0.3 or 0.4 and 0.5. For phase it is the magnitude
// that counts: -0.5 is accepted while -0.3 and 0.3 are not, so a test such as "phase > 0" would
// lose valid negative phases. Ids 295 to 297 differ: they take the code, phase and snr fields as
// they are, with no flag set.
const MeasurementCase kMeasurementCases[] = {
    {"SNR 0.4", 197, SF::kSnr, 0.4f, 0, 0, 0, false, kNone},
    {"SNR 0.5", 197, SF::kSnr, 0.5f, 0, 0, 0, false, 0.5},
    {"SNR without its flag", 197, SF::kCode, 45.0f, 0, 0, 0, false, kNone},
    {"code", 201, SF::kCode, 0, kCode, 0, 0, false, kCode},
    {"code without its flag", 201, SF::kPhase, 0, kCode, 0, 0, false, kNone},
    {"negative phase", 202, SF::kPhase, 0, 0, -5'936'986.221, 0, false, -5'936'986.221},
    {"phase without its flag", 202, SF::kCode, 0, 0, 1000.0, 0, false, kNone},
    {"Doppler", 203, SF::kDoppler, 0, 0, 0, -2599.25, false, -2599.25},
    {"Doppler without its flag", 203, SF::kSnr, 0, 0, 0, -2599.25, false, kNone},
    {"code - phase", 219, kAllMeasurements, 0, kCode, 1000.0, 0, false, kCode / kL1 - 1000.0},
    {"code - phase in metres", 219, kAllMeasurements, 0, kCode, 1000.0, 0, true, kCode - 1000.0 * kL1},
    {"code - negative phase", 219, kAllMeasurements, 0, kCode, -5'936'986.221, 0, false, kCode / kL1 + 5'936'986.221},
    {"code - phase -0.5", 219, kAllMeasurements, 0, kCode, -0.5, 0, false, kCode / kL1 + 0.5},
    {"code - phase -0.3", 219, kAllMeasurements, 0, kCode, -0.3, 0, false, kNone},
    {"code - phase 0.3", 219, kAllMeasurements, 0, kCode, 0.3, 0, false, kNone},
    {"code 0.3 - phase", 219, kAllMeasurements, 0, 0.3, 1000.0, 0, false, kNone},
    {"code - phase, no phase flag", 219, SF::kCode, 0, kCode, 1000.0, 0, false, kNone},
    {"code - phase, no code flag", 219, SF::kPhase, 0, kCode, 1000.0, 0, false, kNone},
    {"RTCM 3 range difference", 295, 0, 3.0f, -1.25, 0.75, 0, false, -1.25},
    {"RTCM 3 phase - range", 296, 0, 3.0f, -1.25, 0.75, 0, false, 0.75},
    {"RTCM 3 SNR", 297, 0, 3.0f, -1.25, 0.75, 0, false, 3.0},
    // Ids without a source give no value rather than a constant zero.
    {"SNR - SNR20", 207, kAllMeasurements, 45.0f, kCode, 1000.0, -10.0, false, kNone},
    {"SNR20", 198, kAllMeasurements, 45.0f, kCode, 1000.0, -10.0, false, kNone},
    {"tracking time", 200, kAllMeasurements, 45.0f, kCode, 1000.0, -10.0, false, kNone},
    {"code smoothing correction", 208, kAllMeasurements, 45.0f, kCode, 1000.0, -10.0, false, kNone},
    {"181", 181, kAllMeasurements, 45.0f, kCode, 1000.0, -10.0, false, kNone},
    {"199", 199, kAllMeasurements, 45.0f, kCode, 1000.0, -10.0, false, kNone},
    {"205", 205, kAllMeasurements, 45.0f, kCode, 1000.0, -10.0, false, kNone},
    {"206", 206, kAllMeasurements, 45.0f, kCode, 1000.0, -10.0, false, kNone},
    {"294", 294, kAllMeasurements, 45.0f, kCode, 1000.0, -10.0, false, kNone},
    {"multipath, formed by the drawer", 234, kAllMeasurements, 45.0f, kCode, 1000.0, -10.0, false, kNone},
};

TEST(SatSeriesValues, MeasurementsByFlagAndPresence) {
    SatEntry sat;  // GPS 1
    sat.prn = 1;
    EpochRecord epoch;
    for (const MeasurementCase& c : kMeasurementCases) {
        // A fresh entry per case, so that a field left over from the previous row cannot supply a
        // value that should be absent.
        SignalEntry s;
        s.slot = kSlot1C;
        s.flags = c.flags;
        s.snr = c.snr;
        s.code = c.code;
        s.phase = c.phase;
        s.doppler = c.doppler;
        // Cycles here reach about 110 million, where a double still resolves roughly 1.5e-8, so
        // 1e-6 is tight but attainable.
        expectValue(measurementValue(&s, c.id, &sat, &epoch, settingsWith(false, c.codePhaseInMetres)), c.value, 1e-6,
                    testing::Message() << c.what);
    }
    EXPECT_FALSE(measurementValue(nullptr, 201, &sat, &epoch, {}));
}

TEST(SatSeriesValues, ClockSteeredMeasurements) {
    SatEntry sat;
    sat.prn = 1;
    SignalEntry s;
    s.slot = kSlot1C;
    // The Doppler bit stays set for the whole test; further down only the Doppler value is zeroed.
    s.flags = kAllMeasurements;
    s.code = kCode;
    s.phase = 1'000'000.0;
    s.doppler = -1000.0;          // Hz, receding
    constexpr f64 kDrift = 1e-8;  // s/s: the receiver clock runs fast

    EpochRecord epoch;
    // The offset and the drift each have a bit of their own. The checks below drop one at a time
    // while both numbers stay in the epoch, so a result that vanishes does so because of its bit.
    epoch.flags = model::EpochFlags::kClockOffset | model::EpochFlags::kClockDrift;
    epoch.clockOffsetMs = 0.1f;
    epoch.clockDrift = kDrift;

    // A fast clock lowers every measured frequency by drift x carrier; the
    // true Doppler is the measured one plus that.
    const auto doppler = measurementValue(&s, 211, &sat, &epoch, {});
    ASSERT_TRUE(doppler);
    // 1e-8 x 1575.42 MHz is 15.7542 Hz, so the result is -984.2458 Hz. A wrong sign would give
    // -1015.7542, far outside the tolerance.
    EXPECT_NEAR(*doppler, -1000.0 + kDrift * kGpsL1Hz, 1e-9);

    // Without Doppler of its own, the steered code is the code less the
    // clock offset's light travel.
    SignalEntry still = s;
    still.doppler = 0;
    epoch.flags = model::EpochFlags::kClockOffset;
    // Starts from 0.1f widened to double, the number the epoch really holds. Writing 0.1 instead
    // would differ by about 1.5e-12 s, or 0.45 mm of light travel, which is more than the 1e-6 m
    // allowed below.
    const f64 offsetS = static_cast<f64>(0.1f) / 1000.0;
    // An offset of 0.1 ms is 1e-4 s, so the code loses about 29979.25 m.
    expectValue(measurementValue(&still, 209, &sat, &epoch, {}), kCode - offsetS * kC, 1e-6,
                testing::Message() << "steered code");
    // The same offset in cycles of the carrier: 1e-4 s x 1575.42 MHz is 157542, which leaves about
    // 842458 cycles.
    expectValue(measurementValue(&still, 210, &sat, &epoch, {}), 1'000'000.0 - offsetS * kGpsL1Hz, 1e-6,
                testing::Message() << "steered phase");

    EXPECT_FALSE(measurementValue(&s, 211, &sat, &epoch, {})) << "no drift";
    epoch.flags = model::EpochFlags::kClockDrift;
    EXPECT_FALSE(measurementValue(&s, 209, &sat, &epoch, {})) << "no clock offset";
    // The offset bit is now clear, yet the steered Doppler has its value: it depends on the drift
    // alone, as the steered code depends on the offset.
    EXPECT_TRUE(measurementValue(&s, 211, &sat, &epoch, {}));
    EXPECT_FALSE(measurementValue(&s, 211, &sat, nullptr, {})) << "no epoch";
    EXPECT_FALSE(measurementValue(&s, 211, nullptr, &epoch, {})) << "no satellite, no wavelength";
    SatEntry glonass;
    // GLONASS satellites share FDMA slots but not carriers, so the wavelength follows from the
    // satellite's frequency number and not from the slot alone.
    glonass.system = model::kSysGlonass;
    glonass.prn = 3;
    glonass.gloFreq = model::kGloFreqUnknown;
    EXPECT_FALSE(measurementValue(&s, 211, &glonass, &epoch, {})) << "FDMA carrier without frequency number";
    EXPECT_FALSE(measurementValue(&s, 219, &glonass, &epoch, {})) << "FDMA carrier without frequency number";
}

// The first epoch of a real RINEX 2 file: G07's L1 phase is negative, as
// phases often are, and Code - Phase still has its value.
TEST(SatSeriesValues, RealNegativePhaseHasCodeMinusPhase) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/york0440.15o");
    auto ws = std::make_unique<model::Workspace>();
    // The input count and path must be in place before the loader runs, since it is given just the
    // index 0 and finds the file through the workspace.
    ws->job.inputCount = 1;
    model::setFixedTextTruncated(ws->job.inputs[0].path, path.string());
    ASSERT_EQ(decoders::loadInputFile(*ws, 0, model::SourceType::kRinex), 0);
    // Guards the access to the first epoch on the next line.
    ASSERT_FALSE(ws->channels[0].epochs.empty());
    const EpochRecord& first = ws->channels[0].epochs[0];

    // " 15  2 13  0  0  0.0000000  0 10G07...": L1 -5936986.221, C1 24482102.132.
    constexpr f64 kFileL1 = -5'936'986.221;
    constexpr f64 kFileC1 = 24'482'102.132;
    // Points into the loaded epoch, as does the signal pointer below, so the workspace must stay
    // alive and unchanged until the last check.
    const SatEntry* g07 = nullptr;
    for (const SatEntry& sat : first.satellites())
        if (sat.system == model::kSysGps && sat.prn == 7) g07 = &sat;
    ASSERT_NE(g07, nullptr);
    const SignalEntry* l1 = nullptr;
    // The signal is found by its phase value and not by its slot, so the check does not depend on
    // how the reader assigns slots. The code is compared afterwards to make sure that the right
    // entry was picked.
    for (const SignalEntry& s : g07->signalSpan())
        if ((s.flags & SF::kPhase) && std::fabs(s.phase - kFileL1) < 1e-6) l1 = &s;
    ASSERT_NE(l1, nullptr);
    ASSERT_NEAR(l1->code, kFileC1, 1e-6);

    // Subtracting a negative phase adds to the result: about 128.65 million cycles of code plus
    // 5.94 million of phase give 134.59 million. In metres, checked next, the sum is about 25.61
    // million.
    expectValue(measurementValue(l1, 219, g07, &first, {}), kFileC1 / kL1 - kFileL1, 1e-5,
                testing::Message() << "cycles");
    expectValue(measurementValue(l1, 219, g07, &first, settingsWith(false, true)), kFileC1 - kFileL1 * kL1, 1e-6,
                testing::Message() << "metres");
}

// ---- Combinations of two signals -------------------------------------------

// Ionosphere-free coefficients of GPS L1 and L2 from the frequencies:
// 2.5457 on L1, 1.5457 on L2.
constexpr f64 kIfL1 = kGpsL1Hz * kGpsL1Hz / (kGpsL1Hz * kGpsL1Hz - kGpsL2Hz * kGpsL2Hz);
// The two coefficients differ by exactly 1, so a range common to both signals passes through
// unchanged. With codes 4 m apart the result is codeA - 4 x 1.5457, that is codeA - 6.18 m, which
// is the form the table uses.
constexpr f64 kIfL2 = kGpsL2Hz * kGpsL2Hz / (kGpsL1Hz * kGpsL1Hz - kGpsL2Hz * kGpsL2Hz);

struct PairCase {
    const char* what;
    i32 id;
    // Slot of the second signal; the first is kSlot1C in every case. It decides whether the two
    // carriers differ.
    model::SignalSlot slotB;
    // Codes in metres, phases in cycles; 0 or 0.3 stands for a measurement that is absent.
    f64 codeA, phaseA, codeB, phaseB;
    bool phaseInCycles;
    std::optional<f64> value;
};

constexpr f64 kCodeA = 22'000'000.0;
constexpr f64 kPhaseA = -5'000'000.0;  // cycles
constexpr f64 kPhaseB = -3'900'000.0;

// Each combination needs its own set of inputs. Phase - Phase also wants the codes, so a zero code
// b gives no value, while the ionosphere-free phase works with both codes at zero. On one carrier
// the ionosphere-free denominator f1^2 - f2^2 is zero, so those ids give nothing, but Phase -
// Phase is still defined. Units can even change the sign: -5000000 less -3900000 is -1100000
// cycles, yet about +951 m, because the L2 cycle is longer.
const PairCase kPairCases[] = {
    {"code - code", 220, kSlot2W, kCodeA, 0, kCodeA + 4, 0, false, -4.0},
    {"code - code, b 0.3", 220, kSlot2W, kCodeA, 0, 0.3, 0, false, kNone},
    {"code - code, a 0.3", 220, kSlot2W, 0.3, 0, kCodeA, 0, false, kNone},
    {"phase - phase, cycles", 221, kSlot2W, kCodeA, kPhaseA, kCodeA, kPhaseB, true, kPhaseA - kPhaseB},
    {"phase - phase, metres", 221, kSlot2W, kCodeA, kPhaseA, kCodeA, kPhaseB, false, kPhaseA* kL1 - kPhaseB* kL2},
    {"phase - phase, b phase -0.3", 221, kSlot2W, kCodeA, kPhaseA, kCodeA, -0.3, true, kNone},
    {"phase - phase, no code b", 221, kSlot2W, kCodeA, kPhaseA, 0, kPhaseB, true, kNone},
    {"phase - phase, same carrier", 221, kSlot1P, kCodeA, kPhaseA, kCodeA, kPhaseB, true, kPhaseA - kPhaseB},
    {"range IF, codes 4 m apart", 232, kSlot2W, kCodeA, 0, kCodeA + 4, 0, false, kCodeA - 4 * kIfL2},
    {"range IF, same carrier", 232, kSlot1P, kCodeA, 0, kCodeA + 4, 0, false, kNone},
    {"range IF, code b 0.3", 232, kSlot2W, kCodeA, 0, 0.3, 0, false, kNone},
    {"phase IF", 231, kSlot2W, 0, kPhaseA, 0, kPhaseB, false, kIfL1* kPhaseA* kL1 - kIfL2* kPhaseB* kL2},
    {"phase IF, same carrier", 231, kSlot1P, 0, kPhaseA, 0, kPhaseB, false, kNone},
    {"phase IF, phase a 0.3", 231, kSlot2W, 0, 0.3, 0, kPhaseB, false, kNone},
    {"range - phase IF", 233, kSlot2W, kCodeA, kPhaseA, kCodeA + 4, kPhaseB, false,
     kCodeA - 4 * kIfL2 - (kIfL1 * kPhaseA * kL1 - kIfL2 * kPhaseB * kL2)},
    {"range - phase IF, no phase b", 233, kSlot2W, kCodeA, kPhaseA, kCodeA + 4, 0.0, false, kNone},
    {"range - phase IF, no code a", 233, kSlot2W, 0.0, kPhaseA, kCodeA + 4, kPhaseB, false, kNone},
    {"not a combination", 201, kSlot2W, kCodeA, kPhaseA, kCodeA, kPhaseB, false, kNone},
};

TEST(SatSeriesValues, TwoSignalCombinations) {
    EXPECT_NEAR(kIfL1, 2.5457, 1e-4);
    EXPECT_NEAR(kIfL2, 1.5457, 1e-4);
    // System, satellite number and GLONASS frequency number; the last has no bearing on a GPS
    // wavelength.
    const model::SatKey gps{model::kSysGps, 12, 0};
    for (const PairCase& c : kPairCases) {
        SignalEntry a, b;
        a.slot = kSlot1C;
        b.slot = c.slotB;
        a.code = c.codeA;
        a.phase = c.phaseA;
        b.code = c.codeB;
        b.phase = c.phaseB;
        // Flags are not read: presence is by value.
        expectValue(combinationValue(&a, &b, c.id, gps, settingsWith(false, false, c.phaseInCycles)), c.value, 1e-4,
                    testing::Message() << c.what);
    }
    // One usable signal is paired with null on either side in turn, so the null check must cover
    // both arguments.
    SignalEntry s;
    s.code = kCodeA;
    EXPECT_FALSE(combinationValue(&s, nullptr, 220, gps, {}));
    EXPECT_FALSE(combinationValue(nullptr, &s, 220, gps, {}));
    // Without a frequency number a GLONASS FDMA carrier has no wavelength.
    SignalEntry a, b;
    a.slot = kSlot1C;
    b.slot = 18;  // L2 C/A
    a.code = b.code = kCodeA;
    a.phase = b.phase = kPhaseA;
    // The slots are on different carriers and the codes are present, so the frequency number is
    // the one thing that separates this call from the next, which does give a value.
    EXPECT_FALSE(combinationValue(&a, &b, 232, {model::kSysGlonass, 3, model::kGloFreqUnknown}, {}));
    EXPECT_TRUE(combinationValue(&a, &b, 232, {model::kSysGlonass, 3, -4}, {}));
}

// ---- UBX messages ----------------------------------------------------------

f64 le64f(const std::vector<u8>& b, std::size_t at) {
    // Builds the bits from the highest byte down, which reads little-endian data the same way on
    // any host. The caller must make sure that eight bytes exist from `at` on, as nothing is
    // checked here.
    model::u64 bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | b[at + static_cast<std::size_t>(i)];
    f64 v;
    // Copies the bit pattern; a pointer cast would break the aliasing rules of the language.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

using Items = std::vector<std::pair<u8, std::vector<u8>>>;

// Puts the records into an epoch's blob in the order given. The order matters to the tests,
// because a lookup walks the items from the front. A record that the writer refuses is reported as
// a failure at once and not later as a puzzling missing value.
EpochRecord epochWithBlob(const Items& items) {
    model::BlobWriter w;
    for (const auto& [kind, record] : items) EXPECT_TRUE(w.add(kind, std::span<const u8>(record)));
    EpochRecord e;
    w.storeInto(e);
    return e;
}

// The kind byte stored with each blob item, which tells the reader how to interpret the item and
// how long it is.
constexpr u8 kNavSat = static_cast<u8>(decoders::UbxBlobKind::NavSat);
constexpr u8 kRawx = static_cast<u8>(decoders::UbxBlobKind::RxmRawx);
constexpr auto kUblox = model::SourceType::kUblox;

// Measurement block k of an RXM-RAWX payload.
std::size_t block(std::size_t k) { return 16 + 32 * k; }

TEST(SatSeriesValues, UbxRawxFieldsOfARealMessage) {
    SKARVELIN_DATA_FILE(path, "ubx/ublox-zed-f9p_hpg1.11.log");
    // Class 0x02 with id 0x15 is RXM-RAWX. Two messages are required, as the second one serves the
    // check on repeated items.
    const auto rawx = testsupport::ubxPayloads(testsupport::readAll(path), 0x02, 0x15);
    ASSERT_GE(rawx.size(), 2u);
    const std::vector<u8>& p = rawx[0].bytes;
    const EpochRecord epoch = epochWithBlob({{kRawx, p}});

    // Block 2 of the first message: GPS 20, L1 C/A, prStdev 5, cpStdev 4,
    // doStdev 8, trkStat 7.
    const std::size_t b = block(2);
    // These assertions pin the raw bytes that the constants below are worked out from. If the log
    // were replaced, the test would stop here and not blame the decoding.
    ASSERT_EQ(p[b + 20], 0);
    ASSERT_EQ(p[b + 21], 20);
    ASSERT_EQ(p[b + 22], 0);
    ASSERT_EQ(p[b + 27], 0x05);
    ASSERT_EQ(p[b + 28], 0x04);
    ASSERT_EQ(p[b + 29], 0x08);
    ASSERT_EQ(p[b + 30], 0x07);
    struct Case {
        i32 id;
        f64 value;
    };
    // The deviations are stored as exponents or multipliers and come out scaled, as the notes
    // beside them show. The tracking status 7 has bits 0 to 2 set and bit 3 clear, hence 1, 1, 1
    // and 0 for ids 560 to 563.
    const Case cases[] = {
        {548, le64f(p, b)},                      // prMes
        {549, le64f(p, b + 8)},                  // cpMes
        {551, 0},                                // gnssId
        {552, 20},                               // svId
        {553, 0},                                // sigId
        {554, f64(p[b + 23])},                   // freqId
        {555, f64(p[b + 24] | p[b + 25] << 8)},  // locktime, ms
        {556, f64(p[b + 26])},                   // cno
        {557, 0.32},                             // 0.01 x 2^5 m
        {558, 0.016},                            // 0.004 x 4 cycles
        {559, 0.512},                            // 0.002 x 2^8 Hz
        {560, 1},
        {561, 1},
        {562, 1},
        {563, 0},
    };
    for (const Case& c : cases)
        expectValue(ubxSignalValue(&epoch, kUblox, c.id, model::kSysGps, 20, 1), c.value, 1e-12,
                    testing::Message() << c.id);
    // The top byte is cast to unsigned before the shift: it would otherwise be promoted to int,
    // and a byte of 0x80 or more moved up by 24 would reach the sign bit. Negative Doppler values
    // have such a byte.
    model::u32 dopplerBits = p[b + 16] | p[b + 17] << 8 | p[b + 18] << 16 | static_cast<model::u32>(p[b + 19]) << 24;
    f32 doppler;
    std::memcpy(&doppler, &dopplerBits, sizeof doppler);
    // Widening a float to double is exact, so no tolerance is needed.
    expectValue(ubxSignalValue(&epoch, kUblox, 550, model::kSysGps, 20, 1), doppler, 0, testing::Message() << 550);

    // Which satellites and signals the message holds.
    struct Lookup {
        const char* what;
        model::SatSystemId system;
        u8 prn;
        model::SignalSlot slot;
        bool found;
    };
    // A block must match in system, number and signal together. GPS 20 has L1 C/A but no L2 CL
    // here, and number 20 asked for as SBAS must not find the GPS block.
    const Lookup lookups[] = {
        {"GPS 20 L1 C/A", model::kSysGps, 20, 1, true},
        {"GPS 27 L2 CL", model::kSysGps, 27, 21, true},
        {"GPS 20 L2 CL, not tracked", model::kSysGps, 20, 21, false},
        {"GPS 1, absent", model::kSysGps, 1, 1, false},
        {"Galileo 11 E5b Q", model::kSysGalileo, 11, 61, true},
        {"Galileo 11 E6 C", model::kSysGalileo, 11, 53, false},
        {"GLONASS 17 L2 OF", model::kSysGlonass, 17, 18, true},
        {"BeiDou 21 B1I", model::kSysBeidou, 21, 28, true},
        {"GPS 20 as SBAS", model::kSysSbas, 20, 1, false},
        {"slot 0", model::kSysGps, 20, 0, false},
    };
    for (const Lookup& l : lookups)
        EXPECT_EQ(ubxSignalValue(&epoch, kUblox, 548, l.system, l.prn, l.slot).has_value(), l.found) << l.what;

    // Two RXM-RAWX items (after other kinds): the first is read.
    const std::vector<u8>& q = rawx[1].bytes;
    // Without a difference between the two messages the check below could not tell which item had
    // been read.
    ASSERT_NE(le64f(q, b), le64f(p, b));
    // The second message is stored ahead of the first, so the expected value is that of q. The
    // items of kind 0 and 4 in front have to be stepped over by their sizes, 88 and 20 bytes, to
    // reach it.
    const EpochRecord two =
        epochWithBlob({{0, std::vector<u8>(88, 0)}, {4, std::vector<u8>(20, 0)}, {kRawx, q}, {kRawx, p}});
    expectValue(ubxSignalValue(&two, kUblox, 548, model::kSysGps, 20, 1), le64f(q, b), 0,
                testing::Message() << "first");

    // Only a UBX channel's blob is read.
    for (model::SourceTypeCode other : {model::SourceType::kNmea, model::SourceType::kRtcm3, model::SourceType::kRinex})
        EXPECT_FALSE(ubxSignalValue(&epoch, other, 548, model::kSysGps, 20, 1)) << int(other);
    // The neighbours just outside the RXM-RAWX ids, 548 to 563, give nothing even when the
    // satellite and signal are in the message.
    EXPECT_FALSE(ubxSignalValue(&epoch, kUblox, 547, model::kSysGps, 20, 1));
    EXPECT_FALSE(ubxSignalValue(&epoch, kUblox, 564, model::kSysGps, 20, 1));
    EXPECT_FALSE(ubxSignalValue(nullptr, kUblox, 548, model::kSysGps, 20, 1));
    const EpochRecord empty;
    EXPECT_FALSE(ubxSignalValue(&empty, kUblox, 548, model::kSysGps, 20, 1));
}

TEST(SatSeriesValues, UbxRawxItemCutShortOrForeignGivesNoValue) {
    SKARVELIN_DATA_FILE(path, "ubx/ublox-neo-m8t.log");
    const auto rawx = testsupport::ubxPayloads(testsupport::readAll(path), 0x02, 0x15);
    ASSERT_FALSE(rawx.empty());
    const std::vector<u8>& p = rawx[0].bytes;
    // Byte 11 is the measurement count. At least two are needed, since the cut to 48 bytes further
    // down keeps the 16 byte header and one block of 32, which would be a complete message if the
    // count were 1.
    ASSERT_GE(p[11], 2);
    // Translates the receiver's identifiers of the first block into the model's system, satellite
    // number and slot, the terms in which the lookup is asked.
    const u8 system = decoders::ubxGnssSystem(p[block(0) + 20]);
    const u8 prn = decoders::ubxSatNumber(system, p[block(0) + 21]);
    const model::SignalSlot slot = decoders::ubxSignalSlot(system, p[block(0) + 22]);
    // Slot 0 matches no signal, so with it every lookup below would come back empty and the test
    // would prove nothing.
    ASSERT_NE(slot, 0);
    const EpochRecord whole = epochWithBlob({{kRawx, p}});
    // The control: the same lookup succeeds on the intact message, so the failures that follow
    // come from the damage alone.
    EXPECT_TRUE(ubxSignalValue(&whole, kUblox, 548, system, prn, slot));

    // The message counts more blocks than it holds: the item reaches past
    // the blob, although the wanted block lies inside it.
    const EpochRecord cut = epochWithBlob({{kRawx, std::vector<u8>(p.begin(), p.begin() + 48)}});
    EXPECT_FALSE(ubxSignalValue(&cut, kUblox, 548, system, prn, slot));
    // Same bytes with a count one higher. The item then claims 32 bytes more than the blob holds
    // and is rejected as a whole, including the blocks that are intact.
    std::vector<u8> overCounted = p;
    overCounted[11] = static_cast<u8>(p[11] + 1);
    const EpochRecord over = epochWithBlob({{kRawx, overCounted}});
    EXPECT_FALSE(ubxSignalValue(&over, kUblox, 548, system, prn, slot));
    // A kind without a size hides the items after it.
    const EpochRecord unknownFirst = epochWithBlob({{9, std::vector<u8>(4, 0)}, {kRawx, p}});
    EXPECT_FALSE(ubxSignalValue(&unknownFirst, kUblox, 548, system, prn, slot));

    // An NMEA blob: a VTG record (kind 2, 24 bytes, magnetic course 180 deg
    // at byte 8) and a GGA record (kind 0, 80 bytes). Read as UBX, the VTG
    // would be an RXM-RAWX of 0x43 measurements.
    std::vector<u8> vtg(24, 0);
    const f32 course = 180.0f;
    std::memcpy(vtg.data() + 8, &course, sizeof course);
    // 180.0f is 0x43340000, so on a little-endian host its highest byte lands at offset 11, where
    // RXM-RAWX keeps its count. Read that way the record claims 67 measurements, or 16 + 32 x 67 =
    // 2160 bytes, against the 24 it has.
    ASSERT_EQ(vtg[11], 0x43);
    const EpochRecord nmea = epochWithBlob({{2, vtg}, {0, std::vector<u8>(80, 0)}});
    // Stopped by the source type. The next line passes the UBX type on purpose, so there the size
    // check has to refuse the record.
    EXPECT_FALSE(ubxSignalValue(&nmea, model::SourceType::kNmea, 548, system, prn, slot));
    EXPECT_FALSE(ubxSignalValue(&nmea, kUblox, 548, system, prn, slot));
}

TEST(SatSeriesValues, UbxNavSatFieldsOfRealMessages) {
    SKARVELIN_DATA_FILE(mixed, "ubx/pygpsdata-MIXED.log");
    SKARVELIN_DATA_FILE(m8t, "ubx/ublox-neo-m8t.log");
    // Class 0x01 with id 0x35 is NAV-SAT. Two logs are used because they cover different
    // satellites and the elevation -91.
    const auto mixedSat = testsupport::ubxPayloads(testsupport::readAll(mixed), 0x01, 0x35);
    const auto m8tSat = testsupport::ubxPayloads(testsupport::readAll(m8t), 0x01, 0x35);
    ASSERT_FALSE(mixedSat.empty());
    ASSERT_FALSE(m8tSat.empty());
    const EpochRecord a = epochWithBlob({{kNavSat, mixedSat[0].bytes}});
    const EpochRecord b = epochWithBlob({{kNavSat, m8tSat[0].bytes}});

    // Bytes of the blocks as the logs hold them: MIXED's GPS 6 (cno 29, elev
    // 61, azim 287, prRes -102, flags 0x191f); the M8T's GPS 4 (elev -91)
    // and QZSS svId 3 (elev 13, azim 305).
    struct Case {
        const EpochRecord* epoch;
        model::SatSystemId system;
        u8 prn;
        i32 id;
        std::optional<f64> value;
    };
    // The flags 0x191f split into quality 7, used 1, health 1, orbit source 1 and the ephemeris
    // and almanac bits, which gives the values for ids 577 to 585. The residual is in tenths of a
    // metre, so -102 becomes -10.2. QZSS svId 3 is looked up as 195; asking for 3 finds nothing.
    const Case cases[] = {
        {&a, model::kSysGps, 6, 571, 0},     {&a, model::kSysGps, 6, 572, 6},      {&a, model::kSysGps, 6, 573, 29},
        {&a, model::kSysGps, 6, 574, 61},    {&a, model::kSysGps, 6, 575, 287},    {&a, model::kSysGps, 6, 576, -10.2},
        {&a, model::kSysGps, 6, 577, 7},     {&a, model::kSysGps, 6, 578, 1},      {&a, model::kSysGps, 6, 579, 1},
        {&a, model::kSysGps, 6, 580, 0},     {&a, model::kSysGps, 6, 581, 0},      {&a, model::kSysGps, 6, 582, 1},
        {&a, model::kSysGps, 6, 583, 1},     {&a, model::kSysGps, 6, 584, 1},      {&a, model::kSysGps, 6, 585, 0},
        {&a, model::kSysGps, 6, 594, 0},     {&a, model::kSysGps, 5, 574, kNone},  // not in the message
        {&a, model::kSysSbas, 123, 574, 22}, {&a, model::kSysGlonass, 9, 574, 19}, {&b, model::kSysGps, 4, 574, -91},
        {&b, model::kSysQzss, 195, 574, 13}, {&b, model::kSysQzss, 195, 575, 305}, {&b, model::kSysQzss, 3, 574, kNone},
    };
    for (const Case& c : cases)
        for (model::SignalSlot slot : {1, 20})  // the slot is not looked at
            expectValue(ubxSignalValue(c.epoch, kUblox, c.id, c.system, c.prn, slot), c.value, 1e-9,
                        testing::Message() << int(c.system) << " " << int(c.prn) << " id " << c.id);
}

TEST(SatSeriesValues, UbxNavSatFlagGroups) {
    // One GPS 9 block with prRes -25 and the flags under test.
    const auto navSat = [](model::u32 flags) {
        // An 8 byte header and one 12 byte satellite block; whatever is not set below stays zero.
        std::vector<u8> p(8 + 12, 0);
        // The number of satellite blocks, which also fixes the length of the item.
        p[5] = 1;
        p[8] = 0;      // gnssId GPS
        p[9] = 9;      // svId
        // Elevation is a signed byte: 0xFB is 251 unsigned but -5 in two's complement.
        p[11] = 0xFB;  // elev -5
        // Low byte first: 0xFFE7 as a signed 16 bit number is -25, which is -2.5 after scaling by
        // 0.1.
        p[14] = 0xE7;  // prRes -25
        p[15] = 0xFF;
        // Spreads the flag word over bytes 16 to 19, lowest byte first, whatever the byte order of
        // the host.
        for (int i = 0; i < 4; ++i) p[16 + static_cast<std::size_t>(i)] = static_cast<u8>(flags >> (8 * i));
        return epochWithBlob({{kNavSat, p}});
    };
    // Field ids 577-594: qualityInd (bits 0-2), svUsed (3), health (4-5),
    // diffCorr (6), smoothed (7), orbitSource (8-10), ephAvail, almAvail,
    // anoAvail, aopAvail (11-14), then bits 16-23 one each; bit 15 is none.
    const std::vector<f64> allSet = {7, 1, 3, 1, 1, 7, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Bit 15 belongs to no field, so all 18 values must stay 0. Reading the single bits straight
    // on from bit 14 without the gap would put a 1 at id 587.
    const std::vector<f64> bit15(18, 0);
    std::vector<f64> bit23(18, 0);
    // The last of the 18 entries is id 594, so this fixes the upper end of the bit range.
    bit23.back() = 1;
    // Neighbouring single-bit fields from bit 11 on alternate between 0 and 1, so a field read one
    // bit too low or too high gives the wrong value. The wider fields hold 5, 2 and 6, which
    // differ from each other and from their maximum.
    std::vector<f64> pattern = {5, 0, 2, 0, 1, 6, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    // 5 | 2<<4 | 1<<7 | 6<<8 | bits 12, 14, 17, 19, 21, 23
    const model::u32 patternFlags =
        5u | 2u << 4 | 1u << 7 | 6u << 8 | 1u << 12 | 1u << 14 | 1u << 17 | 1u << 19 | 1u << 21 | 1u << 23;
    struct Case {
        model::u32 flags;
        const std::vector<f64>* values;
    };
    const Case cases[] = {{0xFFFFFFFFu, &allSet}, {1u << 15, &bit15}, {1u << 23, &bit23}, {patternFlags, &pattern}};
    for (const Case& c : cases) {
        const EpochRecord e = navSat(c.flags);
        for (i32 id = 577; id <= 594; ++id)
            expectValue(ubxSignalValue(&e, kUblox, id, model::kSysGps, 9, 1),
                        (*c.values)[static_cast<std::size_t>(id - 577)], 0,
                        testing::Message() << std::hex << c.flags << std::dec << " id " << id);
        // Elevation and residual lie in the bytes before the flags and must read the same whatever
        // the flag word holds.
        expectValue(ubxSignalValue(&e, kUblox, 574, model::kSysGps, 9, 1), -5.0, 0, testing::Message() << "elev");
        expectValue(ubxSignalValue(&e, kUblox, 576, model::kSysGps, 9, 1), -2.5, 1e-12, testing::Message() << "prRes");
    }
}

TEST(SatSeriesValues, RoutedValueCallsTheRoutesFunction) {
    SatOrbitRecord orbit;
    orbit.elevation = 12.5f;
    SatEntry sat;
    sat.prn = 3;
    sat.flags = SatFlags::kOrbit;
    sat.orbit = &orbit;
    SignalEntry l1, l2;
    l1.slot = kSlot1C;
    l1.flags = SF::kCode;
    l1.code = kCodeA;
    l2.slot = kSlot2W;
    // No flags are set on the second signal: the combination goes by the size of the code, unlike
    // the single measurement taken from l1.
    l2.code = kCodeA + 4;
    EpochRecord epoch;
    // Carries everything a route might need; each route takes the members it uses. These are
    // pointers to the locals above, which must outlive the calls.
    const SatSeriesInputs in{&epoch, model::SourceType::kRinex, &sat, &l1, &l2};
    const model::GeneralSettings settings;
    expectValue(routedSatSeriesValue(satSeriesRoute(186), 186, in, settings), 12.5, 0, testing::Message() << 186);
    expectValue(routedSatSeriesValue(satSeriesRoute(201), 201, in, settings), kCodeA, 0, testing::Message() << 201);
    // Both codes are whole numbers of metres, so the difference of -4 is exact and the tolerance
    // can be 0.
    expectValue(routedSatSeriesValue(satSeriesRoute(220), 220, in, settings), -4.0, 0, testing::Message() << 220);
    // The route is right but the source is RINEX, so the UBX function has to decline.
    EXPECT_FALSE(routedSatSeriesValue(satSeriesRoute(548), 548, in, settings));
    // Empty inputs hold null pointers, and the combination and UBX routes must turn these into "no
    // value".
    EXPECT_FALSE(routedSatSeriesValue(SatSeriesRoute::kCombination, 220, {}, settings));
    EXPECT_FALSE(routedSatSeriesValue(SatSeriesRoute::kUbx, 548, {}, settings));
}

}  // namespace
