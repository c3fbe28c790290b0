#include "app/plot_view.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "app/data_export_window.h"
#include "app/filter_dialogs.h"
#include "app/new_project_dialog.h"
#include "app/progress_dialog.h"
#include "app/qt_canvas.h"
#include "app/reference_dialogs.h"
#include "app/view_dialogs.h"
#include "app/web_page_host.h"
#include "platform/vector_state.h"

namespace app {

PlotView::PlotView(model::Workspace& workspace, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);  // a click gives the arrows to the view
    imageHost_.onRepaint = [this] { repaint(); };
    for (std::size_t id = 0; id < timers_.size(); ++id) {
        timers_[id].setSingleShot(true);
        QObject::connect(&timers_[id], &QTimer::timeout, this,
                         [this, id] { controller_->onTimer(static_cast<int>(id)); });
    }
    shell::ViewControllerHost& host = *this;
    controller_ = std::make_unique<shell::ViewController>(workspace, imageHost_, host, dispatcher_);
    channelDialog_ = new ChannelSelectionDialog(controller_->channelSelection(), *controller_, this);
    subZeroDialog_ = new SubZeroDialog(*controller_, this);
}

PlotView::~PlotView() {
    for (QTimer& t : timers_) t.stop();
    controller_->close();
    // The dialogs refer to the controller, which goes before the widget's children.
    delete channelDialog_;
    delete subZeroDialog_;
}

bool PlotView::event(QEvent* event) {
    platform::clearUpperVectorState();
    return QWidget::event(event);
}

void PlotView::paintEvent(QPaintEvent*) {
    if (!controller_->beginPaint()) return;
    const QImage* back = imageHost_.backImage();
    if (back == nullptr) return;
    QPainter painter(this);
    const plot::PlotEngine& engine = controller_->engine();
    painter.drawImage(QPoint(0, 0), *back, QRect(0, 0, engine.plotWidth, engine.plotHeight));
    {
        QtCanvas window(painter);
        controller_->paintOver(window);
        window.flush();
    }
    if (const QImage* overlay = imageHost_.overlayImage()) painter.drawImage(QPoint(0, 0), *overlay);
}

void PlotView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    controller_->onSize(width(), height());
}

void PlotView::closeEvent(QCloseEvent* event) {
    controller_->close();
    QWidget::closeEvent(event);
}

namespace {

shell::PointerButton buttonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::NoButton: return shell::PointerButton::kNone;
        case Qt::LeftButton: return shell::PointerButton::kLeft;
        case Qt::RightButton: return shell::PointerButton::kRight;
        default: return shell::PointerButton::kOther;
    }
}

shell::PointerEvent pointerEventOf(const QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    return {{p.x(), p.y()}, buttonOf(event->button()), (event->buttons() & Qt::LeftButton) != 0};
}

// The arrows step the cursor; every other key redraws it where it stands.
shell::StepKey stepKeyOf(int key) {
    switch (key) {
        case Qt::Key_Left: return shell::StepKey::kLeft;
        case Qt::Key_Right: return shell::StepKey::kRight;
        default: return shell::StepKey::kNone;
    }
}

}  // namespace

// The press grabs the pointer (Qt's implicit grab), so the moves and the
// release of a drag come here also from outside the view.
void PlotView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (controller_->interaction().press(pointerEventOf(event))) QWidget::mousePressEvent(event);
    update();
}

void PlotView::mouseMoveEvent(QMouseEvent* event) {
    if (controller_->interaction().move(pointerEventOf(event))) QWidget::mouseMoveEvent(event);
    update();
}

void PlotView::mouseReleaseEvent(QMouseEvent* event) {
    if (controller_->interaction().release(pointerEventOf(event))) QWidget::mouseReleaseEvent(event);
    update();
}

void PlotView::keyPressEvent(QKeyEvent* event) {
    if (controller_->interaction().keyDown(stepKeyOf(event->key()))) QWidget::keyPressEvent(event);
    update();
}

