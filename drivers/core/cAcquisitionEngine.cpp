#include "cAcquisitionEngine.h"

#include "Formats.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

namespace {
// A frame is taken once less than half a millisecond remains to its due time.
constexpr double DueTolerance = 0.5;
// How often a timer-form loop looks for room in a full ring.
constexpr int FullRingRetryMs = 10;
// Longer waits are taken in several steps.
constexpr double MaxTimerWaitMs = 3600000.0;
}  // namespace

cAcquisitionEngine::cAcquisitionEngine(InputState& input) : input_(input) {}

cAcquisitionEngine::~cAcquisitionEngine() { Stop(); }

double cAcquisitionEngine::ElapsedMs() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0_).count();
}

bool cAcquisitionEngine::Start(Form form, float rate, ReadFrameProc read, QString* error) {
    Stop();
    read_ = std::move(read);
    period_ = 1000.0f / rate;
    c_ = 0;
    list_.assign(input_.Ring.begin(), input_.Ring.begin() + input_.RingChannels);
    t0_ = Clock::now();
    input_.Busy.store(true, std::memory_order_release);
    if (form == Form::Thread) {
        try {
            thread_ = std::thread(&cAcquisitionEngine::ThreadLoop, this);
        } catch (const std::system_error& e) {
            input_.Busy.store(false, std::memory_order_release);
            if (error) *error = SystemErrorText(e.code().value() ? e.code().value() : EAGAIN);
            return false;
        }
        return true;
    }
    // Timer form: steps run from the event loop of the calling thread.
    if (!QCoreApplication::instance() || !QAbstractEventDispatcher::instance(QThread::currentThread())) {
        input_.Busy.store(false, std::memory_order_release);
        return false;
    }
    if (!timer_ || timer_->thread() != QThread::currentThread()) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { TimerStep(); });
    }
    timer_->start(0);
    return true;
}

void cAcquisitionEngine::Stop() {
    input_.Busy.store(false, std::memory_order_release);
    WakeProducer(input_, true);
    if (thread_.joinable()) thread_.join();
    if (timer_ && timer_->thread() == QThread::currentThread()) timer_->stop();
}

void cAcquisitionEngine::WriteFrame() {
    std::int16_t* slot = FrameSlot(input_);
    read_(c_, list_.data(), std::int32_t(list_.size()), slot);
    PublishFrame(input_);
    ++c_;
}

void cAcquisitionEngine::ThreadLoop() {
    std::unique_lock<std::mutex> lock(input_.SignalLock, std::defer_lock);
    const auto busy = [this] { return input_.Busy.load(std::memory_order_acquire); };
    while (busy()) {
        // Wait for the frame's due time; a stop wakes the wait at once.
        const double due = Due(c_);
        const double elapsed = ElapsedMs();
        if (due - elapsed >= DueTolerance) {
            // Longer waits are taken in several steps: the period of a very
            // low rate does not fit the clock's ticks.
            const double until = std::min(due - DueTolerance, elapsed + MaxTimerWaitMs);
            const auto deadline =
                t0_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(until));
            lock.lock();
            input_.ProducerWaiting.store(true, std::memory_order_seq_cst);
            input_.Signal.wait_until(lock, deadline, [&] { return !busy() || Clock::now() >= deadline; });
            input_.ProducerWaiting.store(false, std::memory_order_relaxed);
            lock.unlock();
            continue;
        }
        // A full ring waits for the consumer; nothing is overwritten.
        if (!RingHasRoom(input_)) {
            lock.lock();
            input_.ProducerWaiting.store(true, std::memory_order_seq_cst);
            input_.Signal.wait(lock, [&] { return !busy() || RingHasRoom(input_); });
            input_.ProducerWaiting.store(false, std::memory_order_relaxed);
            lock.unlock();
            continue;
        }
        WriteFrame();
    }
}

void cAcquisitionEngine::TimerStep() {
    // Frames that are due are taken back to back until the schedule is met,
    // then the timer is set for the next one; a full ring is looked at again
    // shortly (its consumer runs on this same thread).
    while (input_.Busy.load(std::memory_order_acquire)) {
        const double wait = Due(c_) - ElapsedMs();
        if (wait >= DueTolerance) {
            timer_->start(int(std::ceil(std::min(wait - DueTolerance, MaxTimerWaitMs))));
            return;
        }
        if (!RingHasRoom(input_)) {
            timer_->start(FullRingRetryMs);
            return;
        }
        WriteFrame();
    }
}
