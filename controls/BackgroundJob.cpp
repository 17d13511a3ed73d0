#include "BackgroundJob.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

// Qt's queue of calls to the owner's thread keeps its order by means a race
// detector does not see; what the two threads hand over goes through this
// lock, which it does. The owner's thread is only woken through Qt, by an
// event Qt makes, which carries nothing of the job's: a functor queued
// through Qt would be read there before any lock is taken.
struct BackgroundJob::Shared {
    std::mutex mutex;
    std::condition_variable ran;
    std::deque<std::function<void()>> calls;  // handed to the owner, not run yet
    std::uint64_t asked = 0;                  // changes handed to the owner
    std::uint64_t done = 0;                   // of those, run
    bool abandoned = false;

    // On the owner's thread: the calls handed over so far, none once the
    // job is being destroyed.
    void RunCalls() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!calls.empty() && !abandoned) {
            const std::function<void()> call = std::move(calls.front());
            calls.pop_front();
            lock.unlock();
            call();
            lock.lock();
        }
    }
};

namespace {

QEvent::Type WakeType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Lives on the owner's thread; each wake-up posted to it runs the calls
// handed over.
class CallRunner : public QObject {
public:
    explicit CallRunner(std::function<void()> run) : run_(std::move(run)) {}

    bool event(QEvent* event) override {
        if (event->type() != WakeType()) return QObject::event(event);
        // A call may destroy the job, and this with it.
        const std::function<void()> run = run_;
        run();
        return true;
    }

    static void Wake(QObject* runner) {
        const QEvent wake(WakeType());
        QCoreApplication::postEvent(runner, wake.clone());
    }

private:
    std::function<void()> run_;
};

}  // namespace

BackgroundJob::BackgroundJob() : shared_(std::make_shared<Shared>()) {
    owner_ = std::make_unique<CallRunner>([shared = shared_] { shared->RunCalls(); });
}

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
        shared_->calls.push_back([this, finished] {
            worker_.join();
            running_ = false;
            if (finished) finished();
        });
        lock.unlock();
        CallRunner::Wake(owner_.get());
    });
    return true;
}

void BackgroundJob::RunOnOwner(const std::function<void()>& change) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (shared_->abandoned) return;
    const std::uint64_t ticket = ++shared_->asked;
    shared_->calls.push_back([shared = shared_.get(), &change, ticket] {
        change();
        {
            const std::lock_guard<std::mutex> told(shared->mutex);
            shared->done = ticket;
        }
        shared->ran.notify_all();
    });
    lock.unlock();
    CallRunner::Wake(owner_.get());
    lock.lock();
    shared_->ran.wait(lock, [&] { return shared_->done >= ticket || shared_->abandoned; });
}
