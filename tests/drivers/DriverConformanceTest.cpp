// What every driver on the skeleton shows through IADC and IADC3, checked on
// the plug-in files themselves: the test driver (worker-thread engine) and
// every plug-in that gives IADC3 (the system drivers; the IADC-only boards and
// instruments have the board suite). A check that does not apply to a driver says why
// it is skipped.
#include "DriverHarness.h"

#include "ClassRegistry.h"
#include "cRegistry.h"
#include "mTypes3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace harness;

namespace {

// Where a driver differs from the skeleton the suite checks.
enum Trait : unsigned {
    KnownFrames = 1u << 0,   // the test driver: samples known in advance, its highest rate shared by the list
    NoDevice = 1u << 1,      // nothing to record from: every start fails and LastError says why
    SizesAtStart = 1u << 2,  // the ring is sized by the start from the rate, not by InputSizeData
    OwnRate = 1u << 3,       // the rate and its stored value follow the driver's own rules
    OneScale = 1u << 4,      // one unit scale for every index, bad ones included
};

// A signal known in advance that a driver records, and the settings that
// give it (DWORD values under the driver's key, removed again afterwards).
struct KnownSignal {
    KnownSample expected;
    std::int64_t period;  // frames after which the signal repeats
    int tolerance;        // codes
    std::vector<std::pair<const char*, qint32>> settings;
};

struct DriverFile {
    const char* name;         // the test's name
    const char* file;         // in the build's Drivers folder, or a full path
    const char* progId;       // type library name "." class name
    const char* group;        // settings group below Software\Tesk\ADC
    std::int16_t channels;    // ChannelsCount once Test has looked for the device
    const char* environment;  // "NAME=value" set before the driver is created (simulated devices), or nullptr
    std::int16_t low, high;   // the samples it may record
    unsigned traits;
    const KnownSignal* signal = nullptr;  // nullptr: the row says why it has none
};

std::int16_t Sample(std::int64_t c, std::int16_t channel) { return std::int16_t((c * 16 + channel) & 0x7FFF); }

qint32 BitsOf(float value) {
    qint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

const KnownSignal TestDriverSignal{Sample, 2048, 0, {}};

// The oscillator at its highest rate (10000 frames/s) with 16 bits: channels
// 8, 1 and 2 give ramps of 100 Hz (100 frames each) of 30000, 20000 and
// 10000 codes, a quarter period apart. The phases keep every frame off the
// ramp's jump.
double OscillPhase(std::int16_t channel) { return channel == 7 ? 0.005 : channel == 0 ? 0.255 : 0.505; }
std::int16_t OscillRamp(std::int64_t n, std::int16_t channel) {
    const double x = OscillPhase(channel) + 0.01 * double(n);
    const double amplitude = channel == 7 ? 30000 : channel == 0 ? 20000 : 10000;
    return std::int16_t(std::lround(amplitude * (2 * (x - std::floor(x)) - 1)));
}
const KnownSignal OscillSignal{OscillRamp,
                               100,
                               2,
                               {{"Resolution", 16},
                                {"Function8", 2}, {"Amplitude8", 30000}, {"Rate8", BitsOf(100)}, {"Phase8", BitsOf(0.005f)},
                                {"Function1", 2}, {"Amplitude1", 20000}, {"Rate1", BitsOf(100)}, {"Phase1", BitsOf(0.255f)},
                                {"Function2", 2}, {"Amplitude2", 10000}, {"Rate2", BitsOf(100)}, {"Phase2", BitsOf(0.505f)}}};

// Every plug-in that gives IADC3, and the test driver. A new one joins with
// one row here and its target in CONFORMANCE_PLUGINS (tests/drivers/
// CMakeLists.txt): a simulated board or instrument is chosen through
// `environment`; a row whose device cannot be had here (environment given,
// Test false) skips the checks that need it.
const DriverFile Drivers[] = {
    {"TestDriver", TEST_DRIVER_PATH, "QuillTest.Test_Driver", "\\QuillTest", 4, nullptr, 0, 0x7FFF, KnownFrames,
     &TestDriverSignal},
    // Usage records the machine's own load: nothing known in advance.
    {"Usage", "usage.adc", "ZurozuZUZ.Usage", "\\ZurozuZUZ", 4, nullptr, 0, 1000, 0},
    {"Oscill", "oscill.adc", "VezuzovEVU.Oscillator", "\\VezuzovEVU", 8, nullptr, -32768, 32767, 0, &OscillSignal},
    // Cursor records where the pointer is: one place here, the same in every frame.
    {"Cursor", "cursor.adc", "ZurozuZUZ.Cursor_XY", "\\ZurozuZUZ", 2, nullptr, -32768, 32767, 0},
    // Sound records the null device's silence.
    {"Sound", "sound.adc", "ZurozuZUZ.Sound", "\\ZurozuZUZ", 2, "QUILLMETER_SOUND_DEVICES=null", 0, 0,
     SizesAtStart | OwnRate | OneScale},
    {"SoundWithoutDevice", "sound.adc", "ZurozuZUZ.Sound", "\\ZurozuZUZ", 1, "QUILLMETER_SOUND_DEVICES=", 0, 0,
     NoDevice | SizesAtStart | OwnRate | OneScale},
};

QString PathOf(const DriverFile& file) {
    return file.file[0] == '/' ? QString(file.file) : QStringLiteral(QUILL_DRIVERS_DIR "/") + file.file;
}
QString ClassNameOf(const DriverFile& file) { return QString(file.progId).section('.', 1); }
QString DisplayNameOf(const DriverFile& file) { return ClassNameOf(file).replace('_', '-'); }

class Conformance : public ::testing::TestWithParam<DriverFile> {
protected:
    void SetUp() override {
        if (const char* environment = GetParam().environment) {
            const QByteArray setting(environment);
            const qsizetype equals = setting.indexOf('=');
            setenv(setting.left(equals).constData(), setting.mid(equals + 1).constData(), 1);
        }
        driver = std::make_unique<Driver>(Path());
        ASSERT_TRUE(*driver) << Path().toStdString();
        adc = driver->adc;
        adc3 = driver->adc3;
        VARIANT_BOOL found = VARIANT_FALSE;
        ASSERT_EQ(adc->Test(&found), S_OK);
        if (Has(NoDevice)) {
            EXPECT_EQ(found, VARIANT_FALSE);
        } else if (!found) {
            if (GetParam().environment) GTEST_SKIP() << "its simulated device cannot be had here";
            FAIL() << "a driver without hardware must always find its device";
        }
        std::int16_t count = 0;
        ASSERT_EQ(adc->get_ChannelsCount(&count), S_OK);
        ASSERT_EQ(count, GetParam().channels);
    }
    bool Has(Trait trait) const { return (GetParam().traits & trait) != 0; }
    QString Path() const { return PathOf(GetParam()); }
    std::int16_t Channels() const { return GetParam().channels; }
    // A record list of up to two channels, the last one first.
    std::vector<std::int16_t> TwoChannels() const {
        if (Channels() < 2) return {0};
        return {std::int16_t(Channels() - 1), 0};
    }
    QString Key() const { return QString("Software\\Tesk\\ADC") + GetParam().group + "\\" + DisplayNameOf(GetParam()); }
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
    float ListRate() { return Has(KnownFrames) ? RateMax() / 4 : RateMax(); }
    void SetSize(std::int32_t size) { ASSERT_EQ(adc3->put_InputSizeData(&size), S_OK); }
    std::int32_t SizeKadrs() {
        std::int32_t frames = 0;
        adc3->get_InputSizeKadrs(&frames);
        return frames;
    }
    // Checks one recorded frame of the list; `next` is its number in the recording.
    void CheckFrame(const std::vector<std::int16_t>& frame, const std::vector<std::int16_t>& list, std::int64_t next) {
        ASSERT_EQ(frame.size(), list.size());
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (Has(KnownFrames)) {
                ASSERT_EQ(frame[k], Sample(next, list[k])) << "frame " << next;
            } else {
                EXPECT_TRUE(frame[k] >= GetParam().low && frame[k] <= GetParam().high) << frame[k];
            }
        }
    }

    std::unique_ptr<Driver> driver;
    IADC* adc = nullptr;
    IADC3* adc3 = nullptr;
};

void PrintTo(const DriverFile& file, std::ostream* out) { *out << file.name; }

#define SKIP_WITHOUT_DEVICE() \
    if (Has(NoDevice)) GTEST_SKIP() << "nothing to record from: its failing start is checked on its own"

}  // namespace

