// The generator's settings dialog driven offscreen on a driver state of its
// own: what it shows, how its controls edit the working copy, and what OK
// and Cancel hand back.
#include "DialogScript.h"
#include "DriverState.h"
#include "dlgOscillator.h"
#include "mFormats.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

// Fixture with its own DriverState and eight default 12-bit channels in the global ChParams. The
// checks show that only OK writes back.
class OscillDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty DecimalSep undoes any separator a previous case set.
        mFormats::DecimalSep.clear();
        InitChannelTable(state);
        state.Device.ADCName = "Oscillator";
        ChParams.clear();
        // ChParams is global, so it is rebuilt for each case. Channel n gets its own function at
        // 12-bit full scale, as the opening test shows.
        for (int n = 0; n < 8; ++n) ChParams.push_back(DefaultChParam(n, 12));
        BuildChannelNames(state);
    }
    // CreateSlider is static, so a factory swapped in by one case would otherwise reach the
    // following ones.
    void TearDown() override { dlgOscillator::CreateSlider = factory; }

    std::unique_ptr<dlgOscillator> Open() {
        auto dialog = std::make_unique<dlgOscillator>("Oscillator Setup (v.3.2.0)", state);
        dialog->show();
        return dialog;
    }
    template <class T>
    static T* Find(QWidget* dialog, const char* name) {
        // EXPECT, not ASSERT, because gtest's ASSERT needs a void function. A missing widget is
        // reported and null returned.
        T* widget = dialog->findChild<T*>(name);
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    // The dialog reacts to activated, which setCurrentIndex does not emit; emitting it mimics a
    // user's pick.
    static void Choose(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // One KeyPress per character, key 0 with the character as text, so the box's key handling sees
    // each as typed.
    static void Type(QWidget* widget, const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(widget, &press);
        }
    }
    static void Press(QWidget* widget, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
    }
    // Rows read number, function, frequency, separated by tabs, plus a tab and +phase when the
    // phase is nonzero.
    static QString Line(QWidget* dialog, int row) { return Find<QListWidget>(dialog, "lstCh")->item(row)->text(); }

    DriverState state;
    dlgOscillator::SliderFactory factory = dlgOscillator::CreateSlider;
};

}  // namespace

// 1 Hz shows as decade 1 with mantissa 1.0. Amplitude spans 0 to 2047 at 12 bits, and phase spans
// 0.00 to 1.00.
TEST_F(OscillDialog, OpensOnTheDriversSettings) {
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "Oscillator Setup (v.3.2.0)");
    auto* lstCh = Find<QListWidget>(dialog.get(), "lstCh");
    ASSERT_EQ(lstCh->count(), 8);
    EXPECT_EQ(lstCh->item(0)->text(), "1\tSine\t1 Hz");
    EXPECT_EQ(lstCh->item(7)->text(), "8\tNoise\t1 Hz");
    EXPECT_EQ(lstCh->currentRow(), 0);
    EXPECT_EQ(Find<QGroupBox>(dialog.get(), "frCh")->title(), "Cha&nnel 1");
    EXPECT_EQ(Find<QComboBox>(dialog.get(), "cboBits")->currentText(), "12 bit");
    EXPECT_EQ(Find<QComboBox>(dialog.get(), "cboFunction")->currentText(), "Sine");
    EXPECT_EQ(Find<QLabel>(dialog.get(), "lblAmpRange")->text(), "(0...2047)");
    EXPECT_EQ(Find<QLineEdit>(dialog.get(), "txtAmplitude")->text(), "2047");
    EXPECT_EQ(Find<QComboBox>(dialog.get(), "cboRate")->currentText(), "1");
    EXPECT_EQ(Find<QLineEdit>(dialog.get(), "txtRate")->text(), "1.0");
    EXPECT_EQ(Find<QLineEdit>(dialog.get(), "txtPhase")->text(), "0.0");
    EXPECT_EQ(Find<QLabel>(dialog.get(), "lblPhaseRange")->text(), "(0.00...1.00)");
    EXPECT_EQ(Find<QComboBox>(dialog.get(), "cboSet")->currentText(), "[Restore Default]");
    // Sliders made at opening stand in for the scroll bars.
    auto* slider = Find<QSlider>(dialog.get(), "ctlAmplitude");
    EXPECT_FALSE(slider->isHidden());
    EXPECT_EQ(slider->maximum(), 2047);
    EXPECT_EQ(slider->value(), 2047);
    EXPECT_TRUE(Find<QScrollBar>(dialog.get(), "scAmplitude")->isHidden());
    // The phase slider counts hundredths (0.5 sets it to 50 below), so ticks fall every tenth.
    EXPECT_EQ(Find<QSlider>(dialog.get(), "ctlPhase")->tickInterval(), 10);
}

