// The serial drivers' frame buffer: filled linearly by the reader and
// emptied whole by InputData, so the count of waiting frames is also the
// column of the newest one. The reader checks Full() before it takes a
// record off the line; a full buffer leaves the bytes waiting at the port.
// Everything runs on the caller's thread: no locks.
#pragma once

#include "SafeArray.h"

#include <cstdint>
#include <vector>

class cFrameBuffer {
public:
    // A new empty buffer of capacity frames for the channels of list.
    void Reset(const std::vector<std::int16_t>& list, std::int32_t capacity);
    bool Full() const { return waiting_ >= capacity_; }
    std::int32_t Waiting() const { return waiting_; }
    const std::vector<std::int16_t>& List() const { return list_; }
    bool Allocated() const { return allocated_; }
    // One frame: the sample of each list position is sampleOf(its channel).
    template <class F>
    void Store(F sampleOf) {
        if (capacity_ <= 0) return;
        waiting_ = waiting_ + 1 > capacity_ ? 1 : waiting_ + 1;
        std::int16_t* column = data_.data() + std::size_t(waiting_) * list_.size();
        for (std::size_t i = 0; i < list_.size(); ++i) column[i] = sampleOf(list_[i]);
    }
    // The waiting frames as a new (0..channels-1, 0..n) array, column 0 the
    // channel numbers; the buffer is empty afterwards.
    SAFEARRAY* Take();

private:
    std::vector<std::int16_t> list_;
    std::vector<std::int16_t> data_;  // column-major: column c at c * list size
    std::int32_t capacity_ = 0;
    std::int32_t waiting_ = 0;
    bool allocated_ = false;
};
