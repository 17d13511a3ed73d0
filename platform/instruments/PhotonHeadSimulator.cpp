/*
 * HostBytes decodes complete commands into the counting flag and gate that Advance reads, and
 * Advance turns elapsed milliseconds into one record per finished gate; loop-back short-circuits
 * both.
 */
#include "PhotonHeadSimulator.h"

#include <cmath>

PhotonHeadSimulator::PhotonHeadSimulator()
    : source_([](std::int64_t n) { return std::int32_t(std::lround(5000 + 3000 * std::sin(double(n) * 0.2))); }) {}

QByteArray PhotonHeadSimulator::Record(char tag, std::int32_t value) {
    // Two's complement bits, most significant byte first: 300 gives 00 00 01 2C and -1 gives FF FF
    // FF FF.
    const auto v = std::uint32_t(value);
    QByteArray r(1, tag);
    for (int shift = 24; shift >= 0; shift -= 8) r.append(char((v >> shift) & 0xFF));
    return r;
}

QByteArray PhotonHeadSimulator::HostBytes(const QByteArray& bytes) {
    if (loopback_) return bytes;
    command_ += bytes;
    while (command_.size() >= 5) {
        const auto code = std::uint8_t(command_[0]);
        std::uint32_t value = 0;
        for (int i = 1; i < 5; ++i) value = (value << 8) | std::uint8_t(command_[i]);
        command_.remove(0, 5);
        if (code == 0x84) {
            counting_ = value != 0;
            phaseMs_ = 0;
            n_ = 0;
        } else if (code == 0x80 && value >= 1) {
            gate_ = std::int32_t(value);
        }
    }
    return {};
}

QByteArray PhotonHeadSimulator::Advance(std::int64_t ms) {
    QByteArray out;
    if (!counting_ || loopback_) return out;
    phaseMs_ += ms;
    const std::int64_t period = std::int64_t(gate_) * 10;
    // Gate 10 means a 100 ms period: 250 ms gives two records and leaves 50 ms toward the next.
    while (phaseMs_ >= period) {
        phaseMs_ -= period;
        out += junk_;
        junk_.clear();
        ++n_;
        if (overflowEvery_ > 0 && n_ % overflowEvery_ == 0) out += Record('B', 0);
        else out += Record('A', source_(n_));
    }
    return out;
}
