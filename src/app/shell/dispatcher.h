#pragma once
// The hop from the loading worker to the user-interface thread. The worker
// posts its calls and goes on at once: it never waits for the window. In
// the application a post is a queued call on the user-interface thread; in
// tests it runs at once.

#include <functional>

namespace shell {

class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    // Runs `call` on the user-interface thread, after the calls posted
    // before it; returns at once.
    virtual void post(std::function<void()> call) = 0;
};

// Runs every call at once on the calling thread: tests, and workers run
// inline on the user-interface thread.
class DirectDispatcher final : public Dispatcher {
public:
    void post(std::function<void()> call) override { call(); }
};

}  // namespace shell
