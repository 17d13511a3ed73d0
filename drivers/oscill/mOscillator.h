// Device module of the signal generator: the generator parameters of the
// eight channels, their waveforms, the immediate readings, the recording
// engine and the settings kept in the driver's registry key.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Parameters of one generator channel.
struct ChParam {
    std::int16_t Function = 0;   // index into FunctionNames
    float Rate = 1.0f;           // signal frequency, Hz
    float Phase = 0.0f;          // start position, in periods
    std::int16_t Amplitude = 0;  // peak value in converter codes
};

inline constexpr int kFunctionCount = 8;
extern const std::array<QString, kFunctionCount> FunctionNames;

// One entry per channel; replaced as a whole by the settings dialog.
extern std::vector<ChParam> ChParams;

// Value in -1..1 of the waveform of p at position x (in periods).
float WaveValue(const ChParam& p, float x);

// Position of frame k of a recording at `rate` frames per second. It is
// computed in double and reduced to its fraction before it becomes a float,
// so the waveform keeps its resolution however long a recording runs.
float FramePosition(const ChParam& p, float rate, std::int64_t k);
// Position of an immediate reading at `tickCount` milliseconds since start-up.
float ReadingPosition(const ChParam& p, std::int32_t tickCount);
// Converter code of p at position x: Amplitude x WaveValue, halves to even.
std::int16_t WaveCode(const ChParam& p, float x);

struct DriverState;

// The generator's per-process state, shared by every Oscillator object.
DriverState& OscillatorState();

// Device description of the generator: eight channels, seven ranges, 12 bits, 10000 frames/s.
void InitChannelTable(DriverState& state);
// Rate, resolution and the eight channels' parameters from the driver key
// (values out of bounds, or not finite, leave the defaults); rebuilds the names.
void LoadDeviceSettings(DriverState& state);
void SaveDeviceSettings(DriverState& state);
// Codes per volt of a channel in its range: 2^(Bits-1) / full scale; 0 for a bad index.
float GetUnitScale(const DriverState& state, std::int16_t index);
// Immediate readings from the time since start-up; 0 for a channel that does not exist.
std::int16_t ReadChannel(const DriverState& state, std::int16_t index);
std::vector<std::int16_t> ReadFrame(const DriverState& state);
// Frame c of a recording at `rate`: one code per list entry.
void ComputeFrame(const DriverState& state, float rate, std::int64_t c, const std::int16_t* list, std::int32_t count,
                  std::int16_t* frame);
// Every channel name rebuilt from ChParams.
void BuildChannelNames(DriverState& state);
// The millisecond tick count as a signed 32-bit number.
std::int32_t TickCount();

// Defaults of channel n at `bits` resolution: function n mod 8, full scale, 1 Hz, phase 0.
ChParam DefaultChParam(int n, int bits);
// Largest amplitude at `bits` resolution: 2^(bits-1) - 1.
int FullScale(int bits);
// "Sine (1 Hz)", "Ramp (0.25 Hz)": the channel name of p.
QString ChannelNameOf(const ChParam& p);
