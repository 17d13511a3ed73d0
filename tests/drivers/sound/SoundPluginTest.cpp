// The sound-input driver as a program sees it: bin/Drivers/sound.adc created
// through the converter manager or loaded by path, on a computer without
// capture devices and on ALSA's "null" device (skipped where ALSA cannot
// open it).
#include "ConvselDriver.h"
#include "DriverHarness.h"
#include "ModalDialogs.h"

#include "WaveIn.h"
#include "cRegistry.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cerrno>
#include <cstdlib>
#include <cstring>

using namespace harness;

namespace {

// Loads the plugin by path and keeps its two interfaces. The helpers check that every COM call
// returns S_OK and hand back the value from its out-parameter.
class SoundPlugin : public ::testing::Test {
protected:
    // The device list is read from the environment, so it must be set before Driver loads the
    // plugin.
    void Open(const char* devices) {
        setenv("QUILLMETER_SOUND_DEVICES", devices, 1);
        driver = std::make_unique<Driver>(PLUGIN_PATH);
        ASSERT_TRUE(*driver);
        adc = driver->adc;
        adc3 = driver->adc3;
    }
    // Sets the device list to "null" as a side effect; the test's own Open call sets the list it
    // needs afterwards.
    static bool NullDeviceOpens() {
        setenv("QUILLMETER_SOUND_DEVICES", "null", 1);
        const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16};
        return WaveInOpen(nullptr, 0, &format, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
    }
    // The HRESULT is S_OK even when nothing is found; the answer comes back through found.
    bool Test() {
        VARIANT_BOOL found = VARIANT_FALSE;
        EXPECT_EQ(adc->Test(&found), S_OK);
        return found != VARIANT_FALSE;
    }
    bool Start() {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(adc->StartRecord(&ok), S_OK);
        return ok != VARIANT_FALSE;
    }
    // Starts at -1, so a call that writes nothing stands out.
    float Rate() {
        float rate = -1;
        adc->get_Rate(&rate);
        return rate;
    }
    QString ChannelName(std::int16_t index) {
        BSTR name = nullptr;
        adc->get_ChannelName(&index, &name);
        return Text(name);
    }

    // Owns the loaded plugin. Tests reset it before they read the stored settings back.
    std::unique_ptr<Driver> driver;
    // Borrowed from driver and never released here; they become invalid once driver is reset.
    IADC* adc = nullptr;
    IADC3* adc3 = nullptr;
};

}  // namespace

TEST_F(SoundPlugin, WithoutACaptureDeviceNothingIsDetectedAndNothingStarts) {
    Open("");
    EXPECT_FALSE(Test());
    VARIANT_BOOL detected = VARIANT_TRUE;
    adc->get_Detected(&detected);
    EXPECT_EQ(detected, VARIANT_FALSE);
    std::int16_t count = 0;
    adc->get_ChannelsCount(&count);
    // Even with no devices, one channel is reported and the rate is 8000.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Rate(), 8000.0f);

    // Start checks the channel selection first; only after channel 0 is enabled does it fail on
    // the rate.
    EXPECT_FALSE(Start());
    EXPECT_EQ(LastError(adc), "No one channel selected!");
    std::int16_t channel = 0;
    VARIANT_BOOL on = VARIANT_TRUE;
    adc->put_ChannelEnabled(&channel, &on);
    EXPECT_FALSE(Start());
    EXPECT_EQ(LastError(adc), "Device not support this sampling rate!");
    EXPECT_FALSE(Busy(adc));
    std::int16_t value = 1;
    // A reading with no device gives 0 and clears the 1 that was passed in.
    adc->GetChannel(&channel, &value);
    EXPECT_EQ(value, 0);
    // Before a probe finds a device the highest rate is 0, and so is any rate set.
    float rate = 44100;
    adc->put_Rate(&rate);
    EXPECT_EQ(Rate(), 0.0f);

    QString title, entry;
    bool listEnabled = true, okEnabled = true;
    // Handles the next modal dialog and clicks Cancel in it, so ShowSetting returns instead of
    // blocking.
    quilltest::OnNextModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        auto* list = dialog->findChild<QListWidget*>("lstSound");
        entry = list->count() == 1 ? list->item(0)->text() : QString();
        listEnabled = list->isEnabled();
        okEnabled = dialog->findChild<QPushButton*>("cmdOk")->isEnabled();
        dialog->findChild<QPushButton*>("cmdCancel")->click();
    });
    ASSERT_EQ(adc->ShowSetting(), S_OK);
    EXPECT_EQ(title, "Sound Setup (v.3.2.1)");
    EXPECT_EQ(entry, "No sound device in system");
    EXPECT_FALSE(listEnabled);
    EXPECT_FALSE(okEnabled);
}

