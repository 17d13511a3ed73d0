// What the serial drivers' tests share: a simulated instrument on a
// pseudo-terminal or in process mapped to COM1 (the other ports absent), a
// flood no instrument sends, an instrument held up on a busy machine, the converter
// module on COM3, a driver created through the converter manager, and short
// IADC calls.
#pragma once

#include "ComPortMap.h"
#include "ConverterModuleSimulator.h"
#include "ConvselDriver.h"
#include "EventWait.h"
#include "InstrumentSimulator.h"
#include "LiveInstrument.h"
#include "PtyInstrument.h"
#include "SafeArray.h"
#include "SimulatedLine.h"
#include "mSerial.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace serialtest {

// An instrument whose first moment of time after each start of sending
// (Sending() turning true) takes heldMs of the thread that runs it: on a busy
// machine that thread, or the driver's waiting for it, gets the processor late.
template <class Simulator, bool (Simulator::*Sending)() const>
class HeldUp : public Simulator {
public:
    explicit HeldUp(int heldMs) : heldMs_(heldMs) {}
    QByteArray HostBytes(const QByteArray& bytes) override {
        const bool was = (this->*Sending)();
        QByteArray answer = Simulator::HostBytes(bytes);
        held_ = held_ || ((this->*Sending)() && !was);
        return answer;
    }
    QByteArray Advance(std::int64_t ms) override {
        if (held_) std::this_thread::sleep_for(std::chrono::milliseconds(heldMs_));
        held_ = false;
        return Simulator::Advance(ms);
    }

private:
    int heldMs_;
    bool held_ = false;
};

// A device of another kind, or one that ignores the line speed, on an
// in-process port mapped to COM1 (COM2..COM4 lead nowhere): a stream of one
// byte that no instrument sends. While a program holds the port, every pass
// of the event loop (a 5 ms timer) finds kDepth bytes of it waiting, however
// fast they are read, and counts what was taken off the line since the pass
// before: a count no busy machine changes.
class FloodOnCom1 : public SerialPeer {
public:
    static constexpr qint64 kDepth = 16 * kStepBytes;

    explicit FloodOnCom1(char byte) : byte_(byte) {
        port_->SetPeer(this);
        RegisterSimulatedPort("sim:flood", port_);
        SetComPortDevice(1, "sim:flood");
        for (int port = 2; port <= 4; ++port) SetComPortDevice(port, "/dev/absent-serial-port");
        pass_.setTimerType(Qt::PreciseTimer);
        pass_.setInterval(5);
        QObject::connect(&pass_, &QTimer::timeout, [this] { Pass(); });
        pass_.start();
    }
    ~FloodOnCom1() override {
        RegisterSimulatedPort("sim:flood", nullptr);
        port_->SetPeer(nullptr);
    }
    FloodOnCom1(const FloodOnCom1&) = delete;
    FloodOnCom1& operator=(const FloodOnCom1&) = delete;

    // Bytes the program has taken off the line so far.
    qint64 Taken() const { return port_->HostRead(); }
    // What the test's own calls took since the last pass (a start empties
    // the line) counts for no pass.
    void PassBeginsHere() { counted_ = port_->HostRead(); }
    // The most taken between two passes.
    qint64 MostInAPass() const { return most_; }
    bool Held() const { return port_->IsOpen(); }

    void OnHostBytes(const QByteArray&) override {}
    void OnModemLines(bool, bool) override {}
    ModemStatus InputLines() override { return {}; }

private:
    void Pass() {
        const qint64 taken = port_->HostRead();
        most_ = std::max(most_, taken - counted_);
        counted_ = taken;
        const qint64 waiting = sent_ - taken;
        if (!port_->IsOpen() || waiting >= kDepth) return;
        port_->PeerSend(QByteArray(kDepth - waiting, byte_));
        sent_ += kDepth - waiting;
    }

    char byte_;
    std::shared_ptr<SimulatedPort> port_ = std::make_shared<SimulatedPort>(false);
    QTimer pass_;
    qint64 sent_ = 0;
    qint64 counted_ = 0;
    qint64 most_ = 0;
};

// COM1 is the instrument; COM2..COM4 lead nowhere.
inline std::unique_ptr<PtyInstrument> InstrumentOnCom1(std::unique_ptr<InstrumentSimulator> simulator) {
    auto pty = std::make_unique<PtyInstrument>(std::move(simulator));
    QString error;
    EXPECT_TRUE(pty->Start(&error)) << error.toStdString();
    SetComPortDevice(1, pty->SlavePath());
    for (int port = 2; port <= 4; ++port) SetComPortDevice(port, "/dev/absent-serial-port");
    return pty;
}

// The same in process, the instrument's time kept by the driver's thread:
// for cases where the driver gives the instrument a window to answer in,
// which a simulator thread on a busy machine may miss.
inline std::unique_ptr<LiveInstrument> LiveInstrumentOnCom1(std::unique_ptr<InstrumentSimulator> simulator) {
    auto instrument = std::make_unique<LiveInstrument>(std::move(simulator));
    SetComPortDevice(1, instrument->Device());
    for (int port = 2; port <= 4; ++port) SetComPortDevice(port, "/dev/absent-serial-port");
    return instrument;
}

