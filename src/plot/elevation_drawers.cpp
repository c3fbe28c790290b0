#include "plot/elevation_drawers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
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

constexpr i32 kFrameLeft = 20;
constexpr i32 kFrameTop = 30;
constexpr i32 kFrameRightMargin = 140;
constexpr i32 kMaxElevationKey = 90;
constexpr int kJoinDistance = 5;  // pixels; markers further apart are joined by a line
constexpr int kMarkerRadius = 4;

const platform::Pen kWhitePen{platform::PenStyle::Solid, 1, platform::kWhite};

// One channel's bins in order of first appearance, found by key in constant time.
class BinList {
public:
    BinList() { slotOfKey_.fill(-1); }
    // The key comes from a file value: one outside 0..90 is not binned.
    void add(i32 key, f64 sample) {
        if (key < 0 || key > kMaxElevationKey) return;
        i32& slot = slotOfKey_[static_cast<std::size_t>(key)];
        if (slot < 0) {
            slot = static_cast<i32>(bins_.size());
            bins_.push_back({0, 0, key});
        }
        ElevationBin& b = bins_[static_cast<std::size_t>(slot)];
        b.sum += sample;
        ++b.count;
    }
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
struct ElevationPass {
    PlotEngine& engine;
    int area;
    PlotPanel& panel;
    const model::Workspace& ws;
    i32 type;
    int inputs;
    i32 first = 0;
    i32 last = 0;
    std::array<BinList, kChannelCount> bins;
    MinMax extremes;

    ElevationPass(PlotEngine& e, int k)
        : engine(e),
          area(k),
          panel(e.areas[static_cast<std::size_t>(k)]),
          ws(*e.workspace),
          type(panel.dataType),
          inputs(std::min<int>(ws.job.inputCount, kChannelCount)) {}

    bool shown(int c) const { return engine.channelFlags[static_cast<std::size_t>(c)] != ChannelShow::kHidden; }
    // Hidden channels and the reference channel of a delta plot are not gathered.
    bool gathered(int c) const { return shown(c) && !(panel.maths.deltaPlot != 0 && c == panel.maths.deltaRefChannel); }
    const SatSigSelection& selection() const { return engine.activeSelection(area); }
};

// Statistics mode 3 without records, the frame and the range of rows.
void startPass(ElevationPass& pass) {
    clearPanelStats(pass.panel.stats);
    pass.panel.stats.mode = StatsMode::kByElevation;
    PanelFrame frame{kFrameLeft, kFrameTop, static_cast<f64>(pass.engine.plotWidth - kFrameRightMargin), 0};
    layoutPanelFrame(pass.engine, pass.area, &frame);
    const i32 indexRows = static_cast<i32>(pass.ws.epochIndex.rows().size());
    pass.first = std::clamp(pass.engine.rangeFirstRow(), 0, indexRows);
    pass.last = std::clamp(pass.engine.rangeLastRow(), pass.first, indexRows);
}

// Collect step of the multipath types: each channel's pairs one after the
// other into the bins of their elevation, then RMS (254, 255) or counts.
void collectMultipathBins(ElevationPass& pass) {
    const MultipathPlan plan = makeMultipathPlan(pass.selection());
    MultipathWalkRequest request{0, pass.first, pass.last, multipathOutputOf(pass.type), true};
    std::vector<std::vector<MultipathSample>> samples;
    const bool rms = pass.type == DT::kMp1RmsVsElevation || pass.type == DT::kMp2RmsVsElevation;
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.gathered(c)) continue;
        request.channel = c;
        walkMultipath(pass.engine, plan, request, samples);
        BinList& bins = pass.bins[static_cast<std::size_t>(c)];
        for (const std::vector<MultipathSample>& pair : samples)
            for (const MultipathSample& s : pair) bins.add(static_cast<i32>(s.elevation), s.value);
        bins.finish([rms](const ElevationBin& b) { return rms ? std::sqrt(b.sum / b.count) : b.sum; });
    }
}

