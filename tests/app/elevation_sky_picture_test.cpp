// Pictures of the drawers against elevation and of the sky plots through the
// Qt canvas, written under the build folder and looked at by eye: a day of
// NYA100NOR with its GPS, Galileo and BeiDou orbits, GPS L1 C/A with L2 P(Y).

#include <QDir>
#include <QImage>

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/image_view_host.h"
#include "decoders/input_loader.h"
#include "model/data_type_ids.h"
#include "model/workspace.h"
#include "orbits/orbit_reckoning.h"
#include "orbits/rinex_eph_loader.h"
#include "picture_rig.h"
#include "plot/plot_drawers.h"
#include "plot/plot_engine.h"
#include "plot/sky_frame.h"
#include "rinex/nav_reader.h"
#include "support/test_data.h"

namespace app {
namespace {

using namespace plot;
namespace DT = model::DataType;

TEST(ElevationSkyPictures, NyaDay) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx");
    PictureRig rig(path, 1400, 800);
    model::Workspace* ws = rig.ws.get();
    PlotEngine* engine = rig.engine.get();
    orbits::SvEphManager& ephemerides = ws->navigation.ephemerides.emplace<orbits::SvEphManager>(0);
    ephemerides.setLenient(true);
    orbits::RtkRinexEphLoader loader(&ephemerides);
    for (const char* sys : {"GN", "EN", "CN"}) {
        const auto nav = testsupport::dataFile(std::string("rinex-nav/NYA100NOR_S_20241240000_01D_") + sys + ".rnx");
        ASSERT_TRUE(nav && rinex::readNavFile(*nav, loader)) << sys;
    }
    ASSERT_NE(orbits::reckonOrbitsWithStore(&ws->epochIndex, &ephemerides), 0);
    ws->settings.USE_CALC_ELAZ_CHECK = ElevAzim::kComputedFirst;
    rig.selectGps({1, 23});  // L1 C/A, L2 P(Y)
    const struct {
        i32 type;
        const char* name;
    } pictures[] = {{DT::kSnrVsElevation, "elev_nya_252.png"},
                    {DT::kMp1RmsVsElevation, "elev_nya_254.png"},
                    {DT::kSvPath, "sky_nya_263.png"},
                    {DT::kSnrVsElevAzim, "sky_nya_264.png"},
                    {DT::kMp1RmsVsElevAzim, "sky_nya_265.png"}};
    for (const auto& p : pictures) {
        engine->areas[0].dataType = p.type;
        redrawAllPanels(*engine);
        const QImage picture = rig.save(p.name);
        // The multipath sky plot shows the green classes over most of the sky.
        if (p.type == DT::kMp1RmsVsElevAzim) {
            const platform::Rgb green = kMultipathClassColours[6];
            int n = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if ((picture.pixel(x, y) & 0xFFFFFF) == (qRgb(green.r, green.g, green.b) & 0xFFFFFF)) ++n;
            EXPECT_GT(n, 1000);
        }
    }
}

}  // namespace
}  // namespace app
