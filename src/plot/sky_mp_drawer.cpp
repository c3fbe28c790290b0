/*
 * Bins the samples of the multipath walk into sky cells, channel by channel, and reduces each cell
 * to an RMS or a slip share. Both entry points hand the same two steps to the shared sky frame, so
 * collecting alone and drawing go through one collect function.
 */
#include "plot/sky_mp_drawer.h"

#include <cmath>
#include <vector>

#include "model/data_type_ids.h"
#include "plot/multipath_walk.h"

namespace plot {

namespace {

namespace DT = model::DataType;

// Collect step: the multipath walk of every shown channel, its pairs one
// after the other into the cells of their sky direction.
void collectSkyMp(SkyPass& pass) {
    const MultipathPlan plan = makeMultipathPlan(pass.selection());
    MultipathWalkRequest request{0, pass.rows.first, pass.rows.last, multipathOutputOf(pass.type), nullptr};
    std::vector<std::vector<MultipathSample>> samples;
    const bool rms = pass.type != DT::kMpMwbSlipsVsElevAzim;
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.shown(c)) continue;
        request.channel = c;
        walkMultipath(pass.ctx, plan, request, samples);
        SkyCellList& cells = pass.cells[static_cast<std::size_t>(c)];
        i32 zKey = 0;
        i32 aKey = 0;
        // Zenith distance is 90 minus elevation: a sample at 30 degrees is binned under 60.
        // Directions that are not finite are left out.
        for (const std::vector<MultipathSample>& pair : samples)
            for (const MultipathSample& s : pair)
                if (skyCellKeys(90.0 - s.elevation, s.azimuth, zKey, aKey)) cells.add(zKey, aKey, s.value);
        // Must run before the next channel: the key table is shared, and finishing sets this
        // channel's entries back to -1.
        cells.finish(
            [rms](const SkyCell& cell) { return rms ? std::sqrt(cell.sum / cell.count) : cell.sum / cell.count; });
    }
}

bool drawsSkyMp(i32 type) {
    return type == DT::kMp1RmsVsElevAzim || type == DT::kMp2RmsVsElevAzim || type == DT::kMpMwbSlipsVsElevAzim;
}

constexpr SkyDrawerSteps kSteps{drawsSkyMp, collectSkyMp};

}  // namespace

SkySamples collectSkyMpSamples(const AreaContext& ctx, AreaOutput& out) { return collectSky(ctx, out, kSteps); }

void drawSkyMp(const AreaContext& ctx, AreaOutput& out) { drawSky(ctx, out, kSteps); }

}  // namespace plot
