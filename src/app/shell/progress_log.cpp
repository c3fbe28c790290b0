#include "app/shell/progress_log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "app/shell/file_name.h"
#include "model/processing_status.h"
#include "model/source_type.h"

namespace shell {

namespace {

// The messages carry an int that the dialog reads as a signed byte.
int asSignedByte(int value) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(value & 0xFF)); }

// "%.2f %%" without the user's locale (Qt sets it from the environment).
std::string percentText(float percent) {
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(percent), std::chars_format::fixed, 2);
    if (error != std::errc{}) return "0.00 %";
    return std::string(buffer, end) + " %";
}

// The bar position of a progress value: x + 0.5 truncated, kept in 0..100
// (a value outside the range, or not a number, must not reach the cast).
int barPosition(float percent) {
    const float x = percent + 0.5f;
    if (!(x >= 0.0f)) return 0;
    if (x >= 100.0f) return 100;
    return static_cast<int>(x);
}

}  // namespace

ProgressLog::ProgressLog(const model::ProcessingJob& job, std::span<const model::ChannelRecord> channels)
    : job_(job), channels_(channels) {}

void ProgressLog::setStartDecoding(std::function<void()> start) { start_ = std::move(start); }
void ProgressLog::setSkipChannel(std::function<void(u8)> skip) { skip_ = std::move(skip); }
void ProgressLog::setChangedListener(std::function<void()> listener) { changed_ = std::move(listener); }

void ProgressLog::prepareRun() {
    current_ = -1;
    reported_ = 0;
}

void ProgressLog::onInitDialog() {
    open_ = true;
    texts_.fileCount = std::to_string(job_.inputCount);
    timerActive_ = true;
    show();
    if (start_) start_();
}

void ProgressLog::onDialogEnd() {
    open_ = false;
    timerActive_ = false;
}

bool ProgressLog::currentIsInput() const { return current_ >= 0 && current_ < job_.inputCount; }

const model::ChannelRecord* ProgressLog::currentChannel() const {
    if (!currentIsInput() || static_cast<std::size_t>(current_) >= channels_.size()) return nullptr;
    return &channels_[static_cast<std::size_t>(current_)];
}

void ProgressLog::append(std::string_view line) {
    log_ += line;
    log_ += "\r\n";
}

void ProgressLog::showEpochCount() {
    if (const model::ChannelRecord* channel = currentChannel())
        texts_.inputEpochs = std::to_string(model::channelEpochCount(*channel));
}

void ProgressLog::show() {
    if (changed_) changed_();
}

void ProgressLog::onChannelBegin(int index) {
    if (!open_) return;
    current_ = asSignedByte(index);
    if (!currentIsInput()) return;
    append("New Chan. ID = " + std::to_string(current_));
    const std::string_view path = job_.inputs[static_cast<std::size_t>(current_)].pathText();
    if (path.empty()) return;  // the line shows with the next update
    texts_.fileName = fileNameFromPath(path);
    texts_.percent = std::string("0.0 %");
    texts_.inputEpochs = std::string("0");
    texts_.format = std::string("?");
    show();
}

void ProgressLog::onSourceType(int type) {
    if (!open_ || !currentIsInput()) return;
    if (type < 1 || type > 19) return;
    texts_.format = std::string(model::sourceTypeName(type));
    show();
}

std::string ProgressLog::decodeErrorLine(int code) const {
    namespace Status = model::ProcessingStatus;
    if (code == 0) return "Unknown Error!";
    if ((code == Status::kNoEpochsDecoded || code == Status::kRxmRawNotDecoded) && currentIsInput()) {
        // Which input, read as which format, gave nothing.
        std::string line = "ERROR! No epochs decoded from " + texts_.fileName + " as " + texts_.format;
        if (code == Status::kRxmRawNotDecoded) line += ": RXM-RAW frames are not decoded";
        return line;
    }
    return std::string(model::processingStatusText(code));
}

void ProgressLog::onDecodeError(int status) {
    if (!open_) return;
    if (currentIsInput()) reported_ = std::max(reported_, current_ + 1);
    append(decodeErrorLine(asSignedByte(status)));
    show();
}

void ProgressLog::onNote(const std::string& line) {
    if (!open_) return;
    append(line);
    show();
}

void ProgressLog::onChannelEnd() {
    if (!open_) return;
    append("Chan END");
    if (currentIsInput()) reported_ = std::max(reported_, current_ + 1);
    const std::optional<float> percent = combinedPercent();
    const bool whole = !percent || *percent >= 100.0f;  // every input done, or none begun
    texts_.progress = whole ? 100 : barPosition(*percent);
    texts_.percent = whole ? std::string("100.0 %") : percentText(*percent);
    showEpochCount();
    show();
}

void ProgressLog::onAllDone() {
    if (!open_) return;
    timerActive_ = false;
    append("All Complete");
    texts_.percent = std::string("100.0 %");
    showEpochCount();
    texts_.progress = 100;
    show();
}

void ProgressLog::onSyncBegin() {
    if (!open_) return;
    append("Channel Syncronization is started");
    show();
}

void ProgressLog::onComplete() {
    if (!open_) return;
    append("Channel SYNCRONIZATION is completed");
    append("All Complete");
    show();
}

std::optional<float> ProgressLog::combinedPercent() const {
    const int count = std::min<int>(job_.inputCount, static_cast<int>(channels_.size()));
    if (count <= 0) return std::nullopt;
    float sum = 0;
    bool begun = reported_ > 0;
    for (int i = 0; i < count; ++i) {
        const model::ChannelRecord& channel = channels_[static_cast<std::size_t>(i)];
        const u8 stage = channel.loadStage.load(std::memory_order_acquire);
        begun = begun || stage != model::LoadStage::kWaiting;
        if (i < reported_ || stage == model::LoadStage::kDone) sum += 100.0f;
        else if (stage == model::LoadStage::kReading) sum += channel.progressPercent.load(std::memory_order_relaxed);
    }
    if (!begun) return std::nullopt;
    return sum / static_cast<float>(count);
}

void ProgressLog::onTimer() {
    if (!open_ || !timerActive_) return;
    const std::optional<float> percent = combinedPercent();
    if (!percent) return;
    texts_.progress = barPosition(*percent);
    texts_.percent = percentText(*percent);
    showEpochCount();
    show();
}

void ProgressLog::onSkipChannel() {
    bool reading = false;
    for (std::size_t i = 0; i < channels_.size() && i < static_cast<std::size_t>(job_.inputCount); ++i) {
        if (channels_[i].loadStage.load(std::memory_order_acquire) != model::LoadStage::kReading) continue;
        reading = true;
        if (skip_) skip_(static_cast<u8>(i));
    }
    if (!reading && skip_) skip_(static_cast<u8>(static_cast<std::uint8_t>(current_ & 0xFF)));
    append("Channel decoding has been terminated");
    show();
}

}  // namespace shell
