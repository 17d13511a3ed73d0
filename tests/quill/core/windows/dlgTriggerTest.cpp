// The start and stop conditions dialog: what it shows of Trigger and the
// converter, what OK writes and refuses, and what Cancel leaves.
#include "../../mainwindow/ScriptedADC.h"

#include "DialogScript.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "Trigger.h"
#include "dlgTrigger.h"
#include "mADC.h"
#include "mMain.h"
#include "ucDTPicker.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

// Each test starts from default Trigger settings and document defaults, with a 12-bit converter
// whose three channels take the scripted converter's names and have unit scales 2000, 1000 and
// 500. Driver points at the scripted converter during the test and is cleared in TearDown, so it
// does not outlive adc.
class dlgTriggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        AppTitle = QStringLiteral("Quillmeter");
        // An empty help file keeps the Help button hidden, as the first test checks.
        HelpFile.clear();
        InitFormats(AppTitle);
        InitScaleSteps();
        InitDocumentDefaults();
        Trigger = TriggerSettings{};
        ADCInfo = ADCInfoRec{};
        ADCInfo.Bits = 12;
        ADCInfo.ChannelCount = 3;
        for (int c = 0; c < 3; ++c) ADCInfo.Channels.push_back({adc.ChannelNames[c], 0.0f});
        // These are the scales the dialog reads for the picked channel to turn a level into a
        // voltage text.
        adc.UnitScales = {2000, 1000, 500};
        Driver = &adc;
    }
    void TearDown() override { Driver = nullptr; }

    ScriptedADC adc{3};
    DialogScript dialogs;
};

// Date counts days, so s seconds are s / 86400 of a day; for example, 3725 seconds is about
// 0.0431.
Date Seconds(int s) { return s / 86400.0; }

}  // namespace

TEST_F(dlgTriggerTest, OpensWithTheConditionsAndTheConverter) {
    Trigger.StartSource = 2;
    Trigger.TrigChannel = 1;
    Trigger.Slope = 1;
    Trigger.Level = 1000;
    Trigger.StopSource = 2;
    Trigger.StopCount = 4321;
    Document.Channels[1].RangeIndex = 2;
    dlgTrigger dialog;
    dialog.ShowSettings();

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Trigger"));
    EXPECT_EQ(dialog.cboChannel->count(), 3);
    EXPECT_EQ(dialog.cboChannel->itemText(0), QStringLiteral("1 - In1"));
    EXPECT_EQ(dialog.cboChannel->currentIndex(), 1);
    EXPECT_TRUE(dialog.SlopeButtons[1]->isChecked());
    // 12 bits give a signed range of -2048 to 2047 (4096 steps), with a tick every 512, an eighth
    // of the range.
    EXPECT_EQ(dialog.slTrigger->minimum(), -2048);
    EXPECT_EQ(dialog.slTrigger->maximum(), 2047);
    EXPECT_EQ(dialog.slTrigger->tickInterval(), 512);
    EXPECT_EQ(dialog.slTrigger->value(), 1000);
    // Picking the channel gives it the document's range and reads its scale.
    EXPECT_EQ(adc.ChannelRanges[1], 2);
    EXPECT_EQ(dialog.UnitScale, 1000);
    // Level 1000 on channel 1, whose scale is 1000, reads 1.0 V; -50 reads -50.0 mV, so the text
    // switches to millivolts for small levels.
    EXPECT_EQ(dialog.txtTrigger->text(), QStringLiteral("1.0 V"));
    dialog.slTrigger->setValue(-50);
    EXPECT_EQ(dialog.txtTrigger->text(), QStringLiteral("-50.0 mV"));

    QStringList counts;
    for (int i = 0; i < dialog.cboCounter->count(); ++i) counts << dialog.cboCounter->itemText(i);
    // The list runs 1-2-5 from 10 to 1000000, and a stored count not in it, such as 4321, still
    // shows as the edit text.
    EXPECT_EQ(counts.join(u','), QStringLiteral("10,20,50,100,200,500,1000,2000,5000,10000,20000,50000,100000,200000,500000,1000000"));
    EXPECT_EQ(dialog.cboCounter->currentText(), QStringLiteral("4321"));
    // Help stays hidden because SetUp cleared HelpFile.
    EXPECT_FALSE(dialog.cmdHelp->isVisibleTo(&dialog));

    // What each source shows.
    struct Case {
        int start, stop;
        bool startTimer, channel, stopTimer, counter;
    } cases[] = {{0, 0, false, false, false, false}, {1, 2, true, false, false, true}, {2, 1, false, true, true, false}};
    for (const Case& c : cases) {
        dialog.cboSource[0]->setCurrentIndex(c.start);
        dialog.cboSource[1]->setCurrentIndex(c.stop);
        EXPECT_EQ(dialog.ucTimer[0]->isVisibleTo(&dialog), c.startTimer);
        EXPECT_EQ(dialog.lblTimer[0]->isVisibleTo(&dialog), c.startTimer);
        EXPECT_EQ(dialog.slTrigger->isVisibleTo(&dialog), c.channel);
        EXPECT_EQ(dialog.cboChannel->isVisibleTo(&dialog), c.channel);
        EXPECT_EQ(dialog.ucTimer[1]->isVisibleTo(&dialog), c.stopTimer);
        EXPECT_EQ(dialog.cboCounter->isVisibleTo(&dialog), c.counter);
        EXPECT_EQ(dialog.lblPt->isVisibleTo(&dialog), c.counter);
    }
}

