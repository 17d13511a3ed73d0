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

    // Every pool thread blocked until the queue's work is done; the time-outs only end a hang.
    struct {
        std::mutex mutex;
        std::condition_variable changed;
        int blocked = 0;
        bool release = false;
    } gate;
    const int threads = ParallelThreadCount();
    for (int t = 0; t < threads; ++t) {
        StartPoolTask([&gate] {
            std::unique_lock<std::mutex> lock(gate.mutex);
            ++gate.blocked;
            gate.changed.notify_all();
            gate.changed.wait_for(lock, std::chrono::seconds(60), [&gate] { return gate.release; });
            --gate.blocked;
            gate.changed.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate.blocked == threads; });
        ASSERT_EQ(gate.blocked, threads);
    }
    std::atomic<int> done{0};
    {
        TaskQueue queue;
        for (int i = 0; i < 100; ++i) queue.Add([&done] { ++done; });
        queue.Wait();
        EXPECT_EQ(done, 100);
        for (int i = 0; i < 100; ++i) queue.Add([&done] { ++done; });
        queue.Drop();
    }
    EXPECT_EQ(done, 100);
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.release = true;
    gate.changed.notify_all();
    gate.changed.wait_for(lock, std::chrono::seconds(60), [&gate] { return gate.blocked == 0; });
}
