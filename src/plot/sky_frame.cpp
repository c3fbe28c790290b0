/*
 * Provides what the sky plots have in common: the frame, the painting of dots and cells, the class
 * legend, and the cell lists that group values by whole degrees. What is gathered is left to the
 * caller, whose SkyDrawerSteps say which data types they draw and how to fill a SkyPass. Both
 * drawSky and collectSky check the type, build and start a pass and then run the collect step;
 * only drawSky goes on to paint. The collect step has to leave finished values in the cells,
 * because the painting reads each cell's sum as its result.
 */
#include "plot/sky_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "model/data_type_ids.h"
#include "model/units.h"
#include "plot/data_type_labels.h"
#include "plot/panel_paint.h"

namespace plot {

namespace {

namespace DT = model::DataType;

constexpr i32 kSquareLeft = 20;
constexpr i32 kSquareTop = 30;
constexpr i32 kSquareMargin = 50;  // the square's side is the plot height less this
constexpr i32 kMaxZenithKey = 90;
constexpr i32 kMinAzimuthKey = -360;  // azimuth keys of -360..720 degrees are binned
constexpr i32 kMaxAzimuthKey = 720;
// The range includes both ends, so each zenith degree owns 1081 consecutive table entries.
constexpr i32 kAzimuthKeys = kMaxAzimuthKey - kMinAzimuthKey + 1;

// The texts, the colours and the results of the class functions share one index, so their order
// must change together.
constexpr const char* kSnrClassTexts[kSkyClassCount] = {"< 20 dbHz",  "20-30 dbHz", "30-35 dbHz", "35-40 dbHz",
                                                        "40-45 dbHz", "45-50 dbHz", "> 50 dbHz"};
constexpr const char* kRmsClassTexts[kSkyClassCount] = {"> 1.0 m",   "0.8-1.0 m", "0.6-0.8 m", "0.4-0.6 m",
                                                        "0.3-0.4 m", "0.2-0.3 m", "< 0.2 m"};
// Format strings printed without arguments ("%%" is one percent sign).
constexpr const char* kSlipClassTexts[kSkyClassCount] = {"> 0.5%%",    "0.4-0.5 %%",   "0.3-0.4 %%", "0.2-0.3 %%",
                                                         "0.1-0.2 %%", "0.0.5-0.1 %%", "< 0.05 %%"};

// Upper bounds of classes 1..6 (class 0 is above the first).
constexpr f64 kRmsBounds[kSkyClassCount - 1] = {1.0, 0.8, 0.6, 0.4, 0.3, 0.2};
// These are fractions: 0.0005 corresponds to the 0.05 % in the last text.
constexpr f64 kShareBounds[kSkyClassCount - 1] = {0.005, 0.004, 0.003, 0.002, 0.001, 0.0005};

// The brush and pen of each class of the plot's type.
struct ClassStyles {
    std::array<platform::Brush, kSkyClassCount> brushes{};
    std::array<platform::Pen, kSkyClassCount> pens{};
    explicit ClassStyles(const std::array<platform::Rgb, kSkyClassCount>& colours) {
        for (int m = 0; m < kSkyClassCount; ++m) {
            brushes[static_cast<std::size_t>(m)] = {false, colours[static_cast<std::size_t>(m)]};
            pens[static_cast<std::size_t>(m)] = {platform::PenStyle::Solid, 1, colours[static_cast<std::size_t>(m)]};
        }
    }
    void select(platform::Canvas& dc, int m) const {
        dc.selectBrush(brushes[static_cast<std::size_t>(m)]);
        dc.selectPen(pens[static_cast<std::size_t>(m)]);
    }
};

// The local statics are set up once, on the first call, and are only read afterwards, so every
// drawing shares them.
const ClassStyles& classStylesOf(const SkyPass& pass) {
    static const ClassStyles snr(kSnrClassColours);
    static const ClassStyles multipath(kMultipathClassColours);
    return pass.type == DT::kSnrVsElevAzim ? snr : multipath;
}

// Title, legend, the grid of twelfths with its centre cross, and the rings
// every 15 degrees (10 dB-Hz) without fill.
void paintFrame(SkyPass& pass, platform::Canvas& dc) {
    std::string title;
    dataTypeLabel(pass.type, title, pass.ws.settings);
    paintTitleAndLegend(pass.ctx, kSquareLeft, kSquareTop, title);
    const f64 s = pass.side;
    const i32 x0 = kSquareLeft;
    const i32 y0 = kSquareTop;
    const i32 end = static_cast<i32>(s);
    // The pen stays selected for the cross and the rings too; only the brush changes before the
    // rings.
    dc.selectPen(pass.ctx.gdi.gridPen);
    for (int h = 0; h <= 12; ++h) {
        if (h == 6) continue;
        // Each line's place is worked out from the full side and then cut to a pixel, so rounding
        // does not add up. A side of 500 gives 41, 83, 125 and not multiples of 41.
        const i32 g = static_cast<i32>(h * s / 12);
        dc.moveTo(x0 + g, y0);
        dc.lineTo(x0 + g, y0 + end);
        dc.moveTo(x0, y0 + g);
        dc.lineTo(x0 + end, y0 + g);
    }
    const i32 half = end / 2;
    dc.moveTo(x0, y0 + half);
    dc.lineTo(x0 + end, y0 + half);
    dc.moveTo(x0 + half, y0);
    dc.lineTo(x0 + half, y0 + end);
    // Keeps the rings hollow, so that the grid lines remain visible through them.
    dc.selectBrush(platform::kNullBrush);
    const i32 c = pass.centre;
    for (int e = 0; e <= 6; ++e) {
        const i32 r = static_cast<i32>(e * s / 12);
        dc.ellipse({x0 + c - r, y0 + c - r, x0 + c + r, y0 + c + r});
    }
}

// Where a radius and azimuth land, from the square's corner.
platform::Point skyPosition(const SkyPass& pass, f64 radius, f64 azimuthDegrees) {
    const f64 a = azimuthDegrees * model::kPi / 180;
    // Pixels per unit of radius: a side of 600 gives 300 / 60 = 5 per dB-Hz, or 300 / 90 = 3.33
    // per degree. An SNR of 40 at azimuth 180 thus lands 200 pixels straight below the centre.
    const f64 k = 0.5 * pass.side / pass.radiusScale;
    return {platform::clampToPixel(pass.centre + std::sin(a) * radius * k),
            platform::clampToPixel(pass.centre - std::cos(a) * radius * k)};
}

void dot(platform::Canvas& dc, platform::Point q, int half) {
    dc.ellipse({kSquareLeft + q.x - half, kSquareTop + q.y - half, kSquareLeft + q.x + half, kSquareTop + q.y + half});
}

// Paint step of the samples: each shown channel in turn, later channels over
// earlier ones; dots in the channel's colours, cells in their class's.
void paintSamples(const SkyPass& pass, platform::Canvas& dc) {
    const PlotGdiObjects& gdi = pass.ctx.gdi;
    const ClassStyles& styles = classStylesOf(pass);
    const bool snrCells = pass.type == DT::kSnrVsElevAzim;
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.shown(c)) continue;
        const auto ch = static_cast<std::size_t>(c);
        // Set for every channel again, since painting cells replaces both the brush and the pen.
        dc.selectBrush(gdi.channelBrushes[ch]);
        dc.selectPen(gdi.channelPensA[ch]);
        for (const SkyPoint& p : pass.points[ch]) dot(dc, skyPosition(pass, p.radius, p.azimuth), 2);
        for (const SkyCell& cell : pass.cells[ch].cells) {
            // The negated test also skips a mean that is not a number, which snrClassOf would put
            // into the highest class.
            if (snrCells && !(cell.sum >= 0.1)) continue;
            styles.select(dc, snrCells ? snrClassOf(cell.sum) : multipathClassOf(pass.type, cell.sum));
            // The keys serve as the position, so a cell is drawn at its whole degree and not at
            // the mean direction of its samples.
            dot(dc, skyPosition(pass, cell.zenithKey, cell.azimuthKey), snrCells ? 4 : 5);
        }
    }
}

