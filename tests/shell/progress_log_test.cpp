#include "app/shell/progress_log.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/channel.h"
#include "model/epoch.h"
#include "model/processing_status.h"
#include "model/workspace.h"

namespace {

using shell::ProgressLog;

struct Fixture {
    Fixture(std::initializer_list<const char*> paths) : log(ws.job, ws.channels) {
        for (const char* path : paths) {
            auto& input = ws.job.inputs[ws.job.inputCount++];
            model::setFixedText(input.path, path);
        }
        log.setStartDecoding([this] { ++starts; });
        log.setSkipChannel([this](shell::u8 index) { skips.push_back(index); });
        log.setChangedListener([this] { ++shows; });
    }

    void addEpochs(int channel, int count) {
        for (int i = 0; i < count; ++i)
            ws.channels[static_cast<std::size_t>(channel)].epochs.push_back(model::EpochRecord{});
    }

    // Starts a run as the New Project command does.
    void open() {
        log.prepareRun();
        log.onInitDialog();
    }

    model::Workspace ws;
    ProgressLog log;
    int starts = 0;
    int shows = 0;
    std::vector<shell::u8> skips;
};

// The log of a two-input project that loads and synchronises.
TEST(ProgressLog, TwoInputsLoadAndSynchronise) {
    Fixture f({"/data/york0440.15o", "/data/sub/york0440.15d"});
    f.open();
    EXPECT_EQ(f.starts, 1);
    EXPECT_EQ(f.log.texts().fileCount, "2");
    EXPECT_EQ(f.log.texts().percent, "") << "empty until the first input begins";
    EXPECT_TRUE(f.log.timerActive());

    f.log.onChannelBegin(0);
    EXPECT_EQ(f.log.texts().fileName, "york0440.15o");
    EXPECT_EQ(f.log.texts().format, "?");
    EXPECT_EQ(f.log.texts().percent, "0.0 %");
    EXPECT_EQ(f.log.texts().inputEpochs, "0");
    f.log.onSourceType(6);
    EXPECT_EQ(f.log.texts().format, "RINEX");
    f.addEpochs(0, 5);
    f.log.onChannelEnd();
    EXPECT_EQ(f.log.texts().progress, 50) << "one input of two";
    EXPECT_EQ(f.log.texts().percent, "50.00 %");
    EXPECT_EQ(f.log.texts().inputEpochs, "5");

    f.log.onChannelBegin(1);
    EXPECT_EQ(f.log.texts().fileName, "york0440.15d");
    f.log.onSourceType(6);
    f.addEpochs(1, 3);
    f.log.onChannelEnd();
    EXPECT_EQ(f.log.texts().progress, 100);
    EXPECT_EQ(f.log.texts().percent, "100.0 %");
    f.log.onAllDone();
    EXPECT_FALSE(f.log.timerActive()) << "the timer stops at the first All Complete";
    EXPECT_EQ(f.log.texts().inputEpochs, "3");
    f.log.onSyncBegin();
    f.log.onComplete();

    EXPECT_EQ(f.log.logText(),
              "New Chan. ID = 0\r\n"
              "Chan END\r\n"
              "New Chan. ID = 1\r\n"
              "Chan END\r\n"
              "All Complete\r\n"
              "Channel Syncronization is started\r\n"
              "Channel SYNCRONIZATION is completed\r\n"
              "All Complete\r\n");
    EXPECT_EQ(f.log.texts().totalEpochs, "");
    EXPECT_EQ(f.log.texts().time, "");

    // The next project's lines follow the first project's.
    f.log.onDialogEnd();
    const std::string first = f.log.logText();
    f.open();
    EXPECT_EQ(f.log.currentInput(), -1);
    EXPECT_EQ(f.log.texts().fileName, "york0440.15d") << "texts keep their values until overwritten";
    f.log.onChannelBegin(0);
    EXPECT_EQ(f.log.logText(), first + "New Chan. ID = 0\r\n");
}

TEST(ProgressLog, StatusLines) {
    struct Case {
        int status;
        const char* line;  // nullptr: refused
    };
    const Case cases[] = {
        {1, "ERROR! Can't run Reading Thread"},
        {2, "ERROR! Can't open FILE"},
        {3, "ERROR! The file is too short"},
        {4, "ERROR! Can't open TPS file"},
        {5, "ERROR! TPS file is bad"},
        {6, "ERROR! Incorrect RINEX header. Can't process file"},
        {7, "ERROR! Unknown data format. Skip the file"},
        {8, "Unknown Error!"},
        {9, "ERROR! Zero pointer is faced. Processing is stopped."},
        {10, "ERROR! Not valid data. Processing is stopped."},
        {11, "ERROR! Fatal ERROR occured. Can't continue :("},
        {12, "ERROR! Future data came from the past. Issues with time scale."},
        {13, "Orbits reckoning is started"},
        {14, "Orbits computed"},
        {0, "Unknown Error!"},
        {15, "ERROR! No epochs decoded"},  // no input is current
        {16, "ERROR! No epochs decoded: RXM-RAW frames are not decoded"},
        {17, "Unknown Error!"},
        {-1, "Unknown Error!"},
        {256 + 2, "ERROR! Can't open FILE"},  // read as a signed byte
    };
    for (const Case& c : cases) {
        Fixture f({"/data/a.obs"});
        f.open();
        const int shows = f.shows;
        f.log.onDecodeError(c.status);
        EXPECT_EQ(f.log.logText(), c.line ? std::string(c.line) + "\r\n" : "") << c.status;
        EXPECT_EQ(f.shows, shows + (c.line ? 1 : 0));
    }
}

// An input that gave no epoch is named in its place with the format it was
// read as.
TEST(ProgressLog, NoEpochLineNamesTheInputAndItsFormat) {
    Fixture f({"/data/a.obs", "/data/raw.ubx"});
    f.open();
    f.log.onChannelBegin(0);
    f.log.onSourceType(model::SourceType::kRtcm3);
    f.log.onDecodeError(model::ProcessingStatus::kNoEpochsDecoded);
    f.log.onChannelBegin(1);
    f.log.onDecodeError(model::ProcessingStatus::kRxmRawNotDecoded);  // format not announced: "?"
    EXPECT_EQ(f.log.logText(),
              "New Chan. ID = 0\r\nERROR! No epochs decoded from a.obs as RTCM3\r\n"
              "New Chan. ID = 1\r\nERROR! No epochs decoded from raw.ubx as ?: RXM-RAW frames are not decoded\r\n");
}

TEST(ProgressLog, TimerShowsTheReadingProgress) {
    struct Case {
        float percent;
        int bar;
        const char* text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {99.5f, 100, "99.50 %"},
        {0.0f, 0, "0.00 %"},
        {33.333f, 33, "33.33 %"},
        {49.49f, 49, "49.49 %"},
        {49.5f, 50, "49.50 %"},
        {100.0f, 100, "100.00 %"},
        // Outside the range the bar stays in it (a float beyond int is no cast).
        {-3.0f, 0, "-3.00 %"},
        {1e30f, 100, nullptr},
        {nan, 0, nullptr},
    };
    for (const Case& c : cases) {
        Fixture f({"/data/a.obs"});
        f.open();
        f.log.onChannelBegin(0);
        f.addEpochs(0, 7);
        f.ws.channels[0].loadStage = model::LoadStage::kReading;
        f.ws.channels[0].progressPercent = c.percent;
        f.log.onTimer();
        EXPECT_EQ(f.log.texts().progress, c.bar) << c.percent;
        if (c.text) {
            EXPECT_EQ(f.log.texts().percent, c.text);
        }
        EXPECT_EQ(f.log.texts().inputEpochs, "7");
    }
}

// Inputs load side by side: the bar is their mean, a done input counting
// whole and one not begun nothing (whatever its channel still shows).
TEST(ProgressLog, TimerShowsTheInputsCombinedProgress) {
    Fixture f({"/data/a.obs", "/data/b.obs", "/data/c.obs", "/data/d.obs"});
    f.open();
    f.ws.channels[0].loadStage = model::LoadStage::kDone;
    f.ws.channels[1].loadStage = model::LoadStage::kReading;
    f.ws.channels[1].progressPercent = 60.0f;
    f.ws.channels[2].loadStage = model::LoadStage::kReading;
    f.ws.channels[2].progressPercent = 20.0f;
    f.ws.channels[3].progressPercent = 90.0f;  // waiting
    f.log.onTimer();
    EXPECT_EQ(f.log.texts().percent, "45.00 %");
    EXPECT_EQ(f.log.texts().progress, 45);
}

TEST(ProgressLog, TimerWithoutCurrentInputAndAfterAllDone) {
    Fixture f({"/data/a.obs"});
    f.open();
    f.ws.channels[0].progressPercent = 40.0f;
    const int shows = f.shows;
    f.log.onTimer();  // no input yet
    EXPECT_EQ(f.log.texts().percent, "");
    EXPECT_EQ(f.shows, shows);

    f.log.onChannelBegin(0);
    f.log.onAllDone();
    f.log.onTimer();
    EXPECT_EQ(f.log.texts().percent, "100.0 %") << "the timer is stopped";
}

// Refused messages change nothing but the current input; the end messages
// then read no channel that is not an input.
TEST(ProgressLog, RefusedMessages) {
    struct Case {
        int index;
        int current;  // after the call
    };
    const Case cases[] = {{-1, -1}, {255, -1}, {2, 2}, {5, 5}, {127, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Fixture f({"/data/a.obs", "/data/b.obs"});
        for (int ch = 0; ch < model::kChannelCount; ++ch) f.addEpochs(ch, 10 + ch);
        f.open();
        const int shows = f.shows;
        f.log.onChannelBegin(c.index);
        EXPECT_EQ(f.log.currentInput(), c.current);
        EXPECT_EQ(f.log.logText(), "");
        EXPECT_EQ(f.shows, shows);
        f.log.onSourceType(6);

        f.log.onChannelEnd();
        f.log.onAllDone();
        EXPECT_EQ(f.log.texts().inputEpochs, "") << "no channel is read";
        EXPECT_EQ(f.log.logText(), "Chan END\r\nAll Complete\r\n");
    }
}

TEST(ProgressLog, SourceTypesOutsideTheNamesAreRefused) {
    struct Case {
        int type;
        const char* format;  // "?": refused, the text stays
    };
    const Case cases[] = {{0, "?"}, {20, "?"}, {-5, "?"}, {1, "TPS"}, {14, "UBLOX"}, {19, "AUTO"}, {10, "SP3:: SP3"}};
    for (const Case& c : cases) {
        Fixture f({"/data/a.obs"});
        f.open();
        f.log.onChannelBegin(0);
        f.log.onSourceType(c.type);
        EXPECT_EQ(f.log.texts().format, c.format) << c.type;
    }
}

TEST(ProgressLog, InputWithoutPath) {
    Fixture f({"/data/a.obs", ""});
    f.open();
    f.log.onChannelBegin(0);
    const int shows = f.shows;
    f.log.onChannelBegin(1);
    EXPECT_EQ(f.log.currentInput(), 1);
    EXPECT_EQ(f.log.logText(), "New Chan. ID = 0\r\nNew Chan. ID = 1\r\n");
    EXPECT_EQ(f.shows, shows) << "the line shows with the next update";
    EXPECT_EQ(f.log.texts().fileName, "a.obs");
}

TEST(ProgressLog, SkipAsksTheViewAndLogs) {
    Fixture f({"/data/a.obs", "/data/b.obs", "/data/c.obs"});
    f.open();
    f.log.onSkipChannel();  // before the first input: 255, which the view refuses
    f.log.onChannelBegin(2);
    f.log.onSkipChannel();
    EXPECT_EQ(f.skips, (std::vector<shell::u8>{255, 2}));
    EXPECT_EQ(f.log.logText(),
              "Channel decoding has been terminated\r\n"
              "New Chan. ID = 2\r\n"
              "Channel decoding has been terminated\r\n");

    // Inputs being read side by side: each of them, and only them, is skipped.
    f.skips.clear();
    f.ws.channels[0].loadStage = model::LoadStage::kReading;
    f.ws.channels[1].loadStage = model::LoadStage::kDone;
    f.ws.channels[2].loadStage = model::LoadStage::kReading;
    f.ws.channels[3].loadStage = model::LoadStage::kReading;  // no input of the job
    f.log.onSkipChannel();
    EXPECT_EQ(f.skips, (std::vector<shell::u8>{0, 2}));
}

// Once the dialog has ended, the worker's messages find no window.
TEST(ProgressLog, MessagesAfterTheDialogEndedHaveNoEffect) {
    Fixture f({"/data/a.obs"});
    f.open();
    f.log.onChannelBegin(0);
    f.log.onDialogEnd();
    const std::string log = f.log.logText();
    const int shows = f.shows;
    f.log.onSourceType(6);
    f.log.onDecodeError(7);
    f.log.onChannelEnd();
    f.log.onAllDone();
    f.log.onSyncBegin();
    f.log.onComplete();
    f.log.onChannelBegin(0);
    f.log.onTimer();
    EXPECT_EQ(f.log.logText(), log);
    EXPECT_EQ(f.shows, shows);
    EXPECT_FALSE(f.log.timerActive());
}

}  // namespace
