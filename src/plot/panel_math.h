#pragma once
// Series maths of a plot area: mean or first value removed, first and N-th
// derivative, moving-average smoothing, outlier removal and the difference
// against a reference channel, applied in place to the area's statistic
// records after a drawer has collected them.

#include <array>
#include <optional>

#include "plot/panel_stats.h"
#include "plot/plot_records.h"

namespace plot {

struct AreaContext;

// What the maths take from the project and the engine.
struct PanelMathContext {
    int channelCount = 0;                            // the project's input count
    ChannelFlagSet channelFlags{};                   // the engine's
    std::array<i32, kChannelCount> intervalMs{};     // each channel's data interval, 0 not yet known
    u32 fullDerivatives = 0;                         // MATH_FULL_DERIVATIVES
};

struct ValueExtremes {
    f64 maximum = 0;
    f64 minimum = 0;
};

// Applies the switched-on steps in this order: mean, first value, first
// derivative, smoothing, outliers, N-th derivative, delta against the
// reference channel; then recomputes the statistics. Hidden channels are
// left alone. Returns the extremes of every value the steps produced (all
// steps but the outlier removal), none when no value was produced or no
// switch is on (then nothing is touched).
std::optional<ValueExtremes> applyPanelMath(PanelStats& stats, const PanelMathOptions& maths,
                                            const PanelMathContext& context);

// The same for the statistics of a drawer's area, with the area's maths and
// the context's project and channel flags; the extremes are replaced only
// when values were produced.
void applyPanelMath(const AreaContext& ctx, PanelStats& stats, MinMax& extremes);

// False for data types drawn as bands or position scatters (plot kinds 1, 4,
// 9, 10), which the maths commands do not apply to; true otherwise, also for
// ids without properties.
bool dataTypeAcceptsMath(i32 id);

// The plot kind of the id's properties row is `kind` (false without a row).
bool dataTypeIsKind(i32 id, int kind);

// Data types whose values come from the satellites' orbit records:
// elevations, azimuths, IODE, satellite position and clock.
bool isOrbitDataType(i32 id);

}  // namespace plot
