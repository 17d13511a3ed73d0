// Quill with the board drivers on simulated boards, for review: the
// converter dialog listing them, and the main window recording four
// channels from a Kestrel, Falcon, Osprey and Harrier board in turn. Saved
// as PNG files in the build's "screenshots" folder (not compared). Runs on
// the real clock.
#include "BoardSimulation.h"
#include "ConvselDriver.h"
#include "DialogScript.h"
#include "EventWait.h"
#include "Document.h"
#include "ModalDialogs.h"
#include "QuillProcess.h"
#include "Record.h"
#include "TestSupport.h"
#include "cRegistry.h"
#include "dlgADC.h"
#include "mADC.h"
#include "mMain.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

QString ShotFolder() {
    const QString folder = QStringLiteral(QUILL_BUILD_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

void Shoot(QWidget* window, const char* name) {
    EXPECT_TRUE(window->grab().save(ShotFolder() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")))
        << name;
}

struct Shot {
    const char* name;
    const char* settings;
};

class BoardQuillScreenshot : public ::testing::TestWithParam<Shot> {
protected:
    // The next case starts with no converter and no manager, as a new
    // process would: a driver left loaded keeps the board it found.
    void TearDown() override { quilltest::ResetQuillProcess(); }
};

}  // namespace

TEST_P(BoardQuillScreenshot, QuillListsTheBoardsAndRecordsFromASimulatedBoard) {
    qputenv("TMPDIR", qgetenv("QUILL_TEST_TMP"));
    ASSERT_TRUE(boardsim::ConfigureBoards(GetParam().settings));
    const QString shot = QString(GetParam().name).toLower();
    const QString key = QStringLiteral("Software\\Tesk\\Quillmeter\\2.1");
    cRegistry reg;
    reg.CreateKey(HKEY_CURRENT_USER, key);
    reg.SetStringValue(HKEY_CURRENT_USER, key, QString(), QStringLiteral("Quillmeter Recorder"));
    reg.SetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("GCount"), 4);
    quilltest::ModalDeadline deadline;
    DialogScript script;
    QStringList listed;
    quilltest::OnNextModal<dlgADC>([&](dlgADC* dialog) {
        for (int i = 0; i < dialog->lstDevices->count(); ++i) listed << dialog->lstDevices->item(i)->text();
        const auto found = dialog->lstDevices->findItems(GetParam().name, Qt::MatchExactly);
        if (!found.isEmpty()) dialog->lstDevices->setCurrentItem(found.first());
        Shoot(dialog, qPrintable(shot + "-select-adc"));
        dialog->chkFuture->setChecked(false);
        dialog->cmdSelect->click();
    });
    StartOptions options;
    options.ProgramFolder = QStringLiteral(QUILL_BUILD_BIN_DIR);
    options.InstanceName = QStringLiteral("quill-board-") + QUuid::createUuid().toString(QUuid::Id128);
    options.CreateMainWindow = [] { return new Record; };
    auto* window = qobject_cast<Record*>(Main(options));
    ASSERT_NE(window, nullptr);
    for (const char* name : {"Kestrel", "Merlin", "Hobby", "Falcon", "Osprey", "Harrier"})
        EXPECT_TRUE(listed.contains(QLatin1String(name))) << name;
    ASSERT_EQ(ADCInfo.Name, QString(GetParam().name));
    window->resize(960, 680);
    QApplication::processEvents();
    ASSERT_GT(window->mnuRate.size(), 9u);
    window->mnuRate[9]->trigger();  // 1 kHz
    ASSERT_EQ(Document.Header.Rate, 1000.0f);

    // Two seconds of the signal, however long a busy machine takes for them.
    auto samples = [] { return Document.Blocks.empty() ? 0 : Document.Blocks[0].Samples; };
    QElapsedTimer clock;
    clock.start();
    window->cmdStart->click();
    ASSERT_TRUE(Recording) << (script.Dialogs().empty() ? std::string() : script.Dialogs().back().Text.toStdString());
    EXPECT_TRUE(quilltest::WaitUntil([&] { return samples() >= 2000; }, 60000)) << samples() << " samples";
    Shoot(window, qPrintable(shot + "-recording"));
    window->cmdStart->click();
    ASSERT_TRUE(quilltest::WaitUntil([] { return !Recording; }, 30000));
    const qint64 elapsed = clock.elapsed();
    ASSERT_EQ(Document.Header.BlockCount, 1);
    EXPECT_GE(Document.Blocks[0].Samples, 2000);
    // The board makes a frame a millisecond: never more than that (give or take a block).
    EXPECT_LE(Document.Blocks[0].Samples, elapsed + 200);
    EXPECT_EQ(Document.Blocks[0].Rate, 1000.0f);
    Shoot(window, qPrintable(shot + "-recorded"));
    delete window;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BoardQuillScreenshot,
    ::testing::Values(Shot{"Kestrel", "[Board0]\nType=Kestrel\nBase=0x300\nSignal=sine 2 1\n"},
                      Shot{"Falcon", "[Board0]\nType=Falcon\nBase=0x310\nSignal=sine 2 1\n"},
                      Shot{"Osprey", "[Board0]\nType=Osprey\nBase=0x200\nSignal=sine 2 1\n"},
                      Shot{"Harrier", "[Board0]\nType=Harrier\nBase=0x300\nSignal=sine 2 1\n"}),
    [](const ::testing::TestParamInfo<Shot>& info) { return std::string(info.param.name); });
