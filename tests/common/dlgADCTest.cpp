// The converter-selection dialog's core against a scripted host: listing,
// the stored choice, and every outcome of Select.
#include "DialogScript.h"
#include "dlgADC.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include <optional>

#include <gtest/gtest.h>

namespace {

// Stands in for the dialog's host: each query answers from a public field, and each call the
// dialog makes is counted or recorded. Tests set the fields before building the dialog and read
// the counters after Select, Analysis or a double-click.
class ScriptedHost : public dlgADCHost {
public:
    // False makes HasManager report no driver manager, which the dialog answers with a single
    // disabled notice entry.
    bool Manager = true;
    // "Z-14 Test" matches the hidden-name pattern, so with default options only three of these
    // four names are listed.
    QStringList Names{QStringLiteral("Usage"), QStringLiteral("Oscillator"), QStringLiteral("Z-14 Test"),
                      QStringLiteral("Sound")};
    QString Current;
    QString Stored;
    bool StoredDefaultFlag = false;
    // What creating a driver gives.
    bool Creates = true;
    // Handed back through the error argument when Creates is false; the dialog puts it on the
    // second line of its own message.
    QString ManagerError = QStringLiteral("Driver \"x\" not found!");
    // What CandidateDetected answers before any probe; CandidateTest overwrites it with TestFinds,
    // so Detected false with TestFinds true models a device that only the probe finds.
    bool Detected = true;
    bool TestFinds = false;
    // Left empty, the dialog falls back to its own "Device not detected!" text instead of the
    // driver's.
    QString DriverError;

    // Every name passed to CreateCandidate, in call order, so an empty list shows that Select
    // stopped before loading anything.
    QStringList Created;
    int Tests = 0;
    int Dropped = 0;
    int Freed = 0;
    int Taken = 0;
    bool TakenAsDefault = false;
    int Analyses = 0;
    // The pointer while the driver was created and while it was probed.
    std::optional<Qt::CursorShape> CreateCursor, TestCursor;

    bool HasManager() override { return Manager; }
    QStringList Devices() override { return Names; }
    QString CurrentName() override { return Current; }
    QString StoredName() override { return Stored; }
    bool StoredDefault() override { return StoredDefaultFlag; }
    // Records the pointer at the moment of creation so the hourglass test can check that the
    // override was already up.
    bool CreateCandidate(const QString& name, QString& error) override {
        Created << name;
        CreateCursor = Pointer();
        if (!Creates) error = ManagerError;
        return Creates;
    }
    bool CandidateDetected() override { return Detected; }
    // Overwriting Detected here means any CandidateDetected call after the probe reports the
    // probe's outcome.
    void CandidateTest() override {
        ++Tests;
        TestCursor = Pointer();
        Detected = TestFinds;
    }
    QString CandidateLastError() override { return DriverError; }
    void DropCandidate() override { ++Dropped; }
    void TakeCandidate(bool asDefault) override {
        ++Taken;
        TakenAsDefault = asDefault;
    }
    void FreeUnusedLibraries() override { ++Freed; }
    void Analysis() override { ++Analyses; }

    // The application's override pointer; none when no override is up.
    static std::optional<Qt::CursorShape> Pointer() {
        // overrideCursor gives null when no override cursor is set, which maps to nullopt.
        const QCursor* cursor = QGuiApplication::overrideCursor();
        if (!cursor) return std::nullopt;
        return cursor->shape();
    }
};

// Reads the list texts from top to bottom, so a comparison checks order as well as content.
QStringList Entries(const dlgADC& dialog) {
    QStringList names;
    for (int i = 0; i < dialog.lstDevices->count(); ++i) names << dialog.lstDevices->item(i)->text();
    return names;
}

// Only the title is set; every other field keeps its dlgADCOptions default, which the tests rely
// on: names hidden, no help file, and Select called directly on double-click.
dlgADCOptions QuillOptions() {
    dlgADCOptions options;
    options.ProgramTitle = QStringLiteral("Quillmeter");
    return options;
}

// An exact match keeps "Usage" from also matching longer entries. ASSERT_EQ in a void helper only
// returns from the helper on failure, so the calling test goes on.
void Choose(dlgADC& dialog, const QString& name) {
    const auto found = dialog.lstDevices->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    dialog.lstDevices->setCurrentItem(found.first());
}

}  // namespace

