// The generator as a program sees it: bin/Drivers/oscill.adc created through
// the converter manager or loaded by path; recording, immediate readings, its
// settings key and its settings dialog.
#include "ConvselDriver.h"
#include "DriverHarness.h"
#include "ModalDialogs.h"

#include "cRegistry.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <cmath>

using namespace harness;

namespace {

// Registry key under which the driver keeps its settings. The last test reads Function1 from here
// after the driver object is released.
const QString Key = "Software\\Tesk\\ADC\\VezuzovEVU\\Oscillator";

// Fixture that loads the driver by PLUGIN_PATH for each test. adc and adc3 are borrowed from the
// harness Driver and stay valid only while driver holds it.
class OscillPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_unique<Driver>(PLUGIN_PATH);
        // An ASSERT in SetUp ends the test before a body can run with null interfaces.
        ASSERT_TRUE(*driver);
        adc = driver->adc;
        adc3 = driver->adc3;
    }
    // Returns the driver's own verdict in ok rather than the HRESULT. A call can give S_OK and
    // still refuse to record.
    bool Start() {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(adc->StartRecord(&ok), S_OK);
        return ok != VARIANT_FALSE;
    }
    void SetRate(float rate) { ASSERT_EQ(adc->put_Rate(&rate), S_OK); }
    // get_ChannelName takes the index by pointer, hence the local copy. The returned BSTR goes
    // through Text into the QString result.
    QString ChannelName(std::int16_t index) {
        BSTR name = nullptr;
        adc->get_ChannelName(&index, &name);
        return Text(name);
    }

    std::unique_ptr<Driver> driver;
    IADC* adc = nullptr;
    IADC3* adc3 = nullptr;
};

}  // namespace

// First a record with no rate must fail with its message. Then all eight channels are set at 10
// kHz and frames are gathered until one second's worth has arrived.
TEST(OscillThroughConvsel, RecordsEightChannelsAtTenKilohertzForOneSecond) {
    IADC* adc = quilltest::DriverThroughConvsel("Oscillator");
    ASSERT_NE(adc, nullptr);
    auto start = [adc] {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(adc->StartRecord(&ok), S_OK);
        return ok != VARIANT_FALSE;
    };
    // Before any rate is set, StartRecord reports false and LastError holds the reason.
    EXPECT_FALSE(start());
    EXPECT_EQ(LastError(adc), "No Sampling Rate selected!");

    // Channel flags are a VT_BOOL SAFEARRAY with every entry VARIANT_TRUE, so all eight channels
    // are selected.
    SafeArrayPtr all(SafeArrayCreateVector(VT_BOOL, 0, 8));
    for (int i = 0; i < 8; ++i) static_cast<VARIANT_BOOL*>(all->pvData)[i] = VARIANT_TRUE;
    SAFEARRAY* flags = all.get();
    ASSERT_EQ(adc->put_Channels(&flags), S_OK);
    float rate = 10000;
    ASSERT_EQ(adc->put_Rate(&rate), S_OK);
    // Reading the rate back checks that exactly 10000 was kept.
    adc->get_Rate(&rate);
    ASSERT_EQ(rate, 10000.0f);

    std::vector<std::vector<std::int16_t>> frames;
    // The first column of each batch is the channel list 0..7. Only the columns after it are
    // frames, and they are appended in order.
    auto take = [&] {
        InputData data = TakeInputData(adc);
        ASSERT_EQ(data.channels, 8);
        ASSERT_FALSE(data.columns.empty());
        EXPECT_EQ(data.columns[0], std::vector<std::int16_t>({0, 1, 2, 3, 4, 5, 6, 7}));
        frames.insert(frames.end(), data.columns.begin() + 1, data.columns.end());
    };
    // One second of the signal, however long a busy machine takes for it.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(start());
    // Polls for up to 60 s until 10000 frames, one second at 10 kHz, have been collected.
    EXPECT_TRUE(WaitFor(
        [&] {
            take();
            return frames.size() >= 10000;
        },
        60000))
        << frames.size() << " frames";
    adc->StopRecord();
    // The generator paces frames from the start: 10 per millisecond, never ahead of time.
    const double due = 10.0 * double(clock.elapsed());
    // One more take collects the frames delivered between the last poll and the stop.
    take();
    EXPECT_FALSE(Busy(adc));
    EXPECT_LE(double(frames.size()), due + 100);

    const double pi = 3.14159265358979;
    // Frame k lies at fraction f = (k mod 10000)/10000 of a 1 Hz period. Channel 0 is a sine,
    // channel 1 a pulse high for the first half, channel 2 a ramp from -2047 up. For k = 2500:
    // sine 2047, pulse 2047, ramp -1023.5 ± 1.
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const double f = double(k % 10000) / 10000.0;
        ASSERT_NEAR(frames[k][0], 2047 * std::sin(2 * pi * f), 1.0) << "frame " << k;
        ASSERT_EQ(frames[k][1], f < 0.5 ? 2047 : -2047) << "frame " << k;
        ASSERT_NEAR(frames[k][2], 2047 * (2 * f - 1), 1.0) << "frame " << k;
    }
    // The driver is released first, then the selector that DriverThroughConvsel bound.
    adc->Release();
    quilltest::ReleaseSelector();
}

