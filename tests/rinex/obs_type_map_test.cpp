/*
 * Checks mapObsTypes, which turns the code lists of an observation header into columns of kind,
 * slot and signal index for each satellite system. The first tests build a header by hand with
 * list(), point map.header at it and compare what columnsOf() flattens out of the map. The map
 * holds a pointer to the header, so a test can replace header.obsTypes and call again on the same
 * map. The last test goes through real files and takes the signal catalogue as its reference for
 * the slots.
 */
#include "rinex/obs_type_map.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/signal_catalog.h"
#include "platform/message_sink.h"
#include "support/test_data.h"

using namespace rinex;

namespace {

ObsTypeList list(char system, const std::vector<std::string>& codes) {
    ObsTypeList l;
    l.system = system;
    for (const std::string& c : codes) {
        ObsCode code;
        // A code shorter than three characters leaves the rest at ObsCode's defaults, so the tests
        // write a blank attribute out, as in "L0 ".
        for (std::size_t i = 0; i < 3 && i < c.size(); ++i) code.chars[i] = c[i];
        l.codes.push_back(code);
    }
    return l;
}

// Plain integers with a defaulted ==, so one EXPECT_EQ compares a whole system's columns; the
// expected lists give kind, slot and signal index in this order.
struct Col {
    int kind;
    int slot;
    int index;
    friend bool operator==(const Col&, const Col&) = default;
};

std::vector<Col> columnsOf(const RinexObsTypeMap& map, model::SatSystemId system) {
    std::vector<Col> out;
    for (int i = 0; i < map.columnCount[system]; ++i) {
        const ObsColumn& c = map.columns[system][static_cast<std::size_t>(i)];
        out.push_back({static_cast<int>(c.kind), c.slot, c.signalIndex});
    }
    return out;
}

}  // namespace

TEST(ObsTypeMap, ColumnsSlotsAndSignalIndices) {
    ObsHeader header;
    // Codes that share a slot share a signal index, numbered by first appearance: C1C, L1C, D1C
    // and S1C all get slot 1 and index 0, then C2W and L2W get slot 23 and index 1, which makes a
    // slotCount of 2.
    header.obsTypes = {list('G', {"C1C", "L1C", "D1C", "S1C", "C2W", "L2W"}),
                       list('E', {"C1X", "L5Q", "X1 ", "I1 ", "S7Y"}), list('R', {"C1C", "L0 "})};
    RinexObsTypeMap map;
    EXPECT_FALSE(mapObsTypes(map, false)) << "no header, nothing to map";
    map.header = &header;
    ASSERT_TRUE(mapObsTypes(map, false));
    EXPECT_EQ(columnsOf(map, model::kSysGps),
              (std::vector<Col>{{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {0, 23, 1}, {1, 23, 1}}));
    EXPECT_EQ(map.slotCount[model::kSysGps], 2);
    // X and I codes have no slot; an unknown attribute has none either, and
    // slot 0 counts as one more signal.
    EXPECT_EQ(columnsOf(map, model::kSysGalileo),
              (std::vector<Col>{{0, 4, 0}, {1, 38, 1}, {4, 0, 2}, {5, 0, 2}, {3, 0, 2}}));
    EXPECT_EQ(map.slotCount[model::kSysGalileo], 3);
    EXPECT_EQ(map.columns[model::kSysGlonass][1].slot, 31) << "GLONASS band 0 with blank attribute";
    EXPECT_EQ(map.slotCount[model::kSysNone], 0);
}

TEST(ObsTypeMap, BeidouB1CodesOf302AgainstLaterVersions) {
    ObsHeader header;
    header.obsTypes = {list('C', {"C1I", "L1I", "C1Q", "C1X", "C7I"})};
    RinexObsTypeMap map;
    map.header = &header;
    // The flag selects the 3.02 reading of band 1: 1I goes to slot 28 with it and to 13 without,
    // 1Q to 29 or 14. C1I and L1I share a signal, so five columns give indices 0 to 3.
    ASSERT_TRUE(mapObsTypes(map, true));
    EXPECT_EQ(columnsOf(map, model::kSysBeidou),
              (std::vector<Col>{{0, 28, 0}, {1, 28, 0}, {0, 29, 1}, {0, 27, 2}, {0, 60, 3}}));
    ASSERT_TRUE(mapObsTypes(map, false));
    EXPECT_EQ(map.columns[model::kSysBeidou][0].slot, 13) << "1I of a 3.03 file";
    EXPECT_EQ(map.columns[model::kSysBeidou][2].slot, 14);
    EXPECT_EQ(map.columnCount[model::kSysBeidou], 5) << "mapping again starts from a clear map";
}

TEST(ObsTypeMap, UnknownLetterTooManyColumnsAndRepeatedLetter) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    ObsHeader header;
    header.obsTypes = {list('G', {"C1C"}), list('M', {"C1C"})};
    RinexObsTypeMap map;
    map.header = &header;
    EXPECT_FALSE(mapObsTypes(map, false));
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "Fatal ALARM! Unknown GNSS code (M)\n");
    EXPECT_EQ(sink.messages()[0].caption, "Error");
    EXPECT_EQ(map.columnCount[model::kSysGps], 1) << "lists before it stay filled";

    sink.clear();
    // All 78 codes are the same signal, so it is the number of columns that makes the call fail,
    // not the number of signals.
    header.obsTypes = {list('E', std::vector<std::string>(78, "C1C"))};
    EXPECT_FALSE(mapObsTypes(map, false));
    EXPECT_EQ(sink.messages().size(), 1u);

    // Two lists of one letter: the later one holds, as it does for the reader.
    sink.clear();
    header.obsTypes = {list('G', {"C1C", "L1C", "C2W"}), list('G', {"C5Q", "L5Q"})};
    ASSERT_TRUE(mapObsTypes(map, false));
    // The later list replaces the three columns of the first instead of following them, and its
    // signal indices start at 0 again.
    EXPECT_EQ(columnsOf(map, model::kSysGps), (std::vector<Col>{{0, 38, 0}, {1, 38, 0}}));
    EXPECT_EQ(map.slotCount[model::kSysGps], 1);
    EXPECT_TRUE(sink.messages().empty());
}

