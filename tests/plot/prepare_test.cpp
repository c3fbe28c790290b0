// The preparation after loading and the reference position: presence marks,
// default selection, the messages to the panes, means and offsets from
// first principles (WGS-84 radii of curvature), and real files.

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/units.h"
#include "model/workspace.h"
#include "orbits/rinex_eph_loader.h"
#include "plot/pane_messages.h"
#include "plot/prepare_after_load.h"
#include "plot_test_util.h"
#include "rinex/nav_reader.h"
#include "support/test_data.h"

using namespace model;
using plot::ChannelShow::kShown;
namespace fs = std::filesystem;

namespace {

constexpr double kA = 6378137.0;          // WGS-84 semi-major axis
constexpr double kF = 1 / 298.257223563;  // WGS-84 flattening
// The square of the first eccentricity, e² = f(2 - f), about 0.00669438. Both curvature radii and
// the Z term of toEcef depend on it.
constexpr double kE2 = kF * (2 - kF);

double rad(double deg) { return deg * kPi / 180; }

// Radii of curvature in the meridian and in the prime vertical.
double meridianRadius(double lat) { return kA * (1 - kE2) / std::pow(1 - kE2 * std::sin(lat) * std::sin(lat), 1.5); }
double primeVerticalRadius(double lat) { return kA / std::sqrt(1 - kE2 * std::sin(lat) * std::sin(lat)); }

// Takes latitude and longitude in radians and height in metres, the same order as a channel's
// meanPosition, so a mean can be passed element by element. The factor 1 - e² shortens only the Z
// part, because the prime vertical radius reaches past the Earth's centre plane everywhere but on
// the equator.
std::array<double, 3> toEcef(double lat, double lon, double h) {
    const double n = primeVerticalRadius(lat);
    return {(n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
            (n * (1 - kE2) + h) * std::sin(lat)};
}

// Angle a - b brought into [-pi, pi].
double angleDiff(double a, double b) { return std::remainder(a - b, 2 * kPi); }

// The panes' calls in order, each checked against the engine that makes it;
// the view's repaints go into the same log.
class RecordingPanes final : public plot::PaneMessages {
public:
    // Keeps a reference, not a copy: the checks below compare addresses inside this very engine,
    // so the engine must outlive the recorder.
    explicit RecordingPanes(const plot::PlotEngine& engine) : engine_(engine) {}
    // Calls that the preparation is not expected to make are logged as "other", so a stray one
    // breaks the checks on the log's order or on its being empty.
    void resetDataTree() override { log.emplace_back("other"); }
    void fillDataTree(const plot::DataTreeFill& fill) override {
        log.emplace_back("fill");
        // Compares addresses, not contents: the pane has to be handed the engine's own tree and
        // presence marks. An equal copy would fail here.
        EXPECT_EQ(fill.root, &engine_.treeRoot);
        EXPECT_EQ(fill.presence, &engine_.presence);
    }
    void clearDataTree() override { log.emplace_back("other"); }
    void rebuildSatTree(const plot::SatSigSelection& selection) override {
        log.emplace_back("sat");
        EXPECT_EQ(&selection, &engine_.globalSelection);
    }
    void activePlotChanged(u8) override { log.emplace_back("other"); }
    std::vector<std::string> log;

private:
    const plot::PlotEngine& engine_;
};

// One epoch as the tests write it, with angles in degrees and height in metres. The type and the
// position bit are separate, so a test can set a usable type without the bit, or the bit with a
// type that carries no position.
struct Fix {
    double latDeg = 0;
    double lonDeg = 0;
    f32 height = 0;
    u8 type = PositionType::kSingle;
    bool valid = true;  // position bit
};

// Appends a channel of the given fixes to the project (shown).
ChannelRecord& addChannel(plottest::EngineFixture& f, const std::vector<Fix>& fixes,
                          SourceTypeCode source = SourceType::kRinex) {
    // The old count is the new channel's index and the count grows by one, so repeated calls fill
    // channels 0, 1, 2 and so on. Nothing is appended to the channel storage itself, which is why
    // tests may keep the returned reference across later calls.
    const int c = f.ws->job.inputCount++;
    ChannelRecord& ch = f.ws->channels[static_cast<std::size_t>(c)];
    ch.sourceType = source;
    for (const Fix& x : fixes) {
        EpochRecord e;
        e.positionType = x.type;
        e.flags = x.valid ? EpochFlags::kPosition : 0;
        // The record holds radians while Fix holds degrees. No time is set on the epoch; the tests
        // call indexByPosition afterwards, which lines the channels up by epoch number instead.
        e.latitude = rad(x.latDeg);
        e.longitude = rad(x.lonDeg);
        e.height = x.height;
        EXPECT_TRUE(ch.epochs.push_back(std::move(e)));
    }
    f.engine->channelFlags[static_cast<std::size_t>(c)] = kShown;
    return ch;
}

// Loads files as channels 0.. and indexes them by position.
void loadInputs(plottest::EngineFixture& f, const std::vector<std::pair<fs::path, SourceTypeCode>>& inputs) {
    f.ws->job.inputCount = static_cast<u8>(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        setFixedTextTruncated(f.ws->job.inputs[i].path, inputs[i].first.string());
        // A failed ASSERT leaves only this helper. The calling test then runs on, already marked
        // as failed, and without the index built below.
        ASSERT_EQ(decoders::loadInputFile(*f.ws, static_cast<int>(i), inputs[i].second), 0) << inputs[i].first;
        f.engine->channelFlags[i] = kShown;
    }
    f.indexByPosition();
}

// The project's navigation files into the workspace's loaded navigation, as
// the project hand-over reads them.
void loadNavigation(model::Workspace& ws, const std::vector<fs::path>& files) {
    // Emplacing gives the workspace ownership of a new manager. The loader only gets its address
    // and fills it file by file, so all files of one call end up in the same manager.
    orbits::SvEphManager& ephemerides = ws.navigation.ephemerides.emplace<orbits::SvEphManager>(0);
    ephemerides.setLenient(true);
    orbits::RtkRinexEphLoader loader(&ephemerides);
    for (const fs::path& file : files) {
        ASSERT_TRUE(rinex::readNavFile(file, loader)) << file;
        // The count is kept by hand next to the manager, and the preparation looks at both:
        // OrbitMarkFollowsTheReckoning has a case where a count without a manager yields no
        // orbits.
        ++ws.navigation.fileCount;
    }
    ephemerides.clearGlnChannelMap();
}

// Searches depth first, testing a node before its children, and returns the first match or null.
// The result points into the tree that was passed in, so it is only good while that tree stands.
const DataTypeNode* findNode(const DataTypeNode& node, std::string_view name) {
    if (node.name() == name) return &node;
    for (std::size_t i = 0; i < node.childCount(); ++i)
        if (const DataTypeNode* hit = findNode(*node.child(i), name)) return hit;
    return nullptr;
}

// One counter for both halves of a selection: with satellites true it walks the satellite rows of
// each system, otherwise the signal slots. Each selected entry adds 1, so two satellites and one
// signal give 2 and 1.
int countSelected(const plot::SatSigSelection& s, bool satellites) {
    int n = 0;
    for (int sys = 0; sys < kSystemRows; ++sys)
        for (int k = 0; k < (satellites ? kSatNumberRows : kSlotRows); ++k)
            n += satellites ? s.satSelected(sys, k) : s.signalSelected(sys, k);
    return n;
}

// The selection holds exactly satellite (system, sat) and signal (system, slot),
// in the global selection and all four areas.
void expectSelection(const plot::PlotEngine& engine, int system, int sat, int slot) {
    // The two membership checks and the two counts of one belong together: the first show that the
    // wanted entries are in, the second that nothing else is.
    EXPECT_TRUE(engine.globalSelection.satSelected(system, sat));
    EXPECT_TRUE(engine.globalSelection.signalSelected(system, slot));
    EXPECT_EQ(countSelected(engine.globalSelection, true), 1);
    EXPECT_EQ(countSelected(engine.globalSelection, false), 1);
    for (const plot::PlotPanel& area : engine.areas) EXPECT_EQ(area.selection, engine.globalSelection);
}

}  // namespace

// ---- Real files -------------------------------------------------------------

TEST(PrepareAfterLoadRealData, NavigationFilesGiveOrbitsTreeAndDefaultSelection) {
    struct Case {
        const char* obs;
        std::vector<const char*> navs;
        int sat;  // first GPS satellite of the file
    };
    const Case cases[] = {
        {"rinex-obs/07590920.05o", {"rinex-nav/07590920.05n"}, 1},
        {"rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx",
         {"rinex-nav/NYA100NOR_S_20241240000_01D_GN.rnx", "rinex-nav/NYA100NOR_S_20241240000_01D_EN.rnx",
          "rinex-nav/NYA100NOR_S_20241240000_01D_CN.rnx"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.obs);
        SKARVELIN_DATA_FILE(obs, c.obs);
        std::vector<fs::path> navs;
        for (const char* n : c.navs) {
            SKARVELIN_DATA_FILE(nav, n);
            navs.push_back(nav);
        }
        // A new fixture for each case keeps presence marks, selection and loaded navigation of one
        // file set out of the next.
        plottest::EngineFixture f;
        loadInputs(f, {{obs, SourceType::kRinex}});
        loadNavigation(*f.ws, navs);

        RecordingPanes panes(*f.engine);
        // Attached only after the files are loaded, so the log starts with the preparation's own
        // first call.
        f.engine->panes = &panes;
        std::vector<std::string>& log = panes.log;
        // Repaints and pane messages share one vector, which is what makes their relative order
        // checkable below.
        f.host.onRepaint = [&] { log.emplace_back("paint"); };

        ASSERT_EQ(plot::prepareAfterLoad(*f.engine), 1);
        EXPECT_EQ(f.engine->ready, 1);
        EXPECT_EQ(f.engine->zoom.active, 1);
        EXPECT_EQ(f.engine->zoom.firstRow, 0);
        // The zoom's last row is one past the end: with 100 rows the full zoom is 0 to 100, and
        // row 99 is the last one inside.
        EXPECT_EQ(f.engine->zoom.lastRow, static_cast<i32>(f.ws->epochIndex.rows().size()));
        // By the expectations in this file, 11 goes with RINEX observation channels, 185 with
        // computed orbits, 819 with receiver and message formats such as NMEA, and 222 with more
        // than one observation channel. This case has one RINEX channel plus navigation, hence the
        // first two only.
        EXPECT_TRUE(f.engine->dataTypePresent(11));
        EXPECT_TRUE(f.engine->dataTypePresent(185));
        EXPECT_FALSE(f.engine->dataTypePresent(819));
        EXPECT_FALSE(f.engine->dataTypePresent(222));
        EXPECT_NE(findNode(f.engine->treeRoot, "SV Elev/Azim"), nullptr);
        EXPECT_NE(findNode(f.engine->treeRoot, "Positions & Accuracy"), nullptr);
        EXPECT_EQ(f.ws->channels[0].orbitsComputed, 1);
        expectSelection(*f.engine, kSysGps, c.sat, 1);
        // SAT Tree, then Data Tree, then the areas' repaints.
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[0], "sat");
        EXPECT_EQ(log[1], "fill");
        for (std::size_t i = 2; i < log.size(); ++i) EXPECT_EQ(log[i], "paint");
    }
}

// The header's approximate position, read from the file's text.
std::optional<std::array<double, 3>> headerApproxPosition(const fs::path& path) {
    const std::string text = testsupport::readAll(path);
    const std::size_t label = text.find("APPROX POSITION XYZ");
    if (label == std::string::npos) return std::nullopt;
    // The label stands at the end of its header line, so the search goes back to the preceding
    // line break. If the label were on the very first line, rfind would give npos, and adding 1
    // wraps that to 0, the start of the text.
    const std::size_t start = text.rfind('\n', label) + 1;
    std::array<double, 3> xyz{};
    // The three coordinates sit in fixed columns of 14 characters, at offsets 0, 14 and 28 of the
    // line. Cutting by width works even where two numbers touch, and stod skips the leading
    // blanks.
    for (int i = 0; i < 3; ++i) xyz[static_cast<std::size_t>(i)] = std::stod(text.substr(start + 14 * i, 14));
    return xyz;
}

// Each of the two channels must average to the header point within 1 mm per axis, and its epochs
// must lie within 1 mm of that mean. Two channels also bring up mark 222 and the "Dual RCV" node,
// which a single file would not.
TEST(PrepareAfterLoadRealData, TwinRinexFilesMeanIsTheHeaderPosition) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    SKARVELIN_DATA_FILE(crx, "rinex-obs/york0440.15d");
    const auto header = headerApproxPosition(obs);
    ASSERT_TRUE(header);
    plottest::EngineFixture f;
    loadInputs(f, {{obs, SourceType::kRinex}, {crx, SourceType::kRinex}});
    ASSERT_EQ(plot::prepareAfterLoad(*f.engine), 1);
    EXPECT_TRUE(f.engine->dataTypePresent(222));
    EXPECT_TRUE(f.engine->dataTypePresent(11));
    EXPECT_FALSE(f.engine->dataTypePresent(185));  // no navigation file
    EXPECT_NE(findNode(f.engine->treeRoot, "Dual RCV"), nullptr);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const ChannelRecord& ch = f.ws->channels[static_cast<std::size_t>(c)];
        ASSERT_EQ(ch.meanPositionValid, 1);
        EXPECT_EQ(ch.referenceSource, ReferenceSource::kMeanPosition);
        EXPECT_EQ(ch.referenceValid, 1);
        EXPECT_EQ(ch.offsetsStale, 0);
        EXPECT_EQ(ch.referencePosition, ch.meanPosition);
        // The mean is kept as latitude, longitude and height, while the header gives X, Y and Z.
        // Converting the mean with the test's own formulas keeps the comparison independent of the
        // code under test.
        const auto xyz = toEcef(ch.meanPosition[0], ch.meanPosition[1], ch.meanPosition[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(xyz[static_cast<std::size_t>(i)], (*header)[static_cast<std::size_t>(i)], 1e-3);
        int withOffsets = 0;
        for (const EpochRecord& e : ch.epochs) {
            // Gap epochs get no offsets, so they prove nothing here. The counter makes sure the
            // loop did not pass merely because each epoch was skipped.
            if (e.positionType == PositionType::kGap) continue;
            ++withOffsets;
            EXPECT_LT(std::fabs(e.offsetEast), 1e-3);
            EXPECT_LT(std::fabs(e.offsetNorth), 1e-3);
            EXPECT_LT(std::fabs(e.offsetUp), 1e-3f);
        }
        EXPECT_GT(withOffsets, 0);
    }
}

TEST(PrepareAfterLoadRealData, NmeaOffsetsAgainstTheOwnMeanAverageToZero) {
    SKARVELIN_DATA_FILE(log, "nmea/sirfstarv-nmea.log");
    plottest::EngineFixture f;
    loadInputs(f, {{log, SourceType::kNmea}});
    ASSERT_EQ(plot::prepareAfterLoad(*f.engine), 1);
    EXPECT_TRUE(f.engine->dataTypePresent(819));
    EXPECT_FALSE(f.engine->dataTypePresent(11));
    EXPECT_NE(findNode(f.engine->treeRoot, "Messages"), nullptr);
    const ChannelRecord& ch = f.ws->channels[0];
    ASSERT_EQ(ch.meanPositionValid, 1);
    double east = 0, north = 0, up = 0;
    int n = 0;
    for (const EpochRecord& e : ch.epochs) {
        const u8 t = e.positionType;
        // Only epochs that went into the mean may be summed, or the average would drift from zero.
        // The position bit matters as well: an epoch without it still gets offsets but has no part
        // in the mean.
        if (t == 0 || t == 19 || t == 200 || t == 201 || !(e.flags & EpochFlags::kPosition)) continue;
        east += e.offsetEast;
        north += e.offsetNorth;
        up += e.offsetUp;
        ++n;
    }
    ASSERT_GT(n, 10);
    // Offsets are nearly linear in latitude and longitude this close to the reference, so their
    // average against the mean of the same epochs vanishes. The millimetre leaves room for
    // curvature and rounding.
    EXPECT_NEAR(east / n, 0, 1e-3);
    EXPECT_NEAR(north / n, 0, 1e-3);
    EXPECT_NEAR(up / n, 0, 1e-3);
}

// ---- Offsets and means from first principles -------------------------------

TEST(ReferencePosition, TypedPointGivesOffsetsOfTenMetres) {
    const double lat0 = rad(45), lon0 = rad(10);
    const double h0 = 50.5;
    const f32 h = 51.0f;  // 0.5 m up
    // Turns 10 m into angles by dividing by the local radius plus height. At 45 degrees the
    // meridian radius is about 6367 km, so dLat is about 1.57e-6 rad or 0.00009 degree. East needs
    // the extra cosine because circles of latitude shrink towards the poles.
    const double dLat = 10 / (meridianRadius(lat0) + h);
    const double dLon = 10 / ((primeVerticalRadius(lat0) + h) * std::cos(lat0));
    plottest::EngineFixture f;
    ChannelRecord& ch = addChannel(f, {{45 + dLat * 180 / kPi, 10, h}, {45, 10 + dLon * 180 / kPi, h}});
    f.indexByPosition();
    f.ws->job.referencePosition = {lat0, lon0, h0};
    ch.referenceSource = ReferenceSource::kUserPoint;

    // The first call only copies the reference and marks the offsets stale; the second computes
    // them and clears the mark. The checks between the two calls pin down that split.
    plot::applyReferenceCoords(*f.engine);
    EXPECT_EQ(ch.referenceValid, 1);
    EXPECT_EQ(ch.offsetsStale, 1);
    EXPECT_EQ(ch.referencePosition, f.ws->job.referencePosition);
    plot::updateEnuOffsets(*f.engine);
    EXPECT_EQ(ch.offsetsStale, 0);

    const struct { double east, north; } expected[] = {{0, 10}, {10, 0}};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const EpochRecord& e = ch.epochs[k];
        EXPECT_NEAR(e.offsetEast, expected[k].east, 1e-3);
        EXPECT_NEAR(e.offsetNorth, expected[k].north, 1e-3);
        EXPECT_NEAR(e.offsetHorizontal, 10, 1e-3);
        // Exact equality works because up is the plain height difference, 51.0 - 50.5, and both
        // values are exact in binary. A tangent-plane up would come out about 8 micrometres lower
        // at 10 m distance.
        EXPECT_EQ(e.offsetUp, 0.5f);
    }
}

