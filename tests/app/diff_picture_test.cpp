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
    auto ws = std::make_unique<model::Workspace>();
    ImageViewHost host;
    auto engine = std::make_unique<PlotEngine>();
    constructPlotEngine(*engine, &host, ws.get());
    createPlotGdiObjects(*engine, false);
    installPlotDrawers(*engine);
    const std::filesystem::path files[] = {pdel, flrs};
    ws->job.inputCount = 2;
    for (std::size_t i = 0; i < 2; ++i) {
        model::setFixedTextTruncated(ws->job.inputs[i].path, files[i].string());
        model::setFixedTextTruncated(ws->job.inputs[i].channelName, files[i].filename().string());
        ASSERT_EQ(decoders::loadInputFile(*ws, static_cast<int>(i), model::SourceType::kRinex), 0);
        engine->channelFlags[i] = ChannelShow::kShown;
    }
    ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, 2));
    ASSERT_EQ(ws->epochIndex.buildEpochIndexByTime(), 0);
    for (int prn = 1; prn < model::kSatNumberRows; ++prn)
        if (ws->channels[0].satPresent(model::kSysGps, prn)) engine->globalSelection.setSat(model::kSysGps, prn);
    engine->globalSelection.setSignal(model::kSysGps, 1);
    ASSERT_TRUE(host.createBackBuffer(1600, 900));
    engine->plotWidth = 1600;
    engine->plotHeight = 900;
    engine->backBufferReady = 1;
    engine->areas[0].dataType = model::DataType::kCodeDoubleDiff;
    redrawAllPanels(*engine);

    const QImage picture = host.composed();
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
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    const QString path = QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/diff_pdel_flrs_228.png";
    ASSERT_TRUE(picture.save(path));
    std::printf("picture: %s\n", path.toStdString().c_str());
}

}  // namespace
}  // namespace app
