#pragma once
// Polar sky plots, north up, east right, azimuth clockwise from north: SNR
// dots at their azimuth with the SNR as radius (261), satellite paths (263),
// and one-degree sky cells coloured by class, mean SNR (264, plot kind 6) or
// code multipath RMS and Melbourne-Wübbena slip share (265..267, plot kind
// 7). The square plot is sized from the engine's plot height; the area keeps
// one empty statistic record per channel. Steps: frame, collect, paint.

#include <array>
#include <vector>

#include "plot/plot_engine.h"

namespace plot {

// A dot of 261 or 263: radius (dB-Hz or zenith distance, degrees) and azimuth, degrees.
struct SkyPoint {
    f32 radius = 0;
    f32 azimuth = 0;
};

// One whole degree of zenith distance and azimuth; after gathering `sum`
// holds the drawn value (mean SNR, RMS or share).
struct SkyCell {
    i32 zenithKey = 0;
    i32 azimuthKey = 0;
    f64 sum = 0;
    i32 count = 0;
};

inline constexpr int kSkyClassCount = 7;

// A COLORREF value (0x00BBGGRR) as a colour.
constexpr platform::Rgb colourOfColorref(u32 v) {
    return {static_cast<u8>(v & 0xFF), static_cast<u8>((v >> 8) & 0xFF), static_cast<u8>((v >> 16) & 0xFF)};
}

inline constexpr std::array<platform::Rgb, kSkyClassCount> kSnrClassColours = {
    colourOfColorref(0x0000FF), colourOfColorref(0x738ED3), colourOfColorref(0x73D3D0), colourOfColorref(0xA8CAAB),
    colourOfColorref(0x76C57C), colourOfColorref(0x00FF00), colourOfColorref(0x00FF90),
};
inline constexpr std::array<platform::Rgb, kSkyClassCount> kMultipathClassColours = {
    colourOfColorref(0x0000FF), colourOfColorref(0x738ED3), colourOfColorref(0x73D3D0), colourOfColorref(0x62D9B2),
    colourOfColorref(0x41E576), colourOfColorref(0x20F23B), colourOfColorref(0x00FF00),
};

// Class of a mean SNR, dB-Hz: 0 up to 20, ..., 6 above 50 (each class holds its upper bound).
int snrClassOf(f64 meanSnr);
// Class of a cell's multipath value: RMS in metres (265, 266) or slip share
// (267, a fraction): 0 above 1.0 m / 0.5 %, ..., 6 up to 0.2 m / 0.05 %;
// a value in no class (not a number) is class 0.
int multipathClassOf(i32 dataType, f64 value);

// Each channel's dots (261, 263) and cells (264..267, values finished) as
// the drawer of area k gathers them (the collect step alone).
struct SkySamples {
    std::array<std::vector<SkyPoint>, kChannelCount> points;
    std::array<std::vector<SkyCell>, kChannelCount> cells;
};
SkySamples collectSkySamples(PlotEngine& engine, int area);

// Data types 261, 263, 264.
void drawSkySnr(PlotEngine& engine, int area);
// Data types 265..267.
void drawSkyMp(PlotEngine& engine, int area);

}  // namespace plot
