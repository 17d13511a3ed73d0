// Built for the race stage only (scripts/run-tsan): a task on the pool and a
// slot the event loop runs write one variable with nothing ordering them.
// The stage fails unless the race detector reports this race, so a
// suppression or an option that would hide races between the pool and the
// interface thread fails it as well.
#include "ParallelTasks.h"

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

int canary = 0;
// Relaxed: it lets the slot see the task's write without ordering the two
// for the race detector.
std::atomic<bool> taskWrote{false};

[[gnu::noinline]] void RaceCanaryPoolTask() {
    canary = 1;
    taskWrote.store(true, std::memory_order_relaxed);
}

[[gnu::noinline]] void RaceCanarySlot() {
    if (!taskWrote.load(std::memory_order_relaxed)) return;
    canary = 2;
    QApplication::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, &RaceCanarySlot);
    poll.start(1);
    // A task that never ran is a failure of its own, not a quiet pass.
    QTimer::singleShot(60000, &app, [] {
        std::fputs("race canary: the pool task did not run\n", stderr);
        QApplication::exit(2);
    });
    StartPoolTask(&RaceCanaryPoolTask);
    const int result = app.exec();
    std::printf("race canary: %d\n", canary);
    return result;
}
