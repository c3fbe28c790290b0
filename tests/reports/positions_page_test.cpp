// The Positions & Accuracy page: two NMEA logs against their GGA fix
// qualities, and hand-built channels for a hidden column, filters that
// reject every epoch, a single accepted epoch and a zoom; inputs without a
// position and of a single one, alone and beside a log with fixes.

#include "reports/positions_page.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/geodesy.h"
#include "model/units.h"
#include "plot/prepare_after_load.h"
#include "report_page_rig.h"
#include "reports/report_pages.h"
#include "support/comma_locale.h"
#include "support/gga_log.h"
#include "support/message_counts.h"
#include "support/test_data.h"

namespace {

namespace SourceType = model::SourceType;
using reporttest::Project;
using reporttest::rowTexts;
using Texts = std::vector<std::string>;

std::string positionsPage(Project& p) {
    reporttest::RecordingWindow window;
    reporttest::NoTimers timers;
    reports::buildPositionsPage({*p.engine, window, window, timers}, *window.fetchElement("DDD").element);
    const auto writes = window.writes("DDD");
    EXPECT_EQ(writes.size(), 1u);
    return writes.empty() ? std::string() : writes[0];
}

// GGA sentences per fix quality, from the log's text.
std::map<int, unsigned> ggaQualities(const std::filesystem::path& path) {
    std::istringstream text(testsupport::readAll(path));
    std::map<int, unsigned> counts;
    for (std::string line; std::getline(text, line);) {
        if (line.size() < 7 || line[0] != '$' || line.compare(3, 4, "GGA,") != 0) continue;
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i <= 6; ++i) std::getline(fields, field, ',');
        ++counts[std::stoi(field)];
    }
    return counts;
}

std::string share(unsigned count, unsigned total) {
    char text[64];
    std::snprintf(text, sizeof text, "%u (%.3f %%)", count, count * 100.0 / total);
    return text;
}

TEST(PositionsPage, NmeaLogsCountedByTheirGgaQualities) {
    SKARVELIN_DATA_FILE(mt, "nmea/mt3339.log");
    SKARVELIN_DATA_FILE(sirf, "nmea/sirfstarv-nmea.log");
    const std::map<int, unsigned> q[2] = {ggaQualities(mt), ggaQualities(sirf)};
    Project p;
    p.load(mt, SourceType::kNmea, "MT3339");
    p.load(sirf, SourceType::kNmea, "SiRF");
    p.index();
    std::string page;
    ASSERT_TRUE(testsupport::runUnderCommaLocale([&] { page = positionsPage(p); }));
    // Quality 1 is a stand-alone fix, 2 a code-differential one; no other
    // quality appears in either log.
    unsigned totals[2] = {};
    for (int c = 0; c < 2; ++c) {
        for (const auto& [quality, count] : q[c]) {
            EXPECT_TRUE(quality == 1 || quality == 2) << quality;
            totals[c] += count;
        }
    }
    const auto cells = [&](int quality) {
        Texts t;
        for (int c = 0; c < 2; ++c) {
            const auto it = q[c].find(quality);
            t.push_back(share(it == q[c].end() ? 0 : it->second, totals[c]));
        }
        return t;
    };
    EXPECT_EQ(rowTexts(page, "<td class=text2 bgcolor=white>STAND_ALONE</td>"), cells(1));
    if (q[0].contains(2) || q[1].contains(2)) {
        EXPECT_EQ(rowTexts(page, "<td class=text2 bgcolor=white>CODE_DIFF</td>"), cells(2));
    } else {
        EXPECT_EQ(page.find("CODE_DIFF"), std::string::npos);
    }
    EXPECT_EQ(rowTexts(page, "<tr><td bgcolor=white class=text2>Total:</td>"),
              (Texts{std::to_string(totals[0]) + " (100.0 %)", std::to_string(totals[1]) + " (100.0 %)"}));
    EXPECT_EQ(page.find("NO_SOLUTION"), std::string::npos);
    EXPECT_EQ(page.find("RED_EYE"), std::string::npos);
}

// An epoch of the type with a fix at 10 N 20 E and its offsets.
void addFix(model::ChannelRecord& c, model::u8 type, double north = 0, double east = 0, float up = 0) {
    ASSERT_TRUE(c.epochs.push_back(model::EpochRecord{}));
    model::EpochRecord& e = c.epochs.back();
    e.positionType = type;
    e.flags |= model::EpochFlags::kPosition;
    e.latitude = model::degToRad(10);
    e.longitude = model::degToRad(20);
    model::GeoVector ecef;
    model::geodeticToEcef(model::GeoVector(e.latitude, e.longitude, 0), ecef);
    e.ecef[0] = ecef.x;
    e.ecef[1] = ecef.y;
    e.ecef[2] = ecef.z;
    e.offsetNorth = north;
    e.offsetEast = east;
    e.offsetUp = up;
}

