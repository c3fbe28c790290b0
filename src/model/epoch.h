#pragma once
// Epoch records: the time tag, satellites, signals and side records of one
// epoch of one channel. Plain fixed-layout records; an epoch owns its arrays.

#include <cstddef>
#include <memory>
#include <new>
#include <span>

#include "model/gnss_ids.h"

namespace model {

// Position type codes of an epoch.
namespace PositionType {
inline constexpr u8 kNoFix = 0;        // invalid fix
inline constexpr u8 kSingle = 1;
inline constexpr u8 kDifferential = 2;
inline constexpr u8 kRtkFloat = 3;
inline constexpr u8 kRtkFixed = 4;
inline constexpr u8 kManual = 5;
inline constexpr u8 kNone = 19;       // the format gives no position
inline constexpr u8 kGap = 200;       // gap epoch inserted across a gap in time
inline constexpr u8 kExcluded = 201;  // epoch excluded by the user
inline constexpr u8 kOther = 255;     // other GGA qualities
}  // namespace PositionType

// Bits of EpochRecord::flags.
namespace EpochFlags {
inline constexpr u32 kPosition = 0x1;
inline constexpr u32 kVelocity = 0x2;
inline constexpr u32 kClockOffset = 0x4;
inline constexpr u32 kClockDrift = 0x8;
inline constexpr u32 kHdop = 0x10;
inline constexpr u32 kVdop = 0x20;
inline constexpr u32 kTdop = 0x40;
inline constexpr u32 kPdop = 0x80;
inline constexpr u32 kGdop = 0x100;
inline constexpr u32 kCorrectionAge = 0x400;
inline constexpr u32 kBaseStationId = 0x800;
}  // namespace EpochFlags

// Bits of SatEntry::flags.
namespace SatFlags {
inline constexpr u8 kElevation = 0x1;
inline constexpr u8 kAzimuth = 0x2;
inline constexpr u8 kOrbit = 0x8;
}  // namespace SatFlags

// Bits of SignalEntry::flags.
namespace SignalFlags {
inline constexpr u8 kCode = 0x1;
inline constexpr u8 kPhase = 0x2;
inline constexpr u8 kDoppler = 0x4;
inline constexpr u8 kSnr = 0x8;
}  // namespace SignalFlags

// Time tag of an epoch, GPS time.
struct EpochTime {
    i32 valid = 0;
    i32 msOfDay = 0;
    u8 hour = 0;
    u8 minute = 0;
    f32 second = 0;
    u16 year = 0;  // 0 when the format gives no date
    u8 month = 0;
    u8 day = 0;
    i32 dayCounter = 0;
};

struct SignalEntry {
    SignalSlot slot = 0;
    u8 flags = 0;
    u8 reserved[2] = {};
    f32 snr = 0;      // dB-Hz
    f64 code = 0;     // m
    f64 phase = 0;    // cycles
    f64 doppler = 0;  // Hz
};
static_assert(sizeof(SignalEntry) == 32);

struct SatOrbitRecord {
    i32 iode = 0;
    f32 elevation = 0;  // degrees
    f32 azimuth = 0;    // degrees, 0..360
    f64 clock = 0;      // s
    f64 clockDrift = 0;
    f64 position[3] = {};  // ECEF, m
};

// One satellite of an epoch. `signals` and `orbit` point into storage owned by
// the epoch (EpochRecord::sats / orbitStore).
struct SatEntry {
    u8 flags = 0;
    SatSystemId system = 0;
    u8 prn = 0;
    i8 gloFreq = 0;
    u8 navStatus = 0;
    i8 elevation = 0;  // whole degrees, receiver's (flag bit 0)
    i16 azimuth = 0;   // whole degrees, receiver's (flag bit 1)
    SatOrbitRecord* orbit = nullptr;
    u8 signalCount = 0;
    SignalEntry* signals = nullptr;

    std::span<SignalEntry> signalSpan() { return {signals, signals ? signalCount : 0u}; }
    std::span<const SignalEntry> signalSpan() const { return {signals, signals ? signalCount : 0u}; }
};
static_assert(sizeof(SatEntry) == 32);

struct HeadingRecord {
    i32 headingTimeMs = 0;
    u8 headingAvailable = 0;
    f32 heading[3] = {};      // heading, pitch, roll, degrees
    f32 attitudeRms[3] = {};  // degrees
    u8 headingSatsUsed[kSystemRows] = {};
};

// An epoch's satellites and all their signals in one allocation: SatEntry[n]
// followed by the SignalEntry records that the satellites point into. Both
// records are 32 bytes, so the signals stay aligned.
class SatBlock {
public:
    SatEntry* get() const noexcept {
        return mem_ ? std::launder(reinterpret_cast<SatEntry*>(mem_.get())) : nullptr;
    }
    SatEntry& operator[](std::size_t i) const noexcept { return get()[i]; }
    explicit operator bool() const noexcept { return static_cast<bool>(mem_); }
    void reset() noexcept { mem_.reset(); }