TEST(ObsTypeMap, RealHeaderCodeLists) {
    for (const char* name : {"rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx",
                             "rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.rnx",
                             "rinex-obs/CEDA00USA_R_20182100000_23H_15S_MO.rnx", "rinex-obs/flrs0010.12o"}) {
        SKARVELIN_DATA_FILE(path, name);
        TextFile file;
        ASSERT_TRUE(file.open(path));
        ObsFileParser parser;
        ObsHeader header;
        ASSERT_TRUE(readObsHeader(parser, file, header)) << name;
        RinexObsTypeMap map;
        map.header = &header;
        ASSERT_TRUE(mapObsTypes(map, file.version() == Version(3, 2))) << name;
        for (const ObsTypeList& l : header.obsTypes) {
            const model::SatSystemId system = systemOfLetter(l.system);
            ASSERT_EQ(map.columnCount[system], l.codes.size()) << name << " " << l.system;
            for (std::size_t i = 0; i < l.codes.size(); ++i) {
                const ObsColumn& c = map.columns[system][i];
                const ObsCode& code = l.codes[i];
                // This stands before the skips below because it holds for every column: slot 0 is
                // counted as a signal too.
                ASSERT_LT(c.signalIndex, map.slotCount[system]) << name;
                if (code.type() == 'X' || code.type() == 'I') continue;
                // The 3.02 flag sends these codes to other slots than later versions do, so the
                // slot's catalogue code is not compared with the header's.
                if (system == model::kSysBeidou && file.version() == Version(3, 2) && code.band() == '1') continue;
                // Every observed signal of these files is in the slot table.
                ASSERT_NE(c.slot, model::kSlotNone) << name << " " << l.system << " " << code.view();
                // A catalogue code has the band first and the attribute second, without the type
                // letter that leads a header code.
                const std::string_view expected = model::signalCode(c.slot);
                EXPECT_EQ(expected[0], code.band());
                EXPECT_EQ(expected[1], code.attribute());
            }
        }
    }
}
