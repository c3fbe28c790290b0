// The plot frames start 20 pixels from the view's left edge and area 0's
// width value w is the frame width, so x - 20 is the place in the frame and
// w + 20 its right edge. The mouse capture of a drag is the window's own
// (the press grabs the pointer until the release).

#include "app/shell/plot_interaction.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "app/shell/project_preparation.h"
#include "model/data_type_ids.h"
#include "plot/cursor_readout.h"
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

std::size_t at(int k) { return static_cast<std::size_t>(k); }

}  // namespace

PlotInteraction::PlotInteraction(plot::PlotEngine& engine, model::Workspace& workspace, platform::ViewHost& view,
                                 SubZeroFields& subZero, InteractionHost& host)
    : engine_(engine), workspace_(workspace), view_(view), subZero_(subZero), host_(host) {}

void PlotInteraction::resetMouseMode() {
    state_.mouseMode = plot::MouseMode::kPointer;
    host_.mouseModeChanged();
}

void PlotInteraction::cancelAreaZoom() {
    state_.areaZoomArmed = false;
    state_.band.active = 0;
}

plot::EpochSelection* PlotInteraction::draggedBand() {
    if (state_.subZeroArmed) return subZero_.band.active ? &subZero_.band : nullptr;
    if (state_.areaZoomArmed && state_.band.active) return &state_.band;
    return nullptr;
}

// ---- Press -------------------------------------------------------------------

bool PlotInteraction::press(const PointerEvent& event) {
    if (event.button != PointerButton::kLeft) return true;
    return leftDown(event.position);
}

bool PlotInteraction::leftDown(platform::Point point) {
    if (!mayDraw()) return false;
    if (state_.subZeroArmed) return startBand(subZero_.band, point.x);
    if (state_.mouseMode != plot::MouseMode::kPointer && !state_.areaZoomArmed) {
        // No frame laid out yet, or none left beside the docked panes.
        if (frameWidth() <= 0) return false;
        zoomClick(point.x);
        return true;
    }
    if (state_.areaZoomArmed) return startBand(state_.band, point.x);
    return placeCursor(point.x);
}

bool PlotInteraction::startBand(plot::EpochSelection& band, int x) {
    const i32 w = frameWidth();
    band.active = 0;
    if (w <= 0) return true;
    band.active = 1;
    band.band.left = band.band.right = std::clamp(x, 0, w + kFrameLeft);
    return true;
}

