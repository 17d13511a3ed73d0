/*
 * Simulates an eight-channel signal generator whose ChParams entries pick each channel's waveform,
 * frequency, phase and amplitude. A position in periods comes from the tick count for immediate
 * readings, or from the frame index and rate for ComputeFrame; WaveValue and WaveCode turn it into
 * a converter code. LoadDeviceSettings must follow InitChannelTable: it sizes ChParams from
 * ChannelsCount, checks the rate against RateMax and clamps amplitudes to Bits.
 */
#include "mOscillator.h"

#include "DriverState.h"
#include "mRandom.h"

#include <QLocale>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979;

// Frequency text of a channel name: rounded to 2 decimals (halves to even),
// shortest form, the user's decimal separator.
QString FrequencyText(float rate) {
    // Example: 2.5 becomes "2.50", then "2.5", and 1 becomes "1". 0.125 gives 12.5, which is
    // rounded to 12 under the default rounding mode, so "0.12".
    const double rounded = std::nearbyint(static_cast<double>(rate) * 100.0) / 100.0;
    QString text = QString::number(rounded, 'f', 2);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    return text.replace('.', QLocale().decimalPoint());
}

// Truncation keeps the sign: -1.25 gives -0.25, which WaveValue folds into 0..1.
float Fraction(double x) { return static_cast<float>(x - std::trunc(x)); }

}  // namespace

const std::array<QString, kFunctionCount> FunctionNames = {"Sine",  "Pulse", "Ramp",  "Triangle",
                                                           "Arctg", "Exp",   "Shape", "Noise"};

std::vector<ChParam> ChParams;

float WaveValue(const ChParam& p, float x) {
    float f = x - std::trunc(x);
    // Folds a negative fraction into 0..1: x = -0.25 gives 0.75.
    if (f < 0) f = f + 1.0f;
    const double d = f;
    switch (p.Function) {
        case 1: return f < 0.5f ? 1.0f : -1.0f;
        case 2: return static_cast<float>(2.0 * d - 1.0);
        // Triangle: -1 at d = 0, +1 at d = 0.5, and back to -1 at d = 1.
        case 3: return static_cast<float>(1.0 - 2.0 * std::fabs(1.0 - 2.0 * d));
        case 4: return static_cast<float>(std::atan(2.0 * kPi * (2.0 * d - 1.0)) / std::atan(2.0 * kPi));
        // Decaying exponential: +1 at d = 0, about -0.987 as d nears 1.
        case 5: return static_cast<float>(2.0 * std::exp(5.0 * (1.0 - d)) / std::exp(5.0) - 1.0);
        case 6: {
            // u runs from -5 to 5; 2u/(u²+1) reaches its extremes ±1 at u = ±1.
            const double u = static_cast<float>(10.0 * (d - 0.5));
            return static_cast<float>(2.0 * u / (u * u + 1.0));
        }
        // Noise ignores the position: RandomSingle's (0, 1] becomes (-1, 1].
        case 7: return static_cast<float>(2.0 * static_cast<double>(RandomSingle()) - 1.0);
        // Function 0 and any index outside 1..7 give the sine.
        default: return static_cast<float>(std::sin(2.0 * kPi * d));
    }
}

float FramePosition(const ChParam& p, float rate, std::int64_t k) {
    // Example: Rate 2 Hz at 1000 frames/s, frame 1500 and phase 0.1 give 3.1, which is kept as
    // 0.1.
    return Fraction(static_cast<double>(p.Phase) +
                    static_cast<double>(p.Rate) / static_cast<double>(rate) * static_cast<double>(k));
}

float ReadingPosition(const ChParam& p, std::int32_t tickCount) {
    // After the tick count wraps, seconds are negative; the sign survives Fraction and WaveValue
    // folds it. Example: Rate 1 Hz, tick 2500 and phase 0.25 give 2.75, so 0.75.
    const double seconds = tickCount / 1000.0;
    return Fraction(static_cast<double>(p.Rate) * seconds + static_cast<double>(p.Phase));
}

