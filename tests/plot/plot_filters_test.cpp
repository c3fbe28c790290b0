/*
 * Tests the filters that keep epochs, satellites and pseudoranges out of a plot. Tables of
 * hand-built records go through epochRejected, satRejected and pseudorangeRejected, each row
 * stating whether the record is refused; checks of the flag accessors and of the same filters
 * behind an area context follow. The last test takes another path: it loads a RINEX file through
 * the decoder and compares the SNR filter's verdicts with means worked out from the file's text by
 * a small reader of its own, so the two sides share no parsing code.
 */
#include "plot/plot_filters.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/workspace.h"
#include "plot/plot_engine.h"
#include "support/test_data.h"

using namespace plot;
using model::EpochRecord;
using model::f32;
using model::f64;
using model::GeneralSettings;
using model::SatEntry;
using model::SatOrbitRecord;
using model::SignalEntry;

namespace {

// A satellite of a test epoch with one signal.
struct SatSpec {
    model::SatSystemId system = model::kSysGps;
    // The L1 mean is taken over slot 1: a table row with SNR 50 on slot 2 alone still falls below
    // a minimum of 40.
    model::SignalSlot slot = 1;
    f32 snr = 0;
};

// The tables fill this by position, so the member order carries their meaning: {4, 100, 0, {}} is
// type 4, age 100, no GPS tracked and no satellites.
struct EpochSpec {
    model::u8 positionType = 1;
    f32 correctionAge = 0;
    model::u8 gpsTracked = 10;
    std::vector<SatSpec> sats;
};

// The tracked count and the satellite list are set independently: the count filter goes by
// satsTracked, the SNR filter by the list. So "5 GPS of 5" passes with an empty list.
EpochRecord makeEpoch(const EpochSpec& spec) {
    EpochRecord e;
    e.positionType = spec.positionType;
    e.correctionAge = spec.correctionAge;
    e.satsTracked[model::kSysGps] = spec.gpsTracked;
    std::vector<SatEntry> sats;
    std::vector<SignalEntry> sigs;
    for (std::size_t i = 0; i < spec.sats.size(); ++i) {
        SatEntry s;
        s.system = spec.sats[i].system;
        s.prn = static_cast<model::u8>(i + 1);
        // One signal is announced and one pushed per satellite, which keeps the two arrays
        // parallel: sigs[i] belongs to sats[i].
        s.signalCount = 1;
        sats.push_back(s);
        SignalEntry g;
        g.slot = spec.sats[i].slot;
        g.snr = spec.sats[i].snr;
        // Set even when the SNR is 0 or not a number, so those rows test the value and not a
        // missing field.
        g.flags = model::SignalFlags::kSnr;
        sigs.push_back(g);
    }
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(e.assignSatellites(sats, sigs));
    return e;
}

// Starts from the defaults with the master switch on, then lets the helper add its sub-filter. A
// plain function pointer lets a table row name the helper directly.
PlotFilterSettings epochFilters(void (*set)(PlotFilterSettings&)) {
    PlotFilterSettings f;
    f.epochFilterOn = 1;
    set(f);
    return f;
}

// Sub-filters with their values set but switched off.
void everyValueSet(PlotFilterSettings& f) {
    // Each value would refuse the epoch it is used with (type 4, age 100, no GPS, no SNR) if its
    // switch were on, so a filter that ignored its switch would show.
    f.maxCorrectionAge = 0;
    f.setMinSatsTracked(model::kSysGps, 50);
    f.minMeanL1Snr = 99;
    f.allowedPositionTypes.fill(0);
}
void onlyType1(PlotFilterSettings& f) {
    f.positionTypeFilterOn = 1;
    // Relies on the flags being clear by default; the other types are refused because nothing sets
    // theirs.
    f.setPositionTypeAllowed(1, true);
}
void everyTypeAllowed(PlotFilterSettings& f) {
    f.positionTypeFilterOn = 1;
    // Reaches types 0 to 19 only. Types from 20 up have no flag and stay refused even with this
    // setting.
    f.allowedPositionTypes.fill(1);
}
void maxAge10(PlotFilterSettings& f) {
    f.ageFilterOn = 1;
    f.maxCorrectionAge = 10;
}
void minGps5(PlotFilterSettings& f) {
    f.satCountFilterOn = 1;
    f.setMinSatsTracked(model::kSysGps, 5);
}
void minGlonassOnly(PlotFilterSettings& f) {
    f.satCountFilterOn = 1;
    f.setMinSatsTracked(model::kSysGlonass, 9);
}
void snr40(PlotFilterSettings& f) {
    f.snrFilterOn = 1;
    f.minMeanL1Snr = 40;
}
void snr41(PlotFilterSettings& f) {
    f.snrFilterOn = 1;
    f.minMeanL1Snr = 41;
}
void snr41and5(PlotFilterSettings& f) {
    f.snrFilterOn = 1;
    // Half a unit above the mean of 38 and 44, which is 41, so the epoch falls just short.
    f.minMeanL1Snr = 41.5f;
}

TEST(PlotFilters, EpochCases) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const std::vector<SatSpec> gps38and44 = {{model::kSysGps, 1, 38}, {model::kSysGps, 1, 44}};
    PlotFilterSettings allOff;
    everyValueSet(allOff);
    PlotFilterSettings subOff = allOff;
    // Differs from allOff in the master switch alone: turning that on must not enable any
    // sub-filter.
    subOff.epochFilterOn = 1;
    PlotFilterSettings masterOff = epochFilters(onlyType1);
    maxAge10(masterOff);
    snr40(masterOff);
    // Must come last, since epochFilters turns the master on. The three sub-filters stay on and
    // would each refuse the row's epoch.
    masterOff.epochFilterOn = 0;
    struct Case {
        const char* what;
        PlotFilterSettings filter;
        EpochSpec epoch;
        bool rejected;
    };
    // Limits are inclusive: age 10.0 of 10, 5 GPS of 5 and a mean equal to the minimum all pass.
    // The averaging rows are chosen so that a wrongly counted satellite flips the result at
    // minimum 40: GLONASS 20 with GPS 44 would give 32, and a zero with 41 would give 20.5. A NaN
    // age passes because it is not greater than the maximum.
    const Case cases[] = {
        {"all switches off", allOff, {4, 100, 0, {}}, false},
        {"master on, every filter off", subOff, {4, 100, 0, {}}, false},
        {"master off, filters on", masterOff, {4, 100, 0, {}}, false},
        {"type 4 with only type 1 allowed", epochFilters(onlyType1), {4, 0, 10, {}}, true},
        {"type 1 with only type 1 allowed", epochFilters(onlyType1), {1, 0, 10, {}}, false},
        {"type 19 without its flag", epochFilters(onlyType1), {19, 0, 10, {}}, true},
        {"type 19 with every flag", epochFilters(everyTypeAllowed), {19, 0, 10, {}}, false},
        {"type 20 has no flag", epochFilters(everyTypeAllowed), {20, 0, 10, {}}, true},
        {"type 255 (unknown GGA quality) has no flag", epochFilters(everyTypeAllowed), {255, 0, 10, {}}, true},
        {"age 10.0 of 10", epochFilters(maxAge10), {1, 10.0f, 10, {}}, false},
        {"age 10.5 of 10", epochFilters(maxAge10), {1, 10.5f, 10, {}}, true},
        {"age not a number", epochFilters(maxAge10), {1, nan, 10, {}}, false},
        {"4 GPS of 5", epochFilters(minGps5), {1, 0, 4, {}}, true},
        {"5 GPS of 5", epochFilters(minGps5), {1, 0, 5, {}}, false},
        {"a GLONASS minimum is not tested", epochFilters(minGlonassOnly), {1, 0, 0, {}}, false},
        {"SNR 38 and 44, minimum 40", epochFilters(snr40), {1, 0, 10, gps38and44}, false},
        {"SNR 38 and 44, minimum 41 equals the mean", epochFilters(snr41), {1, 0, 10, gps38and44}, false},
        {"SNR 38 and 44, minimum 41.5", epochFilters(snr41and5), {1, 0, 10, gps38and44}, true},
        {"no satellites: mean 0", epochFilters(snr40), {1, 0, 10, {}}, true},
        {"GPS slot 1 with SNR 0 only", epochFilters(snr40), {1, 0, 10, {{model::kSysGps, 1, 0}}}, true},
        {"GPS SNR only on slot 2", epochFilters(snr40), {1, 0, 10, {{model::kSysGps, 2, 50}}}, true},
        {"GLONASS slot 1 not counted", epochFilters(snr40),
         {1, 0, 10, {{model::kSysGlonass, 1, 20}, {model::kSysGps, 1, 44}}}, false},
        {"GLONASS alone gives mean 0", epochFilters(snr40), {1, 0, 10, {{model::kSysGlonass, 1, 50}}}, true},
        {"zero SNR not in the mean", epochFilters(snr40),
         {1, 0, 10, {{model::kSysGps, 1, 0}, {model::kSysGps, 1, 41}}}, false},
        {"SNR not a number not in the mean", epochFilters(snr40),
         {1, 0, 10, {{model::kSysGps, 1, nan}, {model::kSysGps, 1, 41}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EpochRecord e = makeEpoch(c.epoch);
        EXPECT_EQ(epochRejected(&e, c.filter), c.rejected);
    }
    // With all four sub-filters on, a null epoch must still be kept, which needs the null test to
    // come before any field is read.
    PlotFilterSettings everything = epochFilters(onlyType1);
    maxAge10(everything);
    minGps5(everything);
    snr40(everything);
    EXPECT_FALSE(epochRejected(nullptr, everything));
}

// A satellite with a computed elevation (orbit) or a receiver one.
struct SatCase {
    const char* what;
    i16 minElevation;
    i16 maxElevation;
    // Sets both the orbit pointer and its flag; the receiver member below sets only a flag, as
    // that elevation is stored in the satellite itself.
    bool orbit;
    f32 orbitElevation;
    bool receiver;
    model::i8 receiverElevation;
    // Goes into USE_CALC_ELAZ_CHECK. In these rows 0 takes the receiver's elevation only, 2 puts
    // the computed one first, and 4 takes neither.
    model::u8 preference;
    bool rejected;
};

TEST(PlotFilters, ElevationBandCases) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    // The elevation is cut to whole degrees toward zero before the band is tested, so 80.9 passes
    // a maximum of 80 while 9.9 fails a minimum of 10. A result of 0 counts as no elevation: 0.6
    // and -0.5 are refused by the band -90..255 although -5 passes it. Huge values are held at the
    // i16 limit, so 1e9 becomes 32767 and passes only when the maximum is that high.
    const SatCase cases[] = {
        {"0.6 degrees truncates to 0", -90, 255, true, 0.6f, false, 0, 2, true},
        {"1.2 degrees", -90, 255, true, 1.2f, false, 0, 2, false},
        {"no elevation", -90, 255, false, 0, false, 0, 2, true},
        {"-0.5 truncates to 0", -90, 255, true, -0.5f, false, 0, 2, true},
        {"-5 degrees inside -90..255", -90, 255, true, -5.0f, false, 0, 2, false},
        {"9.9 truncates to 9, below 10", 10, 80, true, 9.9f, false, 0, 2, true},
        {"10.0 at the minimum", 10, 80, true, 10.0f, false, 0, 2, false},
        {"80.9 truncates to 80", 10, 80, true, 80.9f, false, 0, 2, false},
        {"81.0 above 80", 10, 80, true, 81.0f, false, 0, 2, true},
        {"receiver 30 by preference 0", 10, 80, true, 5.0f, true, 30, 0, false},
        {"computed 5 before receiver 30 by preference 2", 10, 80, true, 5.0f, true, 30, 2, true},
        {"receiver only, none from the receiver", 10, 80, true, 30.0f, false, 0, 0, true},
        {"preference 4 reads nothing", 10, 80, true, 30.0f, true, 30, 4, true},
        {"not a number", -90, 255, true, nan, false, 0, 2, true},
        {"infinite", -90, 255, true, inf, false, 0, 2, true},
        {"minus infinity", -90, 255, true, -inf, false, 0, 2, true},
        {"1e9 beyond any band", -90, 255, true, 1e9f, false, 0, 2, true},
        {"1e9 held at the i16 end", -90, 32767, true, 1e9f, false, 0, 2, false},
    };
    for (const SatCase& c : cases) {
        SCOPED_TRACE(c.what);
        SatOrbitRecord orbit;
        orbit.elevation = c.orbitElevation;
        SatEntry sat;
        sat.orbit = c.orbit ? &orbit : nullptr;
        sat.flags = static_cast<model::u8>((c.orbit ? model::SatFlags::kOrbit : 0) |
                                           (c.receiver ? model::SatFlags::kElevation : 0));
        sat.elevation = c.receiverElevation;
        PlotFilterSettings f;
        f.elevationBandOn = 1;
        // Stays on for the second check below, which shows that this switch refuses nothing by
        // itself once the band is off.
        f.satFilterOn = 1;
        f.minElevation = c.minElevation;
        f.maxElevation = c.maxElevation;
        GeneralSettings settings;
        settings.USE_CALC_ELAZ_CHECK = c.preference;
        EXPECT_EQ(satRejected(&sat, f, settings), c.rejected);
        f.elevationBandOn = 0;
        EXPECT_FALSE(satRejected(&sat, f, settings)) << "band off";
    }
}

TEST(PlotFilters, SatelliteStatusCases) {
    struct Case {
        const char* what;
        bool statusOn;
        bool bandOn;
        model::u8 navStatus;
        bool rejected;
    };
    const Case cases[] = {
        {"excluded status", true, false, 5, true},
        {"status not excluded", true, false, 6, false},
        {"switch off", false, false, 5, false},
        {"status 64, the last with a flag", true, false, 64, true},
        {"status 65 has no flag", true, false, 65, false},
        {"status 200 has no flag", true, false, 200, false},
        {"inside the band but excluded", true, true, 5, true},
    };
    SatOrbitRecord orbit;
    // Inside the band 10..80, so in the row with both filters on only the status can cause the
    // refusal.
    orbit.elevation = 45;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlotFilterSettings f;
        f.satStatusFilterOn = c.statusOn ? 1 : 0;
        // Writes both set and clear flags, so the rows do not depend on the defaults. Flags end at
        // code 64; a higher status cannot be excluded and is kept.
        for (int code = 0; code < kFilterNavStatuses; ++code) f.setStatusExcluded(code, code == 5 || code == 64);
        f.elevationBandOn = c.bandOn ? 1 : 0;
        f.minElevation = 10;
        f.maxElevation = 80;
        SatEntry sat;
        sat.flags = model::SatFlags::kOrbit;
        sat.orbit = &orbit;
        sat.navStatus = c.navStatus;
        GeneralSettings settings;
        settings.USE_CALC_ELAZ_CHECK = 2;
        EXPECT_EQ(satRejected(&sat, f, settings), c.rejected);
    }
    PlotFilterSettings f;
    f.elevationBandOn = 1;
    f.satStatusFilterOn = 1;
    // Every status is excluded and the band is on, yet a null satellite must be kept.
    f.excludedStatuses.fill(1);
    EXPECT_FALSE(satRejected(nullptr, f, GeneralSettings{}));
}

TEST(PlotFilters, PseudorangeCases) {
    struct Case {
        f64 code;
        bool rejected;
    };
    // The accepted range is 15,000,000 to 45,000,000 with both ends included. Unlike a NaN age, a
    // NaN pseudorange is refused, so the check has to ask whether the value lies inside the range,
    // not whether it lies outside.
    const Case cases[] = {
        {14'999'999.9, true}, {45'000'000.1, true}, {15'000'000.0, false}, {45'000'000.0, false},
        {22'000'000.0, false}, {0.0, true}, {-20'000'000.0, true},
        {std::numeric_limits<f64>::quiet_NaN(), true}, {std::numeric_limits<f64>::infinity(), true},
    };
    PlotFilterSettings on;
    on.pseudorangeCheckOn = 1;
    // Relies on the check being off by default.
    const PlotFilterSettings off;
    for (const Case& c : cases) {
        SignalEntry g;
        g.code = c.code;
        EXPECT_EQ(pseudorangeRejected(&g, on), c.rejected) << c.code;
        EXPECT_FALSE(pseudorangeRejected(&g, off)) << c.code;
    }
    EXPECT_FALSE(pseudorangeRejected(nullptr, on));
}

TEST(PlotFilters, FlagAccessorsRefuseCodesWithoutFlag) {
    PlotFilterSettings f;
    for (int code : {-1, 20, 200, 255, 1000}) {
        EXPECT_FALSE(f.setPositionTypeAllowed(code, true)) << code;
        EXPECT_FALSE(f.positionTypeAllowed(code)) << code;
    }
    for (int code : {-1, 65, 200, 255}) {
        EXPECT_FALSE(f.setStatusExcluded(code, true)) << code;
        EXPECT_FALSE(f.statusExcluded(code)) << code;
    }
    for (int system : {-1, 7, 8, 255}) {
        EXPECT_FALSE(f.setMinSatsTracked(system, 4)) << system;
        EXPECT_EQ(f.minSatsTrackedOf(system), 0) << system;
    }
    // The refused setters must have changed nothing, including a neighbouring member hit by a
    // write past an array. This has to run before the accepted writes below.
    EXPECT_EQ(f, PlotFilterSettings{});
    EXPECT_TRUE(f.setPositionTypeAllowed(19, true));
    EXPECT_TRUE(f.positionTypeAllowed(19));
    EXPECT_TRUE(f.setStatusExcluded(64, true));
    EXPECT_TRUE(f.statusExcluded(64));
}

// The forms of a drawer's context take the engine's filters and its
// workspace's settings.
TEST(PlotFilters, ContextForms) {
    auto ws = std::make_unique<model::Workspace>();
    PlotEngine engine;
    // The engine holds a plain pointer; ws is declared first and so outlives it.
    engine.workspace = ws.get();
    engine.filters.epochFilterOn = 1;
    engine.filters.positionTypeFilterOn = 1;
    engine.filters.setPositionTypeAllowed(1, true);
    engine.filters.elevationBandOn = 1;
    engine.filters.minElevation = 10;
    engine.filters.maxElevation = 80;
    engine.filters.pseudorangeCheckOn = 1;

    // Taken once, before the settings change below. The later checks pass only if the context
    // reads the workspace's settings at each call and does not keep a copy.
    const AreaContext ctx = areaContext(engine, 0).value();
    const EpochRecord single = makeEpoch({1, 0, 10, {}});
    const EpochRecord fixed = makeEpoch({4, 0, 10, {}});
    EXPECT_FALSE(ctx.rejectsEpoch(&single));
    EXPECT_TRUE(ctx.rejectsEpoch(&fixed));
    EXPECT_FALSE(ctx.rejectsEpoch(nullptr));

    SignalEntry g;
    // Below the lower limit of 15,000,000; the next value lies inside the range.
    g.code = 10'000'000.0;
    EXPECT_TRUE(ctx.rejectsPseudorange(&g));
    g.code = 20'000'000.0;
    EXPECT_FALSE(ctx.rejectsPseudorange(&g));
    EXPECT_FALSE(ctx.rejectsPseudorange(nullptr));

    // Receiver 30 degrees, computed 5: the preference decides.
    SatOrbitRecord orbit;
    // Outside the band 10..80, while the receiver's 30 is inside, so the verdict tells which
    // elevation was read.
    orbit.elevation = 5;
    SatEntry sat;
    sat.flags = model::SatFlags::kElevation | model::SatFlags::kOrbit;
    sat.elevation = 30;
    sat.orbit = &orbit;
    ws->settings.USE_CALC_ELAZ_CHECK = 2;
    EXPECT_TRUE(ctx.rejectsSat(&sat));
    ws->settings.USE_CALC_ELAZ_CHECK = 3;
    EXPECT_FALSE(ctx.rejectsSat(&sat));
    EXPECT_FALSE(ctx.rejectsSat(nullptr));
    ws->settings = model::GeneralSettings{};  // default settings: the receiver's elevation
    EXPECT_FALSE(ctx.rejectsSat(&sat));
}

// Mean S1 of the GPS satellites of every epoch of a RINEX 2 observation file,
// read from the text by its fixed columns, keyed by seconds of day.
std::map<int, f64> meanGpsS1BySecond(const std::string& text) {
    // Views into text, valid only while the caller's string lives. A last line without a newline
    // is kept, and a carriage return is dropped so that it cannot end up in a field.
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    // Columns count from 0. A line may end before the field, where substr would throw, so a
    // missing field comes back empty.
    auto field = [](std::string_view line, std::size_t from, std::size_t width) {
        return from < line.size() ? line.substr(from, width) : std::string_view{};
    };
    // from_chars does not skip blanks, hence the loop. A blank field gives 0, which makes an empty
    // epoch flag read as a normal epoch.
    auto toInt = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        int v = 0;
        std::from_chars(s.data(), s.data() + s.size(), v);
        return v;
    };
    std::size_t i = 0;
    std::vector<std::string> types;
    for (; i < lines.size() && field(lines[i], 60, 20).find("END OF HEADER") == std::string_view::npos; ++i) {
        if (field(lines[i], 60, 20).find("# / TYPES OF OBSERV") == std::string_view::npos) continue;
        // 54 columns hold nine names of six. Longer lists continue on further lines with the same
        // label, and their names are appended in order.
        std::istringstream names{std::string(field(lines[i], 6, 54))};
        for (std::string t; names >> t;) types.push_back(t);
    }
    ++i;
    std::size_t s1 = 0;
    while (s1 < types.size() && types[s1] != "S1") ++s1;
    EXPECT_LT(s1, types.size()) << "no S1 in the header";
    // Five values fit on a line, rounded up: 7 types take (7 + 4) / 5 = 2 lines per satellite.
    const std::size_t linesPerSat = (types.size() + 4) / 5;

