// What every IADC-only driver shows through IADC, checked on the plug-in
// files as programs get them: the skeleton's fixture driver by path, and
// every IADC-only plug-in that ships through Convsel from bin/Drivers, each
// on its simulated device. A new driver joins with one row in Drivers and
// its target in BOARD_CONFORMANCE_PLUGINS (this folder's CMakeLists.txt);
// the serial instruments run on their simulators.
#include "BoardHarness.h"

#include "BoardSimulation.h"
#include "ChemiluminometerSimulator.h"
#include "ComPortMap.h"
#include "ConverterModuleSimulator.h"
#include "ConvselDriver.h"
#include "LiveInstrument.h"
#include "PhotonHeadSimulator.h"
#include "TextLineSimulator.h"
#include "cRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStringList>

#include <cmath>
#include <limits>

using namespace boardtest;
using harness::InputCount;
using harness::LastError;
using harness::TakeInputData;
using harness::WaitFor;

namespace {

struct DriverRow {
    const char* name;         // display name (and the test's name)
    const char* path;         // a plug-in file loaded by path, or nullptr: through Convsel
    const char* group;        // settings group below Software\Tesk\ADC
    std::int16_t channels;    // ChannelsCount once the device is found
    void (*prepare)();        // sets up the simulated device before the driver is created
    float rate;               // a rate every driver records one channel at
    std::int16_t low, high;   // the samples it may record
    unsigned quirks = 0;      // where the driver's own rules differ (Quirk)
    harness::KnownSample signal = nullptr;  // what each channel carries; nullptr: the row says why not known
    std::int64_t period = 0;                // frames after which the signal repeats
};

// The test board: frame n holds (n * 16 + channel) modulo 2^15.
std::int16_t TestBoardSample(std::int64_t n, std::int16_t channel) { return std::int16_t((n * 16 + channel) & 0x7FFF); }
// The simulated boards' default ramp: the n-th conversion of input k.
std::int16_t BoardRamp(std::int64_t n, std::int16_t input) { return std::int16_t(((n * 32 + input) % 4096) - 2048); }
// Osprey's bipolar codes are the raw value less 2047, one above the others'.
std::int16_t OspreyRamp(std::int64_t n, std::int16_t input) { return std::int16_t(BoardRamp(n, input) + 1); }

// The serial instruments' rules that differ from the boards'.
enum Quirk : unsigned {
    AnyIndex = 1u << 0,     // one channel answers for every index, its name too
    OwnRateRule = 1u << 1,  // a rate of 0 is fitted or ignored, so no start fails for it
    SystemSkeleton = 1u << 2,  // on the system drivers' skeleton: a size of 0 still gives a one-frame ring
    Unpluggable = 1u << 3,     // the instrument can go after the probe (Instrument)
};

void NoDevice() {}
void DspBoards() {
    qputenv("TMPDIR", qgetenv("QUILL_TEST_TMP"));
    boardsim::ConfigureBoards("[Board0]\nType=Kestrel\nBase=0x300\n[Board1]\nType=Merlin\nBase=0x310\n"
                              "[Board2]\nType=Hobby\nBase=0x330\n");
}

// The serial instruments, each on COM1 for the whole test process (in
// process on the wall clock, so an answer inside a driver's window does not
// wait for another thread to get the processor; the converter module on a
// simulated port's control lines).
std::unique_ptr<LiveInstrument>& Instrument() {
    static std::unique_ptr<LiveInstrument> instrument;
    return instrument;
}
void InstrumentOnCom1(InstrumentSimulator* simulator) {
    auto& instrument = Instrument();
    instrument = std::make_unique<LiveInstrument>(std::unique_ptr<InstrumentSimulator>(simulator));
    for (int port = 2; port <= 8; ++port) SetComPortDevice(port, "/dev/absent-serial-port");
    SetComPortDevice(1, instrument->Device());
}
void PhotonHead() { InstrumentOnCom1(new PhotonHeadSimulator); }
void TextLines() {
    auto* meter = new TextLineSimulator;
    meter->SetTimeLapse(20, 1);
    InstrumentOnCom1(meter);
}
void Chemiluminometer() {
    // Its probe wants two frames within 300 ms, at the instrument's own pace.
    InstrumentOnCom1(new ChemiluminometerSimulator);
}
void ConverterModule() {
    static ConverterModuleSimulator module;
    static auto port = std::make_shared<SimulatedPort>(true);
    static I2cSlaveSimulator slave(port, module);
    RegisterSimulatedPort("sim:conformance", port);
    for (int p = 2; p <= 8; ++p) SetComPortDevice(p, "/dev/absent-serial-port");
    SetComPortDevice(1, "sim:conformance");
}

void PortBoards() {
    boardsim::ConfigureBoards("[Board0]\nType=Falcon\nBase=0x300\n[Board1]\nType=Osprey\nBase=0x200\n"
                              "[Board2]\nType=Harrier\nBase=0x230\n");
}

const DriverRow Drivers[] = {
    {"Test-Board", TEST_BOARD_PATH, "\\QuillTest", 4, NoDevice, 500, 0, 0x7FFF, 0, TestBoardSample, 2048},
    {"Kestrel", nullptr, "\\Norvik", 16, DspBoards, 1000, -2048, 2047, 0, BoardRamp, 128},
    {"Merlin", nullptr, "\\Norvik", 16, DspBoards, 1000, -2048, 2047, 0, BoardRamp, 128},
    {"Hobby", nullptr, "\\Norvik", 16, DspBoards, 1000, -2048, 2047, 0, BoardRamp, 128},
    {"Falcon", nullptr, "\\Norvik", 16, PortBoards, 500, -2048, 2047, 0, BoardRamp, 128},
    {"Osprey", nullptr, "\\OSPADC", 16, PortBoards, 500, -2047, 2048, 0, OspreyRamp, 128},
    {"Harrier", nullptr, "\\HAR_ADC", 16, PortBoards, 500, -2048, 2047, 0, BoardRamp, 128},
    // The serial instruments below have no known signal here yet: their
    // simulators pace records in real time (Plover ten a second), and Heron
    // and Wren have one channel only.
    {"Heron", nullptr, "\\COMPortADC", 1, PhotonHead, 50, -32768, 32767, AnyIndex | OwnRateRule | Unpluggable},
    {"Egret", nullptr, "\\COMPortADC", 2, TextLines, 1, -32768, 32767, OwnRateRule | Unpluggable},
    {"Plover", nullptr, "\\CLM", 2, Chemiluminometer, 10, 0, 32677, OwnRateRule | SystemSkeleton | Unpluggable},
    {"WrenEVM", nullptr, "\\WRENCOM", 1, ConverterModule, 50, -32768, 32767, SystemSkeleton},
};

class BoardConformance : public ::testing::TestWithParam<DriverRow> {
protected:
    void SetUp() override {
        GetParam().prepare();
        adc = Create();
        ASSERT_TRUE(adc);
    }
    void TearDown() override {
        if (adc) adc->Release();
        // Objects the driver deleted later go now, while its library is still
        // loaded, as when a program's event loop takes over again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        quilltest::ReleaseSelector();
    }
    IADC* Create() {
        if (GetParam().path) {
            Board board(GetParam().path);
            IADC* made = board.adc;
            board.adc = nullptr;
            return made;
        }
        return quilltest::DriverThroughConvsel(GetParam().name);
    }
    QString Key() const { return QString("Software\\Tesk\\ADC") + GetParam().group + "\\" + GetParam().name; }
    // Records the list at the row's rate until frames have come; false when none came.
    bool Record(const std::vector<std::int16_t>& list) {
        for (std::int16_t c = 0; c < GetParam().channels; ++c) Enable(adc, c, false);
        for (std::int16_t c : list) Enable(adc, c);
        SetRate(adc, GetParam().rate);
        return Start(adc);
    }