TEST(ReferencePosition, MeanLongitudeKeepsItsPlaceOnEarth) {
    struct Case {
        std::vector<double> lonDeg;
        double meanDeg;
    };
    const Case cases[] = {
        {{10, 20}, 15},
        {{-10, 10}, 0},
        {{-170, -150, -160}, -160},
        {{179.9999, -179.9999}, 180},
        {{-179.9999, 179.9999}, 180},  // the mean lies in (-180, 180]
        {{179.0, -179.0, 179.5}, 179.8333333333333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanDeg);
        plottest::EngineFixture f;
        std::vector<Fix> fixes;
        for (double lon : c.lonDeg) fixes.push_back({0, lon, 0});
        ChannelRecord& ch = addChannel(f, fixes);
        f.indexByPosition();
        // Both row arguments as kAllRows take in the whole index, and the null last argument means
        // no epoch filter.
        ASSERT_EQ(plot::computeMeanPosition(&f.ws->epochIndex, plot::kAllRows, plot::kAllRows, nullptr, nullptr), 1);
        ASSERT_EQ(ch.meanPositionValid, 1);
        EXPECT_NEAR(ch.meanPosition[1], rad(c.meanDeg), 1e-12);
        // The range is half open: 180 degrees is allowed and -180 is not, so the same meridian
        // always comes out with the same sign.
        EXPECT_GT(ch.meanPosition[1], -kPi);
        EXPECT_LE(ch.meanPosition[1], kPi);
    }
}

