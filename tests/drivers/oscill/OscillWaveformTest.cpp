// The generator's arithmetic: waveform values, sample codes, frame
// positions over long runs, the noise source and the number helpers of its
// settings dialog.
#include "mFormats.h"
#include "mOscillator.h"
#include "mRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace mFormats;

namespace {

// Builds a channel of the given function with full 12-bit amplitude, 1 Hz and no phase unless told
// otherwise.
ChParam Wave(int function, std::int16_t amplitude = 2047, float rate = 1, float phase = 0) {
    ChParam p;
    p.Function = static_cast<std::int16_t>(function);
    p.Amplitude = amplitude;
    p.Rate = rate;
    p.Phase = phase;
    return p;
}

// x is a position in periods; value is the normalized waveform expected there, between -1 and 1.
struct WaveCase {
    int function;
    float x;
    float value;
};

}  // namespace

// Positions wrap by whole periods, negative ones too: the sine at 3.25 matches 0.25, and the pulse
// at -0.75 matches 0.25. Function numbers 9 and -3 give 1 at 0.25, as the sine does.
TEST(OscillWaveform, ValuesAtTheMarkedPointsOfEachWaveform) {
    const WaveCase cases[] = {
        {0, 0.0f, 0.0f},   {0, 0.25f, 1.0f},  {0, 0.75f, -1.0f}, {0, 3.25f, 1.0f},  {0, -0.25f, -1.0f},
        {1, 0.0f, 1.0f},   {1, 0.49f, 1.0f},  {1, 0.5f, -1.0f},  {1, -0.75f, 1.0f}, {2, 0.0f, -1.0f},
        {2, 0.5f, 0.0f},   {2, 0.75f, 0.5f},  {3, 0.0f, -1.0f},  {3, 0.25f, 0.0f},  {3, 0.5f, 1.0f},
        {3, 0.75f, 0.0f},  {4, 0.0f, -1.0f},  {4, 0.5f, 0.0f},   {5, 0.0f, 1.0f},   {6, 0.5f, 0.0f},
        {6, 0.6f, 1.0f},   {6, 0.4f, -1.0f},  {9, 0.25f, 1.0f},  {-3, 0.25f, 1.0f},
    };
    for (const WaveCase& c : cases)
        EXPECT_EQ(WaveValue(Wave(c.function), c.x), c.value) << "function " << c.function << " at " << c.x;
    // Exp falls from +1 towards 2e^-5 - 1.
    EXPECT_FLOAT_EQ(WaveValue(Wave(5), 0.5f), static_cast<float>(2 * std::exp(-2.5) - 1));
    // 2e^(-5·0.999) - 1 is about -0.9865.
    EXPECT_NEAR(WaveValue(Wave(5), 0.999f), -0.9865f, 1e-3);
    // Arctg rises through the period towards +1 without reaching it.
    EXPECT_GT(WaveValue(Wave(4), 0.999f), 0.999f);
    EXPECT_LT(WaveValue(Wave(4), 0.999f), 1.0f);
}

