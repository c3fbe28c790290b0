#pragma once
// The SAT Tree pane without its widgets: the satellites and signals the
// loaded channels hold as a tree with check marks, four selection slots (one
// per plot area) and the scope that says which slot is edited and sent. The
// widget shows `items()` and reports check toggles and commands; the pane
// talks to the view by synchronous messages.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/shell_records.h"
#include "app/shell/view_messages.h"
#include "model/channel.h"
#include "model/workspace.h"
#include "plot/plot_records.h"

namespace shell {

using plot::SatSigSelection;

enum class SatTreeItemKind : u8 {
    SatRoot = 0,        // "Satellites"
    SatSystemNode = 1,  // a system under "Satellites"
    SigRoot = 3,        // "Signals"
    SigSystemNode = 4,  // a system under "Signals"
    SatelliteLeaf = 5,
    SignalLeaf = 7,
};

inline constexpr int kSelectionSlots = 4;  // one per plot area

// One item of the tree, in insertion order; its index in the list is the
// tree item's data.
struct SatTreeItem {
    i32 parent = -1;  // index of the parent item; -1 for a root
    std::string text;
    SatTreeItemKind kind = SatTreeItemKind::SatRoot;
    u8 number = 0;                                // satellite number of a SatelliteLeaf, signal slot of a SignalLeaf
    u8 system = 0;                                // SatSystemId of system nodes and leaves
    std::array<u8, kSelectionSlots> slotFlags{};  // 1: counts as checked in that slot
    u8 image = 0;                                 // 0 roots, 1 system nodes, 3 leaves (no image list is attached)
    bool bold = false;                            // the two roots
    bool checked = false;                         // the check mark shown
    bool expanded = false;                        // set by Expand/Collapse
};

// Commands of the pane's toolbar, by their resource numbers.
enum class SatTreeCommand : u32 {
    kApply = 143,
    kPrevSatellite = 32779,
    kNextSatellite = 32780,
    kPrevSignal = 32781,
    kNextSignal = 32794,
    kPrevGnss = 32810,
    kNextGnss = 32811,
    kScopeAllPlots = 32812,
    kScopeSelectedPlot = 32813,
    kExpandCollapse = 32819,
};

// Long system names under both roots, by SatSystemId.
inline constexpr std::array<std::string_view, model::kSystemRows> SatTreeSystemNames = {
    "GPS", "GLONASS", "SBAS", "QZSS", "GALILEO", "BEIDOU", "IRNSS", "?"};

// The text of a signal leaf: "[1C]  L1CA"; "???" for the name when the
// system has none for the slot.
std::string signalLeafText(int system, int slot, bool& named);

class SatTreePane {
public:
    // Scope and slots; a rebuild resets them, the collapsed flag excepted.
    struct State {
        u8 scope = 0;        // 0: slot 0 serves all plot areas; 1: each area its own
        u8 currentSlot = 0;  // the active plot area as last reported
        u8 collapsed = 1;    // 1: the next Expand/Collapse expands
        std::array<SatSigSelection, kSelectionSlots> slots{};
        u8 filled = 0;  // a tree has been built; commands are disabled before
    };

    // `workspace` gives the channels and the job's input count; without one
    // the tree holds no satellites.
    explicit SatTreePane(ViewMessages& view, const model::Workspace* workspace = nullptr);

    void setWorkspace(const model::Workspace* workspace) { workspace_ = workspace; }

    // The tree rebuilt around `selection`, the engine's new global selection
    // (null: an empty tree whose commands are enabled).
    void onSatTreeRebuild(const SatSigSelection* selection);
    // The active plot area, 0-3. In scope 1 the marks follow that slot
    // (answers 1); in scope 0 the plot is only recorded (0). An area above 3
    // changes nothing and answers 0.
    int onActivePlot(u8 plot);

    // A check box toggled by mouse or keyboard on item `index`: the new state
    // is the opposite of its mark. An index beyond the list shows "Tree
    // issues" and changes nothing. Nothing is sent. True when it was handled.
    bool onCheckToggled(std::size_t index);

    // Toolbar: each command's rules and action come from its row of
    // SatTreeCommands. runCommand answers false for an id without a row or
    // a disabled command.
    CommandUpdate commandUpdate(SatTreeCommand id) const;
    bool runCommand(SatTreeCommand id);

