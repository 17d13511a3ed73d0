// Spooler's window with a scripted converter: the converter part, channel
// editing, the refusals of a start, numbered files, the driver's last frames,
// a failed start, a full disk, and closing while recording.
#include "FileCallFailure.h"
#include "FileSizeLimit.h"
#include "../quill/mainwindow/ScriptedADC.h"
#include "DialogScript.h"
#include "Formats.h"
#include "RecordingLayout.h"
#include "SmallDisk.h"
#include "TestFiles.h"
#include "TestSupport.h"
#include "frmMain.h"
#include "mFile.h"
#include "mFormat.h"
#include "mMain.h"
#include "ucProgressBar.h"
#include "ucToolBar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QThread>

#include <QSettings>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <optional>

namespace {

using namespace spooler;

class SpoolerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitRecordingFile();
        BuildRateTable();
        Recording = false;
        RecordingFile().OutputFile.clear();
        RecordingFile().OutputPath.clear();
        // Each case its own empty folder: no case finds the files of another.
        Folder = quilltest::CaseFolder();
    }
    void TearDown() override {
        Window.reset();
        SetDriver(nullptr);
        Limit.reset();
        // Else the mount keeps the case's folder from being removed.
        Disk.reset();
    }

    // A converter that outlives the window.
    ScriptedADC& Make(int channels) { return *Drivers.emplace_back(std::make_unique<ScriptedADC>(channels)); }
    // The window with adc as the chosen converter (as the selection dialog leaves it).
    void Open(ScriptedADC& adc) {
        adc.AddRef();
        SetDriver(&adc);
        ReadADCProperties();
        Window = std::make_unique<frmMain>();
        Window->UpdateADC();
    }
    void ChooseFile(const QString& name) {
        script.AnswerFile(Folder + "/" + name);
        Window->tbFile_ButtonClick(1);
    }
    QStringList Messages() const {
        QStringList texts;
        for (const auto& shown : script.Dialogs())
            if (!shown.IsFileDialog) texts << shown.Text;
        return texts;
    }
    QString Row(int i) const { return Window->lstChannels->item(i)->text(); }
    void Check(int i, bool on) { Window->lstChannels->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
    // One recording: the first poll, more polls through the timer, then stop.
    void Record(ScriptedADC& adc, const std::vector<std::int16_t>& channels, int polls, int frames) {
        for (int p = 0; p < polls; ++p) {
            adc.Polls.push_back(ScriptedADC::Generated(channels, frames, [p, frames](int r, int k) {
                return (p * frames + k - 1) * 16 + r;
            }));
        }
        Window->tbFile_ButtonClick(3);
        ASSERT_TRUE(Recording);
        for (int p = 1; p < polls; ++p) Window->tmrGet_Timer();
        Window->tbFile_ButtonClick(3);
        ASSERT_FALSE(Recording);
    }

    QString Folder;
    DialogScript script;
    std::vector<std::unique_ptr<ScriptedADC>> Drivers;
    std::unique_ptr<frmMain> Window;
    std::unique_ptr<FileSizeLimit> Limit;
    std::optional<SmallDisk> Disk;
};