TEST_P(Conformance, IsFoundByItsTypeLibraryAndAnswersAsOneObject) {
    CLSID clsid;
    QString className;
    ASSERT_TRUE(DriverClass(Path(), &clsid, &className));
    EXPECT_EQ(className, ClassNameOf(GetParam()));
    BSTR name = nullptr;
    ASSERT_EQ(adc->get_ADCName(&name), S_OK);
    EXPECT_EQ(Text(name), DisplayNameOf(GetParam()));
    ASSERT_EQ(adc3->get_ADCName(&name), S_OK);
    EXPECT_EQ(Text(name), DisplayNameOf(GetParam()));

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
    HMODULE module = GetModuleHandle(Path());
    ASSERT_EQ(CallEntryPoint(GetProcAddress(module, "DllRegisterServer")), S_OK);
    CLSID registered;
    ASSERT_EQ(CLSIDFromProgID(GetParam().progId, &registered), S_OK);
    EXPECT_EQ(registered, clsid);
    IADC* created = nullptr;
    ASSERT_EQ(CoCreateInstance(registered, nullptr, CLSCTX_INPROC_SERVER, IID_IADC, reinterpret_cast<void**>(&created)),
              S_OK);
    created->Release();
}

TEST_P(Conformance, BadChannelIndicesGiveNeutralValuesAndChangeNothing) {
    const std::int16_t count = Channels();
    std::int16_t range = 0;
    SAFEARRAY* ranges = nullptr;
    ASSERT_EQ(adc->get_Ranges(&ranges), S_OK);
    std::int32_t upper = 0;
    SafeArrayGetUBound(ranges, 1, &upper);
    SafeArrayDestroy(ranges);

    SetList(adc3, {0});
    std::int16_t first = 0;
    float anyScale = 0;
    adc3->get_ChannelUnitScale(&first, &anyScale);
    if (!Has(OneScale)) anyScale = 0;
    for (std::int16_t bad : {std::int16_t(-1), count, std::int16_t(300)}) {
        BSTR name = nullptr;
        ASSERT_EQ(adc->get_ChannelName(&bad, &name), S_OK);
        EXPECT_EQ(Text(name), "") << bad;
        std::int16_t got = 7;
        adc->get_ChannelRange(&bad, &got);
        EXPECT_EQ(got, 0) << bad;
        std::int32_t scale = 7;
        adc->get_ChannelUnitScale(&bad, &scale);
        EXPECT_EQ(scale, std::lround(anyScale)) << bad;
        float scale3 = 7;
        adc3->get_ChannelUnitScale(&bad, &scale3);
        EXPECT_EQ(scale3, anyScale) << bad;
        VARIANT_BOOL enabled = VARIANT_TRUE;
        adc->get_ChannelEnabled(&bad, &enabled);
        EXPECT_EQ(enabled, VARIANT_FALSE) << bad;
        range = 1;
        adc->put_ChannelRange(&bad, &range);
        VARIANT_BOOL on = VARIANT_TRUE;
        adc->put_ChannelEnabled(&bad, &on);
        EXPECT_EQ(List(adc3), std::vector<std::int16_t>{0}) << bad;
    }
    // Range indices are clamped into the Ranges array.
    std::int16_t channel = count - 1;
    for (auto [wanted, stored] : {std::pair<std::int16_t, std::int16_t>{99, std::int16_t(upper)}, {-5, 0}}) {
        ASSERT_EQ(adc->put_ChannelRange(&channel, &wanted), S_OK);
        ASSERT_EQ(adc->get_ChannelRange(&channel, &range), S_OK);
        EXPECT_EQ(range, stored);
    }
}

