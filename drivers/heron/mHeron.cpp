/*
 * Speaks the Heron head's serial protocol. A command is a code byte followed by a 32-bit
 * big-endian value. The head answers in five-byte records: 'A' plus a big-endian count, or 'B'.
 * StartHeadCounting and ReadHeadOnce stop counting, drain the line, set the gate and restart
 * counting. cHeadReader::Step turns records into frame codes scaled by a power of ten, and
 * resynchronises when a stray byte shifts the stream.
 */
#include "mHeron.h"

#include <cmath>

QByteArray HeadCommand(std::uint8_t code, std::int32_t value) {
    const auto v = std::uint32_t(value);
    QByteArray bytes(1, char(code));
    // Example: value 0x01020304 is sent as the code followed by 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char((v >> shift) & 0xFF));
    return bytes;
}

std::int16_t CodeOfCount(std::int32_t count, int range) {
    // Example: count 12345 at range 2 gives rint(123.45) = 123.
    const double c = std::rint(double(count) / std::pow(10.0, range));
    if (std::fabs(c) < 32768.0) return std::int16_t(c);
    // Codes beyond the int16 range saturate at plus or minus 32767.
    return c < 0 ? std::int16_t(-32767) : std::int16_t(32767);
}

std::optional<float> FitHeadRate(float sRate) {
    if (std::isnan(sRate)) return std::nullopt;
    if (sRate > 100.0f) sRate = 100.0f;
    if (sRate < 0.1f) sRate = 0.1f;
    // Example: rate 3 gives divisor rint(33.3) = 33, so the rate becomes 100/33 (about 3.03). The
    // clamps keep the divisor within 1..1000.
    const double d = std::clamp(std::rint(100.0 / double(sRate)), 1.0, 1000.0);
    return float(100.0 / d);
}

// This is the inverse of FitHeadRate. For example, a rate of 100/33 gives gate 33.
std::int32_t GateOfRate(float rate) { return std::int32_t(std::rint(100.0 / double(rate))); }

void SerialCommand(SerialControl& control, bool busy, std::uint8_t code, std::int32_t value) {
    // Commands go out only when busy is set and the port is open.
    if (!busy || !control.PortOpen()) return;
    // If the output does not drain within the limit, the command is dropped.
    if (WaitForOutputDrained(control, 0, 20)) control.Output(HeadCommand(code, value));
}

void StartHeadCounting(SerialControl& control, std::int32_t gate) {
    SerialCommand(control, true, kHeadCount, 0);
    // After counting stops, a pending record is given time to arrive and is then discarded.
    WaitForInput(control, 5, 10);
    DrainInput(control);
    SerialCommand(control, true, kHeadGate, gate);
    SerialCommand(control, true, kHeadPrepare, 1);
    SerialCommand(control, true, kHeadCount, 1);
}

void cHeadReader::Begin(SerialControl& control, std::function<std::int64_t()> clock) {
    control.SetInputLen(5);
    clock_ = std::move(clock);
    check_.Begin();
    highCount_ = 0;
    needLow_ = 0;
    records_ = 0;
}

void cHeadReader::Store(cFrameBuffer& frames, std::int16_t code) {
    frames.Store([code](std::int16_t) { return code; });
    ++records_;
}

namespace {

std::int32_t BigEndian(const std::uint8_t* bytes, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | bytes[i];
    return std::int32_t(v);
}

}  // namespace

void cHeadReader::Step(SerialControl& control, cFrameBuffer& frames, int range, std::int64_t testTick) {
    // Each pass consumes at most one record. The loop stops when the frames are full, after
    // kStepBytes bytes, or once the check has failed.
    for (int taken = 0; !frames.Full() && taken + 5 <= kStepBytes && !check_.Failed(); taken += 5) {
        if (needLow_ > 0) {
            // The rest of a split record is awaited on a later step.
            if (control.InBufferCount() < needLow_) break;
            control.SetInputLen(needLow_);
            const QByteArray low = control.Input();
            control.SetInputLen(5);
            std::uint8_t count[4];
            for (int i = 0; i < highCount_; ++i) count[i] = high_[std::size_t(i)];
            // Example: with 'A' at b[2], the high bytes are b[3] and b[4], and the two low bytes
            // come from this read.
            for (int i = 0; i < needLow_; ++i) count[highCount_ + i] = std::uint8_t(low[i]);
            needLow_ = 0;
            Store(frames, CodeOfCount(BigEndian(count, 4), range));
            continue;
        }
        if (control.InBufferCount() < 5) break;
        const QByteArray r = control.Input();
        if (r.size() < 5) break;
        const auto* b = reinterpret_cast<const std::uint8_t*>(r.constData());
        if (b[0] == 'B') {
            check_.Parsed();
            // A 'B' record is stored as the top code, 32767.
            Store(frames, 32767);
        } else if (b[0] == 'A') {
            check_.Parsed();
            Store(frames, CodeOfCount(BigEndian(b + 1, 4), range));
        } else {
            // A stray byte shifted the records: the tag sits further on, the
            // bytes after it are the count's high-order part.
            int p = 1;
            while (p <= 4 && b[p] != 'A') ++p;
            if (p > 4) {
                check_.Unparsed(Now());
                if (check_.Failed()) break;
                // An unparsed record keeps its frame place as 0, unless the check has already
                // failed.
                Store(frames, 0);
            } else {
                highCount_ = 4 - p;
                for (int i = 0; i < highCount_; ++i) high_[std::size_t(i)] = b[p + 1 + i];
                // The next pass reads exactly p bytes. With p = 1 that is one byte completing a
                // count, 3 of whose bytes came from b[2..4].
                needLow_ = p;
            }
        }
    }
    // The test record is requested once per step, after the records have been taken.
    if (testTick >= 0) SerialCommand(control, true, kHeadTestRecord, std::int32_t(testTick));
}

std::int16_t ReadHeadOnce(SerialControl& control, int range, std::int32_t testValue) {
    SerialCommand(control, true, kHeadCount, 0);
    WaitForInput(control, 5, 10);
    DrainInput(control);
    if (testValue >= 0) SerialCommand(control, true, kHeadTestRecord, testValue);
    // A single reading uses gate 2.
    SerialCommand(control, true, kHeadGate, 2);
    SerialCommand(control, true, kHeadPrepare, 1);
    SerialCommand(control, true, kHeadCount, 1);
    std::int16_t reading = 0;
    // If no record arrives within the wait, the reading stays 0.
    if (WaitForInput(control, 5, 200)) {
        control.SetInputLen(5);
        const QByteArray r = control.Input();
        // The tag is not looked at: the first five bytes are taken as a record.
        if (r.size() >= 5) reading = CodeOfCount(BigEndian(reinterpret_cast<const std::uint8_t*>(r.constData()) + 1, 4), range);
    }
    // Counting is stopped and leftover input drained, so the next use starts from an empty line.
    SerialCommand(control, true, kHeadCount, 0);
    DrainInput(control);
    return reading;
}
