#pragma once
// What the drawers of a measurement against elevation share: one-degree
// elevation bins per channel, the pass over one area (statistics mode 3
// without records, the frame, the drawn rows), the scale step (extremes and
// value axis) and the paint step (grid, one line of bin markers per channel
// over an elevation axis of 0 to 90 degrees, title and legend).

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "plot/area_pass.h"
#include "plot/drawn_epochs.h"
#include "plot/plot_axes.h"

namespace plot {

// The samples of one whole degree of elevation; after gathering `sum` holds
// the drawn value (RMS, mean or count).
struct ElevationBin {
    f64 sum = 0;
    i32 count = 0;
    i32 key = 0;  // elevation, whole degrees 0..90
};

// Ascending elevation.
inline bool elevationBinOrder(const ElevationBin& a, const ElevationBin& b) { return a.key < b.key; }

// Each channel's bins in ascending elevation.
using ChannelElevationBins = std::array<std::vector<ElevationBin>, kChannelCount>;

inline constexpr i32 kMaxElevationKey = 90;

// One channel's bins in order of first appearance, found by key in constant time.
class BinList {
public:
    BinList() { slotOfKey_.fill(-1); }
    // The key comes from a file value: one outside 0..90 is not binned.
    void add(i32 key, f64 sample);
    // Each bin's value from its sum and count, then ascending elevation.
    template <class F>
    void finish(F&& valueOf) {
        for (ElevationBin& b : bins_) b.sum = valueOf(b);
        std::sort(bins_.begin(), bins_.end(), elevationBinOrder);
    }
    const std::vector<ElevationBin>& bins() const { return bins_; }

private:
    std::array<i32, kMaxElevationKey + 1> slotOfKey_{};
    std::vector<ElevationBin> bins_;
};

// What the steps of one drawing share.
struct ElevationPass : AreaPass {
    DrawnRows rows;
    std::array<BinList, kChannelCount> bins;
    MinMax extremes;

    using AreaPass::AreaPass;

    // Hidden channels and the reference channel of a delta plot are not gathered.
    bool gathered(int c) const { return shownBesideDeltaReference(c); }
    ChannelElevationBins finishedBins() const;
};

// Statistics mode 3 without records and the frame.
void startElevationPass(ElevationPass& pass);

// Scale step: the extremes of every bin, widened when they are one value;
// the value axis, none without a bin or when none fits.
std::optional<AxisScale> scaleElevationBins(ElevationPass& pass);

// Paint step: grid, markers of every shown channel, axes, title and legend
// last (over the top value label). An area without a bin keeps its grid and
// elevation axis but has no value axis; one whose axis does not fit shows
// its title and legend only.
void paintElevationBins(ElevationPass& pass, const std::optional<AxisScale>& axis);

}  // namespace plot
