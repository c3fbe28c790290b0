#include "plot/sat_observables.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/epoch.h"
#include "model/signal_catalog.h"
#include "model/units.h"

using namespace plot;
using model::EpochRecord;
using model::f32;
using model::f64;
using model::SatEntry;
using model::SatOrbitRecord;
using model::SignalEntry;
namespace SatFlags = model::SatFlags;
namespace SignalFlags = model::SignalFlags;
namespace EpochFlags = model::EpochFlags;

namespace {

constexpr f64 kC = model::kSpeedOfLight;
constexpr f64 kGpsL1Hz = 1575.42e6;  // IS-GPS-200

// Receiver angles and orbit angles that cannot be mistaken for each other.
constexpr model::i8 kReceiverElevation = -3;
constexpr model::i16 kReceiverAzimuth = 300;
constexpr f32 kOrbitElevation = 45.5f;
constexpr f32 kOrbitAzimuth = 123.25f;

struct AngleCase {
    const char* what;
    bool receiverBit;
    bool orbitBit;
    bool orbitPointer;
    ElevAzimSource preference;
    bool ok;
    model::i32 source;  // when ok
};

constexpr AngleCase kAngleCases[] = {
    {"receiver only, receiver given", true, true, true, 0, true, AngleSource::kReceiver},
    {"receiver only, none from the receiver", false, true, true, 0, false, 0},
    {"computed only, orbit given", true, true, true, 1, true, AngleSource::kComputed},
    {"computed only, orbit bit without record", true, true, false, 1, false, 0},
    {"computed only, record without orbit bit", true, false, true, 1, false, 0},
    {"computed first, orbit given", true, true, true, 2, true, AngleSource::kComputed},
    {"computed first, orbit bit without record falls back", true, true, false, 2, true, AngleSource::kReceiver},
    {"computed first, neither", false, true, false, 2, false, 0},
    {"computed first, orbit only", false, true, true, 2, true, AngleSource::kComputed},
    {"receiver first, both given", true, true, true, 3, true, AngleSource::kReceiver},
    {"receiver first, orbit only", false, true, true, 3, true, AngleSource::kComputed},
    {"receiver first, neither", false, false, true, 3, false, 0},
    {"preference 4", true, true, true, 4, false, 0},
    {"preference 255", true, true, true, 255, false, 0},
};

TEST(SatObservables, AngleByPreferenceAndAvailability) {
    SatOrbitRecord orbit;
    orbit.elevation = kOrbitElevation;
    orbit.azimuth = kOrbitAzimuth;
    struct Angle {
        const char* name;
        model::u8 receiverBit;
        model::u8 otherBit;  // the other angle's bit must not count
        f32 receiverValue;
        f32 orbitValue;
        bool (*read)(const SatEntry*, AngleReading*, ElevAzimSource);
    };
    const Angle angles[] = {
        {"elevation", SatFlags::kElevation, SatFlags::kAzimuth, -3.0f, kOrbitElevation, satElevation},
        {"azimuth", SatFlags::kAzimuth, SatFlags::kElevation, 300.0f, kOrbitAzimuth, satAzimuth},
    };
    for (const Angle& a : angles) {
        for (const AngleCase& c : kAngleCases) {
            SCOPED_TRACE(std::string(a.name) + ": " + c.what);
            SatEntry sat;
            sat.elevation = kReceiverElevation;
            sat.azimuth = kReceiverAzimuth;
            sat.flags = static_cast<model::u8>(a.otherBit | (c.receiverBit ? a.receiverBit : 0) |
                                               (c.orbitBit ? SatFlags::kOrbit : 0));
            sat.orbit = c.orbitPointer ? &orbit : nullptr;
            AngleReading out{-999.0f, 7};
            EXPECT_EQ(a.read(&sat, &out, c.preference), c.ok);
            if (c.ok) {
                EXPECT_EQ(out.source, c.source);
                EXPECT_EQ(out.value, c.source == AngleSource::kReceiver ? a.receiverValue : a.orbitValue);
            } else {
                EXPECT_EQ(out.value, -999.0f);
                EXPECT_EQ(out.source, 7);
            }
        }
    }
}

TEST(SatObservables, AngleNullArguments) {
    SatEntry sat;
    sat.flags = SatFlags::kElevation | SatFlags::kAzimuth;
    AngleReading out;
    EXPECT_FALSE(satElevation(nullptr, &out, 0));
    EXPECT_FALSE(satAzimuth(nullptr, &out, 0));
    EXPECT_FALSE(satElevation(&sat, nullptr, 0));
    EXPECT_FALSE(satAzimuth(&sat, nullptr, 0));
}

TEST(SatObservables, ClockOffsetWrap) {
    const f64 storedF32 = static_cast<f64>(0.50025f);
    ASSERT_LT(storedF32, 0.50025);  // the f32 nearest 0.50025 lies below it
    const f64 nan = std::numeric_limits<f64>::quiet_NaN();
    struct Case {
        f64 in;
        f64 expected;
    };
    const Case cases[] = {
        {0.50025, 0.50025 - 1.0}, {-0.50025, -0.50025 + 1.0}, {0.5, 0.5}, {-0.5, -0.5}, {0.0, 0.0},
        {1.6, 0.6},  // one step only
        {-1.6, -0.6}, {2.5, 1.5}, {storedF32, storedF32},
    };
    for (const Case& c : cases) {
        f64 v = c.in;
        wrapClockOffsetMs(&v);
        EXPECT_NEAR(v, c.expected, 1e-15) << c.in;
    }
    f64 v = nan;
    wrapClockOffsetMs(&v);
    EXPECT_TRUE(std::isnan(v));
    wrapClockOffsetMs(nullptr);
}

// One GPS satellite with an L1CA signal in an epoch.
struct Fixture {
    EpochRecord epoch;

