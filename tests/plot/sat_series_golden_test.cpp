// The per-satellite series drawer pinned on a real day of NYA100NOR: four
// stacked areas per case are drawn onto the recording canvas and every
// primitive (with the pen, brush, font and text state in force) and every
// registered point label is written out as text; the text's digest must stay
// what the drawer gave when these cases were written (the primitives' since
// the title and legend are painted last; since the last row of the range
// takes its labels and the epoch labels stay inside the range and stand at
// their rows). A change of the drawer that alters what is drawn, or in which
// order, changes the digest.
//
// SKARVELIN_GOLDEN_DUMP=folder writes the texts there, to compare by hand.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/data_type_ids.h"
#include "orbits/orbit_reckoning.h"
#include "orbits/rinex_eph_loader.h"
#include "plot/plot_drawers.h"
#include "plot_test_util.h"
#include "rinex/nav_reader.h"
#include "support/test_data.h"

using namespace plot;
using platform::CanvasCall;
namespace DT = model::DataType;
namespace fs = std::filesystem;

namespace {

constexpr const char* kObs = "rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx";
constexpr const char* kNavs[] = {"rinex-nav/NYA100NOR_S_20241240000_01D_GN.rnx",
                                 "rinex-nav/NYA100NOR_S_20241240000_01D_EN.rnx",
                                 "rinex-nav/NYA100NOR_S_20241240000_01D_CN.rnx"};

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void put(std::string& out, const platform::Rect& r) {
    out += std::to_string(r.left) + ',' + std::to_string(r.top) + ',' + std::to_string(r.right) + ',' +
           std::to_string(r.bottom);
}

void put(std::string& out, const platform::Rgb& c) {
    out += std::to_string(c.r) + '.' + std::to_string(c.g) + '.' + std::to_string(c.b);
}

// One line per primitive with the state it was drawn with.
std::string primitivesText(const platform::RecordingCanvas& canvas) {
    static constexpr const char* kKinds[] = {"line", "rect", "ellipse", "fill", "text"};
    std::string out;
    for (const CanvasCall& c : canvas.calls()) {
        out += kKinds[static_cast<int>(c.kind)];
        out += ' ';
        if (c.kind == CanvasCall::Kind::Text) {
            out += std::to_string(c.at.x) + ',' + std::to_string(c.at.y) + " \"" + c.text + "\" font " + c.font.face +
                   '/' + std::to_string(c.font.pixelHeight) + '/' + std::to_string(c.font.weight) + " colour ";
            put(out, c.textColour);
            out += c.opaqueText ? " opaque " : " clear ";
            put(out, c.textBackground);
        } else {
            put(out, c.box);
            out += " pen " + std::to_string(static_cast<int>(c.pen.style)) + '/' + std::to_string(c.pen.width) + '/';
            put(out, c.pen.colour);
            out += c.brush.null ? " brush null" : " brush ";
            if (!c.brush.null) put(out, c.brush.colour);
        }
        if (c.clip) {
            out += " clip ";
            put(out, *c.clip);
        }
        out += '\n';
    }
    return out;
}

// Every label of every area's registry, in row and registration order.
std::string registryText(const PlotEngine& engine) {
    std::string out;
    for (int k = 0; k < engine.areaCount; ++k) {
        const PointRegistry& reg = engine.areas[static_cast<std::size_t>(k)].registry;
        for (model::i32 i = 0; i < reg.count(); ++i)
            reg.forEachLabel(i, [&](const PointLabel& l) {
                out += std::to_string(k) + ' ' + std::to_string(i) + ' ' + std::to_string(l.channel) + ' ' +
                       std::to_string(l.satKey[0]) + ' ' + std::to_string(l.satKey[1]) + ' ' +
                       std::to_string(l.satKey[2]) + ' ' + std::to_string(l.slotCode) + ' ' + std::to_string(l.y) +
                       '\n';
            });
    }
    return out;
}

// One drawing of four areas.
struct GoldenCase {
    const char* name;
    bool bothChannels;  // else channel 1 is hidden
    std::optional<std::pair<model::i32, model::i32>> zoom;
    model::i32 types[4];
    PanelMathOptions maths[4];
    std::uint64_t primitives;  // digests of the texts
    std::uint64_t labels;
};

PanelMathOptions subtractFirst() {
    PanelMathOptions m;
    m.subtractFirst = 1;
    return m;
}
PanelMathOptions firstDerivative() {
    PanelMathOptions m;
    m.firstDerivative = 1;
    return m;
}
PanelMathOptions deltaToChannel0() {
    PanelMathOptions m;
    m.deltaPlot = 1;
    m.deltaRefChannel = 0;
    return m;
}

const GoldenCase kCases[] = {
    {"snr-code-mp1-elevation",
     false,
     std::nullopt,
     {DT::kSnr, DT::kCode, DT::kMp1, DT::kElevationComputed},
     {{}, subtractFirst(), {}, {}},
     0x012f5bb43dd63445ull,
     0xc4fbc85f082a95e3ull},
    {"two-channels-zoomed",
     true,
     std::pair<model::i32, model::i32>{300, 2500},
     {DT::kSnr, DT::kPhase, DT::kCodeMinusCode, DT::kSvClockComputed},
     {deltaToChannel0(), firstDerivative(), {}, {}},
     0xf03e214f3f22d7c8ull,
     0xe71cf08b905b4792ull},
};

// The day loaded twice (channels 0 and 1) with its orbits reckoned, once
// per test binary.
class SatSeriesGolden : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::optional<fs::path> obs = testsupport::dataFile(kObs);
        std::vector<fs::path> navs;
        for (const char* n : kNavs)
            if (const std::optional<fs::path> p = testsupport::dataFile(n)) navs.push_back(*p);
        if (!obs || navs.size() != std::size(kNavs)) return;
        fixture_ = std::make_unique<plottest::EngineFixture>(1200, 1000);
        fixture_->loadRinex({*obs, *obs});
        PlotEngine& e = *fixture_->engine;
        orbits::SvEphManager& ephemerides = fixture_->ws->navigation.ephemerides.emplace<orbits::SvEphManager>(0);
        ephemerides.setLenient(true);
        orbits::RtkRinexEphLoader loader(&ephemerides);
        for (const fs::path& nav : navs) ASSERT_TRUE(rinex::readNavFile(nav, loader)) << nav;
        ephemerides.clearGlnChannelMap();
        ASSERT_NE(orbits::reckonOrbitsWithStore(&fixture_->ws->epochIndex, &ephemerides), 0);
        // Three satellites and the two lowest signals of GPS, GLONASS and Galileo.
        const model::ChannelRecord& ch = fixture_->ws->channels[0];
        for (int sys : {model::kSysGps, model::kSysGlonass, model::kSysGalileo}) {
            int sats = 0;
            for (int prn = 1; prn < model::kSatNumberRows && sats < 3; ++prn)
                if (ch.satPresent(sys, prn)) {
                    e.globalSelection.setSat(sys, prn);
                    ++sats;
                }
            int signals = 0;
            for (int slot = 1; slot <= model::kSlotLast && signals < 2; ++slot)
                if (ch.signalPresent(sys, slot)) {
                    e.globalSelection.setSignal(sys, slot);
                    ++signals;
                }
        }
        installPlotDrawers(e);
    }
    static void TearDownTestSuite() { fixture_.reset(); }

    static std::unique_ptr<plottest::EngineFixture> fixture_;
};

