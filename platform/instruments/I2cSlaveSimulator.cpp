/*
 * Decodes I2C from the serial port's control lines. Every line change lands in Lines, which
 * compares the new clock and data with the old levels to find START, STOP and clock edges. It then
 * steps a phase machine that hands address bytes, written bytes and reads to the device. The slave
 * drives SDA only through slaveSda_, which reads back on DSR.
 */
#include "I2cSlaveSimulator.h"

I2cDevice::~I2cDevice() = default;

I2cSlaveSimulator::I2cSlaveSimulator(std::shared_ptr<SimulatedPort> port, I2cDevice& device)
    : port_(std::move(port)), device_(device) {
    // The port calls this object until the destructor detaches it.
    port_->SetPeer(this);
}

I2cSlaveSimulator::~I2cSlaveSimulator() { port_->SetPeer(nullptr); }

// Line levels: SCL high while no break, SDA high while RTS is cleared.
void I2cSlaveSimulator::OnModemLines(bool dtr, bool rts) {
    dtr_ = dtr;
    rts_ = rts;
    Lines(!break_, !rts_, dtr_);
}

void I2cSlaveSimulator::OnBreak(bool on) {
    break_ = on;
    Lines(!break_, !rts_, dtr_);
}

ModemStatus I2cSlaveSimulator::InputLines() {
    ModemStatus status;
    status.Dsr = Bus();
    return status;
}

void I2cSlaveSimulator::Lines(bool scl, bool masterSda, bool power) {
    // A power change aborts any transfer and tells the device, even before the new line levels are
    // taken.
    if (power != power_) {
        power_ = power;
        phase_ = Phase::Idle;
        slaveSda_ = true;
        device_.PowerChanged(power);
    }
    const bool busBefore = Bus();
    const bool sclBefore = scl_;
    masterSda_ = masterSda;
    scl_ = scl;
    // While unpowered, the levels are recorded but no edge is decoded.
    if (!power_) return;
    const bool bus = Bus();
    if (sclBefore && scl && busBefore != bus) {
        // SDA moving while SCL is high: START (falling) or STOP (rising).
        if (!bus) {
            ++starts_;
            phase_ = Phase::Address;
            bits_ = 0;
            shift_ = 0;
        } else {
            ++stops_;
            phase_ = Phase::Idle;
            device_.Stop();
        }
        slaveSda_ = true;
        return;
    }
    if (!sclBefore && scl) {  // rising clock: the receiver samples
        ++clocks_;
        switch (phase_) {
        case Phase::Address:
        case Phase::WriteData:
            // Bits arrive most significant first.
            shift_ = std::uint8_t((shift_ << 1) | (bus ? 1 : 0));
            ++bits_;
            break;
        case Phase::ReadData:
            ++bits_;
            break;
        case Phase::AckIn:
            // The master's acknowledge: low asks for another byte.
            reading_ = !bus;
            break;
        default:
            break;
        }
        return;
    }
    if (sclBefore && !scl) {  // falling clock: the transmitter sets the next bit
        switch (phase_) {
        case Phase::Address:
            // When the clock falls after the eighth bit, the slave pulls SDA low to acknowledge if
            // the device accepts; otherwise it goes back to Idle.
            if (bits_ == 8) {
                const bool ack = device_.Select(shift_);
                reading_ = shift_ & 1;
                slaveSda_ = !ack;
                phase_ = ack ? Phase::AckOut : Phase::Idle;
            }
            break;
        case Phase::WriteData:
            if (bits_ == 8) {
                slaveSda_ = !device_.Write(shift_);
                phase_ = Phase::AckOut;
            }
            break;
        // On the falling edge after the acknowledge clock, SDA is released. For a read, the first
        // byte is loaded and its top bit is driven at once.
        case Phase::AckOut:
            slaveSda_ = true;
            bits_ = 0;
            shift_ = 0;
            if (reading_) {
                shift_ = device_.Read();
                slaveSda_ = shift_ & 0x80;
                phase_ = Phase::ReadData;
            } else {
                phase_ = Phase::WriteData;
            }
            break;
        case Phase::ReadData:
            if (bits_ < 8) {
                // After n bits have been clocked out, bit 7-n goes out next: after one rising edge
                // bits_ is 1, so bit 6 follows.
                slaveSda_ = (shift_ >> (7 - bits_)) & 1;
            } else {
                slaveSda_ = true;
                phase_ = Phase::AckIn;
            }
            break;
        case Phase::AckIn:
            bits_ = 0;
            // reading_ was set from the master's acknowledge: a low acknowledge fetches another
            // byte, and a high one ends the read.
            if (reading_) {
                shift_ = device_.Read();
                slaveSda_ = shift_ & 0x80;
                phase_ = Phase::ReadData;
            } else {
                slaveSda_ = true;
                phase_ = Phase::Idle;
            }
            break;
        default:
            break;
        }
    }
}
