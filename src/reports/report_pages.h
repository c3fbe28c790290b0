#pragma once
// The report pages of the statistic nodes: General, Positions & Accuracy,
// Messages, RTCM3 messages and the measurement tables. Each builds its page
// as one text and writes it into DDD in one write.

#include <string>

#include "reports/statistic_pages.h"

namespace reports {

void buildGeneralPage(const StatisticPageView& view, PageElement& ddd);
void buildPositionsPage(const StatisticPageView& view, PageElement& ddd);
void buildMessagesPage(const StatisticPageView& view, PageElement& ddd);
void buildRtcm3Page(const StatisticPageView& view, PageElement& ddd);

// The measurement pages (kMeasCounterSnr .. kMeanSnr, kMaxSnr20, kMeanSnr20,
// kMeasNoTable): the selected-area header, then the table of the page's
// kind, or "FIXME!" for kMeasNoTable.
void buildMeasurementsPage(const StatisticPageView& view, PageElement& ddd, int pageId);
void selectMeasurementTable(const StatisticPageView& view, std::string& text, int pageId);
// The table kind of a measurement page id; -1 for any other id.
int measurementKind(int pageId);
// Appends the tables of one kind.
void writeMeasurementTable(const StatisticPageView& view, int kind, std::string& text);

}  // namespace reports