// Days of many epochs: the channels are walked side by side, each with its
// own mean and offsets; a hidden channel is left alone.
TEST(ReferencePosition, ManyLongChannelsEachGetTheirOwnMeanAndOffsets) {
    constexpr int kEpochs = 20000;
    plottest::EngineFixture f;
    std::vector<ChannelRecord*> channels;
    for (int c = 0; c < 4; ++c) {
        std::vector<Fix> fixes;
        for (int k = 0; k < kEpochs; ++k) {
            // Even epochs lie 0.001 degree south and 1 m low, odd ones the same amount north and
            // high. kEpochs has to stay even, or the two sides no longer cancel and the mean
            // leaves the centre checked below.
            const double side = k % 2 ? 1 : -1;
            fixes.push_back({10.0 * c + 0.001 * side, 20.0 + c, static_cast<f32>(100 + c + side)});
        }
        channels.push_back(&addChannel(f, fixes));
        // Set by hand because this test calls the reference steps directly. In prepareAfterLoad a
        // channel ends up with the mean as its source without the test setting it.
        channels.back()->referenceSource = ReferenceSource::kMeanPosition;
    }
    // Hidden after addChannel, which marks each new channel as shown, and before the reference
    // steps run.
    f.engine->channelFlags[3] = plot::ChannelShow::kHidden;
    f.indexByPosition();
    plot::applyReferenceCoords(*f.engine);
    plot::updateEnuOffsets(*f.engine);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const ChannelRecord& ch = *channels[static_cast<std::size_t>(c)];
        ASSERT_EQ(ch.meanPositionValid, 1);
        EXPECT_NEAR(ch.meanPosition[0], rad(10.0 * c), 1e-12);
        EXPECT_NEAR(ch.meanPosition[1], rad(20.0 + c), 1e-12);
        EXPECT_NEAR(ch.meanPosition[2], 100 + c, 1e-9);
        EXPECT_EQ(ch.offsetsStale, 0);
        // The first two and last two epochs cover both sides of the alternation at either end of
        // the channel, where a slip in the row walk would show.
        for (int k : {0, 1, kEpochs - 2, kEpochs - 1}) {
            const EpochRecord& e = ch.epochs[static_cast<std::size_t>(k)];
            const double side = k % 2 ? 1 : -1;
            EXPECT_EQ(e.offsetUp, static_cast<f32>(side));
            // The true length of 0.001 degree runs from about 110.57 m at the equator to 110.70 m
            // at 20 degrees, so one value with half a metre of slack serves all three shown
            // channels.
            EXPECT_NEAR(e.offsetNorth, side * 110.6, 0.5);  // 0.001 degree of latitude
            EXPECT_NEAR(e.offsetEast, 0, 1e-6);
        }
    }
    // The hidden channel has good positions, so only its flag can keep the mean away. Its epoch 1
    // would otherwise have an up offset of 1 m.
    EXPECT_EQ(channels[3]->meanPositionValid, 0);
    EXPECT_EQ(channels[3]->epochs[1].offsetUp, 0.0f);
}

