// The antenna calibration table: every committed row against its entry in
// NGS's published table (read here with a reader of its own), and the
// lookups of RINEX antenna texts: retries, aliases, null antennas, and
// answers that do not depend on the lookups before.

#include "reports/antenna_table.h"

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_data.h"

namespace {

using reports::AntennaCalRecord;
using reports::AntennaCalTable;

// An entry of ant_info.003: the name line (the data source from column 63),
// then six lines of 3, 10, 9, 3, 10 and 9 values in mm.
struct NgsEntry {
    std::string nameLine;
    std::vector<double> values;  // 44 in the file's order
};

std::vector<NgsEntry> readNgsTable(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<NgsEntry> entries;
    for (std::size_t at = 11; at + 7 <= lines.size(); at += 7) {
        NgsEntry& e = entries.emplace_back();
        e.nameLine = lines[at];
        for (std::size_t k = 1; k < 7; ++k) {
            std::istringstream numbers(lines[at + k]);
            for (std::string v; numbers >> v;) e.values.push_back(std::strtod(v.c_str(), nullptr));
        }
    }
    return entries;
}

bool fromNgs(const NgsEntry& e) { return e.nameLine.compare(62, 5, "NGS (") == 0; }

std::vector<double> valuesOf(const AntennaCalRecord& r) {
    std::vector<double> v(r.l1Offset.begin(), r.l1Offset.end());
    v.insert(v.end(), r.l1Variation.begin(), r.l1Variation.end());
    v.insert(v.end(), r.l2Offset.begin(), r.l2Offset.end());
    v.insert(v.end(), r.l2Variation.begin(), r.l2Variation.end());
    return v;
}

TEST(AntennaTable, EveryRowIsItsNgsEntry) {
    SKARVELIN_DATA_FILE(path, "antenna/ngs_abs.pcv");
    const std::vector<NgsEntry> entries = readNgsTable(testsupport::readAll(path));
    // 228 NGS entries, then one appended from another source.
    ASSERT_EQ(entries.size(), 229u);
    EXPECT_FALSE(fromNgs(entries.back()));
    const auto rows = reports::antennaCalTable().rows();
    ASSERT_EQ(rows.size(), 228u);
    ASSERT_EQ(reports::antennaCalTable().count(), 228u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(entries[i].nameLine);
        EXPECT_TRUE(fromNgs(entries[i]));
        // A blank radome is today's "NONE"; the all-zero first entry is "NONE".
        std::string radome = entries[i].nameLine.substr(16, 4);
        if (radome == "    ") radome = "NONE";
        const std::string name = i == 0 ? "NONE" : entries[i].nameLine.substr(0, 16) + radome;
        EXPECT_EQ(std::string(rows[i].name), name);
        ASSERT_EQ(entries[i].values.size(), 44u);
        EXPECT_EQ(valuesOf(rows[i]), entries[i].values);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), rows.size());  // no name twice
    for (double v : valuesOf(rows[0])) EXPECT_EQ(v, 0.0);
}

struct Offset {
    double north, east, up;
};

TEST(AntennaTable, LookupsOfRinexAntennaTexts) {
    const struct {
        const char* text;
        const char* row;  // the row found; null for none
        Offset l1;
    } cases[] = {
        {"TRM33429.00+GP  NONE", "TRM33429.00+GP  NONE", {0.4, 0.7, 55.2}},
        {"LEIAT504        LEIS", "LEIAT504        LEIS", {3.1, 0.8, 87.7}},
        // A model alone is retried with radome "NONE".
        {"TRM29659.00", "TRM29659.00     NONE", {1.8, 0.0, 91.0}},
        {"TRM41249.00         ", "TRM41249.00     NONE", {0.9, 0.0, 52.6}},
        // A radome without a row of its own: the model's "NONE" row.
        {"AOAD/M_B        DUTD", "AOAD/M_B        NONE", {0.6, -0.5, 59.2}},
        // Aliases, those naming a model alone searched with "NONE".
        {"TPSGR_3", "TPSGR3          NONE", {0.2, -1.1, 215.0}},
        {"TOP700337", "ASH700228D      NONE", {-2.6, -0.4, 65.4}},
        {"TOP700779A", "ASH700718A      NONE", {0.0, -0.3, 65.1}},
        {"TPSHIPER_LS", "TPSHIPER_LITE   NONE", {0.7, 1.6, 87.3}},
        {"TPSMG_A5", "TPS_MC.A5       NONE", {1.3, 0.7, 37.2}},
        // Null antennas and "NONE": row 0.
        {"NULLANTENNA", "NONE", {0, 0, 0}},
        {"GPP_NULLANTENNA", "NONE", {0, 0, 0}},
        {"NONE", "NONE", {0, 0, 0}},
        // Not in NGS's table of 2007.
        {"LEIAR25.R3      LEIT", nullptr, {}},
        {"TRM115000.00    NONE", nullptr, {}},
        {"TPS_HIPER_II    NONE", nullptr, {}},
        {"", nullptr, {}},
        // 16 to 19 characters: no retry.
        {"TRM29659.00     N", nullptr, {}},
    };
    const AntennaCalTable& table = reports::antennaCalTable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AntennaCalRecord out{};
        const int row = reports::lookupAntenna(table, c.text, out);
        if (c.row == nullptr) {
            EXPECT_EQ(row, -1);
            continue;
        }
        ASSERT_GE(row, 0);
        EXPECT_EQ(std::string(table.rows()[static_cast<std::size_t>(row)].name), c.row);
        EXPECT_EQ(out.l1Offset[0], c.l1.north);
        EXPECT_EQ(out.l1Offset[1], c.l1.east);
        EXPECT_EQ(out.l1Offset[2], c.l1.up);
        // The record carries the searched name, trailing blanks removed.
        std::string searched = std::string(c.text).substr(0, 20);
        searched.erase(searched.find_last_not_of(' ') + 1);
        EXPECT_EQ(std::string(out.name), searched);
        AntennaCalRecord again{};
        EXPECT_EQ(reports::lookupAntenna(table, c.text, again), row);
        EXPECT_EQ(std::string(again.name), searched);
    }
}

