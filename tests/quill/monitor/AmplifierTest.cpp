// The live monitor on a scripted driver: readings, sweep, readouts, pause,
// closing, scale, auto-scale, offset, range and Apply.
#include "Amplifier.h"

#include "../../support/StubADC.h"

#include "DialogScript.h"
#include "Document.h"
#include "EventWait.h"
#include "Formats.h"
#include "GDIutils.h"
#include "PictureBox.h"
#include "mADC.h"
#include "mMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A converter whose single readings the test scripts: channels with a unit
// scale per range, and GetChannel answering from Reading.
class MonitorADC final : public StubADC {
public:
    std::vector<QString> Names = {"In1", "In2", "In3"};
    QStringList RangeNames = {"10 V", "1 V", "0.1 V"};
    // Range index per channel, one entry per name; put_ChannelRange writes it and
    // get_ChannelUnitScale reads it. When the channel count changes, these entries must be resized
    // along with Names.
    std::vector<std::int16_t> Ranges = {0, 0, 0};
    // Indexed by range index, not by channel: range 0 gives 1000 codes per volt, and range 2 gives
    // 100000. Keep at least as many entries as RangeNames, since any listed range can be stored in
    // Ranges.
    std::vector<std::int32_t> ScalePerRange = {1000, 10000, 100000};
    // The reported resolution. At 12 bits the offset slider ends at 2047. The offset test raises
    // it to 16 and calls ReadADCInfo again so the monitor sees the change.
    std::uint8_t Bits = 12;
    // Code of reading n (from 1) of channel ch; a failed read when it returns false.
    std::function<bool(std::int16_t ch, int n, std::int16_t& code)> Reading = [](std::int16_t, int n,
                                                                                   std::int16_t& code) {
        // By default reading n returns code n, so the sweep test can check a point by its y value:
        // the 1005th reading is drawn at y 1005.
        code = std::int16_t(n);
        return true;
    };
    // Counts every GetChannel call on any channel, failed ones included. Tests set it back to 0
    // between cases.
    int Reads = 0;
    // Returned by get_LastError. The failed-reading test expects exactly this text in the one
    // dialog shown.
    QString Error = QStringLiteral("Converter unplugged!");