// With a factory returning null, no slider is made. The scroll bars take over with the same range
// and the same link to the text box and the list.
TEST_F(OscillDialog, WithoutSlidersTheScrollBarsServe) {
    dlgOscillator::CreateSlider = [](QWidget*) -> QSlider* { return nullptr; };
    auto dialog = Open();
    EXPECT_EQ(dialog->findChild<QSlider*>(), nullptr);
    auto* bar = Find<QScrollBar>(dialog.get(), "scAmplitude");
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->maximum(), 2047);
    bar->setValue(1000);
    EXPECT_EQ(Find<QLineEdit>(dialog.get(), "txtAmplitude")->text(), "1000");
    auto* phase = Find<QScrollBar>(dialog.get(), "scPhase");
    // 25 hundredths is phase +0.25, shown at once in the list row.
    phase->setValue(25);
    EXPECT_EQ(Line(dialog.get(), 0), "1\tSine\t1 Hz\t+0.25");
    Find<QPushButton>(dialog.get(), "cmdOk")->click();
    EXPECT_EQ(ChParams[0].Amplitude, 1000);
    EXPECT_EQ(ChParams[0].Phase, 0.25f);
}

// Rates split into a decade from the combo and a mantissa in the box. 250 is 2.5 × 100; 1000 stays
// in decade 100 as 10.0; 0.3 is 3.0 × 0.1. The slider takes the mantissa's integer part, 3 for
// 3.5.
TEST_F(OscillDialog, FrequencyShowsDecadeMantissaAndPosition) {
    struct Case {
        float rate;
        const char* decade;
        const char* mantissa;
        int position;
    };
    const Case cases[] = {{250, "100", "2.5", 2}, {1000, "100", "10.0", 10}, {0.05f, "0,01", "5.0", 5},
                          {3.5f, "1", "3.5", 3},  {0.3f, "0,1", "3.0", 3}};
    // Rows 0..4 get the rates before opening, so each row's controls show them once selected.
    for (std::size_t i = 0; i < std::size(cases); ++i) ChParams[i].Rate = cases[i].rate;
    auto dialog = Open();
    auto* lstCh = Find<QListWidget>(dialog.get(), "lstCh");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        lstCh->setCurrentRow(int(i));
        EXPECT_EQ(Find<QComboBox>(dialog.get(), "cboRate")->currentText(), cases[i].decade) << cases[i].rate;
        EXPECT_EQ(Find<QLineEdit>(dialog.get(), "txtRate")->text(), cases[i].mantissa) << cases[i].rate;
        EXPECT_EQ(Find<QSlider>(dialog.get(), "ctlRate")->value(), cases[i].position) << cases[i].rate;
    }
    EXPECT_EQ(Line(dialog.get(), 2), "3\tRamp\t0.05 Hz");
    // Moving the control without dragging brings its mantissa along.
    lstCh->setCurrentRow(3);
    // One step moves position 3 to 4. The mantissa becomes 4.0, dropping the .5, and the rate
    // becomes 4 Hz.
    Find<QSlider>(dialog.get(), "ctlRate")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Find<QLineEdit>(dialog.get(), "txtRate")->text(), "4.0");
    EXPECT_EQ(Line(dialog.get(), 3), "4\tTriangle\t4 Hz");
}

// Picking 8 bits sets every amplitude to the new full scale, 127, including row 2's 5. The range
// label and the slider maximum follow.
TEST_F(OscillDialog, ResolutionChangeSetsEveryAmplitudeToFullScale) {
    ChParams[2].Amplitude = 5;
    auto dialog = Open();
    Choose(Find<QComboBox>(dialog.get(), "cboBits"), 4);  // 8 bit
    EXPECT_EQ(Find<QLabel>(dialog.get(), "lblAmpRange")->text(), "(0...127)");
    EXPECT_EQ(Find<QLineEdit>(dialog.get(), "txtAmplitude")->text(), "127");
    EXPECT_EQ(Find<QSlider>(dialog.get(), "ctlAmplitude")->maximum(), 127);
    Find<QPushButton>(dialog.get(), "cmdOk")->click();
    EXPECT_EQ(state.Device.Bits, 8);
    for (const ChParam& p : ChParams) EXPECT_EQ(p.Amplitude, 127);
}

