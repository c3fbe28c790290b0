#include "reports/statistic_pages.h"

#include <algorithm>
#include <array>

#include "model/data_type_ids.h"
#include "platform/message_sink.h"
#include "plot/zoom_window.h"
#include "reports/page_text.h"
#include "reports/report_pages.h"

namespace reports {

namespace {

using B = PageBuilder;
namespace DT = model::DataType;
using plot::i32;
using plot::u32;

struct PageRow {
    int id;
    StatisticPage page;
};

constexpr std::string_view kMeasurements = "Measurements Statistic";

constexpr std::array<PageRow, 18> kPages{{
    {DT::kStatGeneral, {"General Statistic", B::General}},
    {DT::kStatPositionsAccuracy, {"Positions & Accuracy Statistic", B::Positions}},
    {DT::kStatMessages, {"Messages Statistic", B::Messages}},
    {DT::kStatTaskLoadCl, {"Task Load Statistic [CL]", B::TaskLoad, 0}},
    {DT::kStatTaskLoadcL, {"Task Load Statistic [cL]", B::TaskLoad, 1}},
    {DT::kStatSbasMessages, {"[WD] SBAS Messages Statistic", B::Sbas}},
    {DT::kStatRtcm3Messages, {"RTCM3 Messages Statistic", B::Rtcm3}},
    {DT::kMeasCounterSnr, {kMeasurements, B::Measurements}},
    {DT::kMeasCounterCode, {kMeasurements, B::Measurements}},
    {DT::kMeasCounterPhase, {kMeasurements, B::Measurements}},
    {DT::kMaxSnr, {kMeasurements, B::Measurements}},
    {DT::kMeanSnr, {kMeasurements, B::Measurements}},
    {DT::kMaxSnr20, {kMeasurements, B::Measurements}},
    {DT::kMeanSnr20, {kMeasurements, B::Measurements}},
    {DT::kMeasNoTable, {kMeasurements, B::Measurements}},
    {DT::kStatRtkTtff, {"RTK TTFF Statistic", B::Ttff}},
    {DT::kStatTtfp, {"TTFP Statistic", B::Ttff}},
    {DT::kStatSpectrum, {"[rF] Spectrum", B::Spectrum, 0, true}},
}};

void showError(std::string_view text) { platform::showMessage(text, "Error", platform::MessageIcon::Stop); }

// Runs the builder of the page; the chart page's STAT_STAT may be none.
void buildPage(StatisticPageView& view, const StatisticPage& page, int id, PageElement& ddd, PageElement* stat) {
    switch (page.builder) {
        case B::General: buildGeneralPage(view, ddd); break;
        case B::Positions: buildPositionsPage(view, ddd); break;
        case B::Messages: buildMessagesPage(view, ddd); break;
        case B::TaskLoad: buildTaskLoadPage(view, ddd, page.variant); break;
        case B::Sbas: buildSbasPage(view, ddd); break;
        case B::Rtcm3: buildRtcm3Page(view, ddd); break;
        case B::Measurements: buildMeasurementsPage(view, ddd, id); break;
        case B::Ttff: buildTtffPage(view, ddd); break;
        case B::Spectrum:
            ddd.setInnerHtml("");
            if (stat != nullptr) stat->setInnerHtml("");
            break;
        case B::None: showError("Unsupported type of statistic!"); break;
    }
}

}  // namespace

StatisticPage statisticPage(int id) {
    const auto row = std::find_if(kPages.begin(), kPages.end(), [id](const PageRow& r) { return r.id == id; });
    return row != kPages.end() ? row->page : StatisticPage{};
}

void showStatisticPage(StatisticPageView& view, int id) {
    const StatisticPage page = statisticPage(id);
    PageWindow& window = page.chart ? view.chart : view.report;
    const int timer = page.chart ? kChartPageTimer : kReportPageTimer;
    view.timers.startTimer(timer, kPageShowDelayMs);
    // A page that cannot be written is not shown either: the timer goes
    // before the message box, whose own event loop would let it fire.
    const auto fail = [&](std::string_view text) {
        window.hide();
        view.timers.killTimer(timer);
        showError(text);
    };
    const ElementFetch ddd = window.fetchElement("DDD");
    if (ddd.failed) return fail("Error! Can't access 'DDD' HTML content");
    const ElementFetch label = window.fetchElement("STAT_LABEL");
    if (label.failed) return fail("Error! Can't access 'STAT_LABEL' HTML content");
    ElementFetch stat;
    if (page.chart) {
        stat = window.fetchElement("STAT_STAT");
        if (stat.failed) return fail("Error! Can't access 'STAT_STAT' HTML content");
    }
    if (ddd.element == nullptr || label.element == nullptr) return fail("Error! Can't access HTML content2");
    buildPage(view, page, id, *ddd.element, stat.element);
    label.element->setInnerHtml(page.title);
}

void writeSelectedAreaHeader(const plot::PlotEngine& engine, std::string& text) {
    const std::size_t rowCount = engine.workspace != nullptr ? engine.workspace->epochIndex.rows().size() : 0;
    const u32 rows = static_cast<u32>(std::min<std::size_t>(rowCount, INT32_MAX));
    const plot::ZoomWindow range = plot::zoomWindow(engine.zoom, rows);
    const i32 count = range.end - range.first;
    const double share = rows > 0 ? count * 100.0 / rows : 0.0;
    std::string duration;
    // The rows' own times: a time grid may hold break rows and epochs off its step.
    if (engine.workspace != nullptr && engine.workspace->epochIndex.intervalMs() > 0)
        formatDurationMs(duration,
                         static_cast<std::uint64_t>(engine.workspace->epochIndex.spanMs(range.first, range.end)));
    text += "<p class=header1>Statistic for selected area:</p>";
    text += "<table>";
    appendf(text,
            "<tr><td class=textb>Epochs range:</td><td> ...... </td><td class=text2 style='padding-left: 10'>%d - "
            "%d</td></tr>",
            range.first, range.end);
    appendf(text,
            "<tr><td class=textb>Epochs, total:</td><td> ...... </td><td class=text2 style='padding-left: 10'>%d "
            "<small>(%.2f %% of total)</small></td></tr>",
            count, share);
    appendf(text,
            "<tr><td class=textb>Duration:</td><td> ...... </td><td class=text2 style='padding-left: "
            "10'>%s</td></tr>",
            duration.c_str());
    text += "</table><br>";
}

void writeFixmeStub(const StatisticPageView&, int, std::string& text) { text += "FIXME!"; }

void buildTaskLoadPage(const StatisticPageView&, PageElement&, int) {}

void buildSbasPage(const StatisticPageView&, PageElement&) {}

void buildTtffPage(const StatisticPageView&, PageElement& ddd) { ddd.setInnerHtml(""); }

}  // namespace reports