TEST_F(SoundPlugin, RecordsFromTheNullDeviceUntilStopped) {
    if (!NullDeviceOpens()) GTEST_SKIP() << "ALSA cannot open its null device here";
    Open("null");
    // The program's object comes from the manager; the path-loaded one shares its state.
    IADC* managed = quilltest::DriverThroughConvsel("Sound");
    ASSERT_NE(managed, nullptr);
    adc = managed;
    ASSERT_TRUE(Test());
    std::int16_t count = 0;
    adc->get_ChannelsCount(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ChannelName(0), "Left");
    EXPECT_EQ(ChannelName(1), "Right");
    float max = 0;
    adc->get_RateMax(&max);
    EXPECT_EQ(max, 96000.0f);
    // After the probe, both channels are in the channel list.
    EXPECT_EQ(List(adc3), std::vector<std::int16_t>({0, 1}));

    std::int64_t frames = 0;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Start()) << LastError(adc).toStdString();
    EXPECT_TRUE(LastError(adc).isEmpty());
    std::int32_t ring = 0;
    adc3->get_InputSizeKadrs(&ring);
    EXPECT_EQ(ring, 8192);  // 32 slices of 256 frames at 8000 frames per second
    // Each poll takes what is waiting. Column 0 holds the channel numbers and every other column
    // is a frame of silence, which is counted. The loop stops after five 256-frame slices, 1280
    // frames, or after 30 s.
    ASSERT_TRUE(WaitFor([&] {
        InputData data = TakeInputData(adc);
        EXPECT_EQ(data.columns[0], std::vector<std::int16_t>({0, 1}));
        for (std::size_t j = 1; j < data.columns.size(); ++j) EXPECT_EQ(data.columns[j], std::vector<std::int16_t>(2, 0));
        frames += std::int64_t(data.columns.size()) - 1;
        return frames >= 256 * 5;
    }, 30000)) << frames << " frames";
    adc->StopRecord();
    EXPECT_FALSE(Busy(adc));
    // Whole slices of 256 frames, never ahead of the time that passed.
    EXPECT_EQ(frames % 256, 0);
    // No more than 8000 frames per elapsed second plus one slice: after 1000 ms, at most 8256.
    EXPECT_LE(frames, 8000 * clock.elapsed() / 1000 + 256);

    // After the stop a single reading opens the device again.
    std::int16_t channel = 1, value = 1;
    adc->GetChannel(&channel, &value);
    EXPECT_EQ(value, 0);
    // Releases the manager's object and then the selector behind it.
    managed->Release();
    quilltest::ReleaseSelector();
}

TEST_F(SoundPlugin, TheChosenDevicePersistsAndCancelKeepsIt) {
    if (!NullDeviceOpens()) GTEST_SKIP() << "ALSA cannot open its null device here";
    Open("null,null");
    ASSERT_TRUE(Test());
    QString properties;
    quilltest::OnNextModal([&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>("lstSound");
        EXPECT_EQ(list->count(), 2);
        // Rows are numbered from 1 before the device name, so device 1 shows as "2.   null".
        EXPECT_EQ(list->item(1)->text(), "2.   null");
        EXPECT_EQ(list->currentRow(), 0);
        // Choosing a row fills the properties text from that device before OK is clicked.
        list->setCurrentRow(1);
        properties = dialog->findChild<QPlainTextEdit*>("txtProp")->toPlainText();
        dialog->findChild<QPushButton*>("cmdOk")->click();
    });
    ASSERT_EQ(adc->ShowSetting(), S_OK);
    EXPECT_TRUE(properties.startsWith("Driver Version: ")) << properties.toStdString();
    // A table of rates with mono and stereo support, from 8000 up to 96000.
    EXPECT_TRUE(properties.contains("Channels: 2\n\nRate\tMono\tStereo\n8000\tYes\tYes\n"));
    EXPECT_TRUE(properties.endsWith("96000\tYes\tYes"));

    int shown = -1;
    quilltest::OnNextModal([&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>("lstSound");
        shown = list->currentRow();
        list->setCurrentRow(0);
        dialog->findChild<QPushButton*>("cmdCancel")->click();
    });
    // Row 1 is shown for the device stored by OK; moving to row 0 and cancelling must not change
    // it.
    ASSERT_EQ(adc->ShowSetting(), S_OK);
    EXPECT_EQ(shown, 1);

    // With the plugin unloaded, the settings key must still hold device 1, because Cancel stored
    // nothing.
    driver.reset();
    cRegistry settings;
    qint32 device = -1;
    ASSERT_TRUE(settings.GetDWORDValue(HKEY_CURRENT_USER, "Software\\Tesk\\ADC\\ZurozuZUZ\\Sound", "DeviceID", device));
    EXPECT_EQ(device, 1);
}

