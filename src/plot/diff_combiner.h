#pragma once
// Observation differences: the carrier-phase (cycles) and code (metres)
// double differences of two satellites m and l of one system seen on one
// signal by a reference receiver A and a second receiver B, and the
// Melbourne-Wübbena combination of two signals of one satellite.

#include <array>
#include <optional>

#include "model/gnss_ids.h"

namespace plot {

// One receiver's view of the satellite pair on one signal.
struct DiffInput {
    model::f64 phaseTimeM = 0;   // phase of m in cycles x its wavelength / c, s
    model::f64 dopplerM = 0;     // Hz, positive for an approaching satellite
    model::f64 codeM = 0;        // m
    model::f64 wavelengthM = 0;  // m
    model::f64 phaseTimeL = 0;
    model::f64 dopplerL = 0;
    model::f64 codeL = 0;
    model::f64 wavelengthL = 0;
    model::f64 clock = 0;  // receiver clock offset, s
};

// {keep whole cycles, range-bias term}.
using DiffFlags = std::array<model::u8, 2>;

// The fraction in -0.5..0.5 left after dropping whole cycles: x + 0.5 (x - 0.5
// when x is not positive) truncated toward zero in floating point, so
// differences of far receivers, beyond 2^31 cycles, keep their fraction.
model::f64 fractionalCycle(model::f64 cycles);

// Writes {1, 1} (whole cycles, inter-frequency range term) and returns it.
DiffFlags makeDiffFlags(DiffFlags& out);

// The phase times and Dopplers of the last call, as the combination used them
// (phase times less the receiver clock when the clocks are removed that way).
struct DiffWorkingCopies {
    model::f64 bPhaseTimeM = 0;
    model::f64 bPhaseTimeL = 0;
    model::f64 aPhaseTimeM = 0;
    model::f64 aPhaseTimeL = 0;
    model::f64 bDopplerM = 0;
    model::f64 bDopplerL = 0;
    model::f64 aDopplerM = 0;
    model::f64 aDopplerL = 0;
};

class DiffCombiner {
public:
    void init(DiffFlags flags, model::f64 freqMHz, model::f64 freqLHz);
    // 0: the phase double difference is reduced to its fractional cycle.
    void setKeepWholeCycles(model::u8 keep) { keepWholeCycles_ = keep; }
    // 1: the receiver clocks go with the inter-frequency range term taken
    // through the code; 0: each receiver clock is subtracted from its phase
    // times.
    void setRangeBiasTerm(model::u8 on) { rangeBiasTerm_ = on; }
    void setFrequencies(model::f64 freqMHz, model::f64 freqLHz);

    // Phase double difference (B - A of m) - (B - A of l), cycles, with the
    // receiver clock effect through the Doppler removed. None (state
    // untouched) for frequencies or wavelengths that are not positive, or a
    // value that is not a finite number.
    std::optional<model::f64> phaseDiff(const DiffInput& a, const DiffInput& b);
    // Code double difference of the clock-steered codes, metres; none as above.
    std::optional<model::f64> codeDiff(const DiffInput& a, const DiffInput& b);

    model::u8 keepWholeCycles() const { return keepWholeCycles_; }
    model::u8 rangeBiasTerm() const { return rangeBiasTerm_; }
    const DiffWorkingCopies& working() const { return working_; }
    model::f64 result() const { return result_; }
    model::f64 dopplerTerm() const { return dopplerTerm_; }  // cycles, subtracted
    model::f64 biasTerm() const { return biasTerm_; }        // cycles, subtracted
    model::f64 freqM() const { return freqM_; }
    model::f64 freqL() const { return freqL_; }

private:
    model::u8 keepWholeCycles_ = 0;
    model::u8 rangeBiasTerm_ = 0;
    DiffWorkingCopies working_;
    model::f64 result_ = 0;
    model::f64 dopplerTerm_ = 0;
    model::f64 biasTerm_ = 0;
    model::f64 freqM_ = 0;  // Hz
    model::f64 freqL_ = 0;
};

struct FrequencyPair {
    model::f64 fa = 0;  // Hz
    model::f64 fb = 0;
};

void setFrequencyPair(FrequencyPair& pair, model::f64 faHz, model::f64 fbHz);
// fa = c / wavelength a, fb = c / wavelength b. A wavelength that is not
// positive (a carrier the system does not have) gives false and the pair {0,
// 0}, which no combination takes.
bool setFrequencyPairFromWavelengths(FrequencyPair& pair, model::f64 wavelengthA, model::f64 wavelengthB);

// Melbourne-Wübbena combination of signals a and b of one satellite, metres,
// from codes Pa, Pb and phases La, Lb in metres. None when the frequencies
// are no carrier pair (two signals of one carrier) or the value is not finite.
std::optional<model::f64> melbourneWubbena(const FrequencyPair& pair, model::f64 pa, model::f64 pb, model::f64 la,
                                           model::f64 lb);

}  // namespace plot
