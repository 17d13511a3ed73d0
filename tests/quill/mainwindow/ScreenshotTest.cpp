// Pictures of Quill's start for review: the splash with the selection
// dialog over it, and the main window with the generator chosen. Saved as
// PNG files in the build's "screenshots" folder (not compared).
#include "DialogScript.h"
#include "EventWait.h"
#include "FreshProcess.h"
#include "ModalDialogs.h"
#include "Screenshots.h"
#include "Record.h"
#include "TestSupport.h"
#include "dlgADC.h"
#include "frmSplash.h"
#include "mADC.h"
#include "mMain.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QWindow>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QUuid>

#include <gtest/gtest.h>

using screenshots::Save;


TEST(ScreenshotTest, SelectionDialogThenMainWindow) {
    // The handler below picks "Oscillator", so the test is skipped rather than failed when the
    // manager or that plug-in is not in the build folder.
    const QStringList missing = quilltest::MissingFiles(QStringLiteral(QUILL_BUILD_BIN_DIR), {"convsel.so", "Drivers/oscill.adc"});
    if (!missing.isEmpty()) GTEST_SKIP() << "not built: " << missing.join(QStringLiteral(", ")).toStdString();
    quilltest::FreshProcess process;
    quilltest::ModalDeadline deadline;
    DialogScript script;
    QStringList listed;
    // Runs when the selection dialog appears during the start. It copies the list entries for the
    // checks after Main and saves the visible splash and the dialog. It then selects Oscillator
    // with chkFuture unticked, so the choice is not stored as the default. Finally it clicks
    // Select to let the start go on.
    WhenShown<dlgADC>([&listed](dlgADC* dialog) {
        for (int i = 0; i < dialog->lstDevices->count(); ++i) listed << dialog->lstDevices->item(i)->text();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<frmSplash*>(top); splash && splash->isVisible()) Save(splash, QStringLiteral("splash"));
        Save(dialog, QStringLiteral("select-adc"));
        // If Oscillator is not listed, the dialog's own current item stays and Select is still
        // clicked.
        const auto found = dialog->lstDevices->findItems(QStringLiteral("Oscillator"), Qt::MatchExactly);
        if (!found.isEmpty()) dialog->lstDevices->setCurrentItem(found.first());
        dialog->chkFuture->setChecked(false);
        dialog->cmdSelect->click();
    });
    StartOptions options;
    options.ProgramFolder = QStringLiteral(QUILL_BUILD_BIN_DIR);
    // A new UUID per run keeps this start from meeting another instance of the same name; with a
    // shared name Main returns nullptr (see SecondStartBringsTheFirstForwardAndEnds).
    options.InstanceName = QStringLiteral("quill-shots-") + QUuid::createUuid().toString(QUuid::Id128);
    options.CreateMainWindow = [] { return new Record; };
    // The splash must be up before Main, so the dialog handler can find it among the top-level
    // widgets.
    frmSplash::ShowAtStart(options);
    QWidget* window = Main(options);
    ASSERT_NE(window, nullptr);
    for (const char* name : {"Usage", "Oscillator", "Sound", "Cursor-XY"})
        EXPECT_TRUE(listed.contains(QLatin1String(name))) << name;
    auto* record = qobject_cast<Record*>(window);
    ASSERT_NE(record, nullptr);
    // Two entries show how the captions line up after the numbers.
    record->lstBlocks->addItem(QStringLiteral("1.\tWarm-up"));
    record->lstBlocks->addItem(QStringLiteral("10.\t12:04:31"));
    window->resize(900, 600);
    // Lets the new size and the added entries lay out and paint before the grab.
    QApplication::processEvents();
    Save(window, QStringLiteral("main-window"));
    delete window;
    // Clears the driver that the start selected once the window is gone.
    SetDriver(nullptr);
}
