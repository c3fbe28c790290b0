/*
 * Keeps a flat list of tree items, linked by parent index, in step with one satellite and signal
 * selection per slot. A rebuild fills the list from the loaded channels and starts every slot
 * alike. Check toggles then change the selection and the item's slotFlags together for one slot,
 * while checked holds only the mark on display and can be rebuilt from the flags. Toggles stay
 * local until applySelection sends the slot to the view; stepping to another satellite sends it at
 * once.
 */
#include "app/shell/sat_tree_pane.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "model/sat_catalog.h"
#include "model/signal_catalog.h"
#include "platform/message_sink.h"

namespace shell {

namespace {

using Kind = SatTreeItemKind;

constexpr std::size_t kLabelBufferSize = 64;

// Fields not passed here keep their SatTreeItem defaults; callers set bold and slotFlags
// afterwards. The roots carry system 0 like any item of that system, so a search must compare the
// kind as well.
SatTreeItem makeItem(i32 parent, std::string text, Kind kind, u8 system, u8 number, u8 image) {
    SatTreeItem item;
    item.parent = parent;
    item.text = std::move(text);
    item.kind = kind;
    item.system = system;
    item.number = number;
    item.image = image;
    return item;
}

}  // namespace

std::string signalLeafText(int system, int slot, bool& named) {
    std::string name;
    named = model::signalName(system, slot, name);
    if (!named) name = "???";
    std::string text = "[";
    text += model::signalCode(slot);
    text += "]  ";
    text += name;
    return text;
}

// The workspace is kept as a pointer and read again at each rebuild, so it must outlive the pane.
// It may be null.
SatTreePane::SatTreePane(ViewMessages& view, const model::Workspace* workspace) : view_(view), workspace_(workspace) {}

// The count is capped at the size of the channel array: an inputCount of 3 gives the first three
// records, and one beyond the array gives the whole array. Without a workspace the span is empty,
// so no item is found present.
std::span<const model::ChannelRecord> SatTreePane::loadedChannels() const {
    if (!workspace_) return {};
    const std::size_t n = std::min<std::size_t>(workspace_->job.inputCount, workspace_->channels.size());
    return std::span<const model::ChannelRecord>(workspace_->channels.data(), n);
}

// Returns an index rather than a reference because a later push_back may move the items. Children
// store it as their parent, and it holds until the next rebuild clears the list.
std::size_t SatTreePane::append(SatTreeItem item) {
    items_.push_back(std::move(item));
    return items_.size() - 1;
}

void SatTreePane::onSatTreeRebuild(const SatSigSelection* selection) {
    // Clear; the collapsed flag outlives the tree.
    items_.clear();
    // Advances on every rebuild, even one without a selection, since indexes into the former list
    // no longer fit.
    ++generation_;
    state_ = State{.collapsed = state_.collapsed};
    // Set before the null check, so commands are available even when the tree stays empty.
    state_.filled = 1;
    if (!selection) return;
    // Must come before the inserts, because each satellite leaf copies its flags from the slots as
    // it is made.
    state_.slots.fill(*selection);

    insertSatellites();
    const i32 firstSignalLeaf = insertSignals();
    flagSignals(firstSignalLeaf);
    rearmCheckBoxes();
    // A satellite system node is flagged in a slot as soon as one of its leaves is. The signal
    // nodes already had this from flagSignals.
    for (const SatTreeItem& item : items_) {
        if (item.kind != Kind::SatelliteLeaf) continue;
        const i32 node = systemNode(Kind::SatSystemNode, item.system);
        if (node < 0) continue;
        for (std::size_t k = 0; k < kSelectionSlots; ++k)
            if (item.slotFlags[k]) items_[static_cast<std::size_t>(node)].slotFlags[k] = 1;
    }
    // Runs last because it also turns the flags of slot 0 into the visible marks.
    copySlotZeroToOthers();
}

// The "Satellites" root is added even when no channel has a satellite, but a system node only when
// it will have at least one leaf. Leaves follow their node directly in ascending number, an order
// stepSatellite depends on.
void SatTreePane::insertSatellites() {
    const auto channels = loadedChannels();
    auto inAnyChannel = [&](int system, int sat) {
        return std::any_of(channels.begin(), channels.end(),
                           [&](const model::ChannelRecord& c) { return c.satPresent(system, sat); });
    };
    const auto root = static_cast<i32>(append(makeItem(-1, "Satellites", Kind::SatRoot, 0, 0, 0)));
    items_.back().bold = true;
    for (int system = 0; system < model::kSystemRows; ++system) {
        bool present = false;
        for (int sat = 0; sat < model::kSatNumberRows && !present; ++sat) present = inAnyChannel(system, sat);
        if (!present) continue;
        const auto sys = static_cast<u8>(system);
        const auto node = static_cast<i32>(
            append(makeItem(root, std::string(SatTreeSystemNames[sys]), Kind::SatSystemNode, sys, 0, 1)));
        for (int sat = 0; sat < model::kSatNumberRows; ++sat) {
            if (!inAnyChannel(system, sat)) continue;
            std::array<char, kLabelBufferSize> label{};
            model::satelliteLabel(system, sat, label);
            SatTreeItem leaf = makeItem(node, label.data(), Kind::SatelliteLeaf, sys, static_cast<u8>(sat), 3);
            for (std::size_t k = 0; k < kSelectionSlots; ++k)
                leaf.slotFlags[k] = state_.slots[k].satSelected(system, sat);
            append(std::move(leaf));
        }
    }
}

// Presence is gathered first so that nothing, not even the root, is added when no channel has a
// signal; the result is then -1. Otherwise it is the index of the first signal leaf, for
// flagSignals.
i32 SatTreePane::insertSignals() {
    const auto channels = loadedChannels();
    std::array<std::array<bool, model::kSlotRows>, model::kSystemRows> present{};
    bool any = false;
    for (int system = 0; system < model::kSystemRows; ++system)
        for (int slot = 0; slot < model::kSlotRows; ++slot) {
            const bool p = std::any_of(channels.begin(), channels.end(),
                                       [&](const model::ChannelRecord& c) { return c.signalPresent(system, slot); });
            present[static_cast<std::size_t>(system)][static_cast<std::size_t>(slot)] = p;
            any = any || p;
        }
    if (!any) return -1;

    i32 firstLeaf = -1;
    const auto root = static_cast<i32>(append(makeItem(-1, "Signals", Kind::SigRoot, 0, 0, 0)));
    items_.back().bold = true;
    for (int system = 0; system < model::kSystemRows; ++system) {
        const auto& slots = present[static_cast<std::size_t>(system)];
        if (std::none_of(slots.begin(), slots.end(), [](bool p) { return p; })) continue;
        const auto sys = static_cast<u8>(system);
        const auto node = static_cast<i32>(
            append(makeItem(root, std::string(SatTreeSystemNames[sys]), Kind::SigSystemNode, sys, 0, 1)));
        for (int slot = 0; slot < model::kSlotRows; ++slot) {
            if (!slots[static_cast<std::size_t>(slot)]) continue;
            bool named = true;
            std::string text = signalLeafText(system, slot, named);
            // A missing name is only reported; the leaf is added all the same.
            if (!named) {
                char message[64];
                std::snprintf(message, sizeof message, "Unknown SIG GNSS TXT\nGNSS = %d; SIG = %d", system, slot);
                platform::showMessage(message, "", platform::MessageIcon::Stop);
            }
            const auto leaf = static_cast<i32>(
                append(makeItem(node, std::move(text), Kind::SignalLeaf, sys, static_cast<u8>(slot), 3)));
            if (firstLeaf < 0) firstLeaf = leaf;
        }
    }
    return firstLeaf;
}

void SatTreePane::flagSignals(i32 firstLeaf) {
    // The first signal is selected in every slot; every signal flagged in a
    // slot is checked there, whatever system it belongs to, and its system
    // node follows, so that the marks show what Apply sends.
    if (firstLeaf >= 0) {
        const SatTreeItem& first = items_[static_cast<std::size_t>(firstLeaf)];
        for (SatSigSelection& slot : state_.slots) slot.setSignal(first.system, first.number);
    }
    for (SatTreeItem& item : items_) {
        if (item.kind != Kind::SignalLeaf) continue;
        for (std::size_t k = 0; k < kSelectionSlots; ++k)
            item.slotFlags[k] = state_.slots[k].signalSelected(item.system, item.number);
    }
    // A second pass, because a node's flag is read from leaves that must all have theirs by now.
    for (SatTreeItem& item : items_) {
        if (item.kind != Kind::SigSystemNode) continue;
        for (std::size_t k = 0; k < kSelectionSlots; ++k)
            item.slotFlags[k] = anyLeafFlagged(Kind::SignalLeaf, item.system, k);
    }
}

// The slot is remembered in any scope, but only scope 1 shows its marks and returns 1. A plot
// outside the slots changes nothing.
int SatTreePane::onActivePlot(u8 plot) {
    if (plot >= kSelectionSlots) return 0;
    state_.currentSlot = plot;
    if (state_.scope != 1) return 0;
    rearmCheckBoxes();
    marksFromSlot(plot);
    return 1;
}

// The new state is the opposite of the mark on display, not of the slot's flag, so the marks must
// show the edited slot when this is called. The reference to the clicked item stays valid because
// no case adds items.
bool SatTreePane::onCheckToggled(std::size_t index) {
    if (index >= items_.size()) {
        platform::showMessage("Tree issues", "", platform::MessageIcon::Stop);
        return false;
    }
    const std::size_t s = editedSlot();
    SatSigSelection& selection = state_.slots[s];
    SatTreeItem& clicked = items_[index];
    const bool on = !clicked.checked;
    const u8 flag = on ? 1 : 0;
    switch (clicked.kind) {
        case Kind::SatelliteLeaf:
            selection.setSat(clicked.system, clicked.number, on);
            clicked.slotFlags[s] = flag;
            // Called after the leaf's flag is written, since the node is worked out from the
            // flags. With two leaves flagged, clearing one keeps the node checked; clearing the
            // second unchecks it.
            followLeaves(Kind::SatSystemNode, Kind::SatelliteLeaf, clicked.system, s);
            break;
        case Kind::SignalLeaf:
            selection.setSignal(clicked.system, clicked.number, on);
            clicked.slotFlags[s] = flag;
            followLeaves(Kind::SigSystemNode, Kind::SignalLeaf, clicked.system, s);
            break;
        case Kind::SatSystemNode:
        case Kind::SigSystemNode:
            setLeaves(clicked.kind == Kind::SatSystemNode ? Kind::SatelliteLeaf : Kind::SignalLeaf, clicked.system, s,
                      on);
            clicked.slotFlags[s] = flag;
            break;
        case Kind::SatRoot:
            clicked.slotFlags[s] = flag;
            setLeaves(Kind::SatelliteLeaf, std::nullopt, s, on);
            for (SatTreeItem& item : items_) {
                if (item.kind != Kind::SatSystemNode) continue;
                item.slotFlags[s] = flag;
                item.checked = on;
            }
            break;
        // Only the root's own mark changes; the signals and their flags stay as they are.
        case Kind::SigRoot: break;
    }
    clicked.checked = on;  // the box's own toggle
    return true;
}

// A system node shows whether any of its leaves is flagged in the slot.
void SatTreePane::followLeaves(SatTreeItemKind nodeKind, SatTreeItemKind leafKind, u8 system, std::size_t slot) {
    const i32 node = systemNode(nodeKind, system);
    if (node < 0) return;
    SatTreeItem& n = items_[static_cast<std::size_t>(node)];
    n.slotFlags[slot] = anyLeafFlagged(leafKind, system, slot);
    n.checked = n.slotFlags[slot] != 0;
}

// The leaves of a kind, of one system or of all, on or off in the slot.
void SatTreePane::setLeaves(SatTreeItemKind leafKind, std::optional<u8> system, std::size_t slot, bool on) {
    // An empty system means the leaves of every system. Selection, flag and mark change together,
    // or the tree would show something other than what is sent.
    SatSigSelection& selection = state_.slots[slot];
    for (SatTreeItem& item : items_) {
        if (item.kind != leafKind || (system && item.system != *system)) continue;
        if (leafKind == Kind::SatelliteLeaf) selection.setSat(item.system, item.number, on);
        else selection.setSignal(item.system, item.number, on);
        item.slotFlags[slot] = on ? 1 : 0;
        item.checked = on;
    }
}

namespace {
const SatTreeCommandRow* commandRow(SatTreeCommand id) {
    const auto row = std::ranges::find(SatTreeCommands, id, &SatTreeCommandRow::id);
    return row == SatTreeCommands.end() ? nullptr : &*row;
}
}  // namespace

CommandUpdate SatTreePane::commandUpdate(SatTreeCommand id) const {
    CommandUpdate u;
    const SatTreeCommandRow* row = commandRow(id);
    // An id without a table row, or a tree never rebuilt, gets a default CommandUpdate. A row
    // without a run function is disabled but can still show as checked.
    if (!row || !state_.filled) return u;
    u.enabled = row->run != nullptr;
    u.checked = row->checked && row->checked(state_);
    return u;
}

bool SatTreePane::runCommand(SatTreeCommand id) {
    // This check also guards the dereferences below: a missing row must come back as not enabled,
    // so CommandUpdate has to default to disabled.
    if (!commandUpdate(id).enabled) return false;
    commandRow(id)->run(*this);
    return true;
}

void SatTreePane::applySelection() { sendSelection(editedSlot()); }

// Moves from the first flagged satellite in list order to its neighbour within the same system,
// wrapping at the ends. Other flagged satellites, also those of other systems, are dropped,
// leaving one. With none flagged, nothing is changed or sent.
void SatTreePane::stepSatellite(bool forward) {
    const std::size_t s = editedSlot();
    const auto from = std::find_if(items_.begin(), items_.end(), [s](const SatTreeItem& i) {
        return i.kind == Kind::SatelliteLeaf && i.slotFlags[s] != 0;
    });
    if (from == items_.end()) return;
    const auto i = static_cast<std::size_t>(from - items_.begin());
    const u8 system = from->system;

    rearmCheckBoxes();
    // Only the satellite half of the slot is reset; its signals go out again with the new
    // satellite.
    state_.slots[s].satellites = {};
    for (SatTreeItem& item : items_) {
        if (item.kind == Kind::SatelliteLeaf || item.kind == Kind::SatSystemNode) item.slotFlags[s] = 0;
        item.checked = false;
    }

    // The leaves of one system stand together in satellite-number order.
    auto leafOfSystem = [&](std::size_t k) {
        return k < items_.size() && items_[k].kind == Kind::SatelliteLeaf && items_[k].system == system;
    };
    // The run ends below at the system's own node and above at the next item of another kind or
    // the end of the list.
    std::size_t first = i;
    while (first > 0 && leafOfSystem(first - 1)) --first;
    std::size_t last = i;
    while (leafOfSystem(last + 1)) ++last;
    std::size_t target = 0;
    // With leaves at 4, 5 and 6, forward from 5 gives 6 and from 6 gives 4; backward from 4 gives
    // 6. A lone leaf gives itself.
    if (forward) target = i < last ? i + 1 : first;
    else target = i > first ? i - 1 : last;

    SatTreeItem& t = items_[target];
    t.slotFlags[s] = 1;
    rearmCheckBoxes();
    t.checked = true;
    // All marks were cleared above, so those on the signal side are restored from their flags,
    // which were left alone.
    for (SatTreeItem& item : items_) {
        const bool signalSide =
            item.kind == Kind::SigRoot || item.kind == Kind::SigSystemNode || item.kind == Kind::SignalLeaf;
        if (signalSide && item.slotFlags[s]) item.checked = true;
    }
    const i32 node = systemNode(Kind::SatSystemNode, system);
    if (node >= 0) {
        items_[static_cast<std::size_t>(node)].slotFlags[s] = 1;
        items_[static_cast<std::size_t>(node)].checked = true;
    }
    state_.slots[s].setSat(t.system, t.number);
    sendSelection(s);
}

// Each call overwrites the other slots with slot 0, so differences between them are lost whichever
// scope is set. Any value but 1 is reported as global. The selection itself is not sent here.
void SatTreePane::setScope(u8 scope) {
    state_.scope = scope;
    copySlotZeroToOthers();
    view_.selectionScope(state_.scope == 1 ? plot::SelectionScope::kPerArea : plot::SelectionScope::kGlobal);
}

void SatTreePane::expandCollapse() {
    state_.collapsed = state_.collapsed ? 0 : 1;
    for (SatTreeItem& item : items_) item.expanded = state_.collapsed == 0;
}

// Clears the marks alone; flags and selections remain, so marksFromSlot can bring the marks back.
void SatTreePane::rearmCheckBoxes() {
    for (SatTreeItem& item : items_) item.checked = false;
}

void SatTreePane::marksFromSlot(std::size_t slot) {
    for (SatTreeItem& item : items_) item.checked = item.slotFlags[slot] != 0;
}

// Flags and selections are copied together so that they keep agreeing in every slot. The marks
// then show slot 0, which all slots now equal.
void SatTreePane::copySlotZeroToOthers() {
    for (SatTreeItem& item : items_) {
        std::fill(item.slotFlags.begin() + 1, item.slotFlags.end(), item.slotFlags[0]);
        item.checked = item.slotFlags[0] != 0;
    }
    std::fill(state_.slots.begin() + 1, state_.slots.end(), state_.slots[0]);
}

// Returns -1 when the system has no node of that kind, so callers must test before indexing.
i32 SatTreePane::systemNode(SatTreeItemKind kind, u8 system) const {
    for (std::size_t k = 0; k < items_.size(); ++k)
        if (items_[k].kind == kind && items_[k].system == system) return static_cast<i32>(k);
    return -1;
}

bool SatTreePane::anyLeafFlagged(SatTreeItemKind leafKind, u8 system, std::size_t slot) const {
    return std::any_of(items_.begin(), items_.end(), [&](const SatTreeItem& i) {
        return i.kind == leafKind && i.system == system && i.slotFlags[slot] != 0;
    });
}

void SatTreePane::sendSelection(std::size_t slot) { view_.satSigSelection(state_.slots[slot]); }

}  // namespace shell
