#include "cFrameTimer.h"

#include "MonotonicClock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// Longer waits are looked at again after this long, so that a clock that
// jumps (or a manual one) is followed closely.
constexpr int RecheckMs = 10;
}  // namespace

cFrameTimer::cFrameTimer(InputState& input) : input_(input) {}

cFrameTimer::~cFrameTimer() { Stop(); }

bool cFrameTimer::Start(int startDelayMs, double periodMs, Step step) {
    Stop();
    if (!QCoreApplication::instance() || !QAbstractEventDispatcher::instance(QThread::currentThread())) return false;
    step_ = std::move(step);
    periodMs_ = periodMs;
    t0_ = -1;
    n_ = 0;
    if (!timer_ || timer_->thread() != QThread::currentThread()) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { Run(); });
    }
    input_.Busy.store(true, std::memory_order_release);
    timer_->start(std::max(startDelayMs, 0));
    return true;
}

void cFrameTimer::Stop() {
    input_.Busy.store(false, std::memory_order_release);
    if (timer_ && timer_->thread() == QThread::currentThread()) timer_->stop();
}

bool cFrameTimer::Pending() const { return timer_ && timer_->isActive(); }

void cFrameTimer::Run() {
    if (t0_ < 0) t0_ = MonotonicMicroseconds();
    while (input_.Busy.load(std::memory_order_acquire)) {
        const double dueUs = double(t0_) + double(n_) * periodMs_ * 1000.0;
        const double remainingMs = (dueUs - double(MonotonicMicroseconds())) / 1000.0;
        if (remainingMs > 0) {
            // Bounded before it becomes an int: the period of a very low rate does not fit one.
            timer_->start(int(std::min(double(RecheckMs), std::ceil(remainingMs))));
            return;
        }
        // A full ring: the frame waits for the caller to read.
        if (!RingHasRoom(input_)) {
            timer_->start(RecheckMs);
            return;
        }
        if (!step_(n_, FrameSlot(input_))) {
            input_.Busy.store(false, std::memory_order_release);
            return;
        }
        PublishFrame(input_);
        ++n_;
    }
}
