// The I2C master on a serial port's control lines: SCL is the transmit
// line (break set = low), SDA out is RTS (set = low), SDA in is DSR, the
// module's power is DTR. Bits, bytes with acknowledge, START, STOP and
// addressing; nothing goes over the data channel. Every procedure does
// nothing while no port is open. One transaction at a time: the caller
// keeps them apart.
#pragma once

#include "SerialLine.h"

#include <chrono>
#include <cstdint>
#include <memory>

class cI2cBus {
public:
    // The time the module gets to drive SDA before it is sampled; waited on
    // the monotonic clock, never longer.
    std::chrono::microseconds ReadDelay{77};

    // Opens COM(index + 1) (index 0..7) exclusively, 9600 8N1, DTR and RTS
    // set; false when it cannot be had.
    bool OpenCommPort(int index);
    // SDA low, power off, port closed.
    void ClosePort();
    bool IsOpen() const { return line_ != nullptr; }
    // Opens a line the caller already has (tests).
    void Attach(std::unique_ptr<SerialLine> line);

    void SetScl(bool level);
    void SetSda(bool level);
    bool ReadSda();
    void SetModulePower(bool on);

    void I2cStart();
    void I2cStop();
    void I2cWriteBit(bool bit);
    bool I2cReadBit();
    // True when the slave acknowledged.
    bool I2cWriteByte(std::uint8_t byte);
    std::uint8_t I2cReadByte(bool ack);
    // START and the address byte (bit 0 set for reading); false, with STOP,
    // when nobody acknowledged.
    bool I2cAddress(std::uint8_t address, bool write);

private:
    void ApplyModemLines();

    std::unique_ptr<SerialLine> line_;
    bool dtr_ = false;
    bool rts_ = false;
};
