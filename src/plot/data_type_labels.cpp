#include "plot/data_type_labels.h"

#include <array>
#include <string_view>

#include "model/data_type_catalog.h"
#include "model/data_type_ids.h"
#include "model/signal_catalog.h"

namespace plot {

namespace DT = model::DataType;

namespace {

// Bits of the catalogue row's flag byte.
namespace LabelBit {
inline constexpr i32 kCounted = 0x01;
inline constexpr i32 kCountedOrHeight = 0x02;
inline constexpr i32 kLatLon = 0x04;
inline constexpr i32 kFromReference = 0x08;
inline constexpr i32 kSp3Clock = 0x10;
inline constexpr i32 kSignalMeasurement = 0x20;
}  // namespace LabelBit

DataTypeLabelFlags flagsOf(i32 bits) {
    DataTypeLabelFlags f;
    f.fromReference = (bits & LabelBit::kFromReference) != 0;
    f.latLon = (bits & LabelBit::kLatLon) != 0;
    f.counted = (bits & LabelBit::kCounted) != 0;
    f.countedOrHeight = (bits & LabelBit::kCountedOrHeight) != 0;
    f.signalMeasurement = (bits & LabelBit::kSignalMeasurement) != 0;
    f.sp3Clock = (bits & LabelBit::kSp3Clock) != 0;
    return f;
}

// RTCM 3 MSM header fields: one family per system, 13 ids apart, the first
// eleven of each labelled.
constexpr i32 kMsmFamilyStride = 13;
constexpr i32 kMsmFields = 11;
constexpr std::array<std::string_view, 7> kMsmSystems = {"GPS", "GLO", "GAL", "SBAS", "QZSS", "BDS", "IRNS"};
// "Lenght" is the label's own spelling.
constexpr std::array<std::string_view, kMsmFields> kMsmFieldTexts = {
    "Message ID",
    "Message Lenght, bytes",
    "DF003: Base station ID",
    "GNSS Epoch Time",
    "DF409: IODS \xE2\x80\x93 Issue of Data Station",  // en dash, UTF-8
    "DF411: Clock Steering Indicator",
    "DF412: External Clock Indicator",
    "Total number of SVs",
    "DF393: MBit",
    "DF417: Smooth Type",
    "DF418: Smooth Interval",
};

bool msmLabel(i32 id, std::string& label) {
    const i32 k = id - DT::kMsmGpsMessageId;
    if (k < 0 || k >= static_cast<i32>(kMsmSystems.size()) * kMsmFamilyStride) return false;
    const i32 field = k % kMsmFamilyStride;
    if (field >= kMsmFields) return false;
    label = "[MSM_";
    label += kMsmSystems[static_cast<std::size_t>(k / kMsmFamilyStride)];
    label += "] ";
    label += kMsmFieldTexts[static_cast<std::size_t>(field)];
    return true;
}

}  // namespace

DataTypeLabelFlags dataTypeLabel(i32 id, std::string& label, const model::GeneralSettings& settings) {
    if (const model::DataTypeCatalogRow* row = model::findCatalogRow(id)) {
        label = row->longLabel;
        return flagsOf(row->labelFlags);
    }
    const bool clockInMetres = settings.CLOKS_METER_CHECK != 0;
    DataTypeLabelFlags flags;
    if (id == DT::kClockOffset) {
        label = clockInMetres ? "Clock Offset, m" : "Clock Offset, msec";
    } else if (id == DT::kClockOffsetDot) {
        label = "Clock Offset Derivative, ppm";
    } else if (id >= DT::kClockOffsetGps && id < DT::kClockOffsetGps + model::kSystemCount) {
        label = "[";
        label += model::systemShortName(id - DT::kClockOffsetGps);
        label += clockInMetres ? "] Clock Offset, m" : "] Clock Offset, ms";
    } else if (id == DT::kSvClockComputed) {
        label = clockInMetres ? "SV Clock, m (computed)" : "SV Clock, us (computed)";
    } else if (id == DT::kSvClockDriftComputed) {
        label = clockInMetres ? "SV Clock Derivative, m (computed)" : "SV Clock Derivative, ps (computed)";
    } else if (id == DT::kCodeMinusPhase) {
        label = settings.CODE_PHASE_METER_CHECK ? "Code - Phase, m" : "Code - Phase, cycles";
        flags.signalMeasurement = true;
    } else if (id == DT::kPhaseMinusPhase) {
        label = settings.PHASE_PHASE_CYCLE_CHECK ? "Phase - Phase, cycles" : "Phase - Phase, m";
        flags.signalMeasurement = true;
    } else if (msmLabel(id, label)) {
        flags.counted = true;
        flags.countedOrHeight = true;
    }
    return flags;
}

void seriesSuffix(std::string& label, const PanelMathOptions* options) {
    if (!options) return;
    const PanelMathOptions& m = *options;
    if (m.firstDerivative) {
        label += "   dx/dt";
    } else if (m.nthDerivative) {
        if (m.derivativeOrder == 0) {
            label += "   d2x/dt2";
        } else {
            const std::string n = std::to_string(m.derivativeOrder);
            label += "   d" + n + "x(dt" + n + ")";
        }
    } else if (m.subtractMean) {
        label += "   -MEAN";
    } else if (m.subtractFirst) {
        label += "   -1st";
    } else if (m.deltaPlot) {
        label += "   -PLOT(" + std::to_string(m.deltaRefChannel) + ")";
    } else if (m.smoothing) {
        label += "   -Smooth(" + std::to_string(m.smoothingWindow) + ")";
    } else if (m.outlierRemoval) {
        label += "   -OUT";
    }
}

}  // namespace plot
