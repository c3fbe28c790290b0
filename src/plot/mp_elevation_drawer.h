#pragma once
// Code multipath against elevation (plot kind 8: MP1 and MP2 RMS,
// ionospheric-rate and Melbourne-Wübbena jump counts per degree). The area
// keeps no statistic records and registers no points; the gap and excluded
// rows met go to the redraw's lists. Steps: collect, scale, paint.

#include "plot/elevation_bins.h"

namespace plot {

// Each channel's bins as the drawer of the area gathers them (the collect
// step alone; it sets the area's statistics mode and frame like the drawer).
ChannelElevationBins collectMpElevationBins(const AreaContext& ctx, AreaOutput& out);

// Data types 254..257.
void drawMpByElevation(const AreaContext& ctx, AreaOutput& out);

}  // namespace plot
