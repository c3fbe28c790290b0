#include "rinex/crinex.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rinex/field_cursor.h"
#include "rinex/obs_reader.h"
#include "support/rinex_header_line.h"
#include "support/test_data.h"

using namespace rinex;

namespace {

using testsupport::hl;

// Restored values of one field fed with the given texts, nullopt where none.
std::vector<std::optional<long long>> restore(const std::vector<std::string>& texts) {
    CrinexField f;
    std::vector<std::optional<long long>> out;
    for (const std::string& t : texts) {
        std::size_t pos = 0;
        readDifferencedField(f, t, pos);
        out.push_back(f.holdsValue() ? std::optional<long long>(f.value()) : std::nullopt);
    }
    return out;
}

struct Read {
    bool headerOk = false;
    std::vector<ObsData> epochs;
    std::vector<std::string> messages;
};

Read readAllEpochs(const std::filesystem::path& path) {
    Read r;
    TextFile file;
    if (!file.open(path)) return r;
    ObsFileParser parser;
    ObsHeader header;
    r.headerOk = readObsHeader(parser, file, header) && !file.hasErrors();
    if (!r.headerOk) {
        r.messages.push_back(file.errorText());
        return r;
    }
    ObsData e;
    while (!file.isEof()) {
        const bool ok = readObsEpoch(parser, file, e, header);
        if (file.hasErrors()) {
            r.messages.push_back(file.errorText());
            file.clearErrors();
        }
        if (ok) {
            ObsData copy;
            copy.year = e.year;
            copy.month = e.month;
            copy.day = e.day;
            copy.hour = e.hour;
            copy.minute = e.minute;
            copy.second = e.second;
            copy.epochFlag = e.epochFlag;
            copy.clockOffset = e.clockOffset;
            copy.satellites = e.satellites;
            r.epochs.push_back(std::move(copy));
        }
    }
    return r;
}

std::string crx3Header() {
    return hl("3.0                 COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE") +
           hl("RNX2CRX ver.4.1.0                       24-Nov-22 16:58", "CRINEX PROG / DATE") +
           hl("     3.04           OBSERVATION DATA    M", "RINEX VERSION / TYPE") + hl("TEST", "MARKER NAME") +
           hl("1                   RX                  1", "REC # / TYPE / VERS") + hl("2                   ANT", "ANT # / TYPE") +
           hl("G    3 C1C L1C S1C", "SYS / # / OBS TYPES") + hl("E    1 C1C", "SYS / # / OBS TYPES") +
           hl("", "END OF HEADER");
}

std::string crx1Header() {
    return hl("1.0                 COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE") +
           hl("RNX2CRX ver.4.1.0                       24-Nov-22 16:58", "CRINEX PROG / DATE") +
           hl("     2.11           OBSERVATION DATA    G", "RINEX VERSION / TYPE") + hl("TEST", "MARKER NAME") +
           hl("1                   RX                  1", "REC # / TYPE / VERS") + hl("2                   ANT", "ANT # / TYPE") +
           hl("     2    C1    L1", "# / TYPES OF OBSERV") + hl("", "END OF HEADER");
}

}  // namespace

TEST(Crinex, DifferencedFieldArcs) {
    using V = std::vector<std::optional<long long>>;
    // Order 3: the value, then first, second and third differences.
    EXPECT_EQ(restore({"3&100", "5", "1", "0", "0"}), (V{100, 105, 111, 118, 126}));
    // A blank field (or the end of the line) ends the arc; a number without
    // a new arc restores nothing.
    EXPECT_EQ(restore({"3&100", "", "5", "2&7", "1"}), (V{100, std::nullopt, std::nullopt, 7, 8}));
    // Order 0 arcs repeat the number itself.
    EXPECT_EQ(restore({"0&42", "43"}), (V{42, 43}));
    EXPECT_EQ(restore({"1&-5000", "-20", "-20"}), (V{-5000, -5020, -5040}));

    CrinexField f;
    std::size_t pos = 0;
    EXPECT_THROW(readDifferencedField(f, "x&12", pos), NumberFormatException);
    pos = 0;
    EXPECT_THROW(readDifferencedField(f, "3&1a2", pos), NumberFormatException);
    pos = 0;
    EXPECT_THROW(readDifferencedField(f, "99999999999999999999", pos), NumberFormatException);

    // Fields are separated by one blank; the flags follow the last one.
    std::vector<CrinexDataField> fields(3);
    const std::string line = "3&10  3&-7 1 4";
    pos = 0;
    for (auto& field : fields) readDifferencedField(field, line, pos);
    readFieldFlags(fields, line, pos);
    EXPECT_EQ(fields[0].value(), 10);
    EXPECT_FALSE(fields[1].holdsValue());
    EXPECT_EQ(fields[2].value(), -7);
    EXPECT_EQ(fields[0].flags[0], '1');
    EXPECT_EQ(fields[0].flags[1], ' ');
    EXPECT_EQ(fields[1].flags[0], '4');
    readFieldFlags(fields, "&", 0);
    EXPECT_EQ(fields[0].flags[0], ' ') << "& blanks a flag";
    EXPECT_EQ(fields[1].flags[0], '4') << "flags not covered are kept";
}

