// What every IADC-only driver shows through IADC, checked on the plug-in
// files as programs get them: the skeleton's fixture driver by path, and
// every IADC-only plug-in that ships through Convsel from bin/Drivers, each
// on its simulated device. A new driver joins with one row in Drivers and
// its target in BOARD_CONFORMANCE_PLUGINS (this folder's CMakeLists.txt).
#include "BoardHarness.h"

#include "BoardSimulation.h"
#include "ConvselDriver.h"
#include "cRegistry.h"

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
};

void NoDevice() {}
void DspBoards() {
    qputenv("TMPDIR", qgetenv("QUILL_TEST_TMP"));
    boardsim::ConfigureBoards("[Kestrel]\n[Board0]\nType=Kestrel\nBase=0x300\n[Board1]\nType=Merlin\nBase=0x310\n"
                              "[Board2]\nType=Hobby\nBase=0x330\n");
}

void PortBoards() {
    boardsim::ConfigureBoards("[Board0]\nType=Falcon\nBase=0x300\n[Board1]\nType=Osprey\nBase=0x200\n"
                              "[Board2]\nType=Harrier\nBase=0x230\n");
}

const DriverRow Drivers[] = {
    {"Test-Board", TEST_BOARD_PATH, "\\QuillTest", 4, NoDevice, 500, 0, 0x7FFF},
    {"Kestrel", nullptr, "\\Norvik", 16, DspBoards, 1000, -2048, 2047},
    {"Merlin", nullptr, "\\Norvik", 16, DspBoards, 1000, -2048, 2047},
    {"Hobby", nullptr, "\\Norvik", 16, DspBoards, 1000, -2048, 2047},
    {"Falcon", nullptr, "\\Norvik", 16, PortBoards, 500, -2048, 2047},
    {"Osprey", nullptr, "\\OSPADC", 16, PortBoards, 500, -2047, 2048},
    {"Harrier", nullptr, "\\HAR_ADC", 16, PortBoards, 500, -2048, 2047},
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
        EXPECT_EQ(harness::Text(name), "") << bad;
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
    ASSERT_TRUE(Probe(adc));
    SetRate(adc, 0);
    EXPECT_FALSE(Start(adc));
    EXPECT_EQ(LastError(adc), "No Sampling Rate selected!");
    SetRate(adc, GetParam().rate);
    EXPECT_FALSE(Start(adc));
    EXPECT_EQ(LastError(adc), "No one channel selected!");
    Enable(adc, 0);
    const std::int32_t size = Size(adc);
    EXPECT_EQ(SetSize(adc, -1), E_INVALIDARG);
    EXPECT_EQ(Size(adc), size);
    for (std::int32_t wrong : {0, 0x7FFFFFFF}) {
        ASSERT_EQ(SetSize(adc, wrong), S_OK);
        EXPECT_FALSE(Start(adc)) << wrong;
        EXPECT_FALSE(LastError(adc).isEmpty());
        EXPECT_FALSE(harness::Busy(adc));
    }
}

TEST_P(BoardConformance, RecordsFramesOfTheListUntilStoppedAndNoneAfter) {
    ASSERT_TRUE(Probe(adc));
    ASSERT_TRUE(Record({1})) << LastError(adc).toStdString();
    EXPECT_TRUE(harness::Busy(adc));
    EXPECT_FALSE(Start(adc)) << "a second start while busy";
    const float rate = Rate(adc);
    SetRate(adc, rate / 2);
    EXPECT_EQ(Rate(adc), rate) << "the rate is frozen while busy";
    std::int64_t frames = 0;
    ASSERT_TRUE(WaitFor([&] {
        const harness::InputData data = TakeInputData(adc);
        EXPECT_EQ(data.columns.at(0), std::vector<std::int16_t>{1});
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

TEST_P(BoardConformance, ObjectsShareOneStateAndDestroyingOneStopsTheRecording) {
    ASSERT_TRUE(Probe(adc));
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
    const std::int32_t waiting = InputCount(adc);
    WaitFor([] { return false; }, 30);
    EXPECT_EQ(InputCount(adc), waiting);
}

INSTANTIATE_TEST_SUITE_P(Drivers, BoardConformance, ::testing::ValuesIn(Drivers),
                         [](const ::testing::TestParamInfo<DriverRow>& info) {
                             return QString(info.param.name).remove('-').toStdString();
                         });
