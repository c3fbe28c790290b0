// The channel show/hide, epoch-range and SUB-ZERO dialogs' rules and what
// the view does with their results, over a headless window.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/view_dialog_forms.h"
#include "platform/message_sink.h"
#include "support/test_data.h"
#include "view_test_util.h"

namespace {

using platform::MessageIcon;
using plot::ChannelShow;
using shell::EpochRangeFields;
using shell::SubZeroRange;
using shelltest::HeadlessView;

// ---- Epoch range ---------------------------------------------------------------

// Apply over 100 rows, the fields starting at START 10 and STOP 40.
TEST(EpochRangeForm, ApplyChecksInOrderAndRefusalsKeepTheFields) {
    constexpr auto kWarn = MessageIcon::Exclamation;
    constexpr auto kPlain = MessageIcon::None;
    struct Case {
        const char* start;
        const char* stop;
        bool accepted;
        const char* message;  // "" none
        const char* caption;
        MessageIcon icon;
        model::u32 startAfter, stopAfter;
    };
    const std::string maxText = "'Stop' epoch value is incorrect. Max allowed value is 100";
    const Case cases[] = {
        {"0", "100", true, "", "", kPlain, 0, 100},
        {"0", "101", false, maxText.c_str(), "Warning", kWarn, 0, 101},
        {"10", "39", false, "Minimal zoming range is 30 epochs", "Warning", kPlain, 10, 39},
        {"10", "40", true, "", "", kPlain, 10, 40},
        {"50", "50", false, "Incorrect start/stop combination", "Warning", kPlain, 50, 50},
        {"0", "0", false, "Incorrect start/stop combination", "Warning", kPlain, 0, 0},
        {"70", "40", false, "Incorrect start/stop combination", "Warning", kPlain, 70, 40},
        {" 20 ", "60", true, "", "", kPlain, 20, 60},
        // A text that is no unsigned integer keeps its field and stops Apply.
        {"abc", "90", false, "Enter a positive integer.\nSTART value \"abc\" is not a number.", "Skarvelin", kWarn, 10,
         40},
        {"20", "-5", false, "Enter a positive integer.\nSTOP value \"-5\" is out of range.", "Skarvelin", kWarn, 20,
         40},
        {"20", "4294967296", false, "Enter a positive integer.\nSTOP value \"4294967296\" is out of range.",
         "Skarvelin", kWarn, 20, 40},
        {"", "60", false, "Enter a positive integer.\nSTART value is empty.", "Skarvelin", kWarn, 10, 40},
        {"12abc", "60", false, "Enter a positive integer.\nSTART value \"12abc\" is not a number.", "Skarvelin", kWarn,
         10, 40},
        {"20.5", "60", false, "Enter a positive integer.\nSTART value \"20.5\" is not a whole number.", "Skarvelin",
         kWarn, 10, 40},
        // Read whole as the numbers they are.
        {"+5", "60", true, "", "", kPlain, 5, 60},
        {"-0", "100", true, "", "", kPlain, 0, 100},
        // A row number is a sign and digits: no exponent, no grouping comma, no ";".
        {"-0", "1e2", false, "Enter a positive integer.\nSTOP value \"1e2\" is not a whole number.", "Skarvelin", kWarn,
         0, 40},
        {"20", "1,000", false, "Enter a positive integer.\nSTOP value \"1,000\" is not a whole number.", "Skarvelin",
         kWarn, 20, 40},
        {"5;0", "60", false, "Enter a positive integer.\nSTART value \"5;0\" is not a number.", "Skarvelin", kWarn, 10,
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.stop);
        platform::RecordingMessageSink sink;
        platform::ScopedMessageSink scoped(sink);
        EpochRangeFields f{.maxStop = 100, .currentFirst = 0, .currentEnd = 100, .start = 10, .stop = 40};
        EXPECT_EQ(shell::applyEpochRange(f, c.start, c.stop), c.accepted);
        EXPECT_EQ(f.start, c.startAfter);
        EXPECT_EQ(f.stop, c.stopAfter);
        const auto messages = sink.messages();
        if (*c.message == '\0') {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].caption, c.caption);
        EXPECT_EQ(messages[0].icon, c.icon);
    }
}