TEST(ReferencePosition, ReceiverAtTheAntimeridianGetsOffsetsOfMetres) {
    plottest::EngineFixture f;
    ChannelRecord& ch = addChannel(f, {{0, 179.9999, 0}, {0, -179.9999, 0}});
    f.indexByPosition();
    ASSERT_EQ(plot::prepareAfterLoad(*f.engine), 1);
    ASSERT_EQ(ch.meanPositionValid, 1);
    // Compared as an angle, since a result just on the other side of the meridian would differ
    // from pi by almost a full turn as a plain number.
    EXPECT_NEAR(angleDiff(ch.meanPosition[1], kPi), 0, 1e-12);
    const double arc = kA * rad(0.0001);  // about 11.1 m on the equator
    // Epoch 0 is 0.0001 degree west of the mean and epoch 1 the same distance east. The raw
    // difference for epoch 1 is -179.9999 - 180 = -359.9999 degrees and has to be taken as
    // +0.0001.
    EXPECT_NEAR(ch.epochs[0].offsetEast, -arc, 1e-3);
    EXPECT_NEAR(ch.epochs[1].offsetEast, arc, 1e-3);
    for (const EpochRecord& e : ch.epochs) {
        EXPECT_NEAR(e.offsetNorth, 0, 1e-3);
        EXPECT_NEAR(e.offsetHorizontal, arc, 1e-3);
        EXPECT_EQ(e.offsetUp, 0.0f);
    }
}

