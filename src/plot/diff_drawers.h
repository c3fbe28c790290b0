#pragma once
// The drawers of observations differenced between receivers: single
// differences (plot kind 11: raw and clock-steered phase and code) and
// double differences (plot kind 12: phase and code) of every shown channel
// against the reference receiver, the first shown channel, epoch by epoch
// through the common epoch index. Like the per-satellite series drawer they
// run in four steps: collect (one walk of the rows per channel, on up to
// four workers of the task pool), scale (statistics, maths and an axis
// exactly over the data), paint (the shared steps of panel_paint, one colour
// per series) and register (beside the painting).

#include <array>
#include <cstddef>

#include "platform/canvas.h"
#include "plot/area_context.h"

namespace plot {

// The series colours in drawing order; the 36th series takes the first again.
inline constexpr std::size_t kDiffColourCount = 35;
extern const std::array<platform::Rgb, kDiffColourCount> kDiffSeriesColours;

// Draw the area of the context into its canvas.
void drawSingleDiffs(const AreaContext& ctx, AreaOutput& out);
void drawDoubleDiffs(const AreaContext& ctx, AreaOutput& out);

}  // namespace plot
