#pragma once
// The general settings in the store: the defaults, loading with its checks,
// saving, and the copies that the channels keep of the block.

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>

#include "app/shell/shell_records.h"
#include "model/project.h"
#include "model/workspace.h"
#include "platform/reg_store.h"

namespace plot {
struct PlotEngine;
}

namespace shell {

// The one key that holds the settings, a value per field.
inline constexpr std::string_view kSettingsKeyPath = "HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings";

inline constexpr std::string_view kSettingsCorruptedText = "Settings in regestry are corrupted!";
inline constexpr std::string_view kSettingsUpdateErrorText = "Error occured while updating record";
inline constexpr std::string_view kSettingsSaveErrorText = "Error occured while saving Settings in the regestry";

// The largest TPS_SKIP text the block holds.
inline constexpr std::size_t kTpsSkipMaxBytes = std::tuple_size_v<decltype(model::GeneralSettings::TPS_SKIP)> - 1;
static_assert(kTpsSkipMaxBytes == 511);

// The numbers typed on the settings page and the ranges it allows them, with
// the alert of a refusal. A stored value outside its range is not taken at
// start either: it is named and the field keeps its default.
struct SettingsRange {
    std::string_view name;  // the field and its stored value
    u32 min;
    u32 max;
    std::string_view alert;
};

inline constexpr std::array<SettingsRange, 4> kSettingsRanges = {{
    {"PLOT_REF_ID", 0, 5, "Allowed reference channel ID is: [0 - 5]"},
    {"MATH_DERIVATIVE_ORDER", 2, 10, "Derivative order allowed range is: [2 - 10]"},
    {"MATH_MA", 1, 10000, "Moving average window size is: [1 - 10000]"},
    {"MP_MOVAVER", 2, 1000, "Allowed Moving Average Window size is: [2 - 1000]"},
}};

// The range of a field; null for one the page does not type.
const SettingsRange* settingsRange(std::string_view name);

// What a change of the settings does to the view: the plot fonts in their
// normal or big sizes, and a redraw of every plot area.
class SettingsView {
public:
    virtual ~SettingsView() = default;
    virtual void createPlotFonts(bool bigFonts) = 0;
    virtual void redrawAllPanels() = 0;
};

// The view's plot engine as the settings see it.
class PlotEngineSettingsView final : public SettingsView {
public:
    explicit PlotEngineSettingsView(plot::PlotEngine& engine) : engine_(engine) {}
    void createPlotFonts(bool bigFonts) override;
    void redrawAllPanels() override;

private:
    plot::PlotEngine& engine_;
};

// Refreshes the channels' copies of the block. While the loading worker runs,
// its converters read those copies, so the refresh waits for the worker's
// end; the view controller reports the worker's start and end.
class ChannelSettingsSync {
public:
    explicit ChannelSettingsSync(model::Workspace& workspace) : workspace_(workspace) {}
    void refresh();
    // false: a refresh held back while the worker ran is done now.
    void setWorkerRunning(bool running);
    bool workerRunning() const { return workerRunning_; }
    bool refreshPending() const { return pending_; }

private:
    model::Workspace& workspace_;
    bool workerRunning_ = false;
    bool pending_ = false;
};

// Where the settings functions act: the block (in the workspace), the store,
// the channel copies and the view (null: no fonts and no redraw).
struct SettingsContext {
    model::Workspace& workspace;
    platform::RegStore& store;
    ChannelSettingsSync& channels;
    SettingsView* view = nullptr;
};

// The store's name of a field of the block (letter case ignored).
bool isSettingName(std::string_view name);

// MP_MOVAVER 900, MATH_MA 50, MATH_DERIVATIVE_ORDER 2; PDB_CHECK, XSIG_CHECK
// and PLOT_REF_ID 0; the other fields as they are.
void setDefaultSettings(model::GeneralSettings& settings);

enum class SettingsLoad : u8 {
    NoKey,  // no store file, a file that cannot be read, or no settings key
    Loaded,
    Corrupted,  // the file lost lines or held bad values (and the message said which)
};

// Reads the store's values over the block in their fixed order, from every
// line of the file that parses: missing values are skipped; a value of
// another type, a switch above 1, a number outside its page's range or a
// TPS_SKIP too long leaves its field alone. The plot fonts follow BIG_FONT_CHECK as soon as it is read. One
// message, "Settings in regestry are corrupted!" first, names the file, the
// lines it lost and the bad values, and where the next save keeps the file;
// a file that cannot be read is named with the reason. Whatever happens,
// the channel copies then equal the block.
SettingsLoad loadSettings(SettingsContext& context);

// The view's start: the defaults, the store's values, USE_CALC_ELAZ_CHECK 2,
// and the channel copies equal to the block. The one message of loading
// also says when the store's folder cannot be written.
SettingsLoad startSettings(SettingsContext& context);

// What the settings page changed: the values it showed when it opened and
// those it returns. A field that differs between them is the page's change;
// the others are not the page's to write.
struct SettingsEdit {
    model::GeneralSettings shown;
    model::GeneralSettings edited;
};

// The settings as stored now: the block with the store's values read over it
// (missing and bad values keep the block's; no message, no fonts). The page
// shows them when it opens.
model::GeneralSettings storedSettings(SettingsContext& context);

// Stores what the page changed (`edit`; null: a change sent without the
// page's values, and nothing is stored): under the store's lock, the values
// the page changed replace their namesakes in the file as it stands, and
// nothing else in it changes, so what another window saved stays. The block
// becomes the settings read there with the page's changes over them. A file
// that did not read whole, or whose value of a changed field was bad, is
// first kept beside. Then the channel copies, the plot fonts and a redraw of
// every plot area. Returns 1; 0 after reporting a failure (its old text,
// then the file and the reason: a store file that cannot be read or
// written, a value that cannot stand in it), when the block holds the
// page's changes and the channels copy them, but the file, fonts and plots
// stay as they were.
int saveSettings(SettingsContext& context, const SettingsEdit* edit);

}  // namespace shell
