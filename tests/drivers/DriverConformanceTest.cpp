// What every driver on the skeleton shows through IADC and IADC3, checked on
// the plug-in files themselves: the test driver (worker-thread engine) and
// Usage (timer engine on the caller's thread).
#include "DriverHarness.h"

#include "ClassRegistry.h"
#include "cRegistry.h"

#include <cstring>

using namespace harness;

namespace {

struct DriverFile {
    const char* path;
    const char* className;
    const char* displayName;
    const char* group;
    bool testDriver;  // sample values known in advance
};

const DriverFile Drivers[] = {
    {TEST_DRIVER_PATH, "Test_Driver", "Test-Driver", "\\QuillTest", true},
    {USAGE_PATH, "Usage", "Usage", "\\ZurozuZUZ", false},
};

std::int16_t Sample(std::int64_t c, std::int16_t channel) { return std::int16_t((c * 16 + channel) & 0x7FFF); }

class Conformance : public ::testing::TestWithParam<DriverFile> {
protected:
    void SetUp() override {
        driver = std::make_unique<Driver>(GetParam().path);
        ASSERT_TRUE(*driver) << GetParam().path;
        adc = driver->adc;
        adc3 = driver->adc3;
    }
    QString Key() const { return QString("Software\\Tesk\\ADC") + GetParam().group + "\\" + GetParam().displayName; }
    float RateMax() {
        float max = 0;
        adc->get_RateMax(&max);
        return max;
    }
    void SetRate(float rate) { ASSERT_EQ(adc->put_Rate(&rate), S_OK); }
    float Rate() {
        float rate = 0;
        adc->get_Rate(&rate);
        return rate;
    }
    bool Start() {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(adc->StartRecord(&ok), S_OK);
        return ok != VARIANT_FALSE;
    }
    // The highest rate that holds for any record list (the test driver's
    // highest rate is shared by the listed channels).
    float ListRate() { return GetParam().testDriver ? RateMax() / 4 : RateMax(); }
    void SetSize(std::int32_t size) { ASSERT_EQ(adc3->put_InputSizeData(&size), S_OK); }

    std::unique_ptr<Driver> driver;
    IADC* adc = nullptr;
    IADC3* adc3 = nullptr;
};

void PrintTo(const DriverFile& file, std::ostream* out) { *out << file.className; }

}  // namespace