// Ring values along the eastward and the northward radius, then the class
// legend (its place counted from the back buffer's corner).
void paintLabels(const SkyPass& pass, platform::Canvas& dc) {
    dc.selectFont(pass.ctx.gdi.fonts[PlotFont::kAxis]);
    const i32 cx = pass.centre;
    const i32 step = static_cast<i32>(pass.radiusScale / 6);
    char text[16];
    for (int c = 0; c <= 6; ++c) {
        // Labels step right for the eastward radius and, as y counts downwards, subtract for the
        // northward one.
        const i32 lx = static_cast<i32>(cx + c * pass.side / 12);
        const i32 ly = static_cast<i32>(cx - c * pass.side / 12);
        std::snprintf(text, sizeof text, "%d", pass.type == DT::kSnrVsAzimuth ? step * c : 90 - step * c);
        dc.textOut(kSquareLeft + lx, kSquareTop + cx - 3, text);
        if (c > 0) dc.textOut(kSquareLeft + cx + 3, kSquareTop + ly, text);
    }
    if (!pass.classed()) return;
    const ClassStyles& styles = classStylesOf(pass);
    const bool snrCells = pass.type == DT::kSnrVsElevAzim;
    const char* const* texts = snrCells                                 ? kSnrClassTexts
                               : pass.type == DT::kMpMwbSlipsVsElevAzim ? kSlipClassTexts
                                                                        : kRmsClassTexts;
    // Taken from the side alone, without the square's left and top margins.
    const i32 corner = static_cast<i32>(pass.side) - 70;
    const int half = snrCells ? 6 : 5;
    for (int m = 0; m < kSkyClassCount; ++m) {
        styles.select(dc, m);
        const i32 y = corner + 15 * m;
        dc.ellipse({corner - half, y - half, corner + half, y + half});
        std::string legend = texts[m];
        // The texts are handed to textOut and not to printf, so the doubled percent signs are
        // reduced here.
        for (std::size_t at = legend.find("%%"); at != std::string::npos; at = legend.find("%%", at + 1))
            legend.erase(at, 1);
        dc.textOut(corner + 10, y - 6, legend);
    }
}

}  // namespace

