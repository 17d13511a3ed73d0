// Work shared out over the cores: every task runs once whatever the pool is
// doing, including when a task shares out work of its own or the pool is
// held by other work.
#include "ParallelTasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

TEST(ParallelTasks, EveryTaskRunsOnceAlsoFromInsideATask) {
    for (const std::int32_t count : {0, 1, 7, 1000}) {
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
        RunParallelTasks(count, [&](std::int32_t t) { ++runs[static_cast<std::size_t>(t)]; });
        for (std::int32_t t = 0; t < count; ++t) EXPECT_EQ(runs[static_cast<std::size_t>(t)], 1) << count << " " << t;
    }
    // Nested: inner calls find the pool taken by the outer tasks and must still finish.
    std::vector<std::atomic<int>> inner(64 * 64);
    RunParallelTasks(64, [&](std::int32_t outer) {
        RunParallelTasks(64, [&](std::int32_t t) { ++inner[static_cast<std::size_t>(outer * 64 + t)]; });
    });
    for (std::size_t i = 0; i < inner.size(); ++i) ASSERT_EQ(inner[i], 1) << i;
}

namespace {

// Time-outs here only end a hang.
constexpr auto kHang = std::chrono::seconds(60);

// Every thread of the pool held by other work while it lives.
class PoolHeld {
public:
    PoolHeld() : threads_(ParallelThreadCount()) {
        for (int t = 0; t < threads_; ++t) {
            StartPoolTask([this] {
                std::unique_lock<std::mutex> lock(mutex_);
                ++blocked_;
                changed_.notify_all();
                changed_.wait_for(lock, kHang, [this] { return release_; });
                --blocked_;
                changed_.notify_all();
            });
        }
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, kHang, [this] { return blocked_ == threads_; });
    }
    ~PoolHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        release_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, kHang, [this] { return blocked_ == 0; });
    }
    PoolHeld(const PoolHeld&) = delete;
    PoolHeld& operator=(const PoolHeld&) = delete;

    bool AllHeld() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return blocked_ == threads_;
    }

private:
    const int threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int blocked_ = 0;
    bool release_ = false;
};

}  // namespace

// Tasks added while earlier ones run each run once; Wait returns when all
// have, even while every pool thread is held by other work, and Drop forgets
// those not started.
TEST(ParallelTasks, AQueueRunsEachTaskOnceAndItsWaitNeedsNoFreeThread) {
    std::vector<std::atomic<int>> runs(2000);
    {
        TaskQueue queue;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            queue.Add([&runs, i] { ++runs[i]; });
            if (i == runs.size() / 2) queue.Wait();
        }
        queue.Wait();
        for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i], 1) << i;
    }

    PoolHeld held;
    ASSERT_TRUE(held.AllHeld());
    std::atomic<int> done{0};
    TaskQueue queue;
    for (int i = 0; i < 100; ++i) queue.Add([&done] { ++done; });
    queue.Wait();
    EXPECT_EQ(done, 100);
    for (int i = 0; i < 100; ++i) queue.Add([&done] { ++done; });
    queue.Drop();
    EXPECT_EQ(done, 100);
}

// The pool held, the tasks wait in the queue until Wait runs them on the
// calling thread: in the order they were added.
TEST(ParallelTasks, AQueueTakesItsTasksInTheOrderTheyWereAdded) {
    PoolHeld held;
    ASSERT_TRUE(held.AllHeld());
    std::vector<int> order;
    TaskQueue queue;
    for (int i = 0; i < 50; ++i) queue.Add([&order, i] { order.push_back(i); });
    queue.Wait();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

// A task already running on a pool thread when Wait or Drop is called: they
// return only once it has ended, though none is left for them to run.
TEST(ParallelTasks, AQueuesWaitAndDropReturnOnlyOnceTheRunningTasksHaveEnded) {
    struct Case {
        const char* name;
        void (TaskQueue::*call)();
    };
    for (const Case& c : {Case{"Wait", &TaskQueue::Wait}, Case{"Drop", &TaskQueue::Drop}}) {
        SCOPED_TRACE(c.name);
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false, waiting = false, returned = false;
        std::atomic<bool> ended{false};
        TaskQueue queue;
        queue.Add([&] {
            std::unique_lock<std::mutex> lock(mutex);
            started = true;
            changed.notify_all();
            changed.wait_for(lock, kHang, [&] { return waiting; });
            // Time for a call that does not wait to return and say so; one
            // that waits makes this run out.
            changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return returned; });
            ended = true;
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, kHang, [&] { return started; }));
            waiting = true;
            changed.notify_all();
        }
        (queue.*c.call)();
        const bool endedAtReturn = ended;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            returned = true;
            changed.notify_all();
        }
        EXPECT_TRUE(endedAtReturn);
    }
}