TEST_P(Conformance, UnitScalesRoundHalvesToEvenThroughIADCOnly) {
    if (!Has(KnownFrames)) GTEST_SKIP() << "needs scales of 2.5 and 3.5";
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
    const std::int16_t n = Channels();
    auto upTo = [](std::int16_t from, std::int16_t end) {
        L list;
        for (std::int16_t c = from; c < end; ++c) list.push_back(c);
        return list;
    };

    flags(std::vector<VARIANT_BOOL>(std::size_t(n) + 6, VARIANT_TRUE));  // flags beyond the channel count are ignored
    EXPECT_EQ(List(adc3), upTo(0, n));
    flags({VARIANT_FALSE, VARIANT_TRUE, VARIANT_TRUE});
    EXPECT_EQ(List(adc3), upTo(1, std::min<std::int16_t>(n, 3)));
    const std::int16_t last = n - 1;
    SetList(adc3, {0, last});
    enable(last / 2, true);
    L rebuilt = {0, std::int16_t(last / 2), last};
    rebuilt.erase(std::unique(rebuilt.begin(), rebuilt.end()), rebuilt.end());
    EXPECT_EQ(List(adc3), rebuilt);
    SetList(adc3, {0, last});
    enable(0, false);
    EXPECT_EQ(List(adc3), last > 0 ? L{last} : L{});
    SetList(adc3, {last, 0, last});  // copied as given, repeats included
    std::int16_t listCount = 0;
    ASSERT_EQ(adc3->get_InputCountChannels(&listCount), S_OK);
    EXPECT_EQ(listCount, 3);
    EXPECT_EQ(List(adc3), (L{last, 0, last}));
    enable(0, true);  // rebuilds ascending without repeats
    EXPECT_EQ(List(adc3), last > 0 ? (L{0, last}) : L{0});

    SAFEARRAY* array = nullptr;
    ASSERT_EQ(adc->get_Channels(&array), S_OK);
    L expectedFlags(std::size_t(n), 0);
    expectedFlags.front() = expectedFlags.back() = VARIANT_TRUE;
    EXPECT_EQ(Int16s(array), expectedFlags);

    // A flag array that starts above 0 has no flag 0: refused, list kept,
    // also when it is empty. An empty array from 0 lists nothing.
    struct Bounds {
        SAFEARRAYBOUND bound;
        bool accepted;
        L list;
    };
    const L kept = List(adc3);
    for (const Bounds& b : {Bounds{{2, 1}, false, kept}, Bounds{{0, 5}, false, kept}, Bounds{{0, 0}, true, {}}}) {
        SCOPED_TRACE(b.bound.lLbound);
        SafeArrayPtr odd(SafeArrayCreate(VT_BOOL, 1, &b.bound));
        ASSERT_TRUE(odd);
        SAFEARRAY* raw = odd.get();
        EXPECT_EQ(SUCCEEDED(adc->put_Channels(&raw)), b.accepted);
        EXPECT_EQ(List(adc3), b.list);
    }
}

