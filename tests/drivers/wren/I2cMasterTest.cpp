// The I2C master on the control lines against a simulated port: the bit
// sequences of START, STOP, address, write, read and acknowledge as a
// slave sees them edge by edge, the converter module's transactions, and
// the bus doing nothing without a port.
#include "ConverterModuleSimulator.h"
#include "I2cSlaveSimulator.h"
#include "mWren.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace {

// The thread's CPU time as one duration, combining the seconds and nanoseconds from clock_gettime.
std::chrono::nanoseconds ThreadCpuTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Records what the lines did: SDA at every rising SCL edge, START/STOP
// conditions as 'S'/'P'; answers DSR from a script of acknowledges.
struct Trace : SerialPeer {
    // Data bytes are ignored; only the lines are traced.
    void OnHostBytes(const QByteArray&) override {}
    // DTR powers the module, and RTS drives SDA inverted, so an RTS that is set pulls SDA low.
    void OnModemLines(bool dtr, bool rts) override {
        power = dtr;
        Update(scl, !rts);
    }
    // Break drives SCL inverted: break on pulls SCL low.
    void OnBreak(bool on) override { Update(!on, sda); }
    // DSR reads SDA high only when it is released and no slave pulls it low; a nonzero pullLow
    // plays the acknowledging slave.
    ModemStatus InputLines() override {
        ModemStatus s;
        s.Dsr = sda && pullLow == 0;
        return s;
    }
    // An SDA change while SCL stays high is a condition: falling is START 'S', rising is STOP 'P'.
    // A rising SCL edge records the SDA level.
    void Update(bool newScl, bool newSda) {
        if (scl && newScl && sda != newSda) events += newSda ? 'P' : 'S';
        if (!scl && newScl) events += newSda ? '1' : '0';
        scl = newScl;
        sda = newSda;
    }
    // Both lines start high, as on an idle bus.
    bool scl = true, sda = true, power = false;
    int pullLow = 0;
    std::string events;
};

// A simulated port, optionally with a peer, and a bus attached to its host end. ReadDelay is zero
// so reads do not wait.
struct Bus {
    explicit Bus(SerialPeer* peer = nullptr) {
        port = std::make_shared<SimulatedPort>(true);
        if (peer) port->SetPeer(peer);
        QString error;
        bus.ReadDelay = std::chrono::microseconds(0);
        bus.Attach(port->OpenHost(&error));
    }
    std::shared_ptr<SimulatedPort> port;
    cI2cBus bus;
};

TEST(I2cMaster, BitSequencesOnTheLines) {
    struct Case {
        const char* what;
        std::function<void(cI2cBus&)> run;
        std::string events;
    } cases[] = {
        // The port opens with RTS set: SDA low under a high SCL, so a START
        // first releases SDA (a STOP on the lines).
        {"start", [](cI2cBus& b) { b.I2cStart(); }, "PS"},
        {"stop after a low bit", [](cI2cBus& b) { b.I2cWriteBit(false); b.I2cStop(); }, "00P"},
        {"write 0x90 and sample the acknowledge", [](cI2cBus& b) { b.I2cWriteByte(0x90); }, "100100001"},
        {"address for writing", [](cI2cBus& b) { b.I2cAddress(0x90, true); }, "PS1001000010P"},
        {"address for reading", [](cI2cBus& b) { b.I2cAddress(0x90, false); }, "PS1001000110P"},
        {"read with acknowledge", [](cI2cBus& b) { b.I2cReadByte(true); }, "111111110"},
        {"read, last byte", [](cI2cBus& b) { b.I2cReadByte(false); }, "111111111"},
    };
    // Events from opening the port are cleared, so only the edges made by each case are compared.
    for (const auto& c : cases) {
        Trace trace;
        Bus bus(&trace);
        trace.events.clear();
        c.run(bus.bus);
        EXPECT_EQ(trace.events, c.events) << c.what;
    }
    // Nobody pulls SDA low: no acknowledge, and the address ends with STOP.
    Trace trace;
    Bus bus(&trace);
    EXPECT_FALSE(bus.bus.I2cAddress(0x90, true));
    trace.pullLow = 1;
    EXPECT_TRUE(bus.bus.I2cWriteByte(0x12)) << "SDA held low at the ninth clock is an acknowledge";
    EXPECT_TRUE(trace.power) << "the module is powered while the port is open";
    // Closing the port drops DTR and the module's power with it.
    bus.bus.ClosePort();
    EXPECT_FALSE(trace.power);
}

// Without a port, every call returns false or does nothing, and ClosePort is harmless.
TEST(I2cMaster, WithoutAPortNothingHappens) {
    cI2cBus bus;
    EXPECT_FALSE(bus.IsOpen());
    EXPECT_FALSE(bus.ReadSda());
    bus.I2cStart();
    EXPECT_FALSE(bus.I2cWriteByte(0x90));
    EXPECT_FALSE(bus.I2cAddress(0x90, true));
    bus.ClosePort();
}

