#include "plot/plot_axes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <optional>

#include "plot/area_context.h"

namespace plot {

namespace {

struct AxisCandidate {
    f64 bottom;
    f64 top;
    f64 step;
};

// The narrowest candidate that holds the data with a margin; candidates are
// judged in the order found, the first of equal excesses wins.
class AxisSearch {
public:
    AxisSearch(f64 hi, f64 lo) : hi_(hi), lo_(lo), range_(std::fabs(hi - lo)) {}

    // The three placements of an axis of this step around the working minimum.
    void considerStep(f64 step, f64 workingLo) {
        // Truncated in f64: b / step exceeds 32 bits for metre coordinates at mm steps.
        const f64 base = step * std::trunc(workingLo / step);
        const f64 top = base + 9 * step;
        consider(base, top, step);
        consider(base - step, top - step, step);
        consider(base + step, top + step, step);
    }
    // The chosen axis, null when no candidate fitted.
    const AxisCandidate* best() const { return found_ ? &best_ : nullptr; }

private:
    void consider(f64 bottom, f64 top, f64 step) {
        if (bottom > lo_ || top < hi_) return;  // does not cover the data
        const f64 width = top - bottom;
        if (width < range_) return;
        if (std::fabs(top - hi_) < 1e-9 || std::fabs(bottom - lo_) < 1e-9) return;  // data on the frame
        const f64 excess = width - range_;
        if (excess < bestExcess_) {
            bestExcess_ = excess;
            best_ = AxisCandidate{bottom, top, step};
            found_ = true;
        }
    }
    f64 hi_;
    f64 lo_;
    f64 range_;
    f64 bestExcess_ = 1e11;
    AxisCandidate best_{};
    bool found_ = false;
};

// A working range of flat data is opened around its value (or around 0).
void openFlatRange(f64& a, f64& b) {
    if (std::fabs(a) > 1e-9) {
        a = a + 0.1 * a;
        b = b - 0.1 * a;
    } else {
        a += 1;
        b -= 1;
    }
}

// A ninth of the working range as mantissa s in [0.1, 1] times a power of
// ten; none when 20 steps of ten do not get it there.
std::optional<f64> powerOfTenOfStep(f64 s) {
    f64 m = 1;
    for (int i = 0; i < 20 && s >= 1; ++i) {
        s /= 10;
        m *= 10;
    }
    for (int i = 0; i < 20 && s <= 0.1; ++i) {
        s *= 10;
        m /= 10;
    }
    if (s >= 0.1 && s <= 1 && std::isfinite(m) && m > 0) return m;
    return std::nullopt;
}

// How each of the six passes widens the working range between repetitions.
void widenForPass(int pass, f64& a, f64& b) {
    switch (pass) {
        case 1: b -= 0.0025 * std::fabs(b); break;
        case 2: a += 0.0025 * std::fabs(a); break;
        case 3:
            a += 0.0025 * std::fabs(a);
            b -= 0.0025 * std::fabs(b);
            break;
        case 4:
            a += 0.025 * std::fabs(a);
            b -= 0.0025 * std::fabs(b);
            break;
        case 5:
            a += 0.0025 * std::fabs(a);
            b -= 0.025 * std::fabs(b);
            break;
        default: break;
    }
}

// One pass: 100 repetitions over a working range that the pass widens.
void searchPass(AxisSearch& search, int pass, f64 hi, f64 lo) {
    static constexpr f64 kFactors[] = {0.1, 0.2, 0.25, 0.5, 1.0};
    f64 a = hi;
    f64 b = lo;
    for (int rep = 0; rep < 100; ++rep) {
        if (std::fabs(a - b) / 9.0 < 1e-14) openFlatRange(a, b);
        if (const std::optional<f64> m = powerOfTenOfStep(std::fabs(a - b) / 9.0))
            for (f64 f : kFactors) search.considerStep(f * *m, b);
        widenForPass(pass, a, b);
    }
}

}  // namespace

bool niceAxisStep(AxisScale* scale) {
    if (!scale) return false;
    const f64 hi = scale->dataMax;
    const f64 lo = scale->dataMin;
    if (!std::isfinite(hi) || !std::isfinite(lo)) return false;
    AxisSearch search(hi, lo);
    for (int pass = 0; pass < 6; ++pass) searchPass(search, pass, hi, lo);
    const AxisCandidate* best = search.best();
    if (!best) return false;
    scale->top = best->top;
    scale->bottom = best->bottom;
    scale->step = best->step;
    return true;
}

bool drawYTickLabels(const AreaContext& ctx, const AxisScale* scale, const TickFrame* frame) {
    if (!scale || !frame) return false;
    platform::Canvas* dc = ctx.canvas;
    if (!dc) return true;
    const int decimals = frame->decimals == 255 ? 3 : frame->decimals == 0 ? 2 : frame->decimals;
    char text[64];
    for (int i = 0; i < 10; ++i) {
        const i32 yOffset = i * (frame->plotHeight / 9);
        const f64 value = scale->bottom + i * scale->step;
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        dc->textOut(frame->left + 10, frame->plotHeight + frame->top - yOffset - 2, text);
    }
    return true;
}

void drawChannelLegend(const AreaContext& ctx, i32 y, i32 x) {
    platform::Canvas* dc = ctx.canvas;
    if (!dc) return;
    const model::ProcessingJob& job = ctx.ws.job;
    const int inputs = ctx.inputs();
    const i32 y0 = y - 15;
    for (int c = 0; c < inputs; ++c) {
        const auto ch = static_cast<std::size_t>(c);
        dc->selectBrush(ctx.gdi.channelBrushes[ch]);
        dc->selectPen(ctx.gdi.channelPensA[ch]);
        dc->rectangle(platform::Rect{x, y0, x + 15, y0 + 7});
        const std::string_view name = job.inputs[ch].channelNameText();
        const platform::Size size = dc->textExtent(name);
        dc->textOut(x + 20, y0 - 3, name);
        x += size.width + 25;
    }
}

void drawEventMarks(const AreaContext& ctx, const EventRows& events, i32 x0, i32 y0, f64 width, u32 rows) {
    platform::Canvas* dc = ctx.canvas;
    if (!dc || rows == 0) return;
    const i64 first = ctx.firstRow;
    auto ticks = [&](const std::vector<u32>& list) {
        for (u32 r : list) {
            const i64 offset = static_cast<i64>(r) - first;
            if (offset < 0 || offset >= static_cast<i64>(rows)) continue;
            const int x = platform::clampToPixel(static_cast<f64>(offset) * width / rows - 1 + 0.5);
            dc->moveTo(x0 + x, y0);
            dc->lineTo(x0 + x, y0 + 7);
        }
    };
    dc->selectPen(ctx.gdi.cursorPen);
    ticks(events.gapRows());
    dc->selectPen(ctx.gdi.eventPen);
    ticks(events.excludedRows());
}

void drawBreakMarks(const AreaContext& ctx, i32 x0, i32 y0, i32 y1, f64 width, u32 rows) {
    platform::Canvas* dc = ctx.canvas;
    const std::vector<i32>& breaks = ctx.ws.epochIndex.breakRows();
    if (!dc || rows == 0 || breaks.empty()) return;
    const i64 first = ctx.firstRow;
    auto it = std::lower_bound(breaks.begin(), breaks.end(), ctx.firstRow);
    dc->selectPen(ctx.gdi.breakPen);
    int lastX = std::numeric_limits<int>::min();
    for (; it != breaks.end() && *it - first < static_cast<i64>(rows); ++it) {
        const int x = x0 + platform::clampToPixel(static_cast<f64>(*it - first) * width / rows - 1 + 0.5);
        if (x == lastX) continue;  // one line a pixel column, however many breaks share it
        lastX = x;
        dc->moveTo(x, y0);
        dc->lineTo(x, y1 + 10);
    }
}

}  // namespace plot