TEST_P(Conformance, BufferSizesFollowTheListAndTheRequestedSize) {
    SetList(adc3, {0, 0, 0});
    std::int32_t size = 1024;
    ASSERT_EQ(adc->put_InputSize(&size), S_OK);
    std::int32_t perChannel = 0;
    ASSERT_EQ(adc->get_InputSize(&perChannel), S_OK);
    EXPECT_EQ(perChannel, 341);
    SetSize(1000);
    SetList(adc3, {});
    ASSERT_EQ(adc->get_InputSize(&perChannel), S_OK);
    EXPECT_EQ(perChannel, 1000);
    if (Has(SizesAtStart)) GTEST_SKIP() << "its start sizes the ring from the rate";

    SetList(adc3, {0, 0, 0});
    SetSize(1000);
    std::int32_t frames = 0, samples = 0;
    adc3->get_InputSizeKadrs(&frames);
    adc3->get_InputSizeData(&samples);
    EXPECT_EQ(frames, 1000);  // the system drivers never reduce
    EXPECT_EQ(samples, 1000);

    // A size set during a recording leaves its ring alone and applies once it has ended.
    SetList(adc3, {0});
    SetRate(ListRate());
    ASSERT_TRUE(Start()) << LastError(adc).toStdString();
    SetSize(77);
    EXPECT_EQ(SizeKadrs(), 1000);
    ASSERT_EQ(adc->StopRecord(), S_OK);
    adc3->get_InputSizeKadrs(&frames);
    adc3->get_InputSizeData(&samples);
    EXPECT_EQ(frames, 77);
    EXPECT_EQ(samples, 77);
}

