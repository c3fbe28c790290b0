// The window stays free while a project loads: from UPLOAD to OK every heavy
// step of the load (the input file, the navigation file, the epoch index,
// the orbits) runs on another thread than the user-interface thread, in
// that order, and every call the worker posts returns without reading a file
// or reckoning an orbit; the view's preparation, which draws, runs on the
// user-interface thread once the orbits are done. Each step is recorded
// where it runs. How long the window waits between two ticks is a figure of
// bench/responsiveness, not of this test. The observation file is two hours
// of 1 Hz data written by the data folder's make-rinex3-obs tool.

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/image_view_host.h"
#include "app/progress_dialog.h"
#include "app/qt_dispatcher.h"
#include "app/shell/view_controller.h"
#include "platform/load_steps.h"
#include "platform/message_sink.h"
#include "support/test_data.h"

namespace {

using platform::LoadStep;

constexpr double kHours = 2;

// Marks the time in which a call the worker posted runs on the
// user-interface thread, and counts the calls posted and returned.
class MarkingDispatcher : public app::QtDispatcher {
public:
    void post(std::function<void()> call) override {
        posted.fetch_add(1);
        QtDispatcher::post([this, call = std::move(call)] {
            inCall.store(true);
            call();
            inCall.store(false);
            ++returned;
        });
    }
    std::atomic<bool> inCall{false};
    std::atomic<int> posted{0};
    int returned = 0;  // user-interface thread only
};

// Each step as it begins and ends, on the thread that runs it.
class StepRecorder : public platform::LoadStepListener {
public:
    struct Record {
        LoadStep step;
        bool begins;
        std::thread::id thread;
        bool inPostedCall;
    };
    explicit StepRecorder(const MarkingDispatcher& dispatcher) : dispatcher_(dispatcher) {}
    void stepBegins(LoadStep step) override { add(step, true); }
    void stepEnds(LoadStep step) override { add(step, false); }
    std::vector<Record> records() const {
        const std::lock_guard lock(mutex_);
        return records_;
    }

private:
    void add(LoadStep step, bool begins) {
        const bool inCall = std::this_thread::get_id() == ui_ && dispatcher_.inCall.load();
        const std::lock_guard lock(mutex_);
        records_.push_back({step, begins, std::this_thread::get_id(), inCall});
    }
    const MarkingDispatcher& dispatcher_;
    const std::thread::id ui_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};

// New Project fills the row and presses UPLOAD; the progress dialog is the
// program's, closed with OK once the worker has ended.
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
        return form.onUpload();
    }
    void runProgress(shell::ProgressLog& log) override {
        app::ProgressDialog dialog(log);
        QTimer ok;
        QObject::connect(&ok, &QTimer::timeout, [&] {
            if (!controller->workerRunning()) dialog.accept();
        });
        ok.start(5);
        dialog.exec();
    }

    shell::ViewController* controller = nullptr;
    std::string observations, navigation;
};

// Index of the record of `step` beginning (or ending) for the n-th time; -1 for none.
long find(const std::vector<StepRecorder::Record>& records, LoadStep step, bool begins, int n = 0) {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].step == step && records[i].begins == begins && n-- == 0) return static_cast<long>(i);
    return -1;
}

long lastEnd(const std::vector<StepRecorder::Record>& records, LoadStep step) {
    long last = -1;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].step == step && !records[i].begins) last = static_cast<long>(i);
    return last;
}

TEST(Responsiveness, HeavyStepsRunOffTheWindowThreadAndPostedCallsStayLight) {
    const auto data = testsupport::dataDir();
    const auto navigation = testsupport::dataFile("rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx");
    if (!data || !navigation) GTEST_SKIP() << "test data not found";
    const auto tool = data->parent_path() / "tools" / "make-rinex3-obs";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "make-rinex3-obs not found";
    testsupport::TempDir dir;
    const auto observations = dir.path() / "day.rnx";
    const std::string command = "python3 '" + tool.string() + "' '" + observations.string() + "' --hours " +
                                std::to_string(kHours) + " --rate 1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scopedSink(sink);
    model::Workspace workspace;
    app::ImageViewHost view;
    MarkingDispatcher dispatcher;
    StepRecorder recorder(dispatcher);
    platform::ScopedLoadStepListener listening(recorder);
    LoadingHost host;
    host.observations = observations.string();
    host.navigation = navigation->string();
    shell::ViewController controller(workspace, view, host, dispatcher);
    host.controller = &controller;
    controller.beginPaint();
    controller.onNewProject();

    ASSERT_TRUE(controller.engine().ready) << controller.progressLog().logText();
    EXPECT_EQ(workspace.epochIndex.rows().size(), static_cast<std::size_t>(kHours * 3600 + 0.5));
    EXPECT_TRUE(controller.engine().dataTypePresent(model::DataType::kOrbitsReckoned));
    EXPECT_TRUE(sink.messages().empty());
    // Every call the worker posted has run and returned before OK.
    EXPECT_GT(dispatcher.returned, 0);
    EXPECT_EQ(dispatcher.returned, dispatcher.posted.load());

    const std::vector<StepRecorder::Record> records = recorder.records();
    const std::thread::id ui = std::this_thread::get_id();
    for (const StepRecorder::Record& r : records) {
        SCOPED_TRACE(static_cast<int>(r.step));
        if (r.step == LoadStep::kPreparation) {
            EXPECT_EQ(r.thread, ui);
            EXPECT_TRUE(r.inPostedCall);
        } else {
            EXPECT_NE(r.thread, ui);
            EXPECT_FALSE(r.inPostedCall);
        }
    }
    // Each step once, begun and ended on one thread; each after the one it needs.
    for (const LoadStep step : {LoadStep::kInputFile, LoadStep::kNavigationFile, LoadStep::kEpochIndex,
                                LoadStep::kOrbits, LoadStep::kPreparation}) {
        SCOPED_TRACE(static_cast<int>(step));
        const long begin = find(records, step, true), end = find(records, step, false);
        ASSERT_GE(begin, 0);
        ASSERT_GT(end, begin);
        EXPECT_EQ(records[static_cast<std::size_t>(begin)].thread, records[static_cast<std::size_t>(end)].thread);
        EXPECT_EQ(find(records, step, true, 1), -1);
    }
    const long index = find(records, LoadStep::kEpochIndex, true);
    EXPECT_LT(lastEnd(records, LoadStep::kInputFile), index);
    EXPECT_LT(lastEnd(records, LoadStep::kNavigationFile), index);
    EXPECT_LT(lastEnd(records, LoadStep::kEpochIndex), find(records, LoadStep::kOrbits, true));
    EXPECT_LT(lastEnd(records, LoadStep::kOrbits), find(records, LoadStep::kPreparation, true));
}

}  // namespace
