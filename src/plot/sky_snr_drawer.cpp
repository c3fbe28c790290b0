#include "plot/sky_snr_drawer.h"

#include <cmath>
#include <vector>

#include "model/data_type_ids.h"
#include "plot/plot_filters.h"
#include "plot/sat_observables.h"

namespace plot {

namespace {

namespace DT = model::DataType;

// The satellite's elevation and azimuth; false without either, or with an
// elevation outside 0..90 degrees.
bool skyAngles(const SkyPass& pass, const model::SatEntry& sat, f64& elevation, f64& azimuth) {
    const ElevAzimSource preference = pass.ws.settings.USE_CALC_ELAZ_CHECK;
    AngleReading e;
    AngleReading a;
    if (!satAzimuth(&sat, &a, preference) || !satElevation(&sat, &e, preference)) return false;
    if (!(e.value >= 0.0f && e.value <= 90.0f) || !std::isfinite(a.value)) return false;
    elevation = e.value;
    azimuth = a.value;
    return true;
}

// One selected satellite of an epoch: its path dot (263), its SNR dots (261)
// or its SNR into the cells (264), its selected slots in ascending order.
void collectSkySatellite(SkyPass& pass, int channel, const model::SatEntry& sat, const std::vector<u8>& slots) {
    const auto c = static_cast<std::size_t>(channel);
    f64 elevation = 0;
    f64 azimuth = 0;
    if (pass.type == DT::kSvPath) {
        if (skyAngles(pass, sat, elevation, azimuth) && 90 - elevation >= 0.001)
            pass.points[c].push_back({static_cast<f32>(90 - elevation), static_cast<f32>(azimuth)});
        return;
    }
    if (pass.type == DT::kSnrVsAzimuth) {
        AngleReading a;
        if (!satAzimuth(&sat, &a, pass.ws.settings.USE_CALC_ELAZ_CHECK) || !std::isfinite(a.value)) return;
        for (u8 slot : slots)
            if (const model::SignalEntry* sig = model::findSignalEntry(&sat, slot))
                if (sig->snr >= 0.001f && std::isfinite(sig->snr)) pass.points[c].push_back({sig->snr, a.value});
        return;
    }
    i32 zKey = 0;
    i32 aKey = 0;
    if (!skyAngles(pass, sat, elevation, azimuth) || !(90 - elevation >= 0.001) ||
        !skyCellKeys(90 - elevation, azimuth, zKey, aKey))
        return;
    for (u8 slot : slots)
        if (const model::SignalEntry* sig = model::findSignalEntry(&sat, slot))
            if (sig->snr >= 0.1f) pass.cells[c].add(zKey, aKey, sig->snr);
}

// Collect step: every shown channel's epochs that the epoch filter takes,
// their satellites in the epoch's order.
void collectSkySnr(SkyPass& pass) {
    const SlotLists slots = selectedSlotLists(pass.selection());
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.shown(c)) continue;
        forEachDataEpoch(pass.ws, c, pass.rows, [&](const model::EpochRecord& epoch) {
            if (pass.ctx.rejectsEpoch(&epoch)) return;
            for (const model::SatEntry& sat : epoch.satellites())
                if (pass.selection().satSelected(sat.system, sat.prn) && !pass.ctx.rejectsSat(&sat))
                    collectSkySatellite(pass, c, sat, slots[sat.system]);
        });
        pass.cells[static_cast<std::size_t>(c)].finish([](const SkyCell& cell) { return cell.sum / cell.count; });
    }
}

// 262 has no rule of its own: it is not drawn.
bool drawsSkySnr(i32 type) { return type == DT::kSnrVsAzimuth || type == DT::kSvPath || type == DT::kSnrVsElevAzim; }

constexpr SkyDrawerSteps kSteps{drawsSkySnr, collectSkySnr};

}  // namespace

SkySamples collectSkySnrSamples(const AreaContext& ctx, AreaOutput& out) { return collectSky(ctx, out, kSteps); }

void drawSkySnr(const AreaContext& ctx, AreaOutput& out) { drawSky(ctx, out, kSteps); }

}  // namespace plot