TEST_P(Conformance, NegativeSizesAreRefusedAndSizesBeyondTheRingLimitsFailTheStartAtOnce) {
    SetSize(500);
    for (std::int32_t negative : {-1, -5, std::numeric_limits<std::int32_t>::min()}) {
        std::int32_t value = negative;
        EXPECT_EQ(adc->put_InputSize(&value), E_INVALIDARG) << negative;
        value = negative;
        EXPECT_EQ(adc3->put_InputSizeData(&value), E_INVALIDARG) << negative;
    }
    SetList(adc3, {});
    std::int32_t size = 0;
    ASSERT_EQ(adc->get_InputSize(&size), S_OK);
    EXPECT_EQ(size, 500) << "the stored size stays";
    SKIP_WITHOUT_DEVICE();

    SetList(adc3, {0});
    SetRate(ListRate());
    SetSize(std::numeric_limits<std::int32_t>::max());
    if (Has(SizesAtStart)) {
        // The slices of its ring follow the rate: even the largest request stays within the limits.
        ASSERT_TRUE(Start()) << LastError(adc).toStdString();
        EXPECT_LE(SizeKadrs(), MaxRingFrames);
        adc->StopRecord();
        return;
    }
    EXPECT_FALSE(Start());
    EXPECT_TRUE(LastError(adc).startsWith("Buffer size too large")) << LastError(adc).toStdString();
    EXPECT_FALSE(Busy(adc));
    // A size within the limits starts again.
    SetSize(MaxRingFrames);
    ASSERT_TRUE(Start()) << LastError(adc).toStdString();
    adc->StopRecord();
}

TEST_P(Conformance, StartChecksComeInOrderWithTheirTexts) {
    SetList(adc3, {});
    SetRate(0);
    EXPECT_FALSE(Start());
    EXPECT_EQ(LastError(adc), "No Sampling Rate selected!");  // even with no channel listed
    if (!Has(OwnRate)) {
        SetRate(-3);
        EXPECT_EQ(Rate(), -3);
        EXPECT_FALSE(Start());
        EXPECT_EQ(LastError(adc), "No Sampling Rate selected!");
    }
    SetRate(1e9f);
    EXPECT_EQ(Rate(), RateMax());
    EXPECT_FALSE(Start());
    EXPECT_EQ(LastError(adc), Has(NoDevice) ? "No Sampling Rate selected!" : "No one channel selected!");
    EXPECT_FALSE(Busy(adc));
    if (Has(KnownFrames)) {
        // The test driver's highest rate falls to a quarter with four channels.
        SetList(adc3, {0, 1, 2, 3});
        EXPECT_FALSE(Start());
        EXPECT_EQ(LastError(adc), "Reduce Sampling Rate!");
        EXPECT_FALSE(Busy(adc));
    }
    if (Has(NoDevice)) {
        // Nothing to record from: a start with a list fails and says why.
        SetList(adc3, {0});
        EXPECT_FALSE(Start());
        EXPECT_FALSE(LastError(adc).isEmpty());
        EXPECT_FALSE(Busy(adc));
    }
    // A failed start leaves no ring behind.
    ASSERT_EQ(adc3->GetKadr(nullptr), E_POINTER);
}

