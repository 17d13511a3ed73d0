// Least-squares straight line through a run of equally spaced values.
#pragma once

#include <cstdint>
#include <span>

// Fits values[first..last] (last := the upper bound when it is not above
// first) with the abscissa 0 at `first`: value(k) ~ intercept + slope x (k - first).
// False, leaving slope and intercept as they were, for a run of fewer than
// two values or one outside the array.
bool LinearRegression(std::span<const float> values, float& slope, float& intercept, std::int32_t first,
                      std::int32_t last);