TEST_P(Conformance, IsFoundByItsTypeLibraryAndAnswersAsOneObject) {
    CLSID clsid;
    QString className;
    ASSERT_TRUE(DriverClass(GetParam().path, &clsid, &className));
    EXPECT_EQ(className, GetParam().className);
    BSTR name = nullptr;
    ASSERT_EQ(adc->get_ADCName(&name), S_OK);
    EXPECT_EQ(Text(name), GetParam().displayName);
    ASSERT_EQ(adc3->get_ADCName(&name), S_OK);
    EXPECT_EQ(Text(name), GetParam().displayName);

    IUnknown *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(adc->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(adc3->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    IDispatch* parent = nullptr;
    ASSERT_EQ(adc3->get_Parent(&parent), S_OK);
    ASSERT_EQ(parent->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&c)), S_OK);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    void* none = nullptr;
    EXPECT_EQ(a->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    parent->Release();
    a->Release();
    b->Release();
    c->Release();

    // Self-registration makes the class creatable by its program identifier.
    HMODULE module = GetModuleHandle(GetParam().path);
    ASSERT_EQ(CallEntryPoint(GetProcAddress(module, "DllRegisterServer")), S_OK);
    CLSID registered;
    ASSERT_EQ(CLSIDFromProgID(QString(GetParam().path).contains("usage") ? "ZurozuZUZ.Usage" : "QuillTest.Test_Driver",
                              &registered),
              S_OK);
    EXPECT_EQ(registered, clsid);
    IADC* created = nullptr;
    ASSERT_EQ(CoCreateInstance(registered, nullptr, CLSCTX_INPROC_SERVER, IID_IADC, reinterpret_cast<void**>(&created)),
              S_OK);
    created->Release();
}

TEST_P(Conformance, BadChannelIndicesGiveNeutralValuesAndChangeNothing) {
    std::int16_t count = 0;
    ASSERT_EQ(adc->get_ChannelsCount(&count), S_OK);
    ASSERT_EQ(count, 4);
    std::int16_t range = 0;
    SAFEARRAY* ranges = nullptr;
    ASSERT_EQ(adc->get_Ranges(&ranges), S_OK);
    std::int32_t upper = 0;
    SafeArrayGetUBound(ranges, 1, &upper);
    SafeArrayDestroy(ranges);

    SetList(adc3, {1});
    for (std::int16_t bad : {std::int16_t(-1), count, std::int16_t(300)}) {
        BSTR name = nullptr;
        ASSERT_EQ(adc->get_ChannelName(&bad, &name), S_OK);
        EXPECT_EQ(Text(name), "") << bad;
        std::int16_t got = 7;
        adc->get_ChannelRange(&bad, &got);
        EXPECT_EQ(got, 0) << bad;
        std::int32_t scale = 7;
        adc->get_ChannelUnitScale(&bad, &scale);
        EXPECT_EQ(scale, 0) << bad;
        float scale3 = 7;
        adc3->get_ChannelUnitScale(&bad, &scale3);
        EXPECT_EQ(scale3, 0) << bad;
        VARIANT_BOOL enabled = VARIANT_TRUE;
        adc->get_ChannelEnabled(&bad, &enabled);
        EXPECT_EQ(enabled, VARIANT_FALSE) << bad;
        range = 1;
        adc->put_ChannelRange(&bad, &range);
        VARIANT_BOOL on = VARIANT_TRUE;
        adc->put_ChannelEnabled(&bad, &on);
        EXPECT_EQ(List(adc3), std::vector<std::int16_t>{1}) << bad;
    }
    // Range indices are clamped into the Ranges array.
    std::int16_t channel = 2;
    for (auto [wanted, stored] : {std::pair<std::int16_t, std::int16_t>{99, std::int16_t(upper)}, {-5, 0}}) {
        ASSERT_EQ(adc->put_ChannelRange(&channel, &wanted), S_OK);
        ASSERT_EQ(adc->get_ChannelRange(&channel, &range), S_OK);
        EXPECT_EQ(range, stored);
    }
}

TEST_P(Conformance, UnitScalesRoundHalvesToEvenThroughIADCOnly) {
    if (!GetParam().testDriver) GTEST_SKIP() << "needs scales of 2.5 and 3.5";
    std::int16_t channel = 1;
    for (auto [rangeIndex, rounded, exact] : {std::tuple<std::int16_t, std::int32_t, float>{0, 2, 2.5f}, {1, 4, 3.5f}}) {
        ASSERT_EQ(adc->put_ChannelRange(&channel, &rangeIndex), S_OK);
        std::int32_t scale = 0;
        float scale3 = 0;
        ASSERT_EQ(adc->get_ChannelUnitScale(&channel, &scale), S_OK);
        ASSERT_EQ(adc3->get_ChannelUnitScale(&channel, &scale3), S_OK);
        EXPECT_EQ(scale, rounded);
        EXPECT_EQ(scale3, exact);
    }
}

TEST_P(Conformance, RecordListSettersFollowTheirRules) {
    auto flags = [&](std::vector<VARIANT_BOOL> values) {
        SafeArrayPtr array(SafeArrayCreateVector(VT_BOOL, 0, ULONG(values.size())));
        std::memcpy(array->pvData, values.data(), values.size() * sizeof(VARIANT_BOOL));
        SAFEARRAY* raw = array.get();
        EXPECT_EQ(adc->put_Channels(&raw), S_OK);
    };
    auto enable = [&](std::int16_t index, bool on) {
        VARIANT_BOOL value = ToVariantBool(on);
        EXPECT_EQ(adc->put_ChannelEnabled(&index, &value), S_OK);
    };
    using L = std::vector<std::int16_t>;

    flags(std::vector<VARIANT_BOOL>(10, VARIANT_TRUE));  // flags beyond the channel count are ignored
    EXPECT_EQ(List(adc3), (L{0, 1, 2, 3}));
    flags({VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE});
    EXPECT_EQ(List(adc3), (L{1, 2}));
    SetList(adc3, {0, 3});
    enable(2, true);
    EXPECT_EQ(List(adc3), (L{0, 2, 3}));
    SetList(adc3, {0, 3});
    enable(0, false);
    EXPECT_EQ(List(adc3), (L{3}));
    SetList(adc3, {3, 1, 3});  // copied as given, repeats included
    std::int16_t listCount = 0;
    ASSERT_EQ(adc3->get_InputCountChannels(&listCount), S_OK);
    EXPECT_EQ(listCount, 3);
    EXPECT_EQ(List(adc3), (L{3, 1, 3}));
    enable(1, true);  // rebuilds ascending without repeats
    EXPECT_EQ(List(adc3), (L{1, 3}));

    SAFEARRAY* array = nullptr;
    ASSERT_EQ(adc->get_Channels(&array), S_OK);
    const std::vector<std::int16_t> got = Int16s(array);
    EXPECT_EQ(got, (L{0, VARIANT_TRUE, 0, VARIANT_TRUE}));

    // A flag array that starts above 0 has no flag 0: refused, list kept,
    // also when it is empty. An empty array from 0 lists nothing.
    struct Bounds {
        SAFEARRAYBOUND bound;
        bool accepted;
        L list;
    };
    for (const Bounds& b : {Bounds{{2, 1}, false, {1, 3}}, Bounds{{0, 5}, false, {1, 3}}, Bounds{{0, 0}, true, {}}}) {
        SCOPED_TRACE(b.bound.lLbound);
        SafeArrayPtr odd(SafeArrayCreate(VT_BOOL, 1, &b.bound));
        ASSERT_TRUE(odd);
        SAFEARRAY* raw = odd.get();
        EXPECT_EQ(SUCCEEDED(adc->put_Channels(&raw)), b.accepted);
        EXPECT_EQ(List(adc3), b.list);
    }
}

TEST_P(Conformance, BufferSizesFollowTheListAndTheRequestedSize) {
    SetList(adc3, {0, 1, 2});
    std::int32_t size = 1024;
    ASSERT_EQ(adc->put_InputSize(&size), S_OK);
    std::int32_t perChannel = 0;
    ASSERT_EQ(adc->get_InputSize(&perChannel), S_OK);
    EXPECT_EQ(perChannel, 341);
    SetSize(1000);
    std::int32_t frames = 0, samples = 0;
    adc3->get_InputSizeKadrs(&frames);
    adc3->get_InputSizeData(&samples);
    EXPECT_EQ(frames, 1000);  // the system drivers never reduce
    EXPECT_EQ(samples, 1000);
    SetList(adc3, {});
    ASSERT_EQ(adc->get_InputSize(&perChannel), S_OK);
    EXPECT_EQ(perChannel, 1000);

    // A size set during a recording leaves its ring alone and applies once it has ended.
    SetList(adc3, {1});
    SetRate(ListRate());
    ASSERT_TRUE(Start()) << LastError(adc).toStdString();
    SetSize(77);
    adc3->get_InputSizeKadrs(&frames);
    EXPECT_EQ(frames, 1000);
    ASSERT_EQ(adc->StopRecord(), S_OK);
    adc3->get_InputSizeKadrs(&frames);
    adc3->get_InputSizeData(&samples);
    EXPECT_EQ(frames, 77);
    EXPECT_EQ(samples, 77);
}

TEST_P(Conformance, StartChecksComeInOrderWithTheirTexts) {
    VARIANT_BOOL ok = VARIANT_TRUE;
    SetRate(0);
    EXPECT_FALSE(Start());
    EXPECT_EQ(LastError(adc), "No Sampling Rate selected!");  // even with no channel listed
    SetRate(-3);
    EXPECT_EQ(Rate(), -3);
    EXPECT_FALSE(Start());
    EXPECT_EQ(LastError(adc), "No Sampling Rate selected!");
    SetRate(1e9f);
    EXPECT_EQ(Rate(), RateMax());
    EXPECT_FALSE(Start());
    EXPECT_EQ(LastError(adc), "No one channel selected!");
    EXPECT_FALSE(Busy(adc));
    if (GetParam().testDriver) {
        // The test driver's highest rate falls to a quarter with four channels.
        SetList(adc3, {0, 1, 2, 3});
        EXPECT_FALSE(Start());
        EXPECT_EQ(LastError(adc), "Reduce Sampling Rate!");
        EXPECT_FALSE(Busy(adc));
    }
    // A failed start leaves no ring behind.
    ASSERT_EQ(adc3->GetKadr(nullptr), E_POINTER);
    (void)ok;
}

TEST_P(Conformance, RecordingHandsOverEveryFrameInOrderWithChannelNumbersFirst) {
    SetList(adc3, {1, 3});
    SetRate(ListRate());
    ASSERT_TRUE(Start()) << LastError(adc).toStdString();
    EXPECT_TRUE(Busy(adc));
    EXPECT_FALSE(Start()) << "a second start while busy";

    // Configuration that the engine reads is frozen while busy.
    const float rate = Rate();
    SetRate(rate / 2);
    EXPECT_EQ(Rate(), rate);
    SetList(adc3, {0});
    EXPECT_EQ(List(adc3), (std::vector<std::int16_t>{1, 3}));

    const std::int64_t wanted = GetParam().testDriver ? 400 : 3;
    std::int64_t next = 0;
    auto poll = [&] {
        const InputData data = TakeInputData(adc);
        EXPECT_EQ(data.channels, 2);
        EXPECT_EQ(data.columns.at(0), (std::vector<std::int16_t>{1, 3}));
        for (std::size_t j = 1; j < data.columns.size(); ++j, ++next) {
            if (GetParam().testDriver) {
                ASSERT_EQ(data.columns[j], (std::vector<std::int16_t>{Sample(next, 1), Sample(next, 3)}))
                    << "frame " << next;
            } else {
                for (std::int16_t v : data.columns[j]) EXPECT_TRUE(v >= 0 && v <= 1000) << v;
            }
        }
    };
    ASSERT_TRUE(WaitFor([&] {
        poll();
        return next >= wanted;
    }));
    ASSERT_EQ(adc->StopRecord(), S_OK);
    EXPECT_FALSE(Busy(adc));
    poll();  // frames that waited at the stop are still there
    const std::int64_t atStop = next;
    QCoreApplication::processEvents();
    poll();
    EXPECT_EQ(next, atStop) << "a frame arrived after StopRecord";
    ASSERT_EQ(adc->StopRecord(), S_OK);  // harmless when idle
}

TEST_P(Conformance, AFullRingMakesTheProducerWaitWithoutOverwriting) {
    if (!GetParam().testDriver) GTEST_SKIP() << "needs frame values known in advance";
    SetList(adc3, {2});
    SetSize(4);
    SetRate(ListRate());
    ASSERT_TRUE(Start());
    std::int64_t next = 0;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(WaitFor([&] { return InputCount(adc) == 4; }));
        const InputData data = TakeInputData(adc);
        ASSERT_EQ(data.columns.size(), 5u) << "the ring holds 4 frames";
        for (std::size_t j = 1; j < data.columns.size(); ++j, ++next)
            EXPECT_EQ(data.columns[j][0], Sample(next, 2)) << "frame " << next;
    }
    adc->StopRecord();
}

