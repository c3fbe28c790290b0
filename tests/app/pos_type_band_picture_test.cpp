// A picture of the position-type band through the Qt canvas, written under
// the build folder and looked at by eye: the Haicom HI-305N NMEA log, whose
// GGA sentences start without a fix and then read stand-alone.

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
#include "support/test_data.h"

namespace app {
namespace {

using namespace plot;

TEST(PosTypeBandPicture, Haicom305N) {
    SKARVELIN_DATA_FILE(path, "nmea/haicom-305N.log");
    PictureRig rig(path, 1000, 500, model::SourceType::kNmea);
    PlotEngine* engine = rig.engine.get();
    engine->areas[0].dataType = model::DataType::kPositionType;
    redrawAllPanels(*engine);
    rig.save("band_haicom_85.png");
}

}  // namespace
}  // namespace app