// The selected slots of each system, ascending.
using SlotLists = std::array<std::vector<u8>, kSystemRows>;
SlotLists selectedSlots(const SatSigSelection& sel) {
    SlotLists out;
    for (int sys = 0; sys < kSystemRows; ++sys)
        for (int slot = 0; slot < kSlotRows; ++slot)
            if (sel.signalSelected(sys, slot)) out[static_cast<std::size_t>(sys)].push_back(static_cast<u8>(slot));
    return out;
}

// The SNR samples of one epoch: every selected signal (in slot order) of
// every selected satellite with an elevation, in the epoch's order.
void collectSnrEpoch(const ElevationPass& pass, const SlotLists& slots, const model::EpochRecord& epoch,
                     BinList& bins) {
    const ElevAzimSource preference = pass.ws.settings.USE_CALC_ELAZ_CHECK;
    for (const model::SatEntry& sat : epoch.satellites()) {
        if (!pass.selection().satSelected(sat.system, sat.prn) || filterSat(pass.engine, &sat)) continue;
        std::optional<i32> key;  // read at the satellite's first signal
        for (u8 slot : slots[sat.system]) {
            const model::SignalEntry* sig = model::findSignalEntry(&sat, slot);
            if (!sig) continue;
            if (!key) {
                AngleReading elevation;
                const bool usable =
                    satElevation(&sat, &elevation, preference) && elevation.value >= 0.0f && elevation.value <= 90.0f;
                if (!usable) break;
                key = static_cast<i32>(elevation.value);
            }
            if (sig->snr >= 0.001f) bins.add(*key, sig->snr);
        }
    }
}

// Collect step of the SNR type: the mean SNR per degree.
void collectSnrBins(ElevationPass& pass) {
    const auto& rows = pass.ws.epochIndex.rows();
    const SlotLists slots = selectedSlots(pass.selection());
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.gathered(c)) continue;
        const model::ChannelRecord& ch = pass.ws.channels[static_cast<std::size_t>(c)];
        const std::size_t epochCount = model::channelEpochCount(ch);
        BinList& bins = pass.bins[static_cast<std::size_t>(c)];
        for (i32 r = pass.first; r < pass.last; ++r) {
            const i32 e = rows[static_cast<std::size_t>(r)].epoch[static_cast<std::size_t>(c)];
            if (e < 0 || static_cast<std::size_t>(e) >= epochCount) continue;
            const model::EpochRecord& epoch = ch.epochs[static_cast<std::size_t>(e)];
            if (epoch.positionType == model::PositionType::kGap || epoch.positionType == model::PositionType::kExcluded)
                continue;
            collectSnrEpoch(pass, slots, epoch, bins);
        }
        bins.finish([](const ElevationBin& b) { return b.sum / b.count; });
    }
}

// Scale step: the extremes of every bin, widened when they are one value;
// the value axis, none without a bin or when none fits.
std::optional<AxisScale> scaleBins(ElevationPass& pass) {
    for (const BinList& list : pass.bins)
        for (const ElevationBin& b : list.bins()) pass.extremes.add(b.sum);
    MinMax& e = pass.extremes;
    if (e.empty()) return std::nullopt;
    if (std::fabs(e.maximum - e.minimum) <= 5e-4) {
        e.maximum += 1;
        e.minimum -= 1;
    }
    AxisScale axis{e.maximum, e.minimum};
    if (!niceAxisStep(pass.engine, &axis)) return std::nullopt;
    return axis;
}

