#pragma once
// The Data Export dialog without its widgets: the export
// kind, the output path and the clock steering of the VHD PP export, kept by
// the view between openings, and the rules of "Browse" and OK.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/file_choice.h"
#include "app/shell/shell_records.h"
#include "reports/data_export.h"

namespace shell {

namespace DataExportKind {
inline constexpr u8 kVhdPp = 0;     // "VHD post-processing"
inline constexpr u8 kPlotData = 1;  // "Current Plot"
}  // namespace DataExportKind

// The steering combo's items; item data = code.
struct SteeringItem {
    u8 code;
    std::string_view text;
};
inline constexpr std::array<SteeringItem, 3> kSteeringItems = {{
    {reports::Steering::kNone, "Steering:: No Steering"},
    {reports::Steering::kFixed, "Steering:: FIXED Clock"},
    {reports::Steering::kStandard, "Steering:: Standard"},
}};

inline constexpr FileDialogRequest kExportOutputDialog{" Select output file...", "*.*", "*.*",
                                                       FileDialogRequest::Mode::OpenOrNew};

struct DataExportFields {
    u8 kind = DataExportKind::kPlotData;
    std::string outputPath;
    u8 steering = reports::Steering::kNone;
};

// The combo is enabled for the VHD PP export only.
inline bool steeringEnabled(const DataExportFields& fields) { return fields.kind == DataExportKind::kVhdPp; }

// "Browse": the path emptied, then the chosen file's path when the dialog
// is confirmed; true then (the window shows it).
bool dataExportBrowse(DataExportFields& fields, FileChooser& files);

// OK with the controls read into the fields and the combo's selected item
// data (none: no item selected). A path of at most one character, an
// existing file the user does not want rewritten, or a VHD PP export
// without a steering item keeps the dialog open (false).
bool dataExportOk(DataExportFields& fields, std::optional<u8> selectedSteering);

}  // namespace shell