    // The channel a one-channel recording uses: 1 where there is one.
    std::int16_t Second() const { return GetParam().channels > 1 ? 1 : 0; }

    IADC* adc = nullptr;
};

void PrintTo(const DriverRow& row, std::ostream* out) { *out << row.name; }

}  // namespace

TEST_P(BoardConformance, IsAnIADCOnlyDriverUnderItsFamilyKey) {
    BSTR name = nullptr;
    ASSERT_EQ(adc->get_ADCName(&name), S_OK);
    EXPECT_EQ(harness::Text(name), GetParam().name);
    void* other = nullptr;
    EXPECT_EQ(adc->QueryInterface(IID_IADC3, &other), E_NOINTERFACE);
    IUnknown *a = nullptr, *b = nullptr;
    IDispatch* parent = nullptr;
    ASSERT_EQ(adc->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(adc->get_Parent(&parent), S_OK);
    ASSERT_EQ(parent->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();
    parent->Release();
    cRegistry settings;
    QString marker;
    ASSERT_TRUE(settings.GetStringValue(HKEY_CURRENT_USER, Key(), "", marker));
    EXPECT_EQ(marker, GetParam().name);
}

TEST_P(BoardConformance, NothingRecordsBeforeATestAndTheDeviceIsFound) {
    VARIANT_BOOL detected = VARIANT_TRUE;
    adc->get_Detected(&detected);
    EXPECT_EQ(detected, VARIANT_FALSE) << "nothing is probed at creation";
    EXPECT_FALSE(Record({0}));
    EXPECT_EQ(LastError(adc), "") << "a refused start leaves LastError alone";
    ASSERT_TRUE(Probe(adc)) << LastError(adc).toStdString();
    std::int16_t base = 0, count = 0;
    adc->get_BasePort(&base);
    adc->get_ChannelsCount(&count);
    EXPECT_NE(base, 0);
    EXPECT_EQ(count, GetParam().channels);
}

TEST_P(BoardConformance, BadIndicesGiveNeutralValuesAndChangeNothing) {
    const std::int16_t n = GetParam().channels;
    for (std::int16_t bad : {std::int16_t(-1), n, std::int16_t(300)}) {
        BSTR name = nullptr;
        adc->get_ChannelName(&bad, &name);
        if (!(GetParam().quirks & AnyIndex)) EXPECT_EQ(harness::Text(name), "") << bad;
        else SysFreeString(name);
        EXPECT_EQ(Range(adc, bad), 0) << bad;
        Enable(adc, bad);
        std::int16_t value = 7;
        adc->GetChannel(&bad, &value);
        EXPECT_EQ(value, 0) << bad;
    }
    EXPECT_EQ(Flags(adc), std::vector<bool>(std::size_t(n), false));
    SAFEARRAY* ranges = nullptr;
    ASSERT_EQ(adc->get_Ranges(&ranges), S_OK);
    std::int32_t upper = -1;
    SafeArrayGetUBound(ranges, 1, &upper);
    SafeArrayDestroy(ranges);
    for (std::int16_t wrong : {std::int16_t(upper + 1), std::int16_t(-1)}) {
        SetRange(adc, 0, wrong);
        EXPECT_EQ(Range(adc, 0), 0) << "range " << wrong << " is ignored, not clamped";
    }
}

TEST_P(BoardConformance, ChannelsLetClearsTheFlagsItDoesNotReach) {
    const std::int16_t n = GetParam().channels;
    for (std::int16_t c = 0; c < n; ++c) Enable(adc, c);
    SetFlags(adc, {VARIANT_TRUE, VARIANT_FALSE});
    std::vector<bool> expected(std::size_t(n), false);
    expected[0] = true;
    EXPECT_EQ(Flags(adc), expected);
    SetFlags(adc, std::vector<VARIANT_BOOL>(std::size_t(n) + 3, VARIANT_TRUE));
    EXPECT_EQ(Flags(adc), std::vector<bool>(std::size_t(n), true));
}

TEST_P(BoardConformance, StartChecksAndBoundedSizes) {
    ASSERT_TRUE(Probe(adc)) << LastError(adc).toStdString();
    if (!(GetParam().quirks & OwnRateRule)) {
        SetRate(adc, 0);
        EXPECT_FALSE(Start(adc));
        EXPECT_EQ(LastError(adc), "No Sampling Rate selected!");
    }
    SetRate(adc, GetParam().rate);
    EXPECT_FALSE(Start(adc));
    EXPECT_EQ(LastError(adc), "No one channel selected!");
    Enable(adc, 0);
    const std::int32_t size = Size(adc);
    EXPECT_EQ(SetSize(adc, -1), E_INVALIDARG);
    EXPECT_EQ(Size(adc), size);
    for (std::int32_t wrong : {0, 0x7FFFFFFF}) {
        if (wrong == 0 && (GetParam().quirks & SystemSkeleton)) continue;
        ASSERT_EQ(SetSize(adc, wrong), S_OK);
        EXPECT_FALSE(Start(adc)) << wrong;
        EXPECT_FALSE(LastError(adc).isEmpty());
        EXPECT_FALSE(harness::Busy(adc));
    }
}

TEST_P(BoardConformance, RecordsFramesOfTheListUntilStoppedAndNoneAfter) {
    ASSERT_TRUE(Probe(adc)) << LastError(adc).toStdString();
    ASSERT_TRUE(Record({Second()})) << LastError(adc).toStdString();
    EXPECT_TRUE(harness::Busy(adc));
    EXPECT_FALSE(Start(adc)) << "a second start while busy";
    const float rate = Rate(adc);
    SetRate(adc, rate / 2);
    EXPECT_EQ(Rate(adc), rate) << "the rate is frozen while busy";
    std::int64_t frames = 0;
    ASSERT_TRUE(WaitFor([&] {
        const harness::InputData data = TakeInputData(adc);
        EXPECT_EQ(data.columns.at(0), std::vector<std::int16_t>{Second()});
        for (const auto& frame : Frames(data)) {
            EXPECT_GE(frame.at(0), GetParam().low);
            EXPECT_LE(frame.at(0), GetParam().high);
            ++frames;
        }
        return frames >= 8;
    }));
    ASSERT_EQ(adc->StopRecord(), S_OK);
    EXPECT_FALSE(harness::Busy(adc));
    TakeInputData(adc);
    WaitFor([] { return false; }, 30);
    EXPECT_EQ(InputCount(adc), 0) << "a frame arrived after StopRecord";
    EXPECT_EQ(adc->StopRecord(), S_OK) << "harmless when idle";
}

// Three channels, a few hundred frames of a known signal, each channel's
// sequence checked whole.
TEST_P(BoardConformance, AKnownSignalArrivesWholeWithEveryChannelInItsPlace) {
    if (!GetParam().signal) GTEST_SKIP() << "records nothing known in advance here";
    ASSERT_TRUE(Probe(adc)) << LastError(adc).toStdString();
    const std::vector<std::int16_t> list = {0, 1, std::int16_t(GetParam().channels - 1)};
    ASSERT_TRUE(Record(list)) << LastError(adc).toStdString();
    std::vector<std::vector<std::int16_t>> frames;
    const bool came = WaitFor([&] {
        const harness::InputData data = TakeInputData(adc);
        EXPECT_EQ(data.columns.at(0), list);
        const auto more = Frames(data);
        frames.insert(frames.end(), more.begin(), more.end());
        return frames.size() >= 300;
    });
    adc->StopRecord();
    ASSERT_TRUE(came) << frames.size() << " frames; " << LastError(adc).toStdString();
    EXPECT_TRUE(harness::FollowsKnownSignal(frames, list, GetParam().signal, GetParam().period));
}

TEST_P(BoardConformance, ObjectsShareOneStateAndDestroyingOneStopsTheRecording) {
    ASSERT_TRUE(Probe(adc)) << LastError(adc).toStdString();
    const QString before = LastError(adc);
    IADC* idle = Create();
    ASSERT_TRUE(idle);
    idle->Release();
    EXPECT_EQ(LastError(adc), before) << "a release with nothing recording says nothing";
    ASSERT_TRUE(Record({0}));
    IADC* second = Create();
    ASSERT_TRUE(second);
    VARIANT_BOOL busy = VARIANT_FALSE, detected = VARIANT_FALSE;
    second->get_Busy(&busy);
    second->get_Detected(&detected);
    EXPECT_EQ(busy, VARIANT_TRUE);
    EXPECT_EQ(detected, VARIANT_TRUE);
    EXPECT_EQ(Rate(second), Rate(adc));
    second->Release();
    EXPECT_FALSE(harness::Busy(adc)) << "the engine ended with the object";
    EXPECT_EQ(LastError(adc), QString(GetParam().name) + " was released by another user: recording stopped!");
    const std::int32_t waiting = InputCount(adc);
    WaitFor([] { return false; }, 30);
    EXPECT_EQ(InputCount(adc), waiting);
}

namespace {

QStringList timerWarnings;
void KeepTimerWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg && text.contains("Timer")) timerWarnings << text;
}

}  // namespace