    // The monitor's title "Input Amplifier: Monitor" and the error dialog's title "Monitor driver"
    // are both built from this name.
    HRESULT get_ADCName(BSTR* value) override {
        *value = BstrFromQString(QStringLiteral("Monitor"));
        return S_OK;
    }
    HRESULT get_Detected(VARIANT_BOOL* value) override {
        *value = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT get_Bits(std::uint8_t* value) override {
        *value = Bits;
        return S_OK;
    }
    HRESULT get_Ranges(SAFEARRAY** value) override {
        *value = SafeArrayCreateVector(VT_BSTR, 0, ULONG(RangeNames.size()));
        auto* items = static_cast<BSTR*>((*value)->pvData);
        for (qsizetype i = 0; i < RangeNames.size(); ++i) items[i] = BstrFromQString(RangeNames[i]);
        return S_OK;
    }
    HRESULT get_ChannelsCount(std::int16_t* value) override {
        *value = std::int16_t(Names.size());
        return S_OK;
    }
    // An index outside the channels gives an empty name, yet the call still reports S_OK.
    HRESULT get_ChannelName(std::int16_t* Index, BSTR* value) override {
        *value = BstrFromQString(Valid(*Index) ? Names[std::size_t(*Index)] + "@" + RangeNames.value(Ranges[std::size_t(*Index)])
                                               : QString());
        return S_OK;
    }
    HRESULT get_ChannelRange(std::int16_t* Index, std::int16_t* value) override {
        *value = Valid(*Index) ? Ranges[std::size_t(*Index)] : 0;
        return S_OK;
    }
    HRESULT put_ChannelRange(std::int16_t* Index, std::int16_t* RangeIndex) override {
        // A bad channel or range index is ignored without an error. Ranges therefore only holds
        // indexes into RangeNames, which keeps the ScalePerRange lookup in bounds.
        if (Valid(*Index) && *RangeIndex >= 0 && *RangeIndex < RangeNames.size()) Ranges[std::size_t(*Index)] = *RangeIndex;
        return S_OK;
    }
    // Codes per volt for the channel's current range, or 0 for a bad index. Setting every entry to
    // 0 drives the dash readouts tested below.
    HRESULT get_ChannelUnitScale(std::int16_t* Index, std::int32_t* value) override {
        *value = Valid(*Index) ? ScalePerRange[std::size_t(Ranges[std::size_t(*Index)])] : 0;
        return S_OK;
    }
    HRESULT get_RateMax(float* value) override {
        *value = 1000;
        return S_OK;
    }
    // Reads is incremented before the script runs, so the first reading is n = 1. A false answer
    // from the script becomes E_FAIL, with whatever code the script had already written.
    HRESULT GetChannel(std::int16_t* Index, std::int16_t* value) override {
        ++Reads;
        if (!Reading(*Index, Reads, *value)) return E_FAIL;
        return S_OK;
    }
    HRESULT get_LastError(BSTR* value) override {
        *value = BstrFromQString(Error);
        return S_OK;
    }

private:
    bool Valid(std::int16_t i) const { return i >= 0 && i < std::int16_t(Names.size()); }
};

// Sets the stub up as the current driver with the C locale and a fresh document. Each test opens
// its own monitor through Open.
class AmplifierTest : public ::testing::Test {
protected:
    // SetDriver must come before ReadADCInfo so that the converter info is read from this stub.
    // Modified is cleared again afterwards so every test starts from an unmodified document,
    // whatever ReadADCInfo did.
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        AppTitle = QStringLiteral("Quillmeter");
        InitFormats(AppTitle);
        InitGDI();
        InitDocumentDefaults();
        Modified = false;
        adc.AddRef();
        SetDriver(&adc);
        AnalysisMode = false;
        ReadADCInfo();
        Modified = false;
    }
    // The window goes first, so the monitor is destroyed while its driver is still set. The locale
    // is reset because the offset test switches it.
    void TearDown() override {
        window.reset();
        SetDriver(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    // A monitor of the channel, shown; its passes are run by the test unless
    // it lets the event loop run.
    Amplifier& Open(std::int16_t ch = 0) {
        // Assigning a new monitor destroys the previous one only after the new one has been built.
        window = std::make_unique<Amplifier>();
        window->ShowChannel(ch);
        window->show();
        return *window;
    }
    // Runs the monitor's pass directly, without the event loop. Each pass takes one reading here:
    // one pass sets the smoothed value from reading 1.
    void Passes(int n) {
        for (int i = 0; i < n; ++i) window->MonitorPass();
    }
    // Only a key press is sent, with no release, and it is delivered synchronously to the target
    // widget.
    static void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &press);
    }
    // Pixels of the channel's colour in the graph.
    int TracePixels(std::int16_t ch = 0) const {
        // Channel colours repeat every 12 channels. Only pixels exactly equal to the trace colour
        // are counted.
        const QRgb colour = ColorFromRGB(ChannelColors[std::size_t(ch % 12)]).rgb();
        const QImage& image = window->pbGraph->Image;
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == colour ? 1 : 0;
        return count;
    }

    // Declared before window so that, member order alone, the monitor is destroyed before the stub
    // it reads.
    MonitorADC adc;
    // Records the message dialogs the monitor shows, instead of showing them.
    DialogScript dialogs;
    std::unique_ptr<Amplifier> window;
};

}  // namespace

