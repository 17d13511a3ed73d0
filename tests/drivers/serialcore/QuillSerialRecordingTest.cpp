// Quill records from each simulated serial instrument (over a
// pseudo-terminal; the converter module on a simulated port's control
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
#include "Record.h"
#include "SerialDriverHarness.h"
#include "TextLineSimulator.h"
#include "cRegistry.h"
#include "mADC.h"
#include "mMain.h"

#include <QAction>
#include <QDir>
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

// The converter module on the control lines of an in-process port (a pty
// has none), on COM3.
struct ModuleBench {
    ModuleBench() {
        for (int p = 1; p <= 8; ++p) SetComPortDevice(p, "/dev/absent-serial-port");
        RegisterSimulatedPort("sim:wren", port);
        SetComPortDevice(3, "sim:wren");
    }
    ~ModuleBench() { RegisterSimulatedPort("sim:wren", nullptr); }
    ConverterModuleSimulator module;
    std::shared_ptr<SimulatedPort> port = std::make_shared<SimulatedPort>(true);
    I2cSlaveSimulator slave{port, module};
};

class QuillSerialRecording : public ::testing::TestWithParam<Instrument> {};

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

    window->cmdStart->click();
    ASSERT_TRUE(Recording) << Texts(script);
    quilltest::RunFor(2500);
    window->grab().save(ShotFolder() + "/" + GetParam().shot + "-running.png");
    window->cmdStart->click();
    ASSERT_TRUE(quilltest::WaitUntil([] { return !Recording; }, 3000));
    QApplication::processEvents();
    window->grab().save(ShotFolder() + "/" + GetParam().shot + "-stopped.png");
    ASSERT_EQ(Document.Header.BlockCount, 1);
    EXPECT_GE(Document.Blocks[0].Samples, 10);
    EXPECT_TRUE(script.Dialogs().empty()) << Texts(script);
    delete window;
    SetDriver(nullptr);
    // The next case starts the program again, with a converter manager of its own.
    if (Selector) Selector->Release();
    Selector = nullptr;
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
                      Instrument{"Plover", 2, [] { return OnPty(std::make_unique<ChemiluminometerSimulator>()); },
                                 "plover-recording"},
                      Instrument{"WrenEVM", 1, [] { return std::shared_ptr<void>(std::make_shared<ModuleBench>()); },
                                 "wren-recording"}),
    [](const auto& info) { return std::string(info.param.driver); });

}  // namespace