// Rates no device can take: not a number leaves the rate in force; any other
// is fitted, clamped or refused by the driver's own rule, and a recording
// started at the rate the driver then reads back keeps it. None of them ends
// up in a timer or a count that cannot hold it.
TEST_P(BoardConformance, RatesNoDeviceCanTakeAreFittedOrRefused) {
    ASSERT_TRUE(Probe(adc)) << LastError(adc).toStdString();
    for (std::int16_t c = 0; c < GetParam().channels; ++c) Enable(adc, c, false);
    Enable(adc, Second());
    timerWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepTimerWarning);
    for (float asked : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 1e-9f, 1e-30f,
                        std::numeric_limits<float>::denorm_min()}) {
        SCOPED_TRACE(asked);
        SetRate(adc, GetParam().rate);
        const float before = Rate(adc);
        SetRate(adc, asked);
        const float rate = Rate(adc);
        if (std::isnan(asked)) {
            EXPECT_EQ(rate, before) << "not a number is no rate";
        }
        EXPECT_FALSE(std::isnan(rate));
        QElapsedTimer clock;
        clock.start();
        if (!Start(adc)) {
            EXPECT_FALSE(LastError(adc).isEmpty());
            EXPECT_FALSE(harness::Busy(adc));
            continue;
        }
        // A rate the driver took, slower than a frame a second: at most the
        // first frame and one more come.
        const bool slow = rate != before && rate < 1;
        std::size_t frames = 0;
        if (slow) {
            WaitFor(
                [&] {
                    frames += Frames(TakeInputData(adc)).size();
                    return false;
                },
                600);
        }
        adc->StopRecord();
        frames += Frames(TakeInputData(adc)).size();
        if (slow) {
            EXPECT_LE(double(frames), 2 + double(clock.elapsed()) / 1000 * rate) << "at " << rate;
        }
        EXPECT_FALSE(harness::Busy(adc));
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(timerWarnings.isEmpty()) << timerWarnings.join('\n').toStdString();
    SetRate(adc, GetParam().rate);
}

// An instrument that went after the probe: the start is refused at once,
// and says so, as when the port cannot be opened.
TEST_P(BoardConformance, AStartAfterTheInstrumentWentIsRefusedAtOnce) {
    if (!(GetParam().quirks & Unpluggable)) GTEST_SKIP() << "its device cannot be unplugged here";
    ASSERT_TRUE(Probe(adc)) << LastError(adc).toStdString();
    Instrument()->Close();
    ASSERT_FALSE(Record({0}));
    EXPECT_FALSE(harness::Busy(adc));
    EXPECT_EQ(LastError(adc), "Unable open COM1!");
}

INSTANTIATE_TEST_SUITE_P(Drivers, BoardConformance, ::testing::ValuesIn(Drivers),
                         [](const ::testing::TestParamInfo<DriverRow>& info) {
                             return QString(info.param.name).remove('-').toStdString();
                         });
