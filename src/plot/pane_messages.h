#pragma once
// What the view tells the Data Tree and SAT Tree panes; the main frame
// passes each call on to its pane. The preparation after loading is the
// main sender. User-interface thread only.

#include "plot/plot_records.h"

namespace plot {

struct DataTreeFill;

class PaneMessages {
public:
    virtual ~PaneMessages() = default;
    // A new project starts (WM_DATA_TREE_RESET).
    virtual void resetDataTree() = 0;
    // The data-type tree of the prepared project (WM_DATA_TREE_FILL).
    virtual void fillDataTree(const DataTreeFill& fill) = 0;
    // The Data Tree emptied (WM_DATA_TREE_FILL without a tree).
    virtual void clearDataTree() = 0;
    // The SAT Tree rebuilt from the channels around the engine's new global
    // selection (WM_SAT_TREE_REBUILD).
    virtual void rebuildSatTree(const SatSigSelection& selection) = 0;
    // The active plot area is now `area`, 0-3 (WM_ACTIVE_PLOT).
    virtual void activePlotChanged(u8 area) = 0;
};

}  // namespace plot
