// "Select ADC..." in the running main window with the real plug-ins: what
// the converter selection reports and how the window follows it.
#include "CreateSelector.h"
#include "DialogScript.h"
#include "Document.h"
#include "ModalDialogs.h"
#include "ProgramSettings.h"
#include "EventWait.h"
#include "FreshProcess.h"
#include "Record.h"
#include "TestSupport.h"
#include "cRegistry.h"
#include "dlgADC.h"
#include "mADC.h"
#include "mMain.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Each test runs against a main window that Main opened with the real plug-ins. Because the stored
// name and default mark match, the start loads Oscillator without the dialog; the fixture asserts
// this before any test body runs.
class SelectADCTest : public ::testing::Test {
protected:
    // Quill started with the generator stored as the default converter.
    void SetUp() override {
        // Without the manager and these plug-ins the start would wait at the
        // selection dialog.
        const QStringList missing = quilltest::MissingFiles(
            QStringLiteral(QUILL_BUILD_BIN_DIR), {"convsel.so", "Drivers/oscill.adc", "Drivers/usage.adc"});
        if (!missing.isEmpty()) GTEST_SKIP() << "not built: " << missing.join(QStringLiteral(", ")).toStdString();
        // The key and its values have the same layout that StartupTest stores; DefaultADC 1 marks
        // the stored name as the converter to load at once.
        const QString key = QStringLiteral("Software\\Tesk\\Quillmeter\\2.1");
        cRegistry reg;
        reg.CreateKey(HKEY_CURRENT_USER, key);
        reg.SetStringValue(HKEY_CURRENT_USER, key, QString(), QStringLiteral("Quillmeter Recorder"));
        reg.SetStringValue(HKEY_CURRENT_USER, key, QStringLiteral("ADCName"), QStringLiteral("Oscillator"));
        reg.SetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("DefaultADC"), 1);
        StartOptions options;
        options.ProgramFolder = QStringLiteral(QUILL_BUILD_BIN_DIR);
        // A new UUID per run keeps Main from finding an earlier instance and returning nullptr.
        options.InstanceName = QStringLiteral("quill-select-") + QUuid::createUuid().toString(QUuid::Id128);
        options.CreateMainWindow = [] { return new Record; };
        Window = qobject_cast<Record*>(Main(options));
        ASSERT_NE(Window, nullptr);
        ASSERT_EQ(ADCInfo.Name, QStringLiteral("Oscillator"));
        // Setting -1 marks the channel settings, so a test can tell whether a selection reset them
        // (0) or left them (-1).
        for (ChannelRec& record : Document.Channels) record.Gain = -1;
    }
    void TearDown() override {
        delete Window;
        SetDriver(nullptr);
    }

    // A failed ASSERT here returns only from Pick, not from the dialog handler that calls it.
    static void Pick(dlgADC* dialog, const QString& name) {
        const auto found = dialog->lstDevices->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        dialog->lstDevices->setCurrentItem(found.first());
        dialog->cmdSelect->click();
    }

    quilltest::FreshProcess process;  // first made, last undone
    Record* Window = nullptr;
    DialogScript script;
    quilltest::ModalDeadline deadline;
};

}  // namespace

// SelectADC is called directly. The dialog opens with the current converter already selected; Exit
// makes the call return false and leaves the driver and the gains as they were.
TEST_F(SelectADCTest, ClosingWithoutChoiceChangesNothing) {
    QString selected;
    WhenShown<dlgADC>([&selected](dlgADC* dialog) {
        selected = dialog->lstDevices->currentItem()->text();
        dialog->cmdExit->click();
    });
    EXPECT_FALSE(SelectADC());
    EXPECT_EQ(selected, QStringLiteral("Oscillator"));
    EXPECT_EQ(DriverADCName(), QStringLiteral("Oscillator"));
    EXPECT_FLOAT_EQ(Document.Channels[0].Gain, -1);
}

// Choosing the converter already loaded only yields the message, which the script records; the
// handler then clicks Exit to close the dialog.
TEST_F(SelectADCTest, TheCurrentConverterIsAlreadySelected) {
    WhenShown<dlgADC>([](dlgADC* dialog) {
        Pick(dialog, QStringLiteral("Oscillator"));
        dialog->cmdExit->click();
    });
    Window->mnuADCSel->trigger();
    ASSERT_EQ(script.Dialogs().size(), 1u);
    EXPECT_EQ(script.Dialogs()[0].Text, QStringLiteral("Driver \"Oscillator\" already selected!\r\n"));
    EXPECT_FLOAT_EQ(Document.Channels[0].Gain, -1);  // the channel settings stay
}

// chkFuture is unticked, so the new choice is stored with DefaultADC 0.
TEST_F(SelectADCTest, AnotherConverterRebuildsTheMenus) {
    WhenShown<dlgADC>([](dlgADC* dialog) {
        dialog->chkFuture->setChecked(false);
        Pick(dialog, QStringLiteral("Usage"));
    });
    Window->mnuADCSel->trigger();
    EXPECT_EQ(DriverADCName(), QStringLiteral("Usage"));
    EXPECT_EQ(ADCInfo.Name, QStringLiteral("Usage"));
    EXPECT_EQ(Document.Header.ADCName, QStringLiteral("Usage"));
    EXPECT_EQ(Window->mnuADCSetup->text(), QStringLiteral("\"Usage\" Setup..."));
    EXPECT_EQ(Window->mnuCh[1]->text(), QStringLiteral("Ch1: ") + ADCInfo.Channels[0].Name);
    // The gains are reset to 0 for the new converter's channels, at most the first 16.
    for (int i = 0; i < ADCInfo.ChannelCount && i < 16; ++i) EXPECT_FLOAT_EQ(Document.Channels[i].Gain, 0) << i;
    EXPECT_EQ(ProgramSettings.ADCName, QStringLiteral("Usage"));
    EXPECT_EQ(ProgramSettings.DefaultADC, 0);
}

// Analysis drops the driver, so choosing Oscillator afterwards counts as a new selection and shows
// no already-selected message.
TEST_F(SelectADCTest, AnalysisThenTheSameConverterAgain) {
    WhenShown<dlgADC>([](dlgADC* dialog) { dialog->cmdAnalysis->click(); });
    Window->mnuADCSel->trigger();
    EXPECT_TRUE(AnalysisMode);
    EXPECT_EQ(Driver, nullptr);
    EXPECT_TRUE(ADCInfo.Name.isEmpty());
    EXPECT_EQ(Window->lblRate->text(), QStringLiteral("No ADC"));
    EXPECT_FALSE(Window->cmdStart->isEnabled());

    // The converter of before can be chosen again without the message.
    WhenShown<dlgADC>([](dlgADC* dialog) { Pick(dialog, QStringLiteral("Oscillator")); });
    Window->mnuADCSel->trigger();
    EXPECT_TRUE(script.Dialogs().empty());
    EXPECT_FALSE(AnalysisMode);
    EXPECT_EQ(DriverADCName(), QStringLiteral("Oscillator"));
    EXPECT_TRUE(Window->cmdStart->isEnabled());
    // The caption comes from the generator's maximum rate of 10000 Hz.
    EXPECT_EQ(Window->mnuRateMax->text(), QStringLiteral("Max - 10 kHz"));
    EXPECT_TRUE(Window->lblRate->text().startsWith(QStringLiteral("Rate: ")));
}
