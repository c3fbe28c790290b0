/*
 * Draws the polar sky plots, and can hand out their gathered data without painting. A SkyPass is
 * built for one area and lives for one drawing: startPass sets its geometry, row range and cell
 * table, a collect function fills the dots or cells of the shown channels, and the paint functions
 * then only read them. The channels' cell lists share one lookup table, so one channel must be
 * finished before the next one starts to add. Without a canvas the statistics are still reset and
 * the samples still gathered.
 */
#include "plot/sky_drawers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/data_type_catalog.h"
#include "model/data_type_ids.h"
#include "plot/data_type_labels.h"
#include "plot/multipath_walk.h"
#include "plot/panel_paint.h"
#include "plot/plot_axes.h"

namespace plot {

namespace {

namespace DT = model::DataType;

constexpr i32 kSquareLeft = 20;
constexpr i32 kSquareTop = 30;
constexpr i32 kSquareMargin = 50;  // the square's side is the plot height less this
constexpr f64 kPi = 3.141592653589793;
constexpr i32 kMaxZenithKey = 90;
constexpr i32 kMinAzimuthKey = -360;  // azimuth keys of -360..720 degrees are binned
constexpr i32 kMaxAzimuthKey = 720;
// Both ends count, hence the + 1: 720 + 360 + 1 = 1081 keys per zenith degree. With zenith keys
// 0..90 the table has 91 * 1081 = 98371 entries.
constexpr i32 kAzimuthKeys = kMaxAzimuthKey - kMinAzimuthKey + 1;

constexpr const char* kSnrClassTexts[kSkyClassCount] = {"< 20 dbHz",  "20-30 dbHz", "30-35 dbHz", "35-40 dbHz",
                                                        "40-45 dbHz", "45-50 dbHz", "> 50 dbHz"};
constexpr const char* kRmsClassTexts[kSkyClassCount] = {"> 1.0 m",   "0.8-1.0 m", "0.6-0.8 m", "0.4-0.6 m",
                                                        "0.3-0.4 m", "0.2-0.3 m", "< 0.2 m"};
// Format strings printed without arguments ("%%" is one percent sign).
constexpr const char* kSlipClassTexts[kSkyClassCount] = {"> 0.5%%",    "0.4-0.5 %%",   "0.3-0.4 %%", "0.2-0.3 %%",
                                                         "0.1-0.2 %%", "0.0.5-0.1 %%", "< 0.05 %%"};

// Upper bounds of classes 1..6 (class 0 is above the first).
constexpr f64 kRmsBounds[kSkyClassCount - 1] = {1.0, 0.8, 0.6, 0.4, 0.3, 0.2};
// Shares are kept as fractions while the legend speaks of percent: 0.005 here is the 0.5 % of the
// first text.
constexpr f64 kShareBounds[kSkyClassCount - 1] = {0.005, 0.004, 0.003, 0.002, 0.001, 0.0005};

// One channel's cells in order of first appearance, found by their keys in
// constant time through a table shared by the channels.
class CellList {
public:
    // The table is borrowed and must outlive the list. It may still be empty at this point, but
    // has to be sized and filled with -1 before the first add.
    explicit CellList(std::vector<i32>& table) : table_(table) {}
    // Keys come from file values: cells outside the table are not binned.
    void add(i32 zenithKey, i32 azimuthKey, f64 value) {
        if (zenithKey < 0 || zenithKey > kMaxZenithKey || azimuthKey < kMinAzimuthKey || azimuthKey > kMaxAzimuthKey)
            return;
        // One row of 1081 azimuth keys per zenith degree. Zenith 30 and azimuth 120 give 30 * 1081
        // + (120 + 360) = 32910.
        i32& slot = table_[static_cast<std::size_t>(zenithKey * kAzimuthKeys + (azimuthKey - kMinAzimuthKey))];
        // A negative entry means that this channel has not met the cell yet. The table stores a
        // position and not a pointer, because the vector may move its cells as it grows.
        if (slot < 0) {
            slot = static_cast<i32>(cells.size());
            cells.push_back({zenithKey, azimuthKey, 0, 0});
        }
        // Taken only after the push_back above, which could leave an earlier reference dangling.
        SkyCell& c = cells[static_cast<std::size_t>(slot)];
        c.sum += value;
        ++c.count;
    }
    // Each cell's value from its sum and count; the table is left empty.
    template <class F>
    void finish(F&& valueOf) {
        // Only the entries this channel used are reset, which is far less work than refilling the
        // whole table. Without the reset the next channel would find positions that belong to this
        // channel's cells. Call it once per gathering: sum is overwritten by the result, so a
        // second call would divide it again.
        for (SkyCell& c : cells) {
            table_[static_cast<std::size_t>(c.zenithKey * kAzimuthKeys + (c.azimuthKey - kMinAzimuthKey))] = -1;
            c.sum = valueOf(c);
        }
    }
    std::vector<SkyCell> cells;

private:
    std::vector<i32>& table_;
};

// The cell keys of an angle pair, none when either is not a finite number.
bool cellKeys(f64 zenith, f64 azimuth, i32& zenithKey, i32& azimuthKey) {
    // The negated comparisons also reject a value that is not a number, for which every comparison
    // is false. The limit of 1e6 keeps the casts below within the range of i32.
    if (!(std::fabs(zenith) < 1e6) || !(std::fabs(azimuth) < 1e6)) return false;
    // Half a degree is added before the cast cuts off the fraction, so a zenith distance of 45.4
    // gets key 45 and one of 45.5 gets key 46.
    zenithKey = static_cast<i32>(zenith + 0.5);
    azimuthKey = static_cast<i32>(azimuth + 0.5);
    return true;
}

// What the steps of one drawing share.
struct SkyPass {
    PlotEngine& engine;
    int area;
    PlotPanel& panel;
    const model::Workspace& ws;
    i32 type;
    int inputs;
    i32 first = 0;
    i32 last = 0;
    f64 side = 0;  // S
    i32 centre = 0;
    f64 radiusScale = 90;  // the outer ring's value
    // Stays empty for the dot plots, which use no cells. Each list in cells holds a reference to
    // this vector, so a pass must not be copied: the lists of the copy would still work on the
    // table of the source.
    std::vector<i32> cellTable;
    std::array<std::vector<SkyPoint>, kChannelCount> points;
    std::array<CellList, kChannelCount> cells;

