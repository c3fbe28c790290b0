#pragma once
// The drawers of a measurement against elevation: code multipath (plot kind
// 8: MP1 and MP2 RMS, ionospheric-rate and Melbourne-Wübbena jump counts)
// and SNR (plot kind 5: the mean SNR), each channel's samples gathered in
// one-degree elevation bins over the drawn range and drawn as one line of
// bin markers per channel over an elevation axis of 0 to 90 degrees. The
// area keeps no statistic records (statistics mode 3) and registers no
// points. Steps: collect (the bins), scale (extremes and value axis), paint.

#include <array>
#include <vector>

#include "plot/plot_engine.h"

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

// Each channel's bins in ascending elevation, as the drawer of area k
// gathers them (the collect step alone; it sets the area's statistics mode
// and frame like the drawer).
using ChannelElevationBins = std::array<std::vector<ElevationBin>, kChannelCount>;
ChannelElevationBins collectElevationBins(PlotEngine& engine, int area);

// Data types 254..257.
void drawMpByElevation(PlotEngine& engine, int area);
// Data type 252.
void drawSnrByElevAzim(PlotEngine& engine, int area);

}  // namespace plot
