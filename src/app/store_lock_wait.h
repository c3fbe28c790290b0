#pragma once
// A save's wait for the settings store's lock, held by another window (a
// process of its own): off the window's thread, the window answering
// meanwhile (painting, timers, the loading worker's calls), its input held
// back so that nothing it does can start another change of the store.

#include <QEventLoop>

#include <functional>

namespace platform {
class RegStore;
}

namespace app {

// Runs `work` on a task of the program's pool while the window thread serves
// its events (those `flags` allow) under a wait cursor; rethrows what it threw.
void runWhileWindowAnswers(const std::function<void()>& work, QEventLoop::ProcessEventsFlags flags);

// Called on the window's thread, runs `wait` through runWhileWindowAnswers
// with the user's input held back; on any other thread, runs it there.
void waitOffWindowThread(const std::function<void()>& wait);

// The store's waits for its lock go through waitOffWindowThread.
void waitForLockOffWindowThread(platform::RegStore& store);

}  // namespace app
