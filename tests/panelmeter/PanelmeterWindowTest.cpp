// Panelmeter's window with a scripted converter: readings on demand and
// every 100 ms, failed readings, a slow driver, the toolbar's states and
// hints, the display-style dialog, and the start without a manager.
#include "StubADC.h"
#include "CreateSelector.h"
#include "DialogScript.h"
#include "Display.h"
#include "EventWait.h"
#include "FileCallFailure.h"
#include "Formats.h"
#include "TestFiles.h"
#include "dlgDisplay.h"
#include "frmMain.h"
#include "mADC.h"
#include "mDisplay.h"
#include "ucChannel.h"
#include "ucToolBar.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTest>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using namespace panelmeter;

// A converter of four channels and two ranges (100 and 1000 counts per
// unit); readings are the codes the test sets, or failures.
class MeterADC final : public StubADC {
public:
    std::map<int, std::int16_t> Codes;
    std::map<int, bool> Fails;
    std::vector<std::int16_t> Ranges{0, 0, 0, 0};
    int SlowMs = 0;  // a reading that takes this long, letting events through
    int Active = 0, MostActive = 0, Calls = 0;

    HRESULT get_ADCName(BSTR* value) override {
        *value = BstrFromQString(QStringLiteral("Meter"));
        return S_OK;
    }
    HRESULT get_Bits(std::uint8_t* value) override {
        *value = 12;
        return S_OK;
    }
    HRESULT get_ChannelsCount(std::int16_t* value) override {
        *value = 4;
        return S_OK;
    }
    HRESULT get_Ranges(SAFEARRAY** value) override {
        SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, 2);
        for (std::int32_t i = 0; i < 2; ++i) {
            BSTR text = BstrFromQString(i == 0 ? QStringLiteral("20 V") : QStringLiteral("2 V"));
            SafeArrayPutElement(a, &i, text);
            SysFreeString(text);
        }
        *value = a;
        return S_OK;
    }
    HRESULT get_ChannelRange(std::int16_t* Index, std::int16_t* value) override {
        *value = Ranges[*Index];
        return S_OK;
    }
    HRESULT put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) override {
        Ranges[*Index] = *RangeIndex;
        return S_OK;
    }
    HRESULT get_ChannelUnitScale(std::int16_t* Index, std::int32_t* value) override {
        *value = Ranges[*Index] == 0 ? 100 : 1000;
        return S_OK;
    }
    HRESULT GetChannel(std::int16_t* Index, std::int16_t* value) override {
        ++Calls;
        MostActive = std::max(MostActive, ++Active);
        if (SlowMs > 0) quilltest::RunFor(SlowMs);
        --Active;
        if (Fails[*Index]) return E_FAIL;
        *value = Codes[*Index];
        return S_OK;
    }
};

class PanelmeterWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        DisplayStyle = 0;
        InitDisplay();
        Window = std::make_unique<frmMain>();
    }
    void TearDown() override {
        Window.reset();
        SetDriver(nullptr);
    }
    // The converter as the selection dialog leaves it.
    void Take() {
        adc.AddRef();
        SetDriver(&adc);
        ReadADCProperties();
        Window->UpdateADC();
    }
    void Click(std::int16_t button) {
        const auto& b = Window->ToolBar->Button(button - 1);
        QTest::mouseClick(Window->ToolBar, Qt::LeftButton, {}, QPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2));
    }
    bool Enabled(std::int16_t button) const { return !Window->ToolBar->Button(button - 1).Disabled; }
    QString Shown(int meter) const { return Window->Channels[meter]->ucDisplay->DisplayText(); }

    MeterADC adc;
    DialogScript script;
    std::unique_ptr<frmMain> Window;
};