TEST(dlgADCTest, HiddenNamePattern) {
    struct Case {
        const char* name;
        bool listed;
    } cases[] = {
        {"Z-14", false},    {"Z-04 board", false}, {"Z-94", false},     {"Z-15", true},
        {"z-14", true},     {"Z-A4", true},        {"Z-4", true},       {"Z14", true},
        {"Oscillator", true}, {"", true},
    };
    // Streaming the name labels which case failed.
    for (const Case& c : cases) EXPECT_EQ(dlgADC::IsListedName(QString::fromUtf8(c.name)), c.listed) << c.name;
}

TEST(dlgADCTest, NoManagerListsOnlyTheNotice) {
    ScriptedHost host;
    host.Manager = false;
    // Set only to show that the checkbox stays unchecked when there is no manager, whatever is
    // stored.
    host.StoredDefaultFlag = true;
    dlgADC dialog(host, QuillOptions());
    EXPECT_EQ(Entries(dialog), QStringList{QStringLiteral("No driver found!")});
    EXPECT_FALSE(dialog.lstDevices->isEnabled());
    EXPECT_FALSE(dialog.cmdSelect->isEnabled());
    EXPECT_FALSE(dialog.chkFuture->isEnabled());
    EXPECT_FALSE(dialog.chkFuture->isChecked());
    // Analysis and Exit stay usable, so the user can still act or leave without a driver.
    EXPECT_TRUE(dialog.cmdAnalysis->isEnabled());
    EXPECT_TRUE(dialog.cmdExit->isEnabled());
    // QuillOptions sets no HelpFile, so the help button is hidden.
    EXPECT_TRUE(dialog.cmdHelp->isHidden());
}

TEST(dlgADCTest, HelpButtonOnlyWithAHelpFile) {
    ScriptedHost host;
    dlgADCOptions options = QuillOptions();
    options.HelpFile = QStringLiteral("/opt/quill/quill.chm");
    dlgADC with(host, options);
    EXPECT_FALSE(with.cmdHelp->isHidden());
    EXPECT_TRUE(with.cmdHelp->isEnabled());
    dlgADC without(host, QuillOptions());
    EXPECT_TRUE(without.cmdHelp->isHidden());
    // The hidden button is also disabled, so it cannot be triggered some other way.
    EXPECT_FALSE(without.cmdHelp->isEnabled());
}

TEST(dlgADCTest, ListsNamesAndSelectsTheStoredOne) {
    ScriptedHost host;
    {
        dlgADC dialog(host, QuillOptions());
        EXPECT_EQ(Entries(dialog), (QStringList{"Usage", "Oscillator", "Sound"}));
        // With no stored name, row 0 is selected.
        EXPECT_EQ(dialog.lstDevices->currentRow(), 0);  // nothing stored: the first
    }
    host.Stored = QStringLiteral("Sound");
    host.StoredDefaultFlag = true;
    {
        dlgADC dialog(host, QuillOptions());
        EXPECT_EQ(dialog.lstDevices->currentItem()->text(), QStringLiteral("Sound"));
        EXPECT_TRUE(dialog.chkFuture->isChecked());
    }
    // A stored name that is not listed selects nothing; the box keeps the flag.
    host.Stored = QStringLiteral("Z-14 Test");
    {
        // "Z-14 Test" is hidden, so the stored name matches no entry and nothing is selected.
        dlgADC dialog(host, QuillOptions());
        EXPECT_TRUE(dialog.lstDevices->selectedItems().isEmpty());
        EXPECT_TRUE(dialog.chkFuture->isChecked());
    }
    // The companion programs' variant lists every name.
    dlgADCOptions all = QuillOptions();
    // With HideNames false, all four names are listed, "Z-14 Test" among them.
    all.HideNames = false;
    dlgADC dialog(host, all);
    EXPECT_EQ(Entries(dialog), host.Names);
}

