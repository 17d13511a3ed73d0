// Quill's start-up run as a program would run it, with the real converter
// manager and driver plug-ins of the build (or none), the selection dialog
// answered by the test.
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
#include "frmSplash.h"
#include "mADC.h"
#include "mMain.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// The same key that SelectADCTest writes.
const QString kKey = QStringLiteral("Software\\Tesk\\Quillmeter\\2.1");

class StartupTest : public ::testing::Test {
protected:
    // Settings of an earlier run of this version.
    static void StoreSettings(const QString& adcName, qint32 defaultADC) {
        cRegistry reg;
        reg.CreateKey(HKEY_CURRENT_USER, kKey);
        reg.SetStringValue(HKEY_CURRENT_USER, kKey, QString(), QStringLiteral("Quillmeter Recorder"));
        reg.SetStringValue(HKEY_CURRENT_USER, kKey, QStringLiteral("ADCName"), adcName);
        reg.SetDWORDValue(HKEY_CURRENT_USER, kKey, QStringLiteral("DefaultADC"), defaultADC);
        reg.SetDWORDValue(HKEY_CURRENT_USER, kKey, QStringLiteral("GCount"), 7);
    }

    // The whole key as text, so a test can show that a start changed no stored value at all.
    static QString StoredSettings() { return cRegistry().Export(HKEY_CURRENT_USER, kKey, true); }

    // Each call makes a new instance name; tests that must reuse one (the second-start test) keep
    // the returned options. The splash is shown before Main, as at a real start.
    static StartOptions Options(const QString& folder) {
        StartOptions options;
        options.ProgramFolder = folder;
        options.InstanceName = QStringLiteral("quill-test-") + QUuid::createUuid().toString(QUuid::Id128);
        options.CreateMainWindow = [] { return new Record; };
        frmSplash::ShowAtStart(options);
        return options;
    }

    // A program folder without a manager, this test's own.
    QString EmptyFolder() const { return empty.path(); }

    // Falls back to the build's bin folder when quilltest::BinDir gives an empty string.
    static QString BinDir() {
        const QString dir = quilltest::BinDir();
        return dir.isEmpty() ? QStringLiteral(QUILL_BUILD_BIN_DIR) : dir;
    }

    static bool HasPlugins(std::initializer_list<const char*> files) {
        return quilltest::MissingFiles(BinDir(), files).isEmpty();
    }

    static QStringList Entries(dlgADC* dialog) {
        QStringList names;
        for (int i = 0; i < dialog->lstDevices->count(); ++i) names << dialog->lstDevices->item(i)->text();
        return names;
    }

    // asDefault sets chkFuture, which decides whether the choice is stored with DefaultADC 1 or 0.
    static void Pick(dlgADC* dialog, const QString& name, bool asDefault) {
        const auto found = dialog->lstDevices->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        dialog->lstDevices->setCurrentItem(found.first());
        dialog->chkFuture->setChecked(asDefault);
        dialog->cmdSelect->click();
    }

    // Window is nullptr when Main ended without a window.
    void TearDown() override {
        delete Window;
        SetDriver(nullptr);
    }

    quilltest::FreshProcess process;  // first made, last undone
    QTemporaryDir empty{quilltest::TempRoot() + QStringLiteral("/nomanager-XXXXXX")};
    QWidget* Window = nullptr;
    DialogScript script;
    quilltest::ModalDeadline deadline;
};

}  // namespace

// Without a manager the dialog lists a single notice entry and disables the list and Select. Exit
// then ends the start: Main returns nullptr, the stored settings are unchanged and no message box
// is shown.
TEST_F(StartupTest, WithoutManagerTheDialogSaysNoDriverFound) {
    StoreSettings(QStringLiteral("Oscillator"), 0);
    const QString before = StoredSettings();
    QStringList listed;
    bool listEnabled = true;
    QString status;
    WhenShown<dlgADC>([&](dlgADC* dialog) {
        listed = Entries(dialog);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<frmSplash*>(top)) status = splash->lblStatus->text();
        // True if either control is enabled, so the later EXPECT_FALSE proves both are disabled.
        listEnabled = dialog->lstDevices->isEnabled() || dialog->cmdSelect->isEnabled();
        dialog->cmdExit->click();
    });
    Window = Main(Options(EmptyFolder()));
    EXPECT_EQ(Window, nullptr);
    EXPECT_EQ(listed, QStringList{QStringLiteral("No driver found!")});
    EXPECT_FALSE(listEnabled);
    EXPECT_EQ(status, QStringLiteral("Select Analog-Digital Converter..."));
    EXPECT_EQ(StoredSettings(), before);
    EXPECT_TRUE(script.Dialogs().empty());
}

