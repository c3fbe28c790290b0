#pragma once
// Observation columns of a RINEX 3/4 header mapped to satellite system,
// signal slot and kind of measurement.

#include <array>
#include <cstdint>

#include "model/gnss_ids.h"
#include "rinex/obs_reader.h"

namespace rinex {

// By the first character of the observation code.
enum class ObsKind : std::uint8_t { kCode = 0, kPhase = 1, kDoppler = 2, kSnr = 3, kOther = 4, kIonosphere = 5 };

struct ObsColumn {
    ObsKind kind = ObsKind::kCode;
    model::SignalSlot slot = model::kSlotNone;
    std::uint8_t signalIndex = 0;  // which signal of the satellite, in order of first appearance
};
static_assert(sizeof(ObsColumn) == 3);

inline constexpr int kMaxObsColumns = 77;  // per system

struct RinexObsTypeMap {
    const ObsHeader* header = nullptr;
    std::array<std::array<std::uint8_t, model::kSlotRows>, model::kSystemRows> slotPresent{};
    std::array<std::uint8_t, model::kSystemRows> slotCount{};  // signals per satellite of the system
    std::array<std::array<ObsColumn, kMaxObsColumns>, model::kSystemRows> columns{};
    std::array<std::uint8_t, model::kSystemRows> columnCount{};
};

// System code of a RINEX satellite letter (G R S J E C I), kSysNone otherwise.
model::SatSystemId systemOfLetter(char letter);

// Fills the map from map.header's type lists. False when there is no header;
// false after a message box for a list letter that is no satellite system or
// a system with more columns than the map holds. A later list of a letter
// replaces an earlier one, as the reader does. `version302`: the file is
// RINEX 3.02, whose BeiDou B1 codes are written with band 1.
bool mapObsTypes(RinexObsTypeMap& map, bool version302);

}  // namespace rinex
