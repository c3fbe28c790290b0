// Qt's raster drawing returns with the AVX upper halves in use, which slows
// the SSE maths around it (platform/vector_state.h). Where our code takes over
// from Qt (the canvas after each drawing call, a call the worker posts to the
// user-interface thread) the state is clear.

#include <QCoreApplication>
#include <QEventLoop>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/qt_canvas.h"
#include "app/qt_dispatcher.h"
#include "support/vector_upper.h"

namespace app {
namespace {

using platform::Pen;
using platform::PenStyle;
using platform::Rect;

TEST(VectorStateBoundary, EveryCanvasCallThatDrawsThroughQtReturnsClear) {
    if (!testsupport::canSeeUpperVectorState()) GTEST_SKIP() << "the CPU does not report the AVX state in use";
    ImageCanvas ic(200, 120);
    QtCanvas& c = ic.canvas();
    c.selectPen(Pen{PenStyle::Solid, 1, {255, 0, 0}});
    c.selectBrush(platform::Brush{false, {0, 0, 255}});
    const struct {
        std::string name;
        std::function<void()> call;
    } calls[] = {
        {"lines", [&] {
             c.moveTo(0, 0);
             c.lineTo(150, 90);
             c.lineTo(10, 100);
             c.flush();
         }},
        {"rectangle", [&] { c.rectangle(Rect{5, 5, 60, 40}); }},
        {"ellipse", [&] { c.ellipse(Rect{10, 10, 110, 110}); }},
        {"fillRect", [&] { c.fillRect(Rect{20, 20, 80, 60}); }},
        {"textOut", [&] { c.textOut(10, 10, "GPS L1C 45.2 dB-Hz"); }},
        {"textExtent", [&] { (void)c.textExtent("Elevation [deg]"); }},
        {"setClip", [&] { c.setClip(Rect{0, 0, 100, 100}); }},
        {"clear", [&] { ic.clear(Qt::white); }},
    };
    for (const auto& [name, call] : calls) {
        testsupport::setUpperVectorState();  // as Qt's own drawing leaves it
        call();
        EXPECT_FALSE(testsupport::upperVectorStateInUse()) << name;
    }
}

TEST(VectorStateBoundary, PostedCallStartsClear) {
    if (!testsupport::canSeeUpperVectorState()) GTEST_SKIP() << "the CPU does not report the AVX state in use";
    QtDispatcher dispatcher;
    bool ran = false;
    bool inUse = true;
    dispatcher.post([&] {
        inUse = testsupport::upperVectorStateInUse();
        ran = true;
    });
    testsupport::setUpperVectorState();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(inUse);
}

}  // namespace
}  // namespace app