TEST_F(StartupTest, AnalysisOpensTheMainWindowWithoutDriver) {
    WhenShown<dlgADC>([](dlgADC* dialog) { dialog->cmdAnalysis->click(); });
    Window = Main(Options(EmptyFolder()));
    auto* window = qobject_cast<Record*>(Window);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Driver, nullptr);
    EXPECT_TRUE(AnalysisMode);
    EXPECT_EQ(window->lblRate->text(), QStringLiteral("No ADC"));
    EXPECT_FALSE(window->cmdStart->isEnabled());
    EXPECT_FALSE(window->mnuADCSel->isEnabled());  // no manager to choose from
}

TEST_F(StartupTest, ChosenOscillatorShapesTheMenus) {
    if (!HasPlugins({"convsel.so", "Drivers/oscill.adc"})) GTEST_SKIP() << "convsel.so or oscill.adc not built";
    StoreSettings(QString(), 0);
    QStringList listed;
    WhenShown<dlgADC>([&](dlgADC* dialog) {
        listed = Entries(dialog);
        Pick(dialog, QStringLiteral("Oscillator"), true);
    });
    Window = Main(Options(BinDir()));
    auto* window = qobject_cast<Record*>(Window);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(listed.contains(QStringLiteral("Oscillator")));
    EXPECT_EQ(DriverADCName(), QStringLiteral("Oscillator"));
    EXPECT_FALSE(AnalysisMode);

    // Channel items named after the generator's channels.
    ASSERT_GT(ADCInfo.ChannelCount, 0);
    // Items 1..16 name the converter's channels in order and fall back to bare numbers beyond
    // them. With four channels, Ch1..Ch4 carry names and Ch5..Ch16 do not.
    for (int i = 1; i <= 16; ++i) {
        const QString expected = i <= ADCInfo.ChannelCount
                                     ? QStringLiteral("Ch%1: ").arg(i) + ADCInfo.Channels[i - 1].Name
                                     : QStringLiteral("Ch%1").arg(i);
        EXPECT_EQ(window->mnuCh[i]->text(), expected);
    }
    // Rate items below its maximum of 10 kHz.
    EXPECT_FLOAT_EQ(ADCInfo.RateMax, 10000);
    QStringList rates;
    for (QAction* item : window->mnuRate) rates << item->text();
    // The steps follow 1-2-5 and stop below the 10 kHz maximum, so 5 k is the last one and 10 kHz
    // appears only in the Max item.
    EXPECT_EQ(rates, (QStringList{"1 Hz", "2", "5", "10", "20", "50", "100", "200", "500", "1 k", "2 k", "5 k"}));
    EXPECT_EQ(window->mnuRateMax->text(), QStringLiteral("Max - 10 kHz"));
    EXPECT_EQ(window->mnuADCSetup->text(), QStringLiteral("\"Oscillator\" Setup..."));
    EXPECT_TRUE(window->cmdStart->isEnabled());

    // The choice is stored at once.
    QString name;
    qint32 asDefault = 0;
    cRegistry reg;
    reg.GetStringValue(HKEY_CURRENT_USER, kKey, QStringLiteral("ADCName"), name);
    reg.GetDWORDValue(HKEY_CURRENT_USER, kKey, QStringLiteral("DefaultADC"), asDefault);
    EXPECT_EQ(name, QStringLiteral("Oscillator"));
    EXPECT_EQ(asDefault, 1);
}