TEST_F(PanelmeterWindowTest, MetersReadOnDemandAtTheirOwnRanges) {
    Take();
    EXPECT_EQ(Window->windowTitle(), "Panelmeter - Meter");
    EXPECT_EQ(Window->lblStatus->text(), "Meter - selected!");
    EXPECT_TRUE(Enabled(4));
    ucChannel* first = Window->Channels[0];
    ucChannel* second = Window->Channels[1];
    ASSERT_EQ(first->cboChannel->count(), 5);
    EXPECT_EQ(first->cboChannel->itemText(4), "Ch4");
    EXPECT_FALSE(first->cboRange->isEnabled());
    // Both meters on channel 2, the second at the finer range.
    first->cboChannel->setCurrentIndex(2);
    EXPECT_EQ(first->cboRange->currentIndex(), 0);
    EXPECT_EQ(first->ucDisplay->DecimalDot(), 3);  // 4096 / 100: two integer digits
    second->cboChannel->setCurrentIndex(2);
    second->cboRange->setCurrentIndex(1);
    EXPECT_EQ(second->ucDisplay->DecimalDot(), 4);
    adc.Codes[1] = 1234;
    Click(4);
    EXPECT_EQ(Shown(0), " 12340");  // 12.340
    EXPECT_EQ(first->ucDisplay->Value(), 12.34f);
    EXPECT_EQ(Shown(1), " 12340");  // 1.2340
    EXPECT_EQ(second->ucDisplay->Value(), 1.234f);
    EXPECT_EQ(adc.Ranges[1], 1);    // each reading sets its meter's range first
    // Turning a meter off leaves its unlit pattern and no range.
    first->cboChannel->setCurrentIndex(0);
    EXPECT_EQ(first->cboRange->currentIndex(), -1);
    EXPECT_FALSE(first->cboRange->isEnabled());
    EXPECT_EQ(first->MeterChannel, -1);
    first->cboChannel->setCurrentIndex(3);
    EXPECT_EQ(first->cboRange->currentIndex(), 0);
    EXPECT_TRUE(script.Dialogs().empty());
}

TEST_F(PanelmeterWindowTest, DecimalPlacesFollowTheSpanOfTheCodes) {
    const std::tuple<int, float, int> cases[] = {{12, 205, 3}, {16, 1, 0},    {12, 4096, 4},
                                                 {12, 8192, 5}, {12, 81920, 6}, {16, 65536.0f / 200000, -1}};
    for (const auto& [bits, scale, places] : cases) {
        EXPECT_EQ(ucChannel::DecimalPlaces(std::uint8_t(bits), scale), places) << bits << " bits at " << scale;
    }
}

TEST_F(PanelmeterWindowTest, MonitoringReadsEveryHundredMillisecondsAndAFailureShowsDashes) {
    Take();
    Window->Channels[0]->cboChannel->setCurrentIndex(1);
    Window->Channels[1]->cboChannel->setCurrentIndex(2);
    adc.Codes[0] = 500;
    adc.Codes[1] = -250;
    Click(5);
    EXPECT_TRUE(Window->Monitoring);
    EXPECT_EQ(Window->Readings, 1);  // at once
    EXPECT_EQ(Shown(0), "  5000");
    EXPECT_FALSE(Enabled(1));
    EXPECT_FALSE(Enabled(2));
    EXPECT_FALSE(Enabled(4));
    EXPECT_EQ(Window->ToolBar->Button(4).Image.toImage(), Window->imgStart[1].toImage());
    ASSERT_TRUE(quilltest::WaitUntil([&] { return Window->Readings >= 4; }, 5000));

    // Channel 1 fails: dashes there, the other meter goes on, no message.
    adc.Fails[0] = true;
    adc.Codes[1] = -300;
    const int before = Window->Readings;
    ASSERT_TRUE(quilltest::WaitUntil([&] { return Window->Readings >= before + 2; }, 5000));
    EXPECT_EQ(Shown(0), "------");
    EXPECT_EQ(Shown(1), " -3000");
    adc.Fails[0] = false;
    const int again = Window->Readings;
    ASSERT_TRUE(quilltest::WaitUntil([&] { return Window->Readings >= again + 1; }, 5000));
    EXPECT_EQ(Shown(0), "  5000");
    EXPECT_TRUE(script.Dialogs().empty());

    Click(5);
    EXPECT_FALSE(Window->Monitoring);
    EXPECT_FALSE(Window->tmrGet.isActive());
    EXPECT_TRUE(Enabled(1) && Enabled(2) && Enabled(4));
    EXPECT_EQ(Window->ToolBar->Button(4).Image.toImage(), Window->imgStart[0].toImage());
}

