// The General page: a project of real files against their headers' own
// text (versions, rates, first epochs with day of year and GPS week worked
// out by hand, antenna offsets from NGS's table), a project without RINEX,
// and hand-built channels for the rate, duration and share cells.

#include "reports/general_page.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report_page_rig.h"
#include "reports/report_pages.h"
#include "reports/statistic_pages.h"
#include "support/comma_locale.h"
#include "support/test_data.h"

namespace {

namespace SourceType = model::SourceType;
using reporttest::Project;
using reporttest::rowCells;
using reporttest::rowTexts;
using Texts = std::vector<std::string>;

std::string row(const std::string& label) { return "<tr><td class=textBl bgcolor=white>" + label + "</td>"; }

std::string generalPage(Project& p) {
    std::string page = "stale";
    reports::AntennaCalTable antennas;
    reports::writeGeneralStatistic(*p.ws, antennas, page);
    return page;
}

std::string startCell(const char* date, int doy, int week) {
    return std::string("Date: ") + date + "\nTime: 00.00.0.00\nDOY:  " + std::to_string(doy) +
           "\nWeek: " + std::to_string(week);
}

TEST(GeneralPage, ProjectOfRinexCompactRinexAndNmea) {
    SKARVELIN_DATA_FILE(york, "rinex-obs/york0440.15o");
    SKARVELIN_DATA_FILE(acor, "rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.crx");
    SKARVELIN_DATA_FILE(rtk, "rinex-obs/07590920.05o");
    SKARVELIN_DATA_FILE(nmea, "nmea/mt3339.log");
    Project p;
    p.load(york, SourceType::kRinex, "York <A&B>");
    p.load(acor, SourceType::kRinex, "ACOR", SourceType::kRinex);
    p.load(rtk, SourceType::kRinex, "RTK");
    p.load(nmea, SourceType::kNmea, "MT3339", SourceType::kNmea);
    const std::string page = generalPage(p);

    // The file table: names and paths escaped, sizes in MB of 2^20 bytes.
    EXPECT_NE(page.find(">York &lt;A&amp;B&gt;</td>"), std::string::npos);
    EXPECT_EQ(page.find("<A&B>"), std::string::npos);
    char size[32];
    std::snprintf(size, sizeof size, ">%.3f MB<", static_cast<double>(std::filesystem::file_size(acor)) / 1048576.0);
    EXPECT_NE(
        page.find(acor.string() + "</td><td style='padding-left: 5' bgcolor=white align=center class=text2" + size),
        std::string::npos);

    EXPECT_EQ(rowTexts(page, row("Selected Decoder")), (Texts{"AUTO", "RINEX", "AUTO", "NMEA"}));
    EXPECT_EQ(rowTexts(page, row("Detected Data Format")), (Texts{"RINEX", "RINEX", "RINEX", "NMEA"}));
    EXPECT_EQ(rowTexts(page, row("RINEX version")), (Texts{"RINEX 2.11", "Compact RINEX 3.04", "RINEX 2.10", ""}));
    const Texts rates = rowTexts(page, row("Update rate"));
    ASSERT_EQ(rates.size(), 4u);
    EXPECT_EQ(Texts(rates.begin(), rates.begin() + 3), (Texts{"Each 30 sec", "Each 30 sec", "Each 30 sec"}));
    // 2015-02-13, 2021-12-21 and 2005-04-02: days 44, 355 and 92 of their
    // years; 12821, 15325 and 9218 days after 1980-01-06.
    const Texts starts = rowTexts(page, row("Start Time"));
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(starts[0], startCell("2015.02.13", 44, 1831));
    EXPECT_EQ(starts[1], startCell("2021.12.21", 355, 2189));
    EXPECT_EQ(starts[2], startCell("2005.04.02", 92, 1316));

    EXPECT_EQ(rowTexts(page, row("Receiver Type"))[1], "LEICA GR50");
    EXPECT_EQ(rowTexts(page, row("Receiver FW"))[1], "4.50/7.710");
    EXPECT_EQ(rowTexts(page, row("Receiver ID"))[1], "1833574");
    EXPECT_EQ(rowTexts(page, row("Antenna Type")),
              (Texts{"TRM33429.00+GP  NONE", "LEIAT504        LEIS", "TRM29659.00", ""}));
    EXPECT_EQ(rowTexts(page, row("Antenna ID/SN"))[0], "0220167001");
    // L1 offsets of NGS's rows; the model without a radome by its "NONE" row.
    EXPECT_EQ(
        rowTexts(page, row("Antenna L1_PCO, [mm]")),
        (Texts{"North: 0.40000\nEast:  0.70000\nUp:    55.20000", "North: 3.10000\nEast:  0.80000\nUp:    87.70000",
               "North: 1.80000\nEast:  0.00000\nUp:    91.00000", ""}));
    EXPECT_EQ(rowTexts(page, row("Approximate Position"))[0], "1122459.22500\n-4763243.00700\n4076945.54700");
    EXPECT_EQ(rowTexts(page, row("Antenna DELTA H/E/N"))[1], "3.04600\n0.00000\n0.00000");
    EXPECT_EQ(page.find("inf"), std::string::npos);
    EXPECT_EQ(page.find("nan"), std::string::npos);
}

TEST(GeneralPage, ProjectWithoutRinexHasNoRinexRows) {
    SKARVELIN_DATA_FILE(mt, "nmea/mt3339.log");
    SKARVELIN_DATA_FILE(sirf, "nmea/sirfstarv-nmea.log");
    Project p;
    p.load(mt, SourceType::kNmea, "MT");
    p.load(sirf, SourceType::kNmea, "SiRF");
    const std::string page = generalPage(p);
    for (const char* label : {"RINEX version", "Antenna Type", "Antenna ID/SN", "Antenna L1_PCO, [mm]",
                              "Approximate Position", "Antenna DELTA H/E/N"})
        EXPECT_EQ(page.find(label), std::string::npos) << label;
    for (const char* label : {"Selected Decoder", "Update rate", "Start Time", "Receiver ID"})
        EXPECT_EQ(rowCells(page, row(label)).size(), 2u) << label;
    EXPECT_EQ(page.substr(page.size() - 8), "</table>");
}

// A channel of `epochs` steady epochs from midnight with the interval, rate
// and counts given, its first and last times kept as a loader keeps them.
void fill(model::ChannelRecord& c, int epochs, int intervalMs, float rateHz, int jumpBack, int missed) {
    for (int i = 0; i < epochs; ++i) {
        model::EpochRecord e;
        e.time.valid = 1;
        e.time.msOfDay = i * intervalMs;
        ASSERT_TRUE(c.epochs.push_back(std::move(e)));
    }
    if (epochs > 0) {
        c.firstEpochTime = c.epochs.front().time;
        c.lastEpochTime = c.epochs.back().time;
    }
    c.intervalMs = intervalMs;
    c.rateHz = rateHz;
    c.jumpBackEpochs = jumpBack;
    c.missedEpochs = missed;
}

TEST(GeneralPage, RatesDurationsAndSharesInEveryLocale) {
    Project p;
    fill(p.addChannel("1 Hz"), 5400, 1000, 1.0f, 54, 27);
    fill(p.addChannel("30 s"), 120, 30000, 1000.0f / 30000, 0, 6);
    fill(p.addChannel("1.5 s"), 10, 1500, 1.0f / 1.5f, 1, 0);
    fill(p.addChannel("50 Hz"), 9000, 20, 50.0f, 0, 0);
    // No epochs, interval or rate: shares of 0, no rate, no duration.
    fill(p.addChannel("empty"), 0, 0, 0.0f, 0, 0);
    // Time of day only: the time alone.
    model::ChannelRecord& timeOnly = p.ws->channels[0];
    timeOnly.firstEpochTime.hour = 9;
    timeOnly.firstEpochTime.minute = 5;
    timeOnly.firstEpochTime.second = 7.25f;
    std::string page;
    ASSERT_TRUE(testsupport::runUnderCommaLocale([&] { page = generalPage(p); }));
    EXPECT_EQ(rowTexts(page, row("Update rate")), (Texts{"1.00 Hz", "Each 30 sec", "Each 2 sec", "50.00 Hz", ""}));
    EXPECT_EQ(rowTexts(page, row("Number of epochs")), (Texts{"5400", "120", "10", "9000", "0"}));
    EXPECT_EQ(rowTexts(page, row("Time JumpBack Epochs")),
              (Texts{"54 (1.000%)", "0 (0.000%)", "1 (10.000%)", "0 (0.000%)", "0 (0.000%)"}));
    EXPECT_EQ(rowTexts(page, row("Missed Epochs")),
              (Texts{"27 (0.500%)", "6 (5.000%)", "0 (0.000%)", "0 (0.000%)", "0 (0.000%)"}));
    // 120 epochs at 30 s make an hour, though the rate 1/30 Hz is held in
    // single precision.
    EXPECT_EQ(rowTexts(page, row("Duration")),
              (Texts{"1 hours 30 min", "1 hours 0 min", "0 hours 0 min", "0 hours 3 min", ""}));
    EXPECT_EQ(rowTexts(page, row("Start Time"))[0], "09:05:7.25");
    EXPECT_EQ(page.find("inf"), std::string::npos);
    EXPECT_EQ(page.find("nan"), std::string::npos);
}

TEST(GeneralPage, AntennaOffsetCells) {
    Project p;
    for (const char* type : {"NULLANTENNA", "TRM41249.00", "TRM41249.00     S", "LEIAR25.R3      LEIT"})
        model::setFixedText(p.addChannel(type).antennaType, type);
    const std::string page = generalPage(p);
    // A null antenna is row 0; a model alone its "NONE" row; 16 to 19
    // characters and antennas newer than the table have no offset.
    EXPECT_EQ(rowTexts(page, row("Antenna L1_PCO, [mm]")),
              (Texts{"North: 0.00000\nEast:  0.00000\nUp:    0.00000",
                     "North: 0.90000\nEast:  0.00000\nUp:    52.60000", "", ""}));
}

TEST(GeneralPage, BuiltIntoTheBodyInOneWrite) {
    Project p;
    fill(p.addChannel("A"), 3, 1000, 1.0f, 0, 0);
    reporttest::RecordingWindow window, chart;
    reporttest::NoTimers timers;
    reports::StatisticPageView view{*p.engine, window, chart, timers};
    reports::showStatisticPage(view, 816);
    ASSERT_EQ(window.writes("DDD").size(), 1u);
    EXPECT_EQ(window.writes("DDD")[0], generalPage(p));
    EXPECT_EQ(window.writes("STAT_LABEL"), Texts{"General Statistic"});
}

}  // namespace
