// The loading worker handing real files to a headless view: the calls it
// posts, the log they feed, the index it builds, and a stop that never waits
// for the window.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/shell/loading_worker.h"
#include "decoders/input_loader.h"
#include "decoders/ubx/ubx_test_util.h"
#include "model/processing_status.h"
#include "support/message_recorders.h"
#include "support/rtcm_copies.h"
#include "support/test_data.h"
#include "view_test_util.h"

namespace {

using shelltest::HeadlessView;
using testsupport::Msg;

// The worker's calls as they reach a recording dialog and view, in order:
// the dialog's calls, then the view's completion.
struct WorkerCalls {
    testsupport::RecordingProgress progress;
    testsupport::RecordingViewMessages view;
    shell::LoadingRoutes routes() {
        return {[this](shell::ProgressCall call) { call(progress); }, [this](shell::ViewCall call) { call(view); }};
    }
};

std::vector<std::pair<Msg, int>> callsOf(const testsupport::MessageLog& log) {
    std::vector<std::pair<Msg, int>> out;
    for (const testsupport::Sent& s : log.sent) out.emplace_back(s.id, s.value);
    return out;
}

model::Workspace& jobOf(model::Workspace& ws, const std::vector<std::string>& paths) {
    model::resetProcessingJob(ws.job);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        model::setFixedTextTruncated(ws.job.inputs[i].path, paths[i]);
        ws.job.inputs[i].sourceType = model::SourceType::kAuto;
    }
    ws.job.inputCount = static_cast<model::u8>(paths.size());
    return ws;
}

// Days since 1970 of a civil date.
long daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Rows a time grid of a RINEX 2 file needs: (last epoch - first epoch) /
// interval + 1, read from the text itself.
long rinex2GridRows(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    double interval = 0;
    while (std::getline(in, line) && line.find("END OF HEADER") == std::string::npos)
        if (line.find("INTERVAL") != std::string::npos) interval = std::stod(line.substr(0, 10));
    double first = -1, last = -1;
    while (std::getline(in, line)) {
        int yy, mo, dd, hh, mi, flag, n;
        double ss;
        if (line.size() < 32 || line[0] != ' ' || line[3] != ' ' || line[28] < '0' || line[28] > '9') continue;
        if (std::sscanf(line.c_str(), "%d %d %d %d %d %lf %d %d", &yy, &mo, &dd, &hh, &mi, &ss, &flag, &n) != 8)
            continue;
        if (line.find('.') != 18) continue;  // an epoch line has its seconds' point here
        const double t = daysFromCivil(2000 + yy, mo, dd) * 86400.0 + hh * 3600 + mi * 60 + ss;
        if (first < 0) first = t;
        last = t;
    }
    if (interval <= 0 || first < 0) return -1;
    return static_cast<long>((last - first) / interval + 0.5) + 1;
}

std::string twoInputLog() {
    return "New Chan. ID = 0\r\nChan END\r\nNew Chan. ID = 1\r\nChan END\r\nAll Complete\r\n"
           "Channel Syncronization is started\r\nChannel SYNCRONIZATION is completed\r\nAll Complete\r\n";
}

TEST(LoadingWorker, TwinInputsLoadSynchroniseAndReachTheView) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    SKARVELIN_DATA_FILE(crx, "rinex-obs/york0440.15d");
    HeadlessView v;
    ASSERT_TRUE(v.load({obs.string(), crx.string()}));

    EXPECT_EQ(v.c().progressLog().logText(), twoInputLog());

    const auto& rows = v.workspace.epochIndex.rows();
    EXPECT_EQ(static_cast<long>(rows.size()), rinex2GridRows(obs));
    const auto& ch0 = v.workspace.channels[0].epochs;
    const auto& ch1 = v.workspace.channels[1].epochs;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int e0 = rows[r].epoch[0], e1 = rows[r].epoch[1];
        ASSERT_EQ(e0 < 0, e1 < 0) << "row " << r;
        if (e0 < 0) continue;
        const model::EpochRecord& a = ch0[static_cast<std::size_t>(e0)];
        const model::EpochRecord& b = ch1[static_cast<std::size_t>(e1)];
        ASSERT_EQ(a.time.msOfDay, b.time.msOfDay) << "row " << r;
        ASSERT_EQ(a.satellites().size(), b.satellites().size()) << "row " << r;
    }
    EXPECT_EQ(v.c().engine().zoom.lastRow, static_cast<int>(rows.size()));
    EXPECT_FALSE(v.c().workerRunning());
}

