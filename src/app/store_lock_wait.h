#pragma once
// A save's wait for the settings store's lock, held by another window (a
// process of its own): off the window's thread, the window answering
// meanwhile (painting, timers, the loading worker's calls), its input held
// back so that nothing it does can start another change of the store.

#include <functional>

namespace platform {
class RegStore;
}

namespace app {

// Runs `wait` on a thread of its own while the window's events are served;
// on any other thread, runs it there.
void waitOffWindowThread(const std::function<void()>& wait);

// The store's waits for its lock go through waitOffWindowThread.
void waitForLockOffWindowThread(platform::RegStore& store);

}  // namespace app
