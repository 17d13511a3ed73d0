// A job's work on its own thread: the end is told on the thread that made
// the job, and a job destroyed early cancels its work, waits for it and lets
// no queued call reach it afterwards.
#include "BackgroundJob.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Time-outs here only end a hang; no case waits them out when it passes.
constexpr auto kHang = std::chrono::seconds(20);

// finished runs on the thread that made the job, after the work and after
// the changes the work handed there; the job counts as running until then.
TEST(BackgroundJobTest, TheEndAndTheChangesRunOnTheThreadThatMadeTheJob) {
    // The main thread, and a thread of its own that runs an event loop.
    for (const bool onMainThread : {true, false}) {
        SCOPED_TRACE(onMainThread ? "main thread" : "other thread");
        // Checked on the owner's thread, while the threads compared exist.
        const auto run = [onMainThread] {
            QThread* const owner = QThread::currentThread();
            EXPECT_EQ(onMainThread, owner == QCoreApplication::instance()->thread());
            QThread* worker = nullptr;
            QThread* changedOn = nullptr;
            QThread* finishedOn = nullptr;
            bool runningAtEnd = true;
            int order = 0, changedAt = 0, finishedAt = 0;
            BackgroundJob job;
            QEventLoop loop;
            ASSERT_TRUE(job.Start(
                [&] {
                    worker = QThread::currentThread();
                    job.RunOnOwner([&] {
                        changedOn = QThread::currentThread();
                        changedAt = ++order;
                    });
                },
                [&] {
                    finishedOn = QThread::currentThread();
                    finishedAt = ++order;
                    runningAtEnd = job.Running();
                    loop.quit();
                }));
            EXPECT_TRUE(job.Running());
            // A second start while the work runs is refused.
            EXPECT_FALSE(job.Start([] {}));
            QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kHang), &loop, &QEventLoop::quit);
            loop.exec();
            EXPECT_FALSE(job.Running());
            EXPECT_NE(worker, nullptr);
            EXPECT_NE(worker, owner);
            EXPECT_EQ(changedOn, owner);
            EXPECT_EQ(finishedOn, owner);
            EXPECT_EQ(changedAt, 1);
            EXPECT_EQ(finishedAt, 2);
            EXPECT_FALSE(runningAtEnd);
        };
        if (onMainThread) {
            run();
        } else {
            std::thread thread(run);
            thread.join();
        }
    }
}

// Destroyed while the work waits for a change on the owner's thread or while
// it runs on, and destroyed after the work ended but before its end was told:
// the work sees the cancel and has ended when the destructor returns, and
// nothing queued for the owner runs afterwards.
TEST(BackgroundJobTest, ADestroyedJobCancelsItsWorkWaitsForItAndCallsNothingAfter) {
    enum class At { WaitingForAChange, Working, WorkEnded };
    struct Case {
        const char* name;
        At at;
    };
    for (const Case& c : {Case{"waiting for a change", At::WaitingForAChange}, Case{"working", At::Working},
                          Case{"work ended", At::WorkEnded}}) {
        SCOPED_TRACE(c.name);
        auto job = std::make_unique<BackgroundJob>();
        BackgroundJob* const running = job.get();
        std::atomic<bool> changing{false}, sawCancel{false}, ended{false};
        std::atomic<int> changes{0};
        bool finished = false;
        ASSERT_TRUE(job->Start(
            [&, running] {
                const Clock::time_point hang = Clock::now() + kHang;
                if (c.at != At::WorkEnded) {
                    while (!running->CancelFlag() && Clock::now() < hang) {
                        if (c.at == At::WaitingForAChange) {
                            changing = true;
                            running->RunOnOwner([&] { ++changes; });
                        } else {
                            changing = true;
                            std::this_thread::yield();
                        }
                    }
                    sawCancel = running->CancelFlag().load();
                }
                ended = true;
            },
            [&] { finished = true; }));
        if (c.at == At::WorkEnded) {
            // The end is queued for this thread, which has not run it yet.
            for (const Clock::time_point hang = Clock::now() + kHang; !ended && Clock::now() < hang;)
                std::this_thread::yield();
            ASSERT_TRUE(ended);
        } else {
            // The work is under way (for the first case, blocked on a change
            // this thread does not run until the job is gone).
            for (const Clock::time_point hang = Clock::now() + kHang; !changing && Clock::now() < hang;)
                std::this_thread::yield();
            ASSERT_TRUE(changing);
        }
        const Clock::time_point destroyedAt = Clock::now();
        job.reset();
        EXPECT_TRUE(ended) << "the destructor returned before the work ended";
        if (c.at != At::WorkEnded) {
            EXPECT_TRUE(sawCancel);
            EXPECT_LT(Clock::now() - destroyedAt, kHang / 2) << "the work was not cancelled";
        }
        const int changesThen = changes;
        // Whatever was queued for the job's owner is gone with it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(finished);
        EXPECT_EQ(changes, changesThen);
        EXPECT_EQ(changes, 0);
    }
}

}  // namespace
