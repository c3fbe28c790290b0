#pragma once
// The dispatcher of the application: a call from another thread becomes a
// blocking queued call to the user-interface thread (the caller waits for
// the answer); a call on that thread runs at once, since a blocking queued
// call to one's own thread would never return.

#include <QObject>

#include "app/shell/dispatcher.h"

namespace app {

class QtDispatcher : public QObject, public shell::Dispatcher {
public:
    // Lives on the thread that creates it, which must be the user-interface thread.
    explicit QtDispatcher(QObject* parent = nullptr) : QObject(parent) {}

    std::intptr_t invoke(const std::function<std::intptr_t()>& call) override;
    // Runs the blocking calls that wait for this thread.
    void serveWaitingCalls() override;
};

}  // namespace app
