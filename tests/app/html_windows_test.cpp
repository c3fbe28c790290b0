// The view's small HTML windows in Qt WebEngine: the statistic report frame
// with a short body (escaped texts stay text, the header bar's picture, no
// context menu), the spectrum chart page reading its JSON pairs, the About
// page's OK button written with its text, and the windows the view makes.
// Pictures of the frame, the chart and the About page are written under
// build/pictures.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/plot_view.h"
#include "app/shell/html_forms.h"
#include "app/shell/view_controller.h"
#include "model/model_test_util.h"
#include "model/workspace.h"
#include "platform/message_sink.h"
#include "plot/plot_engine.h"
#include "reports/page_text.h"
#include "reports/statistic_pages.h"
#include "support/message_recorders.h"
#include "web_page_test_util.h"

namespace app {
namespace {

using namespace apptest;

QSize templateSize(const shell::HtmlDialogTemplate& dialog) {
    const platform::Size s = shell::dialogPixels(dialog.widthDu, dialog.heightDu);
    return {s.width, s.height};
}

// Runs the event loop until the page's own script says `condition`.
bool waitInPage(WebPageHost& host, const QString& condition, int timeoutMs = kTimeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!evaluateInPage(host, condition).toBool()) {
        if (clock.elapsed() > timeoutMs) return false;
        pause(50);
    }
    return true;
}

TEST(StatisticReportWindow, FrameWithAShortBody) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    WebPageHost host(nullptr, templateSize(shell::kStatisticReportTemplate));
    shell::StatisticReportForm dialog(host);
    EXPECT_EQ(readText(host, "STAT_LABEL"), "General Statistic");
    EXPECT_EQ(readText(host, "DDD"), "?");