const std::string kOpen = "<table cellpadding=5 cellspacing=1 bgcolor=#CCCCCC>";
const std::string kMark = " <img src='RED_EYE.gif' width=15 border=0 alt='Channel is hidden'>";
const std::string kTypeCell = "<td align=right bgcolor=white class=textBl>";
const std::string kValueCell = "<td style='padding-left: 5' class=textBl bgcolor=white>";

TEST(PositionsPage, HiddenChannelKeepsItsMarkedColumnWithoutValues) {
    Project p;
    model::ChannelRecord& a = p.addChannel("A");
    for (model::u8 type : {1, 1, 4, 0}) addFix(a, type, 3, 4, -2);
    model::ChannelRecord& b = p.addChannel("B");
    for (model::u8 type : {3, 3}) addFix(b, type, 1, 1, 1);
    p.index();
    p.engine->channelFlags[1] = plot::ChannelShow::kHidden;
    std::string types;
    reports::writePositionTypeTable(*p.engine, types);
    EXPECT_EQ(types, kOpen +
                         "<tr><td width=100 bgcolor=white class=textBl>Position type</td>"
                         "<td bgcolor=#F6F6F6 class=textBl>A</td><td bgcolor=#F6F6F6 class=textBl>B" +
                         kMark + "</td></tr>" + "<td class=text2 bgcolor=white>NO_SOLUTION</td>" + kTypeCell +
                         "1 <small>(25.000 %)</small></td>" + kTypeCell + "</td></tr>" +
                         "<td class=text2 bgcolor=white>STAND_ALONE</td>" + kTypeCell +
                         "2 <small>(50.000 %)</small></td>" + kTypeCell + "</td></tr>" +
                         "<td class=text2 bgcolor=white>FIXED</td>" + kTypeCell + "1 <small>(25.000 %)</small></td>" +
                         kTypeCell + "</td></tr>" +
                         "<tr><td bgcolor=white>&emsp;</td><td bgcolor=white>&emsp;</td><td "
                         "bgcolor=white>&emsp;</td></tr>"
                         "<tr><td bgcolor=white class=text2>Total:</td><td bgcolor=white align=right "
                         "class=textBl>4 <small>(100.0 %)</small></td><td bgcolor=white align=right "
                         "class=textBl></td></tr></table><br>");
    const std::string page = positionsPage(p);
    EXPECT_EQ(page.find("FLOAT"), std::string::npos);  // B's epochs count nowhere
    // Three accuracy tables headed by both names, B marked, B's cells empty.
    std::size_t marks = 0;
    for (std::size_t at = page.find("class=text2 bgcolor=#F6F6F6>B" + kMark + "</td>"); at != std::string::npos;
         at = page.find("class=text2 bgcolor=#F6F6F6>B" + kMark + "</td>", at + 1))
        ++marks;
    EXPECT_EQ(marks, 3u);
    for (const char* label : {"RMS, m", "50 % *", "99.9 %", "Lat, deg", "Z, m"}) {
        const Texts cells = rowTexts(page, std::string("<tr><td class=text2 bgcolor=white>") + label + "</td>");
        ASSERT_EQ(cells.size(), 2u) << label;
        EXPECT_FALSE(cells[0].empty()) << label;
        EXPECT_EQ(cells[1], "") << label;
    }
    EXPECT_EQ(rowTexts(page, "<tr><td class=text2 bgcolor=white>RMS, m</td>"), (Texts{"5.0000", ""}));
}

