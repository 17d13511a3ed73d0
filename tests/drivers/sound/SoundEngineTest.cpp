// Sound's device module on its own: nearest rates, slice sizes, the ring
// that drops its oldest slice, the stored device number and the snapshot
// capture behind single readings.
#include "dlgSound.h"
#include "mSound.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

namespace {

// A device that records exactly the given rates; the queries it saw, in order.
struct FakeDevice {
    std::set<std::int64_t> rates;
    std::vector<std::int64_t> asked;
    // Called by NearestRateOf through std::ref, so the queries land in this object and not in a
    // copy. Only rates in the set succeed; every other rate gets WAVERR_BADFORMAT.
    MMRESULT operator()(std::int64_t rate) {
        asked.push_back(rate);
        return rates.count(rate) ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
    }
};

// The rate table as a set, for cases where the device accepts exactly the table's rates.
const std::set<std::int64_t> TableRates(Rates.begin(), Rates.end());

// Queries, without opening a handle, whether device 0 takes one channel of 16-bit samples at 8000
// frames per second. Tests that need a real capture skip when it does not.
bool NullDeviceOpens() {
    const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16};
    return WaveInOpen(nullptr, 0, &format, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
}

// Pumps Qt events in slices of up to 5 ms so that timers on this thread, such as the close timer,
// can fire. Returns false once deadlineMs passes without the condition holding.
bool WaitFor(const std::function<bool()>& condition, int deadlineMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > deadlineMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

// Each case records every rate queried, in order. A request below 8000 is doubled until a queried
// rate is accepted: 1000 goes 2000, 4000, 8000, and 1.5 rounds to 2 and runs up to 4096 before
// 8000 is tried. If the device refuses all of those, the table follows: 11025 comes after 8000.
// 12000 goes straight to 16000, and 44000 to 44100. 96001 is above the table, so it fails after
// one query.
TEST(SoundRates, NearestRateTriesTheRequestItsDoublingsThenTheTable) {
    struct Case {
        float request;
        std::set<std::int64_t> device;
        float result;  // the request itself when nothing fits
        bool found;
        std::vector<std::int64_t> asked;
    };
    const Case cases[] = {
        {1000, TableRates, 8000, true, {1000, 2000, 4000, 8000}},
        {12000, {11025, 16000}, 16000, true, {12000, 16000}},
        {44000, TableRates, 44100, true, {44000, 44100}},
        {1000, {11025, 16000}, 11025, true, {1000, 2000, 4000, 8000, 11025}},
        {22050, TableRates, 22050, true, {22050}},
        {96001, TableRates, 96001, false, {96001}},
        {5000.4f, {5000}, 5000, true, {5000}},
        {1.5f, TableRates, 8000, true, {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8000}},
    };
    for (const Case& c : cases) {
        FakeDevice device{c.device, {}};
        float rate = c.request;
        // On success NearestRateOf writes the chosen rate back into rate. On failure rate keeps
        // the request, so only the status tells whether anything fit.
        const MMRESULT status = NearestRateOf(rate, std::ref(device));
        EXPECT_EQ(status == MMSYSERR_NOERROR, c.found) << c.request;
        EXPECT_EQ(rate, c.result) << c.request;
        EXPECT_EQ(device.asked, c.asked) << c.request;
    }
}

// Zero, negatives, values below one (0.5 included) and NaN fail before any query is made, and the
// rate is left exactly as passed.
TEST(SoundRates, ARequestThatRoundsToNothingEndsAtOnce) {
    for (float request : {0.0f, 0.4f, 0.5f, -5.0f, -8000.0f, std::numeric_limits<float>::quiet_NaN()}) {
        FakeDevice device{TableRates, {}};
        float rate = request;
        EXPECT_NE(NearestRateOf(rate, std::ref(device)), MMSYSERR_NOERROR) << request;
        EXPECT_TRUE(device.asked.empty()) << request;
        // NaN never compares equal to itself, so that case is checked with isnan.
        EXPECT_TRUE(rate == request || (std::isnan(rate) && std::isnan(request)));
    }
}

// Slices are the power of two at or below 50 ms of frames: 2205 at 44100 gives 2048, 400 at 8000
// gives 256, 50 at 1000 gives 32. A large input gets 32 headers. Sizes of 1, 0 or -7 get 64 frames
// in 4 headers, and INT32_MAX must not overflow.
TEST(SoundRates, SlicesOfAboutFiftyMillisecondsFillAboutOneSecond) {
    struct Case {
        std::int32_t inputSize;
        double rate;
        std::int32_t sliceFrames, headerCount;
    };
    const Case cases[] = {
        {131072, 44100, 2048, 32}, {131072, 8000, 256, 32}, {131072, 96000, 4096, 32},
        {131072, 1000, 32, 32},    {4096, 96000, 2048, 4},  {1, 8000, 64, 4},
        {0, 44100, 64, 4},         {-7, 8000, 64, 4},       {2147483647, 96000, 4096, 32},
    };
    for (const Case& c : cases) {
        const SliceLayout layout = SliceSizes(c.inputSize, c.rate);
        EXPECT_EQ(layout.SliceFrames, c.sliceFrames) << c.inputSize << " at " << c.rate;
        EXPECT_EQ(layout.HeaderCount, c.headerCount) << c.inputSize << " at " << c.rate;
    }
}

TEST(SoundRing, ASlowConsumerLosesTheOldestSliceWhole) {
    SoundDevice d;
    InputState& input = d.Driver.Input;
    // Two channels, slices of 2 frames and 4 headers over an 8-frame ring, so the ring holds four
    // slices.
    input.ChannelList = {0, 1};
    input.ListCount = 2;
    d.SliceFrames = 2;
    d.HeaderCount = 4;
    input.InputSizeKadrs = 8;
    // Allocation reads the sizes set above, so it has to come after them.
    ASSERT_TRUE(AllocateRingBuffer(input));
    // Slice s carries the samples (s, -s) in each of its frames.
    auto publish = [&](std::int16_t s) {
        // Both frames of slice s are (s, -s), so any mixing of frames or slices shows in the
        // samples.
        const std::int16_t samples[] = {s, std::int16_t(-s), s, std::int16_t(-s)};
        PublishSlice(d, samples);
    };
    // Takes everything waiting and returns the first sample of each slice, checking along the way
    // that every slice arrived whole.
    auto waitingSlices = [&] {
        std::vector<std::int16_t> slices;
        SAFEARRAY* array = TakeInputData(input);
        const auto* data = static_cast<const std::int16_t*>(array->pvData);
        std::int32_t frames = 0;
        // Column 0 holds the channel numbers 0 and 1 instead of samples, so the upper bound of the
        // second dimension equals the frame count.
        SafeArrayGetUBound(array, 2, &frames);
        EXPECT_EQ(data[0], 0);
        EXPECT_EQ(data[1], 1);
        for (std::int32_t j = 1; j <= frames; ++j) {
            // Odd columns start a slice; each even column must repeat the previous one, or a slice
            // was split.
            EXPECT_EQ(data[2 * j + 1], -data[2 * j]) << "a mixed frame";
            if (j % 2 == 1) slices.push_back(data[2 * j]);
            else EXPECT_EQ(data[2 * j], data[2 * j - 2]) << "a torn slice";
        }
        // The caller owns the array TakeInputData returns and must destroy it.
        SafeArrayDestroy(array);
        return slices;
    };
    for (std::int16_t s = 0; s < 4; ++s) publish(s);
    // The device fills the next slice meanwhile: three slices may wait.
    EXPECT_EQ(CountWaitingFrames(input), 6);
    // The read position after four slices are published into a four-slice ring, while three of
    // them wait.
    EXPECT_EQ(ReadPos(input), 3);
    // A fifth slice overwrites the oldest waiting one, so slice 1 is lost and 2, 3 and 4 remain.
    publish(4);
    EXPECT_EQ(waitingSlices(), std::vector<std::int16_t>({2, 3, 4}));
    // Taking the data empties the ring, so a second take finds nothing.
    EXPECT_EQ(waitingSlices(), std::vector<std::int16_t>());

    // A consumer that took half a slice loses the rest of it with the drop.
    publish(5);
    publish(6);
    std::int16_t buffer[2];
    std::int32_t size = 2, left = 0, copied = 0;
    // A two-sample buffer holds one frame of both channels. One frame of slice 5 is copied and its
    // second frame stays waiting.
    ASSERT_TRUE(CopyDataOut(input, buffer, size, left, &copied));
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(buffer[0], 5);
    publish(7);
    publish(8);
    // Publishing 7 and 8 drops slice 5 including its untaken frame, not just that single frame.
    EXPECT_EQ(waitingSlices(), std::vector<std::int16_t>({6, 7, 8}));
}

TEST(SoundSettings, AStoredDeviceThatNoLongerExistsStartsFromTheFirst) {
    // Two listed devices, so only IDs 0 and 1 are valid.
    setenv("QUILLMETER_SOUND_DEVICES", "null,null", 1);
    SoundDevice& d = SoundState();
    d.Driver.DriverKey = RegisterDriverKey(d.Driver.Settings, "\\ZurozuZUZ", "Sound");
    cRegistry& settings = d.Driver.Settings;
    // Stored IDs outside 0..1, such as 5, 2 and -3, load as 0; an ID of 1 is kept.
    const std::pair<qint32, std::int32_t> cases[] = {{5, 0}, {2, 0}, {1, 1}, {0, 0}, {-3, 0}};
    for (auto [stored, loaded] : cases) {
        settings.SetDWORDValue(HKEY_CURRENT_USER, d.Driver.DriverKey, "DeviceID", stored);
        // Set to 7 first, so a loaded 0 is known to come from the settings and not from what was
        // there before.
        d.DeviceID = 7;
        LoadDeviceSettings(d);
        EXPECT_EQ(d.DeviceID, loaded) << stored;
    }
    // Without a stored rate the device starts at 8000 frames per second.
    d.Driver.Input.Rate = 0;
    LoadDeviceSettings(d);
    EXPECT_EQ(d.Driver.Input.Rate, 8000.0f);
    // 44100 is kept, while 100000 and -1 fall back to 8000.
    for (float stored : {44100.0f, 100000.0f, -1.0f}) {
        qint32 bits;
        // The rate is stored as the float's bit pattern in a DWORD, so memcpy copies the bits
        // without converting the value.
        std::memcpy(&bits, &stored, sizeof bits);
        settings.SetDWORDValue(HKEY_CURRENT_USER, d.Driver.DriverKey, "Rate", bits);
        d.Driver.Input.Rate = 0;
        LoadDeviceSettings(d);
        EXPECT_EQ(d.Driver.Input.Rate, stored == 44100.0f ? 44100.0f : 8000.0f) << stored;
    }
}

TEST(SoundSnapshot, SingleReadingsKeepTheDeviceOpenUntilAPauseOf100Ms) {
    setenv("QUILLMETER_SOUND_DEVICES", "null", 1);
    if (!NullDeviceOpens()) GTEST_SKIP() << "ALSA cannot open its null device here";
    SoundDevice& d = SoundState();
    // The channel table must be set up before TestDevice probes device 0.
    InitChannelTable(d);
    d.DeviceID = 0;
    ASSERT_TRUE(TestDevice(d));
    EXPECT_EQ(d.Driver.Device.ChannelsCount, 2);
    EXPECT_EQ(d.Driver.Input.RateMax, 96000.0f);

    // The first reading opens the device to capture a snapshot. The null device records silence,
    // so the reading is 0.
    EXPECT_EQ(ReadChannel(d, 0), 0);
    ASSERT_NE(d.WaveInHandle, nullptr);
    // Later readings reuse the open handle; channel 2, past the two channels, also reads 0.
    EXPECT_EQ(ReadChannel(d, 1), 0);
    EXPECT_EQ(ReadChannel(d, 2), 0);
    EXPECT_NE(d.WaveInHandle, nullptr);
    // The probe replaces the snapshot's buffer: the capture into the old one ends first.
    ASSERT_TRUE(OpenDevice(d));
    EXPECT_EQ(d.WaveInHandle, nullptr);
    EXPECT_EQ(d.Snapshot.size(), 16u);

    // A reading reopens the device; with no further reading, the close timer fires and WaitFor
    // sees the handle cleared.
    ReadChannel(d, 0);
    const HWAVEIN open = d.WaveInHandle;
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(WaitFor([&] { return d.WaveInHandle == nullptr; }));

    // Readings during a recording give 0 and leave the device alone.
    d.Driver.Input.Busy = true;
    EXPECT_EQ(ReadChannel(d, 0), 0);
    // ReadFrame gives one value per channel, here zeros, without opening the device while Busy is
    // set.
    EXPECT_EQ(ReadFrame(d), std::vector<std::int16_t>({0, 0}));
    EXPECT_EQ(d.WaveInHandle, nullptr);
    d.Driver.Input.Busy = false;
    // Stops capture and drops the pending close timer, so the state SoundState returns carries
    // nothing into later tests.
    StopAcquisition(d);
    d.CloseTimer.reset();
}

TEST(SoundShell, SettingsAndMixerNeedTheirProgramsInstalled) {
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    // PATH is set to just the empty temporary directory, so neither command can find its programs.
    qputenv("PATH", bin.path().toLocal8Bit());
    EXPECT_TRUE(dlgSound::ShellCommand(0).isEmpty());
    EXPECT_TRUE(dlgSound::ShellCommand(1).isEmpty());
    auto install = [&](const char* name) {
        QFile program(QDir(bin.path()).filePath(name));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        // An empty file that its owner may execute is enough for ShellCommand to count the program
        // as installed.
        program.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    };
    install("alsamixer");
    EXPECT_TRUE(dlgSound::ShellCommand(1).isEmpty());  // a terminal mixer needs a terminal
    install("xterm");
    install("pavucontrol");
    const QString dir = bin.path() + "/";
    // Settings open the found program with its full path and the tab argument; the mixer runs
    // inside the terminal.
    EXPECT_EQ(dlgSound::ShellCommand(0), QStringList({dir + "pavucontrol", "--tab=4"}));
    EXPECT_EQ(dlgSound::ShellCommand(1), QStringList({dir + "xterm", "-e", dir + "alsamixer", "-V", "capture"}));
    // Restores PATH for the tests that follow.
    qputenv("PATH", path);
}
