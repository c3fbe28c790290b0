#include "plot/map_view_steps.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "plot/panel_stats.h"
#include "plot/plot_filters.h"

namespace plot {

namespace {

u32 pixelKey(i16 x, i16 y) { return static_cast<u32>(static_cast<u16>(x)) << 16 | static_cast<u16>(y); }

}  // namespace

void MapMarkLists::add(int c, i32 row, i16 x, i16 y) {
    const auto ch = static_cast<std::size_t>(c);
    if ((x != prevX_ || y != prevY_) && points_[ch].insert(pixelKey(x, y)).second)
        lists_[ch].push_back({x, y, 0, 0, MapMark::kPoint});
    const bool jump = std::abs(x - prevX_) > kMapJoinDistance || std::abs(y - prevY_) > kMapJoinDistance;
    if (jump && row != 0) lists_[ch].push_back({prevX_, prevY_, x, y, MapMark::kLine});
    prevX_ = x;
    prevY_ = y;
}

void startMapPass(MapPass& pass) {
    clearPanelStats(pass.stats());
    preparePanelSingleStats(pass.stats(), pass.inputs);
    pass.side = pass.ctx.view.height - kMapMargin;
    pass.out.frame = {kMapLeft, kMapTop, static_cast<i32>(pass.side), static_cast<i32>(pass.side)};
    pass.rows = drawnRows(pass.ctx);
}

bool mapEpochCounts(const AreaContext& ctx, const model::EpochRecord& epoch) {
    namespace PT = model::PositionType;
    const u8 t = epoch.positionType;
    if (t == PT::kNoFix || t == PT::kNone || t == PT::kGap || t == PT::kExcluded) return false;
    if (!(epoch.flags & model::EpochFlags::kPosition)) return false;
    return !ctx.rejectsEpoch(&epoch);
}

void paintMapMarks(const MapPass& pass, platform::Canvas& dc) {
    const PlotGdiObjects& gdi = pass.ctx.gdi;
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.shown(c)) continue;
        const auto ch = static_cast<std::size_t>(c);
        dc.selectBrush(gdi.channelBrushes[ch]);
        dc.selectPen(gdi.channelPensA[ch]);
        bool firstLine = true;
        for (const MapMark& m : pass.marks.marks(c)) {
            if (m.kind == MapMark::kLine) {
                if (!std::exchange(firstLine, false)) {
                    dc.moveTo(kMapLeft + m.x1, kMapTop + m.y1);
                    dc.lineTo(kMapLeft + m.x2, kMapTop + m.y2);
                }
                continue;
            }
            const int x = kMapLeft + m.x1;
            const int y = kMapTop + m.y1;
            dc.ellipse({x - kMapDotRadius, y - kMapDotRadius, x + kMapDotRadius, y + kMapDotRadius});
        }
    }
}

void paintMapGrid(const MapPass& pass, platform::Canvas& dc) {
    const i32 end = static_cast<i32>(pass.side);
    dc.selectPen(pass.ctx.gdi.gridPen);
    for (int i = 0; i <= 10; ++i) {
        if (i == 5) continue;
        const i32 g = static_cast<i32>(i * pass.side / 10);
        dc.moveTo(kMapLeft + g, kMapTop);
        dc.lineTo(kMapLeft + g, kMapTop + end);
        dc.moveTo(kMapLeft, kMapTop + g);
        dc.lineTo(kMapLeft + end, kMapTop + g);
    }
    const i32 half = end / 2;
    dc.moveTo(kMapLeft, kMapTop + half);
    dc.lineTo(kMapLeft + end, kMapTop + half);
    dc.moveTo(kMapLeft + half, kMapTop);
    dc.lineTo(kMapLeft + half, kMapTop + end);
}

}  // namespace plot
