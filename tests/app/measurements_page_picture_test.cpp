// The Measurements page of a real project in the statistic report window:
// two multi-system RINEX 3 files, the maximum-SNR tables of every system as
// the page host shows them. The picture is written under build/pictures.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/html_forms.h"
#include "decoders/input_loader.h"
#include "model/workspace.h"
#include "platform/message_sink.h"
#include "plot/plot_engine.h"
#include "reports/statistic_pages.h"
#include "support/test_data.h"
#include "web_page_test_util.h"

namespace app {
namespace {

using namespace apptest;

// The view takes its timers by reference. Both calls do nothing here, so the page is read as it
// was first shown, with no timer event changing it in between.
struct NoTimers final : reports::ViewTimers {
    void startTimer(int, int) override {}
    void killTimer(int) override {}
};

TEST(MeasurementsPagePicture, MaximumSnrOfTwoStations) {
    SKARVELIN_DATA_FILE(acor, "rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.rnx");
    SKARVELIN_DATA_FILE(alac, "rinex-obs/ALAC00ESP_R_20220090000_01D_30S_MO.rnx");
    platform::RecordingMessageSink sink;
    // Declared after the sink it refers to, so it is destroyed first and the sink outlives its
    // use.
    platform::ScopedMessageSink scope(sink);
    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = 2;
    const std::filesystem::path files[] = {acor, alac};
    for (int c = 0; c < 2; ++c) {
        model::InputEntry& input = ws->job.inputs[static_cast<std::size_t>(c)];
        model::setFixedTextTruncated(input.path, files[c].string());
        // The name keeps the first four letters of the file and gains angle brackets:
        // "ACOR00ESP_R_..." becomes "ACOR <rx>". The brackets test that the page treats a channel
        // name as text and not as markup.
        model::setFixedTextTruncated(input.channelName, files[c].filename().string().substr(0, 4) + " <rx>");
        ASSERT_EQ(decoders::loadInputFile(*ws, c, model::SourceType::kRinex), 0);
    }
    // Both channels must be loaded before they are attached, and attached before the index is
    // built over them. A failed attach ends the test.
    ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, 2));
    ASSERT_EQ(ws->epochIndex.buildEpochIndexByPosition(), 0);
    plot::PlotEngine engine;
    plot::constructPlotEngine(engine, nullptr, ws.get());

    WebPageHost host(nullptr, QSize(900, 700));
    shell::StatisticReportForm dialog(host);
    NoTimers timers;
    reports::StatisticPageView view{engine, dialog.window(), dialog.window(), timers};
    reports::showStatisticPage(view, 832);
    EXPECT_EQ(readText(host, "STAT_LABEL"), "Measurements Statistic");

    // One table per system, the channel names shown as text.
    for (const char* system : {"GPS", "GLONASS", "GALILEO", "BEIDOU"})
        EXPECT_EQ(evaluate(host, QStringLiteral("Array.from(document.querySelectorAll('#DDD p.level'))"
                                                ".filter(p => p.textContent == '%1: Maximum SNR').length")
                                     .arg(system))
                      .toInt(),
                  1)
            << system;
    // The match is on the whole text, so it counts only cells where the brackets came through as
    // characters.
    EXPECT_GT(evaluate(host, QStringLiteral("Array.from(document.querySelectorAll('#DDD font'))"
                                            ".filter(f => f.textContent == 'ACOR <rx>').length"))
                  .toInt(),
              20);
    // A name inserted as markup would make the browser create an element called rx, so there must
    // be none.
    EXPECT_EQ(evaluate(host, QStringLiteral("document.querySelectorAll('#DDD rx').length")).toInt(), 0);
    host.show();
    savePagePicture(host, QStringLiteral("measurements_page.png"));
    host.hide();
    // The sink has been listening since before the first load, so this covers loading, indexing
    // and page building.
    EXPECT_TRUE(sink.messages().empty());
}

}  // namespace
}  // namespace app