TEST(PositionsPage, FiltersRejectingEveryEpoch) {
    Project p;
    model::ChannelRecord& a = p.addChannel("A");
    for (model::u8 type : {1, 4}) addFix(a, type, 3, 4, -2);
    p.index();
    p.engine->filters.epochFilterOn = 1;
    p.engine->filters.positionTypeFilterOn = 1;  // no type allowed
    std::string types;
    reports::writePositionTypeTable(*p.engine, types);
    EXPECT_EQ(types, kOpen +
                         "<tr><td width=100 bgcolor=white class=textBl>Position type</td>"
                         "<td bgcolor=#F6F6F6 class=textBl>A</td></tr>"
                         "<tr><td bgcolor=white>&emsp;</td><td bgcolor=white>&emsp;</td></tr>"
                         "<tr><td bgcolor=white class=text2>Total:</td><td bgcolor=white align=right "
                         "class=textBl>0 <small>(100.0 %)</small></td></tr></table><br>");
    // No position passes: no precision and no mean coordinates, in both
    // precision tables and the coordinates table.
    std::string accuracy;
    reports::writeAccuracyTable(*p.engine, accuracy);
    for (const char* label : {"RMS, m", "50 % *", "68 %", "90 %", "95 %", "99 %", "99.9 %"}) {
        const std::string row =
            std::string("<tr><td class=text2 bgcolor=white>") + label + "</td>" + kValueCell + "</td></tr>";
        const std::size_t first = accuracy.find(row);
        ASSERT_NE(first, std::string::npos) << label;
        EXPECT_NE(accuracy.find(row, first + 1), std::string::npos) << label;  // horizontal and vertical
    }
    for (const char* label : {"Lat, deg", "Lon, deg", "Alt, m", "X, m", "Y, m", "Z, m"})
        EXPECT_EQ(rowTexts(accuracy, std::string("<tr><td class=text2 bgcolor=white>") + label + "</td>"), Texts{""})
            << label;
    EXPECT_NE(accuracy.find("</table><p class=textb>* - percent points mean that for this particular data set XX % "
                            "of yields have an error no more than YY meters.</p><br>"),
              std::string::npos);
}

TEST(PositionsPage, OneAcceptedEpochAndAZoom) {
    Project p;
    model::ChannelRecord& a = p.addChannel("A");
    addFix(a, 1, 3, 4, -2);
    for (model::u8 type : {4, 4, 4}) addFix(a, type, 30, 40, 20);
    p.index();
    p.engine->zoom = {1, 0, 1, {}};
    std::string accuracy;
    reports::writeAccuracyTable(*p.engine, accuracy);
    const auto rows = [&](const char* label) {
        return rowTexts(accuracy, std::string("<tr><td class=text2 bgcolor=white>") + label + "</td>");
    };
    EXPECT_EQ(rows("RMS, m"), Texts{"5.0000"});  // the first table's row
    EXPECT_NE(accuracy.find("Vertical precision</td><td style='padding-left: 5' class=text2 bgcolor=#F6F6F6>A</td>"
                            "</tr><tr><td class=text2 bgcolor=white>RMS, m</td>" +
                            kValueCell + "2.0000</td></tr>"),
              std::string::npos);
    for (const char* label : {"50 % *", "68 %", "90 %", "95 %", "99 %", "99.9 %"})
        EXPECT_EQ(rows(label), Texts{"0.0000"}) << label;
    EXPECT_EQ(rows("Lat, deg"), Texts{"10.000000000"});
    EXPECT_EQ(rows("Lon, deg"), Texts{"20.000000000"});
    // The zoom over rows 1..3 holds the three fixed epochs alone.
    p.engine->zoom = {1, 1, 4, {}};
    const std::string page = positionsPage(p);
    EXPECT_NE(page.find("1 - 4"), std::string::npos);
    EXPECT_EQ(rowTexts(page, "<td class=text2 bgcolor=white>FIXED</td>"), Texts{"3 (100.000 %)"});
    EXPECT_EQ(page.find("STAND_ALONE"), std::string::npos);
}

// GGA sentences with a fix (quality not 0), counted from the log's text.
unsigned ggaFixes(const std::filesystem::path& path) {
    unsigned n = 0;
    for (const auto& [quality, count] : ggaQualities(path))
        if (quality != 0) n += count;
    return n;
}

// NAV-PVT frames (class 1, id 7) with a good checksum, counted from the bytes.
int navPvtFrames(const std::filesystem::path& path) {
    for (const auto& kind : testsupport::ubxFrameCounts(testsupport::readAll(path)))
        if (kind.key == std::pair{0x01, 0x07}) return kind.good;
    return 0;
}

// Every row of the label (the precision tables hold each label twice).
std::vector<Texts> labelRows(const std::string& page, const std::string& label) {
    const std::string start = "<tr><td class=text2 bgcolor=white>" + label + "</td>";
    std::vector<Texts> rows;
    for (std::size_t at = page.find(start); at != std::string::npos; at = page.find(start, at + 1))
        rows.push_back(rowTexts(page.substr(at), start));
    return rows;
}