TEST_F(dlgTriggerTest, ALevelOutsideTheConverterRangeShowsZeroAndAForeignChannelTheFirst) {
    Trigger.StartSource = 2;
    Trigger.Level = 5000;  // beyond 12 bits
    Trigger.TrigChannel = 7;
    dlgTrigger dialog;
    dialog.ShowSettings();
    // A level outside -2048..2047 shows as 0, and a channel index beyond the three present shows
    // as the first; storing then writes these shown values back.
    EXPECT_EQ(dialog.slTrigger->value(), 0);
    EXPECT_EQ(dialog.cboChannel->currentIndex(), 0);
    // The default settings show a count of 1000.
    EXPECT_EQ(dialog.cboCounter->currentText(), QStringLiteral("1000"));
    ASSERT_TRUE(dialog.StoreSettings());
    EXPECT_EQ(Trigger.Level, 0);
    EXPECT_EQ(Trigger.TrigChannel, 0);
    // No unit scale: no level in volts.
    adc.UnitScales[2] = 0;
    dialog.cboChannel->setCurrentIndex(2);
    EXPECT_TRUE(dialog.txtTrigger->text().isEmpty());
}

TEST_F(dlgTriggerTest, OkReadsTheCounterAsAWholeNumberAboveNine) {
    struct Case {
        const char* text;
        std::int32_t count;  // 0: refused
    } cases[] = {{"9.5", 10}, {"10.5", 10}, {"123abc", 123}, {"  50", 50}, {"1000000", 1000000},
                 {"abc", 0},  {"9", 0},     {"", 0},         {"-20", 0},  {"99999999999", 0}, {".", 0}};
    for (const Case& c : cases) {
        Trigger = TriggerSettings{};
        Trigger.StopCount = 77;
        dlgTrigger dialog;
        dialog.ShowSettings();
        // A timed start and a counter stop make the counter text part of what OK reads.
        dialog.cboSource[0]->setCurrentIndex(1);
        dialog.cboSource[1]->setCurrentIndex(2);
        dialog.cboCounter->setEditText(QString::fromLatin1(c.text));
        // The number of boxes before the call lets each case count only its own message.
        const std::size_t shown = dialogs.Dialogs().size();
        EXPECT_EQ(dialog.StoreSettings(), c.count != 0) << c.text;
        if (c.count != 0) {
            EXPECT_EQ(Trigger.StopCount, c.count) << c.text;
            EXPECT_EQ(dialogs.Dialogs().size(), shown);
        } else {
            EXPECT_EQ(Trigger.StopCount, 77) << c.text;
            ASSERT_EQ(dialogs.Dialogs().size(), shown + 1) << c.text;
            EXPECT_EQ(dialogs.Dialogs().back().Text, QStringLiteral("Please set integer number more than 9!"));
            EXPECT_EQ(dialogs.Dialogs().back().Style, MB_OK);
            EXPECT_EQ(dialogs.Dialogs().back().Title, QStringLiteral("Quillmeter"));
            // Nothing is stored, not even the fields before the counter.
            EXPECT_EQ(Trigger.StartSource, 0) << c.text;
            EXPECT_EQ(Trigger.StopSource, 0) << c.text;
        }
    }
}

TEST_F(dlgTriggerTest, OkStoresOnlyWhatTheSourcesUse) {
    Trigger.TrigChannel = 2;
    Trigger.Slope = 1;
    Trigger.Level = 300;
    Trigger.StartTime = Seconds(5);
    Trigger.StopCount = 999;
    dlgTrigger dialog;
    dialog.ShowSettings();
    dialog.cboSource[0]->setCurrentIndex(1);
    // 3725 seconds is 1 h 2 min 5 s into the day.
    dialog.ucTimer[0]->SetValueTime(Seconds(3725));
    dialog.cboSource[1]->setCurrentIndex(1);
    dialog.ucTimer[1]->SetValueTime(2.0 + Seconds(61));  // only the time of day counts
    dialog.cboCounter->setEditText(QStringLiteral("junk"));  // not read for a Timer stop
    dialog.cboChannel->setCurrentIndex(0);
    // The channel and slider are changed while the start is timed, to show that a Timer start does
    // not store them.
    dialog.slTrigger->setValue(-7);
    ASSERT_TRUE(dialog.StoreSettings());
    EXPECT_EQ(Trigger.StartSource, 1);
    EXPECT_EQ(SecondsOfDay(Trigger.StartTime), 3725);
    // Only the time of day is kept, so the stored start stays below one whole day.
    EXPECT_LT(Trigger.StartTime, 1.0);
    EXPECT_EQ(SecondsOfDay(Trigger.StopTime), 61);
    EXPECT_EQ(Trigger.StopCount, 999);
    EXPECT_EQ(Trigger.TrigChannel, 2);  // the channel start's fields keep their values
    EXPECT_EQ(Trigger.Slope, 1);
    EXPECT_EQ(Trigger.Level, 300);

    // Switching the start to the channel source stores the channel, slope and level picked
    // earlier; the start timer, now at 1 second, is not read.
    dialog.cboSource[0]->setCurrentIndex(2);
    dialog.SlopeButtons[0]->setChecked(true);
    dialog.ucTimer[0]->SetValueTime(Seconds(1));
    ASSERT_TRUE(dialog.StoreSettings());
    EXPECT_EQ(Trigger.TrigChannel, 0);
    EXPECT_EQ(Trigger.Slope, 0);
    EXPECT_EQ(Trigger.Level, -7);
    EXPECT_EQ(SecondsOfDay(Trigger.StartTime), 3725);  // a Channel start keeps the delay
}