void PlotInteraction::zoomClick(int x) {
    const i32 w = frameWidth();
    const i32 rows = rowCount();
    const plot::ZoomWindow z = plot::zoomWindow(engine_.zoom, static_cast<u32>(rows));
    const f64 span = z.end - z.first;
    const f64 xr = std::clamp(x - kFrameLeft, 0, w);
    const f64 centre = std::trunc(span * xr / w + z.first);
    f64 first = 0;
    f64 last = 0;
    if (state_.mouseMode == plot::MouseMode::kZoomIn) {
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

void PlotInteraction::applyZoom(i32 first, i32 last) {
    engine_.zoom.active = 1;
    engine_.zoom.firstRow = first;
    engine_.zoom.lastRow = last;
    refreshReferencePositions(engine_);
    plot::redrawAllPanels(engine_);
}

// Each shown area's nearest point; the nearest of all (the later area on a
// tie) places the cursor line, and every area with a pick draws its markers
// or labels and its read-out at the line.
bool PlotInteraction::placeCursor(int x) {
    std::array<std::optional<plot::PointPick>, plot::kMaxAreas> picks;
    int cursorArea = -1;
    for (int k = 0; k < engine_.areaCount && k < plot::kMaxAreas; ++k) {
        const plot::PlotPanel& area = engine_.areas[at(k)];
        if (!pickable(area)) continue;
        picks[at(k)] = plot::pickNearestEntry(area.registry, x);
        if (picks[at(k)] && (cursorArea < 0 || picks[at(k)]->distance <= picks[at(cursorArea)]->distance))
            cursorArea = k;
    }
    view_.repaintNow();
    if (cursorArea < 0) return false;
    const plot::PlotPointEntry& line = engine_.areas[at(cursorArea)].registry.entry(picks[at(cursorArea)]->entry);
    state_.cursorRow = line.row;
    plot::drawCursorLine(engine_, view_.overlay(), line.x);
    state_.pickedPoints = {-1, -1, -1, -1};
    for (int k = 0; k < plot::kMaxAreas; ++k) {
        if (!picks[at(k)]) continue;
        state_.pickedPoints[at(k)] = picks[at(k)]->entry;
        plot::drawAreaCursor(engine_, k, picks[at(k)]->entry, line.x, static_cast<u32>(line.row));
    }
    return true;
}

// ---- Drag --------------------------------------------------------------------

bool PlotInteraction::move(const PointerEvent& event) {
    plot::EpochSelection* band = draggedBand();
    if (band == nullptr || !event.leftHeld) return true;
    const i32 w = frameWidth();
    if (w <= 0) {
        band->active = 0;
        return true;
    }
    const int x = std::clamp(event.position.x, kFrameLeft, w + kFrameLeft);
    view_.repaintNow();
    drawBands(*band, x, band == &subZero_.band);
    return true;
}

void PlotInteraction::drawBands(const plot::EpochSelection& band, int x, bool subZero) {
    platform::Canvas* dc = view_.overlay();
    if (dc == nullptr) return;
    dc->setTextBackground(false, platform::kWhite);
    dc->selectBrush(platform::kNullBrush);
    dc->selectPen(subZero ? engine_.gdi.secondBandPen : engine_.gdi.bandPen);
    const int left = std::min(band.band.left, x);
    const int right = std::max(band.band.left, x);
    for (int k = 0; k < engine_.areaCount && k < plot::kMaxAreas; ++k) {
        const plot::PlotPanel& area = engine_.areas[at(k)];
        if (pickable(area)) dc->rectangle({left, area.top, right, area.top + area.plotHeight});
    }
}

// ---- Release -----------------------------------------------------------------

bool PlotInteraction::release(const PointerEvent& event) {
    switch (event.button) {
        case PointerButton::kLeft: return leftUp(event.position);
        case PointerButton::kRight:
            // A right click leaves the zoom modes.
            resetMouseMode();
            cancelAreaZoom();
            return true;
        default: return true;
    }
}

bool PlotInteraction::leftUp(platform::Point point) {
    plot::EpochSelection* band = draggedBand();
    if (band == nullptr) return false;
    state_.band.active = 0;
    band->active = 0;
    if (!mayDraw() || frameWidth() <= 0 || rowCount() <= 0) return false;
    return releaseBand(*band, point.x);
}

// The band's pixels as rows of the zoom range: a zoom to them (its last row
// exclusive), or an inclusive range for the SUB-ZERO tool.
bool PlotInteraction::releaseBand(plot::EpochSelection& band, int x) {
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
        state_.subZeroArmed = false;
        SubZeroRange range{static_cast<u32>(start), static_cast<u32>(end), SubZeroMode::kExclude};
        if (range.firstRow > range.lastRow) std::swap(range.firstRow, range.lastRow);
        host_.subZeroBand(range);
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

// ---- Keys --------------------------------------------------------------------

bool PlotInteraction::keyDown(StepKey key) {
    if (!mayDraw() || state_.cursorRow < 0) return true;
    const i32 first = engine_.rangeFirstRow();
    const i32 end = std::min(engine_.rangeLastRow(), rowCount());
    if (end <= first) return true;
    stepCursor(key, first, end);
    drawCursorAtRow(first, state_.cursorRow);
    return true;
}

// A step goes to the nearest row on that side where an area drew a point,
// over rows without one (a sparse stretch, a gap), and stays put when there
// is none. A cursor left of the range (after a zoom) comes to the range's
// first drawn row on a left step, one right of it to the last on a right step.
void PlotInteraction::stepCursor(StepKey key, i32 first, i32 end) {
    if (key != StepKey::kLeft && key != StepKey::kRight) return;
    const int direction = key == StepKey::kLeft ? -1 : 1;
    // The nearest drawn row of all areas from `row` towards `dir`, -1 none.
    const auto nearest = [&](i32 row, int dir) {
        i32 best = -1;
        for (int k = 0; k < engine_.areaCount && k < plot::kMaxAreas; ++k) {
            const i32 r = plot::nextRowWithPoint(engine_.areas[at(k)].registry, first, row, dir);
            if (r >= 0 && (best < 0 || (dir < 0 ? r > best : r < best))) best = r;
        }
        return best;
    };
    const i32 row = state_.cursorRow;
    i32 next = nearest(row, direction);
    if (next < 0 && direction < 0 && row < first) next = nearest(first - 1, 1);
    if (next < 0 && direction > 0 && row >= end) next = nearest(end, -1);
    if (next >= 0) state_.cursorRow = next;
}

// The line at the row's point in the first area that has one, and every
// area's markers and read-out at it.
void PlotInteraction::drawCursorAtRow(i32 first, i32 row) {
    std::array<i32, plot::kMaxAreas> entries{-1, -1, -1, -1};
    int lineArea = -1;
    for (int k = 0; k < engine_.areaCount && k < plot::kMaxAreas; ++k) {
        entries[at(k)] = plot::entryOfRow(engine_.areas[at(k)].registry, first, row);
        if (lineArea < 0 && entries[at(k)] >= 0) lineArea = k;
    }
    view_.repaintNow();
    if (lineArea < 0) return;
    const int x = engine_.areas[at(lineArea)].registry.entry(entries[at(lineArea)]).x;
    plot::drawCursorLine(engine_, view_.overlay(), x);
    for (int k = 0; k < plot::kMaxAreas; ++k)
        if (entries[at(k)] >= 0) plot::drawAreaCursor(engine_, k, entries[at(k)], x, static_cast<u32>(row));
}

}  // namespace shell