void PlotView::setCaption(std::string_view caption) {
    window()->setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

QCursor zoomCursor(bool zoomIn) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(2, 2, 18, 18));
    p.drawLine(18, 18, 29, 29);
    p.drawLine(7, 11, 15, 11);
    if (zoomIn) p.drawLine(11, 7, 11, 15);
    p.end();
    return QCursor(pixmap, 11, 11);
}

void PlotView::setCursor(shell::ViewCursor cursor) {
    switch (cursor) {
        case shell::ViewCursor::Arrow: QWidget::setCursor(Qt::ArrowCursor); break;
        case shell::ViewCursor::ZoomIn: QWidget::setCursor(zoomCursor(true)); break;
        case shell::ViewCursor::ZoomOut: QWidget::setCursor(zoomCursor(false)); break;
    }
}

void PlotView::startTimer(int id, int milliseconds) {
    if (id < 0 || static_cast<std::size_t>(id) >= timers_.size()) return;
    timers_[static_cast<std::size_t>(id)].start(milliseconds);
}

void PlotView::killTimer(int id) {
    if (id < 0 || static_cast<std::size_t>(id) >= timers_.size()) return;
    timers_[static_cast<std::size_t>(id)].stop();
}

platform::Size PlotView::clientSize() { return {width(), height()}; }

// A hidden window with the template's caption, size and boxes; windows that
// are neither resizable nor maximisable keep their size.
shell::HtmlPage* PlotView::makeHtmlWindow(const shell::HtmlDialogTemplate& dialog) {
    const platform::Size size = shell::dialogPixels(dialog.widthDu, dialog.heightDu);
    auto* window = new WebPageHost(this, QSize(size.width, size.height));
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (dialog.minMaxBoxes) flags |= Qt::WindowMinMaxButtonsHint;
    window->setWindowFlags(flags);
    if (!dialog.resizable && !dialog.minMaxBoxes) window->setFixedSize(size.width, size.height);
    htmlWindows_.emplace(dialog.id, window);  // pages sharing a template: the first
    return window;
}

WebPageHost* PlotView::htmlWindow(int templateId) const {
    const auto it = htmlWindows_.find(templateId);
    return it == htmlWindows_.end() ? nullptr : it->second;
}

bool PlotView::runNewProject(shell::NewProjectForm& form) {
    NewProjectDialog dialog(form, this);
    return dialog.exec() == QDialog::Accepted;
}

void PlotView::runProgress(shell::ProgressLog& log) {
    ProgressDialog dialog(log, this);
    dialog.exec();
}

bool PlotView::runPositionsFilter(shell::PositionsFilterFields& fields) {
    PositionsFilterDialog dialog(fields, this);
    return dialog.exec() == QDialog::Accepted;
}

bool PlotView::runSatellitesFilter(shell::SatellitesFilterFields& fields) {
    SatellitesFilterDialog dialog(fields, this);
    return dialog.exec() == QDialog::Accepted;
}

bool PlotView::runEpochRange(shell::EpochRangeFields& fields) {
    EpochRangeDialog dialog(fields, this);
    return dialog.exec() == QDialog::Accepted;
}

bool PlotView::runDataExport(shell::DataExportFields& fields) {
    DataExportDialog dialog(fields, this);
    return dialog.exec() == QDialog::Accepted;
}

bool PlotView::runReferenceCoords(shell::ReferenceCoordsForm& fields) {
    ReferenceCoordsDialog dialog(fields, this);
    return dialog.exec() == QDialog::Accepted;
}

void PlotView::showChannelSelection(shell::ChannelSelectionFields&) { channelDialog_->showFields(); }

void PlotView::hideChannelSelection() { channelDialog_->hide(); }

void PlotView::showSubZero(shell::SubZeroFields&) {
    subZeroDialog_->showNormal();
    subZeroDialog_->raise();
    subZeroDialog_->activateWindow();
}

}  // namespace app
