#include "plot/area_context.h"

namespace plot {

void layoutPanelFrame(const AreaContext& ctx, AreaOutput& out, PanelFrame* frame) {
    if (!frame) return;
    const int n = ctx.view.areaCount;
    f64 height = 0;
    if (n == 1) height = ctx.view.height - 80.0;
    else if (n >= 2 && n <= kMaxAreas) height = static_cast<f64>(ctx.view.height) / n - 80.0;
    frame->height = height;
    frame->top += ctx.area * (static_cast<i32>(height) + 80);
    out.frame.left = frame->left;
    out.frame.top = frame->top;
    out.frame.plotWidth = platform::clampToPixel(frame->width);
    out.frame.plotHeight = static_cast<i32>(height);
}

}  // namespace plot