// A data line that the file ends inside: which number was cut, judged from
// the line and the arcs that its fields carried before it.
TEST(Crinex, DataLineCutByTheFileEnd) {
    struct Case {
        const char* name;
        const char* live;  // fields that carried an arc before the line
        std::string line;
        std::optional<std::size_t> cut;
    };
    const Case cases[] = {
        {"reaches its flags", "1111", "120 -35 7 250  1 6", std::nullopt},
        {"flags ending on a blank", "1111", "120 -35 7 250  1 ", 4},
        {"stops after a field's blank", "1111", "120 -35 ", 4},
        {"stops before a live field", "1111", "120 -35 7", 2},
        {"stops where a blank field follows", "1110", "120 -35 7", std::nullopt},
        {"stops in a number that starts an arc", "1000", "120 3&2245", 1},
        {"stops in the last field", "1111", "120 -35 7 25", std::nullopt},
        {"blank fields, then a live one", "1011", "120  3", 2},
    };
    for (const Case& c : cases) {
        std::vector<CrinexDataField> fields(4);
        for (std::size_t i = 0; i < fields.size(); ++i) fields[i].active = c.live[i] == '1';
        EXPECT_EQ(cutCompactField(fields, c.line), c.cut) << c.name;
    }
}

TEST(Crinex, EpochLineExpansion) {
    CrinexState s;
    std::string out;
    const std::string first = "> 2021 12 21 00 00 30.0000000  0 12      G01G02";
    EXPECT_EQ(expandEpochLine(s, false, first, out), CompactLineKind::kInitialisation);
    EXPECT_EQ(out, first);
    // A difference line: blanks keep, others replace, & clears.
    EXPECT_EQ(expandEpochLine(s, false, std::string(17, ' ') + "1 &", out), CompactLineKind::kDifference);
    EXPECT_EQ(out, "> 2021 12 21 00 01  0.0000000  0 12      G01G02");
    EXPECT_EQ(expandEpochLine(s, false, std::string(44, ' ') + "&&&", out),
              CompactLineKind::kDifference);
    EXPECT_EQ(out, "> 2021 12 21 00 01  0.0000000  0 12      G01   ");
    // A new initialisation replaces the line whole: " 0.0" stays " 0.0",
    // a count of "  9" after " 12" stays "  9".
    const std::string again = "> 2021 12 21 00 02  0.0000000  0  9      G05";
    EXPECT_EQ(expandEpochLine(s, false, again, out), CompactLineKind::kInitialisation);
    EXPECT_EQ(out, again);
    EXPECT_EQ(s.epochLine, again);
    // "&" lines of 3.0 are passed over and leave the stored line alone.
    EXPECT_EQ(expandEpochLine(s, false, "&  some escape text", out), CompactLineKind::kEscape);
    EXPECT_EQ(s.epochLine, again);
    // Event epochs come whole and are no base for the next line.
    EXPECT_EQ(expandEpochLine(s, false, "> 2021 12 21 00 02  0.0000000  4  1", out), CompactLineKind::kEvent);
    EXPECT_EQ(s.epochLine, again);

    CrinexState v1;
    EXPECT_EQ(expandEpochLine(v1, true, "&21 12 21  0  0  0.0000000  0  2G01G02", out),
              CompactLineKind::kInitialisation);
    EXPECT_EQ(out, " 21 12 21  0  0  0.0000000  0  2G01G02");
    EXPECT_EQ(expandEpochLine(v1, true, ">21 12 21  0  1  0.0000000  0  1G07", out), CompactLineKind::kInitialisation);
    EXPECT_EQ(out, " 21 12 21  0  1  0.0000000  0  1G07");
    // "&" inside an initialisation line is a blank as in any other line.
    EXPECT_EQ(expandEpochLine(v1, true, "&21 12 21  0  2  0.0000000  0  1G07&&&", out),
              CompactLineKind::kInitialisation);
    EXPECT_EQ(out, " 21 12 21  0  2  0.0000000  0  1G07   ");
}