// ReadDelay is left at its default here. Ten reads must take at least 770 µs in total yet under 50
// ms of this thread's CPU, so the wait sleeps rather than spins.
TEST(I2cMaster, ReadBitWaitsOnTheClockNoLongerThanTheBitTime) {
    ConverterModuleSimulator module;
    auto port = std::make_shared<SimulatedPort>(true);
    I2cSlaveSimulator slave(port, module);
    cI2cBus bus;
    QString error;
    bus.Attach(port->OpenHost(&error));
    const auto t0 = std::chrono::steady_clock::now();
    const auto cpu0 = ThreadCpuTime();
    for (int i = 0; i < 10; ++i) bus.I2cReadBit();
    const auto spent = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(spent, std::chrono::microseconds(770));
    // The processor's time, which a busy machine does not stretch as it does the clock's.
    EXPECT_LT(ThreadCpuTime() - cpu0, std::chrono::milliseconds(50));
}

TEST(ConverterModule, TransactionsThroughTheBitBangedSlave) {
    ConverterModuleSimulator module;
    // Sample 0 reads -12345 and every later sample reads 0x1234.
    module.SetSource([](std::int64_t n) { return std::int16_t(n == 0 ? -12345 : 0x1234); });
    auto port = std::make_shared<SimulatedPort>(true);
    I2cSlaveSimulator slave(port, module);
    cI2cBus bus;
    bus.ReadDelay = std::chrono::microseconds(0);
    QString error;
    bus.Attach(port->OpenHost(&error));
    WrenDevice device;
    // The configuration byte is written to the module and also kept in device.
    EXPECT_TRUE(WriteConverterConfig(bus, device, 0x8D));
    EXPECT_EQ(module.LastWritten(), 0x8D);
    EXPECT_EQ(device.ConfigByte, 0x8D);
    EXPECT_TRUE(ReadConverter(bus, device, true));
    EXPECT_EQ(device.ConverterValue, -12345);
    EXPECT_EQ(device.ConfigByte, 0x0D) << "the conversion is done: bit 7 reads clear";
    EXPECT_EQ(ReadValue(bus, device), std::optional<std::int16_t>(0x1234));
    EXPECT_EQ(slave.Starts(), 4) << "the port opening counts as one";
    EXPECT_EQ(slave.Stops(), 4);
    module.SetAnswering(false);
    EXPECT_EQ(ReadValue(bus, device), std::nullopt) << "a missed acknowledge";
    module.SetAnswering(true);
    // With the module unpowered, no acknowledge comes back and the write fails.
    bus.SetModulePower(false);
    EXPECT_FALSE(WriteConverterConfig(bus, device, 0x8D)) << "a module without power does not answer";
}

TEST(ConverterModule, ProbeWantsTheConfigurationBack) {
    // It acknowledges every write but keeps its old configuration, so a probe that reads the
    // configuration back rejects it.
    struct Deaf : ConverterModuleSimulator {
        bool Write(std::uint8_t) override { return true; }  // acknowledges but keeps its configuration
    };
    ConverterModuleSimulator good;
    Deaf deaf;
    // The same probe runs against a module that answers correctly and against one that does not.
    for (I2cDevice* module : std::initializer_list<I2cDevice*>{&good, &deaf}) {
        auto port = std::make_shared<SimulatedPort>(true);
        I2cSlaveSimulator slave(port, *module);
        cI2cBus bus;
        bus.ReadDelay = std::chrono::microseconds(0);
        QString error;
        bus.Attach(port->OpenHost(&error));
        WrenDevice device;
        int slept = 0;
        // The wait is replaced by a counter: a probe that succeeds sleeps 125 ms in total, and a
        // rejected one does not sleep at all.
        device.Sleep = [&](int ms) { slept += ms; };
        EXPECT_EQ(ProbeConverter(bus, device), module == &good);
        EXPECT_EQ(slept, module == &good ? 125 : 0) << "the single conversion waits its data rate's time";
    }
}

TEST(ConverterModule, ConfigurationAndScaleByRateAndRange) {
    struct Case {
        float rate;
        int range;
        std::uint8_t config;
        float scale;
    } cases[] = {{50, 1, 0x82, 2560}, {8, 0, 0x8D, 20480}, {10, 2, 0x8B, 40960}, {20, 5, 0x87, 20480}, {100, 0, 0x81, 1280}};
    // Each rate and range map to a configuration byte and a unit scale, read from the rate's data
    // bits and the gain index.
    for (const auto& c : cases) {
        EXPECT_EQ(ConfigurationByte(c.rate, c.range), c.config) << c.rate;
        WrenDevice device;
        EXPECT_FLOAT_EQ(WrenUnitScale(device), 20480) << "16 bits, gain 0 before any configuration";
        const RateConfig rc = RateConfigOf(c.rate);
        device.DataBits = rc.DataBits;
        // Ranges above 2 are clamped to gain index 2, as the case with range 5 shows.
        device.GainIndex = std::uint8_t(std::min(c.range, 2));
        EXPECT_FLOAT_EQ(WrenUnitScale(device), c.scale) << c.rate;
    }
}

}  // namespace
