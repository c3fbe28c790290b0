#include "orbits/eph_manager.h"

#include "orbits/gal_bds_irnss_orbit.h"
#include "orbits/glonass_orbit.h"
#include "orbits/gps_orbit.h"
#include "orbits/sbas_orbit.h"

namespace orbits {

namespace {
const std::map<int, std::unique_ptr<SvEph>> kNoSatellites;
}  // namespace

void SvEphManager::setLenient(bool on) {
    lenient_ = on ? 1 : 0;
    for (auto& map : maps_)
        for (auto& [number, sv] : map) sv->setLenient(on);
}

SvEph* SvEphManager::getOrCreateSv(EphSystem system, int number) {
    if (!isValidEphSystem(system) || !isValidEphSatNumber(number)) return nullptr;
    auto& map = maps_[static_cast<std::size_t>(system)];
    auto it = map.find(number);
    if (it != map.end()) return it->second.get();
    std::unique_ptr<SvEph> sv;
    switch (system) {
        case EphSystem::kGps:
        case EphSystem::kQzss: sv = std::make_unique<SvEphGps>(capacity_); break;
        case EphSystem::kGlonass: sv = std::make_unique<SvEphGln>(capacity_); break;
        case EphSystem::kGalileo: sv = std::make_unique<SvEphGal>(capacity_); break;
        case EphSystem::kSbas: sv = std::make_unique<SvEphSbas>(capacity_); break;
        case EphSystem::kBeidou: sv = std::make_unique<SvEphBds>(number, capacity_); break;
        default: sv = std::make_unique<SvEphIrnss>(capacity_); break;
    }
    sv->setLenient(lenient_ != 0);
    SvEph* raw = sv.get();
    map.emplace(number, std::move(sv));
    return raw;
}

template <class Store, class Data>
void SvEphManager::add(EphSystem system, int number, const Data& rec) {
    // Every object of a system's map is of that system's class.
    if (SvEph* sv = getOrCreateSv(system, number)) static_cast<Store*>(sv)->addEphemeris(rec);
}

void SvEphManager::addIrnss(int number, const IrnssEphData& rec) { add<SvEphIrnss>(EphSystem::kIrnss, number, rec); }
void SvEphManager::addGal(int number, const GalEphData& rec) { add<SvEphGal>(EphSystem::kGalileo, number, rec); }
void SvEphManager::addBds(int number, const BdsEphData& rec) { add<SvEphBds>(EphSystem::kBeidou, number, rec); }
void SvEphManager::addSbas(int number, const SbasEphData& rec) { add<SvEphSbas>(EphSystem::kSbas, number, rec); }
void SvEphManager::addGln(int slot, const GlnEphData& rec) { add<SvEphGln>(EphSystem::kGlonass, slot, rec); }

void SvEphManager::addGps(int number, const GpsEphData& rec) {
    add<SvEphGps>(number > 182 ? EphSystem::kQzss : EphSystem::kGps, number, rec);
}

std::unique_ptr<SvEphManager> SvEphManager::clone() const {
    auto copy = std::make_unique<SvEphManager>(capacity_);
    copy->lenient_ = lenient_;
    for (std::size_t s = 0; s < maps_.size(); ++s)
        for (const auto& [number, sv] : maps_[s]) copy->maps_[s].emplace(number, sv->clone());
    copy->glnChannelMap_ = glnChannelMap_;
    copy->glnFrequencies_ = glnFrequencies_;
    return copy;
}

void SvEphManager::forgetCachedStates() {
    for (auto& map : maps_)
        for (auto& [number, sv] : map) sv->forgetCachedState();
}

SvEph* SvEphManager::findSv(EphSystem system, int number) const {
    if (!isValidEphSystem(system)) return nullptr;
    const auto& map = maps_[static_cast<std::size_t>(system)];
    const auto it = map.find(number);
    return it == map.end() ? nullptr : it->second.get();
}

SvEph* SvEphManager::findUsableSv(EphSystem system, int number) const {
    if (system == EphSystem::kGlonass) {
        int channel = 0;
        if (!glnChannelOfSlot(number, channel)) return nullptr;
    }
    return findSv(system, number);
}

i32 SvEphManager::satClock(EphSystem system, int number, const util::DateTime& time, SvClockData& out,
                           i32 iod) {
    SvEph* sv = findUsableSv(system, number);
    return sv ? sv->satClock(time, out, iod) : EphStatus::kNoEphemeris;
}

i32 SvEphManager::satPosition(EphSystem system, int number, const util::DateTime& time, SvPosData& out,
                              i32 iod) {
    SvEph* sv = findUsableSv(system, number);
    return sv ? sv->satPosition(time, out, iod) : EphStatus::kNoEphemeris;
}

void SvEphManager::selectAllInSystem(const util::DateTime& time, EphSystem system) {
    if (!isValidEphSystem(system)) return;
    for (auto& [number, sv] : maps_[static_cast<std::size_t>(system)]) sv->selectEphemeris(time);
}

void SvEphManager::mapGlnChannels(std::span<const int> slots) {
    for (const int slot : slots) {
        const SvEph* sv = findSv(EphSystem::kGlonass, slot);
        if (sv && sv->hasEphemerides()) glnChannelMap_[sv->glnFrequencyChannel()] = slot;
    }
}

bool SvEphManager::glnChannelOfSlot(int slot, int& channel) const {
    for (const auto& [ch, s] : glnChannelMap_) {
        if (s == slot) {
            channel = ch;
            return true;
        }
    }
    return false;
}

const std::map<int, std::unique_ptr<SvEph>>& SvEphManager::satellites(EphSystem system) const {
    return isValidEphSystem(system) ? maps_[static_cast<std::size_t>(system)] : kNoSatellites;
}

}  // namespace orbits
