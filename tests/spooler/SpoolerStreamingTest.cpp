// Spooler streaming from real plug-ins: the signal generator chosen in the
// selection dialog records eight channels at 10 kHz into a file that a
// field-by-field reading and Quill's import both take back to the
// generator's codes; a sixteen-channel converter at its highest rate loses
// no frame. Each run records a set number of frames (SPOOLER_STREAM_SECONDS
// of them at the rate, e.g. 600 for a ten-minute soak) and checks the file
// against what the driver made, not how fast a busy machine made it; the
// speed is SpoolerSustainedBench's. A picture of the window recording is
// saved for review in the build's "screenshots" folder.
#include "../quill/mainwindow/ModalDialogs.h"
#include "DialogScript.h"
#include "DocImport.h"
#include "Document.h"
#include "DriverHarness.h"
#include "EventWait.h"
#include "GDIutils.h"
#include "RecordingLayout.h"
#include "TestFiles.h"
#include "TestSupport.h"
#include "dlgADC.h"
#include "frmMain.h"
#include "mFile.h"
#include "mMain.h"
#include "mOscillator.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>

#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace {

using namespace spooler;

int StreamSeconds(int byDefault) {
    const char* text = std::getenv("SPOOLER_STREAM_SECONDS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : byDefault;
}

QString ShotFolder() {
    const QString folder = QStringLiteral(QUILL_BUILD_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

class SpoolerStreamingTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString bin = QStringLiteral(QUILL_BUILD_BIN_DIR);
        const QStringList missing = quilltest::MissingFiles(bin, {"convsel.so", "Drivers/oscill.adc"});
        if (!missing.isEmpty()) GTEST_SKIP() << "not built: " << missing.join(", ").toStdString();
        spooler::Recording = false;
        Folder = quilltest::CaseFolder();
        Window = StartSpooler(bin);
        ASSERT_NE(Window, nullptr);
        Window->FileDialog.SetInitDir(Folder);
    }
    void TearDown() override {
        delete Window;
        SetDriver(nullptr);
    }

    // Records until the writer has been handed at least `frames` frames and
    // returns the milliseconds from just before the start to just after the
    // stop. The deadline only guards a hang: ten times the frames' own time.
    qint64 RecordFrames(std::int64_t frames, float rate, const char* shot = nullptr) {
        // The longest gap between polls and the most frames one poll took.
        QElapsedTimer gap;
        qint64 longestGap = 0;
        std::int32_t mostFrames = 0;
        const auto watch = QObject::connect(&Window->tmrGet, &QTimer::timeout, [&] {
            if (gap.isValid()) longestGap = std::max(longestGap, gap.elapsed());
            gap.start();
            mostFrames = std::max(mostFrames, RecordingFile().LastFrames);
        });
        QElapsedTimer clock;
        clock.start();
        Window->tbFile_ButtonClick(3);
        EXPECT_TRUE(spooler::Recording);
        if (shot) {
            quilltest::RunFor(2500);
            EXPECT_TRUE(Window->grab().save(ShotFolder() + "/" + shot + ".png"));
        }
        const int deadlineMs = int(10 * 1000 * frames / std::int64_t(rate)) + 10000;
        EXPECT_TRUE(quilltest::WaitUntil(
            [&] { return !spooler::Recording || RecordingFile().TotalFrames >= frames; }, deadlineMs))
            << RecordingFile().TotalFrames << " of " << frames << " frames after " << clock.elapsed() << " ms";
        EXPECT_TRUE(spooler::Recording) << "the recording stopped by itself";
        // The frames that reach the driver after the last poll belong to the
        // file too: the stop comes with some of them waiting.
        Window->tmrGet.stop();
        EXPECT_TRUE(quilltest::WaitUntil([] { return WaitingFrames() > 0; }, 10000));
        Window->tbFile_ButtonClick(3);
        EXPECT_FALSE(spooler::Recording);
        QObject::disconnect(watch);
        std::cout << "longest gap between polls " << longestGap << " ms, most frames in a poll " << mostFrames
                  << " of " << RecordingFile().BufferFrames << std::endl;
        return clock.elapsed();
    }

    static std::int32_t WaitingFrames() {
        std::int32_t waiting = -1;
        if (spooler::Driver) spooler::Driver->get_InputCount(&waiting);
        return waiting;
    }

    // After the stop the driver holds no frame the file lacks.
    static void ExpectRingDrained() {
        ASSERT_NE(spooler::Driver, nullptr);
        EXPECT_EQ(WaitingFrames(), 0) << "frames left in the driver after the stop";
    }

    QString Folder;
    frmMain* Window = nullptr;
    DialogScript script;
    quilltest::ModalDeadline deadline{60000};
};

TEST_F(SpoolerStreamingTest, EightGeneratorChannelsAtTenKilohertzComeBackAsRecorded) {
    constexpr float kRate = 10000;
    constexpr int kBits = 12;
    // The program's name is its application name, not a display name of its
    // own that the platform would append to every window title a second time
    // ("Select ADC — Spooler"); message boxes still carry it.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), AppTitle);
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
    QCoreApplication::setApplicationName(AppTitle);
    // The converter is chosen in the reduced selection dialog.
    WhenShown<dlgADC>([](dlgADC* dialog) {
        EXPECT_FALSE(dialog->cmdAnalysis->isVisible());
        EXPECT_FALSE(dialog->cmdHelp->isVisible());
        const auto found = dialog->lstDevices->findItems("Oscillator", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        dialog->lstDevices->setCurrentItem(found.first());
        dialog->cmdSelect->click();
    });
    Window->tbADC_ButtonClick(1);
    ASSERT_EQ(ADCProperties.ADCName, "Oscillator");
    ASSERT_EQ(ADCProperties.ChannelsCount, 8);
    EXPECT_EQ(Window->cboRate->itemText(Window->cboRate->count() - 1), "10000");

    Window->cmdChSel[0]->click();
    Window->cboRate->setEditText("10000");
    script.AnswerFile(Folder + "/osc.bin");
    Window->tbFile_ButtonClick(1);
    const std::int64_t wanted = std::int64_t(StreamSeconds(10)) * std::int64_t(kRate);
    const qint64 elapsed = RecordFrames(wanted, kRate, "spooler-recording");
    ExpectRingDrained();
    EXPECT_TRUE(script.Dialogs().size() == 1u) << "only the file dialog was shown";

    // The file, field by field.
    const QByteArray bytes = quilltest::ReadAll(Folder + "/osc.bin");
    const layout::Recording r = layout::Read(bytes);
    ASSERT_TRUE(r.Valid) << r.Problem.toStdString();
    EXPECT_EQ(r.Major, 2);
    EXPECT_EQ(r.Minor, 1);
    EXPECT_GE(r.Time[0], 2020);
    EXPECT_EQ(r.Rate, kRate);
    EXPECT_EQ(r.Format, 0);
    ASSERT_EQ(r.Channels.size(), 8u);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(r.Channels[c].Channel, c);
        EXPECT_EQ(r.Channels[c].Title, ADCProperties.ChannelName[c].toLatin1().leftJustified(32, '\0').left(32));
        EXPECT_GT(r.Channels[c].Scale, 0.0f);
    }
    EXPECT_EQ(r.ByteCount, std::uint32_t(bytes.size() - r.DataOffset));
    const std::int64_t frames = std::int64_t(r.Samples.size() / 8);
    EXPECT_EQ(frames, RecordingFile().TotalFrames);
    // Every frame the generator made between start and stop, from its first
    // on (the codes below), and none it was not yet due to make.
    EXPECT_GE(frames, wanted);
    EXPECT_LE(frames, elapsed * std::int64_t(kRate) / 1000 + 1);
    for (int c = 0; c < 7; ++c) {
        const ChParam p = DefaultChParam(c, kBits);
        for (std::int64_t k = 0; k < frames; ++k) {
            ASSERT_EQ(r.Samples[std::size_t(k * 8 + c)], WaveCode(p, FramePosition(p, kRate, k)))
                << "channel " << c << " frame " << k;
        }
    }
    // The last channel is noise: within full scale.
    for (std::int64_t k = 0; k < frames; ++k) ASSERT_LE(std::abs(r.Samples[std::size_t(k * 8 + 7)]), 2047) << k;

    // Quill's import reads the same codes.
    InitScaleSteps();
    InitDocumentDefaults();
    LoadDocument = DocumentRec{};
    QString path = Folder + "/osc.bin";
    ASSERT_TRUE(ImportBinaryFile(path));
    ASSERT_EQ(LoadDocument.Blocks.size(), 1u);
    const BlockRec& block = LoadDocument.Blocks[0];
    ASSERT_EQ(block.Samples, frames);
    EXPECT_EQ(block.Rate, kRate);
    for (std::int64_t k = 0; k < frames; ++k) {
        const PageRec& page = block.Pages[std::size_t(k / 16384)];
        const int slot = int(k % 16384) + 1;
        for (int c = 0; c < 8; ++c) ASSERT_EQ(page.Data(c, slot), r.Samples[std::size_t(k * 8 + c)]) << k;
    }
}

TEST_F(SpoolerStreamingTest, SixteenChannelsAtTheHighestRateLoseNoFrame) {
    harness::Driver sixteen(QStringLiteral(SIXTEEN_DRIVER_PATH));
    ASSERT_TRUE(sixteen.adc);
    sixteen.adc->AddRef();
    SetDriver(sixteen.adc);
    ReadADCProperties();
    Window->UpdateADC();
    ASSERT_EQ(ADCProperties.ChannelsCount, 16);
    Window->cmdChSel[0]->click();
    const float rate = ADCProperties.RateMax;
    Window->cboRate->setEditText(QString::number(rate));
    script.AnswerFile(Folder + "/sixteen.bin");
    Window->tbFile_ButtonClick(1);
    const std::int64_t wanted = std::int64_t(StreamSeconds(5)) * std::int64_t(rate);
    const qint64 elapsed = RecordFrames(wanted, rate);
    ExpectRingDrained();
    const std::int64_t handed = RecordingFile().TotalFrames;
    SetDriver(nullptr);
    sixteen.Reset();

    const layout::Recording r = layout::Read(quilltest::ReadAll(Folder + "/sixteen.bin"));
    ASSERT_TRUE(r.Valid) << r.Problem.toStdString();
    ASSERT_EQ(r.Channels.size(), 16u);
    const std::int64_t frames = std::int64_t(r.Samples.size() / 16);
    // Every frame taken from the driver is in the file, in order from its
    // first (the codes below), and none it was not yet due to make.
    EXPECT_EQ(frames, handed);
    EXPECT_GE(frames, wanted);
    EXPECT_LE(frames, elapsed * std::int64_t(rate) / 1000 + 1);
    for (std::size_t i = 0; i < r.Samples.size(); ++i) ASSERT_EQ(r.Samples[i], std::int16_t(i & 0x7FFF)) << i;
}

}  // namespace
