// The plain export of a code plot over two real RINEX files of different
// rates (30 s and 15 s), lined up by position (SyncLess Mode) and on the
// time grid, in both orders: every line holds a sample's own epoch time and
// value, as the files' own epoch lines give them.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/data_type_ids.h"
#include "model/workspace.h"
#include "platform/message_sink.h"
#include "platform/recording_view_host.h"
#include "plot/plot_drawers.h"
#include "plot/plot_engine.h"
#include "reports/data_export.h"
#include "support/rinex_obs_text.h"
#include "support/test_data.h"

namespace {

namespace fs = std::filesystem;

constexpr model::u8 kSlot1C = 1;

struct Input {
    const char* file;
    model::u8 system;
    const char* sat;
    const char* type;  // as the file's header names it
};

const Input kYork{"rinex-obs/york0440.15o", model::kSysGps, "G07", "C1"};
const Input kCeda{"rinex-obs/CEDA00USA_R_20182100000_23H_15S_MO.rnx", model::kSysGalileo, "E07", "C1C"};

// The lines a code export of the input's satellite must hold: one per epoch
// line of the file where the satellite has a code.
std::string expectedLines(const fs::path& path, const Input& in, int& samples) {
    std::string text;
    char line[64];
    for (const testsupport::RinexObsEpoch& e : testsupport::rinexObsSeries(path, in.sat, in.type)) {
        if (!e.value || *e.value == 0) continue;
        std::snprintf(line, sizeof line, "%lld,%f\r\n", e.msOfDay, *e.value);
        text += line;
        ++samples;
    }
    return text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        out.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return out;
}

// Two files loaded as channels 0 and 1, lined up by position or on the
// time grid, and a code plot of satellite 7 of each file's system drawn.
struct CodePlot {
    std::unique_ptr<model::Workspace> ws = std::make_unique<model::Workspace>();
    platform::RecordingViewHost host;
    std::unique_ptr<plot::PlotEngine> engine = std::make_unique<plot::PlotEngine>();

    CodePlot() {
        plot::constructPlotEngine(*engine, &host, ws.get());
        plot::createPlotGdiObjects(*engine, false);
        host.createBackBuffer(800, 600);
        engine->plotWidth = 800;
        engine->plotHeight = 600;
        engine->backBufferReady = 1;
        plot::installPlotDrawers(*engine);
    }
    void load(const fs::path (&paths)[2], const Input (&inputs)[2], bool syncLess) {
        ws->job.syncLess = syncLess ? 1 : 0;
        ws->job.inputCount = 2;
        for (int i = 0; i < 2; ++i) {
            model::setFixedTextTruncated(ws->job.inputs[static_cast<std::size_t>(i)].path, paths[i].string());
            ASSERT_EQ(decoders::loadInputFile(*ws, i, model::SourceType::kRinex), 0) << paths[i];
            engine->channelFlags[static_cast<std::size_t>(i)] = plot::ChannelShow::kShown;
            engine->globalSelection.setSat(inputs[i].system, 7);
            engine->globalSelection.setSignal(inputs[i].system, kSlot1C);
        }
        ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, 2));
        ASSERT_EQ(syncLess ? ws->epochIndex.buildEpochIndexByPosition() : ws->epochIndex.buildEpochIndexByTime(), 0);
        engine->areas[0].dataType = model::DataType::kCode;
        plot::drawPanel(*engine, 0);
    }
};

// How many lines differ, and the first of them.
void expectSameLines(const std::vector<std::string>& written, const std::vector<std::string>& wanted) {
    EXPECT_EQ(written.size(), wanted.size());
    int wrong = 0;
    std::string firstWrong;
    for (std::size_t k = 0; k < std::min(written.size(), wanted.size()); ++k) {
        if (written[k] == wanted[k]) continue;
        if (wrong++ == 0) firstWrong = "line " + std::to_string(k + 1) + ": " + written[k] + " for " + wanted[k];
    }
    EXPECT_EQ(wrong, 0) << "of " << wanted.size() << "; first " << firstWrong;
}

struct Case {
    const char* name;
    Input inputs[2];
    bool syncLess;
};

TEST(PlainExportOfRealFiles, EverySampleCarriesItsOwnEpochTime) {
    const Case cases[] = {
        {"by position, York first", {kYork, kCeda}, true},
        {"by position, CEDA first", {kCeda, kYork}, true},
        {"time grid, York first", {kYork, kCeda}, false},
        {"time grid, CEDA first", {kCeda, kYork}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SKARVELIN_DATA_FILE(first, c.inputs[0].file);
        SKARVELIN_DATA_FILE(second, c.inputs[1].file);
        const fs::path paths[2] = {first, second};
        platform::RecordingMessageSink sink;
        platform::ScopedMessageSink scope(sink);
        CodePlot plot;
        plot.load(paths, c.inputs, c.syncLess);
        testsupport::TempDir dir;
        const fs::path out = dir.path() / "code.txt";
        reports::exportPlotData(*plot.engine, out.string());
        ASSERT_FALSE(sink.messages().empty());
        EXPECT_EQ(sink.messages().back().text, reports::kPlotExportDone);
        int samples[2] = {};
        const std::string expected =
            expectedLines(first, c.inputs[0], samples[0]) + expectedLines(second, c.inputs[1], samples[1]);
        EXPECT_GT(samples[0], 500);
        EXPECT_GT(samples[1], 500);
        expectSameLines(lines(testsupport::readAll(out)), lines(expected));
    }
}

}  // namespace