    std::map<int, f64> means;
    while (i < lines.size()) {
        const std::string_view head = lines[i];
        if (head.find_first_not_of(' ') == std::string_view::npos) {
            ++i;
            continue;
        }
        const int flag = toInt(field(head, 28, 1));
        const int count = toInt(field(head, 29, 3));
        // Here the count gives the number of lines that follow, not satellites, so the header line
        // and those lines are skipped together.
        if (flag > 1) {  // special records follow
            i += 1 + static_cast<std::size_t>(count);
            continue;
        }
        // Twelve satellites of three characters fit in these 36 columns; the width also keeps the
        // clock offset after them out. With 14 satellites 42 characters are needed, so the loop
        // below reads one continuation line.
        std::string satList(field(head, 32, 36));
        std::size_t next = i + 1;
        while (satList.size() < 3u * static_cast<std::size_t>(count) && next < lines.size())
            satList += std::string(field(lines[next++], 32, 36));
        f64 sum = 0;
        int n = 0;
        // next advances in the loop header, so a skipped satellite still moves past its lines and
        // the walk ends on the next epoch.
        for (int s = 0; s < count; ++s, next += linesPerSat) {
            if (next + linesPerSat > lines.size()) break;
            const char system = satList[3u * static_cast<std::size_t>(s)];
            // Each value takes 16 columns, of which the last two are flags and are left out. With
            // S1 as the seventh type, s1 is 6: second line, column 16.
            std::string value(field(lines[next + s1 / 5], 16 * (s1 % 5), 14));
            // In RINEX 2 a blank system letter means GPS.
            if ((system != 'G' && system != ' ') || value.find_first_not_of(' ') == std::string::npos) continue;
            const f64 snr = std::stod(value);
            if (snr > 0) {
                sum += snr;
                ++n;
            }
        }
        const int second = toInt(field(head, 9, 3)) * 3600 + toInt(field(head, 12, 3)) * 60 +
                           static_cast<int>(std::stod(std::string(field(head, 15, 11))));
        // An epoch without a usable S1 gets 0, matching the filter's mean for an epoch with no
        // counted satellite. The key has no date, so the file must not run past one day.
        means[second] = n > 0 ? sum / n : 0.0;
        i = next;
    }
    return means;
}

