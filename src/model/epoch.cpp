#include "model/epoch.h"

#include <algorithm>
#include <cstring>

namespace model {

bool EpochRecord::assignSatellites(std::span<const SatEntry> satList, std::span<const SignalEntry> signalList) {
    sats.reset();
    signalStore.reset();
    orbitStore.reset();
    satCount = 0;
    if (satList.size() > 255) return false;
    std::size_t needed = 0;
    for (const SatEntry& s : satList) needed += s.signalCount;
    if (needed != signalList.size()) return false;
    if (satList.empty()) return true;

    sats = std::make_unique_for_overwrite<SatEntry[]>(satList.size());
    if (!signalList.empty()) {
        signalStore = std::make_unique_for_overwrite<SignalEntry[]>(signalList.size());
        std::memcpy(signalStore.get(), signalList.data(), signalList.size_bytes());
    }
    std::size_t offset = 0;
    for (std::size_t i = 0; i < satList.size(); ++i) {
        SatEntry s = satList[i];
        s.orbit = nullptr;
        s.signals = s.signalCount ? signalStore.get() + offset : nullptr;
        offset += s.signalCount;
        sats[i] = s;
    }
    satCount = static_cast<u8>(satList.size());
    return true;
}

void EpochRecord::attachOrbits() {
    if (satCount == 0 || !sats) {
        orbitStore.reset();
        return;
    }
    orbitStore = std::make_unique<SatOrbitRecord[]>(satCount);
    for (u8 i = 0; i < satCount; ++i) sats[i].orbit = &orbitStore[i];
}

EpochRecord EpochRecord::clone() const {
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
    std::size_t total = 0;
    for (const SatEntry& s : list) total += s.signals ? s.signalCount : 0;
    if (!list.empty()) {
        copy.sats = std::make_unique<SatEntry[]>(list.size());
        if (total) copy.signalStore = std::make_unique<SignalEntry[]>(total);
        std::size_t offset = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            SatEntry s = list[i];
            const u8 n = s.signals ? s.signalCount : 0;
            if (n) std::memcpy(copy.signalStore.get() + offset, s.signals, n * sizeof(SignalEntry));
            s.signals = n ? copy.signalStore.get() + offset : nullptr;
            s.signalCount = n;
            s.orbit = nullptr;
            offset += n;
            copy.sats[i] = s;
        }
        copy.satCount = static_cast<u8>(list.size());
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