// Inputs that fail between two good ones: each gives its line and the good
// ones load.
TEST(LoadingWorker, EveryFailedInputIsReportedAndTheOthersLoad) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    testsupport::TempDir dir;
    const auto shortFile = dir.write("short.obs", std::string(30, 'x'));
    const auto doomed = dir.write("deleted.obs", std::string(200, 'y'));
    std::string noise(60, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 97 + 13) & 0xFF);
    const auto noiseFile = dir.write("noise.bin", noise);

    HeadlessView v;
    const auto upload =
        shelltest::uploadRows({obs.string(), shortFile.string(), doomed.string(), noiseFile.string(), obs.string()});
    v.host.fillForm = [&](shell::NewProjectForm& form) {
        const bool ok = upload(form);
        std::filesystem::remove(doomed);  // gone between UPLOAD and loading
        return ok;
    };
    v.c().onNewProject();

    const std::string log = v.c().progressLog().logText();
    const std::string lines[] = {
        "New Chan. ID = 0\r\nChan END\r\n", "New Chan. ID = 1\r\nERROR! The file is too short\r\n",
        "New Chan. ID = 2\r\nERROR! Can't open FILE\r\n",
        "New Chan. ID = 3\r\nERROR! Unknown data format. Skip the file\r\n", "New Chan. ID = 4\r\nChan END\r\n"};
    std::size_t at = 0;
    for (const std::string& l : lines) {
        const std::size_t found = log.find(l, at);
        ASSERT_NE(found, std::string::npos) << l << " in\n" << log;
        at = found + l.size();
    }
    EXPECT_GT(v.workspace.channels[0].epochs.size(), 0u);
    EXPECT_EQ(v.workspace.channels[4].epochs.size(), v.workspace.channels[0].epochs.size());
    EXPECT_EQ(v.c().engine().ready, 1);
}

// Inputs read through without an epoch (a UBX log of RXM-RAW frames, one of
// NAV-PVT without a valid time) are named in their places and the others
// load; a project of nothing else stops as having no usable epochs.
TEST(LoadingWorker, InputsWithoutEpochsAreReported) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    testsupport::TempDir dir;
    ubxtest::Bytes raw, noFix;
    for (std::uint32_t k = 0; k < 12; ++k) {
        ubxtest::append(raw, ubxtest::rxmRaw(static_cast<std::int32_t>(1000 * k), 2100, 2));
        ubxtest::append(noFix, ubxtest::navPvt({.iTOW = 1000 * k, .valid = 0, .fixType = 0}));
    }
    const std::string rawFile = dir.write("raw.ubx", ubxtest::text(raw)).string();
    const std::string noFixFile = dir.write("nofix.ubx", ubxtest::text(noFix)).string();

    HeadlessView v;
    ASSERT_TRUE(v.load({obs.string(), rawFile, noFixFile, obs.string()}));
    std::string log = v.c().progressLog().logText();
    const std::string lines[] = {
        "New Chan. ID = 0\r\nChan END\r\n",
        "New Chan. ID = 1\r\nERROR! No epochs decoded from raw.ubx as UBLOX: RXM-RAW frames are not decoded\r\n",
        "New Chan. ID = 2\r\nERROR! No epochs decoded from nofix.ubx as UBLOX\r\n",
        "New Chan. ID = 3\r\nChan END\r\n", "Channel SYNCRONIZATION is completed\r\n"};
    std::size_t at = 0;
    for (const std::string& l : lines) {
        const std::size_t found = log.find(l, at);
        ASSERT_NE(found, std::string::npos) << l << " in\n" << log;
        at = found + l.size();
    }
    EXPECT_EQ(v.workspace.channels[3].epochs.size(), v.workspace.channels[0].epochs.size());

    HeadlessView alone;
    EXPECT_FALSE(alone.load({rawFile, noFixFile}));
    log = alone.c().progressLog().logText();
    const std::string last = "ERROR! Not valid data. Processing is stopped.\r\n";
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
}

