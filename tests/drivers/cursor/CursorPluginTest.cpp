// The mouse-position driver as a program sees it: bin/Drivers/cursor.adc
// created through the converter manager or loaded by path; recording at 100
// frames per second on the caller's thread, single readings, its settings
// and its dialog.
#include "ConvselDriver.h"
#include "DriverHarness.h"
#include "ModalDialogs.h"

#include "cRegistry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <chrono>
#include <cstring>

using namespace harness;

namespace {

class CursorPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        driver = std::make_unique<Driver>(PLUGIN_PATH);
        ASSERT_TRUE(*driver);
        adc = driver->adc;
        adc3 = driver->adc3;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        centre = screen.topLeft() + QPoint(screen.width() / 2, screen.height() / 2 - 1);
    }
    bool Start() {
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(adc->StartRecord(&ok), S_OK);
        return ok != VARIANT_FALSE;
    }
    void SetRate(float rate) { ASSERT_EQ(adc->put_Rate(&rate), S_OK); }
    float Rate() {
        float rate = 0;
        adc->get_Rate(&rate);
        return rate;
    }

    std::unique_ptr<Driver> driver;
    IADC* adc = nullptr;
    IADC3* adc3 = nullptr;
    QPoint centre;
};

}  // namespace

TEST_F(CursorPlugin, RecordsBothChannelsAtOneHundredFramesPerSecond) {
    // The program's object comes from the manager; the fixture's path-loaded
    // one shares its state and gives the IADC3 list setter.
    IADC* managed = quilltest::DriverThroughConvsel("Cursor-XY");
    ASSERT_NE(managed, nullptr);
    adc = managed;
    SetRate(150);
    EXPECT_EQ(Rate(), 100.0f);
    EXPECT_FALSE(Start());
    EXPECT_EQ(LastError(adc), "No one channel selected!");
    SetList(adc3, {0, 1});

    QCursor::setPos(centre + QPoint(10, -10));
    std::vector<std::vector<std::int16_t>> frames;
    auto take = [&] {
        InputData data = TakeInputData(adc);
        EXPECT_EQ(data.columns[0], std::vector<std::int16_t>({0, 1}));
        frames.insert(frames.end(), data.columns.begin() + 1, data.columns.end());
        return frames.size();
    };
    std::chrono::steady_clock::time_point started;
    ASSERT_TRUE(StartOnSchedule(adc, 10, &started));
    // A quarter of a second's frames where it was, then the rest after the move.
    ASSERT_TRUE(WaitFor([&] { return take() >= 25; }, 30000)) << frames.size() << " frames";
    QCursor::setPos(centre + QPoint(-30, -120));  // left and up
    // One frame at the start, then one every 10 ms: none lost. Three seconds'
    // worth, so that one lost in a hundred is among them wherever the losses fall,
    EXPECT_TRUE(NoFrameLost(started, 10, 300, take));
    adc->StopRecord();
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    take();
    EXPECT_FALSE(Busy(adc));

    // and never more.
    EXPECT_LE(double(frames.size()), elapsed / 10.0 + 2);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.front(), std::vector<std::int16_t>({10, 10}));
    EXPECT_EQ(frames.back(), std::vector<std::int16_t>({-30, 120}));
    for (const auto& frame : frames) EXPECT_TRUE(frame == frames.front() || frame == frames.back());
    managed->Release();
    quilltest::ReleaseSelector();
}

TEST_F(CursorPlugin, SingleReadingsScalesAndSettings) {
    QCursor::setPos(centre + QPoint(7, 3));
    std::int16_t index = 0, value = 0;
    adc->GetChannel(&index, &value);
    EXPECT_EQ(value, 7);
    index = 5;
    adc->GetChannel(&index, &value);
    EXPECT_EQ(value, 0);
    SetList(adc3, {1, 0});
    SAFEARRAY* frame = nullptr;
    ASSERT_EQ(adc3->GetKadr(&frame), S_OK);
    EXPECT_EQ(Int16s(frame), std::vector<std::int16_t>({-3, 7}));

    index = 0;
    std::int16_t range = 1;
    adc->put_ChannelRange(&index, &range);
    std::int32_t rounded = 0;
    float exact = 0;
    adc->get_ChannelUnitScale(&index, &rounded);
    adc3->get_ChannelUnitScale(&index, &exact);
    EXPECT_EQ(rounded, 200);
    EXPECT_EQ(exact, 200.0f);

    SetRate(50);
    driver.reset();
    cRegistry settings;
    qint32 bits = 0;
    ASSERT_TRUE(settings.GetDWORDValue(HKEY_CURRENT_USER, "Software\\Tesk\\ADC\\ZurozuZUZ\\Cursor-XY", "Rate", bits));
    float stored;
    std::memcpy(&stored, &bits, sizeof stored);
    EXPECT_EQ(stored, 50.0f);
    Driver next(PLUGIN_PATH);
    ASSERT_TRUE(next);
    float rate = 0;
    next.adc->get_Rate(&rate);
    EXPECT_EQ(rate, 50.0f);
}

TEST_F(CursorPlugin, SettingsDialogNamesTheMouse) {
    QString title, mouse;
    quilltest::OnNextModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        mouse = dialog->findChild<QLabel*>("lblMouse")->text();
        dialog->findChild<QPushButton*>("OKButton")->click();
    });
    ASSERT_EQ(adc->ShowSetting(), S_OK);
    EXPECT_EQ(title, "Cursor-XY Setup (v.3.2.0)");
    EXPECT_FALSE(mouse.isEmpty());
}
