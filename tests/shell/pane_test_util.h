#pragma once
// A view that keeps a copy of every message the panes send it, and
// channel fixtures built from presence lists.

#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "model/workspace.h"
#include "platform/view_host.h"
#include "plot/plot_records.h"

namespace panetest {

using platform::ViewMessage;

class RecordingView : public platform::MessageTarget {
public:
    struct Sent {
        ViewMessage id;
        plot::SatSigSelection selection{};  // WM_SATSIG_SELECTION
        int value = 0;                      // WM_TREE_SELECTION (int), WM_SELECTION_SCOPE (byte)
    };

    std::intptr_t send(ViewMessage id, const void* data) override {
        Sent s{id};
        if (!data) return 0;
        if (id == ViewMessage::WM_SATSIG_SELECTION) s.selection = *static_cast<const plot::SatSigSelection*>(data);
        if (id == ViewMessage::WM_TREE_SELECTION) s.value = *static_cast<const int*>(data);
        if (id == ViewMessage::WM_SELECTION_SCOPE) s.value = *static_cast<const model::u8*>(data);
        sent.push_back(s);
        return 1;
    }

    std::vector<int> values(ViewMessage id) const {
        std::vector<int> out;
        for (const Sent& s : sent)
            if (s.id == id) out.push_back(s.value);
        return out;
    }

    std::vector<Sent> sent;
};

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
