// What goes over the wire to and from the photon-counting head: 5-byte
// commands (code, 32-bit value most significant byte first), 5-byte records
// ("A" + signed 32-bit count, "B" overflow), the code of a count in a range,
// the rate rule and the record reader that realigns after stray bytes.
#pragma once

#include "mSerial.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

inline constexpr std::uint8_t kHeadCount = 0x84;  // value 1 starts counting, 0 stops
inline constexpr std::uint8_t kHeadGate = 0x80;   // gate in units of 10 ms
inline constexpr std::uint8_t kHeadPrepare = 0x81;
inline constexpr std::uint8_t kHeadTestRecord = 0x41;  // "A": comes back through a null-modem plug

QByteArray HeadCommand(std::uint8_t code, std::int32_t value);
// count / 10^range rounded half to even, kept within +-32767.
std::int16_t CodeOfCount(std::int32_t count, int range);
// The rate the head can keep for a requested one: 100 / d frames per
// second, d the gate in units of 10 ms, 1..1000; none for a rate that is
// not a number.
std::optional<float> FitHeadRate(float sRate);
// 100 / rate rounded half to even.
std::int32_t GateOfRate(float rate);

// Sends a command when busy and the output drains within 20 ms; a command
// that cannot go is dropped, as the head expects no answer.
void SerialCommand(SerialControl& control, bool busy, std::uint8_t code, std::int32_t value);
// The start of counting: stop, drain, gate, prepare, start.
void StartHeadCounting(SerialControl& control, std::int32_t gate);

// Reads head records from the control into the frame buffer, one step per
// timer tick, never waiting: a record whose bytes have not all arrived
// stays at the port (or, realigned, in the reader) until the next step. One
// step takes at most kStepBytes off the line.
class cHeadReader {
public:
    // clock: the millisecond tick count that times a stream of untagged
    // records (none: such a stream is never given up).
    void Begin(SerialControl& control, std::function<std::int64_t()> clock = {});
    // range: the channel's range at the record's arrival. testTick >= 0
    // sends one loop-back test record per step (test mode).
    void Step(SerialControl& control, cFrameBuffer& frames, int range, std::int64_t testTick = -1);
    int RecordsRead() const { return records_; }
    // A second of records without a tag came: the line is not a head's.
    bool NotHeadRecords() const { return check_.Failed(); }

private:
    void Store(cFrameBuffer& frames, std::int16_t code);
    std::int64_t Now() const { return clock_ ? clock_() : 0; }

    std::array<std::uint8_t, 4> high_{};  // high-order count bytes of a realigned record
    int highCount_ = 0;
    int needLow_ = 0;  // low-order bytes still to come for a realigned record
    int records_ = 0;
    std::function<std::int64_t()> clock_;
    cStreamCheck check_;
};

// One reading outside a recording: stop, gate 2, start, the first record
// within 200 ms, stop. 0 without a record. testValue >= 0 is looped back
// first (test mode).
std::int16_t ReadHeadOnce(SerialControl& control, int range, std::int32_t testValue = -1);
