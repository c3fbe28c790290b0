#pragma once
// Small records shared by the plot engine, the drawers and the view: the
// satellite/signal selection, an area's series-maths switches and the epoch
// range of the zoom and of the rubber band.

#include <algorithm>
#include <array>
#include <limits>

#include "model/gnss_ids.h"
#include "platform/canvas.h"

namespace plot {

using model::f32;
using model::f64;
using model::i16;
using model::i32;
using model::i64;
using model::i8;
using model::u16;
using model::u32;
using model::u64;
using model::u8;
using model::kSatNumberRows;
using model::kSlotRows;
using model::kSystemRows;
using model::kChannelCount;

// Plot areas stacked in the view, at most.
inline constexpr int kMaxAreas = 4;

// What a left click in a plot area does.
enum class MouseMode : u8 {
    kPointer = 0,  // cursor read-out
    kZoomIn = 1,
    kZoomOut = 2,
};

// Which selection the areas draw: the global one, or each area its own.
enum class SelectionScope : u8 {
    kGlobal = 0,
    kPerArea = 1,
};

// Satellites and signals picked in the SAT Tree. Indexes come from records
// and files, so they go through the checked accessors.
// How the engine holds a channel: no input, shown, or hidden by the user.
enum class ChannelShow : u8 { kNone, kShown, kHidden };
using ChannelFlagSet = std::array<ChannelShow, kChannelCount>;

struct SatSigSelection {
    std::array<std::array<u8, kSatNumberRows>, kSystemRows> satellites{};
    std::array<std::array<u8, kSlotRows>, kSystemRows> signalFlags{};

    bool satSelected(int system, int sat) const {
        return system >= 0 && system < kSystemRows && sat >= 0 && sat < kSatNumberRows &&
               satellites[static_cast<unsigned>(system)][static_cast<unsigned>(sat)] != 0;
    }
    bool signalSelected(int system, int slot) const {
        return system >= 0 && system < kSystemRows && slot >= 0 && slot < kSlotRows &&
               signalFlags[static_cast<unsigned>(system)][static_cast<unsigned>(slot)] != 0;
    }
    bool setSat(int system, int sat, bool on = true) {
        if (system < 0 || system >= kSystemRows || sat < 0 || sat >= kSatNumberRows) return false;
        satellites[static_cast<unsigned>(system)][static_cast<unsigned>(sat)] = on ? 1 : 0;
        return true;
    }
    bool setSignal(int system, int slot, bool on = true) {
        if (system < 0 || system >= kSystemRows || slot < 0 || slot >= kSlotRows) return false;
        signalFlags[static_cast<unsigned>(system)][static_cast<unsigned>(slot)] = on ? 1 : 0;
        return true;
    }
    bool operator==(const SatSigSelection&) const = default;
};

// The extremes of the values an area draws; empty until the first value.
struct MinMax {
    f64 maximum = -std::numeric_limits<f64>::infinity();
    f64 minimum = std::numeric_limits<f64>::infinity();

    bool empty() const { return !(minimum <= maximum); }
    void add(f64 v) {
        maximum = std::max(maximum, v);
        minimum = std::min(minimum, v);
    }
    void add(const MinMax& other) {
        maximum = std::max(maximum, other.maximum);
        minimum = std::min(minimum, other.minimum);
    }
};

// Series maths of one plot area; the u8 switches are 0 or 1.
struct PanelMathOptions {
    u8 firstDerivative = 0;
    u8 nthDerivative = 0;
    u8 subtractMean = 0;
    u8 subtractFirst = 0;
    u8 deltaPlot = 0;
    u8 deltaRefChannel = 0;
    u8 smoothing = 0;
    i32 smoothingWindow = 0;
    u8 derivativeOrder = 0;  // 0 means 2
    u8 outlierRemoval = 0;
};

// Any transform switched on.
inline bool panelHasMath(const PanelMathOptions& m) {
    return m.firstDerivative || m.nthDerivative || m.subtractMean || m.subtractFirst || m.deltaPlot ||
           m.smoothing || m.outlierRemoval;
}

// The zoom range (rows first .. last-1 of the epoch index) and the mouse's
// rubber band (band.left where the drag started, band.right where it is now).
struct EpochSelection {
    u8 active = 0;
    i32 firstRow = 0;
    i32 lastRow = 0;  // one past the last row shown
    platform::Rect band{};
};

}  // namespace plot
