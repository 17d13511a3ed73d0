// Quill records from each simulated serial instrument (over a
// pseudo-terminal, or in process where the driver's probe gives the
// instrument a window; the converter module on a simulated port's control
// lines), through the converter manager and the real plug-in, as a user
// would with the instrument plugged in. Pictures of the recording
// window are saved in the build's "screenshots" folder for review.
#include "DialogScript.h"
#include "Document.h"
#include "EventWait.h"
#include "ModalDialogs.h"
#include "ChemiluminometerSimulator.h"
#include "ConverterModuleSimulator.h"
#include "CreateSelector.h"
#include "SimulatedLine.h"
#include "PhotonHeadSimulator.h"
#include "QuillProcess.h"
#include "Record.h"
#include "SerialDriverHarness.h"
#include "TextLineSimulator.h"
#include "cRegistry.h"
#include "mADC.h"
#include "mMain.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QUuid>

#include <cmath>

namespace {

std::string Texts(const DialogScript& script) {
    std::string all;
    for (const auto& shown : script.Dialogs()) all += shown.Title.toStdString() + ": " + shown.Text.toStdString() + " | ";
    return all;
}

QString ShotFolder() {
    const QString folder = QStringLiteral(QUILL_BUILD_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

struct Instrument {
    const char* driver;
    int graphs;
    // Puts the instrument on a port; what it returns keeps it there.
    std::function<std::shared_ptr<void>()> plugIn;
    const char* shot;
};

std::shared_ptr<void> OnPty(std::unique_ptr<InstrumentSimulator> simulator) {
    return serialtest::InstrumentOnCom1(std::move(simulator));
}

class QuillSerialRecording : public ::testing::TestWithParam<Instrument> {
protected:
    // Each case starts the program as a new process would, and leaves no
    // converter or manager to the next, which starts it again.
    void SetUp() override { quilltest::ResetQuillProcess(); }
    void TearDown() override { quilltest::ResetQuillProcess(); }
};

TEST_P(QuillSerialRecording, RecordsFromTheSimulatedInstrument) {
    const QString bin = QStringLiteral(QUILL_BUILD_BIN_DIR);
    const auto instrument = GetParam().plugIn();
    const QString key = QStringLiteral("Software\\Tesk\\Quillmeter\\2.1");
    cRegistry reg;
    reg.CreateKey(HKEY_CURRENT_USER, key);
    reg.SetStringValue(HKEY_CURRENT_USER, key, QString(), QStringLiteral("Quillmeter Recorder"));
    reg.SetStringValue(HKEY_CURRENT_USER, key, QStringLiteral("ADCName"), GetParam().driver);
    reg.SetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("DefaultADC"), 1);
    reg.SetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("GCount"), GetParam().graphs);
    DialogScript script;
    quilltest::ModalDeadline deadline;
    StartOptions options;
    options.ProgramFolder = bin;
    options.InstanceName = QStringLiteral("quill-serial-") + QUuid::createUuid().toString(QUuid::Id128);
    options.CreateMainWindow = [] { return new Record; };
    auto* window = qobject_cast<Record*>(Main(options));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(ADCInfo.Name, QString(GetParam().driver));
    window->resize(960, 680);
    QApplication::processEvents();
    // The highest rate, except the converter module's usual 8 frames a second.
    if (QString(GetParam().driver) != "WrenEVM") window->mnuRateMax->trigger();

    // Two and a half seconds for the picture, and however long a busy machine
    // takes for twenty samples.
    auto samples = [] { return Document.Blocks.empty() ? 0 : Document.Blocks[0].Samples; };
    QElapsedTimer clock;
    window->cmdStart->click();
    clock.start();
    ASSERT_TRUE(Recording) << Texts(script);
    EXPECT_TRUE(quilltest::WaitUntil([&] { return samples() >= 20 && clock.elapsed() >= 2500; }, 60000))
        << samples() << " samples";
    window->grab().save(ShotFolder() + "/" + GetParam().shot + "-running.png");
    window->cmdStart->click();
    ASSERT_TRUE(quilltest::WaitUntil([] { return !Recording; }, 30000));
    QApplication::processEvents();
    window->grab().save(ShotFolder() + "/" + GetParam().shot + "-stopped.png");
    ASSERT_EQ(Document.Header.BlockCount, 1);
    EXPECT_GE(Document.Blocks[0].Samples, 20);
    EXPECT_TRUE(script.Dialogs().empty()) << Texts(script);
    delete window;
}

INSTANTIATE_TEST_SUITE_P(
    Instruments, QuillSerialRecording,
    ::testing::Values(Instrument{"Heron", 1, [] { return OnPty(std::make_unique<PhotonHeadSimulator>()); },
                                 "heron-recording"},
                      Instrument{"Egret", 2,
                                 [] {
                                     auto meter = std::make_unique<TextLineSimulator>();
                                     meter->SetTimeLapse(50, 1);
                                     return OnPty(std::move(meter));
                                 },
                                 "egret-recording"},
                      Instrument{"Plover", 2,
                                 [] {
                                     // Its probe gives the instrument a window to answer in: in process.
                                     return std::shared_ptr<void>(serialtest::LiveInstrumentOnCom1(
                                         std::make_unique<ChemiluminometerSimulator>()));
                                 },
                                 "plover-recording"},
                      Instrument{"WrenEVM", 1, [] { return std::shared_ptr<void>(std::make_shared<serialtest::ModuleOnCom3>()); },
                                 "wren-recording"}),
    [](const auto& info) { return std::string(info.param.driver); });

}  // namespace
