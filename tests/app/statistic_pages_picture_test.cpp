// Statistic pages of real projects in the statistic report window: the
// General page of RINEX, Compact RINEX and NMEA inputs, and the Positions &
// Accuracy page with a hidden channel's red eye and with inputs that have no
// position. Pictures of them are written under build/pictures.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/html_forms.h"
#include "decoders/input_loader.h"
#include "model/workspace.h"
#include "platform/message_sink.h"
#include "plot/plot_engine.h"
#include "plot/prepare_after_load.h"
#include "reports/statistic_pages.h"
#include "support/gga_log.h"
#include "support/made_rinex.h"
#include "support/message_recorders.h"
#include "support/test_data.h"
#include "web_page_test_util.h"

namespace app {
namespace {

using namespace apptest;

// Loads real and made input files into a fresh workspace, has the reports code write one statistic
// page into a web page host, and reads the result back with scripts. A test calls load for its
// inputs, then prepare for the epoch index and offsets, then showPage. The steps share the
// workspace and engine held by LoadedProject, and the order of the load calls decides the channel
// positions and so the page's value columns. The tests install a recording message sink before
// loading and expect it empty at the end, so a reported message fails them.
struct NoTimers final : reports::ViewTimers {
    void startTimer(int, int) override {}
    void killTimer(int) override {}
};

// Inputs loaded into a workspace, indexed by position, every channel shown,
// its offsets against its mean position worked out.
struct LoadedProject {
    // Declared before the engine, so the workspace exists when the constructor hands its address
    // over, and it is destroyed after the engine.
    std::unique_ptr<model::Workspace> ws = std::make_unique<model::Workspace>();
    plot::PlotEngine engine;

    LoadedProject() { plot::constructPlotEngine(engine, nullptr, ws.get()); }
    void load(const std::filesystem::path& path, model::SourceTypeCode type, const char* name) {
        // The old count becomes the index: the first load fills entry 0, the second entry 1. The
        // number of loads must stay within the sizes of the inputs and channelFlags arrays.
        const int i = ws->job.inputCount++;
        model::InputEntry& input = ws->job.inputs[static_cast<std::size_t>(i)];
        model::setFixedTextTruncated(input.path, path.string());
        model::setFixedTextTruncated(input.channelName, name);
        // The entry stays on kAuto; the type the test chose reaches the loader as an argument
        // below.
        input.sourceType = model::SourceType::kAuto;
        engine.channelFlags[static_cast<std::size_t>(i)] = plot::ChannelShow::kShown;
        // A failed ASSERT returns from this helper but not from the test, which is marked failed
        // and goes on to its next step.
        ASSERT_EQ(decoders::loadInputFile(*ws, i, type), 0) << path;
    }
    void prepare() {
        // Takes the input count as it is now, so all loads must come before prepare.
        ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, ws->job.inputCount));
        ASSERT_EQ(ws->epochIndex.buildEpochIndexByPosition(), 0);
        // The choice of reference must be set before the reference coordinates are applied, and
        // the offsets come last because they are measured against those coordinates.
        for (model::ChannelRecord& c : ws->channels) c.referenceSource = model::ReferenceSource::kMeanPosition;
        plot::applyReferenceCoords(engine);
        plot::updateEnuOffsets(engine);
    }
    // The page of the id in a statistic report window of the given width.
    void showPage(WebPageHost& host, shell::StatisticReportForm& dialog, int id) {
        // The chart, timers and view last for this call alone. The host and dialog belong to the
        // test, which can therefore read the page after the return.
        shell::MissingPageWindow chart;
        NoTimers timers;
        reports::StatisticPageView view{engine, dialog.window(), chart, timers};
        reports::showStatisticPage(view, id);
        host.show();
    }
};