std::int16_t WaveCode(const ChParam& p, float x) {
    const float value = static_cast<float>(p.Amplitude) * WaveValue(p, x);
    return static_cast<std::int16_t>(std::nearbyint(value));
}

int FullScale(int bits) { return (1 << (bits - 1)) - 1; }

ChParam DefaultChParam(int n, int bits) {
    ChParam p;
    p.Function = static_cast<std::int16_t>(n % kFunctionCount);
    p.Amplitude = static_cast<std::int16_t>(FullScale(bits));
    p.Rate = 1.0f;
    p.Phase = 0.0f;
    return p;
}

QString ChannelNameOf(const ChParam& p) {
    const int function = p.Function >= 0 && p.Function < kFunctionCount ? p.Function : 0;
    return FunctionNames[function] + " (" + FrequencyText(p.Rate) + " Hz)";
}

// ---- Device description, readings, settings

namespace {

constexpr float kRateMax = 10000;
constexpr float kFullScales[] = {10.24f, 5.12f, 2.56f, 1.024f, 0.512f, 0.256f, 0.1024f};
// Each full scale in kFullScales is 1.024 times the volts at the same index; both arrays list the
// seven ranges in one order.
constexpr double kRangeVolts[] = {10, 5, 2.5, 1, 0.5, 0.25, 0.1};

bool ValidChannel(const DriverState& state, std::int16_t index) {
    // ChParams can be shorter than ChannelsCount until LoadDeviceSettings has run, so both bounds
    // are checked.
    return index >= 0 && index < state.Device.ChannelsCount && std::size_t(index) < ChParams.size();
}

float FloatOfBits(qint32 bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

qint32 BitsOfFloat(float value) {
    qint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

DriverState& OscillatorState() {
    static DriverState state;
    return state;
}

std::int32_t TickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // Keeps the low 32 bits and reads them as signed, so the value turns negative after 2^31 ms,
    // about 24.8 days.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

void InitChannelTable(DriverState& state) {
    DeviceInfo& device = state.Device;
    device.Detected = true;
    device.BasePort = -1;
    device.Bits = 12;
    device.Ranges.clear();
    for (double volts : kRangeVolts)
        device.Ranges << QString::fromUtf8("\u00b1") + QString::number(volts).replace('.', QLocale().decimalPoint()) +
                             " V";
    device.UnitScales.assign(std::begin(kFullScales), std::end(kFullScales));
    device.ChannelsCount = 8;
    device.ChannelRanges.assign(8, 0);
    state.Input.RateMax = kRateMax;
    state.Input.InputSize = 32768;
}

void BuildChannelNames(DriverState& state) {
    state.Device.ChannelNames.clear();
    for (const ChParam& p : ChParams) state.Device.ChannelNames << ChannelNameOf(p);
}

void LoadDeviceSettings(DriverState& state) {
    cRegistry& settings = state.Settings;
    const QString& key = state.DriverKey;
    auto read = [&](const QString& name, qint32* value) {
        return settings.GetDWORDValue(HKEY_CURRENT_USER, key, name, *value);
    };
    qint32 value = 0;
    if (read("Rate", &value)) {
        const float rate = FloatOfBits(value);
        // The stored rate must lie in (0, RateMax], so InitChannelTable must already have set
        // RateMax; NaN fails both comparisons.
        if (rate > 0 && rate <= state.Input.RateMax) state.Input.Rate = rate;
    }
    if (read("Resolution", &value) && value >= 4 && value <= 16) state.Device.Bits = static_cast<std::uint8_t>(value);
    const int bits = state.Device.Bits;
    const std::int64_t full = FullScale(bits);

    // The channel count comes from the device description. Each entry is reset to its defaults at
    // the loaded resolution before the stored values override it.
    ChParams.assign(std::size_t(state.Device.ChannelsCount), ChParam{});
    for (int n = 0; n < state.Device.ChannelsCount; ++n) {
        ChParam& p = ChParams[std::size_t(n)];
        p = DefaultChParam(n, bits);
        const QString number = QString::number(n + 1);
        if (read("Function" + number, &value)) {
            const std::int64_t v = value;
            // An out-of-range function folds into 0..3: 9 gives 1 (Pulse) and -6 gives 2 (Ramp).
            // The 64-bit math keeps llabs of the smallest qint32 from overflowing.
            p.Function = static_cast<std::int16_t>(v >= 0 && v < kFunctionCount ? v : std::llabs(v) % 4);
        }
        if (read("Amplitude" + number, &value)) {
            const std::int64_t v = value;
            // Clamped to ±FullScale: at 12 bits a stored 5000 becomes 2047, and -5000 becomes
            // -2047.
            p.Amplitude = static_cast<std::int16_t>(std::llabs(v) <= full ? v : (v < 0 ? -full : full));
        }
        if (read("Rate" + number, &value)) {
            const float rate = FloatOfBits(value);
            if (rate > 0 && rate <= 1000) p.Rate = rate;
        }
        if (read("Phase" + number, &value)) {
            // Only a finite phase has a fraction to keep.
            float phase = FloatOfBits(value);
            if (std::isfinite(phase)) {
                // 2.75 becomes 0.75 and -1.5 becomes -0.5; exactly ±1 is kept.
                if (std::fabs(phase) > 1) phase = phase - std::trunc(phase);
                p.Phase = phase;
            }
        }
    }
    BuildChannelNames(state);
}

void SaveDeviceSettings(DriverState& state) {
    cRegistry& settings = state.Settings;
    const QString& key = state.DriverKey;
    auto write = [&](const QString& name, qint32 value) {
        settings.SetDWORDValue(HKEY_CURRENT_USER, key, name, value);
    };
    const float rate = state.Input.Rate;
    if (rate > 0 && rate <= state.Input.RateMax) write("Rate", BitsOfFloat(rate));
    write("Resolution", state.Device.Bits);
    for (std::size_t n = 0; n < ChParams.size(); ++n) {
        const ChParam& p = ChParams[n];
        const QString number = QString::number(n + 1);
        write("Function" + number, p.Function);
        write("Amplitude" + number, p.Amplitude);
        write("Rate" + number, BitsOfFloat(p.Rate));
        write("Phase" + number, BitsOfFloat(p.Phase));
    }
}

float GetUnitScale(const DriverState& state, std::int16_t index) {
    if (index < 0 || index >= state.Device.ChannelsCount || std::size_t(index) >= state.Device.ChannelRanges.size())
        return 0;
    const std::size_t range = std::size_t(state.Device.ChannelRanges[std::size_t(index)]);
    if (range >= state.Device.UnitScales.size()) return 0;
    // 2^(Bits-1) over the full scale: 12 bits in range 0 give 2048 / 10.24 = 200 codes per volt.
    return static_cast<float>(std::ldexp(1.0, state.Device.Bits - 1) / state.Device.UnitScales[range]);
}

std::int16_t ReadChannel(const DriverState& state, std::int16_t index) {
    if (!ValidChannel(state, index)) return 0;
    const ChParam& p = ChParams[std::size_t(index)];
    return WaveCode(p, ReadingPosition(p, TickCount()));
}

std::vector<std::int16_t> ReadFrame(const DriverState& state) {
    const std::vector<std::int16_t>& list = state.Input.ChannelList;
    if (list.empty()) return {0};
    // One tick serves the whole frame, so all its channels are sampled at the same instant.
    const std::int32_t tick = TickCount();
    std::vector<std::int16_t> frame(list.size(), 0);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (ValidChannel(state, list[i])) {
            const ChParam& p = ChParams[std::size_t(list[i])];
            frame[i] = WaveCode(p, ReadingPosition(p, tick));
        }
    return frame;
}

void ComputeFrame(const DriverState& state, float rate, std::int64_t c, const std::int16_t* list, std::int32_t count,
                  std::int16_t* frame) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (!ValidChannel(state, list[i])) {
            frame[i] = 0;
            continue;
        }
        const ChParam& p = ChParams[std::size_t(list[i])];
        // The position comes from the frame index alone, so a recording's values do not depend on
        // when a frame is computed.
        frame[i] = WaveCode(p, FramePosition(p, rate, c));
    }
}