struct LoadedYork : ::testing::Test {
    void SetUp() override {
        const auto path = testsupport::dataFile("rinex-obs/york0440.15o");
        if (!path) GTEST_SKIP() << "test data not found: rinex-obs/york0440.15o";
        ASSERT_TRUE(v.load({path->string()}));
        rows = static_cast<model::u32>(v.workspace.epochIndex.rows().size());
        ASSERT_GT(rows, 700u);
    }
    plot::EpochSelection& zoom() { return v.c().engine().zoom; }
    HeadlessView v;
    model::u32 rows = 0;
};

// The typed rows become the zoom as they stand: STOP is the first row after
// the range, so "Current" then Apply keeps the zoom; Cancel changes nothing.
TEST_F(LoadedYork, EpochRangeBecomesTheZoom) {
    v.host.epochRange = [](EpochRangeFields& f) { return shell::applyEpochRange(f, "10", "40"); };
    v.c().runCommand(shell::CommandId::kEpochRange);
    EXPECT_EQ(zoom().active, 1);
    EXPECT_EQ(zoom().firstRow, 10);
    EXPECT_EQ(zoom().lastRow, 40);

    zoom().firstRow = 250;
    zoom().lastRow = 750;
    std::vector<EpochRangeFields> opened;
    v.host.epochRange = [&](EpochRangeFields& f) {
        opened.push_back(f);
        shell::epochRangeCurrent(f);
        return shell::applyEpochRange(f, std::to_string(f.start), std::to_string(f.stop));
    };
    v.c().runCommand(shell::CommandId::kEpochRange);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].maxStop, rows);
    EXPECT_EQ(opened[0].start, 10u) << "the edits show the previous Apply";
    EXPECT_EQ(opened[0].stop, 40u);
    EXPECT_EQ(zoom().firstRow, 250);
    EXPECT_EQ(zoom().lastRow, 750);

    v.host.epochRange = [](EpochRangeFields& f) {
        shell::applyEpochRange(f, "0", "100");
        return false;  // Cancel
    };
    v.c().runCommand(shell::CommandId::kEpochRange);
    EXPECT_EQ(zoom().firstRow, 250);
    EXPECT_EQ(zoom().lastRow, 750);
}

// ---- Channel show/hide -----------------------------------------------------------

TEST(ChannelSelectionForm, ThreeChannelsFillTheBoxesAndOkSetsTheirFlags) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    SKARVELIN_DATA_FILE(crx, "rinex-obs/york0440.15d");
    HeadlessView v;
    ASSERT_TRUE(v.load({obs.string(), crx.string(), obs.string()}));
    v.c().runCommand(shell::CommandId::kShowHide);
    shell::ChannelSelectionFields& f = v.c().channelSelection();
    EXPECT_TRUE(v.host.channelDialogShown);
    for (std::size_t c = 0; c < 6; ++c) {
        const bool present = c < 3;
        EXPECT_EQ(f.enabled[c], present) << c;
        EXPECT_EQ(f.checked[c], present) << c;
        EXPECT_EQ(f.states[c], present ? ChannelShow::kShown : ChannelShow::kNone) << c;
        EXPECT_EQ(f.texts[c], present ? std::string(v.workspace.job.inputs[c].channelNameText()) : "") << c;
    }
    EXPECT_EQ(f.texts[1], "Channel_2");

    // Box 2 cleared, and a box the project has not ticked: its state stays 0.
    f.checked[1] = false;
    f.checked[4] = true;
    shell::acceptChannelChecks(f);
    v.c().channelVisibility();
    const plot::ChannelFlagSet expected = {ChannelShow::kShown, ChannelShow::kHidden, ChannelShow::kShown};
    EXPECT_EQ(v.c().engine().channelFlags, expected);

    // The next opening shows the hidden channel unticked.
    v.c().runCommand(shell::CommandId::kShowHide);
    EXPECT_FALSE(f.checked[1]);
    EXPECT_EQ(f.states[1], ChannelShow::kHidden);
}

// A state 0 for a channel of the project is not copied; New Project hides the
// dialog and forgets its states.
TEST_F(LoadedYork, ChannelStatesOfAnotherProjectAreNotTaken) {
    v.c().runCommand(shell::CommandId::kShowHide);
    v.c().channelSelection().states[0] = ChannelShow::kNone;
    v.c().channelVisibility();
    EXPECT_EQ(v.c().engine().channelFlags[0], ChannelShow::kShown);

    ASSERT_TRUE(v.host.channelDialogShown);
    v.host.fillForm = [](shell::NewProjectForm&) { return false; };
    v.c().onNewProject();
    EXPECT_FALSE(v.host.channelDialogShown);
    EXPECT_EQ(v.c().channelSelection().states, plot::ChannelFlagSet{});
}

