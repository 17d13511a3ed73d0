// Work shared out over the cores: every task runs once whatever the pool is
// doing, including when a task shares out work of its own or the pool is
// held by other work.
#include "ParallelTasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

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

namespace {

// The state the system gives a thread of this process ('R' running, 'S'
// asleep in a wait, ...); 0 when it cannot be read.
char ThreadState(pid_t tid) {
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // "tid (name) state ...": the name may hold anything, the state follows its last ')'.
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '\0';
}

// A flag one thread sets and another waits for; reading it takes no lock, so
// a read never puts the reader to sleep.
class Event {
public:
    void Set() {
        std::lock_guard lock(mutex_);
        set_ = true;
        changed_.notify_all();
    }
    bool IsSet() const { return set_; }
    // False when it was not set within the time of a hang.
    bool Wait() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kHang, [this] { return set_.load(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> set_{false};
};

}  // namespace

// A task already running on a pool thread when Wait or Drop is called: they
// return only once it has ended, though none is left for them to run. The
// task ends only after the call has either gone to sleep (as one that waits
// for it does, and nothing else puts the caller to sleep meanwhile) or
// returned (as one that does not wait does, before it could end): so a call
// that does not wait returns before the task ends, however slow the machine.
TEST(ParallelTasks, AQueuesWaitAndDropReturnOnlyOnceTheRunningTasksHaveEnded) {
    const pid_t caller = gettid();
    ASSERT_EQ(ThreadState(caller), 'R') << "the states of this process's threads can be read";
    struct Case {
        const char* name;
        void (TaskQueue::*call)();
    };
    for (const Case& c : {Case{"Wait", &TaskQueue::Wait}, Case{"Drop", &TaskQueue::Drop}}) {
        SCOPED_TRACE(c.name);
        // Shared with the task, which a call that does not wait leaves running.
        struct Flags {
            Event started, ended;
            std::atomic<bool> calling{false}, returned{false}, hung{false};
        };
        const auto flags = std::make_shared<Flags>();
        TaskQueue queue;
        queue.Add([flags, caller] {
            flags->started.Set();
            const auto hang = std::chrono::steady_clock::now() + kHang;
            // The call's sleep counts only once the caller is on its way into it.
            while (!flags->returned && !(flags->calling && ThreadState(caller) == 'S')) {
                if (std::chrono::steady_clock::now() > hang) {
                    flags->hung = true;
                    break;
                }
                std::this_thread::yield();
            }
            flags->ended.Set();
        });
        ASSERT_TRUE(flags->started.Wait());
        flags->calling = true;
        (queue.*c.call)();
        const bool endedAtReturn = flags->ended.IsSet();
        flags->returned = true;
        EXPECT_TRUE(endedAtReturn);
        ASSERT_TRUE(flags->ended.Wait());
        EXPECT_FALSE(flags->hung) << "the call neither returned nor slept";
    }
}
