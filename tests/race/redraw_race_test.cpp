// Redraws of real RINEX files on a pool of two workers: the drawers start no
// thread of their own, and every area draws the same calls, statistics and
// cursor points as on a pool without workers, where every step runs on the
// calling thread. Run under ThreadSanitizer by scripts/test.

#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/data_type_ids.h"
#include "model/workspace.h"
#include "platform/recording_view_host.h"
#include "platform/task_pool.h"
#include "platform/vector_state.h"
#include "plot/plot_drawers.h"
#include "plot/plot_engine.h"
#include "support/test_data.h"

namespace {

namespace DT = model::DataType;

// RINEX files indexed by time, every satellite and signal selected,
// one area of a data type, drawn by the engine's drawers on `pool`.
struct RedrawRig {
    std::unique_ptr<model::Workspace> ws = std::make_unique<model::Workspace>();
    platform::RecordingViewHost host;
    std::unique_ptr<plot::PlotEngine> engine = std::make_unique<plot::PlotEngine>();

    RedrawRig(const std::vector<std::filesystem::path>& files, platform::TaskPool& pool) {
        plot::constructPlotEngine(*engine, &host, ws.get());
        plot::createPlotGdiObjects(*engine, false);
        plot::installPlotDrawers(*engine);
        engine->pool = &pool;
        host.createBackBuffer(1600, 900);
        engine->plotWidth = 1600;
        engine->plotHeight = 900;
        engine->backBufferReady = 1;
        engine->ready = 1;
        load(files);
        for (int sys = 0; sys < model::kSystemRows; ++sys) {
            for (int prn = 1; prn < model::kSatNumberRows; ++prn) engine->globalSelection.setSat(sys, prn);
            for (int slot = 1; slot < model::kSlotRows; ++slot) engine->globalSelection.setSignal(sys, slot);
        }
        engine->zoom = {1, 0, static_cast<model::i32>(ws->epochIndex.rows().size()), {}};
    }

    void load(const std::vector<std::filesystem::path>& files) {
        ws->job.inputCount = static_cast<model::u8>(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            model::setFixedTextTruncated(ws->job.inputs[i].path, files[i].string());
            ASSERT_EQ(decoders::loadInputFile(*ws, static_cast<int>(i), model::SourceType::kRinex), 0);
            engine->channelFlags[i] = plot::ChannelShow::kShown;
        }
        ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, static_cast<int>(files.size())));
        ASSERT_EQ(ws->epochIndex.buildEpochIndexByTime(), 0);
    }

    void redraw(model::i32 type, bool subtractMean) {
        engine->areas[0].dataType = type;
        engine->areas[0].maths = {};
        engine->areas[0].maths.subtractMean = subtractMean ? 1 : 0;
        host.recordingBackBuffer()->clear();
        plot::redrawAllPanels(*engine);
    }
};

void expectSameCalls(const platform::RecordingCanvas& a, const platform::RecordingCanvas& b) {
    ASSERT_EQ(a.calls().size(), b.calls().size());
    for (std::size_t i = 0; i < a.calls().size(); ++i) {
        const platform::CanvasCall& x = a.calls()[i];
        const platform::CanvasCall& y = b.calls()[i];
        ASSERT_EQ(x.kind, y.kind) << "call " << i;
        ASSERT_EQ(x.box, y.box) << "call " << i;
        ASSERT_EQ(x.at, y.at) << "call " << i;
        ASSERT_EQ(x.text, y.text) << "call " << i;
        ASSERT_EQ(x.pen, y.pen) << "call " << i;
        ASSERT_EQ(x.brush, y.brush) << "call " << i;
    }
}

