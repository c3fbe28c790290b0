/*
 * Finds the calibration row of an antenna name and copies it out under the name that was asked
 * for. A lookup cuts and trims the text, settles null names at once, then searches the table with
 * aliases replaced, and at last retries with radome "NONE". All matching is exact, so blanks
 * inside a name count. A negative row means nothing was found, and the output record is then left
 * untouched.
 */
#include "reports/antenna_table.h"

#include <algorithm>
#include <cstring>

namespace reports {

namespace {

// Names searched as others. The first three name models without a radome
// code, which no row carries: they are searched with radome "NONE".
constexpr std::array<AntennaAlias, 6> kAliases{{
    {"TOP700337", "ASH700228D"},
    {"TOP700779A", "ASH700718A"},
    {"TPSHIPER_LS", "TPSHIPER_LITE"},
    {"TPSGR_3", "TPSGR3          NONE"},
    {"TPSMG_A5", "TPS_MC.A5       NONE"},
    {"TPS_HIPER_II    NONE", "SOKGRX1         NONE"},
}};

constexpr std::array<std::string_view, 4> kNullAntennas = {"NULLANTENNA", "ADVNULLANTENNA", "GPP_NULLANTENNA",
                                                           "GPPNULLANTENNA"};

constexpr std::size_t kModelLength = 16;  // characters 1-16 of a name
constexpr std::size_t kCutModelLength = 15;

int scanRows(const AntennaCalTable& table, std::string_view name) {
    const auto rows = table.rows();
    // The first matching row wins if a name occurs twice.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (name == rows[i].name) return static_cast<int>(i);
    return -1;
}

// The row into `out`, named by the searched text.
void copyRow(const AntennaCalTable& table, int row, std::string_view name, AntennaCalRecord& out) {
    out = table.rows()[static_cast<std::size_t>(row)];
    std::memset(out.name, 0, sizeof out.name);
    // One byte less than the field is copied, so the zeroed last byte still ends the name.
    name.copy(out.name, std::min(name.size(), sizeof out.name - 1));
}

// Null names, the table, then the retries.
int searchAntenna(const AntennaCalTable& table, std::string_view passed, std::string name) {
    // Row 0 stands for no antenna. The null names are compared with the text as passed, "NONE"
    // with the trimmed name.
    if (name == "NONE" || isNullAntennaName(passed)) return 0;
    const int row = findAntennaRecord(table, name);
    if (row >= 0) return row;
    // A name longer than 15 characters but short of full length gets no second search.
    if (name.size() > kCutModelLength && name.size() < kAntennaNameLength) return -1;
    // A model alone, or a radome without a row of its own: radome "NONE".
    padRadomeNone(name);
    // The padded name can hit an alias the short one missed: "TPS_HIPER_II" becomes "TPS_HIPER_II
    // NONE", which is searched as SOKGRX1.
    return findAntennaRecord(table, name);
}

}  // namespace

const AntennaCalTable& antennaCalTable() {
    static constexpr AntennaCalTable table;
    return table;
}

int lookupAntenna(const AntennaCalTable& table, std::string_view text, AntennaCalRecord& out) {
    std::string name(text.substr(0, kAntennaNameLength));
    trimTrailingBlanks(name);
    const int row = searchAntenna(table, text, name);
    if (row < 0) return -1;
    copyRow(table, row, name, out);
    return row;
}

int findAntennaRecord(const AntennaCalTable& table, std::string_view name) {
    const int alias = antennaAliasIndex(name);
    if (alias < 0) return scanRows(table, name);
    std::string searched(kAliases[static_cast<std::size_t>(alias)].searched);
    // Aliases given as a bare model, such as "ASH700228D", need the radome added before they can
    // equal a row name.
    if (searched.size() < kAntennaNameLength) padRadomeNone(searched);
    return scanRows(table, searched);
}

int antennaAliasIndex(std::string_view name) {
    for (std::size_t i = 0; i < kAliases.size(); ++i)
        if (kAliases[i].given == name) return static_cast<int>(i);
    return -1;
}

AntennaAlias antennaAlias(int i) {
    // An index outside the list yields an empty pair.
    return i >= 0 && static_cast<std::size_t>(i) < kAliases.size() ? kAliases[static_cast<std::size_t>(i)]
                                                                   : AntennaAlias{};
}

bool isNullAntennaName(std::string_view text) {
    return std::find(kNullAntennas.begin(), kNullAntennas.end(), text) != kNullAntennas.end();
}

std::size_t trimTrailingBlanks(std::string& text) {
    const std::size_t end = text.find_last_not_of(' ');
    // Text of blanks only becomes empty.
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text.size();
}

void padRadomeNone(std::string& text) {
    // Resizing works both ways: a short model is filled with blanks to 16 characters, and a longer
    // name loses its radome code.
    text.resize(kModelLength, ' ');
    text += "NONE";
}

void cutToModel(std::string& text) {
    if (text.size() > kCutModelLength) text.resize(kCutModelLength);
    trimTrailingBlanks(text);
}

}  // namespace reports
