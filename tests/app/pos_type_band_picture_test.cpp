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
#include "plot/plot_drawers.h"
#include "plot/plot_engine.h"
#include "support/test_data.h"

namespace app {
namespace {

using namespace plot;

TEST(PosTypeBandPicture, Haicom305N) {
    SKARVELIN_DATA_FILE(path, "nmea/haicom-305N.log");
    auto ws = std::make_unique<model::Workspace>();
    ImageViewHost host;
    auto engine = std::make_unique<PlotEngine>();
    constructPlotEngine(*engine, &host, ws.get());
    createPlotGdiObjects(*engine, false);
    installPlotDrawers(*engine);
    ws->job.inputCount = 1;
    model::setFixedTextTruncated(ws->job.inputs[0].path, path.string());
    model::setFixedTextTruncated(ws->job.inputs[0].channelName, path.filename().string());
    ASSERT_EQ(decoders::loadInputFile(*ws, 0, model::SourceType::kNmea), 0);
    engine->channelFlags[0] = ChannelShow::kShown;
    ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, 1));
    ASSERT_EQ(ws->epochIndex.buildEpochIndexByPosition(), 0);
    ASSERT_TRUE(host.createBackBuffer(1000, 500));
    engine->plotWidth = 1000;
    engine->plotHeight = 500;
    engine->backBufferReady = 1;
    engine->areas[0].dataType = model::DataType::kPositionType;
    redrawAllPanels(*engine);
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    const QString out = QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/band_haicom_85.png";
    ASSERT_TRUE(host.composed().save(out));
    std::printf("picture: %s\n", out.toStdString().c_str());
}

}  // namespace
}  // namespace app
