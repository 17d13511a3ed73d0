// What goes over the wire to and from the chemiluminometer: the one command
// byte (run, stirrer speed, thermostat), the 4-byte frames whose bytes carry
// a position tag and four bits of the value each, the count of a frame, the
// probe for tagged frames, and the reader that averages instrument frames
// into recorded frames and smooths them.
#pragma once

#include "SerialControl.h"
#include "mTypes3.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

inline constexpr std::int32_t kPloverCountLimit = 32677;
inline constexpr std::int16_t kPloverStatusCode = 100;  // the unit scale of range 0

struct PloverSettings {
    bool Thermo = false;
    std::uint8_t Blender = 0;  // 0 off, 1 slow, 2 fast
    std::int32_t Filter = 0;   // 0 none, else the smoothing window
};

// The command byte; *blenderRunning tells whether it switches the stirrer on.
std::uint8_t ControlByte(bool run, const PloverSettings& settings, bool* blenderRunning = nullptr);
// 65536 - value, at most 32677; *status: bit 7 set in any byte.
std::int32_t DecodeCount(const std::array<std::uint8_t, 4>& frame, bool* status);
inline int TagOf(std::uint8_t b) { return (b >> 4) & 3; }
// The position of four consecutive bytes tagged 0, 1, 2, 3: the first such
// run, or the newest one; -1 when none.
int FindTaggedFrame(const QByteArray& bytes, bool newest);
// The rate the instrument's frames can be averaged to: highest / whole factor.
float FitPloverRate(float rate, float highest);
// The instrument frames averaged into one recorded frame at a rate, rounded;
// none when the rate is not above 0 or the factor does not fit in 32 bits.
std::optional<std::int32_t> AverageFactorOf(float rate, float highest);
// The linearly weighted moving average of the history (oldest first).
std::int32_t WeightedAverage(const std::vector<std::int32_t>& history);

// Takes instrument frames from the control into the ring, one timer tick at
// a time: realigns on the tags (a frame counts only when its bytes came
// tagged 0, 1, 2, 3 in order, one each), averages AverageFactor frames,
// smooths with the filter and sends the run byte again when the stirrer's
// status differs from what was commanded.
class cCountReader {
public:
    using SendByte = std::function<void(bool run)>;
    void Begin(std::int32_t averageFactor, std::int32_t filter);
    void Step(SerialControl& control, InputState& input, const SendByte& send, bool& blenderRunning);
    bool StatusBit() const { return status_; }

private:
    // Puts a byte at the position of its tag; true when it completes a
    // frame whose bytes came tagged 0, 1, 2, 3 in this order.
    bool Place(std::uint8_t b);
    void Record(InputState& input);

    std::array<std::uint8_t, 4> frame_{};
    std::int32_t averageFactor_ = 1;
    std::int32_t filter_ = 0;
    std::int64_t sum_ = 0;
    std::int32_t count_ = 0;
    std::vector<std::int32_t> history_;
    bool status_ = false;
    bool partial_ = false;  // the last byte taken was not tagged 3: the rest comes byte by byte
    int next_ = 0;          // the tag the next byte of the current frame must carry
};
