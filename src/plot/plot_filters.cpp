#include "plot/plot_filters.h"

#include "plot/plot_engine.h"

namespace plot {

bool filterEpoch(const PlotEngine& engine, const model::EpochRecord* epoch) {
    return epochRejected(epoch, engine.filters);
}

bool filterSat(const PlotEngine& engine, const model::SatEntry* sat) {
    // An engine without a workspace reads elevations by the default settings.
    static const model::GeneralSettings defaults{};
    return satRejected(sat, engine.filters, engine.workspace ? engine.workspace->settings : defaults);
}

bool filterPseudorange(const PlotEngine& engine, const model::SignalEntry* signal) {
    return pseudorangeRejected(signal, engine.filters);
}

}  // namespace plot
