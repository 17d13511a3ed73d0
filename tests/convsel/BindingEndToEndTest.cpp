// End to end, as Quill does it: the manager bound from the program's folder,
// its list, the Usage driver created by name, one second recorded by
// polling InputData from a window timer, the frames printed.
#include "ConvselFixture.h"
#include "CreateSelector.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <vector>

using namespace convseltest;

namespace {

// Releases the manager object before the base TearDown runs CoFreeUnusedLibraries, so that pass
// can find the manager's library unused. Selector is set back to null so that no later teardown
// releases the same object a second time.
class BindingEndToEndTest : public ConvselTest {
protected:
    void TearDown() override {
        if (Selector) Selector->Release();
        Selector = nullptr;
        ConvselTest::TearDown();
    }
};

TEST_F(BindingEndToEndTest, RecordsOneSecondFromUsage) {
#ifndef USAGE_DRIVER
    // USAGE_DRIVER holds the path of the built Usage plug-in; without it the test has no driver to
    // load.
    GTEST_SKIP() << "the Usage plug-in is not part of this build";
#else
    // The program's folder: convsel.so beside it, the plug-in in Drivers.
    const QString program = MakeManagerFolder({});
    // MakeManagerFolder({}) leaves an empty Drivers folder, so usage.adc is the only plug-in the
    // manager can find there.
    CopyFile(QStringLiteral(USAGE_DRIVER), program + "/Drivers/usage.adc");

    CreateSelector(program);
    ASSERT_NE(Selector, nullptr);
    const QStringList devices = Devices(Selector);
    std::printf("Devices: %s\n", qPrintable(devices.join(", ")));
    ASSERT_TRUE(devices.contains("Usage"));

    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(u"Usage");
    IADC* driver = nullptr;
    // Item is given the display name as a VT_BSTR variant; VariantClear then frees the string
    // allocated for that call.
    ASSERT_EQ(Selector->Item(&name, &driver), S_OK);
    VariantClear(&name);
    ASSERT_NE(driver, nullptr) << LastError(Selector).toStdString();
    EXPECT_EQ(DriverName(driver), "Usage");

    std::int16_t channels = 0;
    driver->get_ChannelsCount(&channels);
    ASSERT_GT(channels, 0);
    // One VT_BOOL flag per channel, all set, so the record list should become 0 to channels-1;
    // SafeArrayPtr frees the array when it goes out of scope.
    SafeArrayPtr enabled(SafeArrayCreateVector(VT_BOOL, 0, ULONG(channels)));
    for (std::int32_t i = 0; i < channels; ++i) SafeArrayPutElement(enabled.get(), &i, &VARIANT_TRUE);
    SAFEARRAY* flags = enabled.get();
    driver->put_Channels(&flags);
    float rate = 10;
    driver->put_Rate(&rate);
    // The rate is read back because the driver may not keep the value it was given; wanted is
    // taken from the rate in force, e.g. 10 Hz gives 10 frames.
    driver->get_Rate(&rate);
    ASSERT_GT(rate, 0);
    const int wanted = int(rate);  // one second of frames

    VARIANT_BOOL started = VARIANT_FALSE;
    ASSERT_EQ(driver->StartRecord(&started), S_OK);
    ASSERT_EQ(started, VARIANT_TRUE) << DriverFile(driver).toStdString();

    // Poll as the main window does, every 20 ms, until a second of frames
    // has arrived (or a generous deadline passes).
    std::vector<std::vector<std::int16_t>> frames;
    std::vector<std::int16_t> listed;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    // InputData is a two-dimensional array: dimension 1 runs over the record list, and dimension 2
    // runs over columns. Column 0 holds the channel numbers and columns 1 to lastFrame hold the
    // frames. With 4 channels and 3 frames both upper bounds are 3, so listed gets 4 numbers and 3
    // frames of 4 values are added. The -1 starting values leave both loops empty if a bound
    // cannot be read.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        SAFEARRAY* data = nullptr;
        if (driver->get_InputData(&data) == S_OK && data) {
            std::int32_t lastPosition = -1, lastFrame = -1;
            SafeArrayGetUBound(data, 1, &lastPosition);
            SafeArrayGetUBound(data, 2, &lastFrame);
            // Emptied on each poll, so listed holds the channel numbers of the latest array only.
            listed.clear();
            for (std::int32_t k = 0; k <= lastPosition; ++k) {
                const std::int32_t at[] = {k, 0};
                std::int16_t channel = -1;
                SafeArrayGetElement(data, at, &channel);
                listed.push_back(channel);
            }
            for (std::int32_t j = 1; j <= lastFrame; ++j) {
                std::vector<std::int16_t>& frame = frames.emplace_back();
                for (std::int32_t k = 0; k <= lastPosition; ++k) {
                    const std::int32_t at[] = {k, j};
                    std::int16_t value = 0;
                    SafeArrayGetElement(data, at, &value);
                    frame.push_back(value);
                }
            }
            // The array returned by get_InputData belongs to the caller.
            SafeArrayDestroy(data);
        }
        // Either a second of frames has arrived or 10 s have passed. The deadline case is left for
        // the ASSERT_GE below to report.
        if (int(frames.size()) >= wanted || clock.hasExpired(10000)) loop.quit();
    });
    poll.start(20);
    loop.exec();
    poll.stop();
    driver->StopRecord();

    std::printf("Recorded %d frames in %lld ms at %g Hz; channels", int(frames.size()),
                static_cast<long long>(clock.elapsed()), double(rate));
    for (std::int16_t channel : listed) std::printf(" %d", channel);
    std::printf("\n");
    for (std::size_t j = 0; j < frames.size(); ++j) {
        std::printf("frame %2zu:", j + 1);
        for (std::int16_t value : frames[j]) std::printf(" %5d", value);
        std::printf("\n");
    }

    ASSERT_GE(int(frames.size()), wanted);
    std::vector<std::int16_t> all(static_cast<std::size_t>(channels));
    for (std::int16_t i = 0; i < channels; ++i) all[std::size_t(i)] = i;
    // Every flag was set, so the listed channels must be exactly 0 to channels-1 in ascending
    // order.
    EXPECT_EQ(listed, all);
    for (const auto& frame : frames)
        for (std::int16_t value : frame) EXPECT_TRUE(value >= 0 && value <= 1000) << value;

    // Released here, before TearDown releases the manager.
    driver->Release();
#endif
}

}  // namespace
