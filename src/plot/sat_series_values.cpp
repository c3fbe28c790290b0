#include "plot/sat_series_values.h"

#include <bit>
#include <cmath>
#include <span>

#include "decoders/ubx/ubx_maps.h"
#include "model/message_blob.h"
#include "model/units.h"
#include "plot/sat_observables.h"

namespace plot {

namespace DT = model::DataType;
using model::kSpeedOfLight;

namespace {

// A result that is not a number (from a bad record) is no value.
std::optional<f64> value(f64 v) {
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

bool present(f64 codeOrSnr) { return codeOrSnr >= kPresenceThreshold; }
bool phasePresent(f64 phase) { return std::fabs(phase) >= kPresenceThreshold; }

bool hasOrbit(const model::SatEntry& sat) { return (sat.flags & model::SatFlags::kOrbit) && sat.orbit; }

// Angle difference into [-180, 180): 359 - 0.4 is -1.4, not 358.6.
f64 wrapDegrees(f64 d) { return d - 360.0 * std::floor((d + 180.0) / 360.0); }

// Ionosphere-free combination of two quantities on carriers of wavelengths
// la and lb: (fa^2 Xa - fb^2 Xb) / (fa^2 - fb^2).
f64 ionoFree(f64 xa, f64 xb, f64 la, f64 lb) {
    const f64 fa = kSpeedOfLight / la;
    const f64 fb = kSpeedOfLight / lb;
    return (fa * fa * xa - fb * fb * xb) / (fa * fa - fb * fb);
}

// ---- UBX records (little-endian payloads) ----------------------------------

u16 le16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
u32 le32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}
f64 leF64(const u8* p) {
    u64 bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
    return std::bit_cast<f64>(bits);
}
f32 leF32(const u8* p) { return std::bit_cast<f32>(le32(p)); }

// Byte offsets in an RXM-RAWX measurement block and in a NAV-SAT satellite
// block (u-blox interface description).
namespace RawxAt {
constexpr std::size_t kPrMes = 0, kCpMes = 8, kDoMes = 16, kGnssId = 20, kSvId = 21, kSigId = 22, kFreqId = 23,
                      kLocktime = 24, kCno = 26, kPrStdev = 27, kCpStdev = 28, kDoStdev = 29, kTrkStat = 30;
}  // namespace RawxAt
namespace NavSatAt {
constexpr std::size_t kGnssId = 0, kSvId = 1, kCno = 2, kElev = 3, kAzim = 4, kPrRes = 6, kFlags = 8;
}  // namespace NavSatAt

// Fields of an RXM-RAWX measurement in id order from kRawxPseudorange.
enum RawxField : i32 {
    kPrMes,
    kCpMes,
    kDoMes,
    kGnssId,
    kSvId,
    kSigId,
    kFreqId,
    kLocktime,
    kCno,
    kPrStdev,
    kCpStdev,
    kDoStdev,
    kTrkPrValid,
    kTrkCpValid,
    kTrkHalfCycValid,
    kTrkSubHalfCyc  // trkStat bits 0-3
};
static_assert(DT::kRawxPseudorange + kTrkSubHalfCyc == DT::kRawxTrkStatHalfSub);

// Fields of a NAV-SAT satellite in id order from kNavSatGnssId: the three
// bytes, elevation, azimuth, residual, then flag groups by their first bit
// (bit 15 has none).
enum NavSatField : i32 { kSatGnssId, kSatSvId, kSatCno, kSatElev, kSatAzim, kSatPrRes, kFirstFlagGroup };
struct FlagGroup {
    u8 firstBit;
    u8 bits;
};
constexpr FlagGroup kNavSatFlagGroups[] = {
    {0, 3},   // qualityInd
    {3, 1},   // svUsed
    {4, 2},   // health
    {6, 1},   // diffCorr
    {7, 1},   // smoothed
    {8, 3},   // orbitSource
    {11, 1},  // ephAvail
    {12, 1},  // almAvail
    {13, 1},  // anoAvail
    {14, 1},  // aopAvail
    {16, 1},  // sbasCorrUsed
    {17, 1},  // rtcmCorrUsed
    {18, 1},  // slasCorrUsed
    {19, 1},  // spartnCorrUsed
    {20, 1},  // prCorrUsed
    {21, 1},  // crCorrUsed
    {22, 1},  // doCorrUsed
    {23, 1},  // clasCorrUsed
};
static_assert(DT::kNavSatGnssId + kFirstFlagGroup + static_cast<i32>(std::size(kNavSatFlagGroups)) - 1 ==
              DT::kNavSatClasCorrUsed);

// The repeated blocks of a counted record whose size the blob walk has
// checked (head + count x block).
struct Blocks {
    std::span<const u8> record;
    const decoders::UbxCountedLayout& layout;

