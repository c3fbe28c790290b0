#include "plot/utm_view_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/data_type_ids.h"
#include "plot/data_type_labels.h"
#include "plot/map_view_steps.h"
#include "plot/panel_paint.h"
#include "plot/plot_axes.h"

namespace plot {

namespace {

bool hasUtm(const model::EpochRecord& e) { return std::isfinite(e.utmNorth) && std::isfinite(e.utmEast); }

// The round axes of northing and easting.
struct UtmAxes {
    AxisScale north;
    AxisScale east;
};

// Collect and scale steps: the extremes of both coordinates and their
// axes; false when no epoch counted or no axis fits.
bool scaleUtm(MapPass& pass, UtmAxes& axes) {
    axes.north = {-1e11, 1e11, 0, 0, 0};
    axes.east = {-1e11, 1e11, 0, 0, 0};
    forEachMapEpoch(pass, [&](int, i32, const model::EpochRecord& e) {
        if (!hasUtm(e)) return;
        pass.any = true;
        axes.north.dataMax = std::max(axes.north.dataMax, e.utmNorth);
        axes.north.dataMin = std::min(axes.north.dataMin, e.utmNorth);
        axes.east.dataMax = std::max(axes.east.dataMax, e.utmEast);
        axes.east.dataMin = std::min(axes.east.dataMin, e.utmEast);
    });
    return pass.any && niceAxisStep(&axes.north) && niceAxisStep(&axes.east);
}

// Mark step: northing from the left edge, easting from the top edge, each
// from the bottom of its axis.
void markUtm(MapPass& pass, const UtmAxes& axes) {
    const f64 scaleN = pass.side / (axes.north.top - axes.north.bottom);
    const f64 scaleE = pass.side / (axes.east.top - axes.east.bottom);
    forEachMapEpoch(pass, [&](int c, i32 row, const model::EpochRecord& e) {
        if (!hasUtm(e)) return;
        pass.marks.add(c, row, platform::clampToPixel16((e.utmNorth - axes.north.bottom) * scaleN),
                       platform::clampToPixel16((e.utmEast - axes.east.bottom) * scaleE));
    });
}

// Eleven labels per axis at the tenths of its span: northing under the
// square, easting inside its left edge.
// Writes a label unless it would cover one written before (with a gap of a
// few pixels): eleven northings of eleven digits are wider than a tenth of a
// small square, and the first one meets the last easting in the corner.
class LabelRow {
public:
    explicit LabelRow(platform::Canvas& dc) : dc_(dc) {}
    void write(i32 x, i32 y, const char* text) {
        const platform::Size size = dc_.textExtent(text);
        const platform::Rect box{x, y, x + size.width + kLabelGap, y + size.height};
        for (const platform::Rect& p : placed_)
            if (box.left < p.right && p.left < box.right && box.top < p.bottom && p.top < box.bottom) return;
        placed_.push_back(box);
        dc_.textOut(x, y, text);
    }

private:
    static constexpr i32 kLabelGap = 4;
    platform::Canvas& dc_;
    std::vector<platform::Rect> placed_;
};

// Eastings down the left edge, then northings along the bottom, at the grid
// lines: label i reads bottom + i x (top - bottom) / 10.
void paintUtmLabels(const MapPass& pass, platform::Canvas& dc, const UtmAxes& axes) {
    dc.selectFont(pass.ctx.gdi.fonts[PlotFont::kAxis]);
    const i32 end = static_cast<i32>(pass.side);
    LabelRow labels(dc);
    char text[48];
    for (int i = 0; i <= 10; ++i) {
        std::snprintf(text, sizeof text, "%.3f", axes.east.bottom + i * (axes.east.top - axes.east.bottom) / 10);
        labels.write(kMapLeft + 1, kMapTop + static_cast<i32>(i * pass.side / 10), text);
    }
    for (int i = 0; i <= 10; ++i) {
        std::snprintf(text, sizeof text, "%.3f", axes.north.bottom + i * (axes.north.top - axes.north.bottom) / 10);
        labels.write(kMapLeft + static_cast<i32>(i * pass.side / 10), kMapTop + end + 1, text);
    }
}

}  // namespace

void drawUtmView(const AreaContext& ctx, AreaOutput& out) {
    MapPass pass(ctx, out);
    startMapPass(pass);
    platform::Canvas* dc = ctx.canvas;
    if (dc) {
        std::string title;
        dataTypeLabel(model::DataType::kUtmView, title, pass.ws.settings);
        paintTitleAndLegend(ctx, kMapLeft, kMapTop, title);
    }
    UtmAxes axes;
    const bool scaled = scaleUtm(pass, axes);
    if (!dc) return;
    if (!pass.any) paintMapGrid(pass, *dc);
    if (!scaled) return;
    dc->selectBrush(platform::kNullBrush);
    markUtm(pass, axes);
    paintMapMarks(pass, *dc);
    paintMapGrid(pass, *dc);
    paintUtmLabels(pass, *dc, axes);
}

}  // namespace plot