// Channel 9 lies beyond the eight, yet GetChannel returns S_OK with 0.
TEST_F(OscillPlugin, ImmediateReadingsScalesAndTheRateLimit) {
    std::int16_t index = 9, value = 1;
    ASSERT_EQ(adc->GetChannel(&index, &value), S_OK);
    EXPECT_EQ(value, 0);
    index = 1;  // a pulse is always at full scale
    ASSERT_EQ(adc->GetChannel(&index, &value), S_OK);
    EXPECT_EQ(std::abs(value), 2047);

    // SetList picks channels 2 and 5, so GetKadr returns one frame of two values in that order.
    SetList(adc3, {2, 5});
    SAFEARRAY* frame = nullptr;
    ASSERT_EQ(adc3->GetKadr(&frame), S_OK);
    const std::vector<std::int16_t> kadr = Int16s(frame);
    ASSERT_EQ(kadr.size(), 2u);
    EXPECT_GE(kadr[0], -2047);  // a ramp
    EXPECT_LE(kadr[1], 2047);   // an exponent

    struct Scale {
        std::int16_t range;
        std::int32_t rounded;
        float exact;
    };
    // Ranges 0, 3 and 6 give 2048 divided by 10.24, 1.024 and 0.1024: 200, 2000 and 20000. IADC
    // reports this rounded to an integer, IADC3 as a float.
    for (Scale s : {Scale{0, 200, 2048 / 10.24f}, Scale{3, 2000, 2048 / 1.024f}, Scale{6, 20000, 2048 / 0.1024f}}) {
        index = 0;
        ASSERT_EQ(adc->put_ChannelRange(&index, &s.range), S_OK);
        std::int32_t rounded = 0;
        float exact = 0;
        adc->get_ChannelUnitScale(&index, &rounded);
        adc3->get_ChannelUnitScale(&index, &exact);
        EXPECT_EQ(rounded, s.rounded);
        EXPECT_FLOAT_EQ(exact, s.exact);
    }
    // A rate far too high is clamped to the 10000 maximum rather than refused.
    SetRate(1e9f);
    float rate = 0;
    adc->get_Rate(&rate);
    EXPECT_EQ(rate, 10000.0f);

    // A stop before the first step of the engine leaves no frame.
    ASSERT_TRUE(Start());
    adc->StopRecord();
    EXPECT_FALSE(Busy(adc));
    // Pending events run first, so any late delivery would show. Only the channel-list column may
    // remain.
    QCoreApplication::processEvents();
    EXPECT_EQ(TakeInputData(adc).columns.size(), 1u);
}

// OK applies and renames; Cancel shows the applied state but changes nothing. Then releasing the
// object writes the registry, and a fresh object reads it back.
TEST_F(OscillPlugin, SettingsDialogChangesPersistAndCancelChangesNothing) {
    EXPECT_EQ(ChannelName(0), "Sine (1 Hz)");
    // The answer must be armed before ShowSetting, which blocks in the modal loop. The timer fires
    // inside that loop.
    quilltest::OnNextModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Oscillator Setup (v.3.2.0)");
        auto* function = dialog->findChild<QComboBox*>("cboFunction");
        function->setCurrentIndex(2);
        // setCurrentIndex emits no activated signal, so the test emits it as a user's pick would.
        emit function->activated(2);
        dialog->findChild<QPushButton*>("cmdOk")->click();
    });
    ASSERT_EQ(adc->ShowSetting(), S_OK);
    EXPECT_EQ(ChannelName(0), "Ramp (1 Hz)");

    QString shown;
    quilltest::OnNextModal([&](QWidget* dialog) {
        shown = dialog->findChild<QListWidget*>("lstCh")->item(0)->text();
        auto* function = dialog->findChild<QComboBox*>("cboFunction");
        function->setCurrentIndex(1);
        emit function->activated(1);
        dialog->findChild<QPushButton*>("cmdCancel")->click();
    });
    ASSERT_EQ(adc->ShowSetting(), S_OK);
    // The list shows the ramp chosen in the first dialog, so the dialog opens on the applied
    // settings.
    EXPECT_EQ(shown, "1\tRamp\t1 Hz");
    EXPECT_EQ(ChannelName(0), "Ramp (1 Hz)");

    // Releasing the object saves; the next one starts from the saved values.
    SetRate(250);
    // Resetting the unique_ptr releases the driver, which is expected to save to Key.
    driver.reset();
    cRegistry settings;
    qint32 function = -1;
    // Function1 holds channel 1's function: 2, the ramp.
    EXPECT_TRUE(settings.GetDWORDValue(HKEY_CURRENT_USER, Key, "Function1", function));
    EXPECT_EQ(function, 2);
    Driver next(PLUGIN_PATH);
    ASSERT_TRUE(next);
    // adc now points into next, since the fixture's old pointer went with driver.
    adc = next.adc;
    EXPECT_EQ(ChannelName(0), "Ramp (1 Hz)");
    float rate = 0;
    adc->get_Rate(&rate);
    EXPECT_EQ(rate, 250.0f);
}