// One channel's markers in ascending elevation: an equal pixel draws nothing,
// markers more than 5 pixels apart are joined with pen B, except at the
// channel's first such jump.
void paintChannelBins(const ElevationPass& pass, const AxisScale& axis, std::size_t c, platform::Canvas& dc) {
    const PlotGdiObjects& gdi = pass.engine.gdi;
    const i32 x0 = pass.panel.left;
    const i32 y0 = pass.panel.top;
    const f64 w = pass.panel.plotWidth;
    const f64 h = pass.panel.plotHeight;
    const f64 scale = h / (axis.top - axis.bottom);
    dc.selectBrush(gdi.channelBrushes[c]);
    dc.selectPen(gdi.channelPensA[c]);
    int lastX = 0;
    int lastY = 0;
    bool first = true;
    for (const ElevationBin& b : pass.bins[c].bins()) {
        const int x = platform::clampToPixel(b.key * w / 90 - 1 + 0.5);
        const int y = platform::clampToPixel(h - std::fabs(b.sum - axis.bottom) * scale + 0.5);
        if (x == lastX && y == lastY) continue;
        if (std::abs(x - lastX) > kJoinDistance || std::abs(y - lastY) > kJoinDistance) {
            if (first) {
                first = false;
            } else {
                dc.selectPen(gdi.channelPensB[c]);
                dc.moveTo(x0 + lastX, y0 + lastY);
                dc.lineTo(x0 + x, y0 + y);
            }
        }
        dc.selectPen(gdi.channelPensA[c]);
        dc.ellipse({x0 + x - kMarkerRadius, y0 + y - kMarkerRadius, x0 + x + kMarkerRadius, y0 + y + kMarkerRadius});
        lastX = x;
        lastY = y;
    }
    dc.selectPen(kWhitePen);
    dc.selectBrush(platform::kWhiteBrush);
}

// Elevation labels 0, 10, ..., 90 under the grid lines and the axis caption.
void paintElevationAxis(const ElevationPass& pass, platform::Canvas& dc) {
    const PlotPanel& p = pass.panel;
    dc.selectFont(pass.engine.gdi.fonts[PlotFont::kAxis]);
    char text[16];
    for (int i = 0; i <= 9; ++i) {
        std::snprintf(text, sizeof text, "%d", 10 * i);
        dc.textOut(p.left + i * p.plotWidth / 9, p.top + p.plotHeight + 10, text);
    }
    dc.textOut(p.left + p.plotWidth / 2, p.top + p.plotHeight + 30, "Elevation, deg");
}

// Paint step: grid, markers of every shown channel, axes, title and legend
// last (over the top value label). An area without a bin keeps its grid and
// elevation axis but has no value axis; one whose axis does not fit shows
// its title and legend only.
void paintBins(ElevationPass& pass, const std::optional<AxisScale>& axis) {
    platform::Canvas* dc = pass.engine.canvas();
    if (!dc) return;
    std::string title;
    dataTypeLabel(pass.type, title, pass.ws.settings);
    seriesSuffix(title, &pass.panel.maths);
    if (!axis && !pass.extremes.empty()) {
        paintTitleAndLegend(pass.engine, pass.panel, title);
        return;
    }
    paintGrid(pass.engine, pass.panel);
    if (axis)
        for (int c = 0; c < pass.inputs; ++c)
            if (pass.shown(c)) paintChannelBins(pass, *axis, static_cast<std::size_t>(c), *dc);
    paintElevationAxis(pass, *dc);
    if (axis) {
        TickFrame ticks{pass.panel.plotHeight, pass.panel.left, pass.panel.top, model::dataTypeClass(pass.type)};
        drawYTickLabels(pass.engine, &*axis, &ticks);
    }
    paintTitleAndLegend(pass.engine, pass.panel, title);
}

}  // namespace

ChannelElevationBins collectElevationBins(PlotEngine& engine, int area) {
    ChannelElevationBins out;
    if (area < 0 || area >= kMaxAreas || !engine.workspace) return out;
    ElevationPass pass(engine, area);
    startPass(pass);
    if (dataTypeIsKind(engine, pass.type, model::PlotKind::kMultipathVsElevation)) collectMultipathBins(pass);
    else collectSnrBins(pass);
    for (std::size_t c = 0; c < kChannelCount; ++c) out[c] = pass.bins[c].bins();
    return out;
}

void drawMpByElevation(PlotEngine& engine, int area) {
    if (area < 0 || area >= kMaxAreas || !engine.workspace) return;
    ElevationPass pass(engine, area);
    startPass(pass);
    collectMultipathBins(pass);
    const std::optional<AxisScale> axis = scaleBins(pass);
    paintBins(pass, axis);
}

void drawSnrByElevAzim(PlotEngine& engine, int area) {
    if (area < 0 || area >= kMaxAreas || !engine.workspace) return;
    ElevationPass pass(engine, area);
    startPass(pass);
    collectSnrBins(pass);
    const std::optional<AxisScale> axis = scaleBins(pass);
    paintBins(pass, axis);
}

}  // namespace plot
