/*
 * Holds the recorded frames as columns after a header column of channel numbers, and hands them
 * out as a SAFEARRAY.
 */
#include "cFrameBuffer.h"

#include <algorithm>
#include <cstring>

void cFrameBuffer::Reset(const std::vector<std::int16_t>& list, std::int32_t capacity) {
    list_ = list;
    capacity_ = std::max<std::int32_t>(capacity, 0);
    data_.assign(std::size_t(capacity_ + 1) * list_.size(), 0);
    std::copy(list_.begin(), list_.end(), data_.begin());
    waiting_ = 0;
    allocated_ = true;
}

SAFEARRAY* cFrameBuffer::Take() {
    const auto channels = ULONG(list_.size());
    const SAFEARRAYBOUND bounds[2] = {{channels, 0}, {ULONG(waiting_) + 1, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_I2, 2, bounds);
    if (!array) return nullptr;
    if (channels)
        std::memcpy(array->pvData, data_.data(), std::size_t(waiting_ + 1) * channels * sizeof(std::int16_t));
    waiting_ = 0;
    return array;
}
