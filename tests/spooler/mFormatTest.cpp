// Spooler's status texts, its rate table and the poll interval per rate.
#include "frmMain.h"
#include "mFormat.h"
#include "mMain.h"

#include <gtest/gtest.h>

namespace {

using namespace spooler;

TEST(SpoolerFormats, ByteSizesUseDecimalThresholdsAndBinaryDivisors) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 byte"},           {999, "999 byte"},        {1000, "0.977 Kb"},     {999999, "976.562 Kb"},
        {1000000, "0.954 Mb"},   {1048576, "1.000 Mb"},    {999999999, "953.674 Mb"},
        {1000000000, "0.931 Gb"}, {4294967295LL, "4.000 Gb"}};
    // Streaming n into the expectation names the failing input in gtest's message.
    for (const auto& [n, text] : cases) EXPECT_EQ(FormatByteSize(n), QString::fromLatin1(text)) << n;
}

TEST(SpoolerFormats, RatesAndNumbers) {
    const std::pair<float, const char*> rates[] = {
        {2500, "2.5 kHz"}, {1000, "1 kHz"}, {100, "100 Hz"}, {0.5f, "0.5 Hz"}, {999.5f, "999.5 Hz"}, {250000, "250 kHz"}};
    for (const auto& [r, text] : rates) EXPECT_EQ(FormatRateHz(r), QString::fromLatin1(text)) << r;
    // FormatNumber keeps at most six significant digits, so 1.23456789 becomes 1.23457.
    const std::pair<float, const char*> numbers[] = {{3, "3"}, {2.5f, "2.5"}, {1.23456789f, "1.23457"}, {0, "0"}};
    for (const auto& [x, text] : numbers) EXPECT_EQ(FormatNumber(x), QString::fromLatin1(text)) << x;
}

TEST(SpoolerFormats, Durations) {
    // Below 60 s a time reads in s, ms or mks, rounded (59.9996 gives "60 s", 0.0999999 gives "100
    // ms"); from 60 s up it reads h:mm:ss. 90000 s (25 hours) expects the same "1:00:00" as 3600.
    const std::pair<float, const char*> cases[] = {
        {0, "0 s"},           {61.5f, "0:01:01.5"}, {3600, "1:00:00"},     {90000, "1:00:00"},
        {1.5f, "1.5 s"},      {12, "12 s"},         {59, "59 s"},          {60, "0:01:00"},
        {59.9996f, "60 s"},   {0.00005f, "50 mks"}, {0.25f, "250 ms"},     {0.0125f, "12.5 ms"},
        {0.0999999f, "100 ms"}};
    for (const auto& [t, text] : cases) EXPECT_EQ(FormatSeconds(t), QString::fromLatin1(text)) << t;
}

TEST(SpoolerFormats, RateTableFallsInOneTwoFiveSteps) {
    // RateTable is read only after BuildRateTable has filled it.
    BuildRateTable();
    // Index 0 is 1000000 and each step divides by 2, 2.5 and 2 in turn: 1000000, 500000, 200000,
    // 100000 and so on, so 10 lands at index 15 and 1 at index 18.
    EXPECT_EQ(RateTable[0], 1000000);
    EXPECT_EQ(RateTable[1], 500000);
    EXPECT_EQ(RateTable[2], 200000);
    EXPECT_EQ(RateTable[15], 10);
    EXPECT_EQ(RateTable[17], 2);
    EXPECT_EQ(RateTable[18], 1);
}

TEST(SpoolerFormats, PollIntervalKeepsTheBufferFromFilling) {
    // Above 10 Hz the interval stays at 20 ms (11 Hz gives 20, not 1000/11). From 10 Hz down it is
    // 1000/rate ms (10 gives 100, 0.05 gives 20000), capped at 25000 (0.02 would give 50000).
    const std::pair<float, int> cases[] = {{10000, 20}, {11, 20}, {10, 100}, {1, 1000},
                                           {0.05f, 20000}, {0.02f, 25000}, {0.01f, 25000}};
    for (const auto& [rate, ms] : cases) EXPECT_EQ(frmMain::PollInterval(rate), ms) << rate;
}

}  // namespace
