// An in-process serial port for tests and simulators, where no terminal
// device can do the job (a pseudo-terminal has no modem lines). The wire
// (SimulatedPort) has a host side, opened like a device, and a peer side: a
// simulator that gets the host's bytes and modem lines as they change and
// answers with bytes and input lines. A port registered under a name
// ("sim:...") opens through the COMn mapping like a device path.
#pragma once

#include "SerialLine.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// What sits at the far end of a simulated port. The calls come on the
// thread that drives the host side; they may answer through PeerSend.
class QUILL_PLATFORM_API SerialPeer {
public:
    virtual ~SerialPeer();
    virtual void OnHostBytes(const QByteArray& bytes) = 0;
    virtual void OnModemLines(bool dtr, bool rts) = 0;
    virtual void OnBreak(bool) {}
    virtual ModemStatus InputLines() = 0;
    // The host looks at its input (reads, counts or waits): a peer with a
    // clock of its own sends what its time has made by now. The result is
    // how soon to look again while the host waits; -1: the peer only
    // answers the host's bytes.
    virtual int OnHostLooks() { return -1; }
    // The host opened (true) or closed its side.
    virtual void OnHostOpen(bool) {}
};

class QUILL_PLATFORM_API SimulatedPort : public std::enable_shared_from_this<SimulatedPort> {
public:
    // withModemLines false behaves like a pseudo-terminal.
    explicit SimulatedPort(bool withModemLines = true);
    ~SimulatedPort();

    void SetPeer(SerialPeer* peer);
    // Peer side: bytes for the host to read; the peer closing its end
    // (the host side then reads as unplugged).
    void PeerSend(const QByteArray& bytes);
    void PeerClose();
    // Everything the host wrote so far (also what a peer got), for tests.
    QByteArray HostWritten() const;
    void ClearHostWritten();
    // How many bytes the host has read so far, for tests.
    qint64 HostRead() const;
    bool IsOpen() const;

    // Host side: null with *error when the port is already open.
    std::unique_ptr<SerialLine> OpenHost(QString* error);

private:
    friend class SimulatedLine;
    mutable std::mutex lock_;
    std::condition_variable readable_;
    QByteArray toHost_;
    QByteArray written_;
    qint64 read_ = 0;
    SerialPeer* peer_ = nullptr;
    bool modemLines_;
    bool open_ = false;
    bool closed_ = false;
};

// Makes port openable under name (e.g. "sim:heron") by the serial control;
// a null port removes the name.
QUILL_PLATFORM_API void RegisterSimulatedPort(const QString& name, std::shared_ptr<SimulatedPort> port);
QUILL_PLATFORM_API std::shared_ptr<SimulatedPort> FindSimulatedPort(const QString& name);
