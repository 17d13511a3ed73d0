/*
 * Runs the chemiluminometer. Command bytes start and stop it, and elapsed time is cut into whole
 * frame periods, each of which yields one frame from the count source.
 */
#include "ChemiluminometerSimulator.h"

#include <cmath>

ChemiluminometerSimulator::ChemiluminometerSimulator()
    : source_([](std::int64_t n) { return std::int32_t(std::lround(3000 + 1500 * std::sin(double(n) * 0.15))); }) {}

QByteArray ChemiluminometerSimulator::Frame(std::int32_t count, bool status) {
    // Example: count 3000 gives v 62536 = 0xF448, sent as 0x08, 0x14, 0x24, 0x3F while the stirrer
    // is off.
    const auto v = std::uint32_t(65536 - count) & 0xFFFF;
    QByteArray frame;
    for (int tag = 0; tag < 4; ++tag)
        frame.append(char((status ? 0x80 : 0) | (tag << 4) | ((v >> (4 * tag)) & 0x0F)));
    return frame;
}

QByteArray ChemiluminometerSimulator::HostBytes(const QByteArray& bytes) {
    for (char c : bytes) {
        command_ = std::uint8_t(c);
        const bool run = command_ & 0x80;
        // The phase restarts only when a stopped instrument starts, so the first frame comes one
        // full period later.
        if (run && !running_) phaseMs_ = 0;
        running_ = run;
    }
    return {};
}

QByteArray ChemiluminometerSimulator::Advance(std::int64_t ms) {
    QByteArray out;
    if (!running_) return out;
    phaseMs_ += ms;
    while (phaseMs_ >= periodMs_) {
        phaseMs_ -= periodMs_;
        out += Frame(source_(n_++), (command_ & 3) != 0);
    }
    return out;
}