// Each class includes its upper bound, so a mean of exactly 50 is class 5 and only more than that
// is class 6.
int snrClassOf(f64 meanSnr) {
    constexpr f64 kUpper[kSkyClassCount - 1] = {20, 30, 35, 40, 45, 50};
    for (int m = 0; m < kSkyClassCount - 1; ++m)
        if (meanSnr <= kUpper[m]) return m;
    return kSkyClassCount - 1;
}

// The data type only chooses the table; the search is the same. An RMS of 0.5 m exceeds 0.4 but
// not 0.6 and gives class 3.
int multipathClassOf(i32 dataType, f64 value) {
    const f64* bounds = dataType == DT::kMpMwbSlipsVsElevAzim ? kShareBounds : kRmsBounds;
    if (value > bounds[0]) return 0;
    for (int m = 1; m < kSkyClassCount - 1; ++m)
        if (value > bounds[m] && value <= bounds[m - 1]) return m;
    return value <= bounds[kSkyClassCount - 2] ? kSkyClassCount - 1 : 0;
}

// Leaves both keys untouched when it returns false. Angles that are not numbers fail the
// comparisons, and the limit of 1e6 keeps the conversion to i32 defined.
bool skyCellKeys(f64 zenith, f64 azimuth, i32& zenithKey, i32& azimuthKey) {
    if (!(std::fabs(zenith) < 1e6) || !(std::fabs(azimuth) < 1e6)) return false;
    zenithKey = static_cast<i32>(zenith + 0.5);
    azimuthKey = static_cast<i32>(azimuth + 0.5);
    return true;
}

// 91 zenith degrees times 1081 azimuth keys, 98371 entries.
std::size_t SkyCellList::tableSize() { return static_cast<std::size_t>((kMaxZenithKey + 1) * kAzimuthKeys); }