    // The caller must have checked the area number and the workspace, since both are used here
    // unchecked. The input count is capped at kChannelCount so that it can bound the loops over
    // the per-channel arrays. CellList has no default constructor, so the initializer needs one
    // entry for each channel.
    SkyPass(PlotEngine& e, int k)
        : engine(e),
          area(k),
          panel(e.areas[static_cast<std::size_t>(k)]),
          ws(*e.workspace),
          type(panel.dataType),
          inputs(std::min<int>(ws.job.inputCount, kChannelCount)),
          cells{CellList(cellTable), CellList(cellTable), CellList(cellTable),
                CellList(cellTable), CellList(cellTable), CellList(cellTable)} {}

    // A hidden channel keeps its empty statistic record but is neither gathered nor painted.
    bool shown(int c) const { return engine.channelFlags[static_cast<std::size_t>(c)] != ChannelShow::kHidden; }
    const SatSigSelection& selection() const { return engine.activeSelection(area); }
    // Decides whether the cell table is allocated and the class legend drawn. Any type other than
    // the two dot plots counts as classed, which matches collectSkySatellite, where every
    // remaining type ends in the cells.
    bool classed() const { return type != DT::kSnrVsAzimuth && type != DT::kSvPath; }
};

// One empty record per channel, the square and the range of rows.
void startPass(SkyPass& pass) {
    clearPanelStats(pass.panel.stats);
    preparePanelSingleStats(pass.panel.stats, pass.inputs);
    pass.side = pass.engine.plotHeight - kSquareMargin;
    pass.centre = static_cast<i32>(pass.side / 2);
    // SNR against azimuth has 60 dB-Hz on the outer ring; the other types have a zenith distance
    // of 90 degrees there, which is the horizon.
    pass.radiusScale = pass.type == DT::kSnrVsAzimuth ? 60 : 90;
    const i32 indexRows = static_cast<i32>(pass.ws.epochIndex.rows().size());
    pass.first = std::clamp(pass.engine.rangeFirstRow(), 0, indexRows);
    // Clamping from first upwards leaves an empty range, not a reversed one, when the engine's
    // rows lie outside the index.
    pass.last = std::clamp(pass.engine.rangeLastRow(), pass.first, indexRows);
    // Must come before any collect step, because add indexes the table without looking at its
    // size.
    if (pass.classed()) pass.cellTable.assign(static_cast<std::size_t>((kMaxZenithKey + 1) * kAzimuthKeys), -1);
}

// Title, legend, the grid of twelfths with its centre cross, and the rings
// every 15 degrees (10 dB-Hz) without fill.
void paintFrame(SkyPass& pass, platform::Canvas& dc) {
    std::string title;
    dataTypeLabel(pass.type, title, pass.ws.settings);
    paintTitleAndLegend(pass.engine, kSquareLeft, kSquareTop, title);
    const f64 s = pass.side;
    const i32 x0 = kSquareLeft;
    const i32 y0 = kSquareTop;
    const i32 end = static_cast<i32>(s);
    dc.selectPen(pass.engine.gdi.gridPen);
    for (int h = 0; h <= 12; ++h) {
        // The middle lines are left to the centre cross drawn after the loop.
        if (h == 6) continue;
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
    // Without the null brush each ellipse would be filled and cover the grid and the smaller rings
    // inside it.
    dc.selectBrush(platform::kNullBrush);
    const i32 c = pass.centre;
    for (int e = 0; e <= 6; ++e) {
        // Ring 6 has a radius of half the side and touches the edges of the square. With a side of
        // 600 the radii are 0, 50, 100 and so on up to 300.
        const i32 r = static_cast<i32>(e * s / 12);
        dc.ellipse({x0 + c - r, y0 + c - r, x0 + c + r, y0 + c + r});
    }
}

// The rows of one channel that the SNR sky plots take, in order.
template <class F>
void forEachSkyEpoch(const SkyPass& pass, int channel, F&& f) {
    const model::ChannelRecord& ch = pass.ws.channels[static_cast<std::size_t>(channel)];
    const std::size_t epochCount = model::channelEpochCount(ch);
    const auto& rows = pass.ws.epochIndex.rows();
    for (i32 r = pass.first; r < pass.last; ++r) {
        // Each index row names the channel's own epoch number. A negative number, or one past the
        // channel's epochs, means there is nothing to take from this row.
        const i32 e = rows[static_cast<std::size_t>(r)].epoch[static_cast<std::size_t>(channel)];
        if (e < 0 || static_cast<std::size_t>(e) >= epochCount) continue;
        const model::EpochRecord& epoch = ch.epochs[static_cast<std::size_t>(e)];
        if (epoch.positionType == model::PositionType::kGap || epoch.positionType == model::PositionType::kExcluded ||
            filterEpoch(pass.engine, &epoch))
            continue;
        f(epoch);
    }
}

// The satellite's elevation and azimuth; false without either, or with an
// elevation outside 0..90 degrees.
bool skyAngles(const SkyPass& pass, const model::SatEntry& sat, f64& elevation, f64& azimuth) {
    const ElevAzimSource preference = pass.ws.settings.USE_CALC_ELAZ_CHECK;
    AngleReading e;
    AngleReading a;
    // Both angles are read and checked before the outputs are written, so they keep their old
    // values when the function returns false.
    if (!satAzimuth(&sat, &a, preference) || !satElevation(&sat, &e, preference)) return false;
    // Written as a negated range so that an elevation that is not a number is refused as well.
    if (!(e.value >= 0.0f && e.value <= 90.0f) || !std::isfinite(a.value)) return false;
    elevation = e.value;
    azimuth = a.value;
    return true;
}

// One selected satellite of an epoch: its path dot (263), its SNR dots (261)
// or its SNR into the cells (264), its selected slots in ascending order.
void collectSkySatellite(SkyPass& pass, int channel, const model::SatEntry& sat, const std::vector<u8>& slots) {
    const auto c = static_cast<std::size_t>(channel);
    f64 elevation = 0;
    f64 azimuth = 0;
    if (pass.type == DT::kSvPath) {
        // The radius is the zenith distance, so elevation 30 lands 60 degrees out. A satellite
        // within 0.001 degrees of the zenith gives no dot.
        if (skyAngles(pass, sat, elevation, azimuth) && 90 - elevation >= 0.001)
            pass.points[c].push_back({static_cast<f32>(90 - elevation), static_cast<f32>(azimuth)});
        return;
    }
    if (pass.type == DT::kSnrVsAzimuth) {
        AngleReading a;
        // This plot needs no elevation, so a satellite with a usable azimuth alone still counts;
        // skyAngles would turn it away.
        if (!satAzimuth(&sat, &a, pass.ws.settings.USE_CALC_ELAZ_CHECK) || !std::isfinite(a.value)) return;
        // Every selected slot that the satellite carries adds its own dot, all on the same azimuth
        // and apart only by their SNR.
        for (u8 slot : slots)
            if (const model::SignalEntry* sig = model::findSignalEntry(&sat, slot))
                if (sig->snr >= 0.001f && std::isfinite(sig->snr)) pass.points[c].push_back({sig->snr, a.value});
        return;
    }
    i32 zKey = 0;
    i32 aKey = 0;
    // The keys are taken once per satellite, since all its signals share one sky direction. The
    // order matters: elevation and azimuth are set only after skyAngles has succeeded.
    if (!skyAngles(pass, sat, elevation, azimuth) || !(90 - elevation >= 0.001) ||
        !cellKeys(90 - elevation, azimuth, zKey, aKey))
        return;
    // Each signal is a sample of its own in the cell's mean. Two signals of 40 and 44 dB-Hz add 84
    // with a count of 2, which finish turns into 42.
    for (u8 slot : slots)
        if (const model::SignalEntry* sig = model::findSignalEntry(&sat, slot))
            if (sig->snr >= 0.1f) pass.cells[c].add(zKey, aKey, sig->snr);
}

// Collect step of 261, 263 and 264: every shown channel's epochs that the
// epoch filter takes, their satellites in the epoch's order.
void collectSkySnr(SkyPass& pass) {
    // The selected slots are listed once per system up front, so the loop over epochs and
    // satellites does not ask the selection about every slot again. Filling by rising slot number
    // gives the ascending order.
    std::array<std::vector<u8>, kSystemRows> slots;
    for (int sys = 0; sys < kSystemRows; ++sys)
        for (int slot = 0; slot < kSlotRows; ++slot)
            if (pass.selection().signalSelected(sys, slot))
                slots[static_cast<std::size_t>(sys)].push_back(static_cast<u8>(slot));
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.shown(c)) continue;
        forEachSkyEpoch(pass, c, [&](const model::EpochRecord& epoch) {
            for (const model::SatEntry& sat : epoch.satellites())
                if (pass.selection().satSelected(sat.system, sat.prn) && !filterSat(pass.engine, &sat))
                    collectSkySatellite(pass, c, sat, slots[sat.system]);
        });
        // Runs inside the channel loop because the table has to be empty again before the next
        // channel adds. A cell exists only once a value was added, so count is at least 1. For the
        // dot plots there are no cells and nothing happens.
        pass.cells[static_cast<std::size_t>(c)].finish([](const SkyCell& cell) { return cell.sum / cell.count; });
    }
}

// Collect step of 265..267: the multipath walk of every shown channel, its
// pairs one after the other into the cells of their sky direction.
void collectSkyMp(SkyPass& pass) {
    const MultipathPlan plan = makeMultipathPlan(pass.selection());
    // Channel 0 is only a starting value; the loop sets the real channel before each walk.
    MultipathWalkRequest request{0, pass.first, pass.last, multipathOutputOf(pass.type), false};
    std::vector<std::vector<MultipathSample>> samples;
    // The slip plot shows a plain mean, the other two the root of the mean.
    const bool rms = pass.type != DT::kMpMwbSlipsVsElevAzim;
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.shown(c)) continue;
        request.channel = c;
        walkMultipath(pass.engine, plan, request, samples);
        CellList& cells = pass.cells[static_cast<std::size_t>(c)];
        i32 zKey = 0;
        i32 aKey = 0;
        // The pairs are not kept apart: samples of different signal pairs in the same direction
        // end up in one cell.
        for (const std::vector<MultipathSample>& pair : samples)
            for (const MultipathSample& s : pair)
                if (cellKeys(90.0 - s.elevation, s.azimuth, zKey, aKey)) cells.add(zKey, aKey, s.value);
        // The samples are summed as the walk delivers them, so for a true RMS they must already be
        // squares. Values of 0.04 and 0.16 average to 0.10, and the root of 0.316 m falls into
        // class 4, 0.3-0.4 m.
        cells.finish(
            [rms](const SkyCell& cell) { return rms ? std::sqrt(cell.sum / cell.count) : cell.sum / cell.count; });
    }
}

}  // namespace