TEST_F(dlgTriggerTest, CancelLeavesTriggerButTheDriverKeepsThePickedRange) {
    Trigger.StartSource = 2;
    Document.Channels[2].RangeIndex = 3;
    const TriggerSettings before = Trigger;
    dlgTrigger dialog;
    dialog.ShowSettings();
    // Picking a channel gives the driver that channel's document range at once, so Cancel does not
    // undo it.
    dialog.cboChannel->setCurrentIndex(2);
    dialog.cboSource[1]->setCurrentIndex(2);
    dialog.cmdCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Trigger.TrigChannel, before.TrigChannel);
    EXPECT_EQ(Trigger.StopSource, before.StopSource);
    EXPECT_EQ(adc.ChannelRanges[2], 3);
}

TEST_F(dlgTriggerTest, CancelAfterARefusedCounterLeavesEveryField) {
    Trigger.StartSource = 0;
    Trigger.StartTime = Seconds(40);
    Trigger.StopSource = 1;
    Trigger.StopTime = Seconds(50);
    Trigger.StopCount = 41;
    Trigger.TrigChannel = 1;
    Trigger.Slope = 1;
    Trigger.Level = 12;
    const TriggerSettings before = Trigger;
    dlgTrigger dialog;
    dialog.ShowSettings();
    // A timed start, a channel pick and a counter stop whose count is refused.
    dialog.cboSource[0]->setCurrentIndex(1);
    dialog.ucTimer[0]->SetValueTime(Seconds(3));
    dialog.cboChannel->setCurrentIndex(2);
    dialog.cboSource[1]->setCurrentIndex(2);
    dialog.cboCounter->setEditText(QStringLiteral("abc"));
    // OK with a refused count leaves the dialog open with result 0 and none of the earlier fields
    // in Trigger, so Cancel afterwards finds them all as they were.
    dialog.cmdOk->click();
    ASSERT_EQ(dialogs.Dialogs().back().Text, QStringLiteral("Please set integer number more than 9!"));
    EXPECT_EQ(dialog.result(), 0);
    dialog.cmdCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Trigger.StartSource, before.StartSource);
    EXPECT_EQ(Trigger.StartTime, before.StartTime);
    EXPECT_EQ(Trigger.TrigChannel, before.TrigChannel);
    EXPECT_EQ(Trigger.Slope, before.Slope);
    EXPECT_EQ(Trigger.Level, before.Level);
    EXPECT_EQ(Trigger.StopSource, before.StopSource);
    EXPECT_EQ(Trigger.StopTime, before.StopTime);
    EXPECT_EQ(Trigger.StopCount, before.StopCount);
}

TEST_F(dlgTriggerTest, OkClosesOnlyAfterAStoreAndHelpShowsWithAHelpFile) {
    // A help path, even one to a file that does not exist, shows and enables the Help button.
    HelpFile = QStringLiteral("/nowhere/quill.chm");
    dlgTrigger dialog;
    dialog.ShowSettings();
    EXPECT_TRUE(dialog.cmdHelp->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.cmdHelp->isEnabled());
    dialog.cboSource[1]->setCurrentIndex(2);
    // 5 is not above 9, so OK is refused and the stop source stays 0; 20 is then accepted and
    // closes the dialog.
    dialog.cboCounter->setEditText(QStringLiteral("5"));
    dialog.cmdOk->click();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(Trigger.StopSource, 0);
    dialog.cboCounter->setEditText(QStringLiteral("20"));
    dialog.cmdOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Trigger.StopCount, 20);
}

// Only the time of day is kept: 3 days plus 10:20:30 comes back as 37230 / 86400 of a day, about
// 0.4309.
TEST(ucDTPickerTest, TimeOfDayOnly) {
    ucDTPicker picker;
    // A new picker starts at midnight, a value of 0.
    EXPECT_EQ(picker.ValueTime(), 0.0);
    EXPECT_EQ(picker.Picker()->displayFormat(), QStringLiteral("HH:mm:ss"));
    picker.SetValueTime(3.0 + (10 * 3600 + 20 * 60 + 30) / 86400.0);
    EXPECT_EQ(picker.Picker()->time(), QTime(10, 20, 30));
    EXPECT_DOUBLE_EQ(picker.ValueTime(), (10 * 3600 + 20 * 60 + 30) / 86400.0);
}
