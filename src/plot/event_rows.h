#pragma once
// Rows of gap epochs and of epochs the user excluded, gathered while the
// time-series areas of one redraw are drawn, for the ticks under their epoch
// axis. Each row is held once however often the areas are drawn.

#include <vector>

#include "plot/plot_records.h"

namespace plot {

class EventRows {
public:
    const std::vector<u32>& gapRows() const { return gapRows_; }
    const std::vector<u32>& excludedRows() const { return excludedRows_; }
    void addGapRow(u32 row) { addRow(gapRows_, gapSeen_, row); }
    void addExcludedRow(u32 row) { addRow(excludedRows_, excludedSeen_, row); }

    // Empty lists, and the next time-series area gathers the gap rows again.
    void clear();

    // The first time-series area of a redraw gathers the gap rows and clears
    // this; the areas after it tick the rows it gathered.
    bool collectGap = true;

private:
    static void addRow(std::vector<u32>& rows, std::vector<bool>& seen, u32 row);
    std::vector<u32> gapRows_;
    std::vector<u32> excludedRows_;
    std::vector<bool> gapSeen_;
    std::vector<bool> excludedSeen_;
};

}  // namespace plot