TEST_F(AmplifierTest, FirstReadingSetsSmoothedValueAndExtremesAndTheReadoutsFollowEveryTenthReading) {
    // 500, then 100 .. 900: the first reading is the start of all three.
    adc.Reading = [](std::int16_t, int n, std::int16_t& code) {
        // Reading 1 is 500 and reading n is 100*(n-1) after that: reading 2 is 100, reading 9 is
        // 800 and reading 10 is 900.
        code = std::int16_t(n == 1 ? 500 : 100 * (n - 1));
        return true;
    };
    Amplifier& a = Open();
    EXPECT_EQ(a.lblMax->text(), "Max: " + FormatVolts(0));
    Passes(1);
    EXPECT_EQ(a.State.SmoothCode, 500);
    EXPECT_EQ(a.State.MaxCode, 500);
    EXPECT_EQ(a.State.MinCode, 500);
    Passes(8);
    EXPECT_EQ(a.State.MaxCode, 800);
    EXPECT_EQ(a.State.MinCode, 100);
    // The readouts change only at every tenth reading, so after nine readings they still show the
    // initial 0 V.
    EXPECT_EQ(a.lblMax->text(), "Max: " + FormatVolts(0)) << "not before the 10th reading";
    Passes(1);
    EXPECT_EQ(a.lblMax->text(), "Max: " + FormatVolts(0.9f));
    EXPECT_EQ(a.lblMin->text(), "Min: " + FormatVolts(0.1f));
    // The voltage readout is the smoothed code divided by the 1000 codes per volt of range 0.
    EXPECT_EQ(a.lblAmp->text(), "Voltage: " + FormatVolts(float(a.State.SmoothCode) / 1000));

    // Smoothing 9:1, halves to even: from 500 with ten readings of 100..900.
    double smooth = 500;
    // Worked: n = 2 gives (9*500 + 100)/10 = 460, and n = 3 gives (4140 + 200)/10 = 434.
    for (int n = 2; n <= 10; ++n) smooth = RoundHalfEven((9 * smooth + 100 * (n - 1)) / 10);
    EXPECT_EQ(a.State.SmoothCode, std::int32_t(smooth));
    EXPECT_GT(TracePixels(), 0);
}

TEST_F(AmplifierTest, TheSweepWrapsAtThe1006thReadingAndCarriesItsLastPointOver) {
    Amplifier& a = Open();
    // Points are indexed from 1. The first sweep holds readings 1 to 1005, and the 1006th reading
    // moves it to the previous page.
    Passes(1005);
    const SweepPage& current = a.State.Sweep.Pages[0];
    const SweepPage& previous = a.State.Sweep.Pages[1];
    EXPECT_EQ(current.Count, 1005);
    EXPECT_EQ(previous.Count, 0);
    Passes(1);
    EXPECT_EQ(previous.Count, 1005);
    EXPECT_EQ(previous.Points[1].y(), 1);
    EXPECT_EQ(previous.Points[1005].y(), 1005);
    EXPECT_EQ(current.Count, 2);
    EXPECT_EQ(current.Points[1].y(), 1005);
    EXPECT_EQ(current.Points[2].y(), 1006);
    EXPECT_EQ(current.Points[2].x(), 1) << "point k keeps x = k - 1";
    // After 1003 more readings the current page is full again, with the carried point 1005 plus
    // readings 1006 to 2009. The next reading wraps it.
    Passes(1003);
    EXPECT_EQ(current.Count, 1005);
    Passes(1);
    EXPECT_EQ(previous.Points[1].y(), 1005) << "each later sweep: the carried point and 1004 new ones";
    EXPECT_EQ(previous.Points[1005].y(), 2009);
}