TEST(dlgADCTest, SelectWithNothingSelectedDoesNothing) {
    ScriptedHost host;
    // A stored name that is not listed leaves nothing selected, so Select and double-click both
    // find no choice.
    host.Stored = QStringLiteral("Absent");
    DialogScript script;
    dlgADC dialog(host, QuillOptions());
    dialog.cmdSelect_Click();
    dialog.lstDevices_DblClick();
    EXPECT_TRUE(script.Dialogs().empty());
    EXPECT_TRUE(host.Created.isEmpty());
    // The dialog was never accepted, so its result stays Rejected.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(dlgADCTest, SelectingTheCurrentConverterOnlySaysSo) {
    ScriptedHost host;
    // The chosen name equals the converter already in use, which short-circuits Select before
    // creating anything.
    host.Current = QStringLiteral("Oscillator");
    DialogScript script;
    dlgADC dialog(host, QuillOptions());
    Choose(dialog, QStringLiteral("Oscillator"));
    dialog.cmdSelect_Click();
    ASSERT_EQ(script.Dialogs().size(), 1u);
    // The text ends in CR LF.
    EXPECT_EQ(script.Dialogs()[0].Text, QStringLiteral("Driver \"Oscillator\" already selected!\r\n"));
    EXPECT_EQ(script.Dialogs()[0].Style, MB_OK | MB_ICONINFORMATION);
    // This message uses ProgramTitle; the manager failure uses "Convsel" and an undetected device
    // uses "<name> driver".
    EXPECT_EQ(script.Dialogs()[0].Title, QStringLiteral("Quillmeter"));
    EXPECT_TRUE(host.Created.isEmpty());
    EXPECT_EQ(host.Taken, 0);
}

