#include "ParallelTasks.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// The pool hands a task to its thread by means a race detector does not
// see; this release and acquire state the order the pool keeps anyway:
// everything done before a task is handed over, the task itself made
// included, happens before its work. The task is made here rather than by
// Qt, so that nothing of it is written after the release or read before the
// acquire.
std::atomic<std::uint64_t> handedOver{0};

class PoolTask : public QRunnable {
public:
    explicit PoolTask(std::function<void()> task) : task_(std::move(task)) {}
    void run() override {
        handedOver.load(std::memory_order_acquire);
        task_();
    }

    // Made and released; Qt's pool owns it once started.
    static PoolTask* Hand(std::function<void()> task) {
        auto* made = new PoolTask(std::move(task));
        handedOver.fetch_add(1, std::memory_order_release);
        return made;
    }

private:
    std::function<void()> task_;
};

void StartOnPool(std::function<void()> task) { QThreadPool::globalInstance()->start(PoolTask::Hand(std::move(task))); }

}  // namespace

int ParallelThreadCount() { return std::max(QThreadPool::globalInstance()->maxThreadCount(), 1); }

void RunParallelTasks(std::int32_t count, const std::function<void(std::int32_t)>& task) {
    if (count <= 0) return;
    struct Shared {
        std::atomic<std::int32_t> next{0};
        std::atomic<int> helping{0};
    };
    const auto shared = std::make_shared<Shared>();
    // Relaxed: the count only hands out the tasks and orders none after
    // another, so the race detector takes it for no order between them.
    const auto work = [&shared = *shared, &task, count] {
        const auto take = [&shared] { return shared.next.fetch_add(1, std::memory_order_relaxed); };
        for (std::int32_t t = take(); t < count; t = take()) task(t);
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int helpers = std::min(ParallelThreadCount(), count) - 1;
    for (int h = 0; h < helpers; ++h) {
        shared->helping.fetch_add(1);
        PoolTask* help = PoolTask::Hand([shared, work] {
            work();
            if (shared->helping.fetch_sub(1) == 1) shared->helping.notify_all();
        });
        // Only threads free now are asked: a busy pool never makes the caller wait for a start.
        if (!pool->tryStart(help)) {
            delete help;
            shared->helping.fetch_sub(1);
            break;
        }
    }
    work();
    for (int left = shared->helping.load(); left != 0; left = shared->helping.load()) shared->helping.wait(left);
}

void StartPoolTask(std::function<void()> task) { StartOnPool(std::move(task)); }

struct TaskQueue::Shared {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::function<void()>> tasks;
    int running = 0;   // tasks taken and not yet done
    int drainers = 0;  // pool threads asked to take tasks

    // Runs tasks until none is left; false when there was none to run.
    bool Drain(std::unique_lock<std::mutex>& lock) {
        bool any = false;
        while (!tasks.empty()) {
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            ++running;
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
            --running;
            any = true;
        }
        if (any && running == 0) idle.notify_all();
        return any;
    }
};

TaskQueue::TaskQueue() : shared_(std::make_shared<Shared>()) {}

TaskQueue::~TaskQueue() { Drop(); }

void TaskQueue::Add(std::function<void()> task) {
    bool more = false;
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->tasks.push_back(std::move(task));
        // The caller is busy adding: the pool's threads but one take them.
        if (shared_->drainers < ParallelThreadCount() - 1 || shared_->drainers == 0) {
            ++shared_->drainers;
            more = true;
        }
    }
    if (!more) return;
    StartOnPool([shared = shared_] {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->Drain(lock);
        --shared->drainers;
    });
}

void TaskQueue::Wait() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->Drain(lock);
    shared_->idle.wait(lock, [this] { return shared_->running == 0; });
}

void TaskQueue::Drop() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->tasks.clear();
    shared_->idle.wait(lock, [this] { return shared_->running == 0; });
}
