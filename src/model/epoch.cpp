/*
 * Builds, shares out and copies the storage behind an epoch's satellites. assignSatellites checks
 * the counts and has SatBlock lay satellites and signals out in one block, without orbit records.
 * Those come afterwards, either from attachOrbits as a zeroed array per epoch, or from
 * placeOrbitStores, which deals out ranges of a block such as unwrittenOrbitBlock makes. Replacing
 * the satellites drops the orbit store, so orbits must be attached again after it.
 */
#include "model/epoch.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace model {

void SatBlock::assign(std::span<const SatEntry> satList, std::span<const SignalEntry> signalList) {
    // The signals start right after the last satellite, so a whole number of SatEntry records must
    // end on a SignalEntry boundary.
    static_assert(sizeof(SatEntry) % alignof(SignalEntry) == 0);
    const std::size_t satBytes = satList.size_bytes();
    mem_ = std::make_unique_for_overwrite<std::byte[]>(satBytes + signalList.size_bytes());
    // Plain copies into fresh byte storage create the records (implicit-lifetime types).
    std::memcpy(mem_.get(), satList.data(), satBytes);
    if (!signalList.empty()) std::memcpy(mem_.get() + satBytes, signalList.data(), signalList.size_bytes());
    SatEntry* sats = get();
    SignalEntry* signals =
        signalList.empty() ? nullptr : std::launder(reinterpret_cast<SignalEntry*>(mem_.get() + satBytes));
    std::size_t offset = 0;
    for (std::size_t i = 0; i < satList.size(); ++i) {
        // The copied pointers still refer to the source's storage, so both are replaced. Signal
        // counts of 2, 0 and 3 give signals + 0, null and signals + 2.
        sats[i].orbit = nullptr;
        sats[i].signals = sats[i].signalCount ? signals + offset : nullptr;
        offset += sats[i].signalCount;
    }
}

bool EpochRecord::assignSatellites(std::span<const SatEntry> satList, std::span<const SignalEntry> signalList) {
    // The old block is freed before the input is read, so neither list may be a view of this
    // epoch's own satellites or signals.
    sats.reset();
    orbitStore.reset();
    satCount = 0;
    if (satList.size() > 255) return false;
    std::size_t needed = 0;
    // assign relies on this sum: with more signals counted than listed, its pointers would run
    // past the end of the block.
    for (const SatEntry& s : satList) needed += s.signalCount;
    if (needed != signalList.size()) return false;
    if (satList.empty()) return true;
    sats.assign(satList, signalList);
    satCount = static_cast<u8>(satList.size());
    return true;
}

void EpochRecord::attachOrbits() {
    if (satCount == 0 || !sats) {
        orbitStore.reset();
        return;
    }
    // make_shared value-initialises the array, so these records read as zeros at once, unlike
    // those of unwrittenOrbitBlock.
    orbitStore = std::make_shared<SatOrbitRecord[]>(satCount);
    for (u8 i = 0; i < satCount; ++i) sats[i].orbit = &orbitStore[i];
}

namespace {
constexpr std::size_t kLargePage = std::size_t{1} << 21;
}

std::shared_ptr<SatOrbitRecord[]> EpochRecord::unwrittenOrbitBlock(std::size_t count) {
    if (count == 0) return nullptr;
    // Whole large pages, so that the last one may be large too.
    const std::size_t bytes = (count * sizeof(SatOrbitRecord) + kLargePage - 1) / kLargePage * kLargePage;
    // At 56 bytes a record, 40,000 records need 2,240,000 bytes and get two pages, 4,194,304
    // bytes. The deleter has to pass the same alignment as this call.
    void* raw = ::operator new(bytes, std::align_val_t{kLargePage});
    madvise(raw, bytes, MADV_HUGEPAGE);  // a hint; fine to be refused
    // Fresh storage holds the records implicitly (an aggregate of scalars).
    return std::shared_ptr<SatOrbitRecord[]>(static_cast<SatOrbitRecord*>(raw), [](SatOrbitRecord* p) {
        ::operator delete(static_cast<void*>(p), std::align_val_t{kLargePage});
    });
}