TEST_F(PanelmeterWindowTest, ASlowDriverNeverGetsReadingsOnTopOfEachOther) {
    Take();
    Window->Channels[0]->cboChannel->setCurrentIndex(1);
    Window->Channels[1]->cboChannel->setCurrentIndex(2);
    adc.SlowMs = 250;  // slower than the 100 ms period, letting events through meanwhile
    QElapsedTimer clock;
    clock.start();
    Click(5);
    // Three rounds of two readings: the rounds go on, one after the other.
    ASSERT_TRUE(quilltest::WaitUntil([&] { return adc.Calls >= 6; }, 10000));
    const qint64 elapsed = clock.elapsed();
    Click(5);
    EXPECT_EQ(adc.MostActive, 1);
    // Six readings of 250 ms and a pause of about 100 ms between rounds
    // take at least 1.69 s (a coarse timer may run 5% short); a busy machine
    // only takes longer.
    EXPECT_GE(elapsed, 6 * 250 + 2 * 95);
    quilltest::RunFor(300);
    const int calls = adc.Calls;
    quilltest::RunFor(300);
    EXPECT_EQ(adc.Calls, calls);  // nothing left queued after the stop
}

TEST_F(PanelmeterWindowTest, HintsOnTheStatusLine) {
    Take();
    Window->show();
    const std::pair<int, const char*> hints[] = {{1, "Select ADC driver..."}, {2, "ADC Setup..."},
                                                 {4, "Get Values..."},        {5, "Start/Stop monitoring..."},
                                                 {7, "Change display style..."}};
    for (const auto& [button, text] : hints) {
        const auto& b = Window->ToolBar->Button(button - 1);
        QTest::mouseMove(Window->ToolBar, QPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2));
        EXPECT_EQ(Window->lblStatus->text(), QString::fromLatin1(text));
    }
    const auto& gap = Window->ToolBar->Button(2);
    QTest::mouseMove(Window->ToolBar, QPoint((gap.Left + gap.Right) / 2, 10));
    EXPECT_EQ(Window->lblStatus->text(), "Change display style...");
}

TEST_F(PanelmeterWindowTest, TheStyleDialogPreviewsAppliesAndPersists) {
    Take();
    Window->Channels[0]->cboChannel->setCurrentIndex(1);
    {
        dlgDisplay dialog(*Window);
        // Three previews in three schemes at once, -1.89 in each.
        const QRgb backgrounds[] = {qRgb(143, 188, 139), qRgb(0, 0, 0), qRgb(0, 0, 0)};
        const QRgb lit[] = {qRgb(0, 0, 0), qRgb(0, 255, 0), qRgb(255, 0, 0)};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(dialog.ucDisplay[i]->DisplayText(), "  -189");
            EXPECT_EQ(dialog.ucDisplay[i]->Face().pixel(1, 1), backgrounds[i]) << i;
            EXPECT_EQ(dialog.ucDisplay[i]->Face().pixel(5 + 29 * 2 + 10, 5 + 20), lit[i]) << i;  // the "-"
        }
        EXPECT_TRUE(dialog.optDisplay[0]->isChecked());
        EXPECT_EQ(DisplayStyle, 0);
        dialog.optDisplay[1]->setChecked(true);
        dialog.cmdOk->click();
    }
    EXPECT_EQ(DisplayStyle, 1);
    EXPECT_EQ(Window->Channels[0]->ucDisplay->Face().pixel(1, 1), qRgb(0, 0, 0));
    // Close keeps the style in force.
    {
        dlgDisplay dialog(*Window);
        dialog.optDisplay[2]->setChecked(true);
        dialog.cmdCancel->click();
    }
    EXPECT_EQ(DisplayStyle, 1);
    Window.reset();  // unloading saves it
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Quillmeter", "Panelmeter");
    EXPECT_EQ(settings.value("Setting/DisplayColor").toString(), "1");
    DisplayStyle = 0;
    InitDisplay();
    EXPECT_EQ(DisplayStyle, 1);
}

