/*
 * Implements simulated ports. SimulatedPort holds the wire state under one mutex, SimulatedLine is
 * the host's SerialLine over that state, and a name table lets OpenSerialDevice find registered
 * ports. Every peer callback here runs after the lock is released, so a peer may call PeerSend
 * from inside one without deadlocking. A line keeps its port alive through a shared_ptr, open_
 * lets only one host line exist at a time, and after PeerClose the host reads as unplugged once
 * its pending bytes are taken.
 */
#include "SimulatedLine.h"

#include <QHash>

#include <algorithm>
#include <chrono>

SerialPeer::~SerialPeer() = default;

// The host side of a simulated port.
class SimulatedLine : public SerialLine {
public:
    explicit SimulatedLine(std::shared_ptr<SimulatedPort> port) : port_(std::move(port)) {}
    // Clearing open_ lets the port be opened again; the peer is told only after the lock is
    // released.
    ~SimulatedLine() override {
        SerialPeer* peer = nullptr;
        {
            std::lock_guard guard(port_->lock_);
            port_->open_ = false;
            peer = port_->peer_;
        }
        if (peer) peer->OnHostOpen(false);
    }
    // There is no real line to set up, so any settings are accepted.
    bool Configure(const LineSettings&, int, QString*) override { return true; }
    bool ReadAvailable(QByteArray& into, qint64 max) override {
        // Looking before taking the lock lets a peer with its own clock PeerSend its bytes in time
        // for this read.
        Look();
        std::lock_guard guard(port_->lock_);
        const qint64 n = std::min<qint64>(max, port_->toHost_.size());
        into.append(port_->toHost_.left(n));
        port_->toHost_.remove(0, n);
        port_->read_ += n;
        // Stays true until the peer has closed and all its bytes are taken: with 5 bytes left
        // after close and max 3, the first call returns true and the next returns false.
        return !(port_->closed_ && port_->toHost_.isEmpty());
    }
    qint64 BytesAvailable() override {
        Look();
        std::lock_guard guard(port_->lock_);
        return port_->toHost_.size();
    }
    bool Write(const QByteArray& bytes) override {
        SerialPeer* peer = nullptr;
        {
            std::lock_guard guard(port_->lock_);
            // After the peer closes, writes fail and the bytes are not recorded.
            if (port_->closed_) return false;
            // Recorded for HostWritten even when no peer is set.
            port_->written_.append(bytes);
            peer = port_->peer_;
        }
        if (peer) peer->OnHostBytes(bytes);
        return true;
    }
    qint64 BytesToWrite() override { return 0; }  // the peer takes bytes as they are written
    bool WaitReadable(int ms) override {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
        // Called only while the lock is held, both directly and by wait_until.
        const auto ready = [&] { return !port_->toHost_.isEmpty() || port_->closed_; };
        for (;;) {
            // A peer with a clock of its own is looked at again as it asks,
            // so its bytes come while the host sleeps here.
            const int again = Look();
            std::unique_lock guard(port_->lock_);
            if (ready()) return true;
            const auto now = Clock::now();
            if (now >= deadline) return false;
            // With again at -1 the wait runs to the deadline; otherwise it is capped, at 1 ms or
            // more, so with again 20 and 500 ms left it waits 20 ms and loops to look again.
            const auto until =
                again < 0 ? deadline : std::min(deadline, now + std::chrono::milliseconds(std::max(again, 1)));
            // The predicate covers spurious wakeups; PeerSend and PeerClose notify. On a timeout
            // the loop checks the deadline again.
            if (port_->readable_.wait_until(guard, until, ready)) return true;
        }
    }
    bool SetModemLines(bool dtr, bool rts) override {
        SerialPeer* peer = nullptr;
        {
            std::lock_guard guard(port_->lock_);
            // A port without modem lines refuses them, as a pseudo-terminal does.
            if (!port_->modemLines_ || port_->closed_) return false;
            peer = port_->peer_;
        }
        if (peer) peer->OnModemLines(dtr, rts);
        return true;
    }
    bool SetBreak(bool on) override {
        SerialPeer* peer = nullptr;
        {
            std::lock_guard guard(port_->lock_);
            if (port_->closed_) return false;
            peer = port_->peer_;
        }
        if (peer) peer->OnBreak(on);
        return true;
    }
    bool GetModemStatus(ModemStatus* status) override {
        *status = {};
        SerialPeer* peer = nullptr;
        {
            std::lock_guard guard(port_->lock_);
            if (!port_->modemLines_ || port_->closed_) return false;
            peer = port_->peer_;
        }
        if (peer) *status = peer->InputLines();
        return true;
    }
    // Set only at construction, so it is read without the lock.
    bool HasModemLines() const override { return port_->modemLines_; }
    bool Unplugged() const override {
        std::lock_guard guard(port_->lock_);
        return port_->closed_ && port_->toHost_.isEmpty();
    }

private:
    // Returns the peer's next look interval, or -1 when the peer has closed or none is set.
    int Look() {
        SerialPeer* peer = nullptr;
        {
            std::lock_guard guard(port_->lock_);
            if (port_->closed_) return -1;
            peer = port_->peer_;
        }
        return peer ? peer->OnHostLooks() : -1;
    }

