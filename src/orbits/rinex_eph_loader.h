#pragma once
// Fills an ephemeris manager from RINEX navigation files: converts every
// record to its ephemeris type and hands it over; stamps GLONASS records with
// the file's GLONASS-UTC correction.

#include <cstddef>

#include "orbits/eph_manager.h"
#include "rinex/nav_data.h"

namespace orbits {

class RtkRinexEphLoader : public rinex::EphLoader {
public:
    // The manager is not owned; a null manager makes the loader read and drop.
    explicit RtkRinexEphLoader(SvEphManager* manager) : manager_(manager) {}

    void onHeader(const rinex::NavHeader& header) override;
    void onRecord(const rinex::NavData& record) override;

    double glutA0() const { return glutA0_; }
    // Records of a known system that their conversion refused, over all files.
    std::size_t refusedRecords() const { return refused_; }
    double glgpA0() const { return glgpA0_; }

private:
    SvEphManager* manager_ = nullptr;
    double glutA0_ = 0;  // GLONASS to UTC, s, of the current file
    double glgpA0_ = 0;  // GLONASS to GPS, s, of the current file
    std::size_t refused_ = 0;
};

}  // namespace orbits