TEST_P(Conformance, GetDataCopiesWholeFramesOnly) {
    if (!GetParam().testDriver) GTEST_SKIP() << "needs frame values known in advance";
    SetList(adc3, {0, 2});
    SetSize(5);
    SetRate(ListRate());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] { return InputCount(adc) == 5; }));
    adc->StopRecord();

    std::int16_t buffer[8] = {};
    std::int32_t dataSize = 1, waiting = -1, copied = -1;
    ASSERT_EQ(adc3->GetData(buffer, &dataSize, &waiting, &copied), S_OK);
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(dataSize, 0);
    EXPECT_EQ(waiting, 5);

    dataSize = 7;
    ASSERT_EQ(adc3->GetData(buffer, &dataSize, &waiting, &copied), S_OK);
    EXPECT_EQ(copied, 3);
    EXPECT_EQ(dataSize, 6);
    EXPECT_EQ(waiting, 2);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(buffer[2 * f], Sample(f, 0));
        EXPECT_EQ(buffer[2 * f + 1], Sample(f, 2));
    }
    std::int32_t samples = 0;
    adc3->get_InputCountData(&samples);
    EXPECT_EQ(samples, 4);

    // With an empty record list the call fails and the caller's values stay.
    SetList(adc3, {});
    dataSize = 7;
    waiting = 99;
    EXPECT_TRUE(FAILED(adc3->GetData(buffer, &dataSize, &waiting, &copied)));
    EXPECT_EQ(dataSize, 7);
    EXPECT_EQ(waiting, 99);
}

