#include "GDIutils.h"

#include <cmath>

std::array<std::int32_t, 19> ScaleSteps{};

void InitScaleSteps() {
    static constexpr double kFactors[3] = {1.0, 0.5, 0.2};
    for (int i = 0; i <= 5; ++i) {
        for (int k = 0; k < 3; ++k) {
            ScaleSteps[3 * i + k] = static_cast<std::int32_t>(std::lround(std::pow(10.0, 6 - i) * kFactors[k]));
        }
    }
    ScaleSteps[18] = 1;
}