TEST(OscillWaveform, NoiseDrawsTheNextNumberInsideTheRange) {
    // The same seed makes the noise reproducible. Its value is 2·RandomSingle() - 1 of the next
    // draw.
    RandomSeed = 1;
    const float first = WaveValue(Wave(7), 0.3f);
    RandomSeed = 1;
    EXPECT_EQ(first, static_cast<float>(2.0 * RandomSingle() - 1.0));
    for (int i = 0; i < 1000; ++i) {
        const float v = WaveValue(Wave(7), 0.0f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
    }
}

// A 1 Hz sine at 1000 frames per second spans 1000 frames per period. Frame 250 is a quarter
// period in, code 2047; frame 750 gives -2047.
TEST(OscillWaveform, SineAtOneHertzRecordedAtOneThousandFramesPerSecond) {
    const ChParam sine = Wave(0);
    const std::pair<std::int64_t, std::int16_t> frames[] = {{0, 0}, {250, 2047}, {500, 0}, {750, -2047}, {1000, 0}};
    for (auto [k, code] : frames) EXPECT_EQ(WaveCode(sine, FramePosition(sine, 1000, k)), code) << "frame " << k;
    // A quarter period of phase puts the peak on frame 0.
    const ChParam shifted = Wave(0, 2047, 1, 0.25f);
    EXPECT_EQ(WaveCode(shifted, FramePosition(shifted, 1000, 0)), 2047);
    // A phase below zero shifts the other way.
    const ChParam back = Wave(0, 2047, 1, -0.25f);
    EXPECT_EQ(WaveCode(back, FramePosition(back, 1000, 0)), -2047);
}

TEST(OscillWaveform, PositionKeepsItsResolutionAfterMillionsOfPeriods) {
    // 2^24 periods on: a position counted in periods as a float could no
    // longer tell a quarter period from the period's start.
    const std::int64_t periods = std::int64_t(1) << 24;
    // A 1000 Hz sine at 4000 frames per second has four frames per period. Frame 4·2^24 + 1 is a
    // quarter period in (the peak); +3 is three quarters in (the trough).
    const ChParam sine = Wave(0, 2047, 1000);
    EXPECT_EQ(WaveCode(sine, FramePosition(sine, 4000, periods * 4 + 1)), 2047);
    EXPECT_EQ(WaveCode(sine, FramePosition(sine, 4000, periods * 4 + 3)), -2047);
    // The 1000 Hz ramp at 10 kHz has ten frames per period. Step s expects round(2047·(2s/10 -
    // 1)); step 3 gives round(-818.8) = -819.
    const ChParam ramp = Wave(2, 2047, 1000);
    for (std::int64_t step = 0; step < 10; ++step)
        EXPECT_EQ(WaveCode(ramp, FramePosition(ramp, 10000, periods * 10 + step)),
                  static_cast<std::int16_t>(std::nearbyint(2047 * (2 * (step / 10.0) - 1))))
            << "step " << step;
    // Immediate readings after weeks of uptime: half a period of a 250 Hz ramp.
    const ChParam reading = Wave(2, 2047, 250);
    // Zero means the position lands half a period in. Read as milliseconds, 2000000002 at 250 Hz
    // is 500000000.5 periods.
    EXPECT_EQ(WaveCode(reading, ReadingPosition(reading, 2000000002)), 0);
}

TEST(OscillWaveform, CodesRoundHalvesToEven) {
    // Ramp at 0.75 is exactly 0.5 and at 0.25 exactly -0.5.
    EXPECT_EQ(WaveCode(Wave(2, 1), 0.75f), 0);
    // Amplitude 3 at 0.75 gives 1.5, rounded to even 2. Amplitude 5 gives 2.5, also 2; amplitude 1
    // gives 0.5, rounded to 0.
    EXPECT_EQ(WaveCode(Wave(2, 3), 0.75f), 2);
    // -1.5 rounds to the even -2.
    EXPECT_EQ(WaveCode(Wave(2, 3), 0.25f), -2);
    EXPECT_EQ(WaveCode(Wave(2, 5), 0.75f), 2);
    // A negative amplitude inverts the signal.
    EXPECT_EQ(WaveCode(Wave(0, -2047), 0.25f), -2047);
}

// NextRandom multiplies by 48271 modulo 2^31 - 1. From seed 1 this gives 48271, then 48271² mod
// (2^31 - 1) = 182605794. std::minstd_rand uses the same constants, so it serves as the reference;
// its 10000th value from seed 1 is 399268537.
TEST(OscillRandom, MinimalStandardSequenceFromSeedOne) {
    RandomSeed = 1;
    EXPECT_EQ(NextRandom(), 48271);
    EXPECT_EQ(NextRandom(), 182605794);
    // Schrage's method must give the exact products modulo 2^31 - 1 all the way.
    RandomSeed = 1;
    std::minstd_rand reference(1);
    for (int i = 1; i <= 10000; ++i) {
        const std::int32_t value = NextRandom();
        ASSERT_EQ(static_cast<std::uint32_t>(value), reference()) << "number " << i;
        if (i == 10000) {
            EXPECT_EQ(value, 399268537);
        }
    }
    RandomSeed = 1;
    // From seed 1, RandomSingle scales the first draw, 48271, by the constant.
    EXPECT_EQ(RandomSingle(), static_cast<float>(48271 * 4.656612873077393e-10));
}

// Seeds 0 and 2^31 - 1 both leave the product at 0 modulo 2^31 - 1 for good. After one call, the
// value must lie in 1..2^31 - 2 and the state must be nonzero.
TEST(OscillRandom, AnUnseededOrExhaustedStateSeedsFromTheClock) {
    for (std::int32_t state : {0, 2147483647}) {
        RandomSeed = state;
        const std::int32_t value = NextRandom();
        EXPECT_GE(value, 1);
        EXPECT_LE(value, 2147483646);
        EXPECT_NE(RandomSeed.load(), 0);
    }
}

TEST(OscillNames, ChannelNamesShowTheFrequencyToTwoDecimals) {
    const std::pair<ChParam, const char*> cases[] = {
        {Wave(0, 2047, 1), "Sine (1 Hz)"},         {Wave(2, 2047, 0.25f), "Ramp (0.25 Hz)"},
        {Wave(7, 2047, 1000), "Noise (1000 Hz)"},  {Wave(3, 2047, 0.125f), "Triangle (0.12 Hz)"},
        {Wave(1, 2047, 0.5f), "Pulse (0.5 Hz)"},   {Wave(6, 2047, 12.345f), "Shape (12.35 Hz)"},
    };
    for (const auto& [p, name] : cases) EXPECT_EQ(ChannelNameOf(p), QString(name));
}

// The exponent is floor(log10|x|): 0.015 gives -2, 9.99 gives 0, -20 gives 1. Zero gives 0.
TEST(OscillFormats, DecimalExponentOfTheLeadingDigit) {
    const std::pair<float, int> cases[] = {{1000, 3}, {0.015f, -2}, {0, 0},  {250, 2},
                                           {0.05f, -2}, {1, 0},     {9.99f, 0}, {-20, 1}};
    for (auto [x, e] : cases) EXPECT_EQ(DecimalExponent(x), e) << x;
}

// With a comma decimal, space thousands and a minus sign, integer-only boxes drop the comma and
// the point. Otherwise '.', '/', 'б' and 'Ю' become the comma, and '=' and '|' become the minus. e
// and E pass, other letters are dropped, and backspace passes.
TEST(OscillFormats, KeyFilterOfTheNumericTextBoxes) {
    DecimalSep = ",";
    ThousandSep = " ";
    NegativeSign = "-";
    struct KeyCase {
        const char* typed;
        bool integerOnly;
        const char* result;  // "" = dropped
    };
    const KeyCase cases[] = {
        {"7", true, "7"},  {",", true, ""},   {".", true, ""},   {"7", false, "7"},  {",", false, ","},
        {".", false, ","}, {"/", false, ","}, {"б", false, ","}, {"Ю", false, ","}, {" ", false, " "},
        {"=", false, "-"}, {"|", false, "-"}, {"e", false, "e"}, {"E", false, "E"}, {"a", false, ""},
        {"\b", true, "\b"},
    };
    for (const KeyCase& c : cases) {
        const QChar result = FilterNumericKey(QString::fromUtf8(c.typed).at(0), c.integerOnly);
        EXPECT_EQ(result.isNull() ? QString() : QString(result), QString::fromUtf8(c.result)) << c.typed;
    }
    // Clearing DecimalSep keeps the comma locale from reaching later cases.
    DecimalSep.clear();
}
