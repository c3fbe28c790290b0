#pragma once
// The two text exports of the Data Export command: the values that the
// active plot area last drew, one "ms of day,value" line each, and the VHD
// PP export of raw measurement differences between two receivers, epoch by
// epoch and signal by signal, for an outside post-processing tool. Both run
// on the user-interface thread and tell the outcome in message boxes (a
// failure with the file and the system's reason). The file is written beside
// its name and renamed over it, so a failed export keeps an older one whole.
// Lines end with CR LF; numbers never follow the process locale.

#include <string>
#include <string_view>

#include "model/gnss_ids.h"

namespace plot {
struct PlotEngine;
}

namespace reports {

// Treatments of the receiver clocks in the VHD PP export.
namespace Steering {
inline constexpr model::u8 kNone = 0;      // raw code and phase
inline constexpr model::u8 kFixed = 1;     // each receiver's first clock offset, held
inline constexpr model::u8 kStandard = 2;  // each epoch's own clock offset and drift
}  // namespace Steering

inline constexpr std::string_view kExportOpenError = "ERROR! Can't open/create output file for writing.";
inline constexpr std::string_view kPlotExportDone = "Data Export Completed";
inline constexpr std::string_view kVhdExportDone = "VHD Export Completed";

// The samples of the active plot area's records, channel by channel (hidden
// channels skipped), record by record, in sample order; samples whose row
// is no row of the epoch index (removed by the series maths) are left out.
void exportPlotData(const plot::PlotEngine& engine, const std::string& path);

// The VHD PP export of the first two channels over the zoom range (all rows
// while the zoom is off), the satellites and signals of the global
// selection, with the steering code's treatment of the clocks.
void exportVhdPp(const plot::PlotEngine& engine, const std::string& path, model::u8 steering);

// VHD PP system code of a satellite system: 0 GPS, 1 GLONASS, 2 SBAS,
// 3 Galileo, 4 BeiDou; -1 for the systems that are not exported.
int vhdSystemCode(model::SatSystemId system);

}  // namespace reports
