// The drawers against elevation and the sky plots: a real day of Ny-Ålesund
// with its GPS, Galileo and BeiDou orbits, and synthetic channels on the
// recording canvas.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/data_type_ids.h"
#include "model/workspace.h"
#include "orbits/orbit_reckoning.h"
#include "orbits/rinex_eph_loader.h"
#include "plot/mp_elevation_drawer.h"
#include "plot/plot_drawers.h"
#include "plot/sky_mp_drawer.h"
#include "plot/sky_snr_drawer.h"
#include "plot/snr_elevation_drawer.h"
#include "plot_test_util.h"
#include "rinex/nav_reader.h"
#include "support/test_data.h"

using namespace plot;
using model::f32;
using model::f64;
using model::i32;
using model::u8;
using platform::CanvasCall;
namespace DT = model::DataType;

namespace {

// Checks what the elevation and sky drawers collect and what they draw. A test fills channels,
// either once from a recorded day shared by its fixture or by hand per case, selects satellites
// and signals, sets the data type of area 0, and then calls a collect step for the numbers or
// draw() for the recorded canvas calls. Data must be loaded and selected before either step.
// Expected pixels and counts are worked out in the tests from the panel geometry, so a change of
// margins, marker size or drawing order shows up here.
constexpr u8 kSlot1C = 1;   // GPS L1 C/A, GLONASS L1 C/A (FDMA)
constexpr u8 kSlot2C = 18;  // GLONASS L2 C/A (FDMA)
constexpr u8 kSlot2W = 23;  // GPS L2 P(Y)
constexpr u8 kSlot3X = 33;  // GLONASS L3 (CDMA, 1202.025 MHz)
// Wavelengths in metres, about 0.190 and 0.244. Dividing a range by one gives the carrier phase in
// cycles, the unit the signal entries hold.
constexpr f64 kL1 = 299792458.0 / 1575.42e6;
constexpr f64 kL2 = 299792458.0 / 1227.60e6;

// The collect step of the drawer of the area's data type.
ChannelElevationBins collectElevationBins(PlotEngine& e, int area) {
    const AreaContext ctx = areaContext(e, area).value();
    AreaOutput out = areaOutput(e, area);
    // Only the SNR type takes the first branch. The multipath RMS and both slip types share the
    // other collector, which tells them apart by the data type in the context.
    return ctx.settings.dataType == DT::kSnrVsElevation ? collectSnrElevationBins(ctx, out)
                                                        : collectMpElevationBins(ctx, out);
}
SkySamples collectSkySamples(PlotEngine& e, int area) {
    const AreaContext ctx = areaContext(e, area).value();
    AreaOutput out = areaOutput(e, area);
    // This relies on the numeric order of the data type ids: everything from kMp1RmsVsElevAzim up
    // goes to the multipath collector, everything below it to the SNR one. A new sky type has to
    // be numbered on the right side of that bound.
    return ctx.settings.dataType >= DT::kMp1RmsVsElevAzim ? collectSkyMpSamples(ctx, out)
                                                          : collectSkySnrSamples(ctx, out);
}

std::vector<CanvasCall> ellipses(plottest::EngineFixture& f) { return f.canvas().callsOf(CanvasCall::Kind::Ellipse); }

// Boxes compare by value, so two drawings can be checked for identical marker positions with one
// vector comparison.
std::vector<platform::Rect> ellipseBoxes(plottest::EngineFixture& f) {
    std::vector<platform::Rect> out;
    for (const CanvasCall& c : ellipses(f)) out.push_back(c.box);
    return out;
}

// Clearing just before drawPanel leaves only this drawing's calls on the canvas, so a test may
// draw several times and still count or index calls from zero.
void draw(plottest::EngineFixture& f, i32 type) {
    installPlotDrawers(*f.engine);
    f.engine->areas[0].dataType = type;
    f.canvas().clear();
    drawPanel(*f.engine, 0);
}

// ---- A real day: NYA100NOR, GPS L1 C/A with L2 P(Y) ---------------------------

class NyaDay : public ::testing::Test {
protected:
    // Loading a day of observations and reckoning its orbits is done once for the suite. When the
    // observation file is absent, rig_ stays null and SetUp skips each test instead of failing it.
    static void SetUpTestSuite() {
        const auto obs = testsupport::dataFile("rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx");
        if (!obs) return;
        rig_ = new plottest::EngineFixture(1600, 900);
        rig_->loadRinex({*obs});
        // The store lives inside the workspace and the loader is given its address, so the three
        // navigation files all add to the same store.
        orbits::SvEphManager& ephemerides = rig_->ws->navigation.ephemerides.emplace<orbits::SvEphManager>(0);
        ephemerides.setLenient(true);
        orbits::RtkRinexEphLoader loader(&ephemerides);
        for (const char* sys : {"GN", "EN", "CN"}) {
            const auto nav =
                testsupport::dataFile(std::string("rinex-nav/NYA100NOR_S_20241240000_01D_") + sys + ".rnx");
            ASSERT_TRUE(nav && rinex::readNavFile(*nav, loader)) << sys;
        }
        // RINEX observation files carry no elevation or azimuth, so the angles must be reckoned
        // here, after both the epochs and the ephemerides are loaded. A result of 0 would leave
        // nothing to bin.
        ASSERT_NE(orbits::reckonOrbitsWithStore(&rig_->ws->epochIndex, &ephemerides), 0);
        rig_->ws->settings.USE_CALC_ELAZ_CHECK = ElevAzim::kComputedFirst;
    }
    static void TearDownTestSuite() {
        // Deleting a null pointer is harmless, which covers the run where the files were not
        // found.
        delete rig_;
        rig_ = nullptr;
    }
    void SetUp() override {
        if (!rig_) GTEST_SKIP() << "NYA100NOR files not found";
        PlotEngine& e = *rig_->engine;
        // The rig outlives each test and one of them adds GLONASS to the selection, so every test
        // starts again from an empty selection and does not depend on the run order.
        e.globalSelection = {};
        for (int prn = 1; prn <= 254; ++prn)
            if (rig_->ws->channels[0].satPresent(model::kSysGps, prn)) e.globalSelection.setSat(model::kSysGps, prn);
        e.globalSelection.setSignal(model::kSysGps, kSlot1C);
        e.globalSelection.setSignal(model::kSysGps, kSlot2W);
    }
    // The result holds one list of bins per channel; the callers take entry 0 because the rig has
    // a single input.
    ChannelElevationBins bins(i32 type) {
        rig_->engine->areas[0].dataType = type;
        return collectElevationBins(*rig_->engine, 0);
    }
    static plottest::EngineFixture* rig_;
};
plottest::EngineFixture* NyaDay::rig_ = nullptr;

// Mean of the bins' values over a band of keys, weighted by their counts.
f64 bandMean(const std::vector<ElevationBin>& bins, int from, int to) {
    // The bounds from and to are both inclusive.
    f64 sum = 0;
    i32 n = 0;
    for (const ElevationBin& b : bins)
        if (b.key >= from && b.key <= to) {
            // For SNR and multipath RMS the field sum already holds the bin's averaged value after
            // the collect step, so it is multiplied by the count to weight it. Bins of 40 with 3
            // samples and 50 with 1 give (120 + 50) / 4 = 42.5, not 45. Slip bins hold plain
            // counts there and do not fit this function.
            sum += b.sum * b.count;
            n += b.count;
        }
    // An empty band gives NaN. Since comparisons with NaN are false, a test that expects a minimum
    // difference then fails rather than passing on no data.
    return n ? sum / n : NAN;
}

TEST_F(NyaDay, MultipathAndSnrAgainstElevation) {
    const std::vector<ElevationBin> mp1 = bins(DT::kMp1RmsVsElevation)[0];
    ASSERT_FALSE(mp1.empty());
    // The drawer joins neighbouring bins with lines, so the order of the list is part of the
    // result.
    EXPECT_TRUE(std::is_sorted(mp1.begin(), mp1.end(), elevationBinOrder));
    // Independently computed: at least 0.58 m at 5-14 degrees, at most 0.21 m at 40-59.
    f64 lowMin = 1e9, highMax = 0;
    // The extremes are taken over single bins, not over band averages, so one outlying degree is
    // enough to break the limits below.
    for (const ElevationBin& b : mp1) {
        EXPECT_LE(b.key, 62) << "the site sees no GPS satellite higher";
        if (b.key >= 5 && b.key <= 14) lowMin = std::min(lowMin, b.sum);
        if (b.key >= 40 && b.key <= 59) highMax = std::max(highMax, b.sum);
    }
    // With the reference figures this is 0.58 against 2 x 0.21 = 0.42. The two absolute limits
    // that follow leave 0.03 to 0.04 m of room around the same figures.
    EXPECT_GT(lowMin, 2 * highMax);
    EXPECT_GE(lowMin, 0.55);
    EXPECT_LE(highMax, 0.25);

    const std::vector<ElevationBin> snr = bins(DT::kSnrVsElevation)[0];
    // The reference means are 13.7 dB apart, so the limit of 8 leaves room for small changes in
    // how samples are chosen.
    EXPECT_GE(bandMean(snr, 50, 59) - bandMean(snr, 0, 9), 8.0);  // apart: 49.7 against 36.0

    for (i32 type : {DT::kMpIonoSlipsVsElevation, DT::kMpMwbSlipsVsElevation}) {
        const std::vector<ElevationBin> slips = bins(type)[0];
        ASSERT_FALSE(slips.empty()) << type;
        // Slips are counted, not averaged, so each bin must hold a whole number; a fraction would
        // mean that the sum had been divided by the sample count.
        for (const ElevationBin& b : slips) EXPECT_EQ(b.sum, std::floor(b.sum)) << type << " at " << b.key;
    }
}

TEST_F(NyaDay, GlonassWithoutOrbitsAndNegativePhasesLeaveTheMarkersAlone) {
    draw(*rig_, DT::kMp1RmsVsElevation);
    const std::vector<platform::Rect> before = ellipseBoxes(*rig_);
    // A drawing with few or no markers would make the comparisons below pass without meaning,
    // hence the minimum.
    ASSERT_GT(before.size(), 40u);

    // No GLONASS navigation file: its satellites have no elevation and are not binned.
    PlotEngine& e = *rig_->engine;
    for (int prn = 1; prn <= 254; ++prn)
        if (rig_->ws->channels[0].satPresent(model::kSysGlonass, prn))
            e.globalSelection.setSat(model::kSysGlonass, prn);
    // The signals are selected too, so the missing elevation is the only thing that keeps these
    // satellites out of the bins.
    e.globalSelection.setSignal(model::kSysGlonass, kSlot1C);
    e.globalSelection.setSignal(model::kSysGlonass, kSlot2C);
    draw(*rig_, DT::kMp1RmsVsElevation);
    EXPECT_EQ(ellipseBoxes(*rig_), before);

    // Every GPS phase moved below zero by whole cycles: present all the same.
    auto shiftGpsPhases = [&](f64 cycles) {
        // The change is made in the stored epochs themselves. A phase of exactly 0 is left at 0,
        // so that a signal without a phase does not gain one from the shift.
        for (model::EpochRecord& ep : rig_->ws->channels[0].epochs)
            for (model::SatEntry& sat : ep.satellites())
                if (sat.system == model::kSysGps)
                    for (model::SignalEntry& sig : sat.signalSpan())
                        if (sig.phase != 0) sig.phase += cycles;
    };
    // A GPS range of about 25,000 km is some 131 million L1 cycles, and fewer on L2, so taking off
    // 400 million makes every phase negative. A constant number of cycles only changes the
    // ambiguity, which does not affect how multipath varies along an arc.
    shiftGpsPhases(-400'000'000.0);
    draw(*rig_, DT::kMp1RmsVsElevation);
    // The phases are put back before the check because the other tests of the suite read the same
    // epochs.
    shiftGpsPhases(400'000'000.0);
    EXPECT_EQ(ellipseBoxes(*rig_), before);
}

TEST_F(NyaDay, SatellitePathsLeaveTheSkyAboveTheSiteEmpty) {
    rig_->engine->areas[0].dataType = DT::kSvPath;
    const SkySamples sky = collectSkySamples(*rig_->engine, 0);
    // The minimum size guards the loop below, which would pass on an empty list. A radius is a
    // zenith distance in degrees: 27.5 means an elevation of 62.5, in line with the highest bin
    // key of 62 in the elevation test.
    ASSERT_GT(sky.points[0].size(), 1000u);
    // At 79 degrees north no GPS satellite comes within 27.5 degrees of the zenith.
    for (const SkyPoint& p : sky.points[0]) ASSERT_GE(p.radius, 27.5f);
}

// ---- Synthetic channels on the recording canvas -------------------------------

struct Sig {
    u8 slot = kSlot1C;
    f64 code = 0;
    f64 phase = 0;
    f32 snr = 0;
};

// One satellite in one epoch. The defaults, GPS number 5, match the default satellite of select(),
// so a case that keeps them needs to name neither.
struct Sat {
    u8 system = model::kSysGps;
    u8 prn = 5;
    model::i8 gloFreq = 0;
    int elevation = 0;  // below -90: none
    int azimuth = 0;
    std::vector<Sig> signals;
};

// Appends a channel of epochs one second apart (shown).
void addChannel(plottest::EngineFixture& f, const std::vector<std::vector<Sat>>& epochs, i32 intervalMs = 1000) {
    // The new channel takes the next free index, so channels are numbered in the order of the
    // calls.
    const int c = f.ws->job.inputCount++;
    model::ChannelRecord& ch = f.ws->channels[static_cast<std::size_t>(c)];
    // Only the declared interval follows the parameter. The epoch times below stay one second
    // apart whatever it is, which lets a case declare 0 over otherwise usable data.
    ch.intervalMs = intervalMs;
    i32 ms = 1000;
    for (const std::vector<Sat>& x : epochs) {
        model::EpochRecord e;
        e.positionType = model::PositionType::kSingle;
        e.time.msOfDay = ms;
        ms += 1000;
        // Signals of all satellites go into one flat list. Each satellite's signalCount says how
        // many of them are its own, so both lists must be filled in the same satellite order.
        std::vector<model::SatEntry> sats;
        std::vector<model::SignalEntry> sigs;
        for (const Sat& s : x) {
            model::SatEntry se;
            se.system = s.system;
            se.prn = s.prn;
            se.gloFreq = s.gloFreq;
            se.flags = model::SatFlags::kAzimuth;
            se.azimuth = static_cast<model::i16>(s.azimuth);
            // The azimuth is flagged for every satellite but the elevation only from -90 up. An
            // elevation of -100 thus gives a satellite with observations and an azimuth but no
            // elevation, while -5 and 91 count as present.
            if (s.elevation >= -90) {
                se.flags |= model::SatFlags::kElevation;
                se.elevation = static_cast<model::i8>(s.elevation);
            }
            se.signalCount = static_cast<u8>(s.signals.size());
            sats.push_back(se);
            for (const Sig& g : s.signals) {
                model::SignalEntry sg;
                sg.slot = g.slot;
                // All three flags are set even where the code and phase are 0, as in the SNR-only
                // epochs.
                sg.flags = model::SignalFlags::kCode | model::SignalFlags::kPhase | model::SignalFlags::kSnr;
                sg.code = g.code;
                sg.phase = g.phase;
                sg.snr = g.snr;
                sigs.push_back(sg);
            }
        }
        EXPECT_TRUE(e.assignSatellites(sats, sigs));
        EXPECT_TRUE(ch.epochs.push_back(std::move(e)));
    }
    model::setFixedTextTruncated(f.ws->job.inputs[static_cast<std::size_t>(c)].channelName, "ch" + std::to_string(c));
    f.engine->channelFlags[static_cast<std::size_t>(c)] = ChannelShow::kShown;
    // The index is attached and built again after each added channel, because it has to cover the
    // new channel count and the epochs just stored.
    ASSERT_TRUE(f.ws->epochIndex.attachChannels(f.ws->channels, f.ws->job.inputCount));
    ASSERT_EQ(f.ws->epochIndex.buildEpochIndexByPosition(), 0);
}

// Adds to the current selection and clears nothing, so it can be called once per system.
void select(PlotEngine& e, u8 system, std::initializer_list<u8> slots, int prn = 5) {
    e.globalSelection.setSat(system, prn);
    for (u8 s : slots) e.globalSelection.setSignal(system, s);
}

// One satellite seen at these elevations, one epoch each, with this SNR on L1.
std::vector<std::vector<Sat>> snrAt(std::initializer_list<int> elevations, f32 snr = 40, int azimuth = 0) {
    // Code and phase stay 0 here, so these epochs serve the SNR and path plots but hold nothing
    // for a multipath combination.
    std::vector<std::vector<Sat>> out;
    for (int e : elevations) out.push_back({Sat{model::kSysGps, 5, 0, e, azimuth, {Sig{kSlot1C, 0, 0, snr}}}});
    return out;
}

// A dual-frequency satellite over `n` epochs with a slowly growing range and
// a little code noise, at these angles (GLONASS when gloFreq is given, on L1
// and L2 C/A, or L1 C/A and the L3 CDMA signal).
std::vector<std::vector<Sat>> dualFrequency(int n, int elevation, int azimuth, u8 system = model::kSysGps,
                                            model::i8 gloFreq = 0, bool glonassL3 = false) {
    const bool glonass = system == model::kSysGlonass;
    const u8 second = !glonass ? kSlot2W : glonassL3 ? kSlot3X : kSlot2C;
    // GLONASS FDMA carriers depend on the frequency number: number 1 gives 1602.5625 MHz on L1 and
    // 1246.4375 MHz on L2. The L3 CDMA carrier is the same for every satellite.
    const f64 l1 = glonass ? 299792458.0 / (1602e6 + gloFreq * 562.5e3) : kL1;
    const f64 l2 = !glonass ? kL2 : glonassL3 ? 299792458.0 / 1202.025e6 : 299792458.0 / (1246e6 + gloFreq * 437.5e3);
    std::vector<std::vector<Sat>> out;
    for (int t = 0; t < n; ++t) {
        const f64 range = 2.2e7 + 100.0 * t;
        // The noise runs -0.5, 0, +0.5 m and repeats every three epochs, with opposite signs on
        // the two codes. The phases follow the exact range, so code noise is the only thing left
        // for a multipath combination to find, and there is no cycle slip.
        const f64 noise = (t % 3 - 1) * 0.5;
        out.push_back({Sat{system,
                           5,
                           gloFreq,
                           elevation,
                           azimuth,
                           {Sig{kSlot1C, range + noise, range / l1, 45}, Sig{second, range - noise, range / l2, 40}}}});
    }
    return out;
}

// A case brings its own data, selection and checks in run; the text in what names it in a failure
// message.
struct CanvasCase {
    const char* what;
    int height;
    std::function<void(plottest::EngineFixture&)> run;
};

const CanvasCase kCanvasCases[] = {
    {"elevation markers at key x W / 90, no line for the first jump, labels and caption", 600,
     [](plottest::EngineFixture& f) {
         addChannel(f, snrAt({10, 10, 11, 30, 60}, 40));
         select(*f.engine, model::kSysGps, {kSlot1C});
         draw(f, DT::kSnrVsElevation);
         const PlotPanel& p = f.engine->areas[0];
         // The fixture is 800 pixels wide and 140 of them go to margins. The pixel positions below
         // hold for this width only.
         ASSERT_EQ(p.plotWidth, 660);
         const auto dots = ellipses(f);
         ASSERT_EQ(dots.size(), 4u) << "the second sample at 10 degrees shares its bin";
         const int keys[] = {10, 11, 30, 60};
         for (std::size_t i = 0; i < 4; ++i) {
             // Keys 10, 11, 30 and 60 land on pixels 72, 80, 219 and 439. For key 10: 73.33 - 1 +
             // 0.5 = 72.83, cut to 72.
             const int x = static_cast<int>(keys[i] * 660.0 / 90 - 1 + 0.5);
             EXPECT_EQ(dots[i].box.left, p.left + x - 4) << i;
             EXPECT_EQ(dots[i].box.width(), 8);
         }
         // The jump from the origin to bin 10 draws no line; 10 -> 11 (8
         // pixels), 11 -> 30 and 30 -> 60 are joined.
         int lines = 0;
         // Filtering by the channel's pen keeps grid lines out of the count.
         for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Line))
             if (c.pen == f.engine->gdi.channelPensB[0]) ++lines;
         EXPECT_EQ(lines, 3);
         const auto texts = f.canvas().texts();
         for (const char* t : {"0", "40", "90", "Elevation, deg", "SNR = f(Elevation), dbHz"})
             EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
         EXPECT_EQ(p.stats.mode, StatsMode::kByElevation);
     }},
    {"a sample below the horizon or above 90 degrees is not binned", 600,
     [](plottest::EngineFixture& f) {
         // Both -5 and 91 are stored as present elevations, so it is the range of 0 to 90 that
         // rejects them, not a missing flag.
         addChannel(f, snrAt({-5, 45, 91}, 40));
         select(*f.engine, model::kSysGps, {kSlot1C});
         f.engine->areas[0].dataType = DT::kSnrVsElevation;
         const auto bins = collectElevationBins(*f.engine, 0)[0];
         ASSERT_EQ(bins.size(), 1u);
         EXPECT_EQ(bins[0].key, 45);
     }},
    {"unfilled rings at e x S / 12 and zenith labels 90 .. 0", 600,
     [](plottest::EngineFixture& f) {
         addChannel(f, snrAt({30}, 40, 90));
         select(*f.engine, model::kSysGps, {kSlot1C});
         draw(f, DT::kSvPath);
         // The side of the plot square. Its corner is at (20, 30), which puts the centre at (295,
         // 305).
         const int s = 550;
         const auto calls = ellipses(f);
         ASSERT_EQ(calls.size(), 8u);  // seven rings and the path dot
         for (int e = 0; e <= 6; ++e) {
             // Integer division matters here: ring 1 has radius 550 / 12 = 45 and ring 6 has 275.
             // Ring 0 has radius 0 but is still recorded, so seven rings precede the dot.
             const int r = e * s / 12;
             EXPECT_EQ(calls[static_cast<std::size_t>(e)].box,
                       (platform::Rect{20 + 275 - r, 30 + 275 - r, 20 + 275 + r, 30 + 275 + r}));
             EXPECT_TRUE(calls[static_cast<std::size_t>(e)].brush.null);
         }
         // East at zenith distance 60: x = 275 + 60 x 275 / 90.
         EXPECT_EQ(calls[7].box.left + 2, 20 + static_cast<int>(275 + 60 * 275.0 / 90));
         const auto texts = f.canvas().texts();
         for (const char* t : {"90", "75", "15", "0"})
             EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
     }},
    {"SNR 65 lies outside the outer ring of labels 0 .. 60", 600,
     [](plottest::EngineFixture& f) {
         // The radius in this plot is the SNR itself. With 60 at 275 pixels, 65 lies at about 298,
         // some 23 pixels beyond the square, and the point is still drawn.
         addChannel(f, snrAt({-100}, 65, 0));  // needs no elevation
         select(*f.engine, model::kSysGps, {kSlot1C});
         draw(f, DT::kSnrVsAzimuth);
         const auto calls = ellipses(f);
         ASSERT_EQ(calls.size(), 8u);
         EXPECT_LT(calls[7].box.top + 2, 30);  // north, above the square
         const auto texts = f.canvas().texts();
         for (const char* t : {"0", "10", "60"}) EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
     }},
    {"a mean SNR of 20 is class 0 (red), the class legend follows", 600,
     [](plottest::EngineFixture& f) {
         addChannel(f, snrAt({40, 40}, 20));
         select(*f.engine, model::kSysGps, {kSlot1C});
         draw(f, DT::kSnrVsElevAzim);
         const auto calls = ellipses(f);
         // Seven rings, one cell for the two samples that share it, then seven legend marks. The
         // indices below depend on this order: 7 is the cell and 8 to 14 are the legend.
         ASSERT_EQ(calls.size(), 7u + 1 + 7);
         EXPECT_EQ(calls[7].brush.colour, (platform::Rgb{255, 0, 0}));
         EXPECT_EQ(calls[7].box.width(), 8);
         EXPECT_EQ(calls[8].box, (platform::Rect{480 - 6, 480 - 6, 480 + 6, 480 + 6}));
         EXPECT_EQ(calls[14].brush.colour, (platform::Rgb{144, 255, 0}));
         const auto texts = f.canvas().texts();
         for (const char* t : {"< 20 dbHz", "45-50 dbHz", "> 50 dbHz"})
             EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
     }},
    {"multipath cells of a dual-frequency satellite, a percent legend for the slips", 600,
     [](plottest::EngineFixture& f) {
         addChannel(f, dualFrequency(60, 30, 45));
         select(*f.engine, model::kSysGps, {kSlot1C, kSlot2W});
         f.engine->areas[0].dataType = DT::kMp1RmsVsElevAzim;
         const SkySamples sky = collectSkySamples(*f.engine, 0);
         ASSERT_EQ(sky.cells[0].size(), 1u);
         // Cells are keyed by zenith distance, so elevation 30 becomes 90 - 30 = 60. All 60 epochs
         // share the same angles and fall into one cell.
         EXPECT_EQ(sky.cells[0][0].zenithKey, 60);
         EXPECT_EQ(sky.cells[0][0].azimuthKey, 45);
         draw(f, DT::kMpMwbSlipsVsElevAzim);
         const auto texts = f.canvas().texts();
         for (const char* t : {"> 0.5%", "0.0.5-0.1 %", "< 0.05 %"})
             EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
     }},
    {"interval 0 gives no multipath cells or bins", 600,
     [](plottest::EngineFixture& f) {
         // The same data with an interval of 1000 gives one cell in the case above, so the
         // interval alone accounts for the empty results.
         addChannel(f, dualFrequency(60, 30, 45), 0);
         select(*f.engine, model::kSysGps, {kSlot1C, kSlot2W});
         for (i32 type : {DT::kMp1RmsVsElevAzim, DT::kMpMwbSlipsVsElevAzim}) {
             f.engine->areas[0].dataType = type;
             EXPECT_TRUE(collectSkySamples(*f.engine, 0).cells[0].empty()) << type;
         }
         f.engine->areas[0].dataType = DT::kMp1RmsVsElevation;
         EXPECT_TRUE(collectElevationBins(*f.engine, 0)[0].empty());
     }},
    {"a GLONASS FDMA slot of frequency number 25 has no carrier: no multipath against the L3 CDMA carrier", 600,
     [](plottest::EngineFixture& f) {
         // Channel 0 loses the frequency number after 30 epochs, once the
         // pair's carriers are set; channel 1 holds those 30 epochs only.
         std::vector<std::vector<Sat>> lost = dualFrequency(60, 30, 45, model::kSysGlonass, 1, true);
         // Only the frequency number changes; codes and phases go on without a break. If the
         // carriers set earlier were still used, these 30 epochs would be added to the bin.
         for (std::size_t t = 30; t < lost.size(); ++t) lost[t][0].gloFreq = 25;
         addChannel(f, lost);
         addChannel(f, dualFrequency(30, 30, 45, model::kSysGlonass, 1, true));
         // This channel never has a valid L1 carrier, so the pair's carriers are never set and it
         // stays empty from the start.
         addChannel(f, dualFrequency(60, 30, 45, model::kSysGlonass, 25, true));
         select(*f.engine, model::kSysGlonass, {kSlot1C, kSlot3X});
         f.engine->areas[0].dataType = DT::kMp1RmsVsElevation;
         const auto bins = collectElevationBins(*f.engine, 0);
         ASSERT_EQ(bins[1].size(), 1u) << "frequency number 1 is a carrier";
         ASSERT_EQ(bins[0].size(), 1u);
         // Exact equality is meant: both channels should have processed the same 30 epochs in the
         // same way, so even the floating-point sums agree.
         EXPECT_EQ(bins[0][0].count, bins[1][0].count);
         EXPECT_EQ(bins[0][0].sum, bins[1][0].sum);
         EXPECT_TRUE(bins[2].empty());
         f.engine->areas[0].dataType = DT::kMp1RmsVsElevAzim;
         const SkySamples sky = collectSkySamples(*f.engine, 0);
         ASSERT_EQ(sky.cells[1].size(), 1u);
         ASSERT_EQ(sky.cells[0].size(), 1u);
         EXPECT_EQ(sky.cells[0][0].count, sky.cells[1][0].count);
         EXPECT_TRUE(sky.cells[2].empty());
     }},
    {"an area without a bin has its grid and elevation axis but no value labels", 600,
     [](plottest::EngineFixture& f) {
         addChannel(f, snrAt({-100}, 40));
         select(*f.engine, model::kSysGps, {kSlot1C});
         draw(f, DT::kSnrVsElevation);
         EXPECT_TRUE(ellipses(f).empty());
         const auto texts = f.canvas().texts();
         EXPECT_NE(std::find(texts.begin(), texts.end(), "Elevation, deg"), texts.end());
         EXPECT_EQ(f.canvas().callsOf(CanvasCall::Kind::Line).size(), 20u);
         for (const std::string& t : texts) {  // value labels carry decimals
             // The progress text is passed over because it may hold full stops of its own; rfind
             // from position 0 tests only the start of the string.
             if (t.rfind("Please wait", 0) != 0) {
                 EXPECT_EQ(t.find('.'), std::string::npos) << t;
             }
         }
     }},
    {"markers 5 pixels apart or less are not joined, a marker on the same pixel is not repeated", 600,
     [](plottest::EngineFixture& f) {
         addChannel(f, snrAt({10, 11, 12, 40}, 40));
         select(*f.engine, model::kSysGps, {kSlot1C});
         f.engine->plotWidth = 200;  // plot 60 pixels wide: 10 and 11 degrees share a pixel, 12 is the next
         // With 60 pixels the keys 10, 11, 12 and 40 land on 6, 6, 7 and 26. The step from 6 to 7
         // is too short for a line, and the one from 7 to 26 is drawn.
         draw(f, DT::kSnrVsElevation);
         ASSERT_EQ(f.engine->areas[0].plotWidth, 60);
         EXPECT_EQ(ellipses(f).size(), 3u);
         int lines = 0;
         for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Line))
             if (c.pen == f.engine->gdi.channelPensB[0]) ++lines;
         EXPECT_EQ(lines, 1) << "only 12 -> 40 is joined";
     }},
    {"gap and excluded rows are listed by the multipath drawer against elevation only", 600,
     [](plottest::EngineFixture& f) {
         addChannel(f, dualFrequency(20, 30, 45));
         // Rows are epoch indices counted from 0, so these two lines lead to the rows 5 and 9
         // expected below.
         f.ws->channels[0].epochs[5].positionType = model::PositionType::kGap;
         f.ws->channels[0].epochs[9].positionType = model::PositionType::kExcluded;
         select(*f.engine, model::kSysGps, {kSlot1C, kSlot2W});
         for (i32 type : {DT::kSnrVsElevation, DT::kSnrVsElevAzim, DT::kSvPath, DT::kMp1RmsVsElevAzim,
                          DT::kMpMwbSlipsVsElevAzim, DT::kMp1RmsVsElevation}) {
             // The event lists are emptied for each type, as rows collected by one drawing would
             // otherwise be counted for the next.
             f.engine->events.clear();
             f.engine->events.collectGap = true;
             draw(f, type);
             const bool listed = type == DT::kMp1RmsVsElevation;
             EXPECT_EQ(f.engine->events.gapRows(), listed ? std::vector<u32>{5} : std::vector<u32>{}) << type;
             EXPECT_EQ(f.engine->events.excludedRows(), listed ? std::vector<u32>{9} : std::vector<u32>{}) << type;
         }
     }},
    {"the epoch filter holds for the SNR sky plots only, the pseudorange check for the multipath sky plots only", 600,
     [](plottest::EngineFixture& f) {
         std::vector<std::vector<Sat>> epochs = dualFrequency(60, 30, 45);
         // A constant offset on the code does not change how it varies against the phase, so
         // multipath can still be formed as long as the check is off.
         for (auto& e : epochs)
             for (Sig& g : e[0].signals) g.code -= 1.5e7;  // 7,000 km: outside the check's range
         addChannel(f, epochs);
         select(*f.engine, model::kSysGps, {kSlot1C, kSlot2W});
         const auto cellCount = [&](i32 type) {
             f.engine->areas[0].dataType = type;
             return collectSkySamples(*f.engine, 0).cells[0].size();
         };
         // Both plots have their cell while the filters are off. This shows that the zeros below
         // come from the filters and not from the data.
         ASSERT_EQ(cellCount(DT::kSnrVsElevAzim), 1u);
         ASSERT_EQ(cellCount(DT::kMp1RmsVsElevAzim), 1u);
         f.engine->filters.pseudorangeCheckOn = 1;
         EXPECT_EQ(cellCount(DT::kSnrVsElevAzim), 1u);
         EXPECT_EQ(cellCount(DT::kMp1RmsVsElevAzim), 0u);
         // Resetting all filters turns the pseudorange check off again, so the epoch filter is
         // tested on its own.
         f.engine->filters = {};
         f.engine->filters.epochFilterOn = 1;
         f.engine->filters.positionTypeFilterOn = 1;  // no position type allowed
         EXPECT_EQ(cellCount(DT::kSnrVsElevAzim), 0u);
         EXPECT_EQ(cellCount(DT::kMp1RmsVsElevAzim), 1u);
     }},
    {"the delta reference channel is left out of the plots against elevation", 600,
     [](plottest::EngineFixture& f) {
         // The two channels differ only in elevation, 30 against 50, so a bin's key tells which
         // channel it came from.
         addChannel(f, dualFrequency(60, 30, 45));
         addChannel(f, dualFrequency(60, 50, 45));
         select(*f.engine, model::kSysGps, {kSlot1C, kSlot2W});
         f.engine->areas[0].maths.deltaPlot = 1;
         f.engine->areas[0].maths.deltaRefChannel = 0;
         for (i32 type : {DT::kSnrVsElevation, DT::kMp1RmsVsElevation}) {
             f.engine->areas[0].dataType = type;
             const auto bins = collectElevationBins(*f.engine, 0);
             EXPECT_TRUE(bins[0].empty()) << type;
             ASSERT_EQ(bins[1].size(), 1u) << type;
             EXPECT_EQ(bins[1][0].key, 50) << type;
             draw(f, type);
             EXPECT_EQ(ellipses(f).size(), 1u) << type;
         }
     }},
    {"a missing elevation leaves the sample unbinned, the combination still takes the epoch", 600,
     [](plottest::EngineFixture& f) {
         std::vector<std::vector<Sat>> taken = dualFrequency(60, 30, 45);
         // Here the satellite keeps its observations and loses only its elevation; in the other
         // channel the whole satellite is missing from the same epoch.
         taken[20][0].elevation = -100;
         std::vector<std::vector<Sat>> absent = dualFrequency(60, 30, 45);
         absent[20].clear();
         addChannel(f, taken);
         addChannel(f, absent);
         select(*f.engine, model::kSysGps, {kSlot1C, kSlot2W});
         f.engine->areas[0].dataType = DT::kMp1RmsVsElevation;
         const auto bins = collectElevationBins(*f.engine, 0);
         ASSERT_EQ(bins[0].size(), 1u);
         ASSERT_EQ(bins[1].size(), 1u);
         EXPECT_EQ(bins[0][0].key, 30);
         // Neither channel can bin epoch 20. If the combination also skipped it in the first
         // channel, both would hold the same samples and equal sums; the difference shows that its
         // state was carried through that epoch.
         EXPECT_NE(bins[0][0].sum, bins[1][0].sum) << "epoch 21 and on follow from epoch 20";
     }},
    {"the data types of the kinds without a rule of their own draw nothing (253, 258..260, 262)", 600,
     [](plottest::EngineFixture& f) {
         addChannel(f, dualFrequency(10, 30, 45));
         select(*f.engine, model::kSysGps, {kSlot1C, kSlot2W});
         for (i32 type : {DT::kSnr20VsElevation, 258, 259, 260, DT::kSnr20VsAzimuth}) {
             draw(f, type);
             EXPECT_TRUE(ellipses(f).empty()) << type;
             // Not even grid lines are expected, unlike an area that has a drawer but no bins,
             // which still gets its 20 lines.
             EXPECT_TRUE(f.canvas().callsOf(CanvasCall::Kind::Line).empty()) << type;
         }
     }},
};