// The converter module on the control lines of an in-process port (a pty
// has none), on COM3; the other ports absent.
struct ModuleOnCom3 {
    explicit ModuleOnCom3(ConverterModuleSimulator::Source source = {}) {
        if (source) module.SetSource(std::move(source));
        for (int p = 1; p <= 8; ++p) SetComPortDevice(p, "/dev/absent-serial-port");
        RegisterSimulatedPort("sim:wren", port);
        SetComPortDevice(3, "sim:wren");
    }
    ~ModuleOnCom3() { RegisterSimulatedPort("sim:wren", nullptr); }
    ModuleOnCom3(const ModuleOnCom3&) = delete;
    ModuleOnCom3& operator=(const ModuleOnCom3&) = delete;

    ConverterModuleSimulator module;
    std::shared_ptr<SimulatedPort> port = std::make_shared<SimulatedPort>(true);
    I2cSlaveSimulator slave{port, module};
};

// An IADC reference released at the end of the scope.
struct Adc {
    explicit Adc(const QString& name) : adc(quilltest::DriverThroughConvsel(name)) {}
    ~Adc() {
        if (adc) adc->Release();
    }
    Adc(const Adc&) = delete;
    Adc& operator=(const Adc&) = delete;
    IADC* operator->() const { return adc; }
    explicit operator bool() const { return adc != nullptr; }

    bool Test() const {
        VARIANT_BOOL ok = VARIANT_FALSE;
        adc->Test(&ok);
        return ok != VARIANT_FALSE;
    }
    bool Start() const {
        VARIANT_BOOL ok = VARIANT_FALSE;
        adc->StartRecord(&ok);
        return ok != VARIANT_FALSE;
    }
    bool Busy() const {
        VARIANT_BOOL busy = VARIANT_FALSE;
        adc->get_Busy(&busy);
        return busy != VARIANT_FALSE;
    }
    void Enable(std::int16_t channel, bool on = true) const {
        VARIANT_BOOL flag = on ? VARIANT_TRUE : VARIANT_FALSE;
        adc->put_ChannelEnabled(&channel, &flag);
    }
    void SetRate(float rate) const { adc->put_Rate(&rate); }
    // The buffer's capacity in frames, for the next start.
    void SetSize(std::int32_t frames) const { adc->put_InputSize(&frames); }
    std::int32_t Waiting() const {
        std::int32_t frames = 0;
        adc->get_InputCount(&frames);
        return frames;
    }
    float Rate() const {
        float rate = 0;
        adc->get_Rate(&rate);
        return rate;
    }
    std::int16_t Range(std::int16_t channel) const {
        std::int16_t range = -1;
        adc->get_ChannelRange(&channel, &range);
        return range;
    }
    void SetRange(std::int16_t channel, std::int16_t range) const { adc->put_ChannelRange(&channel, &range); }
    QString LastError() const {
        BSTR text = nullptr;
        adc->get_LastError(&text);
        const QString result = QStringFromBstr(text);
        SysFreeString(text);
        return result;
    }
    QString ChannelName(std::int16_t channel) const {
        BSTR text = nullptr;
        adc->get_ChannelName(&channel, &text);
        const QString result = QStringFromBstr(text);
        SysFreeString(text);
        return result;
    }
    std::int16_t BasePort() const {
        std::int16_t base = 0;
        adc->get_BasePort(&base);
        return base;
    }
    // The waiting frames, each as its list of samples; rows set to the
    // number of channels (-1 without an array).
    std::vector<std::vector<std::int16_t>> TakeFrames(int* rows = nullptr) const {
        SAFEARRAY* array = nullptr;
        adc->get_InputData(&array);
        std::vector<std::vector<std::int16_t>> frames;
        if (rows) *rows = array ? int(array->rgsabound[0].cElements) : -1;
        if (!array) return frames;
        const ULONG channels = array->rgsabound[0].cElements;
        const auto* data = static_cast<const std::int16_t*>(array->pvData);
        for (ULONG c = 1; c < array->rgsabound[1].cElements; ++c)
            frames.emplace_back(data + c * channels, data + (c + 1) * channels);
        SafeArrayDestroy(array);
        return frames;
    }

    IADC* adc;
};

// A driver probed on a port a wrong device floods (FloodOnCom1): the
// program stays responsive, the recording stops at once when asked, and a
// second of the stream ends the next recording with the reason "COM1 does
// not send <name> data: recording stopped!". Responsive, counted: between
// two passes of the flood's 5 ms timer the driver's 10 ms timer runs at most
// two reader steps, each taking at most kStepBytes and the control's buffer
// (1024 bytes) filled again after it; a reader that takes all that waits
// would take kDepth. A pass held up by a busy machine changes neither.
inline void ExpectAFloodEndsTheRecording(FloodOnCom1& flood, const Adc& adc, const QString& name) {
    constexpr qint64 kMostInAPass = 2 * (kStepBytes + 1024);
    ASSERT_TRUE(adc.Start());
    flood.PassBeginsHere();
    quilltest::RunFor(300);
    const qint64 taken = flood.Taken();
    adc->StopRecord();
    EXPECT_EQ(flood.Taken(), taken) << "the stop takes nothing more off the line";
    EXPECT_FALSE(flood.Held()) << "the stop lets the port go";
    EXPECT_FALSE(adc.Busy());
    EXPECT_GT(taken, 0) << "the flood reached the driver";

    ASSERT_TRUE(adc.Start());
    flood.PassBeginsHere();
    EXPECT_TRUE(quilltest::WaitUntil([&] {
        adc.TakeFrames();
        return !adc.Busy();
    }, 10000)) << "the recording must end";
    EXPECT_EQ(adc.LastError(), "COM1 does not send " + name + " data: recording stopped!");
    EXPECT_LE(flood.MostInAPass(), kMostInAPass) << "bytes taken off the line in one pass of the event loop";
}

}  // namespace serialtest