const char* const kAccuracyLabels[] = {"RMS, m",   "50 % *",   "68 %",   "90 %", "95 %", "99 %", "99.9 %",
                                       "Lat, deg", "Lon, deg", "Alt, m", "X, m", "Y, m", "Z, m"};

// A project of the input alone or beside a log with fixes, offsets worked
// out against each channel's mean position as after loading.
struct PositionsCase {
    const char* name;
    std::filesystem::path path;
    model::SourceTypeCode type;
    bool beside;
};

std::string accuracyOf(const PositionsCase& c, const std::filesystem::path& mt) {
    Project p;
    p.load(c.path, c.type, "input");
    if (c.beside) p.load(mt, SourceType::kNmea, "MT3339");
    p.index();
    plot::applyReferenceCoords(*p.engine);
    plot::updateEnuOffsets(*p.engine);
    std::string accuracy;
    reports::writeAccuracyTable(*p.engine, accuracy);
    return accuracy;
}

TEST(PositionsPage, InputsWithoutAPositionShowNoPrecisionOrCoordinates) {
    SKARVELIN_DATA_FILE(rawx, "ubx/pygpsdata-RXMRAWX.log");
    SKARVELIN_DATA_FILE(mt, "nmea/mt3339.log");
    testsupport::TempDir dir;
    const std::filesystem::path noFix = dir.write("no-fix.log", testsupport::ggaLog(std::vector<bool>(6, false)));
    ASSERT_EQ(ggaFixes(noFix), 0u);
    ASSERT_EQ(navPvtFrames(rawx), 0);
    ASSERT_GT(ggaFixes(mt), 0u);
    const PositionsCase cases[] = {
        {"NMEA of NO_SOLUTION fixes", noFix, SourceType::kNmea, false},
        {"NMEA of NO_SOLUTION fixes beside a log with fixes", noFix, SourceType::kNmea, true},
        {"UBX without NAV-PVT", rawx, SourceType::kUblox, false},
        {"UBX without NAV-PVT beside a log with fixes", rawx, SourceType::kUblox, true},
    };
    for (const PositionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string accuracy = accuracyOf(c, mt);
        for (const char* label : kAccuracyLabels) {
            const std::vector<Texts> rows = labelRows(accuracy, label);
            ASSERT_FALSE(rows.empty()) << label;
            for (const Texts& cells : rows) {
                ASSERT_EQ(cells.size(), c.beside ? 2u : 1u) << label;
                EXPECT_EQ(cells[0], "") << label;
                if (c.beside) {
                    EXPECT_NE(cells[1], "") << label;  // the log with fixes keeps its figures
                }
            }
        }
        EXPECT_EQ(accuracy.find("6378137"), std::string::npos);
    }
}

TEST(PositionsPage, AnInputOfOnePositionShowsThatPosition) {
    SKARVELIN_DATA_FILE(mt, "nmea/mt3339.log");
    testsupport::TempDir dir;
    // The one fix first, in the middle and last among epochs without one.
    const std::vector<bool> logs[] = {
        {true, false, false, false, false}, {false, false, true, false, false}, {false, false, false, false, true}};
    for (std::size_t k = 0; k < std::size(logs); ++k) {
        const std::filesystem::path log =
            dir.write("one-fix-" + std::to_string(k) + ".log", testsupport::ggaLog(logs[k]));
        ASSERT_EQ(ggaFixes(log), 1u);
        for (const bool beside : {false, true}) {
            SCOPED_TRACE("fix at " + std::to_string(k) + (beside ? ", beside a log with fixes" : ", alone"));
            const std::string accuracy = accuracyOf({"", log, SourceType::kNmea, beside}, mt);
            EXPECT_EQ(accuracy.find("nan"), std::string::npos);
            EXPECT_EQ(accuracy.find("inf"), std::string::npos);
            // Offsets against its own mean: no error; the percentiles of a
            // single position are 0.
            for (const char* label : {"RMS, m", "50 % *", "68 %", "90 %", "95 %", "99 %", "99.9 %"})
                for (const Texts& cells : labelRows(accuracy, label)) EXPECT_EQ(cells.at(0), "0.0000") << label;
            // 48 07.038 N, 11 31.000 E.
            EXPECT_EQ(labelRows(accuracy, "Lat, deg").at(0).at(0), "48.117300000");
            EXPECT_EQ(labelRows(accuracy, "Lon, deg").at(0).at(0), "11.516666667");
            for (const char* label : {"Alt, m", "X, m", "Y, m", "Z, m"})
                EXPECT_NE(labelRows(accuracy, label).at(0).at(0), "") << label;
        }
    }
}

}  // namespace
