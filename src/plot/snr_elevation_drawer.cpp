#include "plot/snr_elevation_drawer.h"

#include <optional>
#include <vector>

#include "model/data_type_ids.h"
#include "plot/plot_filters.h"
#include "plot/sat_observables.h"

namespace plot {

namespace {

// The SNR samples of one epoch: every selected signal (in slot order) of
// every selected satellite with an elevation, in the epoch's order.
void collectSnrEpoch(const ElevationPass& pass, const SlotLists& slots, const model::EpochRecord& epoch,
                     BinList& bins) {
    const ElevAzimSource preference = pass.ws.settings.USE_CALC_ELAZ_CHECK;
    for (const model::SatEntry& sat : epoch.satellites()) {
        if (!pass.selection().satSelected(sat.system, sat.prn) || pass.ctx.rejectsSat(&sat)) continue;
        std::optional<i32> key;  // read at the satellite's first signal
        for (u8 slot : slots[sat.system]) {
            const model::SignalEntry* sig = model::findSignalEntry(&sat, slot);
            if (!sig) continue;
            if (!key) {
                AngleReading elevation;
                const bool usable =
                    satElevation(&sat, &elevation, preference) && elevation.value >= 0.0f && elevation.value <= 90.0f;
                if (!usable) break;
                key = static_cast<i32>(elevation.value);
            }
            if (sig->snr >= 0.001f) bins.add(*key, sig->snr);
        }
    }
}

// Collect step: the mean SNR per degree.
void collectSnrBins(ElevationPass& pass) {
    const SlotLists slots = selectedSlotLists(pass.selection());
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.gathered(c)) continue;
        BinList& bins = pass.bins[static_cast<std::size_t>(c)];
        forEachDataEpoch(pass.ws, c, pass.rows,
                         [&](const model::EpochRecord& epoch) { collectSnrEpoch(pass, slots, epoch, bins); });
        bins.finish([](const ElevationBin& b) { return b.sum / b.count; });
    }
}

// The other data types of the plot kind (253, 258..260) have no rule of
// their own: they are not drawn.
bool drawsSnrByElevation(const AreaContext& ctx, AreaOutput& out) {
    if (ctx.settings.dataType == model::DataType::kSnrVsElevation) return true;
    clearPanelStats(out.stats);
    return false;
}

}  // namespace

ChannelElevationBins collectSnrElevationBins(const AreaContext& ctx, AreaOutput& out) {
    if (!drawsSnrByElevation(ctx, out)) return {};
    ElevationPass pass(ctx, out);
    startElevationPass(pass);
    collectSnrBins(pass);
    return pass.finishedBins();
}

void drawSnrByElevAzim(const AreaContext& ctx, AreaOutput& out) {
    if (!drawsSnrByElevation(ctx, out)) return;
    ElevationPass pass(ctx, out);
    startElevationPass(pass);
    collectSnrBins(pass);
    const std::optional<AxisScale> axis = scaleElevationBins(pass);
    paintElevationBins(pass, axis);
}

}  // namespace plot
