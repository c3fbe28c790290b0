// The Positions & Accuracy page: two NMEA logs against their GGA fix
// qualities, and hand-built channels for a hidden column, filters that
// reject every epoch, a single accepted epoch and a zoom.

#include "reports/positions_page.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/geodesy.h"
#include "model/units.h"
#include "report_page_rig.h"
#include "reports/report_pages.h"
#include "support/comma_locale.h"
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
    std::string accuracy;
    reports::writeAccuracyTable(*p.engine, accuracy);
    for (const char* label : {"RMS, m", "50 % *", "68 %", "90 %", "95 %", "99 %", "99.9 %"}) {
        const std::string row =
            std::string("<tr><td class=text2 bgcolor=white>") + label + "</td>" + kValueCell + "0.0000</td></tr>";
        const std::size_t first = accuracy.find(row);
        ASSERT_NE(first, std::string::npos) << label;
        EXPECT_NE(accuracy.find(row, first + 1), std::string::npos) << label;  // horizontal and vertical
    }
    const std::map<std::string, std::string> coordinates = {{"Lat, deg", "0.000000000"}, {"Lon, deg", "0.000000000"},
                                                            {"Alt, m", "0.000"},         {"X, m", "6378137.000"},
                                                            {"Y, m", "0.000"},           {"Z, m", "0.000"}};
    for (const auto& [label, value] : coordinates)
        EXPECT_EQ(rowTexts(accuracy, "<tr><td class=text2 bgcolor=white>" + label + "</td>"), Texts{value}) << label;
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

}  // namespace
