// The SAT Tree over real observation files: the GPS leaves are the PRNs of
// the file's epoch lines, and a project whose first channel starts with
// GLONASS and Galileo while GPS comes second shows every signal it sends.

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/sat_tree_pane.h"
#include "decoders/input_loader.h"
#include "model/fixed_text.h"
#include "pane_test_util.h"
#include "support/test_data.h"

namespace shell {
namespace {

using Kind = SatTreeItemKind;
using panetest::RecordingView;

std::unique_ptr<model::Workspace> loadProject(const std::vector<std::filesystem::path>& files, bool syncLess) {
    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = static_cast<u8>(files.size());
    ws->job.syncLess = syncLess ? 1 : 0;
    for (std::size_t c = 0; c < files.size(); ++c) {
        model::setFixedTextTruncated(ws->job.inputs[c].path, files[c].string());
        EXPECT_EQ(decoders::loadInputFile(*ws, static_cast<int>(c), model::SourceType::kRinex), 0) << files[c];
    }
    return ws;
}

// The GPS PRNs of the epoch lines of a RINEX 2 observation file, read from
// its text: each epoch line lists its satellites in columns 33-68 (twelve per
// line, continued on following lines), followed by the observation lines.
std::set<int> gpsPrnsOfEpochLines(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int types = 0;
    while (std::getline(in, line)) {
        if (line.find("# / TYPES OF OBSERV") != std::string::npos && types == 0) types = std::stoi(line.substr(0, 6));
        if (line.find("END OF HEADER") != std::string::npos) break;
    }
    const int linesPerSat = (types + 4) / 5;
    std::set<int> prns;
    while (std::getline(in, line)) {
        if (line.size() < 32) continue;
        const char flag = line[28];
        const int count = std::stoi(line.substr(29, 3));
        if (flag >= '2' && flag <= '5') {  // event: header lines follow
            for (int k = 0; k < count && std::getline(in, line);) ++k;
            continue;
        }
        for (int s = 0; s < count; ++s) {
            if (s > 0 && s % 12 == 0) std::getline(in, line);
            const std::size_t at = 32 + static_cast<std::size_t>(s % 12) * 3;
            const std::string sat = line.substr(at, 3);
            if (sat[0] == 'G' || sat[0] == ' ') prns.insert(std::stoi(sat.substr(1)));
        }
        for (int k = 0; k < count * linesPerSat && std::getline(in, line);) ++k;
    }
    return prns;
}

TEST(SatTreeRealData, GpsLeavesAreThePrnsOfTheEpochLines) {
    SKARVELIN_DATA_FILE(york, "rinex-obs/york0440.15o");
    const std::set<int> expected = gpsPrnsOfEpochLines(testsupport::readAll(york));
    ASSERT_GT(expected.size(), 20u);

    auto ws = loadProject({york}, true);
    RecordingView view;
    SatTreePane pane(view, ws.get());
    const SatSigSelection incoming = panetest::defaultSelection(*ws);
    pane.onSatTreeRebuild(&incoming);

    std::set<int> leaves;
    std::vector<std::string> systems;
    for (const SatTreeItem& i : pane.items()) {
        if (i.kind == Kind::SatelliteLeaf && i.system == model::kSysGps) {
            EXPECT_TRUE(leaves.insert(i.number).second);
        }
        if (i.kind == Kind::SatSystemNode) systems.push_back(i.text);
    }
    EXPECT_EQ(leaves, expected);
    EXPECT_EQ(systems, std::vector<std::string>{"GPS"});
}

TEST(SatTreeRealData, SignalsOfALaterSystemAreCheckedAsSent) {
    SKARVELIN_DATA_FILE(ceda, "rinex-obs/CEDA00USA_R_20182100000_23H_15S_MO.rnx");
    SKARVELIN_DATA_FILE(york, "rinex-obs/york0440.15o");
    auto ws = loadProject({ceda, york}, true);
    RecordingView view;
    SatTreePane pane(view, ws.get());
    const SatSigSelection incoming = panetest::defaultSelection(*ws);
    pane.onSatTreeRebuild(&incoming);

    // The default picks a GLONASS satellite and signal of channel 0; GPS,
    // from channel 1, lists its signals first.
    const SatTreeItem* firstSignal = nullptr;
    for (const SatTreeItem& i : pane.items())
        if (i.kind == Kind::SignalLeaf) {
            firstSignal = &i;
            break;
        }
    ASSERT_NE(firstSignal, nullptr);
    EXPECT_EQ(firstSignal->system, model::kSysGps);
    EXPECT_FALSE(incoming.signalSelected(firstSignal->system, firstSignal->number));

    int checkedSignals = 0;
    for (const SatTreeItem& i : pane.items()) {
        if (i.kind == Kind::SignalLeaf) {
            const bool sent = pane.state().slots[0].signalSelected(i.system, i.number);
            EXPECT_EQ(i.checked, sent) << i.text;
            const bool first = i.number == firstSignal->number && i.system == firstSignal->system;
            EXPECT_EQ(i.checked, first || incoming.signalSelected(i.system, i.number)) << i.text;
            checkedSignals += i.checked;
        }
        if (i.kind == Kind::SatelliteLeaf) {
            EXPECT_EQ(i.checked, incoming.satSelected(i.system, i.number)) << i.text;
        }
    }
    EXPECT_EQ(checkedSignals, 2);
    for (const SatTreeItem& i : pane.items()) {
        if (i.kind != Kind::SigSystemNode) continue;
        const bool hasChecked = std::any_of(pane.items().begin(), pane.items().end(), [&](const SatTreeItem& leaf) {
            return leaf.kind == Kind::SignalLeaf && leaf.system == i.system && leaf.checked;
        });
        EXPECT_EQ(i.checked, hasChecked) << i.text;
    }

    pane.runCommand(SatTreeCommand::kApply);
    ASSERT_EQ(view.sent.size(), 1u);
    EXPECT_EQ(view.sent[0].selection, pane.state().slots[0]);
}

}  // namespace
}  // namespace shell
