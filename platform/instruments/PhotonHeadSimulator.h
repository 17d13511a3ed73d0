// The photon-counting head: 5-byte commands (code, 32-bit value, most
// significant byte first) start and stop counting (0x84) and set the gate
// in units of 10 ms (0x80); while counting it sends one record per gate:
// "A" and the signed 32-bit count, or "B" and four bytes for an overflow.
// With the null-modem loop-back the host's own bytes come back instead.
#pragma once

#include "InstrumentSimulator.h"

#include <functional>

class QUILL_PLATFORM_API PhotonHeadSimulator : public InstrumentSimulator {
public:
    // The count of gate number n since counting started.
    using CountSource = std::function<std::int32_t(std::int64_t n)>;

    PhotonHeadSimulator();
    QByteArray HostBytes(const QByteArray& bytes) override;
    QByteArray Advance(std::int64_t ms) override;

    void SetCountSource(CountSource source) { source_ = std::move(source); }
    // Every n-th record (n > 0) is an overflow record; 0 never.
    void SetOverflowEvery(int n) { overflowEvery_ = n; }
    // Bytes sent once before the next record (line noise).
    void InjectJunk(const QByteArray& bytes) { junk_ += bytes; }
    void SetLoopback(bool on) { loopback_ = on; }

    bool Counting() const { return counting_; }
    std::int32_t Gate() const { return gate_; }

    static QByteArray Record(char tag, std::int32_t value);

private:
    CountSource source_;
    QByteArray command_;
    QByteArray junk_;
    std::int64_t phaseMs_ = 0;
    std::int64_t n_ = 0;
    std::int32_t gate_ = 10;
    int overflowEvery_ = 0;
    bool counting_ = false;
    bool loopback_ = false;
};
