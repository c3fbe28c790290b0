#pragma once
// The heading of a plot area: the label of its data type and the suffix of
// the series maths applied to it.

#include <string>

#include "model/project.h"
#include "plot/plot_records.h"

namespace plot {

// How a series relates to the reference coordinates and what it counts, from
// the flag byte of the data type's catalogue row (all false without a row).
struct DataTypeLabelFlags {
    bool fromReference = false;      // 0x08: offsets and accuracies against the reference coordinates
    bool latLon = false;             // 0x04: latitude and longitude
    bool counted = false;            // 0x01: counts, message fields, MSM header fields
    bool countedOrHeight = false;    // 0x02: as 0x01, and alone on the 1006 antenna height
    bool signalMeasurement = false;  // 0x20: SNR, code, phase, Doppler and their combinations
    bool sp3Clock = false;           // 0x10: SP3 clock

    bool operator==(const DataTypeLabelFlags&) const = default;
};

// Writes the label of the id into `label` (UTF-8) and returns its flags: the
// catalogue's long label when the id has a row; else the labels whose unit
// the settings choose (clock offset 165 and 167-173, satellite clock 190 and
// 191, Code - Phase 219, Phase - Phase 221) and the RTCM 3 MSM header fields;
// any other id leaves `label` as it was.
DataTypeLabelFlags dataTypeLabel(i32 id, std::string& label, const model::GeneralSettings& settings);

// Appends the suffix of the first series-maths switch that is on, in the
// order derivative, N-th derivative, mean, first value, delta plot,
// smoothing, outlier removal ("   dx/dt", "   -MEAN"...). Null options
// append nothing.
void seriesSuffix(std::string& label, const PanelMathOptions* options);

}  // namespace plot
