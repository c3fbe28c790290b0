#include "plot/horizontal_view_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "model/data_type_ids.h"
#include "plot/data_type_labels.h"
#include "plot/map_view_steps.h"
#include "plot/panel_paint.h"
#include "plot/panel_stats.h"

namespace plot {

namespace {

bool hasOffsets(const model::EpochRecord& e) { return std::isfinite(e.offsetEast) && std::isfinite(e.offsetNorth); }

// Where the offsets are taken from, above the title.
void paintHeading(const MapPass& pass, platform::Canvas& dc) {
    const u8 source = pass.ws.job.referenceSource;
    const char* text = source == model::ReferenceSource::kMeanPosition ? "REF COORDS: average for EACH channel"
                       : source == model::ReferenceSource::kUserPoint  ? "REF COORDS: entered"
                                                                       : "REF COORDS: ?";
    dc.selectFont(pass.ctx.gdi.fonts[PlotFont::kAxis]);
    dc.textOut(kMapLeft, kMapTop - 30, text);
    const i32 headingEnd = kMapLeft + dc.textExtent(text).width;
    std::string title;
    dataTypeLabel(model::DataType::kHorizontalView, title, pass.ws.settings);
    paintTitleAndLegend(pass.ctx, kMapLeft, kMapTop, title, headingEnd);
}

// Collect step: the largest offset, and each epoch's horizontal distance
// into its channel's record.
f64 collectOffsets(MapPass& pass) {
    f64 largest = 0;
    forEachMapEpoch(pass, [&](int c, i32 row, const model::EpochRecord& e) {
        if (!hasOffsets(e)) return;
        pass.any = true;
        largest = std::max({largest, std::fabs(e.offsetEast), std::fabs(e.offsetNorth)});
        addPanelSingleSample(pass.stats(), c, row, std::hypot(e.offsetEast, e.offsetNorth));
    });
    computePanelStatistics(pass.stats(), pass.inputs);
    return largest;
}

// Scale step: the first half-width above the largest offset.
f64 pickRadius(f64 largest) {
    const auto* r = std::upper_bound(kHorizontalViewRadii.begin(), kHorizontalViewRadii.end(), largest);
    return r == kHorizontalViewRadii.end() ? kHorizontalViewRadii.back() : *r;
}

// Mark step: east to the right, north up, from the centre.
void markOffsets(MapPass& pass, f64 radius) {
    const f64 scale = 0.5 * pass.side / radius;
    const i32 c = static_cast<i32>(pass.side / 2);
    forEachMapEpoch(pass, [&](int ch, i32 row, const model::EpochRecord& e) {
        if (!hasOffsets(e)) return;
        pass.marks.add(ch, row, platform::clampToPixel16(c + e.offsetEast * scale),
                       platform::clampToPixel16(c - e.offsetNorth * scale));
    });
}

// Rings every fifth of the half-width, labelled left of the centre when
// an epoch set the scale.
void paintRings(const MapPass& pass, platform::Canvas& dc, f64 radius) {
    const i32 c = static_cast<i32>(pass.side / 2);
    dc.selectBrush(platform::kNullBrush);
    for (int b = 0; b <= 5; ++b) {
        const i32 r = static_cast<i32>(b * pass.side / 10);
        dc.ellipse({kMapLeft + c - r, kMapTop + c - r, kMapLeft + c + r, kMapTop + c + r});
    }
    if (!pass.any) return;
    dc.selectFont(pass.ctx.gdi.fonts[PlotFont::kAxis]);
    char text[32];
    for (int a = 1; a <= 5; ++a) {
        std::snprintf(text, sizeof text, "%0.3f", a * radius / 5);
        dc.textOut(kMapLeft + c - static_cast<i32>(a * pass.side / 10), kMapTop + c - 3, text);
    }
}

}  // namespace

void drawHorizontalView(const AreaContext& ctx, AreaOutput& out) {
    MapPass pass(ctx, out);
    startMapPass(pass);
    platform::Canvas* dc = ctx.canvas;
    if (dc) paintHeading(pass, *dc);
    const f64 radius = pickRadius(collectOffsets(pass));
    if (!dc) return;
    dc->selectBrush(platform::kNullBrush);
    markOffsets(pass, radius);
    paintMapMarks(pass, *dc);
    paintMapGrid(pass, *dc);
    paintRings(pass, *dc, radius);
}

}  // namespace plot