    void applySelection();
    // Prev SAT / Next SAT: moves the one flagged satellite within its system
    // and sends the slot at once.
    void stepSatellite(bool forward);
    void setScope(u8 scope);
    void expandCollapse();

    const std::vector<SatTreeItem>& items() const { return items_; }
    const State& state() const { return state_; }
    // The slot edited and sent: the current slot in scope 1, else 0.
    std::size_t editedSlot() const { return state_.scope == 1 ? state_.currentSlot : 0; }

    // Bumped when the item list is replaced (rebuild); the widget then
    // creates its items anew, otherwise it refreshes marks and expansion.
    u32 generation() const { return generation_; }

private:
    std::size_t append(SatTreeItem item);
    // Rebuild steps: "Satellites" with its systems and leaves; "Signals"
    // (when any) with its systems and leaves, answering the first leaf or -1;
    // the signal flags of the slots and the marks they give.
    void insertSatellites();
    i32 insertSignals();
    void flagSignals(i32 firstLeaf);
    void rearmCheckBoxes();
    void marksFromSlot(std::size_t slot);
    void copySlotZeroToOthers();
    // The system node of `kind` for `system`, or -1.
    i32 systemNode(SatTreeItemKind kind, u8 system) const;
    bool anyLeafFlagged(SatTreeItemKind leafKind, u8 system, std::size_t slot) const;
    void followLeaves(SatTreeItemKind nodeKind, SatTreeItemKind leafKind, u8 system, std::size_t slot);
    void setLeaves(SatTreeItemKind leafKind, std::optional<u8> system, std::size_t slot, bool on);
    void sendSelection(std::size_t slot);
    std::span<const model::ChannelRecord> loadedChannels() const;

    ViewMessages& view_;
    const model::Workspace* workspace_ = nullptr;
    std::vector<SatTreeItem> items_;
    State state_;
    u32 generation_ = 0;
};

// A toolbar command: its texts, its place, its check-mark rule (null: not
// checkable) and its action (null: shown, never enabled). Every command is
// disabled until a tree has been built.
struct SatTreeCommandRow {
    SatTreeCommand id;
    std::string_view prompt;  // status-bar text
    std::string_view toolTip;
    bool separatorBefore;
    bool (*checked)(const SatTreePane::State&);
    void (*run)(SatTreePane&);
};

// The toolbar in its order.
inline constexpr std::array<SatTreeCommandRow, 10> SatTreeCommands = {{
    {SatTreeCommand::kApply, "Apply SAT && SIG selection", "Apply", false, nullptr,
     [](SatTreePane& p) { p.applySelection(); }},
    {SatTreeCommand::kPrevSatellite, "Go to previous satellite", "Prev SAT", false, nullptr,
     [](SatTreePane& p) { p.stepSatellite(false); }},
    {SatTreeCommand::kNextSatellite, "Go to next satellite", "Next SAT", false, nullptr,
     [](SatTreePane& p) { p.stepSatellite(true); }},
    {SatTreeCommand::kPrevSignal, "Go to previous signal", "Prev SIG", false, nullptr, nullptr},
    {SatTreeCommand::kNextSignal, "Go to next signal", "Next SIG", false, nullptr, nullptr},
    {SatTreeCommand::kPrevGnss, "Go to previous GNSS", "Prev GNSS", false, nullptr, nullptr},
    {SatTreeCommand::kNextGnss, "Go to next GNSS", "Next GNSS", false, nullptr, nullptr},
    {SatTreeCommand::kScopeAllPlots, "SAT/SIG selection affects all plots", "All PLOTs", true,
     [](const SatTreePane::State& s) { return s.scope == 0; }, [](SatTreePane& p) { p.setScope(0); }},
    {SatTreeCommand::kScopeSelectedPlot, "SAT/SIG selection affects only selected plot", "Selected PLOT", false,
     [](const SatTreePane::State& s) { return s.scope == 1; }, [](SatTreePane& p) { p.setScope(1); }},
    {SatTreeCommand::kExpandCollapse, "Expand \\ Collapse All elements", "Expand \\ Collapse", false,
     [](const SatTreePane::State& s) { return s.collapsed == 0; }, [](SatTreePane& p) { p.expandCollapse(); }},
}};

}  // namespace shell
