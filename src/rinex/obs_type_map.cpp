/*
 * Turns the observation type lists of a header into per-system column tables. Each list letter
 * becomes a system index, and each code in the list becomes a kind, taken from its first
 * character, and a signal slot, taken from its band and attribute. Columns keep the order of the
 * header list, so a column index also addresses the matching value of a satellite. Slot counts are
 * summed only after the last list, so they stay zero when mapping fails partway.
 */
#include "rinex/obs_type_map.h"

#include <cstdio>

#include "model/signal_catalog.h"
#include "platform/message_sink.h"

namespace rinex {

model::SatSystemId systemOfLetter(char letter) {
    switch (letter) {
    case 'G': return model::kSysGps;
    case 'R': return model::kSysGlonass;
    case 'S': return model::kSysSbas;
    case 'J': return model::kSysQzss;
    case 'E': return model::kSysGalileo;
    case 'C': return model::kSysBeidou;
    case 'I': return model::kSysIrnss;
    default: return model::kSysNone;
    }
}

namespace {

ObsKind kindOf(char type) {
    switch (type) {
    case 'C': return ObsKind::kCode;
    case 'L': return ObsKind::kPhase;
    case 'D': return ObsKind::kDoppler;
    case 'S': return ObsKind::kSnr;
    case 'I': return ObsKind::kIonosphere;
    default: return ObsKind::kOther;
    }
}

model::SignalSlot slotOf(model::SatSystemId system, const ObsCode& code, bool version302) {
    model::SignalSlot slot = model::kSlotNone;
    for (int k = 0; k <= model::kSlotLast; ++k) {
        const std::string_view entry = model::SignalCodeTable[static_cast<std::size_t>(k)];
        // The first matching entry wins; entries that start with '?' or are not two characters
        // long can't match.
        if (entry.size() == 2 && entry[0] != '?' && entry[0] == code.band() && entry[1] == code.attribute()) {
            slot = static_cast<model::SignalSlot>(k);
            break;
        }
    }
    // The assignments from here on override whatever the table search found.
    if (system == model::kSysGlonass && code.band() == '0' && code.attribute() == ' ') slot = 31;
    if (system == model::kSysBeidou && version302 && code.band() == '1') {
        // RINEX 3.02 wrote BeiDou B1 as band 1.
        if (code.attribute() == 'I') slot = 28;
        if (code.attribute() == 'Q') slot = 29;
        if (code.attribute() == 'X') slot = 27;
    }
    // Must stay last: these types get no slot even when band and attribute matched above.
    if (code.type() == 'X' || code.type() == 'I') slot = model::kSlotNone;
    return slot;
}

// The format must hold exactly one %c, which receives the letter.
void fatal(const char* format, char letter) {
    char text[96];
    std::snprintf(text, sizeof text, format, letter);
    platform::showMessage(text, "Error");
}

}  // namespace

bool mapObsTypes(RinexObsTypeMap& map, bool version302) {
    if (map.header == nullptr) return false;
    for (auto& row : map.slotPresent) row.fill(0);
    map.slotCount.fill(0);
    for (auto& row : map.columns) row.fill(ObsColumn{});
    map.columnCount.fill(0);

    for (const ObsTypeList& list : map.header->obsTypes) {
        const model::SatSystemId system = systemOfLetter(list.system);
        if (!model::isValidSystem(system)) {
            fatal("Fatal ALARM! Unknown GNSS code (%c)\n", list.system);
            return false;
        }
        // Checked before any column is written; it also bounds slotsMet, which gains at most one
        // entry per code.
        if (list.codes.size() > static_cast<std::size_t>(kMaxObsColumns)) {
            fatal("Fatal ALARM! Too many observation types for GNSS code (%c)\n", list.system);
            return false;
        }
        // A later list of the same letter replaces the earlier one, as in the reader.
        map.slotPresent[system].fill(0);
        map.columns[system].fill(ObsColumn{});
        map.columnCount[system] = 0;

        std::array<model::SignalSlot, kMaxObsColumns> slotsMet{};
        std::size_t slotsMetCount = 0;
        for (const ObsCode& code : list.codes) {
            const model::SignalSlot slot = slotOf(system, code, version302);
            map.slotPresent[system][slot] = 1;
            // Columns with the same slot share an index: C1C, L1C, C2W give 0, 0, 1 when 1C and 2W
            // have different slots. Codes without a slot share one index too.
            std::size_t index = 0;
            while (index < slotsMetCount && slotsMet[index] != slot) ++index;
            if (index == slotsMetCount) slotsMet[slotsMetCount++] = slot;
            map.columns[system][map.columnCount[system]] = {kindOf(code.type()), slot, static_cast<std::uint8_t>(index)};
            ++map.columnCount[system];
        }
    }
    for (int system = 0; system < model::kSystemRows; ++system) {
        int n = 0;
        for (std::uint8_t present : map.slotPresent[static_cast<std::size_t>(system)]) n += present;
        map.slotCount[static_cast<std::size_t>(system)] = static_cast<std::uint8_t>(n);
    }
    return true;
}

}  // namespace rinex
