#include "BackgroundJob.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <mutex>

// Qt's queue of calls to the owner's thread keeps its order by means a race
// detector does not see; what the two threads hand over goes through this
// lock, which it does.
struct BackgroundJob::Shared {
    std::mutex mutex;
    std::condition_variable ran;
    std::uint64_t asked = 0;  // changes handed to the owner
    std::uint64_t done = 0;   // of those, run
    bool abandoned = false;
};

BackgroundJob::BackgroundJob() : owner_(std::make_unique<QObject>()), shared_(std::make_shared<Shared>()) {}

BackgroundJob::~BackgroundJob() {
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->abandoned = true;
    }
    shared_->ran.notify_all();
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
    // Nothing ran on this thread since: the calls still queued go with it.
    owner_.reset();
}

bool BackgroundJob::Start(std::function<void()> work, std::function<void()> finished) {
    if (running_) return false;
    if (worker_.joinable()) worker_.join();
    running_ = true;
    worker_ = std::thread([this, work = std::move(work), finished = std::move(finished)] {
        work();
        std::unique_lock<std::mutex> lock(shared_->mutex);
        if (shared_->abandoned) return;
        lock.unlock();
        QMetaObject::invokeMethod(
            owner_.get(),
            [this, shared = shared_, finished] {
                { const std::lock_guard<std::mutex> seen(shared->mutex); }
                worker_.join();
                running_ = false;
                if (finished) finished();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void BackgroundJob::RunOnOwner(const std::function<void()>& change) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (shared_->abandoned) return;
    const std::uint64_t ticket = ++shared_->asked;
    lock.unlock();
    QMetaObject::invokeMethod(
        owner_.get(),
        [shared = shared_, &change, ticket] {
            { const std::lock_guard<std::mutex> seen(shared->mutex); }
            change();
            {
                const std::lock_guard<std::mutex> told(shared->mutex);
                shared->done = ticket;
            }
            shared->ran.notify_all();
        },
        Qt::QueuedConnection);
    lock.lock();
    shared_->ran.wait(lock, [&] { return shared_->done >= ticket || shared_->abandoned; });
}
