// An I2C slave at the far end of a simulated serial port's control lines,
// followed edge by edge: SCL is the transmit line out of break, the
// master's SDA is RTS cleared, the bus's SDA reads back on DSR (low when
// either side pulls it low), the module's power is DTR. START and STOP,
// address and data bits, acknowledges and reads are decoded from the edges
// and handed to the device on the bus.
#pragma once

#include "SimulatedLine.h"

#include <cstdint>

// The chip behind the slave's bus logic.
class QUILL_PLATFORM_API I2cDevice {
public:
    virtual ~I2cDevice();
    // The address byte after a START (bit 0 set: read); true to acknowledge.
    virtual bool Select(std::uint8_t addressByte) = 0;
    // A byte written to the selected device; true to acknowledge.
    virtual bool Write(std::uint8_t byte) = 0;
    // The next byte the selected device sends.
    virtual std::uint8_t Read() = 0;
    virtual void Stop() {}
    virtual void PowerChanged(bool) {}
};

class QUILL_PLATFORM_API I2cSlaveSimulator : public SerialPeer {
public:
    I2cSlaveSimulator(std::shared_ptr<SimulatedPort> port, I2cDevice& device);
    ~I2cSlaveSimulator() override;

    void OnHostBytes(const QByteArray&) override {}
    void OnModemLines(bool dtr, bool rts) override;
    void OnBreak(bool on) override;
    ModemStatus InputLines() override;

    // What the slave saw, for tests: START/STOP conditions and clock pulses.
    int Starts() const { return starts_; }
    int Stops() const { return stops_; }
    int Clocks() const { return clocks_; }
    bool Powered() const { return power_; }

private:
    enum class Phase { Idle, Address, WriteData, AckOut, ReadData, AckIn };
    void Lines(bool scl, bool masterSda, bool power);
    bool Bus() const { return masterSda_ && slaveSda_; }

    std::shared_ptr<SimulatedPort> port_;
    I2cDevice& device_;
    bool scl_ = true;
    bool masterSda_ = true;
    bool slaveSda_ = true;
    bool power_ = false;
    bool dtr_ = false, rts_ = false, break_ = false;
    Phase phase_ = Phase::Idle;
    bool reading_ = false;  // the selected transfer is a read
    int bits_ = 0;
    std::uint8_t shift_ = 0;
    int starts_ = 0, stops_ = 0, clocks_ = 0;
};
