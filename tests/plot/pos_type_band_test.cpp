// The band of position types on the recording canvas: hand-built channels
// for the rows, grid, dots and labels, and a real NMEA log.

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/data_type_ids.h"
#include "model/position_type_names.h"
#include "plot/plot_drawers.h"
#include "plot_test_util.h"
#include "support/test_data.h"

using namespace plot;
using model::i32;
using model::u8;
using platform::CanvasCall;
namespace PT = model::PositionType;

namespace {

// An 800 x 600 view with one area: frame from (20, 30), 660 x 520.
constexpr int kLeft = 20;
constexpr int kTop = 30;
constexpr int kWidth = 660;
constexpr int kHeight = 520;
constexpr int kLabelX = kLeft + kWidth + 10;

// Appends a channel with one epoch per position type, one second apart.
void addChannel(plottest::EngineFixture& f, const std::vector<u8>& types, bool hidden = false) {
    const int c = f.ws->job.inputCount++;
    model::ChannelRecord& ch = f.ws->channels[static_cast<std::size_t>(c)];
    ch.intervalMs = 1000;
    for (std::size_t i = 0; i < types.size(); ++i) {
        model::EpochRecord e;
        e.positionType = types[i];
        e.time.msOfDay = static_cast<i32>(1000 * (i + 1));
        EXPECT_TRUE(ch.epochs.push_back(std::move(e)));
    }
    model::setFixedTextTruncated(f.ws->job.inputs[static_cast<std::size_t>(c)].channelName, "ch" + std::to_string(c));
    f.engine->channelFlags[static_cast<std::size_t>(c)] = hidden ? ChannelShow::kHidden : ChannelShow::kShown;
}

void index(plottest::EngineFixture& f) {
    ASSERT_TRUE(f.ws->epochIndex.attachChannels(f.ws->channels, f.ws->job.inputCount));
    ASSERT_EQ(f.ws->epochIndex.buildEpochIndexByPosition(), 0);
}

void drawBand(plottest::EngineFixture& f) {
    installPlotDrawers(*f.engine);
    f.engine->areas[0].dataType = model::DataType::kPositionType;
    f.canvas().clear();
    drawPanel(*f.engine, 0);
}

// Texts written right of the frame (the row names) by their y.
std::map<int, std::string> rowLabels(plottest::EngineFixture& f) {
    std::map<int, std::string> out;
    for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Text))
        if (c.at.x == kLabelX) out[c.at.y] = c.text;
    return out;
}

// Grid lines across the whole frame width.
std::vector<int> horizontalLines(plottest::EngineFixture& f) {
    std::vector<int> out;
    for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Line))
        if (c.box.left == kLeft && c.box.right == kLeft + kWidth && c.box.top == c.box.bottom) out.push_back(c.box.top);
    return out;
}

std::vector<int> dotCentresY(plottest::EngineFixture& f) {
    std::vector<int> out;
    for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Ellipse)) out.push_back(c.box.top + 3);
    return out;
}

// The channel's registered points (y per row) for the cursor read-out.
std::size_t registeredPoints(const plottest::EngineFixture& f, int channel) {
    const PointRegistry& reg = f.engine->areas[0].registry;
    std::size_t n = 0;
    for (i32 i = 0; i < reg.count(); ++i) n += reg.entry(i).y[static_cast<std::size_t>(channel)] != -1 ? 1 : 0;
    return n;
}

std::size_t sampleCount(const plottest::EngineFixture& f, int channel) {
    const auto records = f.engine->areas[0].stats.records(channel);
    return records.empty() ? 0 : records[0].samples.size();
}

}  // namespace

// Rows, grid lines, dots and samples of hand-built channels.
TEST(PosTypeBand, RowsOfThePresentTypes) {
    const int mid = kTop + kHeight / 2;
    const std::vector<int> threeLines = {kTop, mid, kTop + kHeight};
    struct Case {
        const char* name;
        std::vector<u8> shown;
        std::vector<u8> hidden;  // a second, hidden channel when not empty
        std::map<int, std::string> labels;
        std::vector<int> lines;
        std::vector<int> dotsY;
        std::size_t samples;
    };
    const std::vector<Case> cases = {
        {"one type on the middle line",
         {PT::kRtkFixed, PT::kRtkFixed},
         {},
         {{mid - 5, "FIXED"}},
         threeLines,
         {mid, mid},
         2},
        {"no type: gaps, excluded and unnamed codes",
         {PT::kGap, PT::kExcluded, 20, PT::kOther},
         {},
         {},
         threeLines,
         {},
         0},
        {"a hidden channel's type still has its row",
         {PT::kSingle, PT::kSingle},
         {PT::kRtkFloat},
         {{kTop + kHeight - 5, "STAND_ALONE"}, {kTop - 5, "FLOAT"}},
         {kTop, kTop + kHeight},
         {kTop + kHeight, kTop + kHeight},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plottest::EngineFixture f;
        addChannel(f, c.shown);
        if (!c.hidden.empty()) addChannel(f, c.hidden, true);
        index(f);
        drawBand(f);
        EXPECT_EQ(rowLabels(f), c.labels);
        EXPECT_EQ(horizontalLines(f), c.lines);
        EXPECT_EQ(dotCentresY(f), c.dotsY);
        EXPECT_EQ(sampleCount(f, 0), c.samples);
        EXPECT_EQ(registeredPoints(f, 0), c.samples);
        EXPECT_EQ(registeredPoints(f, 1), 0u);
        EXPECT_FALSE(f.engine->events.collectGap);
    }
}

// Gap and excluded epochs go to the engine's lists and draw nothing.
TEST(PosTypeBand, GapAndExcludedRowsAreCollected) {
    plottest::EngineFixture f;
    addChannel(f, {PT::kSingle, PT::kGap, PT::kExcluded, PT::kSingle});
    index(f);
    drawBand(f);
    EXPECT_EQ(f.engine->events.gapRows(), std::vector<model::u32>{1});
    EXPECT_EQ(f.engine->events.excludedRows(), std::vector<model::u32>{2});
    EXPECT_EQ(sampleCount(f, 0), 2u);
}

// A thousand rows over 660 pixels: a dot on the last dot's pixel is not drawn
// again, neighbours at most 5 pixels apart are not joined, and the first
// jump (from the corner the walk starts at) draws no line. Only the one
// FIXED epoch is joined, on both sides.
TEST(PosTypeBand, DotsAndJoiningLines) {
    plottest::EngineFixture f;
    std::vector<u8> types(1000, PT::kSingle);
    types[500] = PT::kRtkFixed;
    addChannel(f, types);
    index(f);
    drawBand(f);
    EXPECT_EQ(f.canvas().callsOf(CanvasCall::Kind::Ellipse).size(),
              661u);  // every pixel column once, and the FIXED dot
    std::vector<platform::Rect> joins;
    for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Line))
        if (c.pen == f.engine->gdi.channelPensB[0]) joins.push_back(c.box);
    const int bottom = kTop + kHeight;
    EXPECT_EQ(joins, (std::vector<platform::Rect>{{kLeft + 329, bottom, kLeft + 330, kTop},
                                                  {kLeft + 330, kTop, kLeft + 330, bottom}}));
    EXPECT_EQ(sampleCount(f, 0), 1000u);
}

