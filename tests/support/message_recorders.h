#pragma once
// Recording receivers of the typed window messages: the view's, the progress
// dialog's and the panes'. Each keeps every call by name with its value, in
// order; the view's answers 1 (or a set answer).

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/view_messages.h"
#include "plot/pane_messages.h"
#include "plot/prepare_after_load.h"

namespace testsupport {

// The calls by name (the window messages they stand for).
enum class Msg {
    // to the view
    DecodeStart,
    DecodeComplete,
    TreeSelection,
    SelectionScope,
    SatSigSelection,
    ChannelVisibility,
    ExcludeEpochs,
    ShowSettings,
    SettingsChanged,
    WizardResult,
    ReckonOrbits,
    ReckonSaPosition,
    SkipChannel,
    // to the progress dialog
    ChannelBegin,
    SourceType,
    DecodeError,
    Note,
    ChannelEnd,
    AllDone,
    SyncBegin,
    Complete,
    // to the panes
    DataTreeReset,
    DataTreeFill,
    DataTreeClear,
    SatTreeRebuild,
    ActivePlot,
};

struct Sent {
    Msg id;
    int value = 0;                              // tree selection, scope, channel, input, type, status, area
    plot::SatSigSelection selection{};          // satSigSelection, rebuildSatTree
    shell::SubZeroRange range{};                // excludeEpochs
    const model::DataTypeNode* root = nullptr;  // fillDataTree
};

class MessageLog {
public:
    std::vector<Sent> sent;
    // The values of the calls of one name, in order.
    std::vector<int> values(Msg id) const {
        std::vector<int> out;
        for (const Sent& s : sent)
            if (s.id == id) out.push_back(s.value);
        return out;
    }
    std::vector<Msg> ids() const {
        std::vector<Msg> out;
        for (const Sent& s : sent) out.push_back(s.id);
        return out;
    }
    bool has(Msg id) const {
        return std::any_of(sent.begin(), sent.end(), [id](const Sent& s) { return s.id == id; });
    }

protected:
    int record(Sent s) {
        sent.push_back(s);
        return answer;
    }

public:
    int answer = 1;
};

class RecordingViewMessages : public shell::ViewMessages, public MessageLog {
public:
    void startDecoding() override { record({Msg::DecodeStart}); }
    void decodingComplete() override { record({Msg::DecodeComplete}); }
    void treeSelection(const shell::TreeSelection& s) override { record({Msg::TreeSelection, s.dataType}); }
    void selectionScope(plot::SelectionScope scope) override { record({Msg::SelectionScope, static_cast<int>(scope)}); }
    void satSigSelection(const plot::SatSigSelection& s) override {
        record({.id = Msg::SatSigSelection, .selection = s});
    }
    void channelVisibility() override { record({Msg::ChannelVisibility}); }
    void excludeEpochs(const shell::SubZeroRange& r) override { record({.id = Msg::ExcludeEpochs, .range = r}); }
    void showSettings() override { record({Msg::ShowSettings}); }
    int settingsChanged() override {
        record({Msg::SettingsChanged});
        return 1;
    }
    void wizardResult() override { record({Msg::WizardResult}); }
    void reckonOrbits() override { record({Msg::ReckonOrbits}); }
    void reckonSaPosition() override { record({Msg::ReckonSaPosition}); }
    void skipChannel(model::u8 channel) override { record({Msg::SkipChannel, channel}); }
};

class RecordingProgress : public shell::ProgressMessages, public MessageLog {
public:
    void onChannelBegin(int input) override { record({Msg::ChannelBegin, input}); }
    void onSourceType(int type) override { record({Msg::SourceType, type}); }
    void onDecodeError(int status) override { record({Msg::DecodeError, status}); }
    void onNote(const std::string& line) override {
        notes.push_back(line);
        record({Msg::Note});
    }
    std::vector<std::string> notes;
    void onChannelEnd() override { record({Msg::ChannelEnd}); }
    void onAllDone() override { record({Msg::AllDone}); }
    void onSyncBegin() override { record({Msg::SyncBegin}); }
    void onComplete() override { record({Msg::Complete}); }
};

class RecordingPanes : public plot::PaneMessages, public MessageLog {
public:
    void resetDataTree() override { record({Msg::DataTreeReset}); }
    void fillDataTree(const plot::DataTreeFill& fill) override { record({.id = Msg::DataTreeFill, .root = fill.root}); }
    void clearDataTree() override { record({Msg::DataTreeClear}); }
    void rebuildSatTree(const plot::SatSigSelection& s) override {
        record({.id = Msg::SatTreeRebuild, .selection = s});
    }
    void activePlotChanged(model::u8 area) override { record({Msg::ActivePlot, area}); }
};

}  // namespace testsupport