TEST_P(Conformance, SettingsLiveUnderTheDriversKey) {
    cRegistry settings;
    QString marker;
    ASSERT_TRUE(settings.GetStringValue(HKEY_CURRENT_USER, Key(), "", marker));
    EXPECT_EQ(marker, GetParam().displayName);
    EXPECT_EQ(Rate(), 0) << "no rate before one is chosen";
    driver->Reset();  // destroying with rate 0 writes no rate
    qint32 bits = 0;
    EXPECT_FALSE(settings.GetDWORDValue(HKEY_CURRENT_USER, Key(), "Rate", bits));

    const float max = [&] {
        Driver probe(GetParam().path);
        float m = 0;
        probe.adc->get_RateMax(&m);
        return m;
    }();
    // A stored rate out of range is ignored: the rate in force stays.
    for (auto [stored, loaded] : {std::pair<float, float>{2.5f, 2.5f}, {max * 2, 2.5f}, {-1.0f, 2.5f}}) {
        std::memcpy(&bits, &stored, 4);
        ASSERT_TRUE(settings.SetDWORDValue(HKEY_CURRENT_USER, Key(), "Rate", bits));
        Driver again(GetParam().path);
        float rate = -7;
        again.adc->get_Rate(&rate);
        EXPECT_EQ(rate, loaded) << stored;
        settings.DeleteValue(HKEY_CURRENT_USER, Key(), "Rate");
    }
    {
        Driver saver(GetParam().path);
        float rate = 2;
        saver.adc->put_Rate(&rate);
    }
    ASSERT_TRUE(settings.GetDWORDValue(HKEY_CURRENT_USER, Key(), "Rate", bits));
    float saved;
    std::memcpy(&saved, &bits, 4);
    EXPECT_EQ(saved, 2.0f);
}

