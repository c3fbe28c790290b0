#include "plot/multipath_walk.h"

#include <cmath>
#include <limits>
#include <optional>

#include "model/data_type_ids.h"
#include "model/signal_catalog.h"
#include "model/units.h"
#include "plot/mpcomb.h"
#include "plot/sat_series_values.h"
#include "plot/series_steps.h"

namespace plot {

namespace {

namespace DT = model::DataType;

constexpr f32 kNoAngle = std::numeric_limits<f32>::quiet_NaN();

// One pair's combination and whether its carriers are set.
struct PairState {
    Mpcomb mp;
    bool carriersSet = false;
};

// Elevation and azimuth of a satellite, read once per epoch when a sample needs them.
struct SatAngles {
    bool read = false;
    bool usable = false;  // an elevation within 0..90 degrees
    f32 elevation = kNoAngle;
    f32 azimuth = kNoAngle;
};

class MultipathWalker {
public:
    MultipathWalker(const AreaContext& ctx, const MultipathPlan& plan, const MultipathWalkRequest& request,
                    std::vector<std::vector<MultipathSample>>& samples)
        : ctx_(ctx),
          plan_(plan),
          request_(request),
          ch_(ctx.ws.channels[static_cast<std::size_t>(request.channel)]),
          preference_(ctx.ws.settings.USE_CALC_ELAZ_CHECK),
          samples_(samples),
          seen_(static_cast<std::size_t>(kSystemRows) * kSatNumberRows, 0) {}

    void run() {
        samples_.resize(plan_.pairCount);
        for (std::vector<MultipathSample>& s : samples_) s.clear();
        // Without a known interval every epoch would start a new arc and
        // MP1/MP2 would read exactly 0: such a channel gives nothing.
        if (ch_.intervalMs <= 0 || plan_.pairCount == 0) return;
        startPairs();
        const auto& rows = ctx_.ws.epochIndex.rows();
        const std::size_t epochCount = model::channelEpochCount(ch_);
        const auto c = static_cast<std::size_t>(request_.channel);
        for (i32 r = request_.first; r < request_.last; ++r) {
            const i32 e = rows[static_cast<std::size_t>(r)].epoch[c];
            if (e < 0 || static_cast<std::size_t>(e) >= epochCount) continue;
            walkEpoch(ch_.epochs[static_cast<std::size_t>(e)], r);
        }
    }

private:
    void startPairs() {
        pairs_.assign(plan_.pairCount, PairState{});
        const std::optional<u64> window = mpcombWindowEpochs(ctx_.ws.settings.MP_MOVAVER, ch_.intervalMs);
        for (PairState& p : pairs_) {
            p.mp.setGapLimit(ch_.intervalMs);
            p.mp.setIonoThreshold(1.0);
            if (window) p.mp.setWindow(*window);
        }
    }

    void walkEpoch(const model::EpochRecord& epoch, i32 row) {
        if (epoch.positionType == model::PositionType::kGap) {
            if (request_.events && request_.events->collectGap) request_.events->addGapRow(static_cast<u32>(row));
            return;
        }
        if (epoch.positionType == model::PositionType::kExcluded) {
            if (request_.events) request_.events->addExcludedRow(static_cast<u32>(row));
            return;
        }
        ++stamp_;
        for (const model::SatEntry& sat : epoch.satellites()) {
            if (sat.system >= kSystemRows || sat.prn >= kSatNumberRows) continue;
            const auto sys = static_cast<std::size_t>(sat.system);
            const i32 prnPos = plan_.prnPos[sys][sat.prn];
            if (prnPos < 0 || plan_.slots[sys].empty()) continue;
            // A satellite is found by its first entry.
            u32& seen = seen_[sys * kSatNumberRows + sat.prn];
            if (seen == stamp_) continue;
            seen = stamp_;
            if (ctx_.rejectsSat(&sat)) continue;
            walkSatellite(epoch, sat, sys, prnPos);
        }
    }

    void walkSatellite(const model::EpochRecord& epoch, const model::SatEntry& sat, std::size_t sys, i32 prnPos) {
        const u8 ref = plan_.refSlot[sys];
        const model::SignalEntry* refSig = signalOf(sat, ref);
        const f64 lambdaRef = model::carrierWavelength(sat, ref);
        SatAngles angles;
        const std::vector<u8>& slots = plan_.slots[sys];
        for (std::size_t k = 0; k < slots.size(); ++k) {
            const u32 pair = plan_.pairOf(sys, prnPos, k);
            // Both carriers must be known: a slot without one (a GLONASS FDMA
            // signal of an unknown frequency number) gives no sample and sets
            // no frequency.
            const f64 lambdaSig = model::carrierWavelength(sat, slots[k]);
            if (!(lambdaRef > 0) || !(lambdaSig > 0) || !setCarriers(pairs_[pair], lambdaRef, lambdaSig)) continue;
            const model::SignalEntry* sig = signalOf(sat, slots[k]);
            if (!sig || !refSig || ctx_.rejectsPseudorange(sig) || ctx_.rejectsPseudorange(refSig)) continue;
            if (!measured(sig->code) || !measured(sig->phase) || !measured(refSig->code) || !measured(refSig->phase))
                continue;
            const std::optional<MpcombResult> res = pairs_[pair].mp.addEpoch(
                epoch.time.msOfDay, refSig->code, refSig->phase * lambdaRef, sig->code, sig->phase * lambdaSig);
            if (!res) continue;
            readAngles(sat, angles);
            if (angles.usable) samples_[pair].push_back({outputOf(*res), angles.elevation, angles.azimuth});
        }
    }

