#pragma once
// The view's small HTML windows: the plot statistic, statistic report, About,
// Advanced Reckonings and chart windows. Each is a page of the program's
// resources in a host window made hidden with the view, captioned and sized
// from its dialog template; closing a window only hides it, and a page keeps
// what was written into it until it is written again. The page builders
// reach a window through reports::PageWindow.

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/html_page.h"
#include "app/shell/view_messages.h"
#include "platform/canvas.h"
#include "reports/page_window.h"

namespace shell {

// A dialog template: caption and size in dialog units.
struct HtmlDialogTemplate {
    int id = 0;
    std::string_view caption;
    int widthDu = 0;
    int heightDu = 0;
    bool minMaxBoxes = false;
    bool resizable = false;
    std::string_view page;  // the page in the program's resources
};

inline constexpr HtmlDialogTemplate kPlotStatTemplate{319,   "Extended Plot Statistic",  721, 382, true,
                                                      false, "pages/plot_statistic.html"};
inline constexpr HtmlDialogTemplate kStatisticReportTemplate{336,  "Statistic Report",           771, 514, true,
                                                             true, "pages/statistic_report.html"};
inline constexpr HtmlDialogTemplate kShortInfoTemplate{339,   "About Skarvelin", 347, 173, false,
                                                       false, "pages/about.html"};
inline constexpr HtmlDialogTemplate kAdvancedReckonTemplate{343,   "General Settings",          545, 321, false,
                                                            false, "pages/advanced_reckon.html"};
inline constexpr HtmlDialogTemplate kChartTemplate{365, "", 749, 472, true, false, "pages/spectrum_chart.html"};

// Dialog units in pixels by the templates' font (8-point MS Shell Dlg:
// 6 by 13 pixels per 4 by 8 units), rounded half away from zero.
platform::Size dialogPixels(int widthDu, int heightDu);

// A page's elements as the page builders fetch them: the ids the page holds
// give their element, other ids none. A fetch never fails: the host queues
// writes until the page has loaded.
class HtmlPageWindow final : public reports::PageWindow {
public:
    HtmlPageWindow(HtmlPage& page, std::initializer_list<std::string_view> elementIds);
    reports::ElementFetch fetchElement(std::string_view id) override;
    void show() override { page_.show(); }
    void hide() override { page_.hide(); }

private:
    struct Element final : reports::PageElement {
        Element(HtmlPage& p, std::string_view i) : page(p), id(i) {}
        void setInnerHtml(std::string_view html) override { page.setInnerHtml(id, html); }
        HtmlPage& page;
        std::string id;
    };
    HtmlPage& page_;
    std::deque<Element> elements_;
};

// A window that the view could not make: every fetch fails.
class MissingPageWindow final : public reports::PageWindow {
public:
    reports::ElementFetch fetchElement(std::string_view) override { return {true, nullptr}; }
    void show() override {}
    void hide() override {}
};

// What the five windows share: the page loaded, the caption set; the window
// stays hidden until shown.
class HtmlDialog {
public:
    HtmlDialog(HtmlPage& page, const HtmlDialogTemplate& dialog, std::initializer_list<std::string_view> elementIds);
    HtmlDialog(const HtmlDialog&) = delete;
    HtmlDialog& operator=(const HtmlDialog&) = delete;
    HtmlPage& page() { return page_; }
    reports::PageWindow& window() { return window_; }
    // Closing (OK, Cancel or the close box) hides the window.
    void close() { page_.hide(); }

private:
    HtmlPage& page_;
    HtmlPageWindow window_;
};

// Plot statistic window (page 320: DDD, and the scripts BlinkDiv and AddHtmlToDiv).
class PlotStatisticForm : public HtmlDialog {
public:
    explicit PlotStatisticForm(HtmlPage& page);
};

// Statistic report window (page 338: STAT_LABEL and DDD).
class StatisticReportForm : public HtmlDialog {
public:
    explicit StatisticReportForm(HtmlPage& page);
};

// About window (page 341: DDD); a ButtonOK written into the page closes it.
class AboutForm : public HtmlDialog {
public:
    explicit AboutForm(HtmlPage& page);
};

// Chart window (page 366: STAT_LABEL, STAT_STAT, DDD and the chart area).
class ChartPageForm : public HtmlDialog {
public:
    explicit ChartPageForm(HtmlPage& page);
};

// Advanced Reckonings window (page 361): "Do Orbits" and "Do Positions" send
// their message to the view, then close; Cancel closes.
class AdvancedReckonForm : public HtmlDialog {
public:
    AdvancedReckonForm(HtmlPage& page, ViewMessages& view);
    // Command 32831: the window shown (the page holds no fields to exchange).
    void show();
    void onDoOrbits();
    void onDoSaPosition();

private:
    ViewMessages& view_;
};

}  // namespace shell