// The calls of a run in order, with their values.
TEST(LoadingWorker, CallsInOrder) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    SKARVELIN_DATA_FILE(crx, "rinex-obs/york0440.15d");
    testsupport::TempDir dir;
    std::string noise(60, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 97 + 13) & 0xFF);
    const std::string noiseFile = dir.write("noise.bin", noise).string();
    struct Case {
        std::vector<std::string> inputs;
        std::vector<std::pair<Msg, int>> progress;
        bool viewTold;
    };
    const Case cases[] = {
        {{obs.string(), crx.string()},
         {{Msg::ChannelBegin, 0},
          {Msg::SourceType, 6},
          {Msg::ChannelEnd, 0},
          {Msg::ChannelBegin, 1},
          {Msg::SourceType, 6},
          {Msg::ChannelEnd, 0},
          {Msg::AllDone, 0},
          {Msg::SyncBegin, 0},
          {Msg::Complete, 0}},
         true},
        // Unknown format, then no channel has epochs: the view is not told.
        {{noiseFile},
         {{Msg::ChannelBegin, 0},
          {Msg::SourceType, 0},
          {Msg::DecodeError, 7},
          {Msg::AllDone, 0},
          {Msg::SyncBegin, 0},
          {Msg::DecodeError, 10}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs.front());
        model::Workspace ws;
        shell::NavigationLoad navigation;
        WorkerCalls calls;
        std::atomic<bool> stop{false};
        shell::runLoading(jobOf(ws, c.inputs), navigation, calls.routes(), stop);
        EXPECT_EQ(callsOf(calls.progress), c.progress);
        EXPECT_EQ(calls.view.ids(), c.viewTold ? std::vector<Msg>{Msg::DecodeComplete} : std::vector<Msg>{});
    }
}

// An RTCM 3 log that pauses for eight days, which its time of week reads as
// one: the progress log names the file and the pause, from the capture's
// last epoch (2009-12-18 23:10:05 GPS) to the copy's first eight days on.
TEST(LoadingWorker, AnRtcmPauseOfAWeekOrMoreIsNoted) {
    SKARVELIN_DATA_FILE(capture, "rtcm3/testglo.rtcm3");
    const std::string text = testsupport::readAll(capture);
    const std::vector<std::uint8_t> log(text.begin(), text.end());
    const std::uint64_t span = (3 * 60 + 5) * 1000;  // 23:07:00 to 23:10:05
    const std::uint64_t shifts[2] = {0, span + 8 * 86'400'000ULL};
    const std::vector<std::uint8_t> paused = testsupport::rtcmCopies(log, shifts);
    testsupport::TempDir dir;
    const std::string path = dir.write("paused.rtcm3", std::string(paused.begin(), paused.end())).string();

    model::Workspace ws;
    shell::NavigationLoad navigation;
    WorkerCalls calls;
    std::atomic<bool> stop{false};
    shell::runLoading(jobOf(ws, {path}), navigation, calls.routes(), stop);
    // The input's note first; the time grid's own (its break row) follows.
    ASSERT_FALSE(calls.progress.notes.empty());
    EXPECT_EQ(calls.progress.notes.front(),
              "paused.rtcm3: a pause of a week or more from 2009-12-18 23:10:05 to 2009-12-26 23:10:05 (GPS time), "
              "longer than the time of week tells; dated by its 1013 and ephemerides");
    EXPECT_EQ(ws.channels[0].epochs.size(), 2 * 186u);
}

