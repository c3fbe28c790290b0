#pragma once
// The antenna calibration table built into the program: published L1 and L2
// phase-centre offsets and variations per IGS antenna and radome code, and
// the lookup of a RINEX header's antenna type in it (aliases, null antennas,
// a retry with radome "NONE"). The table is constant data and the lookup
// keeps no state, so any thread may look up at any time.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "model/gnss_ids.h"

namespace reports {

using model::f64;

inline constexpr int kAntennaVariationCount = 19;  // elevation 90 degrees down to 0 in steps of 5

// One row: the 20-character antenna code (model in characters 1-16, radome
// in 17-20, blank padded), then per frequency the offset north, east and up
// and the elevation-dependent variations, all in mm.
struct AntennaCalRecord {
    char name[24];
    std::array<f64, 3> l1Offset;
    std::array<f64, kAntennaVariationCount> l1Variation;
    std::array<f64, 3> l2Offset;
    std::array<f64, kAntennaVariationCount> l2Variation;
};

// NGS's absolute calibrations of 2007: row 0 "NONE", then 227 antennas.
inline constexpr std::size_t kAntennaCalRowCount = 228;
extern const std::array<AntennaCalRecord, kAntennaCalRowCount> kAntennaCalRows;

// Names of at most 20 characters, the width of a row's name.
inline constexpr std::size_t kAntennaNameLength = 20;

// The rows, read only. A lookup scans 228 short names, too few to be worth
// remembering answers.
class AntennaCalTable {
public:
    constexpr AntennaCalTable() = default;
    std::span<const AntennaCalRecord> rows() const { return kAntennaCalRows; }
    std::size_t count() const { return kAntennaCalRows.size(); }
};

// The program's table.
const AntennaCalTable& antennaCalTable();

// Looks up an antenna type text. On success copies the row into `out`, puts
// the searched name (at most 20 characters, trailing blanks removed) into its
// name and returns the row; -1 when nothing is found. The answer depends on
// the text alone.
int lookupAntenna(const AntennaCalTable& table, std::string_view text, AntennaCalRecord& out);

// The first row whose name equals `name`, after an alias; -1 when none.
int findAntennaRecord(const AntennaCalTable& table, std::string_view name);
// Index of the alias pair given as `name`, or -1.
int antennaAliasIndex(std::string_view name);
// The alias pair i: the name given and the name searched for it.
struct AntennaAlias {
    std::string_view given;
    std::string_view searched;
};
AntennaAlias antennaAlias(int i);
// "NULLANTENNA", "ADVNULLANTENNA", "GPP_NULLANTENNA", "GPPNULLANTENNA".
bool isNullAntennaName(std::string_view text);

// Removes trailing blanks; returns the new length.
std::size_t trimTrailingBlanks(std::string& text);
// Blanks up to character 16, then "NONE" in characters 17-20, ending there.
void padRadomeNone(std::string& text);
// The first 15 characters, trailing blanks removed.
void cutToModel(std::string& text);

}  // namespace reports
