#pragma once
// The code multipath walk of the elevation and sky drawers: every selected
// signal of a satellite paired with its system's reference signal (the
// lowest selected slot) through one Mpcomb per pair, over the epoch rows of
// one channel. The rows are walked once; each pair keeps its own samples in
// row order, so a caller that takes the pairs one after the other sees the
// samples as a walk per pair would give them.

#include <array>
#include <vector>

#include "model/channel.h"
#include "plot/area_context.h"
#include "plot/event_rows.h"

namespace plot {

// What a multipath sample holds.
enum class MultipathOutput : u8 {
    kMp1Squared,  // square of the MP1 deviation, m^2
    kMp2Squared,
    kIonoSlip,  // 1 when the ionospheric-rate test started a new arc, else 0
    kMwSlip,    // 1 when the Melbourne-Wübbena test did
};

// A sample with the satellite's elevation (0..90 degrees: others are not
// kept) and azimuth (NaN when there is none), degrees.
struct MultipathSample {
    f64 value;
    f32 elevation;
    f32 azimuth;
};

// The pairs of a selection in walking order: system, selected PRN, selected
// slot other than the reference slot.
struct MultipathPlan {
    std::array<u8, kSystemRows> refSlot{};
    std::array<std::vector<u8>, kSystemRows> slots;  // without the reference slot
    std::array<u32, kSystemRows> firstPair{};
    std::array<std::array<i32, kSatNumberRows>, kSystemRows> prnPos{};  // -1 not selected
    std::array<u32, kSystemRows> prnCount{};
    u32 pairCount = 0;

    u32 pairOf(std::size_t system, i32 prnPosition, std::size_t slotPosition) const {
        return firstPair[system] + static_cast<u32>(prnPosition) * static_cast<u32>(slots[system].size()) +
               static_cast<u32>(slotPosition);
    }
};

MultipathPlan makeMultipathPlan(const SatSigSelection& selection);

// The rows first..last-1 of one channel; the gap and excluded rows met go to
// `events` when given (gap rows only while the redraw collects them). A
// channel without a known interval gives nothing.
struct MultipathWalkRequest {
    int channel = 0;
    i32 first = 0;
    i32 last = 0;
    MultipathOutput output = MultipathOutput::kMp1Squared;
    EventRows* events = nullptr;
};

// The samples of each pair of the plan, in row order, over the context's
// workspace with its satellite filter; `samples` is resized to the plan's
// pairs (its buffers are reused). Nothing for a channel outside 0..5.
void walkMultipath(const AreaContext& ctx, const MultipathPlan& plan, const MultipathWalkRequest& request,
                   std::vector<std::vector<MultipathSample>>& samples);

// Output of the data types 254..257 and 265..267.
MultipathOutput multipathOutputOf(i32 dataType);

}  // namespace plot
