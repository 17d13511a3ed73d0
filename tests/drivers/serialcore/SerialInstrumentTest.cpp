// What the four serial instruments' plug-ins share, one row per driver,
// each recording from its simulator with a counting source on a quick
// clock: every frame arrives once and in order, also when the buffer fills
// between two takes; objects of a driver share the device; a probe ends a
// recording with its reason.
#include "../DriverHarness.h"

#include "ChemiluminometerSimulator.h"
#include "PhotonHeadSimulator.h"
#include "SerialDriverHarness.h"
#include "TextLineSimulator.h"
#include "cRegistry.h"

#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

using namespace serialtest;
using quilltest::WaitUntil;

namespace {

struct SerialInstrument {
    const char* driver;
    // Puts the simulator on its port; what it returns keeps it there.
    std::function<std::shared_ptr<void>()> plugIn;
    float rate;
    std::vector<std::int16_t> list;  // the channels recorded (the driver lists them ascending)
    // The code the driver records on a channel for count n of the source.
    harness::KnownSample expected;
    std::int64_t counts;  // the source's counts the recording may begin at (0 .. counts - 1)
    // The instrument sends on its own clock, whether the driver reads or
    // not (the converter module is read only when the buffer has room).
    bool sendsOnItsOwn;
};

// The counts the plugged-in instrument's source has made so far.
std::atomic<std::int64_t> Made{0};

// A source that counts what it makes into Made.
template <class Source>
auto Counted(Source source) {
    Made.store(0);
    return [source](std::int64_t n) {
        Made.store(n + 1, std::memory_order_release);
        return source(n);
    };
}

// The head counts n x 10 per gate, recorded at range 0; a gate of 10 ms at 100 frames a second.
std::shared_ptr<void> CountingHead() {
    auto head = std::make_unique<PhotonHeadSimulator>();
    head->SetCountSource(Counted([](std::int64_t n) { return std::int32_t(10 * n); }));
    return InstrumentOnCom1(std::move(head));
}
std::int16_t HeadCode(std::int64_t n, std::int16_t) { return std::int16_t(10 * n); }

// A line every 10 ms: value n / 100 mg/l (code 10 n), temperature -50 + n / 10 degrees (code -25000 + 50 n).
std::shared_ptr<void> CountingMeter() {
    auto meter = std::make_unique<TextLineSimulator>();
    meter->SetValueSource(Counted([](std::int64_t n) { return 0.01 * double(n); }));
    meter->SetTemperatureSource([](std::int64_t n) { return -50.0 + 0.1 * double(n); });
    meter->SetTimeLapse(10, 1);
    return InstrumentOnCom1(std::move(meter));
}
std::int16_t MeterCode(std::int64_t n, std::int16_t channel) {
    return std::int16_t(channel == 1 ? -25000 + 50 * n : 10 * n);
}

// A frame every 10 ms counting 1000 + n, neither averaged nor smoothed; the
// stirrer off, so the status channel reads 0.
std::shared_ptr<void> CountingChemiluminometer() {
    cRegistry registry;
    const QString key = "Software\\Tesk\\ADC\\CLM\\Plover";
    registry.CreateKey(HKEY_CURRENT_USER, key);
    registry.SetDWORDValue(HKEY_CURRENT_USER, key, "Blender", 0);
    registry.SetDWORDValue(HKEY_CURRENT_USER, key, "Filter", 0);
    auto meter = std::make_unique<ChemiluminometerSimulator>();
    meter->SetCountSource(Counted([](std::int64_t n) { return std::int32_t(1000 + n); }));
    meter->SetFramePeriodMs(10);
    // Its probe gives the instrument a window to answer in: in process.
    auto instrument = std::make_shared<LiveInstrument>(std::move(meter));
    for (int p = 1; p <= 8; ++p) SetComPortDevice(p, "/dev/absent-serial-port");
    SetComPortDevice(1, instrument->Device());
    return instrument;
}
std::int16_t ChemiluminometerCode(std::int64_t n, std::int16_t channel) {
    return channel == 1 ? 0 : std::int16_t(1000 + n);
}

// Reading n of the module gives n; its thread paces 100 frames a second.
std::shared_ptr<void> CountingModule() {
    return std::make_shared<ModuleOnCom3>(Counted([](std::int64_t n) { return std::int16_t(n); }));
}
std::int16_t ModuleCode(std::int64_t n, std::int16_t) { return std::int16_t(n); }

const SerialInstrument Instruments[] = {
    {"Heron", CountingHead, 100, {0}, HeadCode, 1000, true},
    {"Egret", CountingMeter, 10, {0, 1}, MeterCode, 1000, true},
    {"Plover", CountingChemiluminometer, 10, {0, 1}, ChemiluminometerCode, 1000, true},
    {"WrenEVM", CountingModule, 100, {0}, ModuleCode, 1000, false},
};

class SerialInstrumentPlugin : public ::testing::TestWithParam<SerialInstrument> {
protected:
    void Configure(const Adc& adc) const {
        adc.SetRate(GetParam().rate);
        for (std::int16_t channel = 0; channel < 2; ++channel) adc.Enable(channel, false);
        for (std::int16_t channel : GetParam().list) {
            adc.Enable(channel);
            adc.SetRange(channel, 0);
        }
    }
    // At least `wanted` frames of a recording, taken as they come.
    std::vector<std::vector<std::int16_t>> Record(const Adc& adc, std::size_t wanted) const {
        std::vector<std::vector<std::int16_t>> frames;
        EXPECT_TRUE(WaitUntil(
            [&] {
                for (auto& f : adc.TakeFrames()) frames.push_back(f);
                return frames.size() >= wanted;
            },
            10000))
            << frames.size() << " frames";
        return frames;
    }
    ::testing::AssertionResult FollowsTheSource(const std::vector<std::vector<std::int16_t>>& frames) const {
        return harness::FollowsKnownSignal(frames, GetParam().list, GetParam().expected, GetParam().counts);
    }
};

void PrintTo(const SerialInstrument& instrument, std::ostream* out) { *out << instrument.driver; }

// Frames the instrument makes while the buffer stays full, before it is taken.
constexpr std::int64_t kMadeWhileFull = 10;

// Runs the event loop until a timer of the recordings' 10 ms period has
// fired `ticks` times: a serial driver's tick, due as often, has run meanwhile.
void LetTheTickRun(int ticks) {
    int fired = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start();
    WaitUntil([&] { return fired >= ticks; }, 60000);
}

// A few hundred frames, taken each time the buffer has filled and the
// instrument has made more: the reader stops at a full buffer and goes on
// where it stopped, so a frame lost, doubled or moved anywhere on the way, or
// a buffer that takes frames over the oldest, breaks the count.
TEST_P(SerialInstrumentPlugin, EveryFrameArrivesOnceAndInOrderThroughAFullBuffer) {
    const auto instrument = GetParam().plugIn();
    Adc adc(GetParam().driver);
    ASSERT_TRUE(adc);
    ASSERT_TRUE(adc.Test()) << adc.LastError().toStdString();
    Configure(adc);
    constexpr std::int32_t capacity = 40;
    adc.SetSize(capacity);
    ASSERT_TRUE(adc.Start()) << adc.LastError().toStdString();
    std::vector<std::vector<std::int16_t>> frames;
    for (int round = 0; round < 8; ++round) {
        ASSERT_TRUE(WaitUntil([&] { return adc.Waiting() >= capacity; }, 10000))
            << "round " << round << ": " << adc.Waiting() << " frames wait; " << adc.LastError().toStdString();
        // Full: the frames made from here on wait at the port. The driver
        // has its ticks after they came (a module read on demand: its
        // thread has their time), and still holds the frames it had.
        if (GetParam().sendsOnItsOwn) {
            const std::int64_t full = Made.load(std::memory_order_acquire);
            ASSERT_TRUE(WaitUntil([&] { return Made.load(std::memory_order_acquire) >= full + kMadeWhileFull; }, 10000))
                << "round " << round << ": the instrument stopped";
            LetTheTickRun(3);
        } else {
            quilltest::RunFor(int(kMadeWhileFull * 1000 / GetParam().rate));
        }
        ASSERT_EQ(adc.Waiting(), capacity) << "round " << round << ": a full buffer takes no frame";
        const auto taken = adc.TakeFrames();
        ASSERT_EQ(taken.size(), std::size_t(capacity)) << "round " << round;
        frames.insert(frames.end(), taken.begin(), taken.end());
    }
    EXPECT_TRUE(adc.Busy()) << adc.LastError().toStdString();
    adc->StopRecord();
    EXPECT_TRUE(adc.LastError().isEmpty()) << adc.LastError().toStdString();
    EXPECT_TRUE(FollowsTheSource(frames));
}

// Objects of one driver share the device: releasing one before the start
// leaves the other recording, whichever of them probed.
TEST_P(SerialInstrumentPlugin, ReleasingOneObjectLeavesTheOtherWorking) {
    const auto instrument = GetParam().plugIn();
    for (bool releasedOneProbed : {false, true}) {
        SCOPED_TRACE(releasedOneProbed ? "the released object probed" : "the kept object probed");
        Adc kept(GetParam().driver);
        {
            Adc released(GetParam().driver);
            const Adc& probed = releasedOneProbed ? released : kept;
            ASSERT_TRUE(probed.Test()) << probed.LastError().toStdString();
        }
        Configure(kept);
        ASSERT_TRUE(kept.Start()) << kept.LastError().toStdString();
        EXPECT_TRUE(FollowsTheSource(Record(kept, 5)));
        kept->StopRecord();
    }
}

// Either a recording goes on or it ends with a reason: never Busy without data.
TEST_P(SerialInstrumentPlugin, AProbeDuringARecordingEndsItWithAReason) {
    const auto instrument = GetParam().plugIn();
    Adc adc(GetParam().driver);
    ASSERT_TRUE(adc.Test()) << adc.LastError().toStdString();
    Configure(adc);
    ASSERT_TRUE(adc.Start());
    EXPECT_TRUE(adc.Test()) << "the instrument is still there: " << adc.LastError().toStdString();
    EXPECT_FALSE(adc.Busy());
    EXPECT_EQ(adc.LastError(), QString(GetParam().driver) + " was tested again: recording stopped!");
    ASSERT_TRUE(adc.Start()) << "and records again";
    EXPECT_TRUE(FollowsTheSource(Record(adc, 5)));
    adc->StopRecord();
}

INSTANTIATE_TEST_SUITE_P(Drivers, SerialInstrumentPlugin, ::testing::ValuesIn(Instruments),
                         [](const ::testing::TestParamInfo<SerialInstrument>& info) {
                             return std::string(info.param.driver);
                         });

}  // namespace
