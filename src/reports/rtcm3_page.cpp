// The RTCM 3 station page: the selected-area header. The distinct 1033
// receiver and antenna descriptor records of the area are gathered but not
// printed.

#include <string>

#include "reports/report_pages.h"
#include "reports/report_stats.h"

namespace reports {

void buildRtcm3Page(const StatisticPageView& view, PageElement& ddd) {
    std::string page;
    writeSelectedAreaHeader(view.engine, page);
    const plot::PlotEngine& engine = view.engine;
    Rtcm1033List records;
    collectRtcm1033Entries(engine.workspace ? &engine.workspace->epochIndex : nullptr, engine.rangeFirstRow(),
                           engine.rangeLastRow(), &engine.channelFlags, &engine.filters, &records);
    ddd.setInnerHtml(page);
}

}  // namespace reports