TEST(AntennaTable, ALookupDoesNotDependOnTheOnesBefore) {
    // A null-antenna name counts as passed, not as cut and trimmed: the
    // second texts find nothing of their own, after their namesake or not.
    const struct {
        const char* before;
        const char* text;
        int row;
    } cases[] = {
        {"NULLANTENNA", "NULLANTENNA ", -1},
        {"GPPNULLANTENNA", "GPPNULLANTENNA      IGNORED", -1},
        {"NONE", "NONE                X", 0},
        {"TRM29659.00", "TRM29659.00          ",
         reports::findAntennaRecord(reports::antennaCalTable(), "TRM29659.00     NONE")},
    };
    const AntennaCalTable& table = reports::antennaCalTable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AntennaCalRecord out{};
        EXPECT_EQ(reports::lookupAntenna(table, c.text, out), c.row) << "alone";
        ASSERT_GE(reports::lookupAntenna(table, c.before, out), 0);
        EXPECT_EQ(reports::lookupAntenna(table, c.text, out), c.row) << "after " << c.before;
    }
    // Many names in turn, each answered as alone.
    const std::vector<std::string> names = {
        "TRM29659.00", "AOAD/M_T",     "ASH700936D_M", "LEIAT504",       "TRM41249.00", "NULLANTENNA",
        "TPSGR_3",     "ASH701945C_M", "LEIAX1202",    "TRM33429.00+GP", "TOP700337",   "NOV501",
    };
    std::vector<int> alone;
    for (const std::string& name : names) {
        AntennaCalRecord out{};
        alone.push_back(reports::lookupAntenna(table, name, out));
        ASSERT_GE(alone.back(), 0) << name;
    }
    for (std::size_t i = names.size(); i-- > 0;) {
        AntennaCalRecord out{};
        EXPECT_EQ(reports::lookupAntenna(table, names[i], out), alone[i]) << names[i];
        EXPECT_EQ(std::string(out.name), names[i]);
    }
}

TEST(AntennaTable, NameOperations) {
    EXPECT_EQ(reports::antennaAliasIndex("TPSGR_3"), 3);
    EXPECT_EQ(reports::antennaAliasIndex("TPSGR3"), -1);
    EXPECT_EQ(reports::antennaAlias(5).searched, "SOKGRX1         NONE");
    EXPECT_TRUE(reports::isNullAntennaName("ADVNULLANTENNA"));
    EXPECT_TRUE(reports::isNullAntennaName("GPPNULLANTENNA"));
    EXPECT_FALSE(reports::isNullAntennaName("NULLANTENNA "));
    EXPECT_EQ(reports::findAntennaRecord(reports::antennaCalTable(), "TRM29659.00"), -1);
    EXPECT_GT(reports::findAntennaRecord(reports::antennaCalTable(), "TOP700337"), 0);

    std::string text = "AOAD/M_T   ";
    EXPECT_EQ(reports::trimTrailingBlanks(text), 8u);
    reports::padRadomeNone(text);
    EXPECT_EQ(text, "AOAD/M_T        NONE");
    text = "AOAD/M_B        DUTD";
    reports::padRadomeNone(text);
    EXPECT_EQ(text, "AOAD/M_B        NONE");
    text = "TRM41249.00     SCIT";
    reports::cutToModel(text);
    EXPECT_EQ(text, "TRM41249.00");
}

}  // namespace
