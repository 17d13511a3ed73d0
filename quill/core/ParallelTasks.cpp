#include "ParallelTasks.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// The pool hands a task to its thread by means a race detector does not
// see; this release and acquire state the order the pool keeps anyway:
// everything done before a helper is asked for happens before its work.
std::atomic<std::uint64_t> handedOver{0};

}  // namespace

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
        std::function<void()> help = [shared, work] {
            handedOver.load(std::memory_order_acquire);
            work();
            if (shared->helping.fetch_sub(1) == 1) shared->helping.notify_all();
        };
        handedOver.fetch_add(1, std::memory_order_release);
        // Only threads free now are asked: a busy pool never makes the caller wait for a start.
        const bool started = pool->tryStart(std::move(help));
        if (!started) {
            shared->helping.fetch_sub(1);
            break;
        }
    }
    work();
    for (int left = shared->helping.load(); left != 0; left = shared->helping.load()) shared->helping.wait(left);
}
