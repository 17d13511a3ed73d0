// The port drivers' millisecond clock: fixed-point milliseconds on the
// monotonic clock, which a manual clock moves in tests.
#include "MonotonicClock.h"
#include "ports/mUtils.h"

#include <gtest/gtest.h>

TEST(PortUtils, MillisecondClockCountsTenThousandthsOfAMillisecond) {
    SetManualClock(true);
    ports::InitMillisecondClock();
    EXPECT_TRUE(ports::ClockAvailable());
    EXPECT_FLOAT_EQ(ports::ClockTickMilliseconds(), 0.001f);
    const ports::FixedMs before = ports::MillisecondClock();
    AdvanceManualClock(1500);  // 1.5 ms
    EXPECT_EQ(ports::MillisecondClock() - before, 15000);
    AdvanceManualClock(3579545);
    EXPECT_EQ(ports::MillisecondClock() - before, 15000 + 35795450);
    SetManualClock(false);
}