    // A page written as the statistic pages write it: the selected-area
    // header of a zoom over 1000 epochs at 1 s and a channel name from a
    // file, escaped.
    model::Workspace ws;
    modeltest::fillChannel(ws.channels[0], modeltest::series(0, 999'000, 1000));
    ws.channels[0].intervalMs = 1000;
    ASSERT_TRUE(ws.epochIndex.attachChannels(ws.channels, 1));
    ASSERT_EQ(ws.epochIndex.buildEpochIndexByTime(), 0);
    plot::PlotEngine engine;
    plot::constructPlotEngine(engine, nullptr, &ws);
    engine.zoom = {1, 100, 400, {}};
    std::string body;
    reports::writeSelectedAreaHeader(engine, body);
    body += "<p class=level>Channels</p><table><tr><td class=textBl>";
    body += reports::htmlEscape("<b>A&B</b>");
    body += "</td><td class=text2 style='padding-left: 10'>york0440.15o</td></tr></table>";
    dialog.window().fetchElement("DDD").element->setInnerHtml(body);
    dialog.window().fetchElement("STAT_LABEL").element->setInnerHtml("Measurements Statistic");

    EXPECT_EQ(readText(host, "STAT_LABEL"), "Measurements Statistic");
    const std::string shown = readText(host, "DDD").value_or("");
    EXPECT_NE(shown.find("<b>A&B</b>"), std::string::npos) << shown;
    EXPECT_NE(shown.find("300 (30.00 % of total)"), std::string::npos) << shown;
    EXPECT_EQ(evaluate(host, QStringLiteral("document.querySelectorAll('#DDD b').length")).toInt(), 0);
    EXPECT_EQ(evaluate(host, QStringLiteral("document.compatMode")).toString(), "BackCompat");

    // The header bar's picture comes from the resources; the page's own
    // script refuses the context menu and the side buttons.
    EXPECT_TRUE(waitInPage(host, QStringLiteral("(function () { var i = new Image(); i.src = 'navy.jpg';"
                                                " return i.complete && i.naturalHeight == 55; })()")));
    EXPECT_EQ(evaluateInPage(host, QStringLiteral("document.oncontextmenu() === false && "
                                                  "document.onmousedown({button: 2}) === false && "
                                                  "document.onmouseup({button: 1}) === false && "
                                                  "document.onmousedown({button: 0}) === true"))
                  .toBool(),
              true);
    EXPECT_EQ(evaluate(host, QStringLiteral("getComputedStyle(document.querySelector('table.bar')).height")), "55px");
    host.show();
    const QImage picture = grabDrawnPage(host);
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(picture.save(SKARVELIN_TEST_OUTPUT_DIR "/statistic_report_frame.png"));
    host.hide();
    EXPECT_TRUE(sink.messages().empty());
}

constexpr const char* kPoints = "SPECTRUM.chart ? SPECTRUM.chart.data.datasets[0].data.length : -1";

TEST(SpectrumChartWindow, DrawsTheJsonPairsOfDdd) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    WebPageHost host(nullptr, templateSize(shell::kChartTemplate));
    shell::ChartPageForm dialog(host);
    EXPECT_EQ(readText(host, "STAT_LABEL"), "xxx");
    ASSERT_TRUE(waitInPage(host, QStringLiteral("typeof Chart != 'undefined' && SPECTRUM.chart != null")));
    EXPECT_EQ(evaluateInPage(host, QStringLiteral("window.spectrumErrors = 0; window.addEventListener('error',"
                                                  " function () { ++window.spectrumErrors; }); 0"))
                  .toInt(),
              0);

    // Texts that draw nothing: too short to be read, not JSON, not an array.
    host.setInnerHtml("DDD", "[]");
    evaluateInPage(host, QStringLiteral("pollSpectrum(), 0"));
    EXPECT_EQ(readText(host, "DDD"), "[]");  // fewer than three characters: left to wait
    for (const char* text : {"xyz", "[[1,2],[3", "{\"x\": [[1, 2]]}", "   "}) {
        host.setInnerHtml("DDD", text);
        evaluateInPage(host, QStringLiteral("pollSpectrum(), 0"));
        EXPECT_EQ(evaluateInPage(host, kPoints).toInt(), 0) << text;
        EXPECT_EQ(readText(host, "DDD"), "") << text;
    }

    // The pairs of the chart page through the program's write, read by the
    // page's own polling.
    host.setInnerHtml("STAT_LABEL", "[rF] Spectrum");
    host.setInnerHtml("DDD", "[[1,2],[3,4],[5,1]]");
    ASSERT_TRUE(waitInPage(host, QStringLiteral("SPECTRUM.chart.data.datasets[0].data.length == 3")));
    EXPECT_EQ(readText(host, "DDD"), "");
    EXPECT_EQ(evaluateInPage(host, QStringLiteral("JSON.stringify(SPECTRUM.chart.data.datasets[0].data)")),
              "[{\"x\":1,\"y\":2},{\"x\":3,\"y\":4},{\"x\":5,\"y\":1}]");
    EXPECT_EQ(evaluateInPage(host, QStringLiteral("SPECTRUM.chart.options.scales.x.title.text")), "Frequency, kHz");
    EXPECT_EQ(evaluateInPage(host, QStringLiteral("SPECTRUM.chart.options.scales.y.title.text")),
              "Spectrum values [db]");
    EXPECT_EQ(evaluateInPage(host, QStringLiteral("SPECTRUM.chart.options.plugins.legend.display")), false);

    // Drag to zoom between two points, right click for the whole span.
    const QString drag = QStringLiteral(
        "(function () { var c = document.getElementById('SPECTRUM_CANVAS'), r = c.getBoundingClientRect();"
        " var x = SPECTRUM.chart.scales.x, y = r.top + 200;"
        " function at(type, v, button) { c.dispatchEvent(new MouseEvent(type, {bubbles: true, button: button,"
        "   clientX: r.left + x.getPixelForValue(v), clientY: y})); }"
        " at('mousedown', 2, 0); at('mousemove', 3, 0); at('mouseup', 4, 0);"
        " return [SPECTRUM.chart.scales.x.min, SPECTRUM.chart.scales.x.max]; })()");
    const QVariantList zoomed = evaluateInPage(host, drag).toList();
    ASSERT_EQ(zoomed.size(), 2);
    EXPECT_NEAR(zoomed[0].toDouble(), 2.0, 0.05);
    EXPECT_NEAR(zoomed[1].toDouble(), 4.0, 0.05);
    const QString reset = QStringLiteral(
        "(function () { var c = document.getElementById('SPECTRUM_CANVAS');"
        " c.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true, button: 2}));"
        " return [SPECTRUM.chart.scales.x.min, SPECTRUM.chart.scales.x.max]; })()");
    const QVariantList whole = evaluateInPage(host, reset).toList();
    ASSERT_EQ(whole.size(), 2);
    EXPECT_LE(whole[0].toDouble(), 1.0);
    EXPECT_GE(whole[1].toDouble(), 5.0);

    host.show();
    const QImage picture = grabDrawnPage(host);
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(picture.save(SKARVELIN_TEST_OUTPUT_DIR "/spectrum_chart.png"));
    host.hide();

    // Text that does not parse leaves the chart as drawn; pairs that are not
    // two finite numbers are dropped.
    host.setInnerHtml("DDD", "[[1,");
    evaluateInPage(host, QStringLiteral("pollSpectrum(), 0"));
    EXPECT_EQ(evaluateInPage(host, kPoints).toInt(), 3);
    host.setInnerHtml("DDD", "[[1e999,2],[\"7\",3],[4,5,6],[null,1],[8,-9.5]]");
    evaluateInPage(host, QStringLiteral("pollSpectrum(), 0"));
    EXPECT_EQ(evaluateInPage(host, QStringLiteral("JSON.stringify(SPECTRUM.chart.data.datasets[0].data)")),
              "[{\"x\":8,\"y\":-9.5}]");
    EXPECT_EQ(evaluateInPage(host, QStringLiteral("window.spectrumErrors")).toInt(), 0);
    EXPECT_TRUE(sink.messages().empty());
}

TEST(AboutWindow, TheOkButtonWrittenWithTheTextClosesIt) {
    WebPageHost host(nullptr, templateSize(shell::kShortInfoTemplate));
    shell::AboutForm dialog(host);
    EXPECT_EQ(readText(host, "DDD"), "?");
    dialog.window().fetchElement("DDD").element->setInnerHtml(shell::aboutPageHtml());
    host.show();
    EXPECT_TRUE(waitInPage(host, QStringLiteral("document.querySelector('img').complete && "
                                                "document.querySelector('img').naturalWidth == 144")));
    const QImage picture = grabDrawnPage(host);
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(picture.save(SKARVELIN_TEST_OUTPUT_DIR "/about_page.png"));
    // The text fits the window: no scrolling.
    EXPECT_LE(evaluate(host, QStringLiteral("document.documentElement.scrollHeight")).toInt(), host.height());
    clickAndSettle(host, "ButtonOK");
    EXPECT_FALSE(host.visible());
    EXPECT_NE(readText(host, "DDD").value_or("").find("Version:"), std::string::npos);
}

TEST(AdvancedReckonWindow, ButtonsReachTheViewAndClose) {
    WebPageHost host(nullptr, templateSize(shell::kAdvancedReckonTemplate));
    testsupport::RecordingViewMessages view;
    shell::AdvancedReckonForm dialog(host, view);
    dialog.show();
    EXPECT_EQ(readText(host, "FIN_RES"), "");
    EXPECT_EQ(evaluate(host, QStringLiteral("document.getElementById('BUT_DO_ORBITS').value")), "Do Orbits ");
    const QImage picture = grabDrawnPage(host);
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(picture.save(SKARVELIN_TEST_OUTPUT_DIR "/advanced_reckonings_page.png"));
    clickAndSettle(host, "BUT_DO_ORBITS");
    EXPECT_FALSE(host.visible());
    dialog.show();
    clickAndSettle(host, "BUT_DO_SA_POS");
    EXPECT_FALSE(host.visible());
    EXPECT_EQ(view.ids(),
              (std::vector<testsupport::Msg>{testsupport::Msg::ReckonOrbits, testsupport::Msg::ReckonSaPosition}));
}

TEST(PlotStatisticWindow, PageScriptsBlinkAndAppend) {
    WebPageHost host(nullptr, templateSize(shell::kPlotStatTemplate));
    shell::PlotStatisticForm dialog(host);
    EXPECT_EQ(readText(host, "DDD"), "?");
    host.setInnerHtml("DDD", "<div id=T style='display: none'>a</div>");
    EXPECT_EQ(evaluateInPage(host, QStringLiteral("BlinkDiv('T'), document.getElementById('T').style.display")),
              "block");
    EXPECT_EQ(evaluateInPage(host, QStringLiteral("BlinkDiv('T'), document.getElementById('T').style.display")),
              "none");
    evaluateInPage(host, QStringLiteral("AddHtmlToDiv('T', '<b>b</b>'), 0"));
    EXPECT_EQ(evaluate(host, QStringLiteral("document.getElementById('T').innerHTML")), "a<b>b</b>");
}

TEST(ViewHtmlWindows, MadeHiddenWithTheirCaptionsSizesAndBoxes) {
    model::Workspace ws;
    PlotView view(ws);
    const struct {
        const shell::HtmlDialogTemplate& dialog;
        bool fixed;
    } cases[] = {
        {shell::kStatisticReportTemplate, false},
        {shell::kShortInfoTemplate, true},
        {shell::kAdvancedReckonTemplate, true},
        {shell::kChartTemplate, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog.id);
        WebPageHost* window = view.htmlWindow(c.dialog.id);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->windowTitle().toStdString(), c.dialog.caption);
        EXPECT_EQ(window->size(), templateSize(c.dialog));
        EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), c.dialog.minMaxBoxes);
        EXPECT_EQ(window->minimumSize() == window->maximumSize(), c.fixed);
        EXPECT_EQ(window->webView(), nullptr);  // nothing made before its first use
    }
    EXPECT_EQ(view.htmlWindow(shell::kPlotStatTemplate.id), nullptr);
    {
        // Its initial update also arms New Project: the view goes before that fires.
        model::Workspace otherWs;
        PlotView other(otherWs);
        other.controller().onInitialUpdate();
        EXPECT_NE(other.htmlWindow(shell::kPlotStatTemplate.id), nullptr);
    }

    // A statistic page shows its window by the view's timer (200 ms, the
    // page calculators' own test says), not at once nor by a queued call.
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    view.controller().treeSelection({841});
    WebPageHost& report = *view.htmlWindow(shell::kStatisticReportTemplate.id);
    EXPECT_FALSE(report.isVisible());
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(report.isVisible());
    QElapsedTimer clock;
    clock.start();
    while (!report.isVisible() && clock.elapsed() < kTimeoutMs) pause(10);
    EXPECT_TRUE(report.isVisible());
    EXPECT_EQ(readText(report, "STAT_LABEL"), "Measurements Statistic");
    EXPECT_NE(readText(report, "DDD").value_or("").find("FIXME!"), std::string::npos);
}

}  // namespace
}  // namespace app