TEST_F(SpoolerWindowTest, TheConverterPartFollowsTheDriver) {
    ScriptedADC& adc = Make(3);
    adc.RateMaxValue = 250000;
    adc.ChannelRanges = {1, 0, 2};
    Open(adc);
    EXPECT_EQ(Window->frADC->title(), "ADC - Scripted");
    ASSERT_EQ(Window->cboRate->count(), 18);
    EXPECT_EQ(Window->cboRate->itemText(0), "1");
    EXPECT_EQ(Window->cboRate->itemText(16), "200000");
    EXPECT_EQ(Window->cboRate->itemText(17), "250000");
    EXPECT_EQ(Window->cboRate->currentText(), "10");
    ASSERT_EQ(Window->lstChannels->count(), 3);
    EXPECT_EQ(Row(2), "3\t\tIn3");
    EXPECT_EQ(Window->lstChannels->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(Window->lstChannels->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(Window->cboRange->currentIndex(), 1);
    EXPECT_EQ(Window->txtChTitle->text(), "In1");
    EXPECT_EQ(Window->lblFChannels->text(), "Channels: 1");
    EXPECT_EQ(Window->windowTitle(), "Spooler v2.1");
    // No file yet: the start button waits for one.
    Window->tbFile->SetButtonIndex(3);
    EXPECT_FALSE(Window->tbFile->ButtonEnabled());

    ScriptedADC& slow = Make(1);
    slow.RateMaxValue = 5;
    slow.AddRef();
    SetDriver(&slow);
    ReadADCProperties();
    Window->UpdateADC();
    QStringList rates;
    for (int i = 0; i < Window->cboRate->count(); ++i) rates << Window->cboRate->itemText(i);
    EXPECT_EQ(rates, (QStringList{"1", "2", "5"}));

    SetDriver(nullptr);
    ReadADCProperties();
    Window->UpdateADC();
    EXPECT_EQ(Window->frADC->title(), "ADC");
    EXPECT_FALSE(Window->lstChannels->isEnabled());
    EXPECT_EQ(Window->lstChannels->count(), 0);
}

TEST_F(SpoolerWindowTest, ChannelEditsStayInTheWindowUntilTheSettingsReReadThem) {
    ScriptedADC& adc = Make(4);
    adc.RangeCount = 3;
    Open(adc);
    Window->lstChannels->setCurrentRow(2);
    EXPECT_EQ(Window->txtChTitle->text(), "In3");
    Window->cboRange->setCurrentIndex(2);
    Window->txtChTitle->selectAll();
    QTest::keyClicks(Window->txtChTitle, "Pressure");
    EXPECT_EQ(ADCProperties.ChannelRange[2], 2);
    EXPECT_EQ(ADCProperties.ChannelName[2], "Pressure");
    EXPECT_EQ(Row(2).section('\t', 2), "Pressure");
    EXPECT_EQ(adc.ChannelRanges[2], 0);  // the driver hears of it at the start

    Window->cmdChSel[0]->click();
    EXPECT_EQ(Window->lblFChannels->text(), "Channels: 4");
    EXPECT_EQ(Window->lstChannels->currentRow(), 2);
    Window->cmdChSel[1]->click();
    EXPECT_EQ(Window->lblFChannels->text(), "Channels: 0");
    Check(1, true);
    EXPECT_EQ(Window->lblFChannels->text(), "Channels: 1");

    // The driver's settings change its channels: titles come back from it,
    // rows follow its count and keep their marks.
    adc.ChannelNames = {"A", "B", "C"};
    adc.ChannelRanges = {0, 0, 0};
    Window->tbADC_ButtonClick(3);
    ASSERT_EQ(Window->lstChannels->count(), 3);
    EXPECT_EQ(Row(2).section('\t', 2), "C");
    EXPECT_EQ(Window->lstChannels->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(Window->lstChannels->currentRow(), 2);
}

TEST_F(SpoolerWindowTest, StartsAreRefusedBeforeAnyFileIsMade) {
    ScriptedADC& adc = Make(20);
    adc.RateMaxValue = 1000;
    Open(adc);
    ChooseFile("run.bin");
    struct Case {
        const char* rate;
        std::vector<int> rows;
        bool busy;
        const char* message;
    };
    const Case cases[] = {
        {"10", {0}, true, "Unable start recording!\r\n\"Scripted\" busy!"},
        {"ten", {0}, false, "Please set numeric value of sampling rate!"},
        {"0", {0}, false, "Please set numeric value of sampling rate!"},
        {"1000.5", {0}, false, "Sampling rate is to fast!"},
        {"100", {}, false, "Please set select one or more channels!"},
        {"100", {3, 16}, false, "Only channels 1 to 16 can be recorded into a file!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Window->cmdChSel[1]->click();
        for (int row : c.rows) Check(row, true);
        Window->cboRate->setEditText(QString::fromLatin1(c.rate));
        adc.BusyValue = c.busy;
        const auto before = script.Dialogs().size();
        Window->tbFile_ButtonClick(3);
        EXPECT_FALSE(Recording);
        ASSERT_EQ(script.Dialogs().size(), before + 1);
        EXPECT_EQ(script.Dialogs().back().Text, QString::fromLatin1(c.message));
        EXPECT_FALSE(QFile::exists(Folder + "/run.bin"));
    }
    EXPECT_EQ(adc.Starts, 0);
    // A rate equal to the highest is accepted.
    Window->cmdChSel[1]->click();
    Check(0, true);
    Window->cboRate->setEditText("1000");
    adc.BusyValue = false;
    adc.Polls.push_back(ScriptedADC::Frames({0}, {}));
    Window->tbFile_ButtonClick(3);
    EXPECT_TRUE(Recording);
    Window->tbFile_ButtonClick(3);
}

TEST_F(SpoolerWindowTest, RecordingsGoToANumberedSeriesThatSkipsOlderFiles) {
    ScriptedADC& adc = Make(4);
    adc.RateValue = 100;
    Open(adc);
    Check(2, true);
    ChooseFile("run.bin");
    EXPECT_EQ(Window->frFile->title(), "File: " + Folder + "/run.bin");
    EXPECT_EQ(Window->lblNewFile->text(), "New File: run.bin");
    for (int i = 0; i < 3; ++i) Record(adc, {0, 2}, 2, 5);
    for (const char* name : {"run.bin", "run01.bin", "run02.bin"}) {
        const layout::Recording r = layout::Read(quilltest::ReadAll(Folder + "/" + name));
        ASSERT_TRUE(r.Valid) << name << ": " << r.Problem.toStdString();
        EXPECT_EQ(r.Samples.size(), 20u);
        EXPECT_EQ(r.ByteCount, 40u);
    }
    EXPECT_EQ(Window->lblNewFile->text(), "New File: run03.bin");
    EXPECT_EQ(Window->frFile->title(), "File: " + Folder + "/run02.bin");

    // A data-only name: data01.dat from an earlier run is kept, the series
    // steps over it.
    quilltest::WriteAll(Folder + "/data01.dat", "keep");
    ChooseFile("data.txt");
    EXPECT_EQ(RecordingFile().OutputFile, Folder + "/data.dat");
    Record(adc, {0, 2}, 1, 10);
    EXPECT_EQ(Window->lblNewFile->text(), "New File: data02.dat");
    Record(adc, {0, 2}, 1, 3);
    EXPECT_EQ(quilltest::ReadAll(Folder + "/data.dat").size(), 40);
    EXPECT_EQ(quilltest::ReadAll(Folder + "/data01.dat"), "keep");
    EXPECT_EQ(quilltest::ReadAll(Folder + "/data02.dat").size(), 12);
    EXPECT_EQ(Window->lblNewFile->text(), "New File: data03.dat");
    // Choosing again restarts at the unnumbered name, once the dialog's
    // question about replacing it is answered.
    script.AnswerMsgBox(IDYES);
    ChooseFile("data.dat");
    EXPECT_EQ(Window->lblNewFile->text(), "New File: data.dat");
}

TEST_F(SpoolerWindowTest, TheDriversLastFramesAreWrittenAtTheStop) {
    ScriptedADC& adc = Make(2);
    Open(adc);
    Check(1, true);
    ChooseFile("last.bin");
    adc.Polls.push_back(ScriptedADC::Generated({0, 1}, 3, [](int r, int k) { return k * 10 + r; }));
    adc.AfterStop.push_back(ScriptedADC::Generated({0, 1}, 2, [](int r, int k) { return (k + 3) * 10 + r; }));
    // Start and stop with the mouse on the file toolbar's third button.
    Window->show();
    const auto& start = Window->tbFile->Button(2);
    const QPoint centre((start.Left + start.Right) / 2, (start.Top + start.Bottom) / 2);
    QTest::mouseClick(Window->tbFile, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(Recording);
    QTest::mouseClick(Window->tbFile, Qt::LeftButton, {}, centre);
    ASSERT_FALSE(Recording);
    const layout::Recording r = layout::Read(quilltest::ReadAll(Folder + "/last.bin"));
    ASSERT_TRUE(r.Valid) << r.Problem.toStdString();
    EXPECT_EQ(r.Samples, (std::vector<std::int16_t>{10, 11, 20, 21, 30, 31, 40, 41, 50, 51}));
    EXPECT_EQ(r.ByteCount, 20u);
    EXPECT_EQ(RecordingFile().TotalFrames, 5);
    EXPECT_EQ(Window->lblCount->text(), "Count: 5");
    // Channel records in the driver's row order, titles and scales from the window.
    ASSERT_EQ(r.Channels.size(), 2u);
    EXPECT_EQ(r.Channels[1].Channel, 1);
    EXPECT_EQ(r.Channels[1].Title, QByteArray("In2").leftJustified(32, '\0'));
    EXPECT_EQ(r.Channels[1].Scale, 1.0f / 200.0f);
    EXPECT_EQ(r.Rate, 10.0f);
}

TEST_F(SpoolerWindowTest, AFailedStartKeepsOnlyTheHeader) {
    ScriptedADC& adc = Make(2);
    adc.StartResult = false;
    adc.Error = "Device refused";
    Open(adc);
    ChooseFile("fail.bin");
    Window->tbFile_ButtonClick(3);
    EXPECT_FALSE(Recording);
    ASSERT_FALSE(script.Dialogs().empty());
    EXPECT_EQ(script.Dialogs().back().Text, "Device refused");
    EXPECT_EQ(script.Dialogs().back().Title, "Scripted driver");
    EXPECT_EQ(quilltest::ReadAll(Folder + "/fail.bin").size(), 36);
    Window->tbADC->SetButtonIndex(1);
    EXPECT_TRUE(Window->tbADC->ButtonEnabled());
    EXPECT_TRUE(Window->cboRate->isEnabled());
    // The same name is used again: the failed file is the program's own.
    adc.StartResult = true;
    adc.Polls.push_back(ScriptedADC::Frames({0}, {{7}, {8}}));
    Window->tbFile_ButtonClick(3);
    Window->tbFile_ButtonClick(3);
    EXPECT_EQ(quilltest::ReadAll(Folder + "/fail.bin").size(), 36 + 44 + 8 + 4);
}

TEST_F(SpoolerWindowTest, WhileRecordingTheInputsRestAndTheStatusCounts) {
    ScriptedADC& adc = Make(2);
    adc.RateValue = 1000;
    Open(adc);
    Window->show();  // the gauge's bar exists while it is shown
    ChooseFile("status.bin");
    Window->cboRate->setEditText("1000");
    adc.Polls.push_back(ScriptedADC::Frames({0}, {}));
    adc.Polls.push_back(ScriptedADC::Generated({0}, 1001, [](int, int k) { return k; }));
    Window->tbFile_ButtonClick(3);
    EXPECT_EQ(Window->BufferPicture, 1);
    EXPECT_FALSE(Window->cboRate->isEnabled());
    EXPECT_FALSE(Window->lstChannels->isEnabled());
    Window->tbADC->SetButtonIndex(1);
    EXPECT_FALSE(Window->tbADC->ButtonEnabled());
    EXPECT_EQ(Window->tmrGet.interval(), 20);
    EXPECT_EQ(Window->tbFile->Button(2).Image.toImage(), Window->imgStart[1].toImage());
    Window->tmrGet_Timer();
    EXPECT_EQ(Window->lblTime->text(), "Time: 1 s");
    EXPECT_EQ(Window->lblCount->text(), "Count: 1001");
    EXPECT_EQ(Window->lblSize->text(), "Size: 1.955 Kb");
    EXPECT_EQ(Window->lblFRate->text(), "Rate: 1 kHz");
    EXPECT_EQ(Window->BufferPicture, 1);
    // A poll that finds the buffer full shows it until the next start.
    adc.Polls.push_back(ScriptedADC::Generated({0}, 40, [](int, int k) { return k; }));
    RecordingFile().BufferFrames = 40;
    Window->tmrGet_Timer();
    EXPECT_EQ(Window->BufferPicture, 2);
    EXPECT_EQ(Window->ucProgress->Value(), 100);
    Window->tmrGet_Timer();
    EXPECT_EQ(Window->BufferPicture, 2);
    Window->tbFile_ButtonClick(3);
    EXPECT_EQ(Window->ucProgress->Value(), 0);
    EXPECT_TRUE(Window->cboRate->isEnabled());
    EXPECT_EQ(Window->tbFile->Button(2).Image.toImage(), Window->imgStart[0].toImage());
}

TEST_F(SpoolerWindowTest, AFullDiskStopsTheRecordingAndLeavesAReadableFile) {
    Folder += "/small";
    const QString reason = Disk.emplace(Folder, 64 * 1024).Reason();
    ScriptedADC& adc = Make(8);
    Open(adc);
    Window->cmdChSel[0]->click();
    ChooseFile("full.bin");
    const std::vector<std::int16_t> channels{0, 1, 2, 3, 4, 5, 6, 7};
    int poll = 0;
    const auto next = [&] {
        adc.Polls.push_back(ScriptedADC::Generated(channels, 100, [p = poll](int r, int k) {
            return ((p * 100 + k - 1) * 8 + r) & 0x7FFF;
        }));
        ++poll;
    };
    next();
    Window->tbFile_ButtonClick(3);
    ASSERT_TRUE(Recording);
    QElapsedTimer clock;
    clock.start();
    while (Recording && clock.elapsed() < 20000) {
        next();
        Window->tmrGet_Timer();
    }
    ASSERT_FALSE(Recording) << "the disk never filled";
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_EQ(Messages().last(), "Unable write file \"" + Folder + "/full.bin\"!\r\n" + reason);
    EXPECT_EQ(adc.Stops, 1);
    // The count tells what the file holds.
    EXPECT_EQ(Window->lblCount->text(), QStringLiteral("Count: %1").arg(RecordingFile().TotalFrames));
    EXPECT_TRUE(Window->cboRate->isEnabled());
    EXPECT_EQ(Window->lblNewFile->text(), "New File: full01.bin");

    const QByteArray bytes = quilltest::ReadAll(Folder + "/full.bin");
    const layout::Recording r = layout::Read(bytes);
    ASSERT_TRUE(r.Valid) << r.Problem.toStdString();
    EXPECT_EQ(r.ByteCount, bytes.size() - r.DataOffset);
    ASSERT_GT(r.Samples.size(), 0u);
    EXPECT_EQ(r.Samples.size() % 800, 0u);  // whole polls only
    for (std::size_t i = 0; i < r.Samples.size(); ++i) ASSERT_EQ(r.Samples[i], std::int16_t(i & 0x7FFF)) << i;
    EXPECT_EQ(r.Samples.size(), std::size_t(RecordingFile().TotalFrames) * 8);
}

// The disk fills with the frames of the last polls: whether the failure
// shows at the last poll or only once the file is closed at the stop, the
// recording ends with the file's name and the system's reason, and the count
// is what the file holds.
TEST_F(SpoolerWindowTest, AFailureAtTheStopIsReportedAndTheCountIsTheFiles) {
    struct Case {
        int fileFrames;  // frames the disk takes
        int waitMs;      // time for the writer to reach the disk before the stop
    };
    for (const Case c : {Case{4000, 0}, Case{3000, 500}}) {
        SCOPED_TRACE(c.fileFrames);
        ScriptedADC& adc = Make(1);
        Open(adc);
        Window->show();
        ChooseFile(QStringLiteral("nearly-full%1.bin").arg(c.fileFrames));
        const int head = 36 + 44 + 8;
        for (int p = 0; p < 40; ++p) {
            adc.Polls.push_back(ScriptedADC::Generated({0}, 100, [p](int, int k) { return p * 100 + k - 1; }));
        }
        adc.AfterStop.push_back(ScriptedADC::Generated({0}, 100, [](int, int k) { return 4000 + k - 1; }));
        Window->tbFile_ButtonClick(3);
        ASSERT_TRUE(Recording);
        Limit = std::make_unique<FileSizeLimit>(rlim_t(head + 2 * c.fileFrames));
        const int refusal = Limit->Refusal(Folder);
        for (int p = 1; p < 40; ++p) Window->tmrGet_Timer();
        ASSERT_TRUE(Recording);
        QThread::msleep(static_cast<unsigned long>(c.waitMs));
        Window->tbFile_ButtonClick(3);
        ASSERT_FALSE(Recording);
        Limit.reset();
        const QString file = Folder + QStringLiteral("/nearly-full%1.bin").arg(c.fileFrames);
        ASSERT_FALSE(Messages().isEmpty());
        EXPECT_EQ(Messages().last(), "Unable write file \"" + file + "\"!\r\n" + SystemErrorText(refusal));
        EXPECT_EQ(Window->lblCount->text(), QStringLiteral("Count: %1").arg(c.fileFrames));
        EXPECT_EQ(Window->lblSize->text(), "Size: " + FormatByteSize(2 * c.fileFrames));
        const layout::Recording r = layout::Read(quilltest::ReadAll(file));
        ASSERT_TRUE(r.Valid) << r.Problem.toStdString();
        EXPECT_EQ(r.Samples.size(), std::size_t(c.fileFrames));
        EXPECT_EQ(r.ByteCount, std::uint32_t(2 * c.fileFrames));
        Window.reset();
    }
}

// A network file system or a full quota refuses the recording's bytes only
// when the file is synced or closed at the stop: the stop names the file and
// gives the system's reason, as for a write the disk refused.
TEST_F(SpoolerWindowTest, ARecordingTheSystemRefusesAtTheStopIsReportedWithTheFilesName) {
    ScriptedADC& adc = Make(1);
    Open(adc);
    // A name no earlier run in this process chose.
    static int run = 0;
    ChooseFile(QStringLiteral("refused-%1.bin").arg(++run));
    int series = 0;
    for (const InjectedFailure& f : kInjectedFailures) {
        SCOPED_TRACE(f.what);
        const QString file = RecordingFile().OutputFile;
        ASSERT_TRUE(file.startsWith(Folder + "/refused")) << file.toStdString();
        {
            FileCallFailure failure(f.call, f.code);
            Record(adc, {0}, 3, 10);
        }
        ++series;
        ASSERT_FALSE(Messages().isEmpty());
        EXPECT_EQ(Messages().last(), "Unable write file \"" + file + "\"!\r\n" + SystemErrorText(f.code));
        EXPECT_EQ(adc.Stops, series);
    }
    // A stop the system takes reports nothing.
    const auto shown = Messages().size();
    Record(adc, {0}, 3, 10);
    EXPECT_EQ(Messages().size(), shown);
}

// A first poll that names a channel the file cannot describe ends the
// recording with that reason, not as a failed write.
TEST_F(SpoolerWindowTest, AChannelBeyondSixteenAtTheFirstPollIsNamedAsSuch) {
    ScriptedADC& adc = Make(20);
    Open(adc);
    ChooseFile("wide.bin");
    adc.Polls.push_back(ScriptedADC::Frames({0, 17}, {{1, 2}}));
    Window->tbFile_ButtonClick(3);
    EXPECT_FALSE(Recording);
    EXPECT_EQ(adc.Stops, 1);
    EXPECT_EQ(Messages(), QStringList{"Only channels 1 to 16 can be recorded into a file!"});
    EXPECT_EQ(quilltest::ReadAll(Folder + "/wide.bin").size(), 36);
}

// A driver that hands over no array before its first frame (the serial
// drivers) still gets the head of its channels at the first poll; stopped
// then, the file holds the head and no frame.
TEST_F(SpoolerWindowTest, AFirstPollWithoutAnArrayStillWritesTheHead) {
    ScriptedADC& adc = Make(4);
    Open(adc);
    Check(2, true);
    ChooseFile("serial.bin");
    adc.Polls.push_back(nullptr);
    adc.Polls.push_back(nullptr);
    adc.AfterStop.push_back(nullptr);
    Window->tbFile_ButtonClick(3);
    ASSERT_TRUE(Recording);
    Window->tmrGet_Timer();
    Window->tbFile_ButtonClick(3);
    ASSERT_FALSE(Recording);
    EXPECT_TRUE(Messages().isEmpty());
    const QByteArray bytes = quilltest::ReadAll(Folder + "/serial.bin");
    const layout::Recording r = layout::Read(bytes);
    ASSERT_TRUE(r.Valid) << r.Problem.toStdString();
    EXPECT_EQ(bytes.size(), 36 + 2 * 44 + 8);
    ASSERT_EQ(r.Channels.size(), 2u);
    EXPECT_EQ(r.Channels[0].Channel, 0);
    EXPECT_EQ(r.Channels[1].Channel, 2);
    EXPECT_EQ(r.Channels[1].Title, QByteArray("In3").leftJustified(32, '\0'));
    EXPECT_EQ(r.ByteCount, 0u);
    EXPECT_TRUE(r.Samples.empty());
}

// A name typed without an extension gets the one of the kind chosen in the
// dialog, and the recording goes to that file.
TEST_F(SpoolerWindowTest, ABareNameGetsTheChosenKindsExtension) {
    ScriptedADC& adc = Make(1);
    Open(adc);
    struct Case {
        int filter;
        const char* file;
    };
    for (const Case c : {Case{0, "spool.bin"}, Case{1, "spool.dat"}}) {
        SCOPED_TRACE(c.file);
        script.AnswerFile(Folder + "/spool", c.filter);
        Window->tbFile_ButtonClick(1);
        EXPECT_EQ(RecordingFile().OutputFile, Folder + "/" + c.file);
        EXPECT_EQ(Window->lblNewFile->text(), QStringLiteral("New File: ") + c.file);
        adc.Polls.push_back(ScriptedADC::Frames({0}, {{1}, {2}}));
        Window->tbFile_ButtonClick(3);
        Window->tbFile_ButtonClick(3);
        EXPECT_TRUE(QFile::exists(Folder + "/" + c.file));
    }
    EXPECT_EQ(quilltest::ReadAll(Folder + "/spool.dat").size(), 4);
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(SpoolerWindowTest, ClosingWhileRecordingCompletesTheFile) {
    ScriptedADC& adc = Make(1);
    Open(adc);
    ChooseFile("close.bin");
    adc.Polls.push_back(ScriptedADC::Frames({0}, {{1}, {2}, {3}}));
    Window->tbFile_ButtonClick(3);
    ASSERT_TRUE(Recording);
    Window->show();
    Window->cmdClose->click();
    EXPECT_FALSE(Recording);
    EXPECT_EQ(adc.Stops, 1);
    const layout::Recording r = layout::Read(quilltest::ReadAll(Folder + "/close.bin"));
    ASSERT_TRUE(r.Valid);
    EXPECT_EQ(r.ByteCount, 6u);
    EXPECT_EQ(Driver, nullptr);  // released on unload
}

TEST_F(SpoolerWindowTest, WithoutDriversTheWindowWarnsAndOffersNoConverter) {
    Window = std::make_unique<frmMain>();
    Window->Activate();
    EXPECT_EQ(Messages(), QStringList{"No ADC drivers are detected!"});
    Window->tbADC->SetButtonIndex(1);
    EXPECT_FALSE(Window->tbADC->ButtonEnabled());
    Window->tbADC->SetButtonIndex(3);
    EXPECT_FALSE(Window->tbADC->ButtonEnabled());
    Window->tbFile->SetButtonIndex(1);
    EXPECT_FALSE(Window->tbFile->ButtonEnabled());
}

}  // namespace

TEST_F(SpoolerWindowTest, TheFixedWindowOffersNoMaximise) {
    Open(Make(2));
    const Qt::WindowFlags flags = Window->windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(Window->minimumSize(), Window->maximumSize());
}

// A new user's first save dialog opens in the home folder, not beside the
// program; from then on it opens where the last recording went, also in
// the next run.
TEST_F(SpoolerWindowTest, TheSaveDialogStartsAtHomeThenWhereTheLastFileWent) {
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmeter"), AppTitle)
        .remove(QStringLiteral("Setting/FilePath"));
    ScriptedADC& adc = Make(1);
    Open(adc);
    const auto opened = [this] {
        const auto& shown = script.Dialogs();
        return shown.empty() || !shown.back().IsFileDialog ? QStringLiteral("no dialog") : shown.back().File.Folder;
    };
    script.AnswerFile(Folder + "/first.bin");
    Window->tbFile_ButtonClick(1);
    EXPECT_EQ(opened(), QDir::homePath());
    script.CancelFile();
    Window->tbFile_ButtonClick(1);
    EXPECT_EQ(opened(), Folder);

    Window.reset();
    Open(adc);
    script.CancelFile();
    Window->tbFile_ButtonClick(1);
    EXPECT_EQ(opened(), Folder);
}

// Closing keeps the folder of the last recording for the next run. A save
// the disk refuses at sync or close keeps the settings file as it was, byte
// for byte, and the closing window says so.
TEST_F(SpoolerWindowTest, ASettingsSaveTheDiskRefusesKeepsTheOldFileAndIsReported) {
    QString settingsFile;
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmeter"), AppTitle);
        settings.setValue(QStringLiteral("Setting/FilePath"), quilltest::CaseFolder("earlier"));
        settingsFile = settings.fileName();
    }
    const QByteArray before = quilltest::ReadAll(settingsFile);
    ASSERT_TRUE(before.contains("earlier"));
    ScriptedADC& adc = Make(1);
    const auto closeAfterChoosingAFile = [&] {
        Open(adc);
        ChooseFile("run.bin");
        Window->show();
        Window->cmdClose->click();
        Window.reset();
    };
    for (const InjectedFailure& f : kInjectedFailures) {
        SCOPED_TRACE(f.what);
        const auto shown = script.Dialogs().size();
        {
            FileCallFailure failure(f.call, f.code);
            closeAfterChoosingAFile();
        }
        EXPECT_EQ(quilltest::ReadAll(settingsFile).toStdString(), before.toStdString());
        ASSERT_EQ(script.Dialogs().size(), shown + 2);  // the file dialog, then the report
        const DialogScript::Shown& report = script.Dialogs().back();
        EXPECT_EQ(report.Text,
                  "Unable to save the settings in \"" + settingsFile + "\"!\r\n" + SystemErrorText(f.code));
        EXPECT_EQ(report.Title, AppTitle);
        EXPECT_EQ(report.Style, MB_OK | MB_ICONEXCLAMATION);
    }
    const auto shown = script.Dialogs().size();
    closeAfterChoosingAFile();
    EXPECT_EQ(script.Dialogs().size(), shown + 1);
    EXPECT_EQ(QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmeter"), AppTitle)
                  .value(QStringLiteral("Setting/FilePath")),
              Folder);
}

// The fixed window opens centred with room for its title bar on the screen.
TEST_F(SpoolerWindowTest, TheWindowOpensCentredWithItsTitleBarOnTheScreen) {
    Open(Make(1));
    Window->show();
    const QRect area = Window->screen()->availableGeometry();
    const QRect client = Window->geometry();
    EXPECT_TRUE(area.contains(client)) << client.x() << "," << client.y();
    EXPECT_GE(client.top() - area.top(), Window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    EXPECT_NEAR(client.center().x(), area.center().x(), 8);
}
