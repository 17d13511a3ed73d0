#include "PtyInstrument.h"

#include <QLoggingCategory>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstrument, "platform.instruments")

PtyInstrument::PtyInstrument(std::unique_ptr<InstrumentSimulator> simulator) : simulator_(std::move(simulator)) {}

PtyInstrument::~PtyInstrument() {
    Close();
    if (reserved_ >= 0) ::close(reserved_);
}

bool PtyInstrument::Start(QString* error) {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Raw at once, so nothing is cooked when the driver opens the line. The
    // slave is closed here again: the master then reads a hang-up while no
    // program holds the port, and the instrument sends nothing meanwhile.
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    ::close(slave_);
    slave_ = -1;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    slavePath_ = QString::fromLocal8Bit(name);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void PtyInstrument::Close() {
    if (thread_.joinable()) {
        stop_ = true;
        const char c = 0;
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
        thread_.join();
    }
    // A slave held open keeps the number taken once the master has closed
    // and its name has gone.
    if (master_ >= 0 && reserved_ < 0 && !slavePath_.isEmpty())
        reserved_ = ::open(slavePath_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    for (int* fd : {&master_, &slave_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

QByteArray PtyInstrument::HostBytes() const {
    std::lock_guard guard(receivedLock_);
    return received_;
}

void PtyInstrument::Run() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    QByteArray pending;
    while (!stop_) {
        pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // 5 ms is finer than any gate of the instruments; the thread sleeps in between.
        ::poll(p, 2, 5);
        // No program holds the port: the instrument idles until one opens it.
        const bool held = !(p[0].revents & POLLHUP);
        if (!held) ::poll(&p[1], 1, 5);
        if (stop_) break;
        // What the host wrote before it closed the port is still read.
        if (p[0].revents & POLLIN) {
            char buffer[1024];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                const QByteArray bytes(buffer, n);
                {
                    std::lock_guard guard(receivedLock_);
                    received_ += bytes;
                }
                pending += simulator_->HostBytes(bytes);
            }
        }
        const auto now = Clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
        if (!held) {
            last = now;
            pending.clear();
        } else if (ms > 0) {
            last += std::chrono::milliseconds(ms);
            pending += simulator_->Advance(ms);
        }
        if (!pending.isEmpty()) {
            const ssize_t n = ::write(master_, pending.constData(), pending.size());
            if (n > 0) pending.remove(0, n);
            else if (n < 0 && errno != EAGAIN) qCDebug(lcInstrument) << "write:" << std::strerror(errno);
        }
    }
}