TEST(ReferencePosition, WhichEpochsTakePartInTheMeanAndTheOffsets) {
    // A marker no epoch here could get as a real east offset: they all share longitude 20, so a
    // computed value is near zero. Whatever still reads 777 was never written.
    constexpr double kUntouched = 777;
    struct Case {
        Fix fix;
        bool inMean;
        bool getsOffsets;
    };
    const Case cases[] = {
        {{10, 20, 100, PositionType::kSingle, true}, true, true},
        {{12, 20, 110, PositionType::kRtkFixed, true}, true, true},
        {{40, 20, 500, PositionType::kSingle, false}, false, true},  // no position bit: offsets only
        {{50, 20, 500, PositionType::kNone, true}, false, false},
        {{50, 20, 500, PositionType::kNoFix, true}, false, false},
        {{50, 20, 500, PositionType::kGap, true}, false, false},
        {{50, 20, 500, PositionType::kExcluded, true}, false, false},
    };
    plottest::EngineFixture f;
    std::vector<Fix> fixes;
    for (const Case& c : cases) fixes.push_back(c.fix);
    ChannelRecord& ch = addChannel(f, fixes);
    f.indexByPosition();
    for (EpochRecord& e : ch.epochs) e.offsetEast = kUntouched;
    ASSERT_EQ(plot::prepareAfterLoad(*f.engine), 1);
    ASSERT_EQ(ch.meanPositionValid, 1);
    // Only the first two epochs count: (10 + 12) / 2 = 11 degrees and (100 + 110) / 2 = 105 m. The
    // others sit at 40 or 50 degrees and 500 m, so letting in even one would move the mean far
    // off.
    EXPECT_NEAR(ch.meanPosition[0], rad(11), 1e-12);
    EXPECT_NEAR(ch.meanPosition[1], rad(20), 1e-12);
    EXPECT_NEAR(ch.meanPosition[2], 105, 1e-9);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ch.epochs[k].offsetEast != kUntouched, cases[k].getsOffsets);
    }
    // The epoch without the position bit is measured against a mean it did not contribute to: 500
    // - 105 = 395.
    EXPECT_EQ(ch.epochs[2].offsetUp, 395.0f);
}