TEST_P(Conformance, RecordingHandsOverEveryFrameInOrderWithChannelNumbersFirst) {
    SKIP_WITHOUT_DEVICE();
    const std::vector<std::int16_t> list = TwoChannels();
    SetList(adc3, list);
    SetRate(ListRate());
    ASSERT_TRUE(Start()) << LastError(adc).toStdString();
    EXPECT_TRUE(Busy(adc));
    EXPECT_FALSE(Start()) << "a second start while busy";

    // Configuration that the engine reads is frozen while busy.
    const float rate = Rate();
    SetRate(rate / 2);
    EXPECT_EQ(Rate(), rate);
    SetList(adc3, {0, 0, 0});
    EXPECT_EQ(List(adc3), list);

    const std::int64_t wanted = Has(KnownFrames) ? 400 : 3;
    std::int64_t next = 0;
    auto poll = [&] {
        const InputData data = TakeInputData(adc);
        EXPECT_EQ(data.channels, std::int32_t(list.size()));
        EXPECT_EQ(data.columns.at(0), list);
        for (std::size_t j = 1; j < data.columns.size(); ++j, ++next) CheckFrame(data.columns[j], list, next);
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

// Three channels out of order, a few hundred frames of a known signal, each
// channel's sequence checked whole.
TEST_P(Conformance, AKnownSignalArrivesWholeWithEveryChannelInItsPlace) {
    const KnownSignal* signal = GetParam().signal;
    if (!signal) GTEST_SKIP() << "records nothing known in advance";
    cRegistry settings;
    for (const auto& [name, value] : signal->settings)
        ASSERT_TRUE(settings.SetDWORDValue(HKEY_CURRENT_USER, Key(), name, value));
    auto configured = std::make_unique<Driver>(Path());  // a new object loads them
    const std::vector<std::int16_t> list = {std::int16_t(Channels() - 1), 0, 1};
    SetList(adc3, list);
    SetRate(ListRate());
    ASSERT_TRUE(Start()) << LastError(adc).toStdString();
    std::vector<std::vector<std::int16_t>> frames;
    const bool came = WaitFor([&] {
        const InputData data = TakeInputData(adc);
        EXPECT_EQ(data.columns.at(0), list);
        frames.insert(frames.end(), data.columns.begin() + 1, data.columns.end());
        return frames.size() >= 300;
    });
    adc->StopRecord();
    configured.reset();
    driver->Reset();
    for (const auto& setting : signal->settings) settings.DeleteValue(HKEY_CURRENT_USER, Key(), setting.first);
    ASSERT_TRUE(came) << frames.size() << " frames";
    EXPECT_TRUE(FollowsKnownSignal(frames, list, signal->expected, signal->period, signal->tolerance));
}

TEST_P(Conformance, AFullRingMakesTheProducerWaitWithoutOverwriting) {
    SKIP_WITHOUT_DEVICE();
    if (Has(SizesAtStart)) GTEST_SKIP() << "its ring is sized from the rate and drops its oldest slice";
    const std::vector<std::int16_t> list = {std::int16_t(Channels() - 1)};
    SetList(adc3, list);
    SetSize(4);
    SetRate(ListRate());
    ASSERT_TRUE(Start());
    std::int64_t next = 0;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(WaitFor([&] { return InputCount(adc) == 4; }));
        const InputData data = TakeInputData(adc);
        ASSERT_EQ(data.columns.size(), 5u) << "the ring holds 4 frames";
        for (std::size_t j = 1; j < data.columns.size(); ++j, ++next) CheckFrame(data.columns[j], list, next);
    }
    adc->StopRecord();
}

TEST_P(Conformance, GetDataCopiesWholeFramesOnly) {
    SKIP_WITHOUT_DEVICE();
    if (Has(SizesAtStart)) GTEST_SKIP() << "its ring is sized from the rate";
    const std::vector<std::int16_t> list = TwoChannels();
    ASSERT_EQ(list.size(), 2u);
    SetList(adc3, list);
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
    for (int f = 0; f < 3; ++f) CheckFrame({buffer[2 * f], buffer[2 * f + 1]}, list, f);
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

// The state of a driver is shared by the whole process, so a first run is
// only seen in a process of its own: the case runs again in a new one
// (empty settings), where the fixture's object is the driver's first.
TEST_P(Conformance, AFirstRunHasNoRateAndStoresNone) {
    if (Has(OwnRate)) GTEST_SKIP() << "starts from a rate of its own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const float rate = Rate();
            driver->Reset();
            qint32 bits = 0;
            const bool stored = cRegistry().GetDWORDValue(HKEY_CURRENT_USER, Key(), "Rate", bits);
            std::fprintf(stderr, "rate %g, stored %d\n", double(rate), int(stored));
            std::_Exit(rate == 0 && !stored ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_P(Conformance, SettingsLiveUnderTheDriversKey) {
    cRegistry settings;
    QString marker;
    ASSERT_TRUE(settings.GetStringValue(HKEY_CURRENT_USER, Key(), "", marker));
    EXPECT_EQ(marker, DisplayNameOf(GetParam()));
    if (Has(OwnRate)) GTEST_SKIP() << "keeps its rate by its own rules";
    // Earlier cases of the program chose and stored a rate: start from none.
    SetRate(0);
    settings.DeleteValue(HKEY_CURRENT_USER, Key(), "Rate");
    driver->Reset();  // destroying with rate 0 writes no rate
    qint32 bits = 0;
    EXPECT_FALSE(settings.GetDWORDValue(HKEY_CURRENT_USER, Key(), "Rate", bits));

    const float max = [&] {
        Driver probe(Path());
        float m = 0;
        probe.adc->get_RateMax(&m);
        return m;
    }();
    // A stored rate out of range is ignored: the rate in force stays.
    for (auto [stored, loaded] : {std::pair<float, float>{2.5f, 2.5f}, {max * 2, 2.5f}, {-1.0f, 2.5f}}) {
        std::memcpy(&bits, &stored, 4);
        ASSERT_TRUE(settings.SetDWORDValue(HKEY_CURRENT_USER, Key(), "Rate", bits));
        Driver again(Path());
        float rate = -7;
        again.adc->get_Rate(&rate);
        EXPECT_EQ(rate, loaded) << stored;
        settings.DeleteValue(HKEY_CURRENT_USER, Key(), "Rate");
    }
    {
        Driver saver(Path());
        float rate = 2;
        saver.adc->put_Rate(&rate);
    }
    ASSERT_TRUE(settings.GetDWORDValue(HKEY_CURRENT_USER, Key(), "Rate", bits));
    float saved;
    std::memcpy(&saved, &bits, 4);
    EXPECT_EQ(saved, 2.0f);
}

TEST_P(Conformance, ObjectsShareOneDeviceStateAndAnyReleaseStopsTheRecording) {
    SKIP_WITHOUT_DEVICE();
    std::int16_t channel = Channels() - 1, rangeIndex = 1;
    adc->put_ChannelRange(&channel, &rangeIndex);
    const std::vector<std::int16_t> list = TwoChannels();
    SetList(adc3, list);
    SetRate(ListRate());
    ASSERT_TRUE(Start());

    auto second = std::make_unique<Driver>(Path());
    EXPECT_TRUE(Busy(second->adc));  // one state per process
    std::int16_t range = 9;
    second->adc->get_ChannelRange(&channel, &range);
    EXPECT_EQ(range, 0) << "a new object re-initialises the ranges";
    EXPECT_EQ(List(second->adc3), list) << "but keeps the record list";

    second.reset();
    EXPECT_FALSE(Busy(adc));
    EXPECT_EQ(LastError(adc), DisplayNameOf(GetParam()) + " was released by another user: recording stopped!");
    TakeInputData(adc);
    QCoreApplication::processEvents();
    EXPECT_EQ(TakeInputData(adc).columns.size(), 1u) << "the engine ended with the release";
}

INSTANTIATE_TEST_SUITE_P(Drivers, Conformance, ::testing::ValuesIn(Drivers),
                         [](const ::testing::TestParamInfo<DriverFile>& info) { return std::string(info.param.name); });