// Name plus default mark load the converter without the dialog, and GraphCount 7 comes from the
// stored GCount.
TEST_F(StartupTest, StoredDefaultDriverOpensWithoutTheDialog) {
    if (!HasPlugins({"convsel.so", "Drivers/oscill.adc"})) GTEST_SKIP() << "convsel.so or oscill.adc not built";
    StoreSettings(QStringLiteral("Oscillator"), 1);
    Window = Main(Options(BinDir()));
    auto* window = qobject_cast<Record*>(Window);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(DriverADCName(), QStringLiteral("Oscillator"));
    EXPECT_EQ(ADCInfo.Name, QStringLiteral("Oscillator"));
    EXPECT_EQ(window->mnuRateMax->text(), QStringLiteral("Max - 10 kHz"));
    EXPECT_TRUE(script.Dialogs().empty());
    EXPECT_EQ(Document.Header.GraphCount, 7);
}

// Closing the dialog by its close box ends the start like Exit: no window, no driver, stored
// settings unchanged. The stored name is preselected, and the box stays unticked because the
// default mark was 0.
TEST_F(StartupTest, StoredNameWithoutDefaultMarkIsSelectedInTheDialog) {
    if (!HasPlugins({"convsel.so", "Drivers/oscill.adc", "Drivers/usage.adc"})) GTEST_SKIP() << "plug-ins not built";
    StoreSettings(QStringLiteral("Oscillator"), 0);
    const QString before = StoredSettings();
    QString selected = QStringLiteral("<none>");
    bool ticked = true;
    WhenShown<dlgADC>([&](dlgADC* dialog) {
        if (QListWidgetItem* item = dialog->lstDevices->currentItem()) selected = item->text();
        ticked = dialog->chkFuture->isChecked();
        dialog->close();  // the window's close box
    });
    Window = Main(Options(BinDir()));
    EXPECT_EQ(Window, nullptr);
    EXPECT_EQ(selected, QStringLiteral("Oscillator"));
    EXPECT_FALSE(ticked);
    // Ending without a choice leaves the stored settings as they were.
    EXPECT_EQ(StoredSettings(), before);
    EXPECT_EQ(Driver, nullptr);
}