TEST(ReferencePosition, EpochFilterLeavesRejectedEpochsOut) {
    plottest::EngineFixture f;
    ChannelRecord& ch = addChannel(f, {{10, 20, 100, PositionType::kSingle}, {30, 20, 100, PositionType::kRtkFixed}});
    f.indexByPosition();
    plot::PlotFilterSettings filter;
    // The filter as a whole and its position type part have separate switches, and this test turns
    // on both. Of the two epochs only the fixed one is allowed, so the mean is 30 degrees instead
    // of 20.
    filter.epochFilterOn = 1;
    filter.positionTypeFilterOn = 1;
    filter.setPositionTypeAllowed(PositionType::kRtkFixed, true);
    ASSERT_EQ(plot::computeMeanPosition(&f.ws->epochIndex, plot::kAllRows, plot::kAllRows, nullptr, &filter), 1);
    EXPECT_NEAR(ch.meanPosition[0], rad(30), 1e-12);
    // Does by hand what applyReferenceCoords does for an engine, because computeEnuOffsets is
    // called directly on the index and takes its reference from the channel.
    ch.referencePosition = ch.meanPosition;
    ch.referenceValid = 1;
    ch.offsetsStale = 1;
    // A marker on the rejected epoch. The offsets step must leave it at 5, neither computing it
    // nor resetting it to zero.
    ch.epochs[0].offsetNorth = 5;
    ASSERT_EQ(plot::computeEnuOffsets(&f.ws->epochIndex, plot::kAllRows, plot::kAllRows, nullptr, &filter), 1);
    EXPECT_EQ(ch.epochs[0].offsetNorth, 5);
    EXPECT_NEAR(ch.epochs[1].offsetNorth, 0, 1e-6);
}

TEST(ReferencePosition, ChannelWithoutPositionsGetsNoMeanReferenceOrOffsets) {
    plottest::EngineFixture f;
    ChannelRecord& ch = addChannel(f, std::vector<Fix>(5, Fix{45, 10, 80, PositionType::kNone, true}));
    f.indexByPosition();
    // Markers that must survive. The epochs have the position bit and plausible coordinates, so it
    // is their type alone that keeps them out.
    for (EpochRecord& e : ch.epochs) e.offsetEast = e.offsetNorth = 3;
    // Finding no position is not a failure: the preparation still returns 1 and picks the mean as
    // source, but leaves mean and reference invalid.
    ASSERT_EQ(plot::prepareAfterLoad(*f.engine), 1);
    EXPECT_EQ(ch.referenceSource, ReferenceSource::kMeanPosition);
    EXPECT_EQ(ch.meanPositionValid, 0);
    EXPECT_EQ(ch.referenceValid, 0);
    for (const EpochRecord& e : ch.epochs) {
        EXPECT_EQ(e.offsetEast, 3);
        EXPECT_EQ(e.offsetNorth, 3);
    }
}