// Returns the first class whose upper bound is not exceeded: 35 gives class 2, 35.1 gives class 3.
// A value that is not a number fails every comparison and would end in class 6, but paintSamples
// drops it beforehand.
int snrClassOf(f64 meanSnr) {
    constexpr f64 kUpper[kSkyClassCount - 1] = {20, 30, 35, 40, 45, 50};
    for (int m = 0; m < kSkyClassCount - 1; ++m)
        if (meanSnr <= kUpper[m]) return m;
    return kSkyClassCount - 1;
}

// The bounds fall from class to class, and each belongs to the better class below it: an RMS of
// exactly 0.8 m is class 2, 0.81 m is class 1. A share of 0.0025 lies between 0.002 and 0.003 and
// gives class 3.
int multipathClassOf(i32 dataType, f64 value) {
    const f64* bounds = dataType == DT::kMpMwbSlipsVsElevAzim ? kShareBounds : kRmsBounds;
    if (value > bounds[0]) return 0;
    for (int m = 1; m < kSkyClassCount - 1; ++m)
        if (value > bounds[m] && value <= bounds[m - 1]) return m;
    // Reached by values up to the last bound and by those that are not a number. The comparison
    // separates them: the first get class 6, the others class 0.
    return value <= bounds[kSkyClassCount - 2] ? kSkyClassCount - 1 : 0;
}