TEST(StatisticPagePictures, GeneralPageOfRinexCompactRinexAndNmea) {
    SKARVELIN_DATA_FILE(york, "rinex-obs/york0440.15o");
    SKARVELIN_DATA_FILE(acor, "rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.crx");
    SKARVELIN_DATA_FILE(rtk, "rinex-obs/07590920.05o");
    SKARVELIN_DATA_FILE(nmea, "nmea/mt3339.log");
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    LoadedProject p;
    // The angle brackets are part of the channel name and must come back as text when the page is
    // read below.
    p.load(york, model::SourceType::kRinex, "York <2015>");
    p.load(acor, model::SourceType::kRinex, "ACOR");
    p.load(rtk, model::SourceType::kRinex, "RTK base");
    p.load(nmea, model::SourceType::kNmea, "MT3339");
    p.prepare();
    WebPageHost host(nullptr, QSize(1400, 600));
    shell::StatisticReportForm dialog(host);
    p.showPage(host, dialog, 816);
    EXPECT_EQ(readText(host, "STAT_LABEL"), "General Statistic");
    // A missing element turns into an empty string, so the searches below fail normally instead of
    // reading an empty optional.
    const std::string shown = readText(host, "DDD").value_or("");
    EXPECT_NE(shown.find("York <2015>"), std::string::npos);
    EXPECT_NE(shown.find("Compact RINEX 3.04"), std::string::npos);
    EXPECT_NE(shown.find("North: 0.40000"), std::string::npos);
    // Four columns of values beside the labels, in the second table.
    EXPECT_EQ(evaluate(host, QStringLiteral("document.querySelectorAll('#DDD table')[1].rows[0].cells.length")).toInt(),
              5);
    savePagePicture(host, QStringLiteral("general_page.png"));
    host.hide();
    EXPECT_TRUE(sink.messages().empty());
}

