#pragma once
// SNR against elevation (plot kind 5, data type 252): the mean SNR of every
// selected signal per degree of elevation. The area keeps no statistic
// records and registers no points. Steps: collect, scale, paint.

#include "plot/elevation_bins.h"

namespace plot {

// Each channel's bins as the drawer of the area gathers them (the collect
// step alone; it sets the area's statistics mode and frame like the drawer).
ChannelElevationBins collectSnrElevationBins(const AreaContext& ctx, AreaOutput& out);

// Data type 252.
void drawSnrByElevAzim(const AreaContext& ctx, AreaOutput& out);

}  // namespace plot
