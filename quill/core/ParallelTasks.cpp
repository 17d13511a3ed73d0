#include "ParallelTasks.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

void RunParallelTasks(std::int32_t count, const std::function<void(std::int32_t)>& task) {
    if (count <= 0) return;
    struct Shared {
        std::atomic<std::int32_t> next{0};
        std::atomic<int> helping{0};
    };
    const auto shared = std::make_shared<Shared>();
    const auto work = [&shared = *shared, &task, count] {
        for (std::int32_t t = shared.next++; t < count; t = shared.next++) task(t);
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int helpers = std::min(pool->maxThreadCount(), count) - 1;
    for (int h = 0; h < helpers; ++h) {
        shared->helping.fetch_add(1);
        // Only threads free now are asked: a busy pool never makes the caller wait for a start.
        const bool started = pool->tryStart([shared, work] {
            work();
            if (shared->helping.fetch_sub(1) == 1) shared->helping.notify_all();
        });
        if (!started) {
            shared->helping.fetch_sub(1);
            break;
        }
    }
    work();
    for (int left = shared->helping.load(); left != 0; left = shared->helping.load()) shared->helping.wait(left);
}