// An input cut inside its last epoch: its note comes in its own turn, between
// its source type and its end, and the log shows it there.
TEST(LoadingWorker, AnInputCutInsideItsLastEpochIsNotedInItsTurn) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/KOSG0010.95O");
    const std::string text = testsupport::readAll(obs);
    testsupport::TempDir dir;
    // The last line loses its last 19 columns: the file ends inside a value.
    const std::string cut = dir.write("KOSG0010.95O", text.substr(0, text.size() - 20)).string();
    const std::string note =
        "KOSG0010.95O, line 74: the last epoch (1995-01-01 20:44:30.0000000) is incomplete, the file ends inside "
        "it; what was read is kept";

    model::Workspace ws;
    shell::NavigationLoad navigation;
    WorkerCalls calls;
    std::atomic<bool> stop{false};
    shell::runLoading(jobOf(ws, {obs.string(), cut, obs.string()}), navigation, calls.routes(), stop);
    auto got = callsOf(calls.progress);
    ASSERT_GE(got.size(), 10u);
    got.resize(10);
    const std::vector<std::pair<Msg, int>> inputs = {
        {Msg::ChannelBegin, 0}, {Msg::SourceType, 6}, {Msg::ChannelEnd, 0}, {Msg::ChannelBegin, 1},
        {Msg::SourceType, 6},   {Msg::Note, 0},       {Msg::ChannelEnd, 0}, {Msg::ChannelBegin, 2},
        {Msg::SourceType, 6},   {Msg::ChannelEnd, 0}};
    EXPECT_EQ(got, inputs);
    EXPECT_EQ(calls.progress.notes, std::vector<std::string>{note});

    // The log as the window shows it (this file builds no epoch index, cut or
    // whole; the inputs' lines come first all the same).
    HeadlessView v;
    v.load({cut, obs.string()});
    const std::string log = v.c().progressLog().logText();
    EXPECT_TRUE(log.starts_with("New Chan. ID = 0\r\n" + note + "\r\nChan END\r\nNew Chan. ID = 1\r\nChan END\r\n"))
        << log;
}

TEST(LoadingWorker, NoiseAloneEndsWithoutTheView) {
    testsupport::TempDir dir;
    std::string noise(60, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 97 + 13) & 0xFF);
    HeadlessView v;
    EXPECT_FALSE(v.load({dir.write("noise.bin", noise).string()}));
    const std::string log = v.c().progressLog().logText();
    const std::string last = "ERROR! Not valid data. Processing is stopped.\r\n";
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
}

// A skip request from another thread stops reading channel 0 only.
TEST(LoadingWorker, SkipStopsOneChannel) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    HeadlessView v;
    std::atomic<bool> done{false};
    std::thread skipper([&] {
        const model::ChannelRecord& ch0 = v.workspace.channels[0];
        while (!done.load() && ch0.progressPercent.load() <= 10.0f) std::this_thread::yield();
        v.c().skipChannel(0);
    });
    const bool ready = v.load({obs.string(), obs.string()});
    done = true;
    skipper.join();
    ASSERT_TRUE(ready);
    const std::size_t rows = v.workspace.epochIndex.rows().size();
    EXPECT_EQ(static_cast<long>(rows), rinex2GridRows(obs));
    EXPECT_LT(v.workspace.channels[0].epochs.size(), v.workspace.channels[1].epochs.size());
    EXPECT_GT(v.workspace.channels[0].epochs.size(), 0u);
    EXPECT_EQ(v.workspace.channels[1].epochs.size(), rows);
}

