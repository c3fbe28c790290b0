// The view widget offscreen at 1200 x 800 with the York pair: mouse and
// key events sent to the widget reach the controller's handlers, a few
// pixels of grabs are checked and the pictures are written to be looked at.
// The handlers' cases are the headless tests'.

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "app/plot_view.h"
#include "app/shell/command_table.h"
#include "app_test_util.h"
#include "model/data_type_ids.h"
#include "platform/message_sink.h"
#include "plot/point_registry.h"
#include "support/test_data.h"
#include "view_project_util.h"

namespace app {
namespace {

constexpr QRgb kCursorRed = qRgb(255, 0, 0);
constexpr QRgb kBoxGrey = qRgb(127, 127, 127);
constexpr QRgb kBandGrey = qRgb(99, 99, 99);
constexpr QRgb kSubZeroBlue = qRgb(109, 207, 246);

struct CursorView : ::testing::Test {
    void SetUp() override {
        const auto obs = testsupport::dataFile("rinex-obs/york0440.15o");
        const auto crx = testsupport::dataFile("rinex-obs/york0440.15d");
        if (!obs || !crx) GTEST_SKIP() << "test data not found: rinex-obs/york0440.15o/.15d";
        view = std::make_unique<PlotView>(ws);
        view->resize(1200, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_NO_FATAL_FAILURE(apptest::openSnrOverPositionTypes(*view, {obs->string(), crx->string()}));
        // The dialogs have had the activation.
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    void TearDown() override { view.reset(); }

    plot::PlotEngine& engine() { return view->controller().engine(); }
    QImage grab() { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void save(const QImage& picture, const char* name) {
        QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
        const QString path = QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/" + name;
        EXPECT_TRUE(picture.save(path)) << name;
        std::printf("picture: %s\n", path.toStdString().c_str());
    }
    // A move with the left button held, as a drag sends it.
    void dragTo(int x, int y) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), view->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &move);
    }
    // Pixels of a colour in column x from y0 to y1.
    static int countInColumn(const QImage& image, int x, int y0, int y1, QRgb colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y) n += image.pixel(x, y) == colour ? 1 : 0;
        return n;
    }

    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scopedSink{sink};
    model::Workspace ws;
    std::unique_ptr<PlotView> view;
};

TEST_F(CursorView, ClickArrowsAndBands) {
    const plot::PlotPanel& snr = engine().areas[0];
    const plot::PlotPanel& types = engine().areas[1];
    const int row = 1500;
    const int x = snr.registry.entry(row).x;
    ASSERT_GT(x, 20);

    // A click: the focus, the red line through both areas, markers and boxes.
    view->clearFocus();
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x, snr.top + 100));
    EXPECT_TRUE(view->hasFocus());
    // A pixel holds a few epochs; of equally near points the lower area's.
    ASSERT_NEAR(view->controller().interaction().state().cursorRow, row, 3);
    QImage picture = grab();
    save(picture, "cursor_click.png");
    EXPECT_EQ(picture.pixel(x, 10), kCursorRed);
    EXPECT_EQ(picture.pixel(x, types.top + types.plotHeight - 5), kCursorRed);
    EXPECT_EQ(picture.pixel(types.plotWidth - 100, types.top + 2), kBoxGrey);  // the channel box's top edge

    // The right arrow: one epoch on.
    const int before = view->controller().interaction().state().cursorRow;
    QTest::keyClick(view.get(), Qt::Key_Right);
    ASSERT_EQ(view->controller().interaction().state().cursorRow, before + 1);
    const int next = plot::entryOfRow(snr.registry, engine().rangeFirstRow(), before + 1);
    ASSERT_GE(next, 0);
    picture = grab();
    save(picture, "cursor_arrow.png");
    EXPECT_EQ(picture.pixel(snr.registry.entry(next).x, 10), kCursorRed);

    // An area-zoom drag: the dotted dark-grey band in both areas.
    view->controller().runCommand(shell::CommandId::kAreaZoom);
    ASSERT_TRUE(view->controller().interaction().state().areaZoomArmed);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, snr.top + 100));
    dragTo(700, snr.top + 100);
    picture = grab();
    save(picture, "cursor_band.png");
    for (const plot::PlotPanel* area : {&snr, &types})
        EXPECT_GT(countInColumn(picture, 300, area->top + 10, area->top + area->plotHeight - 10, kBandGrey), 20);
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(700, snr.top + 100));
    EXPECT_EQ(engine().zoom.active, 1);
    EXPECT_GT(engine().zoom.firstRow, 0);
    EXPECT_LT(engine().zoom.lastRow, 2880);
    save(grab(), "cursor_zoomed.png");

    // A right click leaves the area zoom; a SUB-ZERO band is light blue.
    QTest::mouseClick(view.get(), Qt::RightButton, Qt::NoModifier, QPoint(500, 300));
    EXPECT_FALSE(view->controller().interaction().state().areaZoomArmed);
    view->controller().setSubZeroArmed(true);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, snr.top + 100));
    dragTo(600, snr.top + 100);
    picture = grab();
    save(picture, "cursor_subzero_band.png");
    EXPECT_GT(countInColumn(picture, 400, snr.top + 10, snr.top + snr.plotHeight - 10, kSubZeroBlue), 20);
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(600, snr.top + 100));
    EXPECT_FALSE(view->controller().subZeroArmed());
    ASSERT_EQ(view->controller().subZero().ranges.size(), 1u);
    save(grab(), "cursor_subzero_done.png");
}

// Short files: DUTH's three epochs (every row labelled under the axis) and
// the 2005 file, whose last epoch follows a break row. A click on the last
// epoch's point puts the red line there, and the read-out names that row.
TEST(CursorViewShortFiles, TheLastEpochTakesTheCursor) {
    struct Case {
        const char* file;
        const char* picture;
    };
    for (const Case& c : {Case{"rinex-obs/DUTH0630.22O", "cursor_last_epoch_duth.png"},
                          Case{"rinex-obs/07590920.05o", "cursor_last_epoch_2005.png"}}) {
        SCOPED_TRACE(c.file);
        const auto obs = testsupport::dataFile(c.file);
        if (!obs) GTEST_SKIP() << "test data not found: " << c.file;
        platform::RecordingMessageSink sink;
        platform::ScopedMessageSink scopedSink{sink};
        model::Workspace ws;
        PlotView view(ws);
        view.resize(1200, 800);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_NO_FATAL_FAILURE(apptest::openSnrOverPositionTypes(view, {obs->string()}));
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.controller().treeSelection({model::DataType::kCode});  // area 1: the codes of GPS L1
        const plot::PlotPanel& codes = view.controller().engine().areas[1];
        const int last = static_cast<int>(ws.epochIndex.rows().size()) - 1;
        const int x = codes.left + static_cast<int>(last * static_cast<double>(codes.plotWidth) / (last + 1) - 0.5);
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(x, codes.top + 50));
        EXPECT_EQ(view.controller().interaction().state().cursorRow, last);
        const QImage picture = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
        const QString path = QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/" + c.picture;
        EXPECT_TRUE(picture.save(path));
        std::printf("picture: %s\n", path.toStdString().c_str());
        EXPECT_EQ(picture.pixel(x, 10), kCursorRed);
        EXPECT_EQ(picture.pixel(x, codes.top + codes.plotHeight - 5), kCursorRed);
    }
}

}  // namespace
}  // namespace app
