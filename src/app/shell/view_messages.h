#pragma once
// The private messages between the panes, the dialogs, the loading worker
// and the view, as typed calls: each receiver implements one small interface
// whose member functions are its messages. The comment after each call names
// the window message it stands for. User-interface thread only; the loading
// worker posts its calls there (see dispatcher.h).

#include <array>
#include <string>

#include "app/shell/shell_records.h"
#include "model/gnss_ids.h"
#include "plot/plot_records.h"

namespace shell {

// A click on a data type of the Data Tree.
struct TreeSelection {
    i32 dataType = 0;  // a data-type id; 816..853 are statistic pages
};

// A range of the SUB-ZERO tool's list.
struct SubZeroRange {
    u32 firstRow = 0;
    u32 lastRow = 0;  // inclusive, not below firstRow
    u8 mode = 0;      // SubZeroMode
};
namespace SubZeroMode {
inline constexpr u8 kExclude = 0;     // exclude the ranges of the list
inline constexpr u8 kRestoreAll = 1;  // give every excluded epoch its type back
}  // namespace SubZeroMode

// Channel states of the show/hide dialog.
using ChannelStates = plot::ChannelFlagSet;

// What reaches the view.
class ViewMessages {
public:
    virtual ~ViewMessages() = default;
    // The progress dialog has opened: start the loading worker (WM_DECODE_START).
    virtual void startDecoding() = 0;
    // The worker has loaded the project and built its index (WM_DECODE_COMPLETE).
    virtual void decodingComplete() = 0;
    virtual void treeSelection(const TreeSelection& selection) = 0;  // WM_TREE_SELECTION
    // One selection serves every plot area, or each area its own (WM_SELECTION_SCOPE).
    virtual void selectionScope(plot::SelectionScope scope) = 0;
    virtual void satSigSelection(const plot::SatSigSelection& selection) = 0;  // WM_SATSIG_SELECTION
    // The show/hide dialog's channel states are to be applied (WM_CHANNEL_VISIBILITY).
    virtual void channelVisibility() = 0;
    virtual void excludeEpochs(const SubZeroRange& range) = 0;  // WM_EXCLUDE_EPOCHS
    virtual void showSettings() = 0;                            // WM_SHOW_SETTINGS
    // WM_SETTINGS_CHANGED: 1 when the settings were stored, 0 when the save was refused.
    virtual int settingsChanged() = 0;
    virtual void wizardResult() = 0;      // WM_WIZARD_RESULT
    virtual void reckonOrbits() = 0;      // WM_RECKON_ORBITS
    virtual void reckonSaPosition() = 0;  // WM_RECKON_SA_POSITION
    // "Skip && GoNext": stop reading channel `channel` (WM_DECODE_SKIP_CHANNEL).
    virtual void skipChannel(u8 channel) = 0;
};

// What the loading worker tells the progress dialog; a closed dialog, or one
// with no input current, lets a call pass without effect.
class ProgressMessages {
public:
    virtual ~ProgressMessages() = default;
    virtual void onChannelBegin(int input) = 0;     // WM_DECODE_CHANNEL_BEGIN
    virtual void onSourceType(int sourceType) = 0;  // WM_DECODE_SOURCE_TYPE
    virtual void onDecodeError(int status) = 0;     // WM_DECODE_ERROR, a ProcessingStatus
    // A line of its own for the log: what an input or the index left out or
    // found amiss, naming the file or epoch.
    virtual void onNote(const std::string& line) = 0;
    virtual void onChannelEnd() = 0;                // WM_DECODE_CHANNEL_END
    virtual void onAllDone() = 0;                   // WM_DECODE_ALL_DONE
    virtual void onSyncBegin() = 0;                 // WM_DECODE_SYNC_BEGIN
    virtual void onComplete() = 0;                  // WM_DECODE_COMPLETE
};

}  // namespace shell