void expectSameStats(const plot::PanelStats& a, const plot::PanelStats& b) {
    for (int c = 0; c < plot::kChannelCount; ++c) {
        const auto ra = a.records(c);
        const auto rb = b.records(c);
        ASSERT_EQ(ra.size(), rb.size()) << "channel " << c;
        for (std::size_t k = 0; k < ra.size(); ++k) {
            ASSERT_EQ(ra[k].samples.size(), rb[k].samples.size()) << "channel " << c << " record " << k;
            for (std::size_t s = 0; s < ra[k].samples.size(); ++s) {
                ASSERT_EQ(ra[k].samples[s].row, rb[k].samples[s].row);
                ASSERT_EQ(ra[k].samples[s].value, rb[k].samples[s].value);
            }
            EXPECT_EQ(ra[k].result.mean, rb[k].result.mean) << "channel " << c << " record " << k;
        }
    }
}

void expectSameRegistry(const plot::PointRegistry& a, const plot::PointRegistry& b) {
    ASSERT_EQ(a.count(), b.count());
    EXPECT_EQ(a.labelTotal(), b.labelTotal());
    for (model::i32 i = 0; i < a.count(); ++i) {
        ASSERT_EQ(a.entry(i).row, b.entry(i).row) << "entry " << i;
        ASSERT_EQ(a.entry(i).x, b.entry(i).x) << "entry " << i;
        ASSERT_EQ(a.entry(i).y, b.entry(i).y) << "entry " << i;
        ASSERT_EQ(a.labelCount(i), b.labelCount(i)) << "entry " << i;
    }
}

struct RedrawCase {
    const char* what;
    model::i32 type;
    bool subtractMean;
};

// `cases` redrawn on rigs of `files` on a pool without workers and on a pool
// of two: the second starts no thread and draws the same.
void expectSameRedraws(const std::vector<std::filesystem::path>& files, const std::vector<RedrawCase>& cases) {
    platform::TaskPool onePool(0);
    platform::TaskPool smallPool(2);
    RedrawRig one(files, onePool);
    RedrawRig pooled(files, smallPool);
    for (const RedrawCase& c : cases) {
        SCOPED_TRACE(c.what);
        one.redraw(c.type, c.subtractMean);
        const std::uint64_t started = platform::startedThreads();
        platform::resetThreadsPeak();
        const std::uint64_t alive = platform::threadsAlive();
        pooled.redraw(c.type, c.subtractMean);
        EXPECT_EQ(platform::startedThreads(), started);
        EXPECT_EQ(platform::threadsPeak(), alive);

        EXPECT_GT(one.host.recordingBackBuffer()->calls().size(), 100u);
        expectSameCalls(*one.host.recordingBackBuffer(), *pooled.host.recordingBackBuffer());
        expectSameStats(one.engine->areas[0].stats, pooled.engine->areas[0].stats);
        expectSameRegistry(one.engine->areas[0].registry, pooled.engine->areas[0].registry);
    }
}

// Two files of different days, one after the other in the index: rows
// enough for two walks of the per-satellite series, two channels of the
// receiver series.
TEST(RedrawRace, SeriesStayOnThePoolAndDrawAsOnOneThread) {
    SKARVELIN_DATA_FILE(ceda, "rinex-obs/CEDA00USA_R_20182100000_23H_15S_MO.rnx");
    SKARVELIN_DATA_FILE(acor, "rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.rnx");
    expectSameRedraws({ceda, acor}, {
                                        {"SNR per satellite", DT::kSnr, false},
                                        {"code per satellite less its mean", DT::kCode, true},
                                        {"average SNR per receiver", DT::kAverageSnr, false},
                                        {"code count per receiver less its mean", DT::kNumCodeMeasurements, true},
                                    });
}

// The same file as two receivers: the differences have every epoch in common.
TEST(RedrawRace, DifferencesStayOnThePoolAndDrawAsOnOneThread) {
    SKARVELIN_DATA_FILE(ceda, "rinex-obs/CEDA00USA_R_20182100000_23H_15S_MO.rnx");
    expectSameRedraws({ceda, ceda}, {
                                        {"code single difference", DT::kRawCodeSingleDiff, false},
                                        {"phase double difference", DT::kPhaseDoubleDiff, false},
                                    });
}

}  // namespace