TEST(Crinex, RealCompactFilesMatchTheirPlainTwinsEpochByEpoch) {
    const std::pair<const char*, const char*> pairs[] = {
        {"rinex-obs/york0440.15d", "rinex-obs/york0440.15o"},
        {"rinex-obs/AJAC3550.21D", "rinex-obs/AJAC3550.21O"},
        {"rinex-obs/KOSG0010.95D", "rinex-obs/KOSG0010.95O"},
        {"rinex-obs/flrs0010.12d", "rinex-obs/flrs0010.12o"},
        {"rinex-obs/pdel0010.21d", "rinex-obs/pdel0010.21o"},
        {"rinex-obs/DUTH0630.22D", "rinex-obs/DUTH0630.22O"},
        {"rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.crx", "rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.rnx"},
    };
    for (const auto& [crxName, plainName] : pairs) {
        SKARVELIN_DATA_FILE(crxPath, crxName);
        SKARVELIN_DATA_FILE(plainPath, plainName);
        const Read crx = readAllEpochs(crxPath);
        const Read plain = readAllEpochs(plainPath);
        ASSERT_TRUE(crx.headerOk) << crxName;
        ASSERT_TRUE(plain.headerOk) << plainName;
        EXPECT_TRUE(crx.messages.empty()) << crxName << ": " << crx.messages.front();
        ASSERT_EQ(crx.epochs.size(), plain.epochs.size()) << crxName;
        ASSERT_FALSE(crx.epochs.empty());
        for (std::size_t i = 0; i < crx.epochs.size(); ++i) {
            const ObsData& a = crx.epochs[i];
            const ObsData& b = plain.epochs[i];
            SCOPED_TRACE(std::string(crxName) + " epoch " + std::to_string(i));
            ASSERT_EQ(a.year, b.year);
            ASSERT_EQ(a.month, b.month);
            ASSERT_EQ(a.day, b.day);
            ASSERT_EQ(a.hour, b.hour);
            ASSERT_EQ(a.minute, b.minute);
            ASSERT_EQ(a.second, b.second);
            ASSERT_EQ(a.epochFlag, b.epochFlag);
            ASSERT_EQ(a.clockOffset, b.clockOffset);
            ASSERT_EQ(a.satellites.size(), b.satellites.size());
            for (std::size_t s = 0; s < a.satellites.size(); ++s) {
                ASSERT_EQ(a.satellites[s].system, b.satellites[s].system);
                ASSERT_EQ(a.satellites[s].prn, b.satellites[s].prn);
                ASSERT_EQ(a.satellites[s].listIndex, b.satellites[s].listIndex);
                ASSERT_EQ(a.satellites[s].values, b.satellites[s].values) << "satellite " << s;
            }
        }
    }
}

