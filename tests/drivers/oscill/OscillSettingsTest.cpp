// The generator's settings in its registry key: what a load takes, what it
// leaves at the defaults, and what a save writes back.
#include "DriverState.h"
#include "mOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Fixture on the shared OscillatorState; every case starts from an emptied registry key.
class OscillSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry lives as long as the test program: every case starts
        // from an empty key, whatever earlier cases stored in it.
        state.Settings.DeleteKey(HKEY_CURRENT_USER, Key);
        // The assert pins the built key to Key, so the stores below land where the load reads.
        state.DriverKey = RegisterDriverKey(state.Settings, "\\VezuzovEVU", "Oscillator");
        ASSERT_EQ(state.DriverKey, Key);
        qint32 value = 0;
        // Confirms the delete took effect: no Resolution is left from an earlier case.
        ASSERT_FALSE(state.Settings.GetDWORDValue(HKEY_CURRENT_USER, Key, "Resolution", value));
    }
    void Store(const QString& name, qint32 value) {
        ASSERT_TRUE(state.Settings.SetDWORDValue(HKEY_CURRENT_USER, state.DriverKey, name, value));
    }
    // Floats are stored as DWORDs holding their raw bits. memcpy copies the bit pattern without a
    // numeric conversion.
    void StoreFloat(const QString& name, float value) {
        qint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        Store(name, bits);
    }
    // Rate is zeroed so a loaded rate can be told from a leftover. The channel table is built
    // before the settings are read.
    void Load() {
        state.Input.Rate = 0;
        InitChannelTable(state);
        LoadDeviceSettings(state);
    }

    const QString Key = QStringLiteral("Software\\Tesk\\ADC\\VezuzovEVU\\Oscillator");
    DriverState& state = OscillatorState();
};

// Stored as bit patterns, these check how a load treats non-finite floats.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

}  // namespace

// With nothing stored: 12 bits and no rate. Channel n gets function n, amplitude 2047 = 2^11 - 1,
// 1 Hz and no phase.
TEST_F(OscillSettings, AnEmptyKeyGivesEightOneHertzChannelsAtTwelveBits) {
    Load();
    EXPECT_EQ(state.Device.Bits, 12);
    EXPECT_EQ(state.Input.Rate, 0.0f);
    EXPECT_EQ(state.Input.RateMax, 10000.0f);
    EXPECT_EQ(state.Input.InputSize, 32768);
    ASSERT_EQ(ChParams.size(), 8u);
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(ChParams[n].Function, n);
        EXPECT_EQ(ChParams[n].Amplitude, 2047);
        EXPECT_EQ(ChParams[n].Rate, 1.0f);
        EXPECT_EQ(ChParams[n].Phase, 0.0f);
    }
    EXPECT_EQ(state.Device.ChannelNames,
              QStringList({"Sine (1 Hz)", "Pulse (1 Hz)", "Ramp (1 Hz)", "Triangle (1 Hz)", "Arctg (1 Hz)",
                           "Exp (1 Hz)", "Shape (1 Hz)", "Noise (1 Hz)"}));
    EXPECT_EQ(state.Device.Ranges.size(), 7);
    EXPECT_EQ(state.Device.Ranges.first(), QString::fromUtf8("\u00b110 V"));
    EXPECT_EQ(state.Device.Ranges.last(), QString::fromUtf8("\u00b10.1 V"));
}