// Rows whose epoch number lies past the channel's end hold no epoch: neither
// the gathering nor the drawing reads them.
TEST(PosTypeBand, NullEpochsAreSkippedWhenGatheringAndDrawing) {
    plottest::EngineFixture f;
    addChannel(f, {PT::kSingle, PT::kSingle, PT::kRtkFixed, PT::kRtkFixed});
    index(f);
    model::ChannelRecord& ch = f.ws->channels[0];
    ch.epochs.clear();
    for (int i = 0; i < 2; ++i) {
        model::EpochRecord e;
        e.positionType = PT::kSingle;
        ASSERT_TRUE(ch.epochs.push_back(std::move(e)));
    }
    drawBand(f);
    const int mid = kTop + kHeight / 2;
    EXPECT_EQ(rowLabels(f), (std::map<int, std::string>{{mid - 5, "STAND_ALONE"}}));
    EXPECT_EQ(sampleCount(f, 0), 2u);
    EXPECT_EQ(registeredPoints(f, 0), 2u);
}

// With the zoom on, x and the epoch labels count from the zoom's first row.
TEST(PosTypeBand, ZoomedEpochLabelsCountFromTheZoomStart) {
    plottest::EngineFixture f;
    addChannel(f, std::vector<u8>(100, PT::kSingle));
    index(f);
    f.engine->zoom.active = 1;
    f.engine->zoom.firstRow = 40;
    f.engine->zoom.lastRow = 58;  // 18 rows: labels two rows apart, row 57 the last drawn
    drawBand(f);
    std::vector<std::string> epochLabels;
    for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Text))
        if (c.at.y == kTop + kHeight + 10) epochLabels.push_back(c.text);
    EXPECT_EQ(epochLabels, (std::vector<std::string>{"40", "42", "44", "46", "48", "50", "52", "54", "56"}));
    EXPECT_EQ(sampleCount(f, 0), 18u);
    const std::vector<CanvasCall> dots = f.canvas().callsOf(CanvasCall::Kind::Ellipse);
    ASSERT_FALSE(dots.empty());
    EXPECT_EQ(dots.front().box.left + 3, kLeft);  // row 40 at the frame's left edge
}

// Haicom HI-305N: the GGA qualities 0 and 1 give the rows NO_SOLUTION and
// STAND_ALONE with one sample per GGA epoch of each quality.
TEST(PosTypeBandFiles, HaicomQualitiesGiveTheirRows) {
    SKARVELIN_DATA_FILE(path, "nmea/haicom-305N.log");
    std::map<int, std::size_t> perQuality;  // counted from the file's GGA sentences
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("$GPGGA,", 0) != 0) continue;
        std::stringstream fields(line);
        std::string field;
        for (int k = 0; k <= 6 && std::getline(fields, field, ','); ++k) {}
        ++perQuality[std::stoi(field)];
    }
    ASSERT_EQ(perQuality.size(), 2u);
    plottest::EngineFixture f;
    f.ws->job.inputCount = 1;
    model::setFixedTextTruncated(f.ws->job.inputs[0].path, path.string());
    ASSERT_EQ(decoders::loadInputFile(*f.ws, 0, model::SourceType::kNmea), 0);
    f.engine->channelFlags[0] = ChannelShow::kShown;
    index(f);
    drawBand(f);
    EXPECT_EQ(rowLabels(f),
              (std::map<int, std::string>{{kTop + kHeight - 5, "NO_SOLUTION"}, {kTop - 5, "STAND_ALONE"}}));
    std::map<int, std::size_t> perCode;
    for (const PanelSample& s : f.engine->areas[0].stats.records(0)[0].samples) ++perCode[static_cast<int>(s.value)];
    EXPECT_EQ(perCode, perQuality);
}