TEST(ReferencePosition, RowRangeIsClampedToTheIndex) {
    // Latitudes 0..4 degrees in rows 0..4: the mean latitude tells which rows were read.
    struct Case {
        // The range runs from first up to but not including last, and both ends are held to the
        // five rows. So 3..99 reads rows 3 and 4 (mean 3.5), -5..2 reads rows 0 and 1 (mean 0.5),
        // while 4..4, 3..1 and -1..0 read none.
        i32 first, last;
        // Empty where no row is left, in which case the channel must have no valid mean.
        std::optional<double> meanLatDeg;
    };
    const Case cases[] = {
        {plot::kAllRows, plot::kAllRows, 2},
        {0, 5, 2},
        {0, 1000, 2},
        {3, 99, 3.5},
        {-5, 2, 0.5},
        {1, 4, 2},
        {4, 4, {}},
        {9, 1000, {}},
        {3, 1, {}},
        {-1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        plottest::EngineFixture f;
        ChannelRecord& ch = addChannel(f, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
        f.indexByPosition();
        ASSERT_EQ(plot::computeMeanPosition(&f.ws->epochIndex, c.first, c.last, nullptr, nullptr), 1);
        ASSERT_EQ(ch.meanPositionValid, c.meanLatDeg.has_value());
        if (c.meanLatDeg) {
            EXPECT_NEAR(ch.meanPosition[0], rad(*c.meanLatDeg), 1e-12);
        }
        // A reference set by hand lets the offsets step run in the cases without a mean too. There
        // it must still return 1 and clear the stale mark, although it had no row to work on.
        ch.referencePosition = {0, 0, 0};
        ch.referenceValid = 1;
        ch.offsetsStale = 1;
        ASSERT_EQ(plot::computeEnuOffsets(&f.ws->epochIndex, c.first, c.last, nullptr, nullptr), 1);
        EXPECT_EQ(ch.offsetsStale, 0);
    }
}

TEST(ReferencePosition, ZoomPastTheIndexAndZoomedMean) {
    plottest::EngineFixture f;
    ChannelRecord& ch = addChannel(f, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    f.indexByPosition();
    // The first pass covers all five rows, giving a mean of 2 degrees and offsets against it.
    // Epoch 0 keeps that offset to the end of the test.
    ASSERT_EQ(plot::prepareAfterLoad(*f.engine), 1);
    EXPECT_NEAR(ch.meanPosition[0], rad(2), 1e-12);
    // The mouse zoom-in does not clamp its end.
    f.engine->zoom = {1, 3, 50, {}};
    plot::applyReferenceCoords(*f.engine);
    plot::updateEnuOffsets(*f.engine);
    EXPECT_NEAR(ch.referencePosition[0], rad(3.5), 1e-12);
    // Arcs of 0.5 and 2 degrees; the chord and the epoch's own frame take off
    // R x angle^3 / 6 (under 1 m and under 50 m).
    EXPECT_NEAR(ch.epochs[4].offsetNorth, meridianRadius(rad(3.75)) * rad(0.5), 5);
    EXPECT_NEAR(ch.epochs[3].offsetNorth, -meridianRadius(rad(3.25)) * rad(0.5), 5);
    EXPECT_NEAR(ch.epochs[0].offsetNorth, -meridianRadius(rad(1)) * rad(2), 100);  // outside the zoom: as before
    EXPECT_EQ(ch.offsetsStale, 0);
}

TEST(ReferencePosition, ReferenceBySourceAndChannelFlag) {
    struct Case {
        u8 source;
        plot::ChannelShow flag;
        // False gives the epochs the type kNone, which leaves the channel without a mean but does
        // not stop a typed point from being used.
        bool positions;
        bool expectSet;
        // True where the reference must be the project's typed point, false where it must be the
        // channel's mean.
        bool typed;
    };
    const Case cases[] = {
        {ReferenceSource::kMeanPosition, kShown, true, true, false},
        {ReferenceSource::kMeanPosition, kShown, false, false, false},  // no mean yet
        {ReferenceSource::kUserPoint, kShown, false, true, true},
        {ReferenceSource::kNone, kShown, true, false, false},
        {ReferenceSource::kMeanPosition, plot::ChannelShow::kHidden, true, false, false},
        {ReferenceSource::kUserPoint, plot::ChannelShow::kHidden, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.source) << " flag " << int(c.flag) << " positions " << c.positions);
        plottest::EngineFixture f;
        const u8 type = c.positions ? PositionType::kSingle : PositionType::kNone;
        ChannelRecord& ch = addChannel(f, {{60, 5, 10, type}, {62, 5, 30, type}});
        f.indexByPosition();
        // Overrides the shown flag from addChannel. Hiding the channel blocks either source, even
        // when a mean or a typed point is at hand.
        f.engine->channelFlags[0] = c.flag;
        f.ws->job.referencePosition = {0.1, 0.2, 3};
        ch.referenceSource = c.source;
        plot::applyReferenceCoords(*f.engine);
        EXPECT_EQ(ch.referenceValid, c.expectSet);
        EXPECT_EQ(ch.offsetsStale, c.expectSet);
        if (!c.expectSet) continue;
        // Latitudes 60 and 62 average to 61 and heights 10 and 30 to 20. The typed point is far
        // from this, so the two sources cannot be mistaken for each other.
        const std::array<f64, 3> mean = {rad(61), rad(5), 20};
        const std::array<f64, 3> expected = c.typed ? f.ws->job.referencePosition : mean;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(ch.referencePosition[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 1e-9);
    }
}

// ---- Preparation steps -------------------------------------------------------

TEST(PrepareAfterLoad, WithoutHostStopsAfterTheZoom) {
    plottest::EngineFixture f;
    ChannelRecord& ch = addChannel(f, {{10, 20, 30}, {10, 20, 30}, {10, 20, 30}});
    // These marks belong to the channel. The data type one must reach the engine before the early
    // stop, while the satellite must not yet lead to a selection.
    ch.setDataTypePresent(DataType::kAltitude);
    ch.setSatPresent(kSysGps, 3);
    addChannel(f, {{10, 20, 30}});
    f.indexByPosition();
    // Only the engine's pointer is cleared. The fixture's host object lives on, so its repaint
    // count can still be read at the end.
    f.engine->host = nullptr;
    RecordingPanes panes(*f.engine);
    f.engine->panes = &panes;
    EXPECT_EQ(plot::prepareAfterLoad(*f.engine), 0);
    EXPECT_EQ(f.engine->ready, 1);
    EXPECT_EQ(f.engine->zoom.active, 1);
    EXPECT_EQ(f.engine->zoom.firstRow, 0);
    // The index has as many rows as the longest channel: three epochs against one gives an end of
    // 3.
    EXPECT_EQ(f.engine->zoom.lastRow, 3);
    EXPECT_TRUE(f.engine->dataTypePresent(DataType::kAltitude));
    // Two channels would normally bring mark 222, so its absence shows that the stop comes before
    // the marks derived from the channels as a whole.
    EXPECT_FALSE(f.engine->dataTypePresent(222));
    EXPECT_FALSE(f.engine->dataTypePresent(11));
    EXPECT_EQ(countSelected(f.engine->globalSelection, true), 0);
    EXPECT_EQ(ch.meanPositionValid, 0);
    EXPECT_EQ(f.engine->treeRoot.childCount(), 0u);
    EXPECT_TRUE(panes.log.empty());
    EXPECT_EQ(f.host.repaints, 0);
}

TEST(PrepareAfterLoad, DefaultSelectionIsTheFirstSatelliteAndItsLowestSignal) {
    struct Presence {
        int channel, system, sat;
        std::vector<int> slots;  // signal presence of the channel and system
    };
    struct Case {
        const char* what;
        std::vector<Presence> presence;
        // A slot of 0 stands for a satellite whose system has no signal marks in that channel: the
        // satellite is selected and the signals stay empty.
        std::optional<std::array<int, 3>> expected;  // system, sat, slot
    };
    const Case cases[] = {
        {"GPS 5 with slots 18 and 1", {{0, kSysGps, 5, {18, 1}}, {0, kSysGps, 9, {}}}, std::array{0, 5, 1}},
        {"systems in order", {{0, kSysGalileo, 1, {30}}, {0, kSysGlonass, 24, {7}}}, std::array{1, 24, 7}},
        {"signals of the satellite's system", {{0, kSysGlonass, 3, {7}}, {0, kSysGps, 0, {}}}, std::array{0, 0, 0}},
        {"first channel first", {{1, kSysGps, 1, {1}}, {0, kSysBeidou, 40, {60}}}, std::array{5, 40, 60}},
        {"later channel when the first has none", {{1, kSysQzss, 193, {2}}}, std::array{3, 193, 2}},
        {"no satellite", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plottest::EngineFixture f;
        // Both channels are empty and no index is built, so the selection can rest on the presence
        // marks alone. Channel order outranks system order: a Beidou satellite in channel 0 wins
        // over a GPS one in channel 1.
        addChannel(f, {});
        addChannel(f, {});
        for (const Presence& p : c.presence) {
            ChannelRecord& ch = f.ws->channels[static_cast<std::size_t>(p.channel)];
            ch.setSatPresent(p.system, p.sat);
            for (int slot : p.slots) ch.setSignalPresent(p.system, slot);
        }
        // Leftovers from an earlier selection. They must be gone afterwards, also in the case
        // without satellites, where the global selection and the areas all end up empty.
        f.engine->areas[2].selection.setSat(kSysGps, 30);
        f.engine->globalSelection.setSat(kSysGps, 31);
        ASSERT_EQ(plot::prepareAfterLoad(*f.engine), 1);
        if (!c.expected) {
            EXPECT_EQ(f.engine->globalSelection, plot::SatSigSelection{});
            for (const plot::PlotPanel& area : f.engine->areas) EXPECT_EQ(area.selection, plot::SatSigSelection{});
            continue;
        }
        const auto [system, sat, slot] = *c.expected;
        EXPECT_TRUE(f.engine->globalSelection.satSelected(system, sat));
        EXPECT_EQ(countSelected(f.engine->globalSelection, true), 1);
        EXPECT_EQ(countSelected(f.engine->globalSelection, false), slot == 0 ? 0 : 1);
        if (slot != 0) {
            EXPECT_TRUE(f.engine->globalSelection.signalSelected(system, slot));
        }
        for (const plot::PlotPanel& area : f.engine->areas) EXPECT_EQ(area.selection, f.engine->globalSelection);
    }
}

TEST(PrepareAfterLoad, PresenceMarksBySourceTypeChannelsAndOrbits) {
    // One source type per channel, then the marks that must be on and off. Marks add up over the
    // channels: NMEA with RINEX gives 819, 11 and 222 together, while a lone SP3 file gives none
    // of those three.
    struct Case {
        std::vector<SourceTypeCode> sources;
        std::vector<i32> set;
        std::vector<i32> clear;
    };
    const Case cases[] = {
        {{SourceType::kRinex}, {11}, {819, 222, 185}},
        {{SourceType::kUblox}, {819}, {11, 222}},
        {{SourceType::kRtcm3}, {819}, {11}},
        {{SourceType::kNmea, SourceType::kRinex}, {819, 11, 222}, {185}},
        {{SourceType::kSp3}, {}, {819, 11, 222}},
        {{SourceType::kRinexNav}, {}, {819, 11}},
        {{SourceType::kTps, SourceType::kSbf, SourceType::kCmr}, {819, 222}, {11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first source " << int(c.sources.front()));
        plottest::EngineFixture f;
        for (SourceTypeCode s : c.sources) addChannel(f, {{1, 2, 3}}, s);
        f.indexByPosition();
        ASSERT_EQ(plot::prepareAfterLoad(*f.engine), 1);
        for (i32 id : c.set) EXPECT_TRUE(f.engine->dataTypePresent(id)) << id;
        for (i32 id : c.clear) EXPECT_FALSE(f.engine->dataTypePresent(id)) << id;
    }
}

TEST(PrepareAfterLoad, OrbitMarkFollowsTheReckoning) {
    struct Case {
        const char* what;
        bool channelHasMark;
        u32 navFiles;
        // Whether an ephemeris manager exists, independently of the file count. A count of 1
        // without a manager makes the reckoning fail, yet the preparation as a whole still returns
        // 1.
        bool manager;
        bool expected;
    };
    const Case cases[] = {
        {"no navigation files", false, 0, false, false},
        {"no files, the channel's own mark stays", true, 0, false, true},
        {"count without a manager: reckoning fails", false, 1, false, false},
        {"manager and a file", false, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plottest::EngineFixture f;
        ChannelRecord& ch = addChannel(f, {{1, 2, 3}});
        f.indexByPosition();
        if (c.channelHasMark) ch.setDataTypePresent(185);
        f.ws->navigation.fileCount = c.navFiles;
        // This manager holds no ephemerides and the mark is still expected, so mark 185 says that
        // the reckoning ran, not that a satellite position came out of it.
        if (c.manager) f.ws->navigation.ephemerides.emplace<orbits::SvEphManager>(0);
        ASSERT_EQ(plot::prepareAfterLoad(*f.engine), 1);
        EXPECT_EQ(f.engine->dataTypePresent(185), c.expected);
        // The tree node must follow the mark in both directions, which requires the tree to be
        // built after the orbits.
        EXPECT_EQ(findNode(f.engine->treeRoot, "SV Elev/Azim") != nullptr, c.expected);
    }
}

TEST(PrepareAfterLoad, StepsAreReportedInOrder) {
    plottest::EngineFixture f;
    addChannel(f, {{1, 2, 3}});
    f.indexByPosition();
    std::vector<plot::PrepareStep> steps;
    ASSERT_EQ(plot::prepareAfterLoad(*f.engine, [&](plot::PrepareStep s) { steps.push_back(s); }), 1);
    using S = plot::PrepareStep;
    // The order carries dependencies: offsets need the mean as their reference, the tree needs the
    // orbit mark, and the redraw shows the result of them all. The orbit step is reported here
    // although the project has no navigation files.
    EXPECT_EQ(steps, (std::vector<S>{S::kPresenceAndSelection, S::kMeanPosition, S::kOffsets, S::kOrbits, S::kTree,
                                     S::kRedraw}));
}