TEST(Crinex, ClockUnitsFollowThePlainField) {
    testsupport::TempDir dir;
    // Compact RINEX 1.0 (RINEX 2): the clock in units of 1e-9 s.
    std::string v1 = crx1Header();
    v1 += "&21 12 21  0  0  0.0000000  0  1G01\n";
    v1 += "3&123456789\n";
    v1 += "3&20000000123 3&5\n";
    v1 += std::string(14, ' ') + "1\n";
    v1 += "-1000\n";
    v1 += "10 2\n";
    const Read r1 = readAllEpochs(dir.write("a.21d", v1));
    ASSERT_TRUE(r1.messages.empty()) << r1.messages.front();
    ASSERT_EQ(r1.epochs.size(), 2u);
    EXPECT_DOUBLE_EQ(r1.epochs[0].clockOffset, 0.123456789);
    EXPECT_DOUBLE_EQ(r1.epochs[1].clockOffset, 0.123455789);
    EXPECT_EQ(r1.epochs[0].satellites[0].values[0].value, 20000000.123);
    EXPECT_EQ(r1.epochs[1].satellites[0].values[0].value, 20000000.133);
    EXPECT_EQ(r1.epochs[1].satellites[0].values[1].value, 0.007);

    // Compact RINEX 3.0 (RINEX 3): units of 1e-12 s.
    std::string v3 = crx3Header();
    v3 += "> 2021 12 21 00 00  0.0000000  0  1      E05\n";
    v3 += "3&123456789012\n";
    v3 += "3&1000\n";
    const Read r3 = readAllEpochs(dir.write("a.crx", v3));
    ASSERT_TRUE(r3.messages.empty()) << r3.messages.front();
    ASSERT_EQ(r3.epochs.size(), 1u);
    EXPECT_DOUBLE_EQ(r3.epochs[0].clockOffset, 0.123456789012);
    EXPECT_EQ(r3.epochs[0].satellites[0].values[0].value, 1.0);

    // The plain twins, with the clock in F12.9 and F15.12, read the same.
    std::string p1 = crx1Header().substr(crx1Header().find("     2.11"));
    p1 += " 21 12 21  0  0  0.0000000  0  1G01" + std::string(33, ' ') + " 0.123456789\n";
    p1 += "  20000000.123           0.005\n";
    p1 += " 21 12 21  0  1  0.0000000  0  1G01" + std::string(33, ' ') + " 0.123455789\n";
    p1 += "  20000000.133           0.007\n";
    const Read t1 = readAllEpochs(dir.write("a.21o", p1));
    ASSERT_TRUE(t1.messages.empty()) << t1.messages.front();
    ASSERT_EQ(t1.epochs.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(r1.epochs[i].clockOffset, t1.epochs[i].clockOffset) << i;
        EXPECT_EQ(r1.epochs[i].satellites[0].values, t1.epochs[i].satellites[0].values) << i;
    }
    std::string p3 = crx3Header().substr(crx3Header().find("     3.04"));
    p3 += "> 2021 12 21 00 00  0.0000000  0  1       0.123456789012\n";
    p3 += "E05         1.000\n";
    const Read t3 = readAllEpochs(dir.write("a.rnx", p3));
    ASSERT_TRUE(t3.messages.empty()) << t3.messages.front();
    ASSERT_EQ(t3.epochs.size(), 1u);
    EXPECT_EQ(r3.epochs[0].clockOffset, t3.epochs[0].clockOffset);
}

TEST(Crinex, SatelliteArcsAndFlags) {
    testsupport::TempDir dir;
    std::string t = crx3Header();
    t += "> 2021 12 21 00 00  0.0000000  0  2      G01G02\n\n";
    t += "3&1000 3&2000 3&45000 1  9\n";
    t += "3&5000 3&6000 3&30000\n";
    // G02 is missing at the next epoch...
    t += std::string(34, ' ') + "1" + std::string(9, ' ') + "&&&\n\n";
    t += "10 10 0\n";
    // ...and when it comes back its plain numbers restore nothing.
    t += std::string(34, ' ') + "2" + std::string(9, ' ') + "G02\n\n";
    t += "10 10 0\n";
    t += "7 7 7\n";
    const Read r = readAllEpochs(dir.write("arcs.crx", t));
    ASSERT_TRUE(r.messages.empty()) << r.messages.front();
    ASSERT_EQ(r.epochs.size(), 3u);
    const auto& g01 = r.epochs[0].satellites[0].values;
    EXPECT_EQ(g01[0].value, 1.0);
    EXPECT_EQ(g01[0].lli, 1) << "flags for the fields";
    EXPECT_EQ(g01[1].ssi, 9);
    EXPECT_EQ(r.epochs[1].satellites.size(), 1u);
    EXPECT_EQ(r.epochs[1].satellites[0].values[0].value, 1.01);
    EXPECT_EQ(r.epochs[1].satellites[0].values[0].lli, 1) << "flags carry over";
    ASSERT_EQ(r.epochs[2].satellites.size(), 2u);
    EXPECT_EQ(r.epochs[2].satellites[0].values[0].value, 1.03);
    EXPECT_FALSE(r.epochs[2].satellites[1].values[0].isPresent()) << "G02 came back without a new arc";
    EXPECT_EQ(r.epochs[2].satellites[1].values[0].lli, 0) << "its flags start afresh";
}

