#pragma once
// The progress dialog of loading without its widgets: the running log, the
// current input's texts and the progress bar. The loading worker's calls to
// the dialog arrive as ProgressMessages (on the user-interface thread); a
// refused one leaves log and texts as they are. The view keeps
// one log for the program's life: its log text grows from project to project.

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "app/shell/shell_records.h"
#include "app/shell/view_messages.h"
#include "model/channel.h"
#include "model/project.h"

namespace shell {

inline constexpr int kProgressPollMs = 350;  // the timer that shows the reading progress

// What the dialog's controls show.
struct ProgressTexts {
    std::string fileName;     // "File: " of the group "Current"
    std::string format;       // "Format:"
    std::string inputEpochs;  // "Epochs:" of the group "Current"
    std::string fileCount;    // "Files:" of the group "Total"
    std::string totalEpochs;  // "Epochs:" of the group "Total"; nothing writes it
    std::string time;         // "Time:"; nothing writes it
    std::string percent;      // under the progress bar
    int progress = 0;         // the bar, 0 to 100
};

class ProgressLog final : public ProgressMessages {
public:
    // Reads the project's input count and paths and the channels' progress
    // and epoch counts; both must outlive the log.
    ProgressLog(const model::ProcessingJob& job, std::span<const model::ChannelRecord> channels);

    // The view's side: starting the worker (the dialog's start) and stopping
    // the reading of a channel ("Skip && GoNext": every input being read; the
    // index is 255 when none is read and no input is current).
    void setStartDecoding(std::function<void()> start);
    void setSkipChannel(std::function<void(u8 index)> skip);
    // The dialog's side: called whenever the texts are to be shown.
    void setChangedListener(std::function<void()> listener);

    // Before each run: no input is current.
    void prepareRun();

    // The dialog opens: file count, timer on, then the worker is started.
    void onInitDialog();
    // The dialog has ended (OK, Cancel or Esc): later messages have no effect
    // and are answered 0.
    void onDialogEnd();
    bool isOpen() const { return open_; }

    // The worker's calls.
    void onChannelBegin(int index) override;
    void onSourceType(int type) override;
    void onDecodeError(int status) override;
    void onNote(const std::string& line) override;
    void onChannelEnd() override;
    void onAllDone() override;
    void onSyncBegin() override;
    void onComplete() override;

    // Timer 1, every kProgressPollMs while timerActive(): the inputs' combined
    // progress, once one has begun, and the current input's epochs.
    void onTimer();
    bool timerActive() const { return timerActive_; }

    // "Skip && GoNext".
    void onSkipChannel();

    const std::string& logText() const { return log_; }  // lines end with "\r\n"
    const ProgressTexts& texts() const { return texts_; }
    int currentInput() const { return current_; }  // -1 when none

private:
    bool currentIsInput() const;
    const model::ChannelRecord* currentChannel() const;
    // The mean of the inputs' progress (a done or reported input counts 100);
    // none while no input has begun.
    std::optional<float> combinedPercent() const;
    void append(std::string_view line);
    // The log line of a decoding error; an input that gave no epoch is named
    // with the format it was read as.
    std::string decodeErrorLine(int code) const;
    void showEpochCount();
    void show();

    const model::ProcessingJob& job_;
    std::span<const model::ChannelRecord> channels_;
    std::function<void()> start_;
    std::function<void(u8)> skip_;
    std::function<void()> changed_;
    std::string log_;
    ProgressTexts texts_;
    int current_ = -1;  // the input last reported, as a signed byte; -1 none
    int reported_ = 0;  // inputs whose end or error is in the log
    bool open_ = false;
    bool timerActive_ = false;
};

}  // namespace shell
