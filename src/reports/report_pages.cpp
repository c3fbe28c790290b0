#include "reports/report_pages.h"

#include <array>
#include <utility>

#include "model/data_type_ids.h"

namespace reports {

namespace {

namespace DT = model::DataType;

// Measurement page id and its table kind.
constexpr std::array<std::pair<int, int>, 8> kMeasurementKinds{{
    {DT::kMaxSnr, 0},
    {DT::kMeanSnr, 1},
    {DT::kMeasCounterSnr, 2},
    {DT::kMeasNoTable, 3},
    {DT::kMaxSnr20, 4},
    {DT::kMeanSnr20, 5},
    {DT::kMeasCounterCode, 6},
    {DT::kMeasCounterPhase, 7},
}};
constexpr int kFixmeKind = 3;

}  // namespace

int measurementKind(int pageId) {
    for (const auto& [id, kind] : kMeasurementKinds)
        if (id == pageId) return kind;
    return -1;
}

void buildMeasurementsPage(const StatisticPageView& view, PageElement& ddd, int pageId) {
    std::string text;
    selectMeasurementTable(view, text, pageId);
    ddd.setInnerHtml(text);
}

void selectMeasurementTable(const StatisticPageView& view, std::string& text, int pageId) {
    writeSelectedAreaHeader(view.engine, text);
    const int kind = measurementKind(pageId);
    if (kind == kFixmeKind) {
        writeFixmeStub(view, kind, text);
    } else if (kind >= 0) {
        writeMeasurementTable(view, kind, text);
    }
}

}  // namespace reports
