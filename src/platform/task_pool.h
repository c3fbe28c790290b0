#pragma once
// One pool of worker threads for all parallel work of a load: the inputs,
// the pieces of a RINEX file, the orbit jobs. Its workers are made once and
// the pool is passed down; a parallel loop called from inside a task runs its
// share on the calling worker and hands the rest to idle workers, so nested
// work never starts threads of its own and never waits on work queued behind
// it. Built on std::thread, mutex and condition variable only, so that
// ThreadSanitizer sees all of it.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace detail {
struct TaskState;
}

// A submitted task. wait() returns once it has run and rethrows what it
// threw (to the first waiter); a task no worker has begun yet is run by the
// waiting thread.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}
    bool valid() const noexcept { return state_ != nullptr; }
    void wait();

private:
    std::shared_ptr<detail::TaskState> state_;
};

class TaskPool {
public:
    // `workers` threads (0: every task runs on the thread that waits for it).
    explicit TaskPool(unsigned workers);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    unsigned workers() const noexcept { return static_cast<unsigned>(threads_.size()); }

    // One worker per core but one, which is left to the window; at least one.
    static unsigned workersForMachine() noexcept;

    // Runs `task` on a worker.
    TaskHandle submit(std::function<void()> task);

    // Runs body(0) .. body(count - 1) on the calling thread and on idle
    // workers, on at most `limit` threads in all (0: no limit), and returns
    // when every item begun has ended. Items not begun once `stop` is set are
    // skipped. An item that throws does not stop the others; the exception
    // of the lowest such item is rethrown at the end.
    void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body,
                     const std::atomic<bool>* stop = nullptr, std::size_t limit = 0);

private:
    void enqueue(std::function<void()> entry);
    void workerLoop();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool closing_ = false;
    std::vector<std::jthread> threads_;  // last: joined first
};

// The program's pool, made on first use with workersForMachine() workers.
TaskPool& sharedTaskPool();

}  // namespace platform
