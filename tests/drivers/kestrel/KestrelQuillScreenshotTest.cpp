// Quill with the DSP-board builds on a simulated board, for review: the
// converter dialog listing Kestrel, Merlin and Hobby, and the main window
// recording four channels from the Kestrel board. Saved as PNG files in the
// build's "screenshots" folder (not compared). Runs on the real clock.
#include "BoardSimulation.h"
#include "DialogScript.h"
#include "EventWait.h"
#include "Document.h"
#include "ModalDialogs.h"
#include "Record.h"
#include "TestSupport.h"
#include "cRegistry.h"
#include "dlgADC.h"
#include "mADC.h"
#include "mMain.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Returns the absolute path of the screenshots folder beside the build's bin directory, creating
// it first; mkpath also succeeds when the folder already exists, so each shot can call this.
QString ShotFolder() {
    const QString folder = QStringLiteral(QUILL_BUILD_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

// Renders the widget as it now looks and saves it as name.png; EXPECT rather than ASSERT reports a
// failed save under its name while the test goes on.
void Shoot(QWidget* window, const char* name) {
    EXPECT_TRUE(window->grab().save(ShotFolder() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")))
        << name;
}

}  // namespace

TEST(KestrelQuillScreenshot, QuillListsTheBoardsAndRecordsFromASimulatedKestrel) {
    qputenv("TMPDIR", qgetenv("QUILL_TEST_TMP"));
    // One simulated Kestrel board at base 0x300, configured before Main starts so that it already
    // exists when the program looks for boards.
    ASSERT_TRUE(boardsim::ConfigureBoards("[Board0]\nType=Kestrel\nBase=0x300\nSignal=sine 2 1\n"));
    // The program's settings key is written before Main, with its default value and GCount set to
    // 4.
    const QString key = QStringLiteral("Software\\Tesk\\Quillmeter\\2.1");
    cRegistry reg;
    reg.CreateKey(HKEY_CURRENT_USER, key);
    reg.SetStringValue(HKEY_CURRENT_USER, key, QString(), QStringLiteral("Quillmeter Recorder"));
    reg.SetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("GCount"), 4);
    quilltest::ModalDeadline deadline;
    DialogScript script;
    QStringList listed;
    // Registered before Main, this answers the converter dialog that Main shows modally. It keeps
    // every listed name, picks Kestrel when present, shoots the dialog, clears chkFuture and
    // presses Select. Without a Kestrel entry nothing is picked, and the ADCInfo.Name check below
    // fails.
    quilltest::OnNextModal<dlgADC>([&](dlgADC* dialog) {
        for (int i = 0; i < dialog->lstDevices->count(); ++i) listed << dialog->lstDevices->item(i)->text();
        const auto found = dialog->lstDevices->findItems(QStringLiteral("Kestrel"), Qt::MatchExactly);
        if (!found.isEmpty()) dialog->lstDevices->setCurrentItem(found.first());
        Shoot(dialog, "kestrel-select-adc");
        dialog->chkFuture->setChecked(false);
        dialog->cmdSelect->click();
    });
    StartOptions options;
    options.ProgramFolder = QStringLiteral(QUILL_BUILD_BIN_DIR);
    // A fresh UUID gives the instance a different name on every run.
    options.InstanceName = QStringLiteral("quill-kestrel-") + QUuid::createUuid().toString(QUuid::Id128);
    options.CreateMainWindow = [] { return new Record; };
    // qobject_cast gives null when Main returns no Record, and the next assert catches that.
    auto* window = qobject_cast<Record*>(Main(options));
    ASSERT_NE(window, nullptr);
    // listed is filled inside the modal handler, so it can only be checked after Main has
    // returned.
    for (const char* name : {"Kestrel", "Merlin", "Hobby"}) EXPECT_TRUE(listed.contains(QLatin1String(name))) << name;
    ASSERT_EQ(ADCInfo.Name, QStringLiteral("Kestrel"));
    window->resize(960, 680);
    QApplication::processEvents();
    // The rate menu must hold at least ten entries before index 9 can be triggered.
    ASSERT_GT(window->mnuRate.size(), 9u);
    window->mnuRate[9]->trigger();  // 1 kHz
    ASSERT_EQ(Document.Header.Rate, 1000.0f);

    window->cmdStart->click();
    // On failure this prints the text of the last dialog the script caught, or nothing if it
    // caught none.
    ASSERT_TRUE(Recording) << (script.Dialogs().empty() ? std::string() : script.Dialogs().back().Text.toStdString());
    // On the real clock, 2500 ms at 1000 Hz should give about 2500 samples, which the block check
    // below accepts within 600.
    quilltest::RunFor(2500);
    Shoot(window, "kestrel-recording");
    // A second click on cmdStart stops the recording; WaitUntil gives the stop up to 5000 ms.
    window->cmdStart->click();
    ASSERT_TRUE(quilltest::WaitUntil([] { return !Recording; }, 5000));
    ASSERT_EQ(Document.Header.BlockCount, 1);
    EXPECT_NEAR(Document.Blocks[0].Samples, 2500, 600);
    EXPECT_EQ(Document.Blocks[0].Rate, 1000.0f);
    Shoot(window, "kestrel-recorded");
    delete window;
    // The driver is cleared only after the window that used it has been deleted.
    SetDriver(nullptr);
}
