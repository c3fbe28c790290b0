#pragma once
// What every step of one drawing of a plot area shares: the area's context
// and output, the workspace, the area's data type and how many channels the
// project has. Each drawer's pass adds its own working state.

#include "model/workspace.h"
#include "plot/area_context.h"

namespace plot {

struct AreaPass {
    const AreaContext& ctx;
    AreaOutput& out;
    const model::Workspace& ws;
    i32 type;
    int inputs;

    AreaPass(const AreaContext& c, AreaOutput& o)
        : ctx(c), out(o), ws(c.ws), type(c.settings.dataType), inputs(c.inputs()) {}

    bool shown(int c) const { return ctx.shown(c); }
    // Shown, and not the reference channel of a delta plot.
    bool shownBesideDeltaReference(int c) const {
        return shown(c) && !(maths().deltaPlot != 0 && c == maths().deltaRefChannel);
    }
    const SatSigSelection& selection() const { return ctx.selection; }
    const PanelMathOptions& maths() const { return ctx.settings.maths; }
    const AreaFrame& frame() const { return out.frame; }
    PanelStats& stats() const { return out.stats; }
};

}  // namespace plot
