// Pictures of the per-satellite series drawer through the Qt canvas, written
// under the build folder and looked at by eye: MP1 and MP2 of every GPS
// satellite of a real day, the GPS L1 C/A SNR of a 30 s day file, whole
// and zoomed, and an area without a sample under one with a long title.

#include <QDir>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/image_view_host.h"
#include "decoders/input_loader.h"
#include "model/data_type_ids.h"
#include "model/workspace.h"
#include "orbits/orbit_reckoning.h"
#include "orbits/rinex_eph_loader.h"
#include "picture_rig.h"
#include "platform/canvas.h"
#include "plot/plot_drawers.h"
#include "plot/plot_engine.h"
#include "rinex/nav_reader.h"
#include "support/test_data.h"

namespace app {
namespace {

using namespace plot;
namespace DT = model::DataType;

constexpr u8 kSlot1C = 1;
constexpr u8 kSlot2W = 23;

// Pixels of a colour inside the frame of area k.
int inkInFrame(const QImage& picture, const PlotPanel& p, platform::Rgb colour) {
    const QRgb want = qRgb(colour.r, colour.g, colour.b);
    int n = 0;
    for (int y = std::max(0, p.top); y < std::min(picture.height(), p.top + p.plotHeight); ++y)
        for (int x = std::max(0, p.left); x < std::min(picture.width(), p.left + p.plotWidth); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) ++n;
    return n;
}

TEST(SatSeriesPictures, YorkMultipathOfEverySatellite) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/york0440.15o");
    PictureRig rig(path, 1600, 1000);
    rig.selectGps({kSlot1C, kSlot2W});
    rig.engine->areaCount = 2;
    rig.engine->areas[0].dataType = DT::kMp1;
    rig.engine->areas[1].dataType = DT::kMp2;
    redrawAllPanels(*rig.engine);
    const QImage picture = rig.host.composed();
    for (int k = 0; k < 2; ++k) {
        const PlotPanel& p = rig.engine->areas[static_cast<std::size_t>(k)];
        EXPECT_EQ(panelStatCount(p.stats, 0), 30u) << k;
        // Each satellite's L1 series (the reference) takes a colour and
        // stays empty, its L2 series the next: only colours 1, 3 and 5 show.
        for (std::size_t c = 0; c < 6; ++c) {
            const int ink = inkInFrame(picture, p, kChannelColours[c]);
            if (c % 2) EXPECT_GT(ink, 1000) << "area " << k << " colour " << c;
            else EXPECT_EQ(ink, 0) << "area " << k << " colour " << c;
        }
    }
    rig.save("sat_series_york_mp1_mp2.png");
}

TEST(SatSeriesPictures, NyaSnrWholeDayAndZoomed) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx");
    PictureRig rig(path, 1600, 900);
    rig.selectGps({kSlot1C});
    rig.engine->areas[0].dataType = DT::kSnr;
    redrawAllPanels(*rig.engine);
    const PlotPanel& p = rig.engine->areas[0];
    EXPECT_GT(inkInFrame(rig.host.composed(), p, kChannelColours[0]), 1000);
    rig.save("sat_series_nya_snr_day.png");

    const auto rows = static_cast<i32>(rig.ws->epochIndex.rows().size());
    rig.engine->zoom.active = 1;
    rig.engine->zoom.firstRow = rows / 3;
    rig.engine->zoom.lastRow = rows / 3 + 240;  // two hours at 30 s
    redrawAllPanels(*rig.engine);
    EXPECT_GT(inkInFrame(rig.host.composed(), p, kChannelColours[0]), 200);
    rig.save("sat_series_nya_snr_zoomed.png");
}

TEST(SatSeriesPictures, NyaEmptyAreaUnderALongTitle) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx");
    SKARVELIN_DATA_FILE(nav, "rinex-nav/NYA100NOR_S_20241240000_01D_GN.rnx");
    PictureRig rig(path, 1200, 700);
    orbits::SvEphManager& ephemerides = rig.ws->navigation.ephemerides.emplace<orbits::SvEphManager>(0);
    ephemerides.setLenient(true);
    orbits::RtkRinexEphLoader loader(&ephemerides);
    ASSERT_TRUE(rinex::readNavFile(nav, loader));
    ASSERT_NE(orbits::reckonOrbitsWithStore(&rig.ws->epochIndex, &ephemerides), 0);
    rig.selectGps({kSlot1C});
    rig.engine->areaCount = 2;
    rig.engine->areas[0].dataType = DT::kSvClockDriftComputed;  // "SV Clock Derivative, ps (computed)"
    rig.engine->areas[1].dataType = DT::kMp1;                   // one signal: no sample
    redrawAllPanels(*rig.engine);
    drawStatisticsBox(*rig.engine, *rig.host.overlay());
    EXPECT_GT(panelStatCount(rig.engine->areas[0].stats, 0), 0u);
    EXPECT_EQ(panelStatCount(rig.engine->areas[1].stats, 0), 0u);
    // The empty area keeps its grid and has no marker.
    EXPECT_EQ(inkInFrame(rig.host.composed(), rig.engine->areas[1], kChannelColours[0]), 0);
    rig.save("sat_series_nya_long_title_and_empty_area.png");
}

}  // namespace
}  // namespace app