// The window and its style dialog open with their title bars on the
// screen: room for one above each client area on the free area. The
// dialog sits over the window, also when that was moved to the top edge.
TEST_F(PanelmeterWindowTest, TheWindowsOpenWithTheirTitleBarsOnTheScreen) {
    const QRect area = Window->screen()->availableGeometry();
    const int titleBar = Window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const auto onScreen = [&](const QWidget& window) {
        const QRect client = window.geometry();
        return ::testing::AssertionResult(area.contains(client) && client.top() - area.top() >= titleBar)
               << window.objectName().toStdString() << " at " << client.x() << "," << client.y();
    };
    Window->show();
    EXPECT_TRUE(onScreen(*Window));
    EXPECT_NEAR(Window->geometry().center().x(), area.center().x(), 8);
    struct Case {
        const char* what;
        QPoint windowAt;
    };
    for (const Case& c : {Case{"where the window opened", Window->pos()}, Case{"window at the top edge", area.topLeft()}}) {
        SCOPED_TRACE(c.what);
        Window->move(c.windowAt);
        dlgDisplay dialog(*Window);
        dialog.show();
        EXPECT_TRUE(onScreen(dialog));
        EXPECT_NEAR(dialog.geometry().center().x(), Window->geometry().center().x(), 1);
        dialog.close();
    }
}

TEST_F(PanelmeterWindowTest, WithoutAManagerTheWindowSaysSo) {
    EXPECT_EQ(Window->lblStatus->text(), "No ADC drivers detected!!!");
    EXPECT_FALSE(Enabled(1));
    EXPECT_FALSE(Enabled(4));
    EXPECT_FALSE(Enabled(5));
    EXPECT_TRUE(Enabled(7));
    Window->Activate();
    ASSERT_EQ(script.Dialogs().size(), 1u);
    EXPECT_EQ(script.Dialogs()[0].Text, "No ADC drivers are detected!");
    EXPECT_EQ(script.Dialogs()[0].Title, "Panelmeter");
}

// A style save the disk refuses at sync or close keeps the settings file as
// it was, byte for byte, and the closing window says so.
TEST_F(PanelmeterWindowTest, AStyleSaveTheDiskRefusesKeepsTheOldFileAndIsReported) {
    Window.reset();
    QString settingsFile;
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Quillmeter", "Panelmeter");
        settings.setValue("Setting/DisplayColor", "2");
        settingsFile = settings.fileName();
    }
    const QByteArray before = quilltest::ReadAll(settingsFile);
    ASSERT_TRUE(before.contains("DisplayColor=2"));
    const auto closeWithStyle = [this](std::int16_t style) {
        InitDisplay();
        Window = std::make_unique<frmMain>();
        DisplayStyle = style;  // as the display-style dialog leaves it
        Window->close();
        Window.reset();
    };
    for (const InjectedFailure& f : kInjectedFailures) {
        SCOPED_TRACE(f.what);
        const auto shown = script.Dialogs().size();
        {
            FileCallFailure failure(f.call, f.code);
            closeWithStyle(1);
        }
        EXPECT_EQ(quilltest::ReadAll(settingsFile).toStdString(), before.toStdString());
        ASSERT_EQ(script.Dialogs().size(), shown + 1);
        const DialogScript::Shown& report = script.Dialogs().back();
        EXPECT_EQ(report.Text,
                  "Unable to save the settings in \"" + settingsFile + "\"!\r\n" + SystemErrorText(f.code));
        EXPECT_EQ(report.Title, "Panelmeter");
        EXPECT_EQ(report.Style, MB_OK | MB_ICONEXCLAMATION);
        InitDisplay();
        EXPECT_EQ(DisplayStyle, 2);
    }
    const auto shown = script.Dialogs().size();
    closeWithStyle(1);
    EXPECT_EQ(script.Dialogs().size(), shown);
    InitDisplay();
    EXPECT_EQ(DisplayStyle, 1);
}

}  // namespace

TEST_F(PanelmeterWindowTest, TheFixedWindowOffersNoMaximise) {
    const Qt::WindowFlags flags = Window->windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(Window->minimumSize(), Window->maximumSize());
}
