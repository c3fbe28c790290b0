// The view widget offscreen: its picture is the back buffer, and a project
// loads on a real worker thread through blocking queued calls while the
// user presses OK early, asks for New Project or closes the view.

#include "app/plot_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/new_project_dialog.h"
#include "app/progress_dialog.h"
#include "platform/load_steps.h"
#include "platform/message_sink.h"
#include "support/test_data.h"
#include "view_project_util.h"

namespace app {
namespace {

// Runs the event loop until `done` holds or the time is up; true when it holds.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A real day of 30 s epochs repeated over `days` days: a file large enough
// that reading it takes a noticeable time.
std::filesystem::path writeLargeRinex(const testsupport::TempDir& dir, const std::filesystem::path& day, int days) {
    const std::string text = testsupport::readAll(day);
    const std::string endOfHeader = "END OF HEADER";
    std::size_t bodyAt = text.find(endOfHeader);
    bodyAt = text.find('\n', bodyAt) + 1;
    const std::string body = text.substr(bodyAt);
    const auto path = dir.path() / "large.15o";
    std::ofstream out(path, std::ios::binary);
    out << text.substr(0, bodyAt);
    for (int d = 0; d < days; ++d) {
        std::size_t at = 0;
        while (at < body.size()) {
            std::size_t end = body.find('\n', at);
            if (end == std::string::npos) end = body.size() - 1;
            std::string line = body.substr(at, end + 1 - at);
            // An epoch line: its day of month moves on by d.
            if (line.size() > 32 && line[3] == ' ' && line[18] == '.' && line[28] >= '0' && line[28] <= '9') {
                char dayText[3];
                std::snprintf(dayText, sizeof dayText, "%2d", std::stoi(line.substr(7, 2)) + d);
                line.replace(7, 2, dayText);
            }
            out << line;
            at = end + 1;
        }
    }
    return path;
}

constexpr int kDays = 8;
constexpr std::size_t kRowsPerDay = 2880;

struct LoadingView : ::testing::Test {
    void SetUp() override {
        const auto day = testsupport::dataFile("rinex-obs/york0440.15o");
        if (!day) GTEST_SKIP() << "test data not found: rinex-obs/york0440.15o";
        large = writeLargeRinex(dir, *day, kDays);
        view = std::make_unique<PlotView>(ws);
        view->resize(400, 300);
        view->show();
    }
    void TearDown() override { view.reset(); }

    testsupport::TempDir dir;
    std::filesystem::path large;
    model::Workspace ws;
    std::unique_ptr<PlotView> view;
};

// OK pressed while the worker still reads: the project still reaches the view.
TEST_F(LoadingView, OkPressedEarlyStillPrepares) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    shell::ViewController& c = view->controller();
    bool wasRunning = false;
    apptest::scriptDialogs({large.string(), large.string()}, [&](ProgressDialog& progress) {
        wasRunning = c.workerRunning();
        progress.accept();
    });
    c.onNewProject();
    EXPECT_TRUE(wasRunning);
    // New Project while the worker loads changes nothing and asks nothing.
    if (c.workerRunning()) {
        const std::string path(ws.job.inputs[0].pathText());
        c.onNewProject();
        EXPECT_TRUE(sink.messages().empty());
        EXPECT_EQ(ws.job.inputCount, 2);
        EXPECT_EQ(ws.job.inputs[0].pathText(), path);
        EXPECT_TRUE(c.workerRunning());
    }
    ASSERT_TRUE(runUntil([&] { return c.engine().ready != 0; }, 60000))
        << "running " << c.workerRunning() << " epochs " << ws.channels[0].epochs.size() << "/"
        << ws.channels[1].epochs.size() << " progress " << ws.channels[0].progressPercent.load() << " rows "
        << ws.epochIndex.rows().size();
    EXPECT_TRUE(runUntil([&] { return !c.workerRunning(); }, 60000));
    EXPECT_EQ(ws.epochIndex.rows().size(), kDays * kRowsPerDay);
    EXPECT_EQ(ws.channels[1].epochs.size(), kDays * kRowsPerDay);
}

// Holds each input's reading at its start until a close has cleared the
// channels' keep-going flags (seen once: a stopped task resets its channel),
// then records how many epochs the reading left when it ended.
class ReadingGate : public platform::LoadStepListener {
public:
    explicit ReadingGate(model::Workspace& ws) : ws_(ws) {}
    void stepBegins(platform::LoadStep step) override {
        if (step != platform::LoadStep::kInputFile) return;
        ++readings;
        // Bounded only so that a close that never stops the reading fails instead of hanging.
        for (int i = 0; i < 120'000 && !stopSeen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stepEnds(platform::LoadStep step) override {
        if (step != platform::LoadStep::kInputFile) return;
        std::size_t epochs = 0;
        for (const model::ChannelRecord& c : ws_.channels) epochs += c.epochs.size();
        std::size_t seen = mostEpochs.load();
        while (epochs > seen && !mostEpochs.compare_exchange_weak(seen, epochs)) {}
    }
    std::atomic<int> readings{0};
    std::atomic<std::size_t> mostEpochs{0};  // in all channels when a reading ended

private:
    bool stopSeen() {
        if (stopped_.load()) return true;
        for (const model::ChannelRecord& c : ws_.channels)
            if (c.keepGoing.load() != 0) return false;
        stopped_.store(true);
        return true;
    }
    model::Workspace& ws_;
    std::atomic<bool> stopped_{false};
};

// Closing the view while the worker is in its reading step ends the worker
// without completion: the readers stop at their next look at the keep-going
// flag, not at the end of their files, and the close returns with the
// worker joined.
TEST_F(LoadingView, ClosingWhileLoadingEndsTheWorker) {
    ReadingGate gate(ws);
    platform::ScopedLoadStepListener listening(gate);
    shell::ViewController& c = view->controller();
    apptest::scriptDialogs({large.string(), large.string()}, [&](ProgressDialog& progress) { progress.accept(); });
    c.onNewProject();
    ASSERT_TRUE(c.workerRunning());
    // The worker is in its reading step once a reading has begun.
    ASSERT_TRUE(runUntil([&] { return gate.readings.load() > 0; }, 60000));
    c.close();
    EXPECT_FALSE(c.workerRunning());
    EXPECT_EQ(c.engine().ready, 0);
    EXPECT_LT(gate.mostEpochs.load(), kDays * kRowsPerDay);
    for (const model::ChannelRecord& channel : ws.channels) EXPECT_TRUE(channel.epochs.empty());
    EXPECT_TRUE(ws.epochIndex.rows().empty());
    view.reset();
}

// What the window shows is the back buffer, also after it has grown.
TEST(SkarvelinView, GrabIsTheBackBuffer) {
    model::Workspace ws;
    PlotView view(ws);
    view.resize(320, 200);
    view.show();
    for (const QSize size : {QSize(320, 200), QSize(520, 360)}) {
        view.resize(size);
        QApplication::processEvents();
        view.repaint();  // the first paint makes the buffer
        platform::Canvas* back = view.imageHost().backBuffer();
        ASSERT_NE(back, nullptr);
        back->selectBrush({false, {200, 30, 40}});
        back->fillRect({10, 10, size.width() - 10, size.height() - 10});
        view.imageHost().repaintNow();
        const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage buffer = view.imageHost().backImage()->convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(buffer.size(), size);
        EXPECT_EQ(shown, buffer);
    }
}

}  // namespace
}  // namespace app
