#pragma once
// What the polar sky plots share (north up, east right, azimuth clockwise
// from north): dots and one-degree sky cells per channel, the SNR and
// multipath class tables, the pass over one area (the square sized from the
// view's plot height, one empty statistic record per channel, the drawn
// rows), the frame, the paint step of dots and cells, ring labels and the
// class legend. Steps: frame, collect, paint.

#include <array>
#include <vector>

#include "plot/area_pass.h"
#include "plot/colorref.h"
#include "plot/drawn_epochs.h"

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
// the drawer of an area gathers them.
struct SkySamples {
    std::array<std::vector<SkyPoint>, kChannelCount> points;
    std::array<std::vector<SkyCell>, kChannelCount> cells;
};

// The cell keys of an angle pair, none when either is not a finite number.
bool skyCellKeys(f64 zenith, f64 azimuth, i32& zenithKey, i32& azimuthKey);

// One channel's cells in order of first appearance, found by their keys in
// constant time through a table shared by the channels.
class SkyCellList {
public:
    explicit SkyCellList(std::vector<i32>& table) : table_(table) {}
    // Keys come from file values: cells outside the table are not binned.
    void add(i32 zenithKey, i32 azimuthKey, f64 value);
    // Each cell's value from its sum and count; the table is left empty.
    template <class F>
    void finish(F&& valueOf) {
        for (SkyCell& c : cells) {
            table_[tableIndex(c.zenithKey, c.azimuthKey)] = -1;
            c.sum = valueOf(c);
        }
    }
    static std::size_t tableSize();
    std::vector<SkyCell> cells;

private:
    static std::size_t tableIndex(i32 zenithKey, i32 azimuthKey);
    std::vector<i32>& table_;
};

// What the steps of one drawing share.
struct SkyPass : AreaPass {
    DrawnRows rows;
    f64 side = 0;  // S
    i32 centre = 0;
    f64 radiusScale = 90;  // the outer ring's value
    std::vector<i32> cellTable;
    std::array<std::vector<SkyPoint>, kChannelCount> points;
    std::array<SkyCellList, kChannelCount> cells;

    SkyPass(const AreaContext& c, AreaOutput& o);

    // Cells coloured by class (264..267), not dots.
    bool classed() const;
    SkySamples samples() const;
};

// One empty record per channel, the square and the drawn rows.
void startSkyPass(SkyPass& pass);

// The steps of one sky drawer: the data types it draws and its collect step.
struct SkyDrawerSteps {
    bool (*draws)(i32 dataType);
    void (*collect)(SkyPass&);
};

// The whole drawing of the area: frame, collect step, dots or cells, labels
// and class legend. A data type the drawer does not draw leaves the area
// blank, its statistics cleared.
void drawSky(const AreaContext& ctx, AreaOutput& out, SkyDrawerSteps steps);

// The collect step alone; nothing for a data type the drawer does not draw.
SkySamples collectSky(const AreaContext& ctx, AreaOutput& out, SkyDrawerSteps steps);

}  // namespace plot
