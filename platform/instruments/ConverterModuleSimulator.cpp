/*
 * Plays the converter chip behind the I2C slave. Selecting it resets the read sequence, and
 * selecting the read address also takes the next value from the source. Reads then give the high
 * byte, the low byte, and the configuration on every read after that.
 */
#include "ConverterModuleSimulator.h"

#include <cmath>

ConverterModuleSimulator::ConverterModuleSimulator()
    : source_([](std::int64_t n) { return std::int16_t(std::lround(12000 * std::sin(double(n) * 0.25))); }) {}

void ConverterModuleSimulator::PowerChanged(bool on) {
    powered_ = on;
    if (on) config_ = 0x8C;
}

bool ConverterModuleSimulator::Select(std::uint8_t addressByte) {
    if (!answering_ || !powered_ || (addressByte & 0xFE) != 0x90) return false;
    readIndex_ = 0;
    if (addressByte & 1) {
        value_ = source_(reads_++);
    }
    return true;
}

bool ConverterModuleSimulator::Write(std::uint8_t byte) {
    written_ = byte;
    ++writes_;
    config_ = byte & 0x7F;  // a conversion asked for is done at once
    return true;
}

std::uint8_t ConverterModuleSimulator::Read() {
    const int i = readIndex_++;
    // Example: value -2 reads as 0xFF, then 0xFE.
    if (i == 0) return std::uint8_t(std::uint16_t(value_) >> 8);
    if (i == 1) return std::uint8_t(value_ & 0xFF);
    return config_;
}