// DialogScript records each message box and answers with the button set just before it. Return in
// a box checks its text; the mantissa range is 1 to 10, so 12 asks.
TEST_F(OscillDialog, OutOfRangeTextAsksAndCancelRestoresThePreviousValue) {
    DialogScript person;
    auto dialog = Open();
    auto* txtRate = Find<QLineEdit>(dialog.get(), "txtRate");
    txtRate->setText("12");
    person.AnswerMsgBox(IDCANCEL);
    Press(txtRate, Qt::Key_Return);
    ASSERT_EQ(person.Dialogs().size(), 1u);
    EXPECT_EQ(person.Dialogs()[0].Text, "Please, set number in range from 1 to 10!");
    EXPECT_EQ(person.Dialogs()[0].Title, "Oscillator");
    EXPECT_EQ(person.Dialogs()[0].Style, MB_OKCANCEL | MB_ICONINFORMATION);
    // After Cancel, the box shows the previous 1.0 again and the rate is untouched.
    EXPECT_EQ(txtRate->text(), "1.0");
    EXPECT_EQ(Line(dialog.get(), 0), "1\tSine\t1 Hz");

    // OK keeps the text for another try; nothing is applied.
    auto* txtAmplitude = Find<QLineEdit>(dialog.get(), "txtAmplitude");
    txtAmplitude->setText("5000");
    person.AnswerMsgBox(IDOK);
    Press(txtAmplitude, Qt::Key_Return);
    ASSERT_EQ(person.Dialogs().size(), 2u);
    EXPECT_EQ(person.Dialogs()[1].Text, "Please, set number in range from 0 to 2047!");
    EXPECT_EQ(txtAmplitude->text(), "5000");
    // Text that is no number at all is out of range too.
    txtAmplitude->setText("12e");
    person.AnswerMsgBox(IDOK);
    Press(txtAmplitude, Qt::Key_Return);
    EXPECT_EQ(person.Dialogs().size(), 3u);
    // Cancel discards everything, so amplitude stays 2047. Unanswered at 0 means each box met a
    // prepared answer.
    Find<QPushButton>(dialog.get(), "cmdCancel")->click();
    EXPECT_EQ(ChParams[0].Amplitude, 2047);
    EXPECT_EQ(person.Unanswered(), 0);
}

// OK first checks the box still being edited. Phase 7 asks, the dialog stays open and nothing is
// applied. With valid texts, OK takes both edits without asking.
TEST_F(OscillDialog, OkAppliesAnEditStillInItsBoxOrStaysOpen) {
    DialogScript person;
    auto dialog = Open();
    Find<QLineEdit>(dialog.get(), "txtPhase")->setText("7");
    person.AnswerMsgBox(IDOK);
    Find<QPushButton>(dialog.get(), "cmdOk")->click();
    EXPECT_EQ(person.Dialogs().size(), 1u);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(ChParams[0].Phase, 0.0f);

    Find<QLineEdit>(dialog.get(), "txtPhase")->setText("0.5");
    Find<QLineEdit>(dialog.get(), "txtAmplitude")->setText("100");
    Find<QPushButton>(dialog.get(), "cmdOk")->click();
    // The second OK raises no message box, so the count stays at one.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(ChParams[0].Amplitude, 100);
    EXPECT_EQ(ChParams[0].Phase, 0.5f);
    EXPECT_EQ(person.Dialogs().size(), 1u);
}

// 3.5 at decade 10 gives 35 Hz. Moving to decade 1 keeps the mantissa, giving 3.5 Hz.
TEST_F(OscillDialog, ATypedMantissaSurvivesADecadeChange) {
    auto dialog = Open();
    auto* cboRate = Find<QComboBox>(dialog.get(), "cboRate");
    Choose(cboRate, 3);  // 10
    auto* txtRate = Find<QLineEdit>(dialog.get(), "txtRate");
    txtRate->clear();
    // Typing rather than setText sends each character through the box's key handling.
    Type(txtRate, "3.5");
    Press(txtRate, Qt::Key_Return);
    EXPECT_EQ(Line(dialog.get(), 0), "1\tSine\t35 Hz");
    Choose(cboRate, 2);  // 1
    EXPECT_EQ(Line(dialog.get(), 0), "1\tSine\t3.5 Hz");
    auto* txtPhase = Find<QLineEdit>(dialog.get(), "txtPhase");
    txtPhase->setText("0.5");
    Press(txtPhase, Qt::Key_Return);
    EXPECT_EQ(Line(dialog.get(), 0), "1\tSine\t3.5 Hz\t+0.5");
    // Phase 0.5 moves the slider to 50 hundredths.
    EXPECT_EQ(Find<QSlider>(dialog.get(), "ctlPhase")->value(), 50);
    Find<QPushButton>(dialog.get(), "cmdOk")->click();
    EXPECT_EQ(ChParams[0].Rate, 3.5f);
    EXPECT_EQ(ChParams[0].Phase, 0.5f);
    // OK also rebuilds the device's channel names from the applied values.
    EXPECT_EQ(state.Device.ChannelNames[0], "Sine (3.5 Hz)");
}