// A RINEX input of one epoch beside a whole day: its Start Time and Stop
// Time cells both show its date and time.
TEST(StatisticPagePictures, GeneralPageOfAOneEpochInput) {
    SKARVELIN_DATA_FILE(york, "rinex-obs/york0440.15o");
    testsupport::TempDir dir;
    // The single epoch lies 5 * 60,000 = 300,000 ms into the day, which is 00:05:00.
    const auto one = dir.write("one.21o", testsupport::madeRinex3({{2021, 12, 21, 5 * 60'000, false}}, 4));
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    LoadedProject p;
    p.load(york, model::SourceType::kRinex, "York");
    p.load(one, model::SourceType::kRinex, "One epoch");
    p.prepare();
    WebPageHost host(nullptr, QSize(900, 600));
    shell::StatisticReportForm dialog(host);
    p.showPage(host, dialog, 816);
    // The row is found by its label. Cell 0 is that label, cell 1 the first input loaded and cell
    // 2 the second, the one-epoch file.
    const QString stop = QStringLiteral(
        "Array.from(document.querySelectorAll('#DDD table')[1].rows).find(r => r.cells[0].innerText == 'Stop "
        "Time').cells[2].innerText");
    // The compared part is 16 characters of date, a line break and 16 of time, 33 in all; whatever
    // follows in the cell is left out.
    EXPECT_EQ(evaluate(host, stop).toString().toStdString().substr(0, 33), "Date: 2021.12.21\nTime: 00.05.0.00");
    savePagePicture(host, QStringLiteral("general_page_one_epoch.png"));
    host.hide();
    EXPECT_TRUE(sink.messages().empty());
}

// A 30 s hour whose last two epochs are written in swapped order: its Stop
// Time is the later of them, 00:59:30, and its Duration a whole hour.
TEST(StatisticPagePictures, GeneralPageOfAnHourWithItsLastTwoEpochsSwapped) {
    // The steady part ends at 3,510,000 ms, 00:58:30, and gives 118 epochs. The two lines pushed
    // next are 00:59:30 and then 00:59:00, so the last line of the file is not its latest epoch.
    std::vector<testsupport::MadeEpoch> lines = testsupport::steadyEpochs(0, 3'510'000, 30'000, 2021, 12, 21);
    lines.push_back({2021, 12, 21, 3'570'000, false});
    lines.push_back({2021, 12, 21, 3'540'000, false});
    testsupport::TempDir dir;
    const auto swapped = dir.write("swapped.21o", testsupport::madeRinex3(lines, 4));
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    LoadedProject p;
    p.load(swapped, model::SourceType::kRinex, "Last two swapped");
    p.prepare();
    WebPageHost host(nullptr, QSize(700, 600));
    shell::StatisticReportForm dialog(host);
    p.showPage(host, dialog, 816);
    // Looks the row up by its label, so the order of rows does not matter. A label that is not
    // there makes the script throw rather than match another row.
    const auto cell = [&](const char* label) {
        return evaluate(host, QStringLiteral("Array.from(document.querySelectorAll('#DDD table')[1].rows).find(r => "
                                             "r.cells[0].innerText == '%1').cells[1].innerText")
                                  .arg(QString::fromLatin1(label)))
            .toString()
            .toStdString();
    };
    // One character longer than the Start Time below, because seconds are shown without a leading
    // zero: "30" against "0".
    EXPECT_EQ(cell("Stop Time").substr(0, 34), "Date: 2021.12.21\nTime: 00.59.30.00");
    EXPECT_EQ(cell("Start Time").substr(0, 33), "Date: 2021.12.21\nTime: 00.00.0.00");
    // 120 epochs of 30 s cover 3600 s. The span from the first to the last epoch alone would be 59
    // min 30 s.
    EXPECT_EQ(cell("Duration"), "1 hours 0 min");
    savePagePicture(host, QStringLiteral("general_page_swapped_last.png"));
    host.hide();
    EXPECT_TRUE(sink.messages().empty());
}

TEST(StatisticPagePictures, PositionsPageWithAHiddenChannel) {
    SKARVELIN_DATA_FILE(mt, "nmea/mt3339.log");
    SKARVELIN_DATA_FILE(sirf, "nmea/sirfstarv-nmea.log");
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    LoadedProject p;
    p.load(mt, model::SourceType::kNmea, "MT3339");
    p.load(sirf, model::SourceType::kNmea, "SiRF V");
    p.load(mt, model::SourceType::kNmea, "MT3339 again");
    p.prepare();
    // Has to follow the loads, because load marks its channel as shown. Index 2 is the third
    // input.
    p.engine.channelFlags[2] = plot::ChannelShow::kHidden;
    WebPageHost host(nullptr, QSize(900, 600));
    shell::StatisticReportForm dialog(host);
    p.showPage(host, dialog, 817);
    EXPECT_EQ(readText(host, "STAT_LABEL"), "Positions & Accuracy Statistic");
    // The red eye of the hidden column in all four tables, drawn from the
    // program's pictures.
    EXPECT_EQ(evaluate(host, QStringLiteral("document.querySelectorAll('#DDD img').length")).toInt(), 4);
    // The handlers are set before src so that no result is missed. Loading goes on after the
    // script returns, so the outcome is left in window.eye, where an empty string means still
    // pending.
    evaluate(host, QStringLiteral("window.eye = ''; var i = new Image();"
                                  " i.onload = function () { window.eye = i.naturalWidth + 'x' + i.naturalHeight; };"
                                  " i.onerror = function () { window.eye = 'error'; }; i.src = 'RED_EYE.gif'; 0"));
    QString eye;
    // Waits at most 1200 * 50 ms = 60 s and stops at the first outcome. A failed load also ends
    // the wait, as "error", and then fails the size comparison.
    for (int wait = 0; wait < 1200 && eye.isEmpty(); ++wait) {
        pause(50);
        eye = evaluate(host, QStringLiteral("window.eye")).toString();
    }
    EXPECT_EQ(eye, "30x18");
    savePagePicture(host, QStringLiteral("positions_page.png"));
    host.hide();
    EXPECT_TRUE(sink.messages().empty());
}

TEST(StatisticPagePictures, PositionsPageOfInputsWithoutAPosition) {
    SKARVELIN_DATA_FILE(rawx, "ubx/pygpsdata-RXMRAWX.log");
    SKARVELIN_DATA_FILE(mt, "nmea/mt3339.log");
    testsupport::TempDir dir;
    // The log made from six false flags loads without error but yields no position, unlike the
    // raw-data input below, which is of another source type.
    const std::filesystem::path noFix = dir.write("no-fix.log", testsupport::ggaLog(std::vector<bool>(6, false)));
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    LoadedProject p;
    p.load(noFix, model::SourceType::kNmea, "NO_SOLUTION");
    p.load(rawx, model::SourceType::kUblox, "RXM-RAWX");
    p.load(mt, model::SourceType::kNmea, "MT3339");
    p.prepare();
    WebPageHost host(nullptr, QSize(900, 900));
    shell::StatisticReportForm dialog(host);
    p.showPage(host, dialog, 817);
    // Every precision and coordinate row: the two inputs without a position
    // empty, the log with fixes filled.
    const QString cells = evaluate(host, QStringLiteral("Array.from(document.querySelectorAll('#DDD table')).slice(2)"
                                                        ".flatMap(t => Array.from(t.rows).slice(1))"
                                                        ".map(r => Array.from(r.cells).slice(1)"
                                                        ".map(c => c.textContent.trim() === '' ? '-' : 'v').join(''))"
                                                        ".join(' ')"))
                              .toString();
    // One group stands for a row and one character for an input, in load order: "--v" is
    // NO_SOLUTION empty, RXM-RAWX empty, MT3339 filled. Comparing the whole string also fixes the
    // number of rows.
    EXPECT_EQ(cells.toStdString(), "--v --v --v --v --v --v --v --v --v --v --v --v --v --v --v --v --v --v --v --v");
    savePagePicture(host, QStringLiteral("positions_page_without_positions.png"));
    host.hide();
    EXPECT_TRUE(sink.messages().empty());
}

}  // namespace
}  // namespace app