namespace {

// The brush and pen of each class of the plot's type.
struct ClassStyles {
    // Brush and pen of a class share one colour, so the outline of a dot does not stand out from
    // its filling.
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

// Both sets are built on first use and live until the program ends, so the returned reference
// stays valid. The dot plots also get the multipath set, but have no cells to use it on.
const ClassStyles& classStylesOf(const SkyPass& pass) {
    static const ClassStyles snr(kSnrClassColours);
    static const ClassStyles multipath(kMultipathClassColours);
    return pass.type == DT::kSnrVsElevAzim ? snr : multipath;
}

// Where a radius and azimuth land, from the square's corner.
platform::Point skyPosition(const SkyPass& pass, f64 radius, f64 azimuthDegrees) {
    // Azimuth 0 points up and grows clockwise, hence the sine for x and the subtracted cosine for
    // y, which counts downwards. With a side of 600 and a scale of 90, k is 3.33 pixels per
    // degree; zenith distance 45 at azimuth 90 lands at x 450, y 300. Nothing holds the radius to
    // the outer ring, so an SNR above 60 lands beyond it.
    const f64 a = azimuthDegrees * kPi / 180;
    const f64 k = 0.5 * pass.side / pass.radiusScale;
    return {platform::clampToPixel(pass.centre + std::sin(a) * radius * k),
            platform::clampToPixel(pass.centre - std::cos(a) * radius * k)};
}

// Adds the square's corner that skyPosition leaves out. The size is a half width, so 2 gives a box
// 4 pixels wide.
void dot(platform::Canvas& dc, platform::Point q, int half) {
    dc.ellipse({kSquareLeft + q.x - half, kSquareTop + q.y - half, kSquareLeft + q.x + half, kSquareTop + q.y + half});
}

// Paint step of the samples: each shown channel in turn, later channels over
// earlier ones; dots in the channel's colours, cells in their class's.
void paintSamples(const SkyPass& pass, platform::Canvas& dc) {
    const PlotGdiObjects& gdi = pass.engine.gdi;
    const ClassStyles& styles = classStylesOf(pass);
    const bool snrCells = pass.type == DT::kSnrVsElevAzim;
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.shown(c)) continue;
        const auto ch = static_cast<std::size_t>(c);
        // Selected anew for each channel, because the cells of the one before leave their class
        // colours on the canvas.
        dc.selectBrush(gdi.channelBrushes[ch]);
        dc.selectPen(gdi.channelPensA[ch]);
        for (const SkyPoint& p : pass.points[ch]) dot(dc, skyPosition(pass, p.radius, p.azimuth), 2);
        for (const SkyCell& cell : pass.cells[ch].cells) {
            if (snrCells && !(cell.sum >= 0.1)) continue;
            // The sum already holds the finished mean, RMS or share here, so finish must have run
            // for this channel.
            styles.select(dc, snrCells ? snrClassOf(cell.sum) : multipathClassOf(pass.type, cell.sum));
            dot(dc, skyPosition(pass, cell.zenithKey, cell.azimuthKey), snrCells ? 4 : 5);
        }
    }
}