TEST_F(OscillDialog, NumericBoxesFilterTheirKeys) {
    // A locale with the decimal comma and a space between thousands.
    mFormats::DecimalSep = ",";
    mFormats::ThousandSep = " ";
    mFormats::NegativeSign = "-";
    auto dialog = Open();
    auto* txtAmplitude = Find<QLineEdit>(dialog.get(), "txtAmplitude");
    txtAmplitude->clear();
    // The amplitude box takes integers only, so the comma, the point and the letter are dropped,
    // leaving 123.
    Type(txtAmplitude, "1,2.3x");
    EXPECT_EQ(txtAmplitude->text(), "123");
    auto* txtRate = Find<QLineEdit>(dialog.get(), "txtRate");
    txtRate->clear();
    Type(txtRate, "2.5");  // the point key types the decimal separator
    EXPECT_EQ(txtRate->text(), "2,5");
}

// Presets take effect only when cmdSet is clicked. Clear Phases, All Pulse and Restore Default
// touch every row; Apply to All copies from the selected row.
TEST_F(OscillDialog, PresetsWorkOnEveryChannel) {
    ChParams[1].Phase = 0.25f;
    ChParams[5].Phase = 0.75f;
    auto dialog = Open();
    EXPECT_EQ(Line(dialog.get(), 1), "2\tPulse\t1 Hz\t+0.25");
    auto* cboSet = Find<QComboBox>(dialog.get(), "cboSet");
    auto* cmdSet = Find<QPushButton>(dialog.get(), "cmdSet");
    cboSet->setCurrentIndex(6);  // [Clear Phases]
    cmdSet->click();
    EXPECT_EQ(Line(dialog.get(), 1), "2\tPulse\t1 Hz");
    EXPECT_EQ(Line(dialog.get(), 5), "6\tExp\t1 Hz");

    // Row 2 holds the ramp, so Apply to All gives every row the ramp. The selection and the frame
    // title stay on channel 3.
    Find<QListWidget>(dialog.get(), "lstCh")->setCurrentRow(2);
    cboSet->setCurrentIndex(1);  // [Apply to All]
    cmdSet->click();
    for (int row = 0; row < 8; ++row) EXPECT_EQ(Line(dialog.get(), row), QString::number(row + 1) + "\tRamp\t1 Hz");
    EXPECT_EQ(Find<QGroupBox>(dialog.get(), "frCh")->title(), "Cha&nnel 3");

    cboSet->setCurrentIndex(3);  // All Pulse
    cmdSet->click();
    EXPECT_EQ(Line(dialog.get(), 7), "8\tPulse\t1 Hz");
    // Restore Default brings back each channel's own function, so row 7 is noise again.
    cboSet->setCurrentIndex(0);  // [Restore Default]
    cmdSet->click();
    EXPECT_EQ(Line(dialog.get(), 7), "8\tNoise\t1 Hz");
}

// Cancel discards both the function change and the resolution change (cboBits index 0). OK writes
// the ramp to ChParams and renames channel 1. Each dialog lives in its own block, so it is gone
// before the checks.
TEST_F(OscillDialog, CancelLeavesTheDriverAloneAndOkRenamesTheChannels) {
    {
        auto dialog = Open();
        Choose(Find<QComboBox>(dialog.get(), "cboFunction"), 2);
        Choose(Find<QComboBox>(dialog.get(), "cboBits"), 0);
        EXPECT_EQ(Line(dialog.get(), 0), "1\tRamp\t1 Hz");
        Find<QPushButton>(dialog.get(), "cmdCancel")->click();
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
    EXPECT_EQ(ChParams[0].Function, 0);
    EXPECT_EQ(state.Device.Bits, 12);
    EXPECT_EQ(state.Device.ChannelNames[0], "Sine (1 Hz)");
    {
        auto dialog = Open();
        Choose(Find<QComboBox>(dialog.get(), "cboFunction"), 2);
        Find<QPushButton>(dialog.get(), "cmdOk")->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }
    EXPECT_EQ(ChParams[0].Function, 2);
    EXPECT_EQ(state.Device.ChannelNames[0], "Ramp (1 Hz)");
}
