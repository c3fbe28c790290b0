#pragma once
// Message boxes of the program: the application shows a dialog, tests record
// the calls. Any thread may show a message.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void show(std::string_view text, std::string_view caption) = 0;
};

// Shows a message through the installed sink (standard error when none is).
void showMessage(std::string_view text, std::string_view caption);

// Installs a sink for the whole program; returns the previous one. The sink
// must outlive its installation.
MessageSink* setMessageSink(MessageSink* sink);

// Keeps every message; for tests.
class RecordingMessageSink : public MessageSink {
public:
    struct Message {
        std::string text;
        std::string caption;
    };
    void show(std::string_view text, std::string_view caption) override;
    std::vector<Message> messages() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

// Installs a sink for the lifetime of the object and restores the previous one.
class ScopedMessageSink {
public:
    explicit ScopedMessageSink(MessageSink& sink) : previous_(setMessageSink(&sink)) {}
    ~ScopedMessageSink() { setMessageSink(previous_); }
    ScopedMessageSink(const ScopedMessageSink&) = delete;
    ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

private:
    MessageSink* previous_;
};

}  // namespace platform