// Ring values along the eastward and the northward radius, then the class
// legend (its place counted from the back buffer's corner).
void paintLabels(const SkyPass& pass, platform::Canvas& dc) {
    dc.selectFont(pass.engine.gdi.fonts[PlotFont::kAxis]);
    const i32 cx = pass.centre;
    // 15 degrees per ring, or 10 dB-Hz for the SNR radius.
    const i32 step = static_cast<i32>(pass.radiusScale / 6);
    char text[16];
    for (int c = 0; c <= 6; ++c) {
        const i32 lx = static_cast<i32>(cx + c * pass.side / 12);
        const i32 ly = static_cast<i32>(cx - c * pass.side / 12);
        // SNR rises outwards from 0 to 60. The other plots are labelled by elevation and so fall
        // from 90 at the centre to 0 at the rim: ring 2 reads 90 - 30 = 60.
        std::snprintf(text, sizeof text, "%d", pass.type == DT::kSnrVsAzimuth ? step * c : 90 - step * c);
        dc.textOut(kSquareLeft + lx, kSquareTop + cx - 3, text);
        // Ring 0 is skipped on the northward radius because the centre value was already written
        // by the line above.
        if (c > 0) dc.textOut(kSquareLeft + cx + 3, kSquareTop + ly, text);
    }
    if (!pass.classed()) return;
    const ClassStyles& styles = classStylesOf(pass);
    const bool snrCells = pass.type == DT::kSnrVsElevAzim;
    const char* const* texts = snrCells                                 ? kSnrClassTexts
                               : pass.type == DT::kMpMwbSlipsVsElevAzim ? kSlipClassTexts
                                                                        : kRmsClassTexts;
    // With a side of 600 the first entry is centred at 530 in both directions, and the seventh
    // sits 90 pixels lower.
    const i32 corner = static_cast<i32>(pass.side) - 70;
    const int half = snrCells ? 6 : 5;
    for (int m = 0; m < kSkyClassCount; ++m) {
        styles.select(dc, m);
        const i32 y = corner + 15 * m;
        dc.ellipse({corner - half, y - half, corner + half, y + half});
        std::string legend = texts[m];
        // Turns each double percent sign into one, as printf would. The search resumes behind the
        // sign that stays, so that it is not paired again.
        for (std::size_t at = legend.find("%%"); at != std::string::npos; at = legend.find("%%", at + 1))
            legend.erase(at, 1);
        dc.textOut(corner + 10, y - 6, legend);
    }
}

