#include "platform/task_pool.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "platform/vector_state.h"

namespace platform {

namespace detail {

// A submitted task: whichever thread claims it first (a worker, or the
// thread that waits for it) runs it.
struct TaskState {
    std::function<void()> task;
    std::atomic<bool> claimed{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;

    void runIfUnclaimed() {
        if (claimed.exchange(true, std::memory_order_acq_rel)) return;
        std::exception_ptr thrown;
        try {
            task();
        } catch (...) {
            thrown = std::current_exception();
        }
        task = nullptr;
        const std::lock_guard lock(mutex);
        failure = thrown;
        done = true;
        ended.notify_all();
    }
};

}  // namespace detail

namespace {

constexpr std::size_t kNoItem = std::numeric_limits<std::size_t>::max();

// One parallel loop: the items are taken in order by the caller and the
// helpers; the caller waits only for items that helpers have begun.
struct LoopState {
    std::size_t count = 0;
    const std::function<void(std::size_t)>* body = nullptr;
    const std::atomic<bool>* stop = nullptr;
    std::atomic<std::size_t> next{0};

    std::mutex mutex;
    std::condition_variable idle;
    std::size_t active = 0;  // helpers inside drain()
    std::size_t failedAt = kNoItem;
    std::exception_ptr failure;

    bool stopped() const { return stop && stop->load(std::memory_order_acquire); }

    void drain() {
        for (std::size_t k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
            if (stopped()) return;
            try {
                (*body)(k);
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (k < failedAt) {
                    failedAt = k;
                    failure = std::current_exception();
                }
            }
        }
    }

    void help() {
        {
            const std::lock_guard lock(mutex);
            ++active;
        }
        drain();
        const std::lock_guard lock(mutex);
        if (--active == 0) idle.notify_all();
    }

    // The caller's end: every item taken (or the loop stopped) and no helper
    // still inside an item.
    void finish() {
        next.exchange(count);  // an RMW: sees the helpers' claims, and their counts in `active`
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return active == 0; });
        // The caller takes the exception: its last reference then goes on the
        // caller's thread, not on a worker still holding the loop state.
        std::exception_ptr thrown = std::exchange(failure, nullptr);
        lock.unlock();
        if (thrown) std::rethrow_exception(thrown);
    }
};

}  // namespace

void TaskHandle::wait() {
    if (!state_) return;
    state_->runIfUnclaimed();
    std::unique_lock lock(state_->mutex);
    state_->ended.wait(lock, [this] { return state_->done; });
    // Taken, not copied: the worker may drop the state after the waiter.
    std::exception_ptr thrown = std::exchange(state_->failure, nullptr);
    lock.unlock();
    if (thrown) std::rethrow_exception(thrown);
}

TaskPool::TaskPool(unsigned workers) {
    threads_.reserve(workers);
    for (unsigned t = 0; t < workers; ++t) threads_.push_back(startThread([this] { workerLoop(); }));
}

TaskPool::~TaskPool() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    ready_.notify_all();
    threads_.clear();
}

unsigned TaskPool::workersForMachine() noexcept {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? cores - 1 : 1;
}

void TaskPool::enqueue(std::function<void()> entry) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(entry));
    }
    ready_.notify_one();
}

void TaskPool::workerLoop() {
    for (;;) {
        std::function<void()> entry;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty()) return;  // closing, nothing left
            entry = std::move(queue_.front());
            queue_.pop_front();
        }
        entry();
    }
}

TaskHandle TaskPool::submit(std::function<void()> task) {
    auto state = std::make_shared<detail::TaskState>();
    state->task = std::move(task);
    if (!threads_.empty()) enqueue([state] { state->runIfUnclaimed(); });
    return TaskHandle(std::move(state));
}

void TaskPool::parallelFor(std::size_t count, const std::function<void(std::size_t)>& body,
                           const std::atomic<bool>* stop, std::size_t limit) {
    if (count == 0) return;
    auto loop = std::make_shared<LoopState>();
    loop->count = count;
    loop->body = &body;
    loop->stop = stop;
    std::size_t helpers = std::min<std::size_t>(count - 1, threads_.size());
    if (limit > 0) helpers = std::min(helpers, limit - 1);
    // A helper that starts after the last item was taken finds none and
    // leaves at once; the shared state outlives this call for it.
    for (std::size_t h = 0; h < helpers; ++h) enqueue([loop] { loop->help(); });
    loop->drain();
    loop->finish();
}

TaskPool& sharedTaskPool() {
    static TaskPool pool(TaskPool::workersForMachine());
    return pool;
}

}  // namespace platform