TEST(dlgADCTest, ManagerFailureKeepsTheDialogOpen) {
    ScriptedHost host;
    host.Creates = false;
    DialogScript script;
    dlgADC dialog(host, QuillOptions());
    Choose(dialog, QStringLiteral("Sound"));
    dialog.cmdSelect_Click();
    ASSERT_EQ(script.Dialogs().size(), 1u);
    // The message joins the dialog's own line, CR LF, and the manager's error text.
    EXPECT_EQ(script.Dialogs()[0].Text, QStringLiteral("Unable load driver \"Sound\"!\r\nDriver \"x\" not found!"));
    EXPECT_EQ(script.Dialogs()[0].Style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(script.Dialogs()[0].Title, QStringLiteral("Convsel"));
    EXPECT_EQ(host.Taken, 0);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Two cases: the driver's own error text is shown as it stands, and an empty one falls back to the
// default text.
TEST(dlgADCTest, UndetectedDeviceIsProbedThenDropped) {
    struct Case {
        QString driverError;
        QString shown;
    } cases[] = {{QStringLiteral("Port 300h does not answer"), QStringLiteral("Port 300h does not answer")},
                 {QString(), QStringLiteral("Device not detected!")}};
    for (const Case& c : cases) {
        ScriptedHost host;
        host.Detected = false;
        host.TestFinds = false;
        host.DriverError = c.driverError;
        DialogScript script;
        dlgADC dialog(host, QuillOptions());
        Choose(dialog, QStringLiteral("Usage"));
        dialog.cmdSelect_Click();
        // CandidateDetected reported false, so the probe ran exactly once.
        EXPECT_EQ(host.Tests, 1);
        ASSERT_EQ(script.Dialogs().size(), 1u);
        EXPECT_EQ(script.Dialogs()[0].Text, c.shown);
        EXPECT_EQ(script.Dialogs()[0].Title, QStringLiteral("Usage driver"));
        EXPECT_EQ(script.Dialogs()[0].Style, MB_OK | MB_ICONEXCLAMATION);
        // After the failed probe, the candidate is dropped and unused libraries are freed once.
        EXPECT_EQ(host.Dropped, 1);
        EXPECT_EQ(host.Freed, 1);
        EXPECT_EQ(host.Taken, 0);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

TEST(dlgADCTest, DeviceFoundByTheProbeIsTaken) {
    ScriptedHost host;
    host.Detected = false;
    host.TestFinds = true;
    DialogScript script;
    dlgADC dialog(host, QuillOptions());
    Choose(dialog, QStringLiteral("Oscillator"));
    // Unchecking the box makes TakeCandidate receive false for asDefault.
    dialog.chkFuture->setChecked(false);
    dialog.cmdSelect_Click();
    EXPECT_TRUE(script.Dialogs().empty());
    EXPECT_EQ(host.Created, QStringList{QStringLiteral("Oscillator")});
    EXPECT_EQ(host.Taken, 1);
    EXPECT_FALSE(host.TakenAsDefault);
    // Unused libraries are freed once on success too.
    EXPECT_EQ(host.Freed, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(dlgADCTest, TheHourglassIsUpOnlyWhileTheDriverIsLoadedAndProbed) {
    // The hourglass while the driver is loaded and probed, and none left
    // behind once Select has ended, whether the device was found or not.
    for (const bool found : {false, true}) {
        ScriptedHost host;
        host.Detected = false;
        host.TestFinds = found;
        DialogScript script;
        dlgADC dialog(host, QuillOptions());
        Choose(dialog, QStringLiteral("Usage"));
        dialog.cmdSelect_Click();
        EXPECT_EQ(host.CreateCursor, Qt::WaitCursor) << found;
        EXPECT_EQ(host.TestCursor, Qt::WaitCursor) << found;
        // No override cursor is left once Select returns, on either outcome.
        EXPECT_EQ(ScriptedHost::Pointer(), std::nullopt) << found;
        // A found device raises no message box; a missing one raises exactly one.
        EXPECT_EQ(script.Dialogs().size(), found ? 0u : 1u);
    }
}

TEST(dlgADCTest, DoubleClickSelects) {
    // Quill calls Select at once.
    ScriptedHost host;
    dlgADC dialog(host, QuillOptions());
    Choose(dialog, QStringLiteral("Sound"));
    // The checked box reaches TakeCandidate as asDefault true.
    dialog.chkFuture->setChecked(true);
    dialog.lstDevices_DblClick();
    EXPECT_EQ(host.Taken, 1);
    EXPECT_TRUE(host.TakenAsDefault);

    // The reduced variants press the button, which acts once events run.
    ScriptedHost pressed;
    dlgADCOptions options = QuillOptions();
    // With PressOnDoubleClick, a double-click presses the Select button instead of calling Select.
    options.PressOnDoubleClick = true;
    dlgADC reduced(pressed, options);
    Choose(reduced, QStringLiteral("Usage"));
    reduced.lstDevices_DblClick();
    // The press is queued, so nothing has been taken yet.
    EXPECT_EQ(pressed.Taken, 0);
    // Running the event loop delivers the queued click, and Select then takes the driver.
    QApplication::processEvents();
    EXPECT_EQ(pressed.Taken, 1);
}

TEST(dlgADCTest, AnalysisClosesTheDialog) {
    ScriptedHost host;
    dlgADC dialog(host, QuillOptions());
    dialog.cmdAnalysis_Click();
    EXPECT_EQ(host.Analyses, 1);
    EXPECT_EQ(host.Freed, 1);
    EXPECT_EQ(host.Taken, 0);
    // Analysis frees unused libraries, takes no driver and still accepts the dialog.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
