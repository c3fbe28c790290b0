#pragma once
// A workspace, a recording view host and an engine built on them.

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/workspace.h"
#include "platform/recording_view_host.h"
#include "plot/plot_engine.h"

namespace plottest {

struct EngineFixture {
    std::unique_ptr<model::Workspace> ws = std::make_unique<model::Workspace>();
    platform::RecordingViewHost host;
    std::unique_ptr<plot::PlotEngine> engine = std::make_unique<plot::PlotEngine>();

    explicit EngineFixture(int width = 800, int height = 600) {
        plot::constructPlotEngine(*engine, &host, ws.get());
        plot::createPlotGdiObjects(*engine, false);
        host.createBackBuffer(width, height);
        engine->plotWidth = width;
        engine->plotHeight = height;
        engine->backBufferReady = 1;
    }
    platform::RecordingCanvas& canvas() { return *host.recordingBackBuffer(); }
    // What a drawer of area k reads and writes, from the engine as it is now.
    plot::AreaContext context(int area = 0) const { return plot::areaContext(*engine, area).value(); }
    plot::AreaOutput output(int area = 0) { return plot::areaOutput(*engine, area); }

    // Indexes the project's channels (filled by the test) by epoch position.
    void indexByPosition() {
        ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, ws->job.inputCount));
        ASSERT_EQ(ws->epochIndex.buildEpochIndexByPosition(), 0);
    }

    // Loads RINEX files as channels 0.. and indexes them by position or time.
    void loadRinex(const std::vector<std::filesystem::path>& files, bool byTime = false) {
        ws->job.inputCount = static_cast<model::u8>(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            model::setFixedTextTruncated(ws->job.inputs[i].path, files[i].string());
            model::setFixedTextTruncated(ws->job.inputs[i].channelName, files[i].filename().string());
            ASSERT_EQ(decoders::loadInputFile(*ws, static_cast<int>(i), model::SourceType::kRinex), 0);
            engine->channelFlags[i] = plot::ChannelShow::kShown;
        }
        ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, static_cast<int>(files.size())));
        ASSERT_EQ(byTime ? ws->epochIndex.buildEpochIndexByTime() : ws->epochIndex.buildEpochIndexByPosition(), 0);
    }
};

}  // namespace plottest