TEST_F(SoundPlugin, ADeviceHeldBySingleReadingsARecordingOrAnotherProgramStillAnswers) {
    if (!NullDeviceOpens()) GTEST_SKIP() << "ALSA cannot open its null device here";
    // The second device lets one handle hold it at a time, as a sound card does.
    Open("null,exclusive:null");
    // Probes first, then selects the exclusive device in the dialog with OK.
    ASSERT_TRUE(Test());
    quilltest::OnNextModal([&](QWidget* dialog) {
        dialog->findChild<QListWidget*>("lstSound")->setCurrentRow(1);
        dialog->findChild<QPushButton*>("cmdOk")->click();
    });
    ASSERT_EQ(adc->ShowSetting(), S_OK);
    // 5000.4 rounds to 5000, which put_Rate keeps even though the device is held and cannot be
    // queried.
    float rate = 5000.4f;
    adc->put_Rate(&rate);
    const WAVEFORMATEX mono = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16};
    // Another open of device 1 fails with MMSYSERR_ALLOCATED while this driver holds it. Any
    // handle the attempt gets is closed at once.
    auto held = [&] {
        HWAVEIN other = nullptr;
        const bool busy = WaveInOpen(&other, 1, &mono, 0) == MMSYSERR_ALLOCATED;
        if (other) WaveInClose(other);
        return busy;
    };
    // Counts only when the driver reports detection and a base port of -1.
    auto detected = [&] {
        VARIANT_BOOL found = VARIANT_FALSE;
        std::int16_t port = 0;
        adc->get_Detected(&found);
        adc->get_BasePort(&port);
        return found != VARIANT_FALSE && port == -1;
    };
    struct Seen {
        int row = -1;
        QString entry, properties;
    };
    // Records the dialog's current row, second entry and properties, then cancels, so the stored
    // device stays as it is.
    auto showSetting = [&] {
        Seen seen;
        quilltest::OnNextModal([&](QWidget* dialog) {
            auto* list = dialog->findChild<QListWidget*>("lstSound");
            seen.row = list->currentRow();
            seen.entry = list->item(1)->text();
            seen.properties = dialog->findChild<QPlainTextEdit*>("txtProp")->toPlainText();
            dialog->findChild<QPushButton*>("cmdCancel")->click();
        });
        EXPECT_EQ(adc->ShowSetting(), S_OK);
        return seen;
    };

    // Single readings hold the device until the event loop closes it 100 ms after the last.
    std::int16_t channel = 0, value = 1;
    // A single reading opens device 1 and keeps it open, as held() confirms.
    adc->GetChannel(&channel, &value);
    ASSERT_TRUE(held());
    EXPECT_EQ(Rate(), 5000.0f);  // snapped, though the device cannot be opened now
    const Seen seen = showSetting();
    EXPECT_EQ(seen.row, 1);
    EXPECT_EQ(seen.entry, "2.   null");
    EXPECT_TRUE(seen.properties.contains("Channels: 2\n\nRate\tMono\tStereo\n8000\tYes\tYes\n"))
        << seen.properties.toStdString();
    EXPECT_TRUE(seen.properties.endsWith("96000\tYes\tYes"));
    EXPECT_EQ(LastError(adc), "") << "the dialog reads the held device without an error";
    adc->GetChannel(&channel, &value);
    ASSERT_TRUE(held());
    EXPECT_TRUE(Test());
    EXPECT_TRUE(detected());

    // Recording takes the device over from the snapshot capture, which is still holding it.
    ASSERT_TRUE(Start()) << LastError(adc).toStdString();
    ASSERT_TRUE(held());
    EXPECT_TRUE(Test());
    EXPECT_TRUE(detected());
    adc->StopRecord();
    // After stopping, the dialog still selects device 1.
    EXPECT_EQ(showSetting().row, 1);

    // Held elsewhere: the probe still answers, and a recording says why it cannot start.
    HWAVEIN other = nullptr;
    // This handle now holds the exclusive device; the probe still answers, but recording cannot
    // open it.
    ASSERT_EQ(WaveInOpen(&other, 1, &mono, 0), MMSYSERR_NOERROR);
    EXPECT_TRUE(Test());
    EXPECT_FALSE(Start());
    // The message names the failed call, the system text for EBUSY, the last error code and the
    // failing ALSA call.
    EXPECT_EQ(LastError(adc), "Error In \"WaveInOpen\":\r\n\r\n" + QString::fromLocal8Bit(std::strerror(EBUSY)) +
                                  "\r\n LastDllError: 10\r\n Source: \"snd_pcm_open\"\r\n");
    EXPECT_EQ(WaveInClose(other), MMSYSERR_NOERROR);

    // With the plugin unloaded, DeviceID must still be 1 after all of the above.
    driver.reset();
    cRegistry settings;
    qint32 device = -1;
    ASSERT_TRUE(settings.GetDWORDValue(HKEY_CURRENT_USER, "Software\\Tesk\\ADC\\ZurozuZUZ\\Sound", "DeviceID", device));
    EXPECT_EQ(device, 1);
}