TEST(PlotFilters, SnrFilterOverRinexFile) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/york0440.15o");
    const std::map<int, f64> expectedMeans = meanGpsS1BySecond(testsupport::readAll(path));
    // Stops here if the text reader fell out of step, since every comparison below rests on its
    // means.
    ASSERT_EQ(expectedMeans.size(), 2880u);  // a day at 30 s

    auto ws = std::make_unique<model::Workspace>();
    model::setFixedTextTruncated(ws->job.inputs[0].path, path.string());
    ws->job.inputs[0].sourceType = model::SourceType::kRinex;
    ws->job.inputCount = 1;
    ASSERT_EQ(decoders::loadInputFile(*ws, 0, model::SourceType::kRinex), model::ProcessingStatus::kOk);

    PlotFilterSettings f;
    f.epochFilterOn = 1;
    f.snrFilterOn = 1;
    f.minMeanL1Snr = 44;
    std::size_t compared = 0;
    std::size_t rejected = 0;
    std::size_t atMinimum = 0;
    for (const EpochRecord& e : ws->channels[0].epochs) {
        if (e.positionType == model::PositionType::kGap || e.positionType == model::PositionType::kExcluded)
            continue;
        // Whole seconds of the day, the same key the text reader builds.
        const auto it = expectedMeans.find(e.time.msOfDay / 1000);
        ASSERT_NE(it, expectedMeans.end()) << e.time.msOfDay;
        EXPECT_EQ(epochRejected(&e, f), it->second < 44.0) << e.time.msOfDay << " mean " << it->second;
        ++compared;
        rejected += it->second < 44.0;
        atMinimum += it->second == 44.0;
    }
    // Every compared epoch was found in the text; equal counts also show that the decoder lost
    // none.
    EXPECT_EQ(compared, expectedMeans.size());
    // This and the next check make sure that 44 really splits the file, so the comparison cannot
    // pass with one constant answer.
    EXPECT_GT(rejected, 0u);
    EXPECT_LT(rejected, compared);
    EXPECT_GT(atMinimum, 0u);  // the equal case passes
}

}  // namespace
