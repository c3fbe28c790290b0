// The difference drawers: single and double differences of real receivers
// against DiffCombiner and the physics, and the recording canvas over
// synthetic channels (colours, axis labels, Doppler substitutions, unknown
// carriers, the delta plot).

#include "plot/diff_drawers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/data_type_ids.h"
#include "model/sat_catalog.h"
#include "model/units.h"
#include "plot/diff_combiner.h"
#include "plot/plot_drawers.h"
#include "plot_test_util.h"
#include "support/test_data.h"

using namespace plot;
using model::f64;
using model::i32;
using model::u8;
using platform::CanvasCall;
namespace DT = model::DataType;
namespace SF = model::SignalFlags;

namespace {

constexpr f64 kC = model::kSpeedOfLight;
// About 0.1903 m per cycle. Multiplying a phase in cycles by it gives metres, and dividing by kC
// then gives seconds.
constexpr f64 kLambda1 = kC / 1575.42e6;  // IS-GPS-200 L1
// The default slot of the synthetic signals and of signalAt, so a test that names no slot works on
// 1C.
constexpr u8 kSlot1C = 1;

// Clears the recorded calls before drawing, so what a test reads from the canvas comes from this
// draw alone. Channels, row index, selection and settings must be in place first, since nothing
// here sets them up. The statistics of area 0 are then those of this type.
void drawArea(plottest::EngineFixture& f, i32 type) {
    installPlotDrawers(*f.engine);
    f.engine->areas[0].dataType = type;
    f.canvas().clear();
    drawPanel(*f.engine, 0);
}

// Selects the GPS satellites the given channel has present, then the signal slot. It adds to the
// global selection and clears nothing, so a test calls it once on a fresh fixture. Satellites seen
// by another channel alone stay unselected; they could form no difference anyway.
void selectGps(plottest::EngineFixture& f, int channel, u8 slot) {
    for (int prn = 1; prn < model::kSatNumberRows; ++prn)
        if (f.ws->channels[static_cast<std::size_t>(channel)].satPresent(model::kSysGps, prn))
            f.engine->globalSelection.setSat(model::kSysGps, prn);
    f.engine->globalSelection.setSignal(model::kSysGps, slot);
}

// Goes from a row of the common index to the channel's own epoch number, and from there to the
// record. The number is used as an array index without a check, so the row must be one where this
// channel has an epoch. Rows taken from drawn samples meet this for both receivers of the
// difference.
const model::EpochRecord& epochAt(const plottest::EngineFixture& f, int channel, i32 row) {
    const i32 e = f.ws->epochIndex.rows()[static_cast<std::size_t>(row)].epoch[static_cast<std::size_t>(channel)];
    return f.ws->channels[static_cast<std::size_t>(channel)].epochs[static_cast<std::size_t>(e)];
}

// Looks up the satellite first and the signal within it. Callers dereference the result at once,
// so they pass only satellites and epochs that a drawn sample has shown to carry the signal.
const model::SignalEntry* signalAt(const model::EpochRecord& e, int prn, u8 slot = kSlot1C) {
    return model::findSignalEntry(model::findSatEntry(e.satellites(), model::kSysGps, prn), slot);
}

// The receiver's view of satellites m and l on GPS L1, clocks 0 (the files
// carry none).
DiffInput inputOf(const model::EpochRecord& e, int m, int l) {
    // The braces below fill the input by position: phase time, Doppler, code and wavelength of m,
    // the same four of l, then the clock. Swapping m and l would turn the sign of the double
    // difference. The phase enters as a time: 1e6 cycles on L1 become 1e6 / 1575.42e6 = 6.35e-4 s.
    const model::SignalEntry* sm = signalAt(e, m);
    const model::SignalEntry* sl = signalAt(e, l);
    return {sm->phase * kLambda1 / kC,
            sm->doppler,
            sm->code,
            kLambda1,
            sl->phase * kLambda1 / kC,
            sl->doppler,
            sl->code,
            kLambda1,
            0};
}

// ---- Real receivers ---------------------------------------------------------

// PDEL (reference) and FLRS of 2021-01-01, some 500 km apart on the Azores,
// on a time grid: every double difference is the combiner's for the epochs.
TEST(DiffDrawersRealData, PdelFlrsDoubleDifferencesAreTheCombiners) {
    SKARVELIN_DATA_FILE(pdel, "rinex-obs/pdel0010.21o");
    SKARVELIN_DATA_FILE(flrs, "rinex-obs/flrs0010.12o");  // 2021-01-01 despite its name
    plottest::EngineFixture f;
    f.loadRinex({pdel, flrs}, true);
    selectGps(f, 0, kSlot1C);
    // Whole cycles stay in the phase differences, as they do in the combiner built below with
    // default flags; otherwise the two would differ by integers.
    f.ws->settings.PDB_CHECK = 1;
    for (const i32 type : {DT::kPhaseDoubleDiff, DT::kCodeDoubleDiff}) {
        drawArea(f, type);
        // The first shown receiver is the reference, so the differences are filed under channel 1
        // and channel 0 has no record of its own.
        const auto records = f.engine->areas[0].stats.records(1);
        // Eleven satellites make 11 x 10 / 2 = 55 pairs, and a pair has at least one record.
        // ASSERT stops here, because too few records would leave the loop below with little to
        // compare.
        ASSERT_GE(records.size(), 55u) << type;  // eleven satellites over the whole span at least
        EXPECT_EQ(f.engine->areas[0].stats.records(0).size(), 0u);
        std::size_t samples = 0;
        for (const PanelStatRecord& rec : records) {
            // A pair is stored with the lower satellite number first. That fixes which satellite
            // is l and which is m below, and with it the sign of the expected value.
            ASSERT_LT(rec.satKey[1], rec.secondSatKey[1]);
            EXPECT_EQ(rec.slot, kSlot1C);
            for (const PanelSample& s : rec.samples) {
                const model::EpochRecord& a = epochAt(f, 0, s.row);
                const model::EpochRecord& b = epochAt(f, 1, s.row);
                // A new combiner for every sample, so that no state can pass from one epoch or
                // pair to the next and the expected value depends on these two epochs alone.
                DiffCombiner dc;
                DiffFlags flags;
                dc.init(makeDiffFlags(flags), 1575.42e6, 1575.42e6);
                const int l = rec.satKey[1];
                const int m = rec.secondSatKey[1];
                const auto want = type == DT::kPhaseDoubleDiff ? dc.phaseDiff(inputOf(a, m, l), inputOf(b, m, l))
                                                               : dc.codeDiff(inputOf(a, m, l), inputOf(b, m, l));
                ASSERT_TRUE(want.has_value());
                // The tolerance grows with the value: below 1 it is 1e-6, while a difference of
                // 2e5 may be off by 0.2.
                EXPECT_NEAR(s.value, *want, 1e-6 * std::max(1.0, std::fabs(*want)));
                ++samples;
            }
        }
        // An average of 60 samples for each of the 55 pairs, 3300 in total. Without such a count
        // the comparisons above could pass on next to nothing.
        EXPECT_GT(samples, 55u * 60u) << type;
    }
    // Without whole cycles the phase differences keep their fraction.
    f.ws->settings.PDB_CHECK = 0;
    // Just the phase types are drawn here, because the whole-cycle setting is about cycles and
    // codes are in metres.
    for (const i32 type : {DT::kRawPhaseSingleDiff, DT::kPhaseDoubleDiff}) {
        drawArea(f, type);
        std::size_t samples = 0;
        for (const PanelStatRecord& rec : f.engine->areas[0].stats.records(1))
            for (const PanelSample& s : rec.samples) {
                // Taking off the nearest integer leaves at most half a cycle to either side; the
                // bound is inclusive because a value of exactly half is possible.
                EXPECT_LE(std::fabs(s.value), 0.5) << type;
                ++samples;
            }
        EXPECT_GT(samples, 600u) << type;
    }
}

// PDEL, FLRS and PDEL again: the second PDEL differs from the first by
// nothing; hiding the first makes FLRS the reference, and the second PDEL's
// double differences are FLRS's former ones reversed.
TEST(DiffDrawersRealData, ReceiverAgainstItselfAndTheReferenceSwapped) {
    SKARVELIN_DATA_FILE(pdel, "rinex-obs/pdel0010.21o");
    SKARVELIN_DATA_FILE(flrs, "rinex-obs/flrs0010.12o");
    plottest::EngineFixture f;
    // One file is loaded as channels 0 and 2, so the expected differences of channel 2 are known
    // without any model of the satellites or clocks.
    f.loadRinex({pdel, flrs, pdel}, true);
    selectGps(f, 0, kSlot1C);
    f.ws->settings.PDB_CHECK = 1;
    for (const i32 type :
         {DT::kRawPhaseSingleDiff, DT::kRawCodeSingleDiff, DT::kPhaseDoubleDiff, DT::kCodeDoubleDiff}) {
        drawArea(f, type);
        std::size_t samples = 0;
        for (const PanelStatRecord& rec : f.engine->areas[0].stats.records(2))
            for (const PanelSample& s : rec.samples) {
                EXPECT_NEAR(s.value, 0.0, 1e-6) << type;
                ++samples;
            }
        EXPECT_GT(samples, 500u) << type;
    }
    for (const i32 type : {DT::kPhaseDoubleDiff, DT::kCodeDoubleDiff}) {
        // The previous pass of this loop left channel 0 hidden, so it has to be shown again before
        // the first draw.
        f.engine->channelFlags[0] = ChannelShow::kShown;
        drawArea(f, type);
        // A copy, because the second draw below replaces the records of the area, and the values
        // from before the swap are needed after it.
        std::vector<PanelStatRecord> before(f.engine->areas[0].stats.records(1).begin(),
                                            f.engine->areas[0].stats.records(1).end());
        f.engine->channelFlags[0] = ChannelShow::kHidden;
        drawArea(f, type);
        // With channel 0 hidden, channel 1 becomes the reference and the same PDEL data is now the
        // other receiver, in channel 2.
        const auto after = f.engine->areas[0].stats.records(2);
        EXPECT_EQ(f.engine->areas[0].stats.records(1).size(), 0u);  // FLRS is the reference now
        ASSERT_EQ(after.size(), before.size()) << type;
        for (std::size_t i = 0; i < after.size(); ++i) {
            ASSERT_EQ(after[i].samples.size(), before[i].samples.size());
            // Swapping receivers leaves the satellite pair and its order alone. The keys therefore
            // match one by one, and just the sign of the value turns: 12.5 before must be -12.5
            // after.
            EXPECT_EQ(panelStatKeyOf(after[i]), panelStatKeyOf(before[i]));
            for (std::size_t k = 0; k < after[i].samples.size(); ++k) {
                EXPECT_EQ(after[i].samples[k].row, before[i].samples[k].row);
                EXPECT_NEAR(after[i].samples[k].value, -before[i].samples[k].value,
                            1e-6 * std::max(1.0, std::fabs(before[i].samples[k].value)));
            }
        }
    }
}

// The file without its first epoch, written beside the build.
std::filesystem::path writeWithoutFirstEpoch(const std::filesystem::path& from) {
    std::ifstream in(from);
    std::ostringstream out;
    std::string line;
    int epochs = 0;
    while (std::getline(in, line)) {
        // In RINEX 3 a line starting with "> " opens an epoch, and its observations follow until
        // the next such line. The count is 0 throughout the header, 1 within the first epoch and 2
        // or more afterwards, so leaving out the lines at count 1 drops that epoch whole and keeps
        // the header.
        if (line.rfind("> ", 0) == 0) ++epochs;
        if (epochs != 1) out << line << '\n';
    }
    // A fixed name in the system's temporary directory, so a later run overwrites the file instead
    // of adding another.
    const std::filesystem::path to = std::filesystem::temp_directory_path() / "diff_drawers_pdel_shifted.21o";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is handed to the loader.
    std::ofstream(to) << out.str();
    return to;
}

// PDEL against itself 30 s later, by position: the single differences are
// the satellites' motion over 30 s, which the mean Doppler predicts.
TEST(DiffDrawersRealData, ShiftedCopyGivesTheMotionOverThirtySeconds) {
    SKARVELIN_DATA_FILE(pdel, "rinex-obs/pdel0010.21o");
    plottest::EngineFixture f;
    // Without the time grid, rows pair epochs by their position. Row n then holds epoch n of the
    // original and epoch n of the copy, which is epoch n + 1 of the original, 30 s later.
    f.loadRinex({pdel, writeWithoutFirstEpoch(pdel)});
    selectGps(f, 0, kSlot1C);
    f.ws->settings.PDB_CHECK = 1;
    for (const i32 type : {DT::kRawPhaseSingleDiff, DT::kRawCodeSingleDiff}) {
        drawArea(f, type);
        std::size_t samples = 0;
        f64 largest = 0;
        for (const PanelStatRecord& rec : f.engine->areas[0].stats.records(1))
            for (const PanelSample& s : rec.samples) {
                const f64 d0 = signalAt(epochAt(f, 0, s.row), rec.satKey[1])->doppler;
                const f64 d1 = signalAt(epochAt(f, 1, s.row), rec.satKey[1])->doppler;
                // The Doppler is positive while the range shrinks, so the phase falls by Doppler
                // times time and reference minus receiver comes out positive. At a mean of 3000 Hz
                // the difference is 90000 cycles, or about 17.1 km for the code. Averaging both
                // ends takes account of the Doppler changing over the interval.
                const f64 cycles = 30.0 * (d0 + d1) / 2;
                // 30 cycles are about 5.7 m, which leaves room for the Doppler not changing
                // evenly. The code is noisier than the phase and gets 10 m.
                if (type == DT::kRawPhaseSingleDiff) EXPECT_NEAR(s.value, cycles, 30.0);
                else EXPECT_NEAR(s.value, kLambda1 * cycles, 10.0);
                largest = std::max(largest, std::fabs(s.value));
                ++samples;
            }
        EXPECT_GT(samples, 500u) << type;
        // At least one satellite must move fast enough to tell a real prediction from values near
        // zero: 5e4 cycles are about 9.5 km.
        EXPECT_GT(largest, type == DT::kRawPhaseSingleDiff ? 5e4 : 1e4) << type;
    }
    // No receiver clock in the files: nothing to steer by.
    for (const i32 type : {DT::kClkSteeredPhaseSingleDiff, DT::kClkSteeredCodeSingleDiff}) {
        drawArea(f, type);
        EXPECT_EQ(f.engine->areas[0].stats.records(1).size(), 0u) << type;
        EXPECT_TRUE(f.canvas().callsOf(CanvasCall::Kind::Ellipse).empty()) << type;
    }
}

// ---- Synthetic channels on the recording canvas -----------------------------

struct Sig {
    u8 slot = kSlot1C;
    // Phase is in cycles, code in metres and Doppler in hertz. The tests fill this struct by
    // position, so the order of slot, phase, code and Doppler must stay.
    f64 phase = 1e6;
    f64 code = 2e7;
    f64 doppler = 0;
};

struct Sat {
    u8 prn = 1;
    // One default signal rather than none, so Sat{3} is a GPS satellite that already has 1C with
    // code, phase and Doppler 0.
    std::vector<Sig> signals{Sig{}};
    u8 system = model::kSysGps;
    // The number k that sets a GLONASS carrier; it has no bearing on GPS satellites.
    model::i8 gloFreq = 0;
};

// One epoch of one receiver. The defaults give a clock of 0 that is marked valid, so clock-steered
// differences are drawn unless a test says otherwise.
struct Ep {
    std::vector<Sat> sats;
    f64 clockMs = 0;
    bool clockValid = true;  // the clock-valid bit
    u8 positionType = model::PositionType::kSingle;
};

void addChannel(plottest::EngineFixture& f, const std::vector<Ep>& epochs,
                model::SourceTypeCode source = model::SourceType::kRinex) {
    // The new channel takes the next free number, so the first call makes the reference and the
    // second the receiver under test. Callers build the row index after their last call, because
    // rows are looked up through that index.
    const int c = f.ws->job.inputCount++;
    model::ChannelRecord& ch = f.ws->channels[static_cast<std::size_t>(c)];
    ch.sourceType = source;
    ch.intervalMs = 1000;
    // Epochs lie one second apart and start at 1000 ms in every channel, so pairing by position
    // also pairs equal times.
    i32 ms = 1000;
    for (const Ep& x : epochs) {
        model::EpochRecord e;
        e.positionType = x.positionType;
        e.time.msOfDay = ms;
        ms += 1000;
        // The offset is stored in single precision. 0.6 ms is then off by about 2.4e-8 ms, which
        // at 2000 Hz is some 5e-8 cycles and far inside the tolerance of 1e-6.
        e.clockOffsetMs = static_cast<model::f32>(x.clockMs);
        // Without the bit the offset above is still stored, which lets a test tell a clock that is
        // ignored from one that is taken as it stands.
        e.flags = x.clockValid ? model::EpochFlags::kClockOffset : 0;
        std::vector<model::SatEntry> sats;
        std::vector<model::SignalEntry> sigs;
        for (const Sat& s : x.sats) {
            model::SatEntry se;
            se.system = s.system;
            se.prn = s.prn;
            se.gloFreq = s.gloFreq;
            // Signals of all satellites go into one flat list in satellite order, and this count
            // tells how many consecutive entries belong to each. With counts 2 and 1 the first
            // satellite has entries 0 and 1, the second entry 2.
            se.signalCount = static_cast<u8>(s.signals.size());
            sats.push_back(se);
            for (const Sig& g : s.signals) {
                model::SignalEntry sg;
                sg.slot = g.slot;
                // The Doppler is flagged as present even when its value is 0. The tests of the 2L
                // substitutions rely on this: there the value 0 itself makes the drawer look
                // elsewhere.
                sg.flags = SF::kCode | SF::kPhase | SF::kDoppler;
                sg.code = g.code;
                sg.phase = g.phase;
                sg.doppler = g.doppler;
                sigs.push_back(sg);
            }
        }
        EXPECT_TRUE(e.assignSatellites(sats, sigs));
        EXPECT_TRUE(ch.epochs.push_back(std::move(e)));
    }
    model::setFixedTextTruncated(f.ws->job.inputs[static_cast<std::size_t>(c)].channelName, "rx" + std::to_string(c));
    f.engine->channelFlags[static_cast<std::size_t>(c)] = ChannelShow::kShown;
}

// Identical epochs give the same difference in each row, so one sample can stand for the series.
std::vector<Ep> repeat(const Ep& e, int n) { return std::vector<Ep>(static_cast<std::size_t>(n), e); }

// Like selectGps but with the satellites named by the test and for any system. It adds to the
// selection as well.
void select(plottest::EngineFixture& f, std::initializer_list<int> prns, u8 slot, u8 system = model::kSysGps) {
    for (int prn : prns) f.engine->globalSelection.setSat(system, prn);
    f.engine->globalSelection.setSignal(system, slot);
}

// Every sample value of a channel's records.
std::vector<f64> valuesOf(plottest::EngineFixture& f, int channel) {
    // Values come record after record and in sample order within a record; the result is empty if
    // nothing was drawn for the channel.
    std::vector<f64> out;
    for (const PanelStatRecord& rec : f.engine->areas[0].stats.records(channel))
        for (const PanelSample& s : rec.samples) out.push_back(s.value);
    return out;
}

// Equal texts fall together, so a count in the set says whether a label was drawn, not how often.
std::set<std::string> textsOf(plottest::EngineFixture& f) {
    const std::vector<std::string> t = f.canvas().texts();
    return {t.begin(), t.end()};
}

// A GPS pair l = 1, m = 2 on `slot`, equal at both receivers but for m's
// signals at the second receiver, whose clock runs 0.1 ms ahead: the phase
// double difference is then -(D_m - D_l) x 1e-4 s, which shows the Doppler
// the drawer took for m (l's Doppler is 3000 Hz).
f64 dopplerPairValue(plottest::EngineFixture& f, u8 slot, const std::vector<Sig>& otherM,
                     model::SourceTypeCode otherSource = model::SourceType::kRinex) {
    // l carries 1C beside the tested slot, so a substitution that reads 1C finds 3000 Hz for l
    // too. If the slot is 1C itself, both entries are equal and it does not matter which is found.
    const Sat l{1, {Sig{slot, 1e6, 2e7, 3000}, Sig{kSlot1C, 1e6, 2e7, 3000}}};
    const Sat refM{2, {Sig{slot, 2e6, 2.1e7, 1000}, Sig{kSlot1C, 2e6, 2.1e7, 1000}}};
    // The reference's clock is 0, so its Dopplers are multiplied by 0 and the value depends on the
    // second receiver alone.
    addChannel(f, repeat(Ep{{l, refM}, 0}, 3));
    addChannel(f, repeat(Ep{{l, Sat{2, otherM}}, 0.1}, 3), otherSource);
    f.indexByPosition();
    select(f, {1, 2}, slot);
    f.ws->settings.PDB_CHECK = 1;
    drawArea(f, DT::kPhaseDoubleDiff);
    const std::vector<f64> v = valuesOf(f, 1);
    // NAN stands for "no sample", which the cases without a usable Doppler test for. With 1000 Hz
    // for m the value is -(1000 - 3000) x 1e-4 = 0.2 cycles, with 500 Hz it is 0.25.
    return v.empty() ? NAN : v.front();
}

// One receiver of a GPS pair l = 1, m = 2 on 1C whose phases are equal at
// both receivers: the phase double difference is then the Doppler term
// alone, -((Dm_j - Dl_j) t_j - (Dm_R - Dl_R) t_R) with each receiver's clock t.
struct PairRx {
    f64 dopplerM = 1000;
    f64 dopplerL = 3000;
    f64 clockMs = 0;
    bool clockValid = true;
    model::SourceTypeCode source = model::SourceType::kRinex;
};

f64 clockPairValue(plottest::EngineFixture& f, const PairRx& ref, const PairRx& other) {
    // The order in the list matters: the first receiver becomes channel 0 and so the reference.
    for (const PairRx& rx : {ref, other}) {
        const Sat l{1, {Sig{kSlot1C, 1e6, 2e7, rx.dopplerL}}};
        const Sat m{2, {Sig{kSlot1C, 2e6, 2.1e7, rx.dopplerM}}};
        addChannel(f, repeat(Ep{{l, m}, rx.clockMs, rx.clockValid}, 3), rx.source);
    }
    f.indexByPosition();
    select(f, {1, 2}, kSlot1C);
    f.ws->settings.PDB_CHECK = 1;
    drawArea(f, DT::kPhaseDoubleDiff);
    const std::vector<f64> v = valuesOf(f, 1);
    // EXPECT and not ASSERT, because an ASSERT returns without a value, which a function returning
    // f64 does not allow. The empty case is therefore handled once more below.
    EXPECT_EQ(v.size(), 3u);
    return v.empty() ? NAN : v.front();
}

// GLONASS l = R01 (k = 1) and m = R02 (k = -4) on 1C, equal phases, Dopplers
// 0, the second receiver's clock 0.125 ms and its code of l 100 m longer.
f64 glonassPairValue(plottest::EngineFixture& f, bool globalBias) {
    // Dopplers are 0, so no Doppler term mixes with the one under test; what remains comes from
    // the carriers, the clocks and the codes.
    auto glo = [](u8 prn, model::i8 k, f64 phase, f64 code) {
        return Sat{prn, {Sig{kSlot1C, phase, code, 0}}, model::kSysGlonass, k};
    };
    addChannel(f, repeat(Ep{{glo(1, 1, 1e6, 2e7), glo(2, -4, 2e6, 2.1e7)}, 0}, 3));
    addChannel(f, repeat(Ep{{glo(1, 1, 1e6, 2e7 + 100), glo(2, -4, 2e6, 2.1e7)}, 0.125}, 3));
    f.indexByPosition();
    select(f, {1, 2}, kSlot1C, model::kSysGlonass);
    f.ws->settings.PDB_CHECK = 1;
    // Chooses which of two terms shows. Both the code offset of 100 m and the clock of 0.125 ms
    // are present either way, so a drawer that took the wrong one would give a clearly different
    // value.
    f.ws->settings.PHASEDD_GLOBIAS_CHECK = globalBias ? 1 : 0;
    drawArea(f, DT::kPhaseDoubleDiff);
    const std::vector<f64> v = valuesOf(f, 1);
    EXPECT_EQ(v.size(), 3u);
    return v.empty() ? NAN : v.front();
}

// GLONASS L1 carriers of R02 and R01: (1602 + k 0.5625) MHz.
constexpr f64 kGloFmMinusFl = (-4 - 1) * 0.5625e6;

// A text saying what must hold and the code that checks it. The function returns void, which is
// what lets the cases use ASSERT; such a failure leaves the case at once.
struct CanvasCase {
    const char* what;
    std::function<void(plottest::EngineFixture&)> run;
};

// The cases share no state. Most add the channels with the reference first, then build the index,
// select, set options and draw; the pair helpers above do the same in one call. An option that a
// helper does not set itself has to be set before calling it.
const CanvasCase kCanvasCases[] = {
    {"series take the 35 colours in drawing order, the reference's and empty ones too; the 36th takes the first",
     [](plottest::EngineFixture& f) {
         // 18 satellites: the reference's series are 1..18, the second
         // receiver's 19..36; its satellite 5 has no signal.
         std::vector<Sat> all;
         // The codes are equal at both receivers, so every series lies at 0 and just the colours
         // tell them apart.
         for (u8 prn = 1; prn <= 18; ++prn) all.push_back(Sat{prn, {Sig{kSlot1C, 1e6 + prn * 0.25}}});
         std::vector<Sat> other = all;
         other.erase(other.begin() + 4);
         addChannel(f, repeat(Ep{all}, 4));
         addChannel(f, repeat(Ep{other}, 4));
         f.indexByPosition();
         select(f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, kSlot1C);
         drawArea(f, DT::kRawCodeSingleDiff);
         std::vector<platform::Rgb> colours;
         for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Ellipse)) {
             EXPECT_EQ(c.pen.colour, c.brush.colour);
             // Dots of one series follow each other in one colour, so noting a colour only when it
             // changes gives one entry per drawn series.
             if (colours.empty() || !(colours.back() == c.brush.colour)) colours.push_back(c.brush.colour);
         }
         // 18 satellites less the one missing at the second receiver.
         ASSERT_EQ(colours.size(), 17u);
         // Satellite 1 of the second receiver is series 19, index 18. Satellite 18 is series 36,
         // index 35, which wraps to 0 in a table of 35.
         EXPECT_EQ(colours[0], kDiffSeriesColours[18]);
         EXPECT_EQ(colours[4], kDiffSeriesColours[23]);  // satellite 6: 5's colour is spent
         EXPECT_EQ(colours[16], kDiffSeriesColours[0]);
         // COLORREF 0x0000FF... is red: the seventh colour 0xff0000 is blue.
         EXPECT_EQ(kDiffSeriesColours[6], (platform::Rgb{0, 0, 255}));
         EXPECT_EQ(kDiffSeriesColours[0], (platform::Rgb{0, 128, 255}));
     }},
    {"the axis spans the data exactly: labels at minimum + i (maximum - minimum) / 9",
     [](plottest::EngineFixture& f) {
         // Code single differences R - j of -1.5 .. 3.0 m over four epochs.
         const f64 diffs[] = {-1.5, 0.0, 3.0, 1.0};
         std::vector<Ep> ref, other;
         for (const f64 d : diffs) {
             // The reference's code is longer by the wanted difference and the other receiver's
             // stays fixed, as the raw difference is reference minus receiver.
             ref.push_back(Ep{{Sat{1, {Sig{kSlot1C, 1e6, 2e7 + d}}}}});
             other.push_back(Ep{{Sat{1, {Sig{kSlot1C, 1e6, 2e7}}}}});
         }
         addChannel(f, ref);
         addChannel(f, other);
         f.indexByPosition();
         select(f, {1}, kSlot1C);
         drawArea(f, DT::kRawCodeSingleDiff);
         const std::set<std::string> texts = textsOf(f);
         const u8 cls = model::dataTypeClass(DT::kRawCodeSingleDiff);
         // The number of decimals follows from the class of the data type: 255 gives three, 0
         // gives two, and any other class is itself the number.
         const int decimals = cls == 255 ? 3 : cls == 0 ? 2 : cls;
         for (int i = 0; i < 10; ++i) {
             char want[32];
             // (3.0 + 1.5) / 9 = 0.5, so the ten labels run -1.5, -1.0 and so on up to 3.0, with
             // no margin added at either end.
             std::snprintf(want, sizeof want, "%.*f", decimals, -1.5 + i * 0.5);
             EXPECT_EQ(texts.count(want), 1u) << want;
         }
         // The lowest value on the frame's bottom, the highest on its top.
         const PlotPanel& p = f.engine->areas[0];
         std::set<int> ys;
         // A dot's box starts 3 pixels above its centre. Canvas y grows downwards, so the smallest
         // centre belongs to the highest value.
         for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Ellipse)) ys.insert(c.box.top + 3);
         EXPECT_EQ(*ys.begin(), p.top);
         EXPECT_EQ(*ys.rbegin(), p.top + p.plotHeight);
     }},
    {"raw single differences are reference minus receiver, clock-steered ones receiver minus reference",
     [](plottest::EngineFixture& f) {
         // Clocks are 0 and valid, so the steered types are drawn and the Doppler of 100 Hz adds
         // nothing. Just the direction of the subtraction separates the two kinds: 1000.3 - 1000.1
         // = 0.2 raw and -0.2 steered.
         addChannel(f, repeat(Ep{{Sat{1, {Sig{kSlot1C, 1000.3, 2e7 + 2.5, 100}}}}}, 3));
         addChannel(f, repeat(Ep{{Sat{1, {Sig{kSlot1C, 1000.1, 2e7, 100}}}}}, 3));
         f.indexByPosition();
         select(f, {1}, kSlot1C);
         const std::pair<i32, f64> cases[] = {{DT::kRawPhaseSingleDiff, 0.2},
                                              {DT::kRawCodeSingleDiff, 2.5},
                                              {DT::kClkSteeredPhaseSingleDiff, -0.2},
                                              {DT::kClkSteeredCodeSingleDiff, -2.5}};
         for (const auto& [type, want] : cases) {
             drawArea(f, type);
             const std::vector<f64> v = valuesOf(f, 1);
             ASSERT_EQ(v.size(), 3u) << type;
             for (const f64 x : v) EXPECT_NEAR(x, want, 1e-6) << type;
         }
     }},
    {"2L with Doppler 0 takes 2W's Doppler",
     [](plottest::EngineFixture& f) {
         // 2W has 1000 Hz and 2P 500 Hz, so the value tells which was taken: 0.2 from 2W, 0.25
         // from 2P.
         const f64 v =
             dopplerPairValue(f, 21, {Sig{21, 2e6, 2.1e7, 0}, Sig{23, 2e6, 2.1e7, 1000}, Sig{22, 2e6, 2.1e7, 500}});
         EXPECT_NEAR(v, -(1000.0 - 3000.0) * 1e-4, 1e-6);
     }},
    {"2L with Doppler 0 and no 2W takes 2P's",
     [](plottest::EngineFixture& f) {
         const f64 v = dopplerPairValue(f, 21, {Sig{21, 2e6, 2.1e7, 0}, Sig{22, 2e6, 2.1e7, 500}});
         EXPECT_NEAR(v, -(500.0 - 3000.0) * 1e-4, 1e-6);
     }},
    {"2L with Doppler 0 and neither 2W nor 2P gives no sample",
     [](plottest::EngineFixture& f) {
         EXPECT_TRUE(std::isnan(dopplerPairValue(f, 21, {Sig{21, 2e6, 2.1e7, 0}})));
     }},
    {"1W takes 1C's Doppler",
     [](plottest::EngineFixture& f) {
         // 1W's own Doppler is 7 Hz and not 0, so the substitution does not depend on a missing
         // value. Using the 7 Hz would give 0.2993 instead of 0.2.
         const f64 v = dopplerPairValue(f, 6, {Sig{6, 2e6, 2.1e7, 7}, Sig{kSlot1C, 2e6, 2.1e7, 1000}});
         EXPECT_NEAR(v, -(1000.0 - 3000.0) * 1e-4, 1e-6);
     }},
    {"a 1W pair lacking 1C gives no sample",
     [](plottest::EngineFixture& f) {
         // m has a usable looking 1000 Hz on 1W itself, yet without 1C at the second receiver the
         // pair is left out rather than drawn with it.
         EXPECT_TRUE(std::isnan(dopplerPairValue(f, 6, {Sig{6, 2e6, 2.1e7, 1000}})));
     }},
    {"INVERT_TPS_DOPPLER_CHECK negates the Dopplers of a GREIS receiver only",
     [](plottest::EngineFixture& f) {
         f.ws->settings.INVERT_TPS_DOPPLER_CHECK = 1;
         const f64 v = dopplerPairValue(f, kSlot1C, {Sig{kSlot1C, 2e6, 2.1e7, 1000}}, model::SourceType::kTps);
         // Both satellites of the GREIS receiver turn: -(-1000 + 3000) x 1e-4.
         EXPECT_NEAR(v, -(-1000.0 + 3000.0) * 1e-4, 1e-6);
     }},
    {"with USE_CALC_CLOCK_CHECK a clock offset of 0.6 ms is taken wrapped, as -0.4 ms",
     [](plottest::EngineFixture& f) {
         f.ws->settings.USE_CALC_CLOCK_CHECK = 1;
         const f64 v = clockPairValue(f, PairRx{}, PairRx{1000, 3000, 0.6});
         // Wrapping takes a whole millisecond off, 0.6 - 1 = -0.4, and the value is -0.8 cycles.
         // The offset taken as it stands would give 1.2.
         EXPECT_NEAR(v, -(1000.0 - 3000.0) * -0.4e-3, 1e-6);
     }},
    {"with USE_CALC_CLOCK_CHECK a clock without its valid bit counts as 0",
     [](plottest::EngineFixture& f) {
         f.ws->settings.USE_CALC_CLOCK_CHECK = 1;
         // The stored 0.1 ms would give 0.2 cycles if it were used.
         EXPECT_NEAR(clockPairValue(f, PairRx{}, PairRx{1000, 3000, 0.1, false}), 0.0, 1e-9);
     }},
    {"without USE_CALC_CLOCK_CHECK a clock without its valid bit is taken as it stands",
     [](plottest::EngineFixture& f) {
         f.ws->settings.USE_CALC_CLOCK_CHECK = 0;
         const f64 v = clockPairValue(f, PairRx{}, PairRx{1000, 3000, 0.1, false});
         EXPECT_NEAR(v, -(1000.0 - 3000.0) * 0.1e-3, 1e-6);
     }},
    {"INVERT_TPS_DOPPLER_CHECK negates the Dopplers of a GREIS reference with a clock, not the other receiver's",
     [](plottest::EngineFixture& f) {
         f.ws->settings.INVERT_TPS_DOPPLER_CHECK = 1;
         const f64 v =
             clockPairValue(f, PairRx{1000, 3000, 0.1, true, model::SourceType::kTps}, PairRx{1500, 3000, 0.2});
         // -((1500 - 3000) 0.2e-3 - (-1000 + 3000) 0.1e-3); inverting neither
         // gives 0.1, the other receiver only -0.5, both -0.1.
         EXPECT_NEAR(v, 0.5, 1e-6);
     }},
    {"GLONASS double differences without PHASEDD_GLOBIAS_CHECK take the range-bias term of the code of l",
     [](plottest::EngineFixture& f) {
         // -(fm - fl) (code of l at j - at R) / c.
         EXPECT_NEAR(glonassPairValue(f, false), -kGloFmMinusFl * 100 / kC, 1e-6);
     }},
    {"GLONASS double differences with PHASEDD_GLOBIAS_CHECK take the clocks out of the phase times",
     [](plottest::EngineFixture& f) {
         // (fm - fl) (t_R - t_j): the clocks of phases of different carriers.
         EXPECT_NEAR(glonassPairValue(f, true), kGloFmMinusFl * -0.125e-3, 1e-6);
     }},
    {"gap and excluded epochs of either receiver are no pairs, and their rows are not collected",
     [](plottest::EngineFixture& f) {
         const Ep ep{{Sat{1}, Sat{2, {Sig{kSlot1C, 2e6}}}}};
         Ep gap = ep;
         gap.positionType = model::PositionType::kGap;
         Ep excluded = ep;
         excluded.positionType = model::PositionType::kExcluded;
         // Row by row the pairs are good with good, gap with good, good with excluded, excluded
         // with gap, and good with good. One bad side is enough to drop a row, which leaves 0 and
         // 4.
         addChannel(f, {ep, gap, ep, excluded, ep});
         addChannel(f, {ep, ep, excluded, gap, ep});
         f.indexByPosition();
         select(f, {1, 2}, kSlot1C);
         for (const i32 type : {DT::kRawPhaseSingleDiff, DT::kRawCodeSingleDiff, DT::kClkSteeredPhaseSingleDiff,
                                DT::kClkSteeredCodeSingleDiff, DT::kPhaseDoubleDiff, DT::kCodeDoubleDiff}) {
             // Set again for each type, because drawing clears the flag. With it set, the empty
             // row lists below show that these drawers do not collect, not that collecting was
             // off.
             f.engine->events.collectGap = true;
             drawArea(f, type);
             std::set<i32> rows;
             for (const PanelStatRecord& rec : f.engine->areas[0].stats.records(1))
                 for (const PanelSample& s : rec.samples) rows.insert(s.row);
             EXPECT_EQ(rows, (std::set<i32>{0, 4})) << type;
             EXPECT_TRUE(f.engine->events.gapRows().empty()) << type;
             EXPECT_TRUE(f.engine->events.excludedRows().empty()) << type;
         }
     }},
    {"clock-steered phase single differences keep their fraction without PDB_CHECK",
     [](plottest::EngineFixture& f) {
         addChannel(f, repeat(Ep{{Sat{1, {Sig{kSlot1C, 1000.0, 2e7, 100}}}}}, 3));
         addChannel(f, repeat(Ep{{Sat{1, {Sig{kSlot1C, 1010.7, 2e7, 100}}}}}, 3));
         f.indexByPosition();
         select(f, {1}, kSlot1C);
         // 1010.7 - 1000.0 = 10.7 with whole cycles. Without them the nearest integer, 11, is
         // taken off and -0.3 remains.
         for (const auto& [whole, want] : {std::pair{1, 10.7}, std::pair{0, -0.3}}) {
             f.ws->settings.PDB_CHECK = static_cast<u8>(whole);
             drawArea(f, DT::kClkSteeredPhaseSingleDiff);
             const std::vector<f64> v = valuesOf(f, 1);
             ASSERT_EQ(v.size(), 3u) << whole;
             for (const f64 x : v) EXPECT_NEAR(x, want, 1e-6) << whole;
         }
     }},
    {"GLONASS of unknown frequency number (25) gives no double difference",
     [](plottest::EngineFixture& f) {
         auto glo = [](u8 prn, model::i8 k, f64 phase) {
             return Sat{prn, {Sig{kSlot1C, phase, 2e7 + phase, 100}}, model::kSysGlonass, k};
         };
         // Three satellites would make three pairs. R02 has no known carrier and takes part in two
         // of them, so R01 with R03 is the one left, for codes as well as phases.
         addChannel(f, repeat(Ep{{glo(1, 1, 1e6), glo(2, 25, 2e6), glo(3, -4, 3e6)}}, 3));
         addChannel(f, repeat(Ep{{glo(1, 1, 1e6 + 1), glo(2, 25, 2e6 + 1), glo(3, -4, 3e6 + 2)}}, 3));
         f.indexByPosition();
         select(f, {1, 2, 3}, kSlot1C, model::kSysGlonass);
         for (const i32 type : {DT::kPhaseDoubleDiff, DT::kCodeDoubleDiff}) {
             drawArea(f, type);
             const auto records = f.engine->areas[0].stats.records(1);
             ASSERT_EQ(records.size(), 1u) << type;  // R01 - R03 only
             EXPECT_EQ(records[0].satKey[1], 1);
             EXPECT_EQ(records[0].secondSatKey[1], 3);
             for (const PanelSample& s : records[0].samples) EXPECT_TRUE(std::isfinite(s.value));
         }
     }},
    {"a delta plot over three receivers' double differences draws nothing outside the area",
     [](plottest::EngineFixture& f) {
         // Satellite 1 stands still while satellite 2 gains `shift` per epoch in both phase and
         // code, so the double difference against the first channel grows in size by `shift` each
         // row.
         auto rx = [](f64 shift, int rows) {
             std::vector<Ep> out;
             for (int r = 0; r < rows; ++r)
                 out.push_back(Ep{
                     {Sat{1, {Sig{kSlot1C, 1e6, 2e7}}}, Sat{2, {Sig{kSlot1C, 2e6 + shift * r, 2.1e7 + shift * r}}}}});
             return out;
         };
         addChannel(f, rx(0, 30));
         addChannel(f, rx(1000, 30));  // far from the third receiver's values
         addChannel(f, rx(1001, 30));
         f.indexByPosition();
         select(f, {1, 2}, kSlot1C);
         f.ws->settings.PDB_CHECK = 1;
         f.engine->areas[0].maths.deltaPlot = 1;
         // The deltas are taken against channel 1, while the double differences themselves still
         // refer to channel 0. Channels 1 and 2 reach 29000 and 29029 at row 29 but differ by 29
         // there, so an axis fitted to the deltas has no room for the undifferenced values.
         f.engine->areas[0].maths.deltaRefChannel = 1;
         for (const i32 type : {DT::kPhaseDoubleDiff, DT::kCodeDoubleDiff}) {
             drawArea(f, type);
             const PlotPanel& p = f.engine->areas[0];
             int dots = 0;
             for (const CanvasCall& c : f.canvas().calls()) {
                 if (c.kind != CanvasCall::Kind::Ellipse && c.kind != CanvasCall::Kind::Line) continue;
                 dots += c.kind == CanvasCall::Kind::Ellipse;
                 // The middle of the box is the centre of a dot and the midpoint of a line.
                 const int x = (c.box.left + c.box.right) / 2;
                 const int y = (c.box.top + c.box.bottom) / 2;
                 EXPECT_GE(y, p.top) << type;
                 EXPECT_LE(y, p.top + p.plotHeight) << type;
                 EXPECT_GE(x, p.left - 1) << type;
                 EXPECT_LE(x, p.left + p.plotWidth) << type;
             }
             // Without this the bounds above would hold for an area with no dots at all.
             EXPECT_GT(dots, 10) << type;
         }
     }},
    {"points carry both satellites and the slot; the collect-gap flag is cleared",
     [](plottest::EngineFixture& f) {
         addChannel(f, repeat(Ep{{Sat{3}, Sat{7, {Sig{kSlot1C, 2e6}}}}}, 4));
         addChannel(f, repeat(Ep{{Sat{3}, Sat{7, {Sig{kSlot1C, 2e6 + 0.25}}}}}, 4));
         f.indexByPosition();
         select(f, {3, 7}, kSlot1C);
         drawArea(f, DT::kPhaseDoubleDiff);
         const PointRegistry& reg = f.engine->areas[0].registry;
         EXPECT_EQ(reg.labelTotal(), 4u);  // one per row, the last one included
         int labels = 0;
         // The checks sit inside the callback and would pass unnoticed if it never ran, so the
         // calls are counted. This one lookup yields a single label out of the four registered.
         reg.forEachLabel(0, [&](const PointLabel& l) {
             EXPECT_EQ(l.satKey[1], 3);
             EXPECT_EQ(l.secondSatKey[1], 7);
             EXPECT_EQ(l.slotCode, kSlot1C);
             EXPECT_EQ(l.channel, 1);
             ++labels;
         });
         EXPECT_EQ(labels, 1);
         EXPECT_FALSE(f.engine->events.collectGap);
     }},
    {"an area without a sample keeps its grid and draws no value axis",
     [](plottest::EngineFixture& f) {
         // The receivers have no satellite in common, so neither a single nor a double difference
         // can be formed although both satellites are selected.
         addChannel(f, repeat(Ep{{Sat{1}}}, 3));
         addChannel(f, repeat(Ep{{Sat{2}}}, 3));
         f.indexByPosition();
         select(f, {1, 2}, kSlot1C);
         for (const i32 type : {DT::kRawPhaseSingleDiff, DT::kPhaseDoubleDiff}) {
             drawArea(f, type);
             EXPECT_TRUE(f.canvas().callsOf(CanvasCall::Kind::Ellipse).empty());
             EXPECT_EQ(f.canvas().callsOf(CanvasCall::Kind::Line).size(), 20u);  // the grid
             for (const std::string& t : f.canvas().texts()) {
                 // A value label starts with a digit or a minus and contains a point; other texts
                 // that begin with a number may still be drawn. The cast is needed because isdigit
                 // is undefined for negative char values.
                 const bool number = !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-');
                 EXPECT_FALSE(number && t.find('.') != std::string::npos) << t;  // no value label
             }
         }
     }},
};

class DiffDrawersCanvas : public testing::TestWithParam<CanvasCase> {};

TEST_P(DiffDrawersCanvas, Case) {
    // A new engine and workspace for each case, so channels, selection and settings of one case
    // cannot reach the next.
    plottest::EngineFixture f;
    GetParam().run(f);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiffDrawersCanvas, testing::ValuesIn(kCanvasCases),
                         [](const testing::TestParamInfo<CanvasCase>& info) {
                             // Test names come from the position in the table, since the
                             // descriptions contain characters a test name may not have. Inserting
                             // a case shifts the names of those after it.
                             return "case" + std::to_string(info.index);
                         });

}  // namespace
