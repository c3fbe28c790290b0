#include "app/shell/html_forms.h"

namespace shell {

namespace {

int mulDivRounded(int value, int numerator, int denominator) {
    const long long n = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(n >= 0 ? (n + half) / denominator : (n - half) / denominator);
}

}  // namespace

platform::Size dialogPixels(int widthDu, int heightDu) {
    return {mulDivRounded(widthDu, 6, 4), mulDivRounded(heightDu, 13, 8)};
}

HtmlPageWindow::HtmlPageWindow(HtmlPage& page, std::initializer_list<std::string_view> elementIds) : page_(page) {
    for (const std::string_view id : elementIds) elements_.emplace_back(page_, id);
}

reports::ElementFetch HtmlPageWindow::fetchElement(std::string_view id) {
    for (Element& e : elements_)
        if (e.id == id) return {false, &e};
    return {};
}

HtmlDialog::HtmlDialog(HtmlPage& page, const HtmlDialogTemplate& dialog,
                       std::initializer_list<std::string_view> elementIds)
    : page_(page), window_(page, elementIds) {
    page_.setTitle(dialog.caption);
    page_.load(dialog.page);
}

PlotStatisticForm::PlotStatisticForm(HtmlPage& page) : HtmlDialog(page, kPlotStatTemplate, {"DDD"}) {}

StatisticReportForm::StatisticReportForm(HtmlPage& page)
    : HtmlDialog(page, kStatisticReportTemplate, {"STAT_LABEL", "DDD"}) {}

AboutForm::AboutForm(HtmlPage& page) : HtmlDialog(page, kShortInfoTemplate, {"DDD"}) {
    page.bindClick("ButtonOK", [this] { close(); });
}

ChartPageForm::ChartPageForm(HtmlPage& page)
    : HtmlDialog(page, kChartTemplate, {"STAT_LABEL", "STAT_STAT", "DDD", "DIV_DRAW_CANVAS_0"}) {
    page.bindClick("ButtonOK", [this] { close(); });
}

AdvancedReckonForm::AdvancedReckonForm(HtmlPage& page, ViewMessages& view)
    : HtmlDialog(page, kAdvancedReckonTemplate, {}), view_(view) {
    page.bindClick("BUT_DO_ORBITS", [this] { onDoOrbits(); });
    page.bindClick("BUT_DO_SA_POS", [this] { onDoSaPosition(); });
    page.bindClick("ButtonCancel", [this] { close(); });
}

void AdvancedReckonForm::show() { page().show(); }

void AdvancedReckonForm::onDoOrbits() {
    view_.reckonOrbits();
    close();
}

void AdvancedReckonForm::onDoSaPosition() {
    view_.reckonSaPosition();
    close();
}

}  // namespace shell
