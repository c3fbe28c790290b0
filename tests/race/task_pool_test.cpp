// The task pool: every item once, on the pool's workers and the caller only;
// nested loops share the workers; stop and exceptions. Run under
// ThreadSanitizer by scripts/test.

#include "platform/task_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vector_state.h"

namespace platform {
namespace {

// The threads that ran a loop's items, and the most inside an item at once.
class ThreadLog {
public:
    void enter() {
        const std::lock_guard lock(mutex_);
        threads_.insert(std::this_thread::get_id());
        most_ = std::max(most_, ++inside_);
    }
    void leave() {
        const std::lock_guard lock(mutex_);
        --inside_;
    }
    std::set<std::thread::id> threads() const {
        const std::lock_guard lock(mutex_);
        return threads_;
    }
    std::size_t most() const {
        const std::lock_guard lock(mutex_);
        return most_;
    }

private:
    mutable std::mutex mutex_;
    std::set<std::thread::id> threads_;
    std::size_t inside_ = 0;
    std::size_t most_ = 0;
};

// Keeps a thread inside an item for a moment, so that others overlap it.
void busy() {
    volatile unsigned sink = 0;
    for (unsigned i = 0; i < 20000; ++i) sink = sink + i;
}

struct LoopCase {
    std::size_t count;
    unsigned workers;
    std::size_t limit;
};

TEST(TaskPool, ParallelForRunsEveryItemOnceWithinItsBound) {
    const LoopCase cases[] = {{0, 3, 0}, {1, 3, 0}, {7, 0, 0}, {1000, 3, 0}, {1000, 3, 2}, {1000, 3, 1}, {5, 8, 0}};
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " workers " << c.workers << " limit " << c.limit);
        TaskPool pool(c.workers);
        std::vector<std::atomic<int>> runs(c.count);
        ThreadLog log;
        pool.parallelFor(
            c.count,
            [&](std::size_t i) {
                log.enter();
                busy();
                runs[i].fetch_add(1);
                log.leave();
            },
            nullptr, c.limit);
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i].load(), 1) << "item " << i;
        std::size_t bound = c.workers + 1;
        if (c.limit > 0) bound = std::min(bound, c.limit);
        EXPECT_LE(log.most(), bound);
        EXPECT_LE(log.threads().size(), bound);
    }
}

// Tasks that each run a loop: the items run on the pool's workers and the
// waiting thread only, and no thread is started for them.
TEST(TaskPool, NestedLoopsShareTheWorkers) {
    constexpr unsigned kWorkers = 3;
    TaskPool pool(kWorkers);
    const std::uint64_t startedBefore = startedThreads();
    ThreadLog log;
    std::atomic<int> items{0};
    std::vector<TaskHandle> tasks;
    for (int t = 0; t < 6; ++t)
        tasks.push_back(pool.submit([&] {
            pool.parallelFor(200, [&](std::size_t) {
                log.enter();
                busy();
                items.fetch_add(1);
                log.leave();
            });
        }));
    for (TaskHandle& task : tasks) task.wait();
    EXPECT_EQ(items.load(), 6 * 200);
    EXPECT_EQ(startedThreads(), startedBefore);
    EXPECT_LE(log.threads().size(), kWorkers + 1u);
    EXPECT_LE(log.most(), kWorkers + 1u);
}

// A loop inside the only worker's task: no worker is free, so the calling
// worker runs every item itself instead of waiting for one. (The test waits
// for the task's end before waiting on its handle, so that the task runs on
// the worker, not on the waiting thread.)
TEST(TaskPool, NestedLoopRunsOnTheCallingWorker) {
    TaskPool pool(1);
    std::thread::id taskThread;
    ThreadLog log;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    TaskHandle task = pool.submit([&] {
        taskThread = std::this_thread::get_id();
        pool.parallelFor(50, [&](std::size_t) {
            log.enter();
            log.leave();
        });
        const std::lock_guard lock(mutex);
        done = true;
        ended.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        ended.wait(lock, [&] { return done; });
    }
    task.wait();
    EXPECT_NE(taskThread, std::this_thread::get_id());
    EXPECT_EQ(log.threads(), std::set<std::thread::id>{taskThread});
}

// Items not begun once the stop flag is set are skipped; each thread may
// finish the one it had taken.
TEST(TaskPool, StopFlagSkipsTheItemsNotBegun) {
    for (const unsigned workers : {0u, 3u}) {
        SCOPED_TRACE(testing::Message() << "workers " << workers);
        TaskPool pool(workers);
        std::atomic<bool> stop{false};
        std::atomic<std::size_t> ran{0};
        constexpr std::size_t kStopAt = 10;
        pool.parallelFor(
            10000,
            [&](std::size_t i) {
                ran.fetch_add(1);
                if (i == kStopAt) stop.store(true);
            },
            &stop);
        EXPECT_GE(ran.load(), 1u);
        EXPECT_LE(ran.load(), kStopAt + 1 + workers);
        if (workers == 0) {
            EXPECT_EQ(ran.load(), kStopAt + 1);
        }
    }
}

// Throwing items do not stop the others; the lowest item's exception comes
// back to the caller.
TEST(TaskPool, LowestFailingItemIsRethrownAfterAllRan) {
    for (const unsigned workers : {0u, 3u}) {
        SCOPED_TRACE(testing::Message() << "workers " << workers);
        TaskPool pool(workers);
        std::atomic<int> ran{0};
        try {
            pool.parallelFor(100, [&](std::size_t i) {
                ran.fetch_add(1);
                if (i == 70) throw std::runtime_error("item 70");
                if (i == 30) throw std::runtime_error("item 30");
            });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "item 30");
        }
        EXPECT_EQ(ran.load(), 100);
    }
}

// A task's exception reaches its waiter; a task no worker has begun is run
// by the thread that waits for it (here the only worker, which is busy
// waiting), so a wait inside a task never deadlocks.
TEST(TaskPool, SubmittedTasksRunAndReportTheirFailure) {
    TaskPool pool(1);
    EXPECT_THROW(pool.submit([] { throw std::runtime_error("task"); }).wait(), std::runtime_error);
    int value = 0;
    pool.submit([&] { pool.submit([&] { value = 42; }).wait(); }).wait();
    EXPECT_EQ(value, 42);
    TaskPool none(0);
    int inline_ = 0;
    none.submit([&] { inline_ = 7; }).wait();
    EXPECT_EQ(inline_, 7);
}

// The pool's workers are counted among the threads alive while it lives.
TEST(TaskPool, WorkersCountAmongTheThreadsAlive) {
    const std::uint64_t before = threadsAlive();
    {
        TaskPool pool(4);
        EXPECT_EQ(threadsAlive(), before + 4);
        EXPECT_GE(threadsPeak(), before + 4);
    }
    EXPECT_EQ(threadsAlive(), before);
}

}  // namespace
}  // namespace platform
