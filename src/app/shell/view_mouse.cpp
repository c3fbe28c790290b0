// The view's mouse and key handlers: one class with view_controller.cpp.
// The plot frames start 20 pixels from the view's left edge and area 0's
// width value w is the frame width, so x - 20 is the place in the frame and
// w + 20 its right edge. The mouse capture of a drag is the window's own
// (the press grabs the pointer until the release).

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "app/shell/view_controller.h"
#include "model/data_type_ids.h"
#include "plot/cursor_readout.h"
#include "plot/plot_engine.h"
#include "plot/point_registry.h"
#include "plot/zoom_window.h"

namespace shell {

using model::f64;

namespace {

constexpr int kFrameLeft = 20;
constexpr f64 kZoomInShare = 0.25;   // a zoom-in click keeps half the span
constexpr f64 kZoomOutShare = 1.25;  // a zoom-out click widens it 2.5 times
constexpr f64 kMinZoomInRows = 50;   // below this a zoom-in click ends the mode
constexpr i32 kNarrowZoomRows = 18;  // the range it then takes
constexpr f64 kMinBandRows = 15;     // a shorter band cancels the area zoom
constexpr f64 kBandEndSnap = 15;     // a band ending this near the last row reaches it

bool pickable(const plot::PlotPanel& area) { return area.dataType != model::DataType::kHorizontalView; }

}  // namespace

plot::EpochSelection* ViewController::draggedBand() {
    if (subZeroArmed_) return subZero_.band.active ? &subZero_.band : nullptr;
    if (engine_.interaction.areaZoomArmed && engine_.interaction.band.active) return &engine_.interaction.band;
    return nullptr;
}

// ---- Press -------------------------------------------------------------------

bool ViewController::OnLButtonDown(u32, platform::Point point) {
    if (!mayDraw()) return false;
    if (subZeroArmed_) return startBand(subZero_.band, point.x);
    if (engine_.interaction.mouseMode != plot::MouseMode::kPointer && !engine_.interaction.areaZoomArmed) {
        // No frame laid out yet, or none left beside the docked panes.
        if (frameWidth() <= 0) return false;
        zoomClick(point.x);
        return true;
    }
    if (engine_.interaction.areaZoomArmed) return startBand(engine_.interaction.band, point.x);
    return placeCursor(point.x);
}

bool ViewController::startBand(plot::EpochSelection& band, int x) {
    const i32 w = frameWidth();
    band.active = 0;
    if (w <= 0) return true;
    band.active = 1;
    band.band.left = band.band.right = std::clamp(x, 0, w + kFrameLeft);
    return true;
}

void ViewController::zoomClick(int x) {
    const i32 w = frameWidth();
    const i32 rows = rowCount();
    const plot::ZoomWindow z = plot::zoomWindow(engine_.zoom, static_cast<u32>(rows));
    const f64 span = z.end - z.first;
    const f64 xr = std::clamp(x - kFrameLeft, 0, w);
    const f64 centre = std::trunc(span * xr / w + z.first);
    f64 first = 0;
    f64 last = 0;
    if (engine_.interaction.mouseMode == plot::MouseMode::kZoomIn) {
        first = std::max(centre - kZoomInShare * span, 0.0);
        last = std::min(centre + kZoomInShare * span, static_cast<f64>(rows));
        if (std::fabs(last - first) < kMinZoomInRows) {
            resetMouseMode();
            // The narrow range stays inside the index (all rows when fewer).
            last = std::min<f64>(first + kNarrowZoomRows, rows);
            first = std::max<f64>(std::min(first, last - kNarrowZoomRows), 0.0);
        }
    } else {
        first = std::max(centre - kZoomOutShare * span, 0.0);
        last = std::min(centre + kZoomOutShare * span, static_cast<f64>(rows));
        if (first < 1 && last >= rows - 1) resetMouseMode();
    }
    applyZoom(static_cast<i32>(first), static_cast<i32>(last));
}

void ViewController::applyZoom(i32 first, i32 last) {
    engine_.zoom.active = 1;
    engine_.zoom.firstRow = first;
    engine_.zoom.lastRow = last;
    refreshReferences();
    plot::redrawAllPanels(engine_);
}

// Each shown area's nearest point; the nearest of all (the later area on a
// tie) places the cursor line, and every area with a pick draws its markers
// or labels and its read-out at the line.
bool ViewController::placeCursor(int x) {
    std::array<std::optional<plot::PointPick>, plot::kMaxAreas> picks;
    int cursorArea = -1;
    for (int k = 0; k < engine_.areaCount && k < plot::kMaxAreas; ++k) {
        const plot::PlotPanel& area = engine_.areas[static_cast<std::size_t>(k)];
        if (!pickable(area)) continue;
        picks[static_cast<std::size_t>(k)] = plot::pickNearestEntry(area.registry, x);
        const auto& pick = picks[static_cast<std::size_t>(k)];
        if (pick && (cursorArea < 0 || pick->distance <= picks[static_cast<std::size_t>(cursorArea)]->distance))
            cursorArea = k;
    }
    view_.repaintNow();
    if (cursorArea < 0) return false;
    const plot::PlotPointEntry& at = engine_.areas[static_cast<std::size_t>(cursorArea)].registry.entry(
        picks[static_cast<std::size_t>(cursorArea)]->entry);
    engine_.interaction.cursorRow = at.row;
    plot::drawCursorLine(engine_, view_.overlay(), at.x);
    engine_.interaction.pickedPoints = {-1, -1, -1, -1};
    for (int k = 0; k < plot::kMaxAreas; ++k) {
        const auto& pick = picks[static_cast<std::size_t>(k)];
        if (!pick) continue;
        engine_.interaction.pickedPoints[static_cast<std::size_t>(k)] = pick->entry;
        plot::drawAreaCursor(engine_, k, pick->entry, at.x, static_cast<u32>(at.row));
    }
    return true;
}

// ---- Drag --------------------------------------------------------------------

bool ViewController::OnMouseMove(u32 keyFlags, platform::Point point) {
    plot::EpochSelection* band = draggedBand();
    if (band == nullptr || (keyFlags & MouseKey::kLeftButton) == 0) return true;
    const i32 w = frameWidth();
    if (w <= 0) {
        band->active = 0;
        return true;
    }
    const int x = std::clamp(point.x, kFrameLeft, w + kFrameLeft);
    view_.repaintNow();
    drawBands(*band, x, band == &subZero_.band);
    return true;
}

void ViewController::drawBands(const plot::EpochSelection& band, int x, bool subZero) {
    platform::Canvas* dc = view_.overlay();
    if (dc == nullptr) return;
    dc->setTextBackground(false, platform::kWhite);
    dc->selectBrush(platform::kNullBrush);
    dc->selectPen(subZero ? engine_.gdi.secondBandPen : engine_.gdi.bandPen);
    const int left = std::min(band.band.left, x);
    const int right = std::max(band.band.left, x);
    for (int k = 0; k < engine_.areaCount && k < plot::kMaxAreas; ++k) {
        const plot::PlotPanel& area = engine_.areas[static_cast<std::size_t>(k)];
        if (pickable(area)) dc->rectangle({left, area.top, right, area.top + area.plotHeight});
    }
}

// ---- Release -----------------------------------------------------------------

bool ViewController::OnLButtonUp(u32, platform::Point point) {
    plot::EpochSelection* band = draggedBand();
    if (band == nullptr) return false;
    engine_.interaction.band.active = 0;
    band->active = 0;
    if (!mayDraw() || frameWidth() <= 0 || rowCount() <= 0) return false;
    return releaseBand(*band, point.x);
}

// The band's pixels as rows of the zoom range: a zoom to them (its last row
// exclusive), or an inclusive range for the SUB-ZERO tool.
bool ViewController::releaseBand(plot::EpochSelection& band, int x) {
    const bool subZero = &band == &subZero_.band;
    const i32 w = frameWidth();
    const i32 rows = rowCount();
    const plot::ZoomWindow z = plot::zoomWindow(engine_.zoom, static_cast<u32>(rows));
    const f64 span = z.end - z.first;
    const f64 xr = std::clamp(x - kFrameLeft, 0, w);
    const f64 lastRow = subZero ? rows - 1 : rows;
    f64 start = std::clamp(span * (band.band.left - kFrameLeft) / w + z.first, 0.0, lastRow);
    f64 end = std::min(span * xr / w + z.first, lastRow);
    if (end >= rows - kBandEndSnap) end = lastRow;
    if (subZero) {
        setSubZeroArmed(false);
        showSubZero();
        SubZeroRange range{static_cast<u32>(start), static_cast<u32>(end), SubZeroMode::kExclude};
        if (range.firstRow > range.lastRow) std::swap(range.firstRow, range.lastRow);
        subZeroRange(range);
        return false;
    }
    if (std::fabs(end - start) < kMinBandRows) {
        cancelAreaZoom();
        view_.repaintNow();
        return false;
    }
    if (start > end) std::swap(start, end);
    applyZoom(static_cast<i32>(start), static_cast<i32>(end));
    return true;
}

bool ViewController::OnRButtonUp(u32, platform::Point) {
    resetMouseMode();
    cancelAreaZoom();
    return true;
}

// ---- Keys --------------------------------------------------------------------

bool ViewController::OnKeyDown(u32 keyCode, u32, u32) {
    if (!mayDraw() || engine_.interaction.cursorRow < 0) return true;
    const i32 first = engine_.rangeFirstRow();
    const i32 end = std::min(engine_.rangeLastRow(), rowCount());
    if (end <= first) return true;
    i32 row = engine_.interaction.cursorRow;
    if (keyCode == VirtualKey::kLeft) row = std::max(std::max(row - 1, 0), first);
    if (keyCode == VirtualKey::kRight) row = std::min(row + 1, end - 1);
    engine_.interaction.cursorRow = row;

    std::array<i32, plot::kMaxAreas> entries{-1, -1, -1, -1};
    int lineArea = -1;
    for (int k = 0; k < engine_.areaCount && k < plot::kMaxAreas; ++k) {
        entries[static_cast<std::size_t>(k)] =
            plot::entryOfRow(engine_.areas[static_cast<std::size_t>(k)].registry, first, row);
        if (lineArea < 0 && entries[static_cast<std::size_t>(k)] >= 0) lineArea = k;
    }
    view_.repaintNow();
    if (lineArea < 0) return true;
    const int x =
        engine_.areas[static_cast<std::size_t>(lineArea)].registry.entry(entries[static_cast<std::size_t>(lineArea)]).x;
    plot::drawCursorLine(engine_, view_.overlay(), x);
    for (int k = 0; k < plot::kMaxAreas; ++k)
        if (entries[static_cast<std::size_t>(k)] >= 0)
            plot::drawAreaCursor(engine_, k, entries[static_cast<std::size_t>(k)], x, static_cast<u32>(row));
    return true;
}

}  // namespace shell
