#pragma once
// Pictures of plot areas through the Qt canvas: the files of a project
// loaded into a workspace, an engine over an image back buffer with every
// drawer, and the picture written under the build folder to be looked at.

#include <QDir>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/image_view_host.h"
#include "decoders/input_loader.h"
#include "model/source_type.h"
#include "model/workspace.h"
#include "plot/plot_drawers.h"
#include "plot/plot_engine.h"

namespace app {

struct PictureRig {
    enum class IndexBy { Position, Time };

    std::unique_ptr<model::Workspace> ws = std::make_unique<model::Workspace>();
    ImageViewHost host;
    std::unique_ptr<plot::PlotEngine> engine = std::make_unique<plot::PlotEngine>();

    // Every file a shown channel of `type`, indexed as asked, in a back
    // buffer of width x height.
    PictureRig(const std::vector<std::filesystem::path>& files, int width, int height,
               model::SourceTypeCode type = model::SourceType::kRinex, IndexBy by = IndexBy::Position) {
        plot::constructPlotEngine(*engine, &host, ws.get());
        plot::createPlotGdiObjects(*engine, false);
        plot::installPlotDrawers(*engine);
        ws->job.inputCount = static_cast<model::u8>(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            model::setFixedTextTruncated(ws->job.inputs[i].path, files[i].string());
            model::setFixedTextTruncated(ws->job.inputs[i].channelName, files[i].filename().string());
            EXPECT_EQ(decoders::loadInputFile(*ws, static_cast<int>(i), type), 0) << files[i];
            engine->channelFlags[i] = plot::ChannelShow::kShown;
        }
        EXPECT_TRUE(ws->epochIndex.attachChannels(ws->channels, static_cast<int>(files.size())));
        EXPECT_EQ(
            by == IndexBy::Time ? ws->epochIndex.buildEpochIndexByTime() : ws->epochIndex.buildEpochIndexByPosition(),
            0);
        EXPECT_TRUE(host.createBackBuffer(width, height));
        engine->plotWidth = width;
        engine->plotHeight = height;
        engine->backBufferReady = true;
    }
    PictureRig(const std::filesystem::path& file, int width, int height,
               model::SourceTypeCode type = model::SourceType::kRinex, IndexBy by = IndexBy::Position)
        : PictureRig(std::vector<std::filesystem::path>{file}, width, height, type, by) {}

    // Every GPS satellite of the first channel and the given signals.
    void selectGps(std::initializer_list<model::u8> slots) {
        for (int prn = 1; prn < model::kSatNumberRows; ++prn)
            if (ws->channels[0].satPresent(model::kSysGps, prn)) engine->globalSelection.setSat(model::kSysGps, prn);
        for (model::u8 s : slots) engine->globalSelection.setSignal(model::kSysGps, s);
    }

    // Writes the back buffer with its overlay; the picture for further checks.
    QImage save(const char* name) {
        const QImage picture = host.composed();
        QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
        const QString path = QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/" + name;
        EXPECT_TRUE(picture.save(path)) << name;
        std::printf("picture: %s\n", path.toStdString().c_str());
        return picture;
    }
};

}  // namespace app