TEST_F(OscillSettings, StoredValuesAreTakenOnlyInsideTheirBounds) {
    struct Case {
        int channel;  // 1..8
        const char* name;
        float value;
        bool isFloat;
        float expected;  // the field after the load
    };
    const Case cases[] = {
        {1, "Function", 9, false, 1},         {2, "Function", -2, false, 2},
        {3, "Function", 7, false, 7},         {4, "Function", -2147483648.0f, false, 0},
        {1, "Rate", 0, true, 1},              {2, "Rate", 2000, true, 1},
        {3, "Rate", NaN, true, 1},            {4, "Rate", 0.25f, true, 0.25f},
        {5, "Rate", 1000, true, 1000},        {6, "Rate", -3, true, 1},
        {1, "Phase", 2.5f, true, 0.5f},       {2, "Phase", -2.5f, true, -0.5f},
        {3, "Phase", NaN, true, 0},           {4, "Phase", Inf, true, 0},
        {5, "Phase", 1, true, 1},             {6, "Phase", -0.25f, true, -0.25f},
        {1, "Amplitude", -5, false, -5},      {2, "Amplitude", 5000, false, 2047},
        {3, "Amplitude", -5000, false, -2047}, {4, "Amplitude", 2047, false, 2047},
    };
    for (const Case& c : cases) {
        // Value names are the field name with the 1-based channel appended, e.g. Phase3.
        const QString name = c.name + QString::number(c.channel);
        if (c.isFloat) StoreFloat(name, c.value);
        else Store(name, static_cast<qint32>(c.value));
    }
    // A device-wide Rate and an out-of-range Resolution are stored beside the channel values; only
    // the rate is taken.
    StoreFloat("Rate", 2.5f);
    Store("Resolution", 17);
    Load();
    EXPECT_EQ(state.Device.Bits, 12);
    EXPECT_EQ(state.Input.Rate, 2.5f);
    for (const Case& c : cases) {
        const ChParam& p = ChParams[std::size_t(c.channel - 1)];
        const QString field = c.name;
        // Function and Amplitude are integers; widening them to float lets one comparison cover
        // all four fields.
        const float got = field == "Function" ? p.Function : field == "Rate" ? p.Rate
                                                           : field == "Phase" ? p.Phase
                                                                              : p.Amplitude;
        EXPECT_EQ(got, c.expected) << c.name << c.channel << " stored as " << c.value;
    }
    // Channel 4 loads function 0 and rate 0.25, and its name is built from these loaded values.
    EXPECT_EQ(state.Device.ChannelNames[3], "Sine (0.25 Hz)");  // Function4 0, Rate4 0.25
}

// Resolutions 3 and 17 are refused, leaving 12 bits. 8 is taken and gives full scale 2^7 - 1 =
// 127: stored 200 clamps to 127, -200 to -127, and channel 4, with nothing stored, defaults to
// 127.
TEST_F(OscillSettings, ResolutionBoundsTheDefaultAndStoredAmplitudes) {
    for (qint32 resolution : {3, 17}) {
        Store("Resolution", resolution);
        Load();
        EXPECT_EQ(state.Device.Bits, 12) << resolution;
    }
    Store("Resolution", 8);
    Store("Amplitude1", 200);
    Store("Amplitude2", -200);
    Store("Amplitude3", 127);
    Load();
    EXPECT_EQ(state.Device.Bits, 8);
    EXPECT_EQ(ChParams[0].Amplitude, 127);
    EXPECT_EQ(ChParams[1].Amplitude, -127);
    EXPECT_EQ(ChParams[2].Amplitude, 127);
    EXPECT_EQ(ChParams[3].Amplitude, 127);
    // The range's unit scale follows the resolution: 2^7 codes per 10.24 V.
    EXPECT_FLOAT_EQ(GetUnitScale(state, 0), 128 / 10.24f);
}

// Each rate is stored, then loaded; none is taken, so Rate keeps the 0 set by Load. 20000 is above
// the 10000 maximum.
TEST_F(OscillSettings, RatesOutsideTheEngineAreNotLoaded) {
    for (float rate : {20000.0f, 0.0f, -1.0f, NaN, Inf}) {
        StoreFloat("Rate", rate);
        Load();
        EXPECT_EQ(state.Input.Rate, 0.0f) << rate;
    }
}

// A save while Rate is 0 writes no Rate value; the rest round-trips through the registry.
TEST_F(OscillSettings, ASaveLoadsBackAndWritesNoRateWhileThereIsNone) {
    Load();
    SaveDeviceSettings(state);
    qint32 value = 12345;
    EXPECT_FALSE(state.Settings.GetDWORDValue(HKEY_CURRENT_USER, state.DriverKey, "Rate", value));

    state.Device.Bits = 10;
    state.Input.Rate = 500;
    // The aggregate order is Function, Rate, Phase, Amplitude, matching the checks below.
    ChParams[4] = {3, 0.5f, 0.75f, -100};
    SaveDeviceSettings(state);
    // Clearing the table makes the values checked below come from the registry, not from memory.
    ChParams.clear();
    Load();
    EXPECT_EQ(state.Device.Bits, 10);
    EXPECT_EQ(state.Input.Rate, 500.0f);
    EXPECT_EQ(ChParams[4].Function, 3);
    EXPECT_EQ(ChParams[4].Rate, 0.5f);
    EXPECT_EQ(ChParams[4].Phase, 0.75f);
    EXPECT_EQ(ChParams[4].Amplitude, -100);
    // Saved at the 12-bit full scale, loaded into 10 bits.
    EXPECT_EQ(ChParams[0].Amplitude, 511);
}
