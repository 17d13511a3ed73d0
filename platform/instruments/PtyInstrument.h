// Runs a simulated instrument at the far end of a pseudo-terminal pair: the
// driver opens SlavePath() like any serial device, the simulator's thread
// answers on the master side with real time passing. Close() is the
// instrument being unplugged: the driver's side hangs up and the device's
// name is gone. The name stays reserved until this object goes, so that a
// pseudo-terminal another program opens meanwhile (a test running beside)
// does not take it and answer for the unplugged instrument.
#pragma once

#include "InstrumentSimulator.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class QUILL_PLATFORM_API PtyInstrument {
public:
    explicit PtyInstrument(std::unique_ptr<InstrumentSimulator> simulator);
    ~PtyInstrument();
    PtyInstrument(const PtyInstrument&) = delete;
    PtyInstrument& operator=(const PtyInstrument&) = delete;

    // False with *error when no pseudo-terminal can be had.
    bool Start(QString* error);
    void Close();
    QString SlavePath() const { return slavePath_; }
    // Bytes the host has sent so far (read after Close, or racing the thread).
    QByteArray HostBytes() const;

private:
    void Run();

    std::unique_ptr<InstrumentSimulator> simulator_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int master_ = -1;
    int slave_ = -1;
    int wake_[2] = {-1, -1};
    int reserved_ = -1;  // the slave, held past Close so its number is not handed out again
    QString slavePath_;
    mutable std::mutex receivedLock_;
    QByteArray received_;
};
