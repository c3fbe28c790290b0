#pragma once
// Code multipath against elevation (plot kind 8: MP1 and MP2 RMS,
// ionospheric-rate and Melbourne-Wübbena jump counts per degree). The area
// keeps no statistic records and registers no points; the gap and excluded
// rows met go to the engine's lists. Steps: collect, scale, paint.

#include "plot/elevation_bins.h"

namespace plot {

// Each channel's bins as the drawer of area k gathers them (the collect step
// alone; it sets the area's statistics mode and frame like the drawer).
ChannelElevationBins collectMpElevationBins(PlotEngine& engine, int area);

// Data types 254..257.
void drawMpByElevation(PlotEngine& engine, int area);

}  // namespace plot