// ---- SUB-ZERO ------------------------------------------------------------------------

// The position type of channel 1's epoch at the row; kNone without one.
model::u8 typeAtRow(HeadlessView& v, std::size_t row) {
    const int e = v.workspace.epochIndex.rows().at(row).epoch[0];
    if (e < 0) return model::PositionType::kNone;
    return v.workspace.channels[0].epochs[static_cast<std::size_t>(e)].positionType;
}

// Haicom HI-305N: rows 10-19 excluded twice keep the type of their first
// exclusion, and "Unfreese ALL" gives every epoch its GGA quality's type back.
TEST(SubZeroTool, HaicomBandTwiceThenUnfreezeAll) {
    SKARVELIN_DATA_FILE(path, "nmea/haicom-305N.log");
    std::vector<model::u8> qualities;  // of the file's GGA sentences, in order
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("$GPGGA,", 0) != 0) continue;
        std::size_t at = 0;
        for (int k = 0; k < 6; ++k) at = line.find(',', at) + 1;
        qualities.push_back(static_cast<model::u8>(std::stoi(line.substr(at))));
    }
    HeadlessView v;
    ASSERT_TRUE(v.load({path.string()}));
    const model::EpochList& epochs = v.workspace.channels[0].epochs;
    // GGA quality 0 (invalid) is NO_SOLUTION, 1 (GPS fix) STAND_ALONE.
    for (model::u8 q : qualities) ASSERT_LE(q, 1);
    ASSERT_GT(v.workspace.epochIndex.rows().size(), 25u);

    const SubZeroRange leftward{19, 10, 0};
    v.c().subZeroRange(leftward);
    v.c().subZeroRange(leftward);
    const std::vector<SubZeroRange>& list = v.c().subZero().ranges;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].firstRow, 10u);
    EXPECT_EQ(list[1].lastRow, 19u);
    int excluded = 0;
    for (std::size_t r = 0; r < 25; ++r) {
        const bool inBand = r >= 10 && r <= 19;
        const bool hasEpoch = v.workspace.epochIndex.rows()[r].epoch[0] >= 0;
        EXPECT_EQ(typeAtRow(v, r) == model::PositionType::kExcluded, inBand && hasEpoch) << r;
        excluded += inBand && hasEpoch ? 1 : 0;
    }
    EXPECT_GE(excluded, 9);

    v.c().subZeroUnfreezeAll();
    EXPECT_TRUE(list.empty());
    // Past the gap epochs that the loader inserted, one epoch per GGA sentence.
    std::vector<model::u8> restored;
    for (const model::EpochRecord& e : epochs)
        if (e.positionType != model::PositionType::kGap) restored.push_back(e.positionType);
    EXPECT_EQ(restored, qualities);
}

// The list holds 255 ranges; older ones go, their epochs staying excluded. A
// range past the index marks the rows the index has.
TEST_F(LoadedYork, ThreeHundredRangesAndOnePastTheIndex) {
    for (model::u32 i = 0; i < 300; ++i) v.c().subZeroRange({2 * i, 2 * i, 0});
    EXPECT_EQ(v.c().subZero().ranges.size(), shell::kMaxSubZeroRanges);
    EXPECT_EQ(v.c().subZero().ranges.back().firstRow, 598u);
    for (std::size_t r = 0; r < 600; ++r) EXPECT_EQ(typeAtRow(v, r) == model::PositionType::kExcluded, r % 2 == 0) << r;

    v.c().subZeroRange({rows - 2, rows + 100, 0});
    v.c().subZeroRange({0xFFFFFFF0u, 0xFFFFFFFFu, 0});
    EXPECT_EQ(typeAtRow(v, rows - 1), model::PositionType::kExcluded);
    EXPECT_EQ(typeAtRow(v, rows - 2), model::PositionType::kExcluded);
    EXPECT_NE(typeAtRow(v, rows - 3), model::PositionType::kExcluded);

    v.c().subZeroUnfreezeAll();
    for (std::size_t r = 0; r < rows; ++r) ASSERT_NE(typeAtRow(v, r), model::PositionType::kExcluded) << r;
}

}  // namespace
