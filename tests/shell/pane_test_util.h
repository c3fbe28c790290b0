#pragma once
// A view that keeps a copy of every call the panes make, and channel
// fixtures built from presence lists.

#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "model/workspace.h"
#include "plot/plot_records.h"
#include "support/message_recorders.h"

namespace panetest {

using testsupport::Msg;
// The view the panes talk to: every call kept, answered 1.
using RecordingView = testsupport::RecordingViewMessages;

// A satellite {system, number} or a signal {system, slot}.
using Pair = std::pair<int, int>;

struct ChannelFixture {
    std::vector<Pair> satellites;
    std::vector<Pair> signalSlots;
};

inline std::unique_ptr<model::Workspace> workspaceOf(const std::vector<ChannelFixture>& channels) {
    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = static_cast<model::u8>(channels.size());
    for (std::size_t c = 0; c < channels.size(); ++c) {
        for (auto [system, sat] : channels[c].satellites) ws->channels[c].setSatPresent(system, sat);
        for (auto [system, slot] : channels[c].signalSlots) ws->channels[c].setSignalPresent(system, slot);
    }
    return ws;
}

// The engine's default selection: the first satellite of the channels in
// order (systems 0-7, numbers 0-254) and the lowest signal slot of its
// system in that channel.
inline plot::SatSigSelection defaultSelection(const model::Workspace& ws) {
    plot::SatSigSelection selection;
    for (int c = 0; c < ws.job.inputCount; ++c)
        for (int system = 0; system < model::kSystemRows; ++system)
            for (int sat = 0; sat < model::kSatNumberRows; ++sat) {
                if (!ws.channels[static_cast<std::size_t>(c)].satPresent(system, sat)) continue;
                selection.setSat(system, sat);
                for (int slot = 0; slot < model::kSlotRows; ++slot)
                    if (ws.channels[static_cast<std::size_t>(c)].signalPresent(system, slot)) {
                        selection.setSignal(system, slot);
                        break;
                    }
                return selection;
            }
    return selection;
}

}  // namespace panetest
