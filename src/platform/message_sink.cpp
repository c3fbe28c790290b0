#include "platform/message_sink.h"

#include <atomic>
#include <cstdio>

namespace platform {

namespace {
std::atomic<MessageSink*> g_sink{nullptr};
std::mutex g_stderrMutex;
}  // namespace

MessageSink* setMessageSink(MessageSink* sink) { return g_sink.exchange(sink); }

void showMessage(std::string_view text, std::string_view caption) {
    if (MessageSink* sink = g_sink.load()) {
        sink->show(text, caption);
        return;
    }
    std::lock_guard lock(g_stderrMutex);
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
}

void RecordingMessageSink::show(std::string_view text, std::string_view caption) {
    std::lock_guard lock(mutex_);
    messages_.push_back({std::string(text), std::string(caption)});
}

std::vector<RecordingMessageSink::Message> RecordingMessageSink::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void RecordingMessageSink::clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

}  // namespace platform
