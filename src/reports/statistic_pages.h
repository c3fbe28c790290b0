#pragma once
// The statistic pages of the Data Tree: the page of each id of 816..853, its
// window and timer, the selected-area header that several pages put first,
// and the pages that build nothing of their own. The builders only read the
// view: channel records, epoch index, zoom range, channel flags and filters.

#include <cstdint>
#include <string>
#include <string_view>

#include "plot/plot_engine.h"
#include "reports/page_window.h"

namespace reports {

// The view's timers that show the windows after their page is written.
inline constexpr int kReportPageTimer = 1;  // the statistic report window
inline constexpr int kChartPageTimer = 2;   // the chart window
inline constexpr int kPageShowDelayMs = 200;

// What a page builder reads and where its page goes.
struct StatisticPageView {
    const plot::PlotEngine& engine;
    PageWindow& report;  // "Statistic Report": STAT_LABEL and DDD
    PageWindow& chart;   // the chart window: STAT_LABEL, STAT_STAT and DDD
    ViewTimers& timers;
};

enum class PageBuilder : std::uint8_t {
    None,  // no page: "Unsupported type of statistic!"
    General,
    Positions,
    Messages,
    TaskLoad,  // builds nothing
    Sbas,      // builds nothing
    Rtcm3,
    Measurements,
    Ttff,      // writes an empty body
    Spectrum,  // the chart page: empty DDD and STAT_STAT
};

// One row of the page table.
struct StatisticPage {
    std::string_view title;  // written into STAT_LABEL
    PageBuilder builder = PageBuilder::None;
    int variant = 0;     // of the Task Load page
    bool chart = false;  // the chart window and its timer, else the report window's
};

// The page of a statistic id; an id without a page (a gap of the statistic
// range, or any id outside it) gives an empty title and no builder.
StatisticPage statisticPage(int id);

// Shows the page of a statistic id: arms the window's timer, fetches the
// page's elements, runs the builder and writes the title. When an element
// cannot be fetched the window is hidden, the timer cancelled and the
// element named in a message box.
void showStatisticPage(StatisticPageView& view, int id);

// Appends the rows of the selected area: the zoom's rows or all rows, their
// share of all rows ("0.00" when the index has none) and their duration.
void writeSelectedAreaHeader(const plot::PlotEngine& engine, std::string& text);

// Appends "FIXME!" in place of a page's tables.
void writeFixmeStub(const StatisticPageView& view, int kind, std::string& text);

// Pages without content: Task Load and SBAS leave DDD as it was, the TTFF and
// TTFP pages write it empty.
void buildTaskLoadPage(const StatisticPageView& view, PageElement& ddd, int variant);
void buildSbasPage(const StatisticPageView& view, PageElement& ddd);
void buildTtffPage(const StatisticPageView& view, PageElement& ddd);

}  // namespace reports
