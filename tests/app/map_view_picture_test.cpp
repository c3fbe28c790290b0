// Pictures of the horizontal and UTM position views through the Qt canvas,
// written under the build folder and looked at by eye: an NMEA log of a
// dual-frequency receiver in UTM zone 59 south, positions spread over
// decimetres around their mean (the reference after loading).

#include <QDir>
#include <QImage>

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "app/image_view_host.h"
#include "decoders/input_loader.h"
#include "model/data_type_ids.h"
#include "model/workspace.h"
#include "picture_rig.h"
#include "plot/plot_drawers.h"
#include "plot/plot_engine.h"
#include "plot/prepare_after_load.h"
#include "support/test_data.h"

namespace app {
namespace {

using namespace plot;
namespace DT = model::DataType;

TEST(MapViewPictures, NmeaLog) {
    SKARVELIN_DATA_FILE(path, "nmea/ublox-zed-f9p-nmea.log");
    PictureRig rig(path, 1000, 800, model::SourceType::kNmea, PictureRig::IndexBy::Time);
    PlotEngine* engine = rig.engine.get();
    prepareAfterLoad(*engine);
    const struct {
        i32 type;
        const char* name;
    } pictures[] = {{DT::kHorizontalView, "map_nmea_horizontal.png"}, {DT::kUtmView, "map_nmea_utm.png"}};
    for (const auto& p : pictures) {
        engine->areaCount = 1;
        engine->areas[0].dataType = p.type;
        redrawAllPanels(*engine);
        const QImage picture = rig.save(p.name);
        // The square holds dots in the colour of the channel's legend box.
        const QRgb dot = picture.pixel(305, 18) & 0xFFFFFF;
        int n = 0;
        for (int y = 30; y < 780; ++y)
            for (int x = 20; x < 770; ++x)
                if ((picture.pixel(x, y) & 0xFFFFFF) == dot) ++n;
        EXPECT_GT(n, 100) << p.name;
    }
}

}  // namespace
}  // namespace app
