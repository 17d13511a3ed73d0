// Least-squares line through a run of values.
#include "LinearRegression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The fit uses abscissas 0 through last - first. For {1, 2, 2, 3}, the means are x 1.5 and y 2,
// Sxy is 3 and Sxx is 5, so the slope is 0.6 and the intercept is 2 - 0.6 × 1.5 = 1.1. The case
// (2, 2) runs to the end, so it fits 5 and 7 and gives slope 2 and intercept 5.
TEST(LinearRegression, Runs) {
    struct Case {
        std::vector<float> values;
        int first, last;
        float slope, intercept;
    };
    const Case cases[] = {
        {{1, 3, 5, 7}, 0, 3, 2, 1},
        {{1, 3, 5, 7}, 2, 2, 2, 5},          // last not above first: up to the upper bound
        {{100, 2, 4, 6}, 1, 3, 2, 2},        // element 1 at abscissa 0
        {{100, 2, 4, 6, 100}, 1, 3, 2, 2},   // an explicit last leaves the rest out
        {{5, 5, 5}, 0, 0, 0, 5},
        {{0, 10}, 0, 1, 10, 0},
        {{1, 2, 2, 3}, 0, 3, 0.6f, 1.1f},
    };
    for (const Case& c : cases) {
        float slope = -99, intercept = -99;
        EXPECT_TRUE(LinearRegression(c.values, slope, intercept, c.first, c.last));
        EXPECT_NEAR(slope, c.slope, 1e-6) << c.first << ".." << c.last;
        EXPECT_NEAR(intercept, c.intercept, 1e-6) << c.first << ".." << c.last;
    }
}

// A failure leaves both outputs as they were. (2, 0) runs from 2 to the end, which is a single
// point; first 3, last 3 and first -1 fall outside the three values.
TEST(LinearRegression, FewerThanTwoPointsOrOutsideTheArrayFail) {
    struct Case {
        std::vector<float> values;
        int first, last;
    };
    const Case cases[] = {
        {{4}, 0, 0}, {{}, 0, 0}, {{1, 2, 3}, 2, 0}, {{1, 2, 3}, 3, 0}, {{1, 2, 3}, 0, 3}, {{1, 2, 3}, -1, 2},
    };
    for (const Case& c : cases) {
        float slope = 7, intercept = 8;
        EXPECT_FALSE(LinearRegression(c.values, slope, intercept, c.first, c.last)) << c.first << ".." << c.last;
        EXPECT_EQ(slope, 7);
        EXPECT_EQ(intercept, 8);
    }
}

// The ±0.5 noise alternates over 200001 points, so the fit over the whole run stays within 1e-6 of
// slope 0.25 and 1e-3 of intercept -1000.
TEST(LinearRegression, LongNoisyRunMatchesTheLine) {
    std::vector<float> values(200001);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 0.25f * static_cast<float>(i) - 1000.0f + ((i % 2) ? 0.5f : -0.5f);
    float slope = 0, intercept = 0;
    ASSERT_TRUE(LinearRegression(values, slope, intercept, 0, static_cast<int>(values.size() - 1)));
    EXPECT_NEAR(slope, 0.25, 1e-6);
    EXPECT_NEAR(intercept, -1000.0, 1e-3);
}

}  // namespace