// The stored default cannot be loaded. The start reports it in a message box, clears the name and
// the default mark, and shows the dialog without "Gone" selected; Analysis then opens the window.
TEST_F(StartupTest, StoredDefaultThatCannotBeLoadedIsReportedThenChosenAgain) {
    if (!HasPlugins({"convsel.so", "Drivers/usage.adc"})) GTEST_SKIP() << "convsel.so or usage.adc not built";
    StoreSettings(QStringLiteral("Gone"), 1);
    QString selected = QStringLiteral("<none>");
    WhenShown<dlgADC>([&](dlgADC* dialog) {
        if (QListWidgetItem* item = dialog->lstDevices->currentItem()) selected = item->text();
        dialog->cmdAnalysis->click();
    });
    Window = Main(Options(BinDir()));
    ASSERT_NE(Window, nullptr);
    ASSERT_EQ(script.Dialogs().size(), 1u);
    EXPECT_TRUE(script.Dialogs()[0].Text.startsWith(QStringLiteral("Unable load driver \"Gone\"!\r\n")))
        << script.Dialogs()[0].Text.toStdString();
    EXPECT_EQ(script.Dialogs()[0].Title, QStringLiteral("ADC driver!"));
    EXPECT_EQ(script.Dialogs()[0].Style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_NE(selected, QStringLiteral("Gone"));  // the stored choice is forgotten
    EXPECT_TRUE(ProgramSettings.ADCName.isEmpty());
    EXPECT_EQ(ProgramSettings.DefaultADC, 0);
}

// The stored default loads but reports no device. The test only goes on when the dialog appears;
// otherwise the machine detected a capture device, and the test is skipped after checking that the
// window opened.
TEST_F(StartupTest, StoredDefaultNotDetectedIsReportedThenChosenAgain) {
    if (!HasPlugins({"convsel.so", "Drivers/sound.adc"})) GTEST_SKIP() << "convsel.so or sound.adc not built";
    StoreSettings(QStringLiteral("Sound"), 1);
    bool dialogShown = false;
    WhenShown<dlgADC>([&](dlgADC* dialog) {
        dialogShown = true;
        dialog->cmdAnalysis->click();
    });
    Window = Main(Options(BinDir()));
    if (!dialogShown) {
        // A machine with a capture device detects it and opens without the dialog.
        ASSERT_NE(Window, nullptr);
        GTEST_SKIP() << "a sound capture device is present";
    }
    ASSERT_EQ(script.Dialogs().size(), 1u);
    EXPECT_TRUE(script.Dialogs()[0].Text.startsWith(QStringLiteral("Device not detected!\r\n")));
    EXPECT_EQ(script.Dialogs()[0].Title, QStringLiteral("Sound driver"));
    EXPECT_EQ(script.Dialogs()[0].Style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(ProgramSettings.ADCName.isEmpty());
}

// A second Main with the same instance name returns nullptr without a message box. The first
// window is then restored from minimized, which the loop waits for up to 10 s by running events.
TEST_F(StartupTest, SecondStartBringsTheFirstForwardAndEnds) {
    WhenShown<dlgADC>([](dlgADC* dialog) { dialog->cmdAnalysis->click(); });
    const StartOptions options = Options(EmptyFolder());
    Window = Main(options);
    ASSERT_NE(Window, nullptr);
    Window->showMinimized();
    QApplication::processEvents();

    EXPECT_EQ(Main(options), nullptr);
    EXPECT_TRUE(script.Dialogs().empty());
    QElapsedTimer clock;
    clock.start();
    while (Window->isMinimized() && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(Window->isMinimized());
}

// CheckComponents returns a notice instead of showing it; given a path that does not exist, the
// notice is false and carries the reinstall text, the app title and the style.
TEST_F(StartupTest, ComponentCheckNeedsTheWidgetsLibrary) {
    AppTitle = QStringLiteral("Quillmeter");
    EXPECT_TRUE(QFile::exists(WidgetsLibraryFile()));
    EXPECT_TRUE(CheckComponents());
    const StartNotice missing = CheckComponents(QStringLiteral("/nonexistent/libQt6Widgets.so.6"));
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.Text, QStringLiteral("Please, reinstal program!"));
    EXPECT_EQ(missing.Caption, QStringLiteral("Quillmeter"));
    EXPECT_EQ(missing.Style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(script.Dialogs().empty());  // the start-up shows it
}

// InitHelpFile sets HelpFile only when quill21.chm exists in the given folder; otherwise it stays
// empty.
TEST_F(StartupTest, HelpFileIsFoundBesideTheProgram) {
    const QString folder = EmptyFolder();
    InitHelpFile(folder);
    EXPECT_TRUE(HelpFile.isEmpty());
    QFile help(folder + QStringLiteral("/quill21.chm"));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    InitHelpFile(folder);
    EXPECT_EQ(HelpFile, folder + QStringLiteral("/quill21.chm"));
}

// The settings are written when the window closes, not at the start. Because the manager was
// missing, the stored converter was dropped, so ADCName is written empty with DefaultADC 0. GCount
// 7 is written back unchanged and Path becomes the program folder.
TEST_F(StartupTest, ClosingTheMainWindowSavesTheSettings) {
    StoreSettings(QStringLiteral("Oscillator"), 1);
    WhenShown<dlgADC>([](dlgADC* dialog) { dialog->cmdAnalysis->click(); });
    const QString folder = EmptyFolder();
    Window = Main(Options(folder));  // without a manager the stored converter is forgotten
    ASSERT_NE(Window, nullptr);
    cRegistry reg;
    QString name;
    reg.GetStringValue(HKEY_CURRENT_USER, kKey, QStringLiteral("ADCName"), name);
    EXPECT_EQ(name, QStringLiteral("Oscillator"));  // not yet

    EXPECT_TRUE(Window->close());
    qint32 asDefault = -1;
    qint32 graphs = 0;
    QString path;
    reg.GetStringValue(HKEY_CURRENT_USER, kKey, QStringLiteral("ADCName"), name);
    reg.GetDWORDValue(HKEY_CURRENT_USER, kKey, QStringLiteral("DefaultADC"), asDefault);
    reg.GetDWORDValue(HKEY_CURRENT_USER, kKey, QStringLiteral("GCount"), graphs);
    reg.GetStringValue(HKEY_CURRENT_USER, kKey, QStringLiteral("Path"), path);
    EXPECT_EQ(name, QString());
    EXPECT_EQ(asDefault, 0);
    EXPECT_EQ(graphs, 7);
    EXPECT_EQ(path, folder);
}