    std::shared_ptr<SimulatedPort> port_;
};

SimulatedPort::SimulatedPort(bool withModemLines) : modemLines_(withModemLines) {}
SimulatedPort::~SimulatedPort() = default;

void SimulatedPort::SetPeer(SerialPeer* peer) {
    std::lock_guard guard(lock_);
    peer_ = peer;
}

void SimulatedPort::PeerSend(const QByteArray& bytes) {
    {
        std::lock_guard guard(lock_);
        // Bytes sent after PeerClose are dropped; the notify comes after unlocking and wakes a
        // waiting host.
        if (closed_) return;
        toHost_.append(bytes);
    }
    readable_.notify_all();
}

void SimulatedPort::PeerClose() {
    {
        std::lock_guard guard(lock_);
        // Nothing here clears closed_ again, so a closed port stays closed and OpenHost refuses
        // it.
        closed_ = true;
    }
    readable_.notify_all();
}

QByteArray SimulatedPort::HostWritten() const {
    std::lock_guard guard(lock_);
    // Returns a copy taken under the lock.
    return written_;
}

qint64 SimulatedPort::HostRead() const {
    std::lock_guard guard(lock_);
    return read_;
}

void SimulatedPort::ClearHostWritten() {
    std::lock_guard guard(lock_);
    written_.clear();
}

bool SimulatedPort::IsOpen() const {
    std::lock_guard guard(lock_);
    return open_;
}

std::unique_ptr<SerialLine> SimulatedPort::OpenHost(QString* error) {
    SerialPeer* peer = nullptr;
    {
        std::lock_guard guard(lock_);
        // open_ is tested and set under one lock, so of two concurrent opens only one succeeds.
        if (open_) {
            *error = QStringLiteral("in use");
            return nullptr;
        }
        if (closed_) {
            *error = QStringLiteral("no device");
            return nullptr;
        }
        open_ = true;
        peer = peer_;
    }
    if (peer) peer->OnHostOpen(true);
    // shared_from_this requires the port to be owned by a shared_ptr.
    return std::make_unique<SimulatedLine>(shared_from_this());
}

namespace {

// Guards the name table. Lookups return shared_ptr copies, so a found port stays alive after its
// name is removed.
std::mutex tableLock;

// Never destroyed: an object that registered a port may itself be a static
// that goes after it at the process's end.
QHash<QString, std::shared_ptr<SimulatedPort>>& Table() {
    static auto* table = new QHash<QString, std::shared_ptr<SimulatedPort>>;
    return *table;
}

}  // namespace

void RegisterSimulatedPort(const QString& name, std::shared_ptr<SimulatedPort> port) {
    std::lock_guard guard(tableLock);
    // Inserting under an existing name replaces the earlier port.
    if (port) Table().insert(name, std::move(port));
    else Table().remove(name);
}

std::shared_ptr<SimulatedPort> FindSimulatedPort(const QString& name) {
    std::lock_guard guard(tableLock);
    // An unknown name gives a null pointer.
    return Table().value(name);
}