    // Holds `sats` satellites and `signals` signals; the satellites are copied
    // from `satList`, the signals from `signalList`, and each satellite's
    // `signals` pointer is set to its share in order of the list. Orbit
    // pointers are cleared. Counts must agree (checked by the caller).
    void assign(std::span<const SatEntry> satList, std::span<const SignalEntry> signalList);

private:
    std::unique_ptr<std::byte[]> mem_;
};

// One epoch of one channel. Move-only: it owns its satellite and signal
// arrays, orbit records, message blob and heading record.
struct EpochRecord {
    u32 flags = 0;
    EpochTime time;
    u8 positionType = PositionType::kNone;
    u8 savedPositionType = 0;
    f64 latitude = 0;   // rad
    f64 longitude = 0;  // rad
    f32 height = 0;     // m
    f64 utmNorth = 0;
    f64 utmEast = 0;
    f64 ecef[3] = {};
    u16 baseStationId = 0;
    f32 hdop = 0;
    f32 vdop = 0;
    f32 tdop = 0;
    f32 velocity[3] = {};
    f32 velocityHorizontal = 0;
    f32 velocityVertical = 0;
    f64 offsetEast = 0;
    f64 offsetNorth = 0;
    f64 offsetHorizontal = 0;
    f32 offsetUp = 0;
    f32 hrms = 0;
    f32 vrms = 0;
    f32 clockOffsetMs = 0;
    f64 clockDrift = 0;
    f32 correctionAge = 0;
    u8 satsUsedTotal = 0;
    u8 satsUsed[kSystemRows] = {};
    u8 satsTracked[kSystemRows] = {};
    u8 satCount = 0;
    u8 reservedCounts[2] = {};
    SatBlock sats;  // satellites and all their signals
    // One per satellite once orbits are attached; may share one allocation
    // with other epochs' stores (placeOrbitStores), which it keeps alive.
    std::shared_ptr<SatOrbitRecord[]> orbitStore;
    u16 blobLength = 0;
    std::unique_ptr<u8[]> blob;
    std::unique_ptr<HeadingRecord> heading;
    i64 filePosition = 0;

    EpochRecord() = default;
    EpochRecord(EpochRecord&&) noexcept = default;
    EpochRecord& operator=(EpochRecord&&) noexcept = default;
    EpochRecord(const EpochRecord&) = delete;
    EpochRecord& operator=(const EpochRecord&) = delete;

    std::span<SatEntry> satellites() { return {sats.get(), sats ? satCount : 0u}; }
    std::span<const SatEntry> satellites() const { return {sats.get(), sats ? satCount : 0u}; }
    std::span<const u8> blobBytes() const { return {blob.get(), blob ? blobLength : 0u}; }

    // Replaces the satellites with copies of `satList` (at most 255). The
    // signals of the satellites follow one another in `signalList`, each
    // satellite taking its `signalCount` of them in order; the `signals` and
    // `orbit` pointers of the input are ignored. Returns false (and leaves the
    // epoch without satellites) when the counts do not fit.
    bool assignSatellites(std::span<const SatEntry> satList, std::span<const SignalEntry> signalList);

    // Gives every satellite a cleared orbit record (kept until the next call
    // or the epoch's end). The flags bit kOrbit is left to the caller.
    void attachOrbits();

    // Room for `count` orbit records in one allocation, in large pages where
    // the system grants them; null for none. The records are left unwritten,
    // so that their pages are first touched by whoever writes them: each is
    // meant to be read only through a satellite's orbit pointer, set once the
    // record is written whole.
    static std::shared_ptr<SatOrbitRecord[]> unwrittenOrbitBlock(std::size_t count);

    // Gives each epoch with satellites its share of `block` from `offset` on
    // (satCount records each, in order) as its store, with its satellites'
    // orbit pointers cleared; an epoch without satellites gets no store. The
    // epochs hold the block through one reference of their own, so that
    // runs placed side by side do not contend for the block's count.
    // Returns the records taken.
    static std::size_t placeOrbitStores(std::span<EpochRecord* const> epochs,
                                        const std::shared_ptr<SatOrbitRecord[]>& block, std::size_t offset);

    // Deep copy (arrays, blob and heading included; the copy's orbit records
    // are its own).
    EpochRecord clone() const;
};

}  // namespace model
