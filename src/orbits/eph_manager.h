#pragma once
// Broadcast ephemerides of one data source: one ephemeris object per
// satellite, per system, asked for satellite clock and position.

#include <array>
#include <map>
#include <memory>
#include <span>

#include "orbits/sv_eph.h"

namespace orbits {

// The manager's own system index. It numbers the systems otherwise than
// model::SatSystemId (Galileo 2 here, 4 there): a distinct type, so that one
// cannot be passed for the other; ephSystemOf (orbit_reckoning.h) converts.
enum class EphSystem : int {
    kGps = 0,
    kGlonass = 1,
    kGalileo = 2,
    kQzss = 3,
    kSbas = 4,
    kBeidou = 5,
    kIrnss = 6,
};
inline constexpr int kEphSystemCount = 7;

// A value cast from outside the enumerators is refused by the manager.
constexpr bool isValidEphSystem(EphSystem system) {
    return static_cast<int>(system) >= 0 && static_cast<int>(system) < kEphSystemCount;
}
// Satellite numbers a store accepts (QZSS arrive raised by 192, SBAS by 100).
inline constexpr i32 kMaxEphSatNumber = 254;
constexpr bool isValidEphSatNumber(i32 number) { return number >= 1 && number <= kMaxEphSatNumber; }

// Receiver of ephemeris records, one operation per record family.
class SvEphClient {
public:
    virtual ~SvEphClient() = default;
    virtual void addIrnss(int number, const IrnssEphData& rec) = 0;
    virtual void addGal(int number, const GalEphData& rec) = 0;
    virtual void addBds(int number, const BdsEphData& rec) = 0;
    virtual void addSbas(int number, const SbasEphData& rec) = 0;
    virtual void addGln(int slot, const GlnEphData& rec) = 0;
    // Numbers above 182 are QZSS.
    virtual void addGps(int number, const GpsEphData& rec) = 0;
    virtual void setGlnFrequency(int a, int b) = 0;
};

class SvEphManager : public SvEphClient {
public:
    explicit SvEphManager(i32 capacity = 0) : capacity_(capacity) {}

    void setLenient(bool on);
    bool lenient() const { return lenient_ != 0; }
    i32 capacity() const { return capacity_; }

    void addIrnss(int number, const IrnssEphData& rec) override;
    void addGal(int number, const GalEphData& rec) override;
    void addBds(int number, const BdsEphData& rec) override;
    void addSbas(int number, const SbasEphData& rec) override;
    void addGln(int slot, const GlnEphData& rec) override;
    void addGps(int number, const GpsEphData& rec) override;
    void setGlnFrequency(int a, int b) override { glnFrequencies_[a] = b; }

    // The object of the satellite, made when missing; null for a system or
    // number out of range.
    SvEph* getOrCreateSv(EphSystem system, int number);
    SvEph* findSv(EphSystem system, int number) const;
    // As findSv, but a GLONASS slot only while a frequency channel maps to it.
    SvEph* findUsableSv(EphSystem system, int number) const;

    // EphStatus codes; 1 when no usable object exists (output untouched).
    i32 satClock(EphSystem system, int number, const util::DateTime& time, SvClockData& out, i32 iod);
    i32 satPosition(EphSystem system, int number, const util::DateTime& time, SvPosData& out, i32 iod);

    void selectAllInSystem(const util::DateTime& time, EphSystem system);

    // A copy of every satellite's records and state and of the GLONASS maps.
    std::unique_ptr<SvEphManager> clone() const;
    // Every satellite's next position is computed afresh.
    void forgetCachedStates();

    void clearGlnChannelMap() { glnChannelMap_.clear(); }
    // Maps the frequency channel of each slot's newest record to the slot.
    void mapGlnChannels(std::span<const int> slots);
    bool glnChannelOfSlot(int slot, int& channel) const;

    // Satellites filed in a system (number -> object).
    const std::map<int, std::unique_ptr<SvEph>>& satellites(EphSystem system) const;

private:
    template <class Store, class Data>
    void add(EphSystem system, int number, const Data& rec);

    i32 capacity_ = 0;
    u8 lenient_ = 0;
    std::array<std::map<int, std::unique_ptr<SvEph>>, kEphSystemCount> maps_;
    std::map<int, int> glnChannelMap_;
    std::map<int, int> glnFrequencies_;
};

}  // namespace orbits