std::size_t EpochRecord::placeOrbitStores(std::span<EpochRecord* const> epochs,
                                          const std::shared_ptr<SatOrbitRecord[]>& block, std::size_t offset) {
    // The block must hold the records from offset on. With satCounts 3, 0 and 2 and offset 10, the
    // stores start at records 10 and 13, the middle epoch gets none, and 5 is returned.
    std::size_t taken = 0;
    for (const EpochRecord* epoch : epochs)
        if (epoch->satCount != 0 && epoch->sats) taken += epoch->satCount;
    // The run's own count: it keeps the block alive while any of its epochs does.
    const std::shared_ptr<SatOrbitRecord[]> run =
        taken ? std::shared_ptr<SatOrbitRecord[]>(block.get() + offset, [keep = block](SatOrbitRecord*) {}) : nullptr;
    std::size_t at = 0;
    for (EpochRecord* epoch : epochs) {
        if (epoch->satCount == 0 || !epoch->sats) {
            epoch->orbitStore.reset();
            continue;
        }
        // Aliasing constructor: the pointer is to the epoch's own first record, while the
        // ownership is that of the whole run.
        epoch->orbitStore = std::shared_ptr<SatOrbitRecord[]>(run, run.get() + at);
        // The old targets may have gone with the previous store, and the new records may still be
        // unwritten.
        for (SatEntry& sat : epoch->satellites()) sat.orbit = nullptr;
        at += epoch->satCount;
    }
    return taken;
}

EpochRecord EpochRecord::clone() const {
    // Members are copied by hand, so a new field of EpochRecord must be added here or the copy
    // keeps its default.
    EpochRecord copy;
    copy.flags = flags;
    copy.time = time;
    copy.positionType = positionType;
    copy.savedPositionType = savedPositionType;
    copy.latitude = latitude;
    copy.longitude = longitude;
    copy.height = height;
    copy.utmNorth = utmNorth;
    copy.utmEast = utmEast;
    std::copy(std::begin(ecef), std::end(ecef), copy.ecef);
    copy.baseStationId = baseStationId;
    copy.hdop = hdop;
    copy.vdop = vdop;
    copy.tdop = tdop;
    std::copy(std::begin(velocity), std::end(velocity), copy.velocity);
    copy.velocityHorizontal = velocityHorizontal;
    copy.velocityVertical = velocityVertical;
    copy.offsetEast = offsetEast;
    copy.offsetNorth = offsetNorth;
    copy.offsetHorizontal = offsetHorizontal;
    copy.offsetUp = offsetUp;
    copy.hrms = hrms;
    copy.vrms = vrms;
    copy.clockOffsetMs = clockOffsetMs;
    copy.clockDrift = clockDrift;
    copy.correctionAge = correctionAge;
    copy.satsUsedTotal = satsUsedTotal;
    std::copy(std::begin(satsUsed), std::end(satsUsed), copy.satsUsed);
    std::copy(std::begin(satsTracked), std::end(satsTracked), copy.satsTracked);
    copy.filePosition = filePosition;

    auto list = satellites();
    if (!list.empty()) {
        // Signals of a satellite without an array count as none.
        std::vector<SatEntry> satCopy(list.begin(), list.end());
        std::vector<SignalEntry> sigCopy;
        // Gathers the signals in satellite order, as assignSatellites expects; the pointers in
        // satCopy still lead into the source's block.
        for (SatEntry& s : satCopy) {
            if (!s.signals) s.signalCount = 0;
            sigCopy.insert(sigCopy.end(), s.signals, s.signals + s.signalCount);
        }
        copy.assignSatellites(satCopy, sigCopy);
        // attachOrbits points every satellite at a record, so those without an orbit in the source
        // are set back to null below.
        if (orbitStore) {
            copy.attachOrbits();
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i].orbit) copy.orbitStore[i] = *list[i].orbit;
                else copy.sats[i].orbit = nullptr;
        }
    }
    if (blob && blobLength) {
        copy.blob = std::make_unique<u8[]>(blobLength);
        std::memcpy(copy.blob.get(), blob.get(), blobLength);
        copy.blobLength = blobLength;
    }
    if (heading) copy.heading = std::make_unique<HeadingRecord>(*heading);
    return copy;
}

}  // namespace model
