// The loading worker on the test thread, handing real files to a headless
// view: the messages it sends, the log they feed, the index it builds.

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/shell/loading_worker.h"
#include "model/processing_status.h"
#include "support/test_data.h"
#include "view_test_util.h"

namespace {

using shelltest::HeadlessView;
using Sent = shelltest::RecordingDispatcher::Sent;
using platform::ViewMessage;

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
        if (std::sscanf(line.c_str(), "%d %d %d %d %d %lf %d %d", &yy, &mo, &dd, &hh, &mi, &ss, &flag, &n) != 8) continue;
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

    const std::vector<Sent> expected = {
        {ViewMessage::WM_DECODE_CHANNEL_BEGIN, 0}, {ViewMessage::WM_DECODE_SOURCE_TYPE, 6},
        {ViewMessage::WM_DECODE_CHANNEL_END, 0},   {ViewMessage::WM_DECODE_CHANNEL_BEGIN, 1},
        {ViewMessage::WM_DECODE_SOURCE_TYPE, 6},   {ViewMessage::WM_DECODE_CHANNEL_END, 0},
        {ViewMessage::WM_DECODE_ALL_DONE, 0},      {ViewMessage::WM_DECODE_SYNC_BEGIN, 0},
        {ViewMessage::WM_DECODE_COMPLETE, 0},      {ViewMessage::WM_DECODE_COMPLETE, 0},
    };
    EXPECT_EQ(v.dispatcher.sent, expected);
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
    const auto upload = shelltest::uploadRows(
        {obs.string(), shortFile.string(), doomed.string(), noiseFile.string(), obs.string()});
    v.host.fillForm = [&](shell::NewProjectForm& form) {
        const bool ok = upload(form);
        std::filesystem::remove(doomed);  // gone between UPLOAD and loading
        return ok;
    };
    v.c().onNewProject();

    const std::string log = v.c().progressLog().logText();
    const std::string lines[] = {"New Chan. ID = 0\r\nChan END\r\n",
                                 "New Chan. ID = 1\r\nERROR! The file is too short\r\n",
                                 "New Chan. ID = 2\r\nERROR! Can't open FILE\r\n",
                                 "New Chan. ID = 3\r\nERROR! Unknown data format. Skip the file\r\n",
                                 "New Chan. ID = 4\r\nChan END\r\n"};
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

TEST(LoadingWorker, NoiseAloneEndsWithoutTheView) {
    testsupport::TempDir dir;
    std::string noise(60, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 97 + 13) & 0xFF);
    HeadlessView v;
    EXPECT_FALSE(v.load({dir.write("noise.bin", noise).string()}));
    const std::vector<Sent> expected = {
        {ViewMessage::WM_DECODE_CHANNEL_BEGIN, 0}, {ViewMessage::WM_DECODE_SOURCE_TYPE, 0},
        {ViewMessage::WM_DECODE_ERROR, 7},         {ViewMessage::WM_DECODE_ALL_DONE, 0},
        {ViewMessage::WM_DECODE_SYNC_BEGIN, 0},    {ViewMessage::WM_DECODE_ERROR, 10},
    };
    EXPECT_EQ(v.dispatcher.sent, expected);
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
        const model::u8 channel = 0;
        v.c().send(ViewMessage::WM_DECODE_SKIP_CHANNEL, &channel);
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

// A stop request before the work begins: nothing is read, nothing is sent.
TEST(LoadingWorker, StoppedWorkerSendsNoCompletion) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    model::Workspace ws;
    model::resetProcessingJob(ws.job);
    model::setFixedTextTruncated(ws.job.inputs[0].path, obs.string());
    ws.job.inputs[0].sourceType = model::SourceType::kAuto;
    ws.job.inputCount = 1;
    shelltest::RecordingDispatcher dispatcher;
    std::atomic<bool> stop{true};
    shell::runLoading(ws, dispatcher, {}, stop);
    EXPECT_TRUE(dispatcher.sent.empty());
    EXPECT_EQ(ws.channels[0].epochs.size(), 0u);
}

}  // namespace
