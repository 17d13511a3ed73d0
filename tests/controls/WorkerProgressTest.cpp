// A job waited for with a progress window: the user's input is held back
// until the job ends or its window shows, and a Cancel pressed before the
// work starts is one it sees.
#include "WorkerProgress.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// A click on a button of the waiting window while the job runs: the job goes
// on until the click has had its chance to run (its progress window first,
// when that shows).
TEST(WorkerProgressTest, AClickWhileTheJobRunsWaitsForItsEndOrIsKeptFromTheWindowByItsProgress) {
    struct Case {
        const char* name;
        int delayMs;           // before the progress window shows
        bool shows;            // within the job
        int clicksAfterwards;  // held and given back, or dropped behind the modal window
    };
    for (const Case& c : {Case{"no progress window", 60000, false, 1}, Case{"progress window shown", 200, true, 0}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("Go"), &window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        int clicksDuringJob = -1;
        WorkerProgress how;
        how.Parent = &window;
        how.DelayMs = c.delayMs;
        QTimer click;
        bool clicked = false;
        how.Hook = [&](QProgressDialog& progress) {
            // From the wait's own event loop: the click at once, the job's end
            // once the click was delivered or held (and the window showed, when
            // it will).
            click.setInterval(0);
            QObject::connect(&click, &QTimer::timeout, [&] {
                if (!clicked) {
                    clicked = true;
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
                if (c.shows && !progress.isVisible()) return;
                clicksDuringJob = clicks;
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    release = true;
                }
                released.notify_all();
                click.stop();
            });
            click.start();
        };
        const bool finished = RunWithProgress(
            how,
            [&](const std::atomic<bool>&) {
                // The guard only ends a hang.
                std::unique_lock<std::mutex> lock(mutex);
                released.wait_for(lock, std::chrono::seconds(30), [&release] { return release; });
            },
            [] { return 0.0; });
        EXPECT_TRUE(finished);
        EXPECT_TRUE(release);
        EXPECT_EQ(clicksDuringJob, 0);
        EXPECT_EQ(clicks, 0);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks, c.clicksAfterwards);
    }
}

// Cancel pressed on the progress window as it is made (as tests do) comes
// before the work: the work sees it from its start, whatever the timing.
TEST(WorkerProgressTest, ACancelPressedAsTheProgressIsMadeIsSeenFromTheWorksStart) {
    WorkerProgress how;
    how.DelayMs = 60000;
    how.Hook = [](QProgressDialog& progress) { progress.cancel(); };
    bool cancelledAtStart = false;
    const bool finished = RunWithProgress(
        how, [&cancelledAtStart](const std::atomic<bool>& cancel) { cancelledAtStart = cancel; }, [] { return 0.0; });
    EXPECT_TRUE(cancelledAtStart);
    EXPECT_FALSE(finished);
}

}  // namespace