TEST_F(AmplifierTest, PauseStopsTheReadingsWhileTheWindowStillAnswers) {
    Amplifier& a = Open();
    auto spin = [](int turns) {
        for (int i = 0; i < turns; ++i) QApplication::processEvents();
    };
    // The monitor starts after a short delay: wait by the clock, not by turns.
    ASSERT_TRUE(quilltest::WaitUntil([&] { return adc.Reads >= 20; }, 10000)) << "the monitor runs from the event loop";

    // Pause is reflected in the button at index 12 being checked and the one at index 11 being
    // cleared. Index 11 later resumes the readings.
    Key(a.pbGraph, Qt::Key_Pause);
    EXPECT_TRUE(a.Paused);
    EXPECT_TRUE(a.tbButtons[12]->isChecked());
    EXPECT_FALSE(a.tbButtons[11]->isChecked());
    const int reads = adc.Reads;
    spin(50);
    EXPECT_EQ(adc.Reads, reads) << "no reading while paused";
    // Still answers: a zoom and a shift act at once.
    const std::int16_t division = a.State.Local().DivIndex;
    Key(a.pbGraph, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(a.State.Local().DivIndex, division + 1);
    Key(a.pbGraph, Qt::Key_Up);
    // Ctrl+Plus moves one step up the division table, Up shifts the trace, and Ctrl+Z sets the
    // shift back to 0.
    EXPECT_EQ(a.State.Shift(), 22);
    Key(a.pbGraph, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(a.State.Shift(), 0);

    a.tbButtons[11]->trigger();  // Play Record
    EXPECT_FALSE(a.Paused);
    spin(50);
    EXPECT_GT(adc.Reads, reads);
}

TEST_F(AmplifierTest, ClosingDuringAPassEndsTheMonitorOnceAndNothingReadsAfterIt) {
    struct Case {
        const char* name;
        std::function<void(Amplifier&)> close;
    };
    const Case cases[] = {
        {"Close button", [](Amplifier& a) { a.cmdCancel->click(); }},
        {"window frame", [](Amplifier& a) { a.close(); }},
        {"Escape", [](Amplifier& a) { Key(a.pbGraph, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        adc.Reads = 0;
        // A fresh monitor for each case, run modally by exec, so the monitor's own passes run from
        // its loop. The 30th reading closes it from inside a pass.
        auto a = std::make_unique<Amplifier>();
        int finished = 0;
        QObject::connect(a.get(), &QDialog::finished, [&] { ++finished; });
        // The 30th reading closes the window from inside the pass.
        adc.Reading = [&](std::int16_t, int n, std::int16_t& code) {
            code = std::int16_t(n);
            if (n == 30) c.close(*a);
            return true;
        };
        std::int16_t ch = 1;
        a->ShowChannel(ch);
        a->exec();
        EXPECT_EQ(adc.Reads, 30);
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(a->Running);
        // Twenty more event-loop turns check that no pending pass reads again and that finished is
        // not emitted a second time.
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        EXPECT_EQ(adc.Reads, 30);
        EXPECT_EQ(finished, 1);
    }
}

TEST_F(AmplifierTest, ZoomStopsAtTheEndsOfTheDivisionTable) {
    Amplifier& a = Open();
    struct Case {
        std::int16_t from;
        int key;
        std::int16_t to;
        float voltsPerDiv;
    };
    // The table has 19 entries: index 0 is 1000 V and index 18 is 1 mV, and zooming past either
    // end stays put. Ctrl+Equal zooms in like Ctrl+Plus.
    for (const Case& c : {Case{18, Qt::Key_Plus, 18, 0.001f}, Case{0, Qt::Key_Minus, 0, 1000.0f},
                          Case{6, Qt::Key_Minus, 5, 20.0f}, Case{6, Qt::Key_Equal, 7, 5.0f}}) {
        SCOPED_TRACE(c.from);
        a.State.Local().DivIndex = c.from;
        Key(a.pbGraph, c.key, Qt::ControlModifier);
        EXPECT_EQ(a.State.Local().DivIndex, c.to);
        EXPECT_FLOAT_EQ(a.State.VoltsPerDiv, c.voltsPerDiv);
        EXPECT_TRUE(a.mnuDiv[std::size_t(c.to)]->isChecked());
        // The full 12-bit code range in pixels plus half a graph (1000 codes per volt).
        EXPECT_EQ(a.State.HalfRange, std::int32_t(RoundHalfEven(4096.0 * 40 / (1000 * double(c.voltsPerDiv)) + 90.5)));
    }
    // Ctrl with Shift is not the zoom.
    a.State.Local().DivIndex = 6;
    // Shift turns Ctrl+Plus into another chord, so the division stays at 6.
    Key(a.pbGraph, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(a.State.Local().DivIndex, 6);
}

TEST(AmplifierStateTest, FitScaleToSweepShowsTheSpanOnFourAndAHalfDivisionsAroundTheCentre) {
    InitScaleSteps();
    InitPointTemplate();
    struct Case {
        const char* name;
        float scale;  // codes per volt
        std::int32_t min, max, sign;
        std::int16_t startDivision, division;
    };
    // 1000 codes per volt: a span of 900 codes (0.9 V) needs 0.2 V per division (index 11).
    const Case cases[] = {
        {"span fits 0.2 V", 1000, 100, 1000, 1, 6, 11},
        {"inverted", 1000, -1000, -100, -1, 6, 11},
        {"constant signal keeps the division", 1000, 700, 700, 1, 4, 4},
        {"span beyond 4.5 kV keeps the division", 1, -32000, 32000, 1, 3, 3},
        // 12000 codes at 0.5 codes per volt want 5.3 kV per division: the
        // shift is computed for the 1 kV actually drawn, else the signal
        // would lie far above the graph.
        {"off-centre span beyond 4.5 kV keeps the division", 0.5f, 20000, 32000, 1, 0, 0},
        {"inverted off-centre span beyond 4.5 kV", 0.5f, -32000, -20000, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmplifierState s;
        std::vector<ChannelRec> channels(1);
        channels[0].DivIndex = c.startDivision;
        // Reset to 16 bits, then ChangeScale(0) so that VoltsPerDiv follows the start division at
        // the new scale. Sign, MinCode and MaxCode are then set by hand before the fit.
        s.Reset(channels, 16);
        s.Sweep.Scale = c.scale;
        s.ChangeScale(0);
        s.Sign = c.sign;
        s.MinCode = c.min;
        s.MaxCode = c.max;
        s.FitScaleToSweep();
        EXPECT_EQ(s.Local().DivIndex, c.division);
        // ScaleSteps is in thousandths of a volt: index 11 gives 0.2 V per division.
        EXPECT_FLOAT_EQ(s.VoltsPerDiv, float(ScaleSteps[std::size_t(c.division)] / 1000.0));
        // The middle of the span lands on the centre row.
        const double middle = (c.min + c.max) / 2.0;
        // Worked for the first case: the middle of 100 and 1000 is code 550, which must land
        // within one row of CentreY.
        EXPECT_NEAR(s.RowOfCode(middle), AmplifierState::CentreY, 1.0);
    }
}

TEST_F(AmplifierTest, AutoScaleAtAWrapRestartsTheExtremesFromTheFinishedSweep) {
    adc.Reading = [](std::int16_t, int n, std::int16_t& code) {
        // The first sweep, readings 1 to 1005, holds -2000 at reading 3. Later readings are 50 +
        // n%7, between 50 and 56.
        code = std::int16_t(n <= 1005 ? (n == 3 ? -2000 : 0) : 50 + n % 7);
        return true;
    };
    Amplifier& a = Open();
    a.chkAutoScale->click();
    EXPECT_TRUE(a.State.AutoScale);
    // With auto-scale on, the toolbar button at index 2 is disabled.
    EXPECT_FALSE(a.tbButtons[2]->isEnabled());
    Passes(1006);
    EXPECT_EQ(a.State.MinCode, -2000) << "the finished sweep held -2000";
    // At the second wrap the finished sweep is the carried reading 1005 (code 0) followed by
    // readings 1006 to 2009, so the minimum restarts at 0 or above.
    Passes(1004);  // the next sweep lacks it
    Passes(1);
    EXPECT_GE(a.State.MinCode, 0);
}

TEST_F(AmplifierTest, OffsetTextWithCommaOrPointCommitsTheSameVoltsInAnyLocale) {
    adc.Bits = 16;
    ReadADCInfo();
    for (const char* locale : {"C", "de_DE"}) {
        for (const char* typed : {"1,5", "1.5", "1.5 V"}) {
            SCOPED_TRACE(testing::Message() << locale << " " << typed);
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
            Amplifier& a = Open();
            a.activateWindow();
            a.chkOffset->click();
            ASSERT_TRUE(a.OffsetOn);
            a.txtOffset->setFocus();
            QApplication::processEvents();
            a.txtOffset->setText(QString::fromLatin1(typed));
            // Return moves the focus to the slider, and losing the focus commits the text. The
            // slider value is the negated code: 1.5 V at 1000 codes per volt gives -1500.
            Key(a.txtOffset, Qt::Key_Return);  // the focus moves to the slider and commits
            QApplication::processEvents();
            EXPECT_EQ(a.slOffset->value(), -1500);
            EXPECT_FLOAT_EQ(a.State.Offset(), 1500);
            // Whatever was typed, the committed text is rewritten with one decimal in the current
            // locale, followed by " V".
            EXPECT_EQ(a.txtOffset->text(), QLocale().toString(1.5, 'f', 1) + " V");
            window.reset();
        }
    }
    // No number commits 0 V; a number beyond the slider commits its limit.
    QLocale::setDefault(QLocale::c());
    AmplifierState s;
    s.Reset(std::vector<ChannelRec>(1), 12);
    s.Sweep.Scale = 1000;
    // Unreadable text commits 0. A value beyond the 12-bit slider is clamped to ±2047, with the
    // slider sign opposite to the volts.
    EXPECT_EQ(s.SliderValueOfText("abc"), 0);
    EXPECT_EQ(s.SliderValueOfText("-50 V"), 2047);
    EXPECT_EQ(s.SliderValueOfText("50"), -2047);
}

TEST_F(AmplifierTest, ApplyThenClosePersistsRangeSignAndOffsetAndMarksTheDocumentModified) {
    const ChannelRec before = Document.Channels[1];
    {
        Amplifier& a = Open(1);
        a.cboRange->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's
        // choice would emit it.
        emit a.cboRange->activated(2);
        EXPECT_EQ(adc.Ranges[1], 2);
        EXPECT_EQ(a.State.Sweep.Scale, 100000) << "the range brings its own unit scale";
        EXPECT_EQ(a.lblChannel->text(), "Channel 2 - In2@0.1 V");
        a.chkInvert->click();
        a.chkOffset->click();
        a.slOffset->setValue(-300);
        // Closing without Apply leaves the document alone, but the driver keeps the range last
        // sent to it.
        window.reset();  // closed without Apply
    }
    EXPECT_FALSE(Modified);
    EXPECT_EQ(Document.Channels[1].RangeIndex, before.RangeIndex);
    EXPECT_EQ(Document.Channels[1].Gain, before.Gain);
    EXPECT_EQ(Document.Channels[1].Offset, before.Offset);
    EXPECT_EQ(adc.Ranges[1], 2) << "the driver keeps the last range chosen";

    Amplifier& a = Open(1);
    // Opening on the channel sends the document's stored range to the driver again.
    EXPECT_EQ(adc.Ranges[1], 0) << "a channel selection sets the document's range";
    a.cboRange->setCurrentIndex(1);
    emit a.cboRange->activated(1);
    a.chkInvert->click();
    a.chkOffset->click();
    a.slOffset->setValue(-300);
    // Apply stores the range, a gain of -1 from the inversion and an offset of 300 from the slider
    // at -300. It also refreshes ADCInfo's name and unit scale for the new range.
    a.cmdApply->click();
    EXPECT_TRUE(a.isVisible()) << "Apply does not close";
    a.cmdCancel->click();
    EXPECT_TRUE(Modified);
    EXPECT_EQ(Document.Channels[1].RangeIndex, 1);
    EXPECT_EQ(Document.Channels[1].Gain, -1.0f);
    EXPECT_EQ(Document.Channels[1].Offset, 300.0f);
    EXPECT_EQ(ADCInfo.Channels[1].Name, "In2@1 V");
    EXPECT_EQ(ADCInfo.Channels[1].UnitScale, 10000.0f);
}

TEST_F(AmplifierTest, ARangeTheDriverKeepsLeavesTheSweep) {
    Amplifier& a = Open();
    Passes(5);
    a.cboRange->setCurrentIndex(0);
    // Range 0 is the driver's current range already, so the five points of the running sweep are
    // kept.
    emit a.cboRange->activated(0);
    EXPECT_EQ(a.State.Sweep.Pages[0].Count, 5);
}

TEST_F(AmplifierTest, WithoutAUnitScaleTheReadoutsShowADashAndNoTraceIsDrawn) {
    adc.ScalePerRange = {0, 0, 0};
    Amplifier& a = Open();
    Passes(20);
    EXPECT_EQ(a.lblAmp->text(), "Voltage: -");
    EXPECT_EQ(a.lblMax->text(), "Max: -");
    EXPECT_EQ(a.lblMin->text(), "Min: -");
    EXPECT_EQ(TracePixels(), 0);
    // With a unit scale of 0 there are no volts to fit: auto-scale leaves the shift at 0 rather
    // than dividing by it.
    a.chkAutoScale->click();  // nothing to fit, nothing divided by zero
    EXPECT_EQ(a.State.Shift(), 0);
}

TEST_F(AmplifierTest, AFailedReadingIsToldOnceAndPausesTheMonitor) {
    // Readings 1 to 3 succeed and reading 4 fails. The ten passes then stop after that fourth
    // reading.
    adc.Reading = [](std::int16_t, int n, std::int16_t& code) {
        code = 0;
        return n < 4;
    };
    Amplifier& a = Open();
    Passes(10);
    EXPECT_EQ(adc.Reads, 4) << "paused at the failure, no further reading";
    EXPECT_TRUE(a.Paused);
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].Text, "Converter unplugged!");
    EXPECT_EQ(dialogs.Dialogs()[0].Title, "Monitor driver");
}

TEST_F(AmplifierTest, ChannelKeysAndMenuSelectOnlyChannelsTheConverterHas) {
    Amplifier& a = Open();
    // Ctrl+F2 selects channel index 1, shown as Channel 2. Ctrl+F4 is beyond the stub's three
    // channels, and Ctrl+Shift+F1 is not a channel key, so both are ignored.
    Key(a.pbGraph, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(a.State.Channel, 1);
    EXPECT_TRUE(a.mnuCh[1]->isChecked());
    EXPECT_EQ(a.lblChannel->text(), "Channel 2 - In2@10 V");
    Key(a.pbGraph, Qt::Key_F4, Qt::ControlModifier);  // beyond the three channels
    EXPECT_EQ(a.State.Channel, 1);
    Key(a.pbGraph, Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(a.State.Channel, 1);
    Passes(3);
    // Choosing the channel already shown keeps the sweep's three points, while choosing another
    // channel empties it.
    a.mnuCh[1]->trigger();  // the channel shown: nothing happens
    EXPECT_EQ(a.State.Sweep.Pages[0].Count, 3);
    a.mnuCh[2]->trigger();
    EXPECT_EQ(a.State.Channel, 2);
    EXPECT_EQ(a.State.Sweep.Pages[0].Count, 0) << "a new channel starts a new sweep";
}

TEST_F(AmplifierTest, ConstructionFollowsTheConverter) {
    struct Case {
        int channels;
        QStringList ranges;
        std::int16_t storedRange;
        QString tooltip;
        bool rangesEnabled;
        std::int16_t rangeAfter;
    };
    const Case cases[] = {
        {3, {"10 V", "1 V", "0.1 V"}, 2, "Select Channel (Ctrl^[F1-F3])", true, 2},
        {3, {"10 V"}, 3, "Select Channel (Ctrl^[F1-F3])", false, 0},
        {17, {"10 V", "1 V"}, 1, "Select Channel (Ctrl^[F1-F16]}", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        adc.Names.clear();
        // Ranges is resized to the channel count so that Valid indexes stay inside it.
        adc.Ranges.assign(std::size_t(c.channels), 0);
        for (int i = 0; i < c.channels; ++i) adc.Names.push_back(QStringLiteral("X%1").arg(i));
        adc.RangeNames = c.ranges;
        adc.ScalePerRange = {1000, 1000, 1000};
        ReadADCInfo();
        // A stored range of 3 lies beyond the one-range list of the second case, so opening the
        // monitor resets it to 0 in the document.
        Document.Channels[0].RangeIndex = c.storedRange;
        Amplifier& a = Open();
        EXPECT_EQ(a.windowTitle(), "Input Amplifier: Monitor");
        EXPECT_EQ(a.mnuDiv.size(), 19u);
        EXPECT_EQ(a.mnuDiv.front()->text(), "1 kV");
        EXPECT_EQ(a.mnuDiv.back()->text(), "1.0 mV");
        EXPECT_EQ(int(a.mnuCh.size()), c.channels);
        EXPECT_EQ(a.imgChDn->toolTip(), c.tooltip);
        EXPECT_EQ(a.cboRange->isEnabled(), c.rangesEnabled);
        EXPECT_EQ(Document.Channels[0].RangeIndex, c.rangeAfter) << "a range beyond the list is reset in the document";
        EXPECT_EQ(a.slOffset->maximum(), 2047);
        EXPECT_EQ(a.slOffset->pageStep(), 512);
        // Channels beyond the document's 16 records are shown and never applied.
        if (c.channels > 16) {
            // Ctrl+F16 reaches channel index 15. Index 16 can only be chosen from the menu, and
            // Apply on it leaves Modified false.
            Key(a.pbGraph, Qt::Key_F16, Qt::ControlModifier);
            EXPECT_EQ(a.State.Channel, 15);
            a.mnuCh[16]->trigger();
            EXPECT_EQ(a.State.Channel, 16);
            a.cmdApply->click();
            EXPECT_FALSE(Modified);
        }
        window.reset();
    }
}

TEST_F(AmplifierTest, CodeZeroLiesOnTheCentreRowAndInvertingSwapsTheExtremes) {
    adc.Reading = [](std::int16_t, int n, std::int16_t& code) {
        // The first 20 readings are code 0. After that, readings are 100*(n%9 + 1), so readings 21
        // to 40 cover 100 to 900 codes.
        code = std::int16_t(n <= 20 ? 0 : 100 * (n % 9 + 1));
        return true;
    };
    Amplifier& a = Open();
    Passes(20);
    // Without shift, offset or inversion code 0 is drawn on row 90 and the
    // scale's tick of level 0 sits one row lower in the panel.
    const QRgb colour = ColorFromRGB(ChannelColors[0]).rgb();
    const QImage& graph = a.pbGraph->Image;
    int onCentre = 0, elsewhere = 0;
    for (int y = 0; y < graph.height(); ++y)
        for (int x = 0; x < graph.width(); ++x)
            if (graph.pixel(x, y) == colour) (y == AmplifierState::CentreY ? onCentre : elsewhere)++;
    EXPECT_GT(onCentre, 0);
    EXPECT_EQ(elsewhere, 0);
    const QImage& scale = a.pbScale->Image;
    // Black at five pixels from the scale's right edge, one row below the centre row.
    EXPECT_EQ(qGray(scale.pixel(scale.width() - 5, AmplifierState::CentreY + 1)), 0) << "tick of level 0";

    Passes(20);  // 100 .. 900 mV, 1000 codes per volt
    a.chkInvert->click();
    EXPECT_EQ(a.State.Sign, -1);
    // The extremes since the start are 0 and 900 codes. Inverted, they become 0 for Max and -900
    // codes, or -0.9 V, for Min.
    EXPECT_EQ(a.lblMax->text(), "Max: " + FormatVolts(0.0f)) << "the inverted 0 is the largest value";
    EXPECT_EQ(a.lblMin->text(), "Min: " + FormatVolts(-0.9f));
}
