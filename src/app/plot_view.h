#pragma once
// The program's view: a thin widget over the headless view
// controller. It paints the back buffer, the statistics box and the overlay,
// re-makes the back buffer when resized, hands its mouse and key events to
// the controller, runs the controller's timers and dialogs, and carries the
// loading worker's calls to the user-interface thread.

#include <QTimer>
#include <QWidget>

#include <array>
#include <map>
#include <memory>

#include "app/desktop_opener.h"
#include "app/image_view_host.h"
#include "app/plot_picture_saver.h"
#include "app/qt_dispatcher.h"
#include "app/shell/view_controller.h"

namespace app {

class ChannelSelectionDialog;
class SubZeroDialog;
class WebPageHost;

class PlotView : public QWidget, private shell::ViewControllerHost {
public:
    // The workspace must outlive the view.
    explicit PlotView(model::Workspace& workspace, QWidget* parent = nullptr);
    ~PlotView() override;

    shell::ViewController& controller() { return *controller_; }
    // The panes' receiver, the main frame (null: none).
    void setFrame(plot::PaneMessages* frame) { controller_->setPanes(frame); }
    // What the panes and dialogs call on the view.
    shell::ViewMessages& messages() { return *controller_; }
    ImageViewHost& imageHost() { return imageHost_; }
    QtDispatcher& dispatcher() { return dispatcher_; }
    // The modeless dialogs, created hidden with the view.
    ChannelSelectionDialog& channelSelectionDialog() { return *channelDialog_; }
    SubZeroDialog& subZeroDialog() { return *subZeroDialog_; }
    // The window of an HTML dialog by its template id; null until made.
    WebPageHost* htmlWindow(int templateId) const;

protected:
    // Every event reaches the controller with the vector unit clear (Qt's
    // drawing leaves it set; see platform/vector_state.h).
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The mouse and the arrow keys go to the controller's handlers; what
    // they draw over the picture shows at the update that follows.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // shell::ViewControllerHost
    void setCaption(std::string_view caption) override;
    void setCursor(shell::ViewCursor cursor) override;
    void startTimer(int id, int milliseconds) override;
    void killTimer(int id) override;
    platform::Size clientSize() override;
    bool runNewProject(shell::NewProjectForm& form) override;
    void runProgress(shell::ProgressLog& log) override;
    bool runPositionsFilter(shell::PositionsFilterFields& fields) override;
    bool runSatellitesFilter(shell::SatellitesFilterFields& fields) override;
    bool runEpochRange(shell::EpochRangeFields& fields) override;
    bool runDataExport(shell::DataExportFields& fields) override;
    bool runReferenceCoords(shell::ReferenceCoordsForm& dialog) override;
    void showChannelSelection(shell::ChannelSelectionFields& fields) override;
    void hideChannelSelection() override;
    void showSubZero(shell::SubZeroFields& fields) override;
    shell::HtmlPage* makeHtmlWindow(const shell::HtmlDialogTemplate& dialog) override;
    platform::FileOpener* fileOpener() override { return &opener_; }
    shell::PlotPictureHost* plotPicture() override { return &picture_; }

    ImageViewHost imageHost_;
    QtDispatcher dispatcher_;
    DesktopFileOpener opener_;
    QtPlotPicture picture_{imageHost_, this};
    std::array<QTimer, 4> timers_;             // by view timer id
    std::map<int, WebPageHost*> htmlWindows_;  // children of the view, by template id
    std::unique_ptr<shell::ViewController> controller_;
    // Windows owned by the view, deleted before the controller.
    ChannelSelectionDialog* channelDialog_ = nullptr;
    SubZeroDialog* subZeroDialog_ = nullptr;
};

// The zoom cursors' pictures (in and out).
QCursor zoomCursor(bool zoomIn);

}  // namespace app
