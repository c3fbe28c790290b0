#include "plot/mp_elevation_drawer.h"

#include <cmath>
#include <vector>

#include "model/data_type_ids.h"
#include "plot/multipath_walk.h"

namespace plot {

namespace {

namespace DT = model::DataType;

// Collect step: each channel's pairs one after the other into the bins of
// their elevation, then RMS (254, 255) or counts.
void collectMultipathBins(ElevationPass& pass) {
    const MultipathPlan plan = makeMultipathPlan(pass.selection());
    MultipathWalkRequest request{0, pass.rows.first, pass.rows.last, multipathOutputOf(pass.type), &pass.out.events};
    std::vector<std::vector<MultipathSample>> samples;
    const bool rms = pass.type == DT::kMp1RmsVsElevation || pass.type == DT::kMp2RmsVsElevation;
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.gathered(c)) continue;
        request.channel = c;
        walkMultipath(pass.ctx, plan, request, samples);
        BinList& bins = pass.bins[static_cast<std::size_t>(c)];
        for (const std::vector<MultipathSample>& pair : samples)
            for (const MultipathSample& s : pair) bins.add(static_cast<i32>(s.elevation), s.value);
        bins.finish([rms](const ElevationBin& b) { return rms ? std::sqrt(b.sum / b.count) : b.sum; });
    }
}

}  // namespace

ChannelElevationBins collectMpElevationBins(const AreaContext& ctx, AreaOutput& out) {
    ElevationPass pass(ctx, out);
    startElevationPass(pass);
    collectMultipathBins(pass);
    return pass.finishedBins();
}

void drawMpByElevation(const AreaContext& ctx, AreaOutput& out) {
    ElevationPass pass(ctx, out);
    startElevationPass(pass);
    collectMultipathBins(pass);
    const std::optional<AxisScale> axis = scaleElevationBins(pass);
    paintElevationBins(pass, axis);
}

}  // namespace plot
