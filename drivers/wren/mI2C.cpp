/*
 * Bit-bangs an I2C master over a serial port's modem and break lines, and sends no data bytes. The
 * cached dtr_ and rts_ keep one line's level when the other changes, since SetModemLines writes
 * both at once. START, STOP and single bits build up to bytes with acknowledge and to addressing,
 * which the converter transactions in mWren use.
 */
#include "mI2C.h"

#include "ComPortMap.h"

bool cI2cBus::OpenCommPort(int index) {
    QString error;
    auto line = OpenSerialDevice(ComPortDevice(index + 1), &error);
    if (!line) return false;
    line->Configure(LineSettings{}, 0, &error);  // framing does not matter: no byte is sent
    Attach(std::move(line));
    return true;
}

// Leaves the module powered, SDA driven low and SCL high.
void cI2cBus::Attach(std::unique_ptr<SerialLine> line) {
    line_ = std::move(line);
    dtr_ = true;
    rts_ = true;
    ApplyModemLines();
    line_->SetBreak(false);
}

void cI2cBus::ClosePort() {
    if (!line_) return;
    SetSda(false);
    SetModulePower(false);
    line_.reset();
}

void cI2cBus::ApplyModemLines() {
    if (line_) line_->SetModemLines(dtr_, rts_);
}

// Break set pulls SCL low, so the level is inverted.
void cI2cBus::SetScl(bool level) {
    if (line_) line_->SetBreak(!level);
}

void cI2cBus::SetSda(bool level) {
    if (!line_) return;
    rts_ = !level;
    ApplyModemLines();
}

// SDA is released high first so the module can drive it, then DSR gives the level.
bool cI2cBus::ReadSda() {
    if (!line_) return false;
    SetSda(true);
    ModemStatus status;
    line_->GetModemStatus(&status);
    return status.Dsr;
}

void cI2cBus::SetModulePower(bool on) {
    if (!line_) return;
    dtr_ = on;
    ApplyModemLines();
}

void cI2cBus::I2cStart() {
    SetSda(true);
    SetScl(true);
    SetSda(false);
}

void cI2cBus::I2cStop() {
    SetSda(false);
    SetScl(true);
    SetSda(true);
}

// SDA changes only while SCL is low, then one clock pulse.
void cI2cBus::I2cWriteBit(bool bit) {
    SetScl(false);
    SetSda(bit);
    SetScl(true);
    SetScl(false);
}

bool cI2cBus::I2cReadBit() {
    SetScl(false);
    SetSda(true);
    SetScl(true);
    // A short wait on the monotonic clock: no longer than the module needs,
    // whatever the speed of the machine.
    const auto until = std::chrono::steady_clock::now() + ReadDelay;
    while (std::chrono::steady_clock::now() < until) {
    }
    const bool bit = ReadSda();
    SetScl(false);
    return bit;
}

bool cI2cBus::I2cWriteByte(std::uint8_t byte) {
    if (!line_) return false;  // no port, nobody to acknowledge
    for (int i = 7; i >= 0; --i) I2cWriteBit((byte >> i) & 1);
    // A slave acknowledges by holding SDA low on the ninth clock, so a low read means true.
    return !I2cReadBit();
}

std::uint8_t cI2cBus::I2cReadByte(bool ack) {
    std::uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) byte = std::uint8_t((byte << 1) | (I2cReadBit() ? 1 : 0));
    // If ack is true, SDA is driven low after the byte; if false, SDA is left high, which ends the
    // read.
    I2cWriteBit(!ack);
    return byte;
}

bool cI2cBus::I2cAddress(std::uint8_t address, bool write) {
    I2cStart();
    // Bit 0 carries the direction: address 0x90 goes out as 0x90 for a write and as 0x91 for a
    // read.
    if (I2cWriteByte(write ? std::uint8_t(address & 0xFE) : std::uint8_t(address | 1))) return true;
    I2cStop();
    return false;
}
