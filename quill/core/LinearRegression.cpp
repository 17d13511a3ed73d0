/*
 * Fits a least-squares line to a run of floats, with the abscissa counted from first. The sums are
 * accumulated in doubles.
 */
#include "LinearRegression.h"

bool LinearRegression(std::span<const float> values, float& slope, float& intercept, std::int32_t first,
                      std::int32_t last) {
    const std::int64_t upper = static_cast<std::int64_t>(values.size()) - 1;
    const std::int64_t end = last > first ? last : upper;
    if (first < 0 || end > upper) return false;
    const std::int64_t n = end - first + 1;
    if (n < 2) return false;
    double sumY = 0;
    double sumXY = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double y = values[first + i];
        sumY += y;
        sumXY += static_cast<double>(i) * y;
    }
    const double m = static_cast<double>(n - 1);
    const double count = static_cast<double>(n);
    // These are closed forms for x = 0..n-1. Values {1, 3, 5} give sumX 3, sumXX 5, sumY 9 and
    // sumXY 13, so the slope is 12/6 = 2 and the intercept (9 - 6)/3 = 1.
    const double sumX = (m + 1) * m / 2;
    const double sumXX = (m + 1) * m * (2 * m + 1) / 6;
    const double fitted = (count * sumXY - sumX * sumY) / (count * sumXX - sumX * sumX);
    slope = static_cast<float>(fitted);
    intercept = static_cast<float>((sumY - fitted * sumX) / count);
    return true;
}