    Fixture(f64 code, f64 phase, f64 doppler, model::u8 signalFlags, f32 clockMs, model::u32 epochFlags,
            f64 drift = 0, model::SatSystemId system = model::kSysGps, model::i8 gloFreq = model::kGloFreqUnknown) {
        SatEntry sat;
        sat.system = system;
        sat.prn = 5;
        sat.gloFreq = gloFreq;
        sat.signalCount = 1;
        SignalEntry sig;
        sig.slot = 1;
        sig.flags = signalFlags;
        sig.code = code;
        sig.phase = phase;
        sig.doppler = doppler;
        const std::vector<SatEntry> sats{sat};
        const std::vector<SignalEntry> sigs{sig};
        EXPECT_TRUE(epoch.assignSatellites(sats, sigs));
        epoch.flags = epochFlags;
        epoch.clockOffsetMs = clockMs;
        epoch.clockDrift = drift;
    }
    const SatEntry* sat() const { return &epoch.satellites()[0]; }
    const SignalEntry* signal() const { return &sat()->signalSpan()[0]; }
};

constexpr f64 kCode = 22'000'000.0;     // m
constexpr f64 kPhase = 115'000'000.0;   // cycles
constexpr f64 kRangeRate = 500.0;       // m/s, receding
constexpr model::u8 kAll = SignalFlags::kCode | SignalFlags::kPhase | SignalFlags::kDoppler;

// A receiver clock ahead by t = 0.25 ms measures the epoch tagged T at true
// time T - t: its code is c t too long and the range there is 500 m/s x t
// shorter, so moving it to T takes off 74,948.1145 m and adds 0.125 m (in
// cycles: 393,855 and 0.6569).
TEST(SatObservables, SteeredCodeAndPhaseWorkedCase) {
    const f64 lambda = kC / kGpsL1Hz;
    ASSERT_NEAR(lambda, 0.190293672798365, 1e-15);
    ASSERT_NEAR(model::carrierWavelength(model::SatKey{model::kSysGps, 5, model::kGloFreqUnknown}, 1), lambda, 1e-15);
    const f64 doppler = -kRangeRate / lambda;  // RINEX sign: negative when receding
    ASSERT_NEAR(doppler, -2627.5177, 1e-4);
    constexpr f64 drift = 1e-8;
    const f64 dopplerWithDrift = doppler - drift * kGpsL1Hz;  // the fast clock lowers it
    ASSERT_NEAR(dopplerWithDrift, -2643.2719, 1e-4);

    const f64 codeAhead = kCode - 74'948.1145 + 0.125;
    const f64 phaseAhead = kPhase - 393'855.0 + 0.6569;
    const f64 codeBehind = kCode + 74'948.1145 - 0.125;
    const f64 phaseBehind = kPhase + 393'855.0 - 0.6569;
    const model::u32 clock = EpochFlags::kClockOffset;
    const model::u32 clockDrift = EpochFlags::kClockOffset | EpochFlags::kClockDrift;
    struct Case {
        const char* what;
        f64 doppler;
        f32 clockMs;
        model::u32 flags;
        f64 drift;
        f64 code;
        f64 phase;
    };
    const Case cases[] = {
        {"clock 0.25 ms, drift bit clear", doppler, 0.25f, clock, 0, codeAhead, phaseAhead},
        {"drift bit clear: the drift is not applied", doppler, 0.25f, clock, drift, codeAhead, phaseAhead},
        {"drift 1e-8 in the Doppler and removed", dopplerWithDrift, 0.25f, clockDrift, drift, codeAhead, phaseAhead},
        {"1.25 ms wraps to 0.25 ms", doppler, 1.25f, clock, 0, codeAhead, phaseAhead},
        {"0.75 ms wraps to -0.25 ms", doppler, 0.75f, clock, 0, codeBehind, phaseBehind},
        {"clock -0.25 ms", doppler, -0.25f, clock, 0, codeBehind, phaseBehind},
        {"zero clock leaves both", doppler, 0.0f, clock, 0, kCode, kPhase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(kCode, kPhase, c.doppler, kAll, c.clockMs, c.flags, c.drift);
        f64 code = 0;
        f64 phase = 0;
        ASSERT_TRUE(steeredCode(&f.epoch, f.sat(), f.signal(), 1, &code));
        ASSERT_TRUE(steeredPhase(&f.epoch, f.sat(), f.signal(), 1, &phase));
        EXPECT_NEAR(code, c.code, 1e-4);
        EXPECT_NEAR(phase, c.phase, 1e-4);
    }
}

// The given-clock forms: same sign rule, the epoch's flags, wrap and drift
// play no part.
TEST(SatObservables, SteeredAtGivenClock) {
    const f64 lambda = kC / kGpsL1Hz;
    const f64 doppler = -kRangeRate / lambda;
    struct Case {
        const char* what;
        f64 seconds;
        model::u32 flags;
        f64 drift;
        f64 code;
        f64 phase;
    };
    const Case cases[] = {
        {"0.25 ms", 0.00025, EpochFlags::kClockOffset, 0, kCode - 74'948.1145 + 0.125, kPhase - 393'855.0 + 0.6569},
        {"epoch without clock offset", 0.00025, 0, 0, kCode - 74'948.1145 + 0.125, kPhase - 393'855.0 + 0.6569},
        {"epoch drift ignored", 0.00025, EpochFlags::kClockOffset | EpochFlags::kClockDrift, 1e-8,
         kCode - 74'948.1145 + 0.125, kPhase - 393'855.0 + 0.6569},
        {"0.75 ms is not wrapped", 0.00075, EpochFlags::kClockOffset, 0, kCode - 3 * 74'948.1145 + 3 * 0.125,
         kPhase - 3 * 393'855.0 + 3 * 0.6569},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(kCode, kPhase, doppler, kAll, 0.9f, c.flags, c.drift);
        f64 code = 0;
        f64 phase = 0;
        ASSERT_TRUE(steeredCodeAt(&f.epoch, f.sat(), f.signal(), 1, &code, c.seconds));
        ASSERT_TRUE(steeredPhaseAt(&f.epoch, f.sat(), f.signal(), 1, &phase, c.seconds));
        EXPECT_NEAR(code, c.code, 3e-4);
        EXPECT_NEAR(phase, c.phase, 3e-4);
    }
}

TEST(SatObservables, SteeredFormsWithoutValue) {
    const f64 nan = std::numeric_limits<f64>::quiet_NaN();
    const model::u32 clock = EpochFlags::kClockOffset;
    struct Case {
        const char* what;
        f64 code;
        f64 phase;
        model::u8 signalFlags;
        model::u32 epochFlags;
        f32 clockMs;
        model::SatSystemId system;
        model::i8 gloFreq;
        // Expected results: code, phase, code at, phase at.
        bool ok[4];
    };
    const Case cases[] = {
        {"all present", kCode, kPhase, kAll, clock, 0.1f, model::kSysGps, 0, {true, true, true, true}},
        {"no Doppler, zero clock", kCode, kPhase, SignalFlags::kCode | SignalFlags::kPhase, clock, 0.0f,
         model::kSysGps, 0, {false, false, false, false}},
        {"no code", kCode, kPhase, SignalFlags::kPhase | SignalFlags::kDoppler, clock, 0.1f, model::kSysGps, 0,
         {false, true, false, true}},
        {"no phase", kCode, kPhase, SignalFlags::kCode | SignalFlags::kDoppler, clock, 0.1f, model::kSysGps, 0,
         {true, false, true, false}},
        {"no clock offset", kCode, kPhase, kAll, 0, 0.1f, model::kSysGps, 0, {false, false, true, true}},
        {"GLONASS L1 without frequency number", kCode, kPhase, kAll, clock, 0.1f, model::kSysGlonass,
         model::kGloFreqUnknown, {false, false, false, false}},
        {"GLONASS L1 with frequency number 1", kCode, kPhase, kAll, clock, 0.1f, model::kSysGlonass, 1,
         {true, true, true, true}},
        {"code not a number", nan, kPhase, kAll, clock, 0.1f, model::kSysGps, 0, {false, true, false, true}},
        {"clock not a number", kCode, kPhase, kAll, clock, std::numeric_limits<f32>::quiet_NaN(), model::kSysGps, 0,
         {false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(c.code, c.phase, 100.0, c.signalFlags, c.clockMs, c.epochFlags, 0, c.system, c.gloFreq);
        f64 out[4] = {-1, -1, -1, -1};
        const bool got[4] = {
            steeredCode(&f.epoch, f.sat(), f.signal(), 1, &out[0]),
            steeredPhase(&f.epoch, f.sat(), f.signal(), 1, &out[1]),
            steeredCodeAt(&f.epoch, f.sat(), f.signal(), 1, &out[2], 0.0001),
            steeredPhaseAt(&f.epoch, f.sat(), f.signal(), 1, &out[3], 0.0001),
        };
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i], c.ok[i]) << "form " << i;
            if (!c.ok[i]) {
                EXPECT_EQ(out[i], -1.0) << "form " << i << " wrote its output";
            }
        }
    }
}

TEST(SatObservables, SteeredFormsNullArguments) {
    Fixture f(kCode, kPhase, 100.0, kAll, 0.1f, EpochFlags::kClockOffset);
    f64 out = -1;
    EXPECT_FALSE(steeredCode(nullptr, f.sat(), f.signal(), 1, &out));
    EXPECT_FALSE(steeredCode(&f.epoch, nullptr, f.signal(), 1, &out));
    EXPECT_FALSE(steeredCode(&f.epoch, f.sat(), nullptr, 1, &out));
    EXPECT_FALSE(steeredCode(&f.epoch, f.sat(), f.signal(), 1, nullptr));
    EXPECT_FALSE(steeredPhase(nullptr, f.sat(), f.signal(), 1, &out));
    EXPECT_FALSE(steeredPhase(&f.epoch, f.sat(), f.signal(), 1, nullptr));
    EXPECT_FALSE(steeredCodeAt(nullptr, f.sat(), f.signal(), 1, &out, 0.0));
    EXPECT_FALSE(steeredCodeAt(&f.epoch, f.sat(), nullptr, 1, &out, 0.0));
    EXPECT_FALSE(steeredPhaseAt(&f.epoch, nullptr, f.signal(), 1, &out, 0.0));
    EXPECT_FALSE(steeredPhaseAt(&f.epoch, f.sat(), f.signal(), 1, nullptr, 0.0));
    EXPECT_EQ(out, -1.0);
    // A slot without a carrier for the system.
    EXPECT_FALSE(steeredCode(&f.epoch, f.sat(), f.signal(), 0, &out));
    EXPECT_FALSE(steeredPhaseAt(&f.epoch, f.sat(), f.signal(), 77, &out, 0.0));
    EXPECT_EQ(out, -1.0);
}

}  // namespace
