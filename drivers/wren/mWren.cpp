/*
 * Drives the converter module through cI2cBus. It maps a sample rate to a rate code and data
 * width, builds configuration bytes, and writes and reads them. It also reads results, singly or
 * after a triggered conversion. WrenDevice keeps the last acknowledged configuration byte and
 * result. ConfigureConverter also stores the rate, width and gain that WrenUnitScale reads.
 */
#include "mWren.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

RateConfig RateConfigOf(float rate) {
    // The thresholds are strict: 40 gives {3, 12}, exactly 32 gives {2, 14}, and 8 or less gives
    // {0, 16}.
    if (rate > 32) return {3, 12};
    if (rate > 16) return {2, 14};
    if (rate > 8) return {1, 15};
    return {0, 16};
}

std::uint8_t ConfigurationByte(float rate, int range) {
    const RateConfig rc = RateConfigOf(rate);
    const int gain = std::clamp(range, 0, 2);
    // Example: rate 20 and range 1 give rate code 2, so 0x80 + 1 x 4 + 1 + 1 = 0x86.
    return std::uint8_t(0x80 + (3 - rc.RateCode) * 4 + gain + 1);
}

float WrenUnitScale(const WrenDevice& device) {
    const int bits = device.DataBits ? device.DataBits : 16;
    const int gain = device.DataBits ? device.GainIndex : 0;
    // Example: 14 bits at gain index 1 give 2^14 / 1.6 = 10240 counts per volt.
    return float(std::ldexp(1.0, bits + gain - 1) / 1.6);
}

QStringList WrenRanges() {
    QStringList ranges;
    for (int k = 0; k < 3; ++k) {
        const double v = std::round(1.6 / std::ldexp(1.0, k) * 1000) / 1000;
        ranges << QStringLiteral("±") + QLocale::system().toString(v, 'g', 4) + QStringLiteral(" V");
    }
    return ranges;
}

bool WriteConverterConfig(cI2cBus& bus, WrenDevice& device, std::uint8_t c) {
    if (!bus.I2cAddress(kConverterAddress, true)) return false;
    const bool ack = bus.I2cWriteByte(c);
    if (ack) device.ConfigByte = c;
    // STOP ends the transaction whether or not the byte was acknowledged; a failed address has
    // already sent its own.
    bus.I2cStop();
    return ack;
}

bool ReadConverter(cI2cBus& bus, WrenDevice& device, bool withConfig) {
    if (!bus.I2cAddress(kConverterAddress, false)) return false;
    // The high byte comes first and the last byte read is not acknowledged; for example, 0xFF then
    // 0x38 give -200.
    const std::uint8_t high = bus.I2cReadByte(true);
    std::uint8_t low;
    if (withConfig) {
        low = bus.I2cReadByte(true);
        device.ConfigByte = bus.I2cReadByte(false);
    } else {
        low = bus.I2cReadByte(false);
    }
    device.ConverterValue = std::int16_t(std::uint16_t(high << 8 | low));
    bus.I2cStop();
    return true;
}

std::optional<std::int16_t> ReadValue(cI2cBus& bus, WrenDevice& device) {
    if (!ReadConverter(bus, device, false)) return std::nullopt;
    return device.ConverterValue;
}

std::int16_t SingleConversion(cI2cBus& bus, WrenDevice& device, std::uint8_t c) {
    static constexpr int kWaits[4] = {11, 31, 62, 125};
    const auto w = std::uint8_t(c | 0x90);
    if (!bus.I2cAddress(kConverterAddress, true)) return 0;
    if (!bus.I2cWriteByte(w)) return 0;
    // The wait index is bits 2 and 3 of c: for 0x86, 0x86 / 4 = 33 and 33 & 3 = 1, so the wait is
    // 31 ms.
    if (device.Sleep) device.Sleep(kWaits[(c / 4) & 3]);
    if (bus.I2cAddress(kConverterAddress, false)) {  // a repeated START
        const std::uint8_t high = bus.I2cReadByte(true);
        const std::uint8_t low = bus.I2cReadByte(true);
        const std::uint8_t config = bus.I2cReadByte(false);
        // If the reply's configuration byte has bit 7 set, the stored value stays as it was and is
        // returned unchanged.
        if (!(config & 0x80)) {
            device.ConverterValue = std::int16_t(std::uint16_t(high << 8 | low));
            device.ConfigByte = config;
        }
        bus.I2cStop();
    }
    return device.ConverterValue;
}

bool ProbeConverter(cI2cBus& bus, WrenDevice& device) {
    // Each step runs only if the one before it succeeded, and the read-back must repeat the
    // written low nibble.
    if (!ReadConverter(bus, device, true) || !WriteConverterConfig(bus, device, 0x0A) ||
        !ReadConverter(bus, device, true) || (device.ConfigByte & 0x0F) != 0x0A)
        return false;
    SingleConversion(bus, device, 0x0C);
    return true;
}

bool ConfigureConverter(cI2cBus& bus, WrenDevice& device, float rate, int range) {
    const RateConfig rc = RateConfigOf(rate);
    device.RateCode = rc.RateCode;
    device.DataBits = rc.DataBits;
    device.GainIndex = std::uint8_t(std::clamp(range, 0, 2));
    return WriteConverterConfig(bus, device, ConfigurationByte(rate, range));
}

bool OpenAndPowerCycle(cI2cBus& bus, WrenDevice& device, int index) {
    // Any open port is closed first, so the same bus can be reopened on another index.
    if (bus.IsOpen()) bus.ClosePort();
    if (!bus.OpenCommPort(index)) return false;
    bus.SetSda(true);
    bus.SetScl(false);
    bus.SetModulePower(false);
    // Without a Sleep function, the power cycle runs with no waits at all.
    if (device.Sleep) device.Sleep(20);
    bus.SetModulePower(true);
    if (device.Sleep) device.Sleep(20);
    bus.SetScl(true);
    return true;
}
