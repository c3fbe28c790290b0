#pragma once
// The mouse and the keys over the plot areas: a click places the cursor on
// the nearest epoch, zooms, or starts a rubber band; a drag draws the band;
// the release zooms to it or hands it to the SUB-ZERO tool; a right click
// leaves the zoom modes; the step keys move the cursor to the next row with
// a drawn point. It owns what these leave between events (click mode, band,
// cursor row, picked points).
// User-interface thread only.

#include <array>

#include "app/shell/pointer_input.h"
#include "app/shell/view_dialog_fields.h"
#include "app/shell/view_messages.h"
#include "model/workspace.h"
#include "platform/view_host.h"
#include "plot/plot_engine.h"
#include "plot/plot_records.h"

namespace shell {

// What the events leave between them.
struct InteractionState {
    plot::MouseMode mouseMode = plot::MouseMode::kPointer;
    bool areaZoomArmed = false;
    plot::EpochSelection band{};                                    // the area zoom's rubber band
    i32 cursorRow = -1;                                             // epoch row under the cursor line, -1 none
    std::array<i32, plot::kMaxAreas> pickedPoints{-1, -1, -1, -1};  // registry entry per area, -1 none
    bool subZeroArmed = false;                                      // the SUB-ZERO tool waits for the user's band

    // A new project: everything but the click mode, which outlives it.
    void resetForNewProject() {
        const plot::MouseMode mode = mouseMode;
        *this = {};
        mouseMode = mode;
    }
};

// What the interaction tells the view around it.
class InteractionHost {
public:
    // The click mode changed: the pointer's shape follows it.
    virtual void mouseModeChanged() = 0;
    // A SUB-ZERO band ended: the tool is shown and the range goes to it.
    virtual void subZeroBand(const SubZeroRange& range) = 0;

protected:
    ~InteractionHost() = default;
};

class PlotInteraction {
public:
    // The SUB-ZERO tool's fields hold its band; all must outlive this.
    PlotInteraction(plot::PlotEngine& engine, model::Workspace& workspace, platform::ViewHost& view,
                    SubZeroFields& subZero, InteractionHost& host);
    PlotInteraction(const PlotInteraction&) = delete;
    PlotInteraction& operator=(const PlotInteraction&) = delete;

    // Each answers true when the event goes on to the window's own handling.
    bool press(const PointerEvent& event);
    bool move(const PointerEvent& event);
    bool release(const PointerEvent& event);
    bool keyDown(StepKey key);

    // Back to the pointer mode (the cursor shape follows), and the area zoom
    // disarmed with its band dropped.
    void resetMouseMode();
    void cancelAreaZoom();

    InteractionState& state() { return state_; }
    const InteractionState& state() const { return state_; }

private:
    bool mayDraw() const { return engine_.ready; }
    i32 rowCount() const { return static_cast<i32>(workspace_.epochIndex.rows().size()); }
    i32 frameWidth() const { return engine_.areas[0].plotWidth; }
    bool leftDown(platform::Point point);
    bool leftUp(platform::Point point);
    plot::EpochSelection* draggedBand();
    bool startBand(plot::EpochSelection& band, int x);
    void zoomClick(int x);
    void applyZoom(i32 first, i32 last);
    bool placeCursor(int x);
    void drawBands(const plot::EpochSelection& band, int x, bool subZero);
    bool releaseBand(plot::EpochSelection& band, int x);
    void stepCursor(StepKey key, i32 first, i32 end);
    void drawCursorAtRow(i32 first, i32 row);

    plot::PlotEngine& engine_;
    model::Workspace& workspace_;
    platform::ViewHost& view_;
    SubZeroFields& subZero_;
    InteractionHost& host_;
    InteractionState state_;
};

}  // namespace shell
