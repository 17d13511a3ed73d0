// What the serial drivers' tests share: a simulated instrument on a
// pseudo-terminal or in process mapped to COM1 (the other ports absent), an
// instrument held up on a busy machine, the converter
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

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace serialtest {

// A device of another kind, or one that ignores the line speed: a fast
// stream of one byte (about 200 kB a second) that no instrument sends.
class FloodSimulator : public InstrumentSimulator {
public:
    explicit FloodSimulator(char byte) : byte_(byte) {}
    QByteArray HostBytes(const QByteArray&) override { return {}; }
    QByteArray Advance(std::int64_t ms) override { return QByteArray(qsizetype(ms) * 200, byte_); }

private:
    char byte_;
};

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

// The longest pass of the event loop while it lives, seen by a 5 ms timer.
class LoopGapWatch {
public:
    LoopGapWatch() {
        clock_.start();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            worst_ = std::max(worst_, clock_.elapsed() - last_);
            last_ = clock_.elapsed();
        });
        timer_.start();
    }
    qint64 WorstMs() const { return worst_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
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

// A driver probed on a port a wrong device floods (FloodSimulator): the
// program stays responsive, the recording stops at once when asked, and a
// second of the stream ends the next recording with the reason "COM1 does
// not send <name> data: recording stopped!".
inline void ExpectAFloodEndsTheRecording(const Adc& adc, const QString& name) {
    LoopGapWatch loop;
    ASSERT_TRUE(adc.Start());
    quilltest::RunFor(300);
    QElapsedTimer stop;
    stop.start();
    adc->StopRecord();
    EXPECT_LT(stop.elapsed(), 1000);
    EXPECT_FALSE(adc.Busy());

    ASSERT_TRUE(adc.Start());
    EXPECT_TRUE(quilltest::WaitUntil([&] {
        adc.TakeFrames();
        return !adc.Busy();
    }, 4000)) << "the recording must end";
    EXPECT_EQ(adc.LastError(), "COM1 does not send " + name + " data: recording stopped!");
    EXPECT_LT(loop.WorstMs(), 500) << "one pass of the event loop";
}

}  // namespace serialtest