// Does no range check of its own; add tests the keys first. The offset of 360 moves azimuth -360
// to the start of its row.
std::size_t SkyCellList::tableIndex(i32 zenithKey, i32 azimuthKey) {
    return static_cast<std::size_t>(zenithKey * kAzimuthKeys + (azimuthKey - kMinAzimuthKey));
}

void SkyCellList::add(i32 zenithKey, i32 azimuthKey, f64 value) {
    if (zenithKey < 0 || zenithKey > kMaxZenithKey || azimuthKey < kMinAzimuthKey || azimuthKey > kMaxAzimuthKey)
        return;
    // The reference stays good through the push_back below, which grows cells and not the table.
    i32& slot = table_[tableIndex(zenithKey, azimuthKey)];
    if (slot < 0) {
        slot = static_cast<i32>(cells.size());
        cells.push_back({zenithKey, azimuthKey, 0, 0});
    }
    SkyCell& c = cells[static_cast<std::size_t>(slot)];
    c.sum += value;
    ++c.count;
}

// The lists only bind to the table here; startSkyPass gives it its size later.
SkyPass::SkyPass(const AreaContext& c, AreaOutput& o)
    : AreaPass(c, o), cells{SkyCellList(cellTable), SkyCellList(cellTable), SkyCellList(cellTable),
                            SkyCellList(cellTable), SkyCellList(cellTable), SkyCellList(cellTable)} {}

// The cell types are named one by one, and startSkyPass allocates the table only for them. A new
// cell type must be added here, or its first add would index an empty table.
bool SkyPass::classed() const {
    return type == DT::kSnrVsElevAzim || type == DT::kMp1RmsVsElevAzim || type == DT::kMp2RmsVsElevAzim ||
           type == DT::kMpMwbSlipsVsElevAzim;
}

// Copies the dots and cells, so the result outlives the pass. Take it after the collect step, when
// the sums are finished values.
SkySamples SkyPass::samples() const {
    SkySamples out;
    out.points = points;
    for (std::size_t c = 0; c < kChannelCount; ++c) out.cells[c] = cells[c].cells;
    return out;
}

void startSkyPass(SkyPass& pass) {
    clearPanelStats(pass.stats());
    preparePanelSingleStats(pass.stats(), pass.inputs);
    pass.side = pass.ctx.view.height - kSquareMargin;
    pass.centre = static_cast<i32>(pass.side / 2);
    // The value on the outer ring, from which both the positions and the ring labels are derived.
    pass.radiusScale = pass.type == DT::kSnrVsAzimuth ? 60 : 90;
    pass.rows = drawnRows(pass.ctx);
    // Filled with -1 because add takes any entry from 0 up as the position of a known cell.
    if (pass.classed()) pass.cellTable.assign(SkyCellList::tableSize(), -1);
}

void drawSky(const AreaContext& ctx, AreaOutput& out, SkyDrawerSteps steps) {
    // A type these steps do not draw leaves the area with cleared statistics and paints nothing,
    // not even the frame.
    if (!steps.draws(ctx.settings.dataType)) {
        clearPanelStats(out.stats);
        return;
    }
    SkyPass pass(ctx, out);
    startSkyPass(pass);
    platform::Canvas* dc = ctx.canvas;
    if (dc) paintFrame(pass, *dc);
    // Runs with or without a canvas, after the frame and before the samples that it supplies.
    steps.collect(pass);
    if (!dc) return;
    paintSamples(pass, *dc);
    paintLabels(pass, *dc);
}

SkySamples collectSky(const AreaContext& ctx, AreaOutput& out, SkyDrawerSteps steps) {
    // Unlike drawSky, a refused type leaves the statistics as they were. An accepted one has them
    // reset by startSkyPass, just as in a drawing.
    if (!steps.draws(ctx.settings.dataType)) return {};
    SkyPass pass(ctx, out);
    startSkyPass(pass);
    steps.collect(pass);
    return pass.samples();
}

}  // namespace plot