TEST_P(Conformance, ObjectsShareOneDeviceStateAndAnyReleaseStopsTheRecording) {
    std::int16_t channel = 1, rangeIndex = 1;
    adc->put_ChannelRange(&channel, &rangeIndex);
    SetList(adc3, {0, 3});
    SetRate(ListRate());
    ASSERT_TRUE(Start());

    auto second = std::make_unique<Driver>(GetParam().path);
    EXPECT_TRUE(Busy(second->adc));  // one state per process
    std::int16_t range = 9;
    second->adc->get_ChannelRange(&channel, &range);
    EXPECT_EQ(range, 0) << "a new object re-initialises the ranges";
    EXPECT_EQ(List(second->adc3), (std::vector<std::int16_t>{0, 3})) << "but keeps the record list";

    second.reset();
    EXPECT_FALSE(Busy(adc));
    TakeInputData(adc);
    QCoreApplication::processEvents();
    EXPECT_EQ(TakeInputData(adc).columns.size(), 1u) << "the engine ended with the release";
}

INSTANTIATE_TEST_SUITE_P(Drivers, Conformance, ::testing::ValuesIn(Drivers),
                         [](const ::testing::TestParamInfo<DriverFile>& info) {
                             return std::string(info.param.testDriver ? "TestDriver" : "Usage");
                         });