// The first input is by far the largest: the later ones end first, yet the
// log lists the inputs 0, 1, 2, a failing second input in its place.
TEST(LoadingWorker, InputsAreReportedInInputOrder) {
    SKARVELIN_DATA_FILE(large, "rinex-obs/york0440.15o");
    SKARVELIN_DATA_FILE(small, "rinex-obs/KOSG0010.95O");
    testsupport::TempDir dir;
    const std::string shortFile = dir.write("short.obs", std::string(30, 'x')).string();
    struct Case {
        std::vector<std::string> inputs;
        int secondStatus;  // the second input's error, 0 when it loads
    };
    const Case cases[] = {{{large.string(), small.string(), small.string()}, 0},
                          {{large.string(), shortFile, small.string()}, model::ProcessingStatus::kFileTooShort}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs[1]);
        model::Workspace ws;
        shell::NavigationLoad navigation;
        WorkerCalls calls;
        std::atomic<bool> stop{false};
        jobOf(ws, c.inputs);
        // By position: a time grid over inputs twenty years apart has millions
        // of rows, and this test looks only at the inputs' lines.
        ws.job.syncLess = 1;
        shell::runLoading(ws, navigation, calls.routes(), stop);
        auto got = callsOf(calls.progress);
        ASSERT_GE(got.size(), 9u);
        got.resize(9);
        const std::pair<Msg, int> second =
            c.secondStatus == 0 ? std::pair{Msg::ChannelEnd, 0} : std::pair{Msg::DecodeError, c.secondStatus};
        EXPECT_EQ(got[0], std::pair(Msg::ChannelBegin, 0));
        EXPECT_EQ(got[2], std::pair(Msg::ChannelEnd, 0));
        EXPECT_EQ(got[3], std::pair(Msg::ChannelBegin, 1));
        EXPECT_EQ(got[5], second);
        EXPECT_EQ(got[6], std::pair(Msg::ChannelBegin, 2));
        EXPECT_EQ(got[8], std::pair(Msg::ChannelEnd, 0));
        EXPECT_GT(ws.channels[0].epochs.size(), ws.channels[2].epochs.size());
    }
}

// A stop request before the work begins: nothing is read, nothing is sent.
TEST(LoadingWorker, StoppedWorkerSendsNoCompletion) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    SKARVELIN_DATA_FILE(nav, "rinex-nav/brdc1820.10n");
    model::Workspace ws;
    shell::NavigationLoad navigation;
    navigation.files = {nav.string()};
    WorkerCalls calls;
    std::atomic<bool> stop{true};
    shell::runLoading(jobOf(ws, {obs.string()}), navigation, calls.routes(), stop);
    EXPECT_TRUE(calls.progress.sent.empty());
    EXPECT_TRUE(calls.view.sent.empty());
    EXPECT_EQ(ws.channels[0].epochs.size(), 0u);
    EXPECT_EQ(navigation.manager, nullptr);
}

// Posted calls wait in a queue that only the test drains: the window's thread
// is busy elsewhere.
class QueuedDispatcher : public shell::Dispatcher {
public:
    void post(std::function<void()> call) override {
        {
            const std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
            ++posted_;
        }
        postedMore_.notify_all();
    }
    // Waits until `count` calls have been posted in all; false when they
    // have not after minutes (a hang).
    bool waitForPosts(std::size_t count) {
        std::unique_lock lock(mutex_);
        return postedMore_.wait_for(lock, std::chrono::minutes(5), [&] { return posted_ >= count; });
    }
    std::size_t drain() {
        std::vector<std::function<void()>> calls;
        {
            const std::lock_guard lock(mutex_);
            calls.swap(calls_);
        }
        for (auto& call : calls) call();
        return calls.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable postedMore_;
    std::vector<std::function<void()>> calls_;
    std::size_t posted_ = 0;
};

// The worker never waits for the window: it runs to its end while nobody
// serves its calls, and a stop is a request and a join; calls still queued
// then reach nobody, and the end is heard once.
TEST(LoadingWorker, RunsAndStopsWithoutTheWindow) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    for (const bool stopEarly : {false, true}) {
        SCOPED_TRACE(stopEarly ? "stopped while reading" : "stopped after its end");
        model::Workspace ws;
        jobOf(ws, {obs.string(), obs.string(), obs.string()});
        shell::NavigationLoad navigation;
        QueuedDispatcher dispatcher;
        testsupport::RecordingProgress progress;
        testsupport::RecordingViewMessages view;
        int ended = 0;
        shell::LoadingWorker worker;
        ASSERT_TRUE(worker.start(ws, navigation, dispatcher,
                                 {[&] { return &progress; }, [&] { return &view; }, [&] { ++ended; }}));
        EXPECT_TRUE(worker.running());
        // The whole load with nobody serving: the worker posts and goes on to
        // its last post, its end (per input its begin, type and end; all done,
        // sync begin, completion to the dialog and to the view; the end).
        if (!stopEarly) {
            ASSERT_TRUE(dispatcher.waitForPosts(3 * 3 + 5));
        }
        worker.stop();
        EXPECT_FALSE(worker.running());
        EXPECT_EQ(ended, 1);
        dispatcher.drain();
        EXPECT_TRUE(progress.sent.empty());
        EXPECT_TRUE(view.sent.empty());
        EXPECT_EQ(ended, 1);
    }
}

