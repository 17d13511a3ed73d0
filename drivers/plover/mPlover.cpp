/*
 * Encodes the command byte, decodes the instrument's tagged 4-byte frames and turns them into
 * recorded frames. cCountReader::Step pulls bytes from the serial control, Place aligns them on
 * the tags, DecodeCount turns each finished frame into a count, and Record averages, optionally
 * smooths and publishes one ring frame. The reader's sums, history and alignment persist between
 * ticks, so Begin must run before the first Step of a recording.
 */
#include "mPlover.h"

#include <cmath>
#include <limits>

// Run sets bit 7 and the two low bits carry the speed; stopping clears both but keeps thermostat
// bit 2. Example: run, Blender 2, Thermo on gives 0x80|2|4 = 0x86; the same settings stopped give
// 0x04.
std::uint8_t ControlByte(bool run, const PloverSettings& settings, bool* blenderRunning) {
    std::uint8_t byte = 0;
    bool running = false;
    if (run) {
        byte |= 0x80;
        if (settings.Blender > 0) {
            byte |= settings.Blender & 3;
            running = true;
        }
    }
    if (settings.Thermo) byte |= 4;
    if (blenderRunning) *blenderRunning = running;
    return byte;
}

std::int32_t DecodeCount(const std::array<std::uint8_t, 4>& frame, bool* status) {
    std::uint32_t v = 0;
    bool s = false;
    for (std::uint8_t b : frame) {
        // Each byte's low nibble goes to the place its tag names, so tag 1 fills bits 4..7.
        // Example: nibbles 0xF, 0xF, 0xF, 0xE under tags 0..3 give 0xEFFF = 61439, and 65536 -
        // 61439 = 4097.
        v |= std::uint32_t(b & 0x0F) << (4 * TagOf(b));
        s = s || (b & 0x80);
    }
    if (status) *status = s;
    return std::min<std::int32_t>(65536 - std::int32_t(v), kPloverCountLimit);
}

int FindTaggedFrame(const QByteArray& bytes, bool newest) {
    const auto tagged = [&](int i) {
        for (int k = 0; k < 4; ++k)
            if (TagOf(std::uint8_t(bytes[i + k])) != k) return false;
        return true;
    };
    // Fewer than four bytes make last negative, so neither loop runs and the result is -1.
    const int last = int(bytes.size()) - 4;
    if (newest) {
        for (int i = last; i >= 0; --i)
            if (tagged(i)) return i;
    } else {
        for (int i = 0; i <= last; ++i)
            if (tagged(i)) return i;
    }
    return -1;
}

float FitPloverRate(float rate, float highest) {
    if (rate > highest) return highest;
    // Rounds the rate up to highest divided by a whole number: highest 50, rate 20 gives
    // trunc(2.5) = 2 and so 25.
    return highest / std::trunc(highest / rate);
}

std::optional<std::int32_t> AverageFactorOf(float rate, float highest) {
    if (!(rate > 0)) return std::nullopt;
    const double factor = std::rint(double(highest) / double(rate));
    if (!(factor >= 1 && factor <= double(std::numeric_limits<std::int32_t>::max()))) return std::nullopt;
    return std::int32_t(factor);
}

std::int32_t WeightedAverage(const std::vector<std::int32_t>& history) {
    std::int64_t sum = 0;
    const auto n = std::int64_t(history.size());
    for (std::int64_t i = 0; i < n; ++i) sum += (i + 1) * history[std::size_t(i)];
    // Weights run 1..n from oldest to newest and the sum is divided by n(n+1)/2: {10, 20, 30}
    // gives 140 / 6 = 23 after integer division.
    return n ? std::int32_t(sum / (n * (n + 1) / 2)) : 0;
}

void cCountReader::Begin(std::int32_t averageFactor, std::int32_t filter) {
    // A factor below 1 is raised to 1, so Record never divides by a zero count.
    averageFactor_ = std::max(averageFactor, 1);
    filter_ = filter;
    sum_ = 0;
    count_ = 0;
    history_.clear();
    frame_ = {};
    partial_ = false;
    next_ = 0;
}

void cCountReader::Record(InputState& input) {
    const std::int16_t statusValue = status_ ? kPloverStatusCode : 0;
    auto value = std::int32_t(std::rint(double(sum_) / count_));
    sum_ = 0;
    count_ = 0;
    if (filter_ > 0) {
        if (std::int32_t(history_.size()) >= filter_) history_.erase(history_.begin());
        history_.push_back(value);
        value = WeightedAverage(history_);
    }
    std::int16_t* slot = FrameSlot(input);
    for (std::int32_t i = 0; i < input.RingChannels; ++i)
        slot[i] = input.Ring[std::size_t(i)] == 1 ? statusValue : std::int16_t(value);
    PublishFrame(input);
}

bool cCountReader::Place(std::uint8_t b) {
    const int tag = TagOf(b);
    // A byte tagged 0 always restarts the frame, even mid-frame: tags 0, 1, 0, 1, 2, 3 complete
    // one frame starting from the second 0.
    if (tag == 0) {
        next_ = 1;
    } else if (tag == next_) {
        ++next_;
    } else {
        next_ = 0;  // out of order: nothing counts until a byte tagged 0
        return false;
    }
    frame_[std::size_t(tag)] = b;
    if (next_ < 4) return false;
    next_ = 0;
    return true;
}

void cCountReader::Step(SerialControl& control, InputState& input, const SendByte& send, bool& blenderRunning) {
    for (;;) {
        // A full ring leaves the bytes in the control's input buffer.
        if (!RingHasRoom(input)) return;
        bool complete = false;
        if (!partial_) {
            if (control.InBufferCount() < 4) return;
            control.SetInputLen(4);
            const QByteArray r = control.Input();
            for (char b : r) complete = Place(std::uint8_t(b));
            // A read that does not end with the byte tagged 3 ends inside a frame.
            partial_ = TagOf(std::uint8_t(r[3])) != 3;
        }
        if (partial_) {
            // The rest comes byte by byte up to the one tagged 3; a frame
            // whose bytes have not all come waits for them.
            control.SetInputLen(1);
            while (partial_ && control.InBufferCount() > 0) {
                const auto b = std::uint8_t(control.Input()[0]);
                complete = Place(b);
                partial_ = TagOf(b) != 3;
            }
            control.SetInputLen(4);
            if (partial_) return;
        }
        // Bytes out of order are not a frame: their nibbles would make a
        // count the instrument never sent.
        if (!complete) continue;
        sum_ += DecodeCount(frame_, &status_);
        ++count_;
        // Resends the run byte whenever the status bit disagrees with what the last command set.
        if (blenderRunning != status_) send(true);
        if (count_ >= averageFactor_) Record(input);
    }
}
