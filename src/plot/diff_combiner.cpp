#include "plot/diff_combiner.h"

#include <cmath>

#include "model/units.h"
#include "plot/mpcomb.h"

namespace plot {

using model::f64;
using model::kSpeedOfLight;

namespace {

bool positive(f64 v) { return std::isfinite(v) && v > 0; }

bool finiteInput(const DiffInput& d) {
    return std::isfinite(d.phaseTimeM) && std::isfinite(d.dopplerM) && std::isfinite(d.codeM) &&
           positive(d.wavelengthM) && std::isfinite(d.phaseTimeL) && std::isfinite(d.dopplerL) &&
           std::isfinite(d.codeL) && positive(d.wavelengthL) && std::isfinite(d.clock);
}

// A receiver clock ahead by t measures the epoch at true time T - t, when the
// range was longer by lambda D t (D positive for an approaching satellite):
// the code with that taken off. The c t of the clock itself is common to both
// satellites and cancels.
f64 codeAtEpoch(f64 code, f64 clock, f64 doppler, f64 wavelength) { return code - clock * doppler * wavelength; }

}  // namespace

f64 fractionalCycle(f64 cycles) {
    return cycles > 0 ? cycles - std::trunc(cycles + 0.5) : cycles - std::trunc(cycles - 0.5);
}

DiffFlags makeDiffFlags(DiffFlags& out) {
    out = {1, 1};
    return out;
}

void DiffCombiner::init(DiffFlags flags, f64 freqMHz, f64 freqLHz) {
    keepWholeCycles_ = flags[0];
    rangeBiasTerm_ = flags[1];
    setFrequencies(freqMHz, freqLHz);
}

void DiffCombiner::setFrequencies(f64 freqMHz, f64 freqLHz) {
    freqM_ = freqMHz;
    freqL_ = freqLHz;
}

std::optional<f64> DiffCombiner::phaseDiff(const DiffInput& a, const DiffInput& b) {
    if (!positive(freqM_) || !positive(freqL_) || !finiteInput(a) || !finiteInput(b)) return std::nullopt;

    DiffWorkingCopies w{b.phaseTimeM, b.phaseTimeL, a.phaseTimeM, a.phaseTimeL,
                        b.dopplerM,   b.dopplerL,   a.dopplerM,   a.dopplerL};
    if (rangeBiasTerm_ == 0) {
        w.bPhaseTimeM -= b.clock;
        w.bPhaseTimeL -= b.clock;
        w.aPhaseTimeM -= a.clock;
        w.aPhaseTimeL -= a.clock;
    }

    // Between receivers per satellite, each in cycles of its own carrier,
    // then between the satellites: GLONASS carriers of different frequency
    // numbers difference through time.
    const f64 g = (w.bPhaseTimeM - w.aPhaseTimeM) * freqM_ - (w.bPhaseTimeL - w.aPhaseTimeL) * freqL_;

    // Each phase was measured t = clock early, when it was D t cycles larger
    // than at the epoch.
    const f64 dopplerTerm =
        (w.bDopplerM * b.clock - w.aDopplerM * a.clock) - (w.bDopplerL * b.clock - w.aDopplerL * a.clock);
    f64 result = g - dopplerTerm;

    // The receiver clocks left in the phase times give (fM - fL)(tB - tA)
    // cycles; the between-receiver code of l carries c (tB - tA) with its
    // range, so it removes the clocks and leaves the double difference in
    // cycles of fM.
    f64 biasTerm = 0;
    if (rangeBiasTerm_ == 1) {
        biasTerm = (freqM_ - freqL_) * (b.codeL - a.codeL) / kSpeedOfLight;
        result -= biasTerm;
    }

    if (keepWholeCycles_ == 0) result = fractionalCycle(result);
    if (!std::isfinite(result)) return std::nullopt;

    working_ = w;
    dopplerTerm_ = dopplerTerm;
    biasTerm_ = biasTerm;
    result_ = result;
    return result;
}

std::optional<f64> DiffCombiner::codeDiff(const DiffInput& a, const DiffInput& b) {
    if (!finiteInput(a) || !finiteInput(b)) return std::nullopt;
    const f64 bm = codeAtEpoch(b.codeM, b.clock, b.dopplerM, b.wavelengthM);
    const f64 bl = codeAtEpoch(b.codeL, b.clock, b.dopplerL, b.wavelengthL);
    const f64 am = codeAtEpoch(a.codeM, a.clock, a.dopplerM, a.wavelengthM);
    const f64 al = codeAtEpoch(a.codeL, a.clock, a.dopplerL, a.wavelengthL);
    const f64 result = (bm - bl) - (am - al);
    if (!std::isfinite(result)) return std::nullopt;

    working_ = {b.phaseTimeM, b.phaseTimeL, a.phaseTimeM, a.phaseTimeL, b.dopplerM, b.dopplerL, a.dopplerM, a.dopplerL};
    result_ = result;
    return result;
}

void setFrequencyPair(FrequencyPair& pair, f64 faHz, f64 fbHz) { pair = {faHz, fbHz}; }

bool setFrequencyPairFromWavelengths(FrequencyPair& pair, f64 wavelengthA, f64 wavelengthB) {
    if (!positive(wavelengthA) || !positive(wavelengthB)) {
        pair = {};
        return false;
    }
    pair = {kSpeedOfLight / wavelengthA, kSpeedOfLight / wavelengthB};
    return true;
}

std::optional<f64> melbourneWubbena(const FrequencyPair& pair, f64 pa, f64 pb, f64 la, f64 lb) {
    const f64 fa = pair.fa;
    const f64 fb = pair.fb;
    if (!isCarrierPair(fa, fb)) return std::nullopt;
    const f64 mw = (fa * la - fb * lb) / (fa - fb) - (fa * pa + fb * pb) / (fa + fb);
    if (!std::isfinite(mw)) return std::nullopt;
    return mw;
}

}  // namespace plot