// Served as it runs, the worker's end comes after its last call, and only
// then does it count as ended.
TEST(LoadingWorker, EndsAfterItsLastCallArrives) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    model::Workspace ws;
    jobOf(ws, {obs.string()});
    shell::NavigationLoad navigation;
    QueuedDispatcher dispatcher;
    testsupport::RecordingProgress progress;
    testsupport::RecordingViewMessages view;
    bool runningAtCompletion = false;
    int ended = 0;
    shell::LoadingWorker worker;
    view.answer = 1;
    ASSERT_TRUE(worker.start(ws, navigation, dispatcher,
                             {[&] { return &progress; },
                              [&] {
                                  runningAtCompletion = worker.running();
                                  return &view;
                              },
                              [&] { ++ended; }}));
    while (worker.running()) {
        dispatcher.drain();
        std::this_thread::yield();
    }
    EXPECT_TRUE(runningAtCompletion);
    EXPECT_EQ(view.ids(), std::vector<Msg>{Msg::DecodeComplete});
    EXPECT_EQ(progress.ids().back(), Msg::Complete);
    EXPECT_EQ(ended, 1);
    worker.stop();
    EXPECT_EQ(ended, 1);
}

// A stop while three inputs load: the worker and its tasks are gone when the
// stop returns, and every channel is either whole or empty.
TEST(LoadingWorker, StopDuringTheLoadLeavesNoHalfChannel) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    SKARVELIN_DATA_FILE(crx, "rinex-obs/york0440.15d");
    const std::vector<std::string> inputs = {obs.string(), crx.string(), obs.string()};
    model::Workspace whole;
    jobOf(whole, inputs);
    for (int i = 0; i < 3; ++i) decoders::loadInputFile(whole, i, model::SourceType::kRinex);

    model::Workspace ws;
    jobOf(ws, inputs);
    shell::NavigationLoad navigation;
    QueuedDispatcher dispatcher;
    testsupport::RecordingProgress progress;
    testsupport::RecordingViewMessages view;
    shell::LoadingWorker worker;
    ASSERT_TRUE(worker.start(ws, navigation, dispatcher, {[&] { return &progress; }, [&] { return &view; }, {}}));
    while (ws.channels[0].progressPercent.load() < 20.0f && ws.channels[0].loadStage.load() != model::LoadStage::kDone)
        std::this_thread::yield();
    worker.stop();
    EXPECT_FALSE(worker.running());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const model::ChannelRecord& ch = ws.channels[static_cast<std::size_t>(i)];
        EXPECT_NE(ch.loadStage.load(), model::LoadStage::kReading);
        const std::size_t n = ch.epochs.size();
        EXPECT_TRUE(n == 0 || n == whole.channels[static_cast<std::size_t>(i)].epochs.size()) << n;
        if (n == 0) {
            EXPECT_EQ(ch.sourceType, 0) << "an empty channel is a reset one";
        }
    }
    EXPECT_TRUE(ws.epochIndex.rows().empty());
}

}  // namespace
