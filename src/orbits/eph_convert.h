#pragma once
// Conversion of RINEX navigation records into broadcast ephemeris records.
// Each converter answers false when the record is not usable; the record is
// then left in an unspecified but valid state.

#include "orbits/eph_records.h"
#include "rinex/nav_data.h"

namespace orbits {

// The record epoch is a valid calendar date and time of day.
bool isNavEpochValid(const rinex::NavData& nav);

bool convertGpsEph(const rinex::NavData& nav, GpsEphData& out);    // G and J
bool convertGlnEph(const rinex::NavData& nav, GlnEphData& out);    // R
bool convertGalEph(const rinex::NavData& nav, GalEphData& out);    // E
bool convertBdsEph(const rinex::NavData& nav, BdsEphData& out);    // C
bool convertSbasEph(const rinex::NavData& nav, SbasEphData& out);  // S
bool convertIrnssEph(const rinex::NavData& nav, IrnssEphData& out);  // I

}  // namespace orbits
