// The converter module on the I2C bus: its transactions (configuration
// write, result read, single conversion, the probe), the configuration byte
// and unit scale for a rate and range, and the power cycle of a port.
#pragma once

#include "mI2C.h"

#include <cstdint>
#include <functional>
#include <optional>

inline constexpr std::uint8_t kConverterAddress = 0x90;

struct WrenDevice {
    std::int16_t Port = 0;
    std::uint8_t RateCode = 0;
    std::uint8_t GainIndex = 0;
    std::uint8_t DataBits = 0;  // 0 before the first configuration
    std::uint8_t ConfigByte = 0;
    std::int16_t ConverterValue = 0;
    // Waits of the module (power cycle, conversion time); tests put in their own.
    std::function<void(int ms)> Sleep;
};

struct RateConfig {
    std::uint8_t RateCode;
    std::uint8_t DataBits;
};
RateConfig RateConfigOf(float rate);
// 0x80 + (3 - RateCode) x 4 + GainIndex + 1, the range limited to 2.
std::uint8_t ConfigurationByte(float rate, int range);
// Counts per volt: 2^(DataBits + GainIndex - 1) / 1.6 of the last
// configuration (16 bits and gain index 0 before any).
float WrenUnitScale(const WrenDevice& device);
// The range names: "±1.6 V", "±0.8 V", "±0.4 V" in the user's number format.
QStringList WrenRanges();

bool WriteConverterConfig(cI2cBus& bus, WrenDevice& device, std::uint8_t c);
bool ReadConverter(cI2cBus& bus, WrenDevice& device, bool withConfig);
// The latest result; none when the module did not acknowledge.
std::optional<std::int16_t> ReadValue(cI2cBus& bus, WrenDevice& device);
std::int16_t SingleConversion(cI2cBus& bus, WrenDevice& device, std::uint8_t c);
bool ProbeConverter(cI2cBus& bus, WrenDevice& device);
bool ConfigureConverter(cI2cBus& bus, WrenDevice& device, float rate, int range);
bool OpenAndPowerCycle(cI2cBus& bus, WrenDevice& device, int index);