// Frame, samples and labels are painted in that order, so the dots cover the grid and the labels
// stay on top. The check comes first because the SkyPass constructor relies on a valid area and a
// workspace.
void drawSky(PlotEngine& engine, int area, void (*collect)(SkyPass&)) {
    if (area < 0 || area >= kMaxAreas || !engine.workspace) return;
    SkyPass pass(engine, area);
    startPass(pass);
    platform::Canvas* dc = engine.canvas();
    if (dc) paintFrame(pass, *dc);
    collect(pass);
    // Tested again only after collecting, so the gathering does not depend on a canvas.
    if (!dc) return;
    paintSamples(pass, *dc);
    paintLabels(pass, *dc);
}

}  // namespace

// Chooses the collector by the plot kind of the area's data type, where the draw functions have it
// fixed. It is not free of side effects: startPass resets the statistics of the panel. An invalid
// area or a missing workspace gives empty samples and changes nothing.
SkySamples collectSkySamples(PlotEngine& engine, int area) {
    SkySamples out;
    if (area < 0 || area >= kMaxAreas || !engine.workspace) return out;
    SkyPass pass(engine, area);
    startPass(pass);
    if (dataTypeIsKind(engine, pass.type, model::PlotKind::kSkyMultipath)) collectSkyMp(pass);
    else collectSkySnr(pass);
    // Copied, since the pass ends with this function.
    out.points = pass.points;
    for (std::size_t c = 0; c < kChannelCount; ++c) out.cells[c] = pass.cells[c].cells;
    return out;
}

void drawSkySnr(PlotEngine& engine, int area) { drawSky(engine, area, collectSkySnr); }

void drawSkyMp(PlotEngine& engine, int area) { drawSky(engine, area, collectSkyMp); }

}  // namespace plot
