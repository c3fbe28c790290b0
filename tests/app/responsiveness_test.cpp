// The window stays responsive while a project loads: from UPLOAD to OK a
// 10 ms timer on the user-interface thread never waits more than 100 ms
// between ticks, though the worker reads a day of 1 Hz data, the navigation
// file and the orbits of every epoch. The observation file is written by the
// data folder's make-rinex3-obs tool: a whole day, or 2 hours in a sanitizer
// build, whose slowness is no measure of the window's; the environment
// variable SKARVELIN_RESPONSIVENESS_HOURS asks for another length.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/image_view_host.h"
#include "app/progress_dialog.h"
#include "app/qt_dispatcher.h"
#include "app/shell/view_controller.h"
#include "platform/message_sink.h"
#include "support/test_data.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr double kDefaultHours = 2;
#else
constexpr double kDefaultHours = 24;
#endif

// New Project fills the rows and presses UPLOAD; the progress dialog is the
// program's, closed with OK once the project is handed over and prepared.
class LoadingHost : public shell::ViewControllerHost {
public:
    void setCaption(std::string_view) override {}
    void setCursor(shell::ViewCursor) override {}
    void startTimer(int, int) override {}
    void killTimer(int) override {}
    platform::Size clientSize() override { return {1600, 1000}; }
    bool runNewProject(shell::NewProjectForm& form) override {
        form.onInitDialog();
        form.row(0).path = observations;
        const std::vector<std::string> files{navigation};
        form.onNavigationFilesChosen(files);
        const bool ok = form.onUpload();
        if (onUpload) onUpload();
        return ok;
    }
    void runProgress(shell::ProgressLog& log) override {
        app::ProgressDialog dialog(log);
        QTimer ok;
        QObject::connect(&ok, &QTimer::timeout, [&] {
            if (!controller->workerRunning()) dialog.accept();
        });
        ok.start(5);
        dialog.exec();
        if (onOk) onOk();
        pressedOk = true;
    }

    shell::ViewController* controller = nullptr;
    std::string observations, navigation;
    std::function<void()> onUpload, onOk;
    bool pressedOk = false;
};

TEST(Responsiveness, TheWindowTicksWhileADayLoads) {
    const auto data = testsupport::dataDir();
    const auto navigation = testsupport::dataFile("rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx");
    if (!data || !navigation) GTEST_SKIP() << "test data not found";
    const auto tool = data->parent_path() / "tools" / "make-rinex3-obs";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "make-rinex3-obs not found";
    const char* hoursText = std::getenv("SKARVELIN_RESPONSIVENESS_HOURS");
    const double hours = hoursText ? std::atof(hoursText) : kDefaultHours;
    testsupport::TempDir dir;
    const auto observations = dir.path() / "day.rnx";
    const std::string command = "python3 '" + tool.string() + "' '" + observations.string() + "' --hours " +
                                std::to_string(hours) + " --rate 1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scopedSink(sink);
    model::Workspace workspace;
    app::ImageViewHost view;
    app::QtDispatcher dispatcher;
    LoadingHost host;
    host.observations = observations.string();
    host.navigation = navigation->string();
    shell::ViewController controller(workspace, view, host, dispatcher);
    host.controller = &controller;
    controller.beginPaint();

    // From UPLOAD (a tick of its own) to OK.
    QElapsedTimer clock;
    bool uploaded = false;
    qint64 lastTick = -1, longestGap = 0;
    const auto tick = [&] {
        const qint64 now = clock.elapsed();
        if (uploaded && !host.pressedOk && lastTick >= 0) longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    };
    host.onUpload = [&] {
        uploaded = true;
        lastTick = clock.elapsed();
    };
    host.onOk = tick;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, tick);
    clock.start();
    ticker.start(10);
    controller.onNewProject();
    ticker.stop();

    ASSERT_TRUE(controller.engine().ready) << controller.progressLog().logText();
    EXPECT_EQ(workspace.epochIndex.rows().size(), static_cast<std::size_t>(hours * 3600 + 0.5));
    EXPECT_TRUE(controller.engine().dataTypePresent(model::DataType::kOrbitsReckoned));
    EXPECT_TRUE(sink.messages().empty());
    std::printf("%.1f h at 1 Hz: longest wait of the 10 ms timer from UPLOAD to OK %lld ms\n", hours,
                static_cast<long long>(longestGap));
    EXPECT_LE(longestGap, 100);
}

}  // namespace