std::unique_ptr<plottest::EngineFixture> SatSeriesGolden::fixture_;

TEST_F(SatSeriesGolden, FourAreasDrawTheRecordedPrimitivesInTheRecordedOrder) {
    if (!fixture_) GTEST_SKIP() << "test data not found: " << kObs << " and its navigation files";
    PlotEngine& e = *fixture_->engine;
    const char* dump = std::getenv("SKARVELIN_GOLDEN_DUMP");
    for (const GoldenCase& c : kCases) {
        SCOPED_TRACE(c.name);
        e.channelFlags[1] = c.bothChannels ? ChannelShow::kShown : ChannelShow::kHidden;
        e.zoom = {};
        if (c.zoom) e.zoom = {1, c.zoom->first, c.zoom->second, {}};
        e.areaCount = 4;
        for (std::size_t k = 0; k < 4; ++k) {
            e.areas[k].dataType = c.types[k];
            e.areas[k].maths = c.maths[k];
        }
        fixture_->canvas().clear();
        redrawAllPanels(e);
        const std::string primitives = primitivesText(fixture_->canvas());
        const std::string labels = registryText(e);
        // Every area drew series and registered them.
        for (const PlotPanel& area : e.areas) EXPECT_GT(area.registry.labelTotal(), 0u) << area.dataType;
        if (dump) {
            std::ofstream(fs::path(dump) / (std::string(c.name) + ".primitives.txt")) << primitives;
            std::ofstream(fs::path(dump) / (std::string(c.name) + ".labels.txt")) << labels;
        }
        EXPECT_EQ(fnv1a(primitives), c.primitives) << std::hex << fnv1a(primitives);
        EXPECT_EQ(fnv1a(labels), c.labels) << std::hex << fnv1a(labels);
    }
}

}  // namespace