TEST(ElevationSkyDrawers, OnTheRecordingCanvas) {
    for (const CanvasCase& c : kCanvasCases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh fixture, so channels, selection and filters do not carry over. A
        // fatal assertion inside run leaves only that function, and the remaining cases still run.
        plottest::EngineFixture f(800, c.height);
        c.run(f);
    }
}

TEST(ElevationSkyDrawers, MultipathClassesHoldTheirUpperBound) {
    // Class 6 is the best and 0 the worst, and a value equal to a bound belongs to the better
    // class: 0.2 is 6, a little more is 5. Slip values are fractions, so 2 / 2000 is 0.1 % and
    // 0.006 is 0.6 %, above the last bound. NaN falls into the worst class.
    struct Case {
        i32 type;
        f64 value;
        int cls;
    } cases[] = {
        {DT::kMp1RmsVsElevAzim, 0.2, 6},
        {DT::kMp1RmsVsElevAzim, 0.2000001, 5},
        {DT::kMp2RmsVsElevAzim, 1.0, 1},
        {DT::kMp1RmsVsElevAzim, 1.01, 0},
        {DT::kMpMwbSlipsVsElevAzim, 1.0 / 2000, 6},  // one flagged epoch in 2000: 0.05 %
        {DT::kMpMwbSlipsVsElevAzim, 2.0 / 2000, 5},
        {DT::kMpMwbSlipsVsElevAzim, 0.006, 0},
        {DT::kMp1RmsVsElevAzim, NAN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(multipathClassOf(c.type, c.value), c.cls) << c.type << " " << c.value;
    // SNR classes also hold their upper bound, but here a larger value is better: exactly 20 stays
    // in class 0 and 20.01 moves to class 1.
    EXPECT_EQ(snrClassOf(20), 0);
    EXPECT_EQ(snrClassOf(20.01), 1);
    EXPECT_EQ(snrClassOf(50), 5);
    EXPECT_EQ(snrClassOf(50.5), 6);
    // COLORREF 0x738ED3 is salmon: red 211.
    EXPECT_EQ(kSnrClassColours[1], (platform::Rgb{211, 142, 115}));
    EXPECT_EQ(kMultipathClassColours[0], (platform::Rgb{255, 0, 0}));
}

}  // namespace
