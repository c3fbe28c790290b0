// A picture of the code double differences of two real receivers through the
// Qt canvas, written under the build folder and looked at by eye.

#include <QDir>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "app/image_view_host.h"
#include "decoders/input_loader.h"
#include "model/data_type_ids.h"
#include "model/workspace.h"
#include "picture_rig.h"
#include "plot/diff_drawers.h"
#include "plot/plot_drawers.h"
#include "plot/plot_engine.h"
#include "support/test_data.h"

namespace app {
namespace {

using namespace plot;

// PDEL (reference) and FLRS of 2021-01-01 on a time grid, every GPS satellite on L1 C/A.
TEST(DiffPictures, PdelFlrsCodeDoubleDifferences) {
    SKARVELIN_DATA_FILE(pdel, "rinex-obs/pdel0010.21o");
    SKARVELIN_DATA_FILE(flrs, "rinex-obs/flrs0010.12o");
    PictureRig rig({pdel, flrs}, 1600, 900, model::SourceType::kRinex, PictureRig::IndexBy::Time);
    PlotEngine* engine = rig.engine.get();
    rig.selectGps({1});
    engine->areas[0].dataType = model::DataType::kCodeDoubleDiff;
    redrawAllPanels(*engine);

    const QImage picture = rig.save("diff_pdel_flrs_228.png");
    const PlotPanel& p = engine->areas[0];
    // Some ink of the series colours inside the frame, none of them outside it.
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb px = picture.pixel(x, y);
            bool series = false;
            for (std::size_t c = 10; c < kDiffColourCount; ++c) {
                const platform::Rgb rgb = kDiffSeriesColours[c];
                series = series || (qRed(px) == rgb.r && qGreen(px) == rgb.g && qBlue(px) == rgb.b);
            }
            if (!series) continue;
            const bool in =
                x >= p.left - 4 && x <= p.left + p.plotWidth + 4 && y >= p.top - 4 && y <= p.top + p.plotHeight + 4;
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace app
