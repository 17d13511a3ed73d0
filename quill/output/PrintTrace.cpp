#include "PrintTrace.h"

#include <algorithm>

std::int32_t PrintTrace::Code(std::int32_t s) const {
    if (!HasData()) return 0;
    return points_.Y(std::clamp(s, 1, Samples()));
}

void PrintTrace::Range(std::int32_t a, std::int32_t b, std::int32_t& lo, std::int32_t& hi) const {
    std::int32_t low = Code(a), high = low;
    if (HasData() && b > a) {
        a = std::clamp(a, 1, Samples());
        b = std::clamp(b, a, Samples());
        points_.Range(a, b, low, high);
    }
    lo = low;
    hi = high;
}