    std::size_t count() const { return record[layout.countOffset]; }
    const u8* block(std::size_t k) const { return record.data() + layout.head + k * layout.block; }
};

std::optional<Blocks> firstUbxRecord(const model::EpochRecord& epoch, decoders::UbxBlobKind kind,
                                     const decoders::UbxCountedLayout& layout) {
    const auto item = model::findBlobItem(epoch.blobBytes(), static_cast<u8>(kind), &decoders::ubxBlobRecordSize);
    if (!item || item->record.size() < layout.head) return std::nullopt;
    return Blocks{item->record, layout};
}

bool sameSatellite(u8 gnssId, u8 svId, model::SatSystemId system, u8 prn) {
    const model::SatSystemId s = decoders::ubxGnssSystem(gnssId);
    if (s == model::kSysNone || s != system) return false;
    const u8 number = decoders::ubxSatNumber(s, svId);
    return number != 0 && number == prn;
}

std::optional<f64> rawxValue(const model::EpochRecord& epoch, i32 field, model::SatSystemId system, u8 prn,
                             model::SignalSlot slot) {
    const auto rawx = firstUbxRecord(epoch, decoders::UbxBlobKind::RxmRawx, decoders::kRxmRawxLayout);
    if (!rawx) return std::nullopt;
    for (std::size_t k = 0; k < rawx->count(); ++k) {
        const u8* m = rawx->block(k);
        if (!sameSatellite(m[RawxAt::kGnssId], m[RawxAt::kSvId], system, prn)) continue;
        const model::SignalSlot s = decoders::ubxSignalSlot(system, m[RawxAt::kSigId]);
        if (s == model::kSlotNone || s != slot) continue;
        switch (field) {
            case kPrMes: return value(leF64(m + RawxAt::kPrMes));
            case kCpMes: return value(leF64(m + RawxAt::kCpMes));
            case kDoMes: return value(leF32(m + RawxAt::kDoMes));
            case kGnssId: return m[RawxAt::kGnssId];
            case kSvId: return m[RawxAt::kSvId];
            case kSigId: return m[RawxAt::kSigId];
            case kFreqId: return m[RawxAt::kFreqId];
            case kLocktime: return le16(m + RawxAt::kLocktime);
            case kCno: return m[RawxAt::kCno];
            // Deviations as the interface description scales them: n = bits 0-3.
            case kPrStdev: return std::ldexp(0.01, m[RawxAt::kPrStdev] & 0x0F);   // 0.01 x 2^n m
            case kCpStdev: return 0.004 * (m[RawxAt::kCpStdev] & 0x0F);           // 0.004 x n cycles
            case kDoStdev: return std::ldexp(0.002, m[RawxAt::kDoStdev] & 0x0F);  // 0.002 x 2^n Hz
            case kTrkPrValid:
            case kTrkCpValid:
            case kTrkHalfCycValid:
            case kTrkSubHalfCyc: return (m[RawxAt::kTrkStat] >> (field - kTrkPrValid)) & 1;
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<f64> navSatValue(const model::EpochRecord& epoch, i32 field, model::SatSystemId system, u8 prn) {
    const auto navSat = firstUbxRecord(epoch, decoders::UbxBlobKind::NavSat, decoders::kNavSatLayout);
    if (!navSat) return std::nullopt;
    for (std::size_t k = 0; k < navSat->count(); ++k) {
        const u8* s = navSat->block(k);
        if (!sameSatellite(s[NavSatAt::kGnssId], s[NavSatAt::kSvId], system, prn)) continue;
        switch (field) {
            case kSatGnssId: return s[NavSatAt::kGnssId];
            case kSatSvId: return s[NavSatAt::kSvId];
            case kSatCno: return s[NavSatAt::kCno];
            case kSatElev: return static_cast<i8>(s[NavSatAt::kElev]);
            case kSatAzim: return static_cast<i16>(le16(s + NavSatAt::kAzim));
            case kSatPrRes: return static_cast<i16>(le16(s + NavSatAt::kPrRes)) * 0.1;
            default: break;
        }
        const i32 group = field - kFirstFlagGroup;
        if (group < 0 || group >= static_cast<i32>(std::size(kNavSatFlagGroups))) return std::nullopt;
        const FlagGroup& g = kNavSatFlagGroups[group];
        return (le32(s + NavSatAt::kFlags) >> g.firstBit) & ((1u << g.bits) - 1u);
    }
    return std::nullopt;
}

}  // namespace

std::optional<f64> satSeriesValue(const model::SatEntry* sat, i32 id, const model::GeneralSettings& settings) {
    if (!sat) return std::nullopt;
    const bool receiverElevation = (sat->flags & model::SatFlags::kElevation) != 0;
    const bool receiverAzimuth = (sat->flags & model::SatFlags::kAzimuth) != 0;
    const model::SatOrbitRecord* orbit = hasOrbit(*sat) ? sat->orbit : nullptr;
    const bool clockInMetres = settings.CLOKS_METER_CHECK != 0;
    switch (id) {
        case DT::kFcn:
            if (sat->system != model::kSysGlonass || sat->gloFreq == model::kGloFreqUnknown) return std::nullopt;
            return sat->gloFreq;
        case DT::kElevation:
            if (!receiverElevation) return std::nullopt;
            return sat->elevation;
        case DT::kAzimuth:
            if (!receiverAzimuth) return std::nullopt;
            return sat->azimuth;
        default: break;
    }
    if (!orbit) return std::nullopt;
    switch (id) {
        case DT::kElevationComputed: return value(orbit->elevation);
        case DT::kAzimuthComputed: return value(orbit->azimuth);
        case DT::kElevationRcvCalc:
            if (!receiverElevation) return std::nullopt;
            return value(static_cast<f32>(sat->elevation) - orbit->elevation);
        case DT::kAzimuthRcvCalc:
            if (!receiverAzimuth) return std::nullopt;
            return value(wrapDegrees(static_cast<f32>(sat->azimuth) - orbit->azimuth));
        case DT::kSvClockComputed: return value(orbit->clock * (clockInMetres ? kSpeedOfLight : 1e6));
        case DT::kSvClockDriftComputed: return value(orbit->clockDrift * (clockInMetres ? kSpeedOfLight : 1e12));
        case DT::kUsedIodeComputed: return orbit->iode;
        case DT::kSvPosXComputed: return value(orbit->position[0]);
        case DT::kSvPosYComputed: return value(orbit->position[1]);
        case DT::kSvPosZComputed: return value(orbit->position[2]);
        default: return std::nullopt;  // the SP3 ids have no source yet
    }
}

std::optional<f64> measurementValue(const model::SignalEntry* signal, i32 id, const model::SatEntry* sat,
                                    const model::EpochRecord* epoch, const model::GeneralSettings& settings) {
    if (!signal) return std::nullopt;
    namespace SF = model::SignalFlags;
    const auto flag = [signal](u8 bit) { return (signal->flags & bit) != 0; };
    const auto lambda = [signal, sat]() { return sat ? model::carrierWavelength(*sat, signal->slot) : -1.0; };
    f64 out = 0;
    switch (id) {
        case DT::kSnr:
            if (!flag(SF::kSnr) || !present(signal->snr)) return std::nullopt;
            return value(signal->snr);
        case DT::kCode:
            if (!flag(SF::kCode)) return std::nullopt;
            return value(signal->code);
        case DT::kPhase:
            if (!flag(SF::kPhase)) return std::nullopt;
            return value(signal->phase);
        case DT::kDoppler:
            if (!flag(SF::kDoppler)) return std::nullopt;
            return value(signal->doppler);
        case DT::kCodeClockSteered:
            if (!steeredCode(epoch, sat, signal, signal->slot, &out)) return std::nullopt;
            return out;
        case DT::kPhaseClockSteered:
            if (!steeredPhase(epoch, sat, signal, signal->slot, &out)) return std::nullopt;
            return out;
        case DT::kDopplerClockSteered: {
            // A fast receiver clock (drift > 0) lowers every measured frequency
            // by drift x carrier; the Doppler is positive for an approaching
            // satellite (RINEX, UBX), as in the clock-steered code and phase.
            const f64 l = lambda();
            if (l <= 0 || !flag(SF::kDoppler) || !epoch || !(epoch->flags & model::EpochFlags::kClockDrift))
                return std::nullopt;
            return value(signal->doppler + epoch->clockDrift * (kSpeedOfLight / l));
        }
        case DT::kCodeMinusPhase: {
            const f64 l = lambda();
            if (l <= 0 || !flag(SF::kCode) || !flag(SF::kPhase) || !present(signal->code) ||
                !phasePresent(signal->phase))
                return std::nullopt;
            const f64 cycles = signal->code / l - signal->phase;
            return value(settings.CODE_PHASE_METER_CHECK ? cycles * l : cycles);
        }
        case DT::kRtcm3RangeDiff: return value(signal->code);
        case DT::kRtcm3PhaseMinusRange: return value(signal->phase);
        case DT::kRtcm3Snr: return value(signal->snr);
        default: return std::nullopt;
    }
}

std::optional<f64> combinationValue(const model::SignalEntry* a, const model::SignalEntry* b, i32 id,
                                    const model::SatKey& sat, const model::GeneralSettings& settings) {
    if (!a || !b) return std::nullopt;
    const f64 la = model::carrierWavelength(sat, a->slot);
    const f64 lb = model::carrierWavelength(sat, b->slot);
    const bool carriers = la > 0 && lb > 0;
    const bool ionoFreeCarriers = carriers && la != lb;
    const bool codes = present(a->code) && present(b->code);
    const bool phases = phasePresent(a->phase) && phasePresent(b->phase);
    switch (id) {
        case DT::kCodeMinusCode:
            if (!codes) return std::nullopt;
            return value(a->code - b->code);
        case DT::kPhaseMinusPhase:
            if (!codes || !phases || !carriers) return std::nullopt;
            if (settings.PHASE_PHASE_CYCLE_CHECK) return value(a->phase - b->phase);
            return value(a->phase * la - b->phase * lb);
        case DT::kPhaseIonoFree:
            if (!phases || !ionoFreeCarriers) return std::nullopt;
            return value(ionoFree(a->phase * la, b->phase * lb, la, lb));
        case DT::kRangeIonoFree:
            if (!codes || !ionoFreeCarriers) return std::nullopt;
            return value(ionoFree(a->code, b->code, la, lb));
        case DT::kRangeMinusPhaseIonoFree:
            if (!codes || !phases || !ionoFreeCarriers) return std::nullopt;
            return value(ionoFree(a->code, b->code, la, lb) - ionoFree(a->phase * la, b->phase * lb, la, lb));
        default: return std::nullopt;
    }
}

std::optional<f64> ubxSignalValue(const model::EpochRecord* epoch, model::SourceTypeCode source, i32 id,
                                  model::SatSystemId system, u8 prn, model::SignalSlot slot) {
    if (!epoch || source != model::SourceType::kUblox || epoch->blobLength == 0) return std::nullopt;
    if (id >= DT::kRawxPseudorange && id <= DT::kRawxTrkStatHalfSub)
        return rawxValue(*epoch, id - DT::kRawxPseudorange, system, prn, slot);
    if (id >= DT::kNavSatGnssId && id <= DT::kNavSatClasCorrUsed)
        return navSatValue(*epoch, id - DT::kNavSatGnssId, system, prn);
    return std::nullopt;
}

std::optional<f64> routedSatSeriesValue(SatSeriesRoute route, i32 id, const SatSeriesInputs& in,
                                        const model::GeneralSettings& settings) {
    switch (route) {
        case SatSeriesRoute::kSatellite: return satSeriesValue(in.sat, id, settings);
        case SatSeriesRoute::kMeasurement: return measurementValue(in.signal, id, in.sat, in.epoch, settings);
        case SatSeriesRoute::kCombination:
            if (!in.sat) return std::nullopt;
            return combinationValue(in.signal, in.reference, id,
                                    model::SatKey{in.sat->system, in.sat->prn, in.sat->gloFreq}, settings);
        case SatSeriesRoute::kUbx:
            if (!in.sat || !in.signal) return std::nullopt;
            return ubxSignalValue(in.epoch, in.source, id, in.sat->system, in.sat->prn, in.signal->slot);
    }
    return std::nullopt;
}

}  // namespace plot