    // The pair's carriers, set at its first epoch with two carriers at least
    // 1 Hz apart; false while they are not.
    static bool setCarriers(PairState& p, f64 lambdaRef, f64 lambdaSig) {
        if (p.carriersSet) return true;
        const f64 fRef = model::kSpeedOfLight / lambdaRef;
        const f64 fSig = model::kSpeedOfLight / lambdaSig;
        if (!isCarrierPair(fRef, fSig)) return false;
        p.mp.setF1(fRef);
        p.mp.setF2(fSig);
        p.carriersSet = true;
        return true;
    }

    void readAngles(const model::SatEntry& sat, SatAngles& a) const {
        if (a.read) return;
        a.read = true;
        AngleReading elevation;
        if (!satElevation(&sat, &elevation, preference_)) return;
        if (!(elevation.value >= 0.0f && elevation.value <= 90.0f)) return;
        a.usable = true;
        a.elevation = elevation.value;
        AngleReading azimuth;
        if (satAzimuth(&sat, &azimuth, preference_)) a.azimuth = azimuth.value;
    }

    f64 outputOf(const MpcombResult& res) const {
        switch (request_.output) {
            case MultipathOutput::kMp1Squared: return res.mp1 * res.mp1;
            case MultipathOutput::kMp2Squared: return res.mp2 * res.mp2;
            case MultipathOutput::kIonoSlip: return (res.flags & MpcombFlags::kIonoRate) ? 1.0 : 0.0;
            case MultipathOutput::kMwSlip: return (res.flags & MpcombFlags::kMelbourneWubbena) ? 1.0 : 0.0;
        }
        return 0.0;
    }

    const AreaContext& ctx_;
    const MultipathPlan& plan_;
    const MultipathWalkRequest& request_;
    const model::ChannelRecord& ch_;
    ElevAzimSource preference_;
    std::vector<std::vector<MultipathSample>>& samples_;
    std::vector<PairState> pairs_;
    std::vector<u32> seen_;  // per system and PRN: the last epoch that took it
    u32 stamp_ = 0;
};

}  // namespace

MultipathPlan makeMultipathPlan(const SatSigSelection& selection) {
    MultipathPlan plan;
    u32 pairs = 0;
    for (int sys = 0; sys < kSystemRows; ++sys) {
        const auto s = static_cast<std::size_t>(sys);
        plan.prnPos[s].fill(-1);
        for (int prn = 1; prn < kSatNumberRows; ++prn)
            if (selection.satSelected(sys, prn)) plan.prnPos[s][static_cast<std::size_t>(prn)] = plan.prnCount[s]++;
        plan.firstPair[s] = pairs;
        if (plan.prnCount[s] == 0) continue;
        for (int slot = 1; slot < kSlotRows; ++slot) {
            if (!selection.signalSelected(sys, slot)) continue;
            if (plan.refSlot[s] == 0) plan.refSlot[s] = static_cast<u8>(slot);
            else plan.slots[s].push_back(static_cast<u8>(slot));
        }
        pairs += plan.prnCount[s] * static_cast<u32>(plan.slots[s].size());
    }
    plan.pairCount = pairs;
    return plan;
}

void walkMultipath(const AreaContext& ctx, const MultipathPlan& plan, const MultipathWalkRequest& request,
                   std::vector<std::vector<MultipathSample>>& samples) {
    if (request.channel < 0 || request.channel >= kChannelCount) return;
    MultipathWalker(ctx, plan, request, samples).run();
}

MultipathOutput multipathOutputOf(i32 dataType) {
    switch (dataType) {
        case DT::kMp2RmsVsElevation:
        case DT::kMp2RmsVsElevAzim: return MultipathOutput::kMp2Squared;
        case DT::kMpIonoSlipsVsElevation: return MultipathOutput::kIonoSlip;
        case DT::kMpMwbSlipsVsElevation:
        case DT::kMpMwbSlipsVsElevAzim: return MultipathOutput::kMwSlip;
        default: return MultipathOutput::kMp1Squared;
    }
}

}  // namespace plot