TEST(Crinex, InitialisationRestartsEverySatelliteAndBlankFieldFlags) {
    testsupport::TempDir dir;
    std::string t = crx3Header();
    t += "> 2021 12 21 00 00  0.0000000  0  1      G01\n\n";
    t += "3&1000 3&2000 3&45000 111111\n";
    t += "> 2021 12 21 00 00 30.0000000  0  1      G01\n\n";
    t += "5 3&2000\n";  // no new arc in the first field after the initialisation
    const Read r = readAllEpochs(dir.write("init.crx", t));
    ASSERT_TRUE(r.messages.empty()) << r.messages.front();
    ASSERT_EQ(r.epochs.size(), 2u);
    EXPECT_FALSE(r.epochs[1].satellites[0].values[0].isPresent());
    EXPECT_EQ(r.epochs[1].satellites[0].values[0].lli, 0) << "flags start afresh too";
    EXPECT_EQ(r.epochs[1].satellites[0].values[1].value, 2.0);
    EXPECT_FALSE(r.epochs[1].satellites[0].values[2].isPresent());

    // 1.0: a blank field has blank flags; 3.0 keeps them.
    std::string v1 = crx1Header();
    v1 += "&21 12 21  0  0  0.0000000  0  1G01\n\n";
    v1 += "3&1000 3&2000 1515\n";
    v1 += std::string(14, ' ') + "1\n\n";
    v1 += "1\n";
    const Read r1 = readAllEpochs(dir.write("b.21d", v1));
    ASSERT_TRUE(r1.messages.empty()) << r1.messages.front();
    ASSERT_EQ(r1.epochs.size(), 2u);
    EXPECT_EQ(r1.epochs[0].satellites[0].values[0].lli, 1);
    EXPECT_EQ(r1.epochs[0].satellites[0].values[0].ssi, 5);
    EXPECT_FALSE(r1.epochs[1].satellites[0].values[1].isPresent());
    EXPECT_EQ(r1.epochs[1].satellites[0].values[0].lli, 1);
    EXPECT_EQ(r1.epochs[1].satellites[0].values[1].lli, 0);
}

TEST(Crinex, EventsEscapeLinesAndResynchronisation) {
    testsupport::TempDir dir;
    std::string t = crx3Header();
    t += "> 2021 12 21 00 00  0.0000000  0  1      G01\n\n";
    t += "3&1000 3&2000 3&45000\n";
    t += "&escape line of the compact format\n";
    t += "> 2021 12 21 00 00 15.0000000  4  1\n";
    t += hl("NEW", "MARKER NAME");
    // Cycle-slip records are observation lines written as they are.
    t += "> 2021 12 21 00 00 20.0000000  6  1\n";
    t += "G01      1000.000\n";
    t += std::string(17, ' ') + "1\n\n";  // difference against the last data epoch line
    t += "1 1 1\n";
    t += std::string(17, ' ') + "2\n\n";
    t += "1x 1 1\n";  // broken number
    t += std::string(17, ' ') + "3\n\n";  // passed over: no base to restore from
    t += "1 1 1\n";
    t += "> 2021 12 21 00 04  0.0000000  0  1      G01\n\n";
    t += "3&4000 3&5000 3&46000\n";
    const Read r = readAllEpochs(dir.write("ev.crx", t));
    ASSERT_EQ(r.messages, (std::vector<std::string>{"Col:1 Failed convert a string \"1x\" to integer"}));
    ASSERT_EQ(r.epochs.size(), 3u);
    EXPECT_EQ(r.epochs[1].minute, 1);
    EXPECT_EQ(r.epochs[1].second, 0.0);
    EXPECT_EQ(r.epochs[1].satellites[0].values[0].value, 1.001);
    EXPECT_EQ(r.epochs[2].minute, 4);
    EXPECT_EQ(r.epochs[2].satellites[0].values[2].value, 46.0);
}

TEST(Crinex, LargeCompactFileReadsWithoutErrors) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx");
    const Read r = readAllEpochs(path);
    ASSERT_TRUE(r.headerOk);
    EXPECT_TRUE(r.messages.empty()) << r.messages.front();
    EXPECT_EQ(r.epochs.size(), 2880u);  // a whole day at 30 s
    EXPECT_EQ(r.epochs.back().hour, 23);
    EXPECT_EQ(r.epochs.back().minute, 59);
    EXPECT_EQ(r.epochs.back().second, 30.0);
}
