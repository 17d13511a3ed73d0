// Recording end to end with the real signal generator, loaded through the
// converter manager: the polls of a running recording fill the block with the
// generator's frames at its rate, and a timed start with a counted stop gives
// exactly the frames asked for.
#include "ChartView.h"
#include "CreateSelector.h"
#include "DialogScript.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "GraphRenderer.h"
#include "IADC.h"
#include "RecordingControl.h"
#include "TestSupport.h"
#include "Trigger.h"
#include "mADC.h"
#include "mMain.h"

#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

constexpr float kRate = 10000;
constexpr int kFullScale = 2047;  // the generator's amplitude at 12 bits

// The generator's ramp (channel 2 by default, 1 Hz) at frame c of a recording.
std::int16_t RampCode(std::int64_t c) {
    const double position = static_cast<double>(1.0f) / kRate * static_cast<double>(c);
    const float f = static_cast<float>(position - std::trunc(position));
    return static_cast<std::int16_t>(std::nearbyint(kFullScale * static_cast<float>(2.0 * f - 1.0)));
}

class RecordingOscillTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString bin = quilltest::BinDir();
        if (!QFile::exists(bin + "/convsel.so") || !QFile::exists(bin + "/Drivers/oscill.adc"))
            GTEST_SKIP() << "convsel.so or Drivers/oscill.adc not built";
        QLocale::setDefault(QLocale::c());
        AppTitle = QStringLiteral("Quillmeter");
        InitFormats(AppTitle);
        InitGDI();
        InitDocumentDefaults();
        Trigger = TriggerSettings{};
        Recording = false;
        CreateSelectorFromFile(bin);
        ASSERT_NE(Selector, nullptr);
        VARIANT name;
        VariantInit(&name);
        name.vt = VT_BSTR;
        name.bstrVal = BstrFromQString(QStringLiteral("Oscillator"));
        IADC* driver = nullptr;
        ASSERT_EQ(Selector->Item(&name, &driver), S_OK);
        VariantClear(&name);
        ASSERT_NE(driver, nullptr);
        SetDriver(driver);
        ReadADCInfo();
        ASSERT_EQ(ADCInfo.ChannelCount, 8);
        Document.Header.GraphCount = 8;
        Document.Header.Rate = kRate;
        renderer.Resize(800, 400);
    }

    void TearDown() override {
        if (Recording) control.StopRecording();
        SetDriver(nullptr);
        if (Selector) Selector->Release();
        Selector = nullptr;
    }

    // Polls as the window's timer does until the recording ends by itself
    // or `stopAfter` has passed; returns the seconds between start and stop.
    double Run(std::chrono::milliseconds stopAfter) {
        QEventLoop loop;
        QTimer tmrGet;
        tmrGet.setInterval(control.PollInterval);
        const auto started = std::chrono::steady_clock::now();
        auto stopped = started;
        auto stop = [&] {
            if (!tmrGet.isActive()) return;
            tmrGet.stop();
            stopped = std::chrono::steady_clock::now();
            control.StopRecording();
            loop.quit();
        };
        QObject::connect(&tmrGet, &QTimer::timeout, [&] {
            const RecordingControl::TickResult tick = control.RecordTick();
            if (tick.View == RecordingControl::TickView::Follow) renderer.ScrollRedraw();
            if (tick.Stop) stop();
        });
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline, &QTimer::timeout, stop);
        tmrGet.start();
        deadline.start(stopAfter);
        loop.exec();
        return std::chrono::duration<double>(stopped - started).count();
    }

    DialogScript dialogs;
    ChartView view;
    GraphRenderer renderer{view};
    RecordingControl control{view};
};

}  // namespace

TEST_F(RecordingOscillTest, EightChannelsAtTenKilohertzForThreeSeconds) {
    ASSERT_TRUE(control.StartRecording());
    EXPECT_EQ(control.PollInterval, 20);
    const double seconds = Run(std::chrono::milliseconds(3000));
    ASSERT_FALSE(Recording);
    EXPECT_TRUE(dialogs.Dialogs().empty());
    ASSERT_EQ(Document.Header.BlockCount, 1);
    const BlockRec& block = Document.Blocks[0];
    EXPECT_EQ(block.Rate, kRate);
    ASSERT_EQ(block.Columns, 8);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(block.ChannelOf[c], c);
        EXPECT_EQ(block.Scale[c], ADCInfo.Channels[c].UnitScale);
        EXPECT_GT(block.Scale[c], 0);
    }
    // Every frame up to the stop, at the generator's rate.
    EXPECT_NEAR(seconds, 3.0, 0.2);
    EXPECT_NEAR(block.Samples, kRate * seconds, 0.02 * kRate * seconds);
    EXPECT_NEAR(block.Samples, 30000, 600);
    // The ramp's codes frame by frame from the first frame of the recording,
    // and its physical value code / scale + offset.
    std::int64_t frame = 0;
    int wrong = 0;
    for (const PageRec& page : block.Pages) {
        for (int k = 1; k <= page.Count; ++k, ++frame) wrong += page.Data(2, k) != RampCode(frame) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);
    const float value = block.Pages[0].Data(2, 1) / block.Scale[2] + block.Offset[2];
    EXPECT_FLOAT_EQ(value, -kFullScale / ADCInfo.Channels[2].UnitScale);
    // The view followed the data to the end.
    EXPECT_EQ(view.LastViewRight, view.ChartWidth);
}

TEST_F(RecordingOscillTest, TimedStartAndCountedStopGiveExactlyTheFramesAskedFor) {
    Trigger.StartSource = 1;
    Trigger.StartTime = 1.0 / 86400;  // 00:00:01: frames 0..9999 pass
    Trigger.StopSource = 2;
    Trigger.StopCount = 5000;
    ASSERT_TRUE(control.StartRecording());
    EXPECT_TRUE(control.WaitTrigger);
    Run(std::chrono::milliseconds(20000));
    ASSERT_FALSE(Recording);
    const BlockRec& block = Document.Blocks.back();
    ASSERT_EQ(block.Samples, 5000);
    EXPECT_EQ(block.Pages[0].Data(2, 1), RampCode(10000));
    EXPECT_EQ(block.Pages[0].Data(2, 5000), RampCode(14999));
    EXPECT_FALSE(Trigger.Waiting);
}
