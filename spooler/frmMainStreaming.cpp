// The output file, and starting, polling and stopping a recording.
#include "frmMain.h"

#include "Ansi.h"
#include "DialogService.h"
#include "Formats.h"
#include "IADC.h"
#include "OleColor.h"
#include "mFile.h"
#include "mFormat.h"
#include "mMain.h"
#include "ucProgressBar.h"
#include "ucToolBar.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QLoggingCategory>
#include <QPushButton>

#include <cmath>
#include <cstring>

// Category for the warning EndRecording logs when a recording stops on a fault.
Q_LOGGING_CATEGORY(lcSpooler, "spooler.streaming")

namespace spooler {

namespace {

// The file's channel records describe channels 0..15 only.
constexpr int kFileChannels = 16;
// Shown both when a checked channel lies past kFileChannels before a start and when the writer
// reports ChannelOutOfRange at the end of a recording.
const QString kChannelLimitText = QStringLiteral("Only channels 1 to 16 can be recorded into a file!");

// A box with the information icon and only an OK button, over owner, used for the refusals before
// a recording starts.
void Inform(const QString& text, QWidget* owner) { MsgBox(text, MB_OK | MB_ICONINFORMATION, AppTitle, owner); }

// The rate typed or picked; false when the text is no number.
bool ParseRate(const QString& text, float& rate) {
    bool ok = false;
    const QString trimmed = text.trimmed();
    // The user's locale is tried first, then the C locale, so "12,5" in a comma locale and "12.5"
    // anywhere both give 12.5; infinity and NaN are refused.
    rate = QLocale().toFloat(trimmed, &ok);
    if (!ok) rate = QLocale::c().toFloat(trimmed, &ok);
    return ok && std::isfinite(rate);
}

}  // namespace

// Above 10 Hz the poll is a fixed 20 ms. Below that, one poll per sample period, halved until it
// is under 30 s: 10 Hz gives 100 ms, and 0.02 Hz gives 50000 and then 25000 ms.
int frmMain::PollInterval(float rate) {
    if (rate > 10) return 20;
    double v = RoundHalfEven(1000.0 / double(rate));
    while (v >= 30000) v = RoundHalfEven(v / 2);
    return int(v);
}

// Button 1 picks the output file; button 3 starts or stops a recording, whichever the Recording
// flag says comes next.
void frmMain::tbFile_ButtonClick(std::int16_t ButtonIndex) {
    if (ButtonIndex == 1) ChooseOutputFile();
    if (ButtonIndex == 3) {
        if (Recording) StopStreaming();
        else StartStreaming();
    }
}

// index must be 0 to 2, the size of imgStatus.
void frmMain::ShowBufferPicture(int index) {
    BufferPicture = index;
    imgBuffer->setPixmap(imgStatus[index]);
}

void frmMain::ClearStatus() {
    lblTime->setText(QStringLiteral("Time: 0"));
    lblCount->setText(QStringLiteral("Count: 0"));
    lblSize->setText(QStringLiteral("Size: 0 byte"));
}

// Cancelling the dialog leaves the name, labels and controls as they were. A chosen name enables
// button 3 so a recording can start, and the status is reset for the new file.
void frmMain::ChooseOutputFile() {
    FileDialog.SetCustomName(ADCProperties.ADCName);
    if (!FileDialog.ShowSave()) return;
    ChooseOutputName(FileDialog.Filename(), FileDialog.FileTitle());
    frFile->setTitle(QStringLiteral("File: ") + FileState.OutputFile);
    lblNewFile->setText(QStringLiteral("New File: ") + OutputFileTitle());
    tbFile->ButtonDisable(3, false);
    ClearStatus();
    ShowBufferPicture(0);
}

void frmMain::StartStreaming() {
    // The checks run in order: busy driver, rate, then channels. Each refusal names the problem
    // and returns before any file is created.
    if (!Driver) return;
    VARIANT_BOOL busy = VARIANT_FALSE;
    Driver->get_Busy(&busy);
    if (busy != VARIANT_FALSE) {
        Inform(QStringLiteral("Unable start recording!\r\n\"") + ADCProperties.ADCName + QStringLiteral("\" busy!"), this);
        return;
    }
    float rate = 0;
    // A rate of 0 or below gives no poll interval: refused like a non-number.
    if (!ParseRate(cboRate->currentText(), rate) || rate <= 0) {
        Inform(QStringLiteral("Please set numeric value of sampling rate!"), this);
        cboRate->setFocus();
        return;
    }
    // Stored before the RateMax check, so a refused rate stays in the header until the next start
    // sets it again.
    FileState.RecordingHeader.SampleRate = rate;
    if (rate > ADCProperties.RateMax) {
        Inform(QStringLiteral("Sampling rate is to fast!"), this);
        cboRate->setFocus();
        return;
    }
    int checked = 0;
    bool beyondFile = false;
    // One pass counts the checked channels, notes any checked past the file's 16, and copies the
    // names of the first 16 into the titles, zero-filled and cut to RecordingTitleSize bytes after
    // ANSI conversion.
    for (int i = 0; i < lstChannels->count(); ++i) {
        const bool on = lstChannels->item(i)->checkState() == Qt::Checked;
        checked += on;
        beyondFile |= on && i >= kFileChannels;
        if (i < kFileChannels) {
            const QByteArray title = ToAnsi(ADCProperties.ChannelName.value(i)).left(RecordingTitleSize);
            FileState.ChannelRecords[i].Title.fill(0);
            std::memcpy(FileState.ChannelRecords[i].Title.data(), title.constData(), std::size_t(title.size()));
        }
    }
    FileState.RecordingHeader.ChannelCount = checked;
    if (checked == 0) {
        Inform(QStringLiteral("Please set select one or more channels!"), this);
        lstChannels->setFocus();
        return;
    }
    if (beyondFile) {
        Inform(kChannelLimitText, this);
        lstChannels->setFocus();
        return;
    }
    // A numbered file that appeared since the name was shown is not replaced.
    if (SkipExistingOutputFiles()) lblNewFile->setText(QStringLiteral("New File: ") + OutputFileTitle());
    // A file that cannot be created ends the start here, before any channel, range or rate is sent
    // to the driver.
    if (!CreateRecordingFile()) return;

    frFile->setTitle(QStringLiteral("File: ") + FileState.OutputFile);
    ShowBufferPicture(0);
    ClearStatus();
    // Each listed channel is sent its enabled state and stored range. The range is read back into
    // ADCProperties because the driver reports the one it actually set.
    for (int j = 0; j < lstChannels->count(); ++j) {
        std::int16_t index = std::int16_t(j);
        VARIANT_BOOL enabled = lstChannels->item(j)->checkState() == Qt::Checked ? VARIANT_TRUE : VARIANT_FALSE;
        Driver->put_ChannelEnabled(&index, &enabled);
        std::int16_t range = ADCProperties.ChannelRange[j];
        Driver->put_ChannelRange(&index, &range);
        Driver->get_ChannelRange(&index, &ADCProperties.ChannelRange[j]);
        // The file's scale is the reciprocal: a unit scale of 1000 gives 0.001.
        std::int32_t unitScale = 0;
        Driver->get_ChannelUnitScale(&index, &unitScale);
        // A channel without a unit scale gets 0: its physical values are unknown.
        if (j < kFileChannels) FileState.ChannelRecords[j].Scale = unitScale != 0 ? float(1.0 / double(unitScale)) : 0.0f;
    }
    // The header, the rate label and the poll interval use the rate the driver reports back. They
    // fall back to the typed rate if that read gives 0, a negative or a non-finite value.
    Driver->put_Rate(&rate);
    Driver->get_Rate(&FileState.RecordingHeader.SampleRate);
    lblFRate->setText(QStringLiteral("Rate: ") + FormatRateHz(FileState.RecordingHeader.SampleRate));
    const float actual = FileState.RecordingHeader.SampleRate;
    tmrGet.setInterval(PollInterval(actual > 0 && std::isfinite(actual) ? actual : rate));

    // The previous recording's counters are cleared before the first block, and BufferFrames takes
    // the driver's input size for the buffer gauge.
    FileState.TotalFrames = 0;
    FileState.LastFrames = 0;
    FileState.BytesPerFrame = 0;
    FileState.ByteCountPos = 0;
    FileState.DataHeader.ByteCount = 0;
    Driver->get_InputSize(&FileState.BufferFrames);

    // Recording is set and the controls are locked before StartRecord; pending events are
    // processed so the locked controls are drawn while the driver starts.
    Recording = true;
    SetRecordingControls();
    QApplication::processEvents();

    VARIANT_BOOL started = VARIANT_FALSE;
    // On a successful start the timer runs and the first block is written at once. A write failure
    // stops the recording by the same path as a failing poll.
    if (Driver && SUCCEEDED(Driver->StartRecord(&started)) && started != VARIANT_FALSE) {
        tmrGet.start();
        ShowStatus();
        if (!WriteRecordingBlock(*Driver)) {
            StopOnWriteFailure();
            return;
        }
        ShowStatus();
        return;
    }
    // A refused start undoes the flag, the timer and the locked controls, shows the driver's own
    // error text and closes the file just created.
    Recording = false;
    tmrGet.stop();
    MsgBox(LastErrorOf(Driver), MB_OK | MB_ICONEXCLAMATION, ADCProperties.ADCName + QStringLiteral(" driver"), this);
    SetRecordingControls();
    CloseRecordingFile();
}

// Each tick writes what the driver holds and refreshes the status. A tick after the recording has
// ended, or with no driver, stops the timer.
void frmMain::tmrGet_Timer() {
    if (!Recording || !Driver) {
        tmrGet.stop();
        return;
    }
    if (!WriteRecordingBlock(*Driver)) {
        StopOnWriteFailure();
        return;
    }
    ShowStatus();
}

void frmMain::ShowStatus() {
    // Under two frames there is no span to show, so the counters read zero and picture 1 is shown.
    if (FileState.TotalFrames < 2) {
        ClearStatus();
        ShowBufferPicture(1);
        return;
    }
    // Time is the span from the first frame to the last: 1001 frames at 1000 Hz give 1 s.
    lblTime->setText(QStringLiteral("Time: ") +
                     FormatSeconds(float(double(FileState.TotalFrames - 1) / double(FileState.RecordingHeader.SampleRate))));
    lblCount->setText(QStringLiteral("Count: ") + QString::number(FileState.TotalFrames));
    // The size handed to the writer: its own count trails by the blocks
    // still on their way to the disk.
    lblSize->setText(QStringLiteral("Size: ") + FormatByteSize(std::int64_t(FileState.TotalFrames) * FileState.BytesPerFrame));
    if (FileState.BufferFrames <= 0) return;  // a driver without a ring size gives no gauge
    // The gauge is the share of the buffer filled at the last poll: 250 of 1000 frames give 25. A
    // full buffer switches to picture 2, which ShowStatus never changes back while two or more
    // frames are counted.
    ucProgress->SetValue(int(std::lround(double(FileState.LastFrames) * 100.0 / double(FileState.BufferFrames))));
    if (FileState.LastFrames >= FileState.BufferFrames) ShowBufferPicture(2);
}

void frmMain::StopStreaming() {
    // The timer stops and the flag clears first, so no further tick runs between StopRecord and
    // the last write.
    tmrGet.stop();
    Recording = false;
    if (!Driver) return;
    // The name is kept before the file closes, for the message EndRecording may show after it has
    // called NextOutputFile.
    const QString file = FileState.OutputFile;
    Driver->StopRecord();
    // The frames that reached the driver after the last poll belong to the
    // file; a failure of this last write shows once the file is closed.
    WriteRecordingBlock(*Driver);
    CloseRecordingFile();
    EndRecording(file);
}

// Unlike StopStreaming, no last block is written after a failure. The callers here have checked
// Driver already.
void frmMain::StopOnWriteFailure() {
    const QString file = FileState.OutputFile;
    tmrGet.stop();
    Recording = false;
    Driver->StopRecord();
    // The file keeps what was complete before the failure.
    CloseRecordingFile();
    EndRecording(file);
}

void frmMain::EndRecording(const QString& file) {
    // After a fault the frame count is rebuilt from the bytes the file holds: 4000 sample bytes at
    // 8 bytes per frame give 500. With no frame size yet, the count is 0.
    const RecordingFault fault = LastRecordingFault();
    // After a failure the status tells what the file holds, not what was polled.
    if (fault != RecordingFault::None) {
        FileState.TotalFrames = FileState.BytesPerFrame > 0 ? std::int32_t(RecordedSampleBytes() / std::uint64_t(FileState.BytesPerFrame)) : 0;
    }
    ShowStatus();
    SetRecordingControls();
    // The next numbered name is prepared whether or not the recording failed.
    NextOutputFile();
    lblNewFile->setText(QStringLiteral("New File: ") + OutputFileTitle());
    ucProgress->SetValue(0);
    if (fault == RecordingFault::None) return;
    QString text;
    // ChannelOutOfRange reuses the pre-start text, BadData blames the driver's data, and any other
    // fault appends the writer's own error text. Each is also logged as a warning.
    switch (fault) {
        case RecordingFault::ChannelOutOfRange: text = kChannelLimitText; break;
        case RecordingFault::BadData:
            text = QStringLiteral("Unable write file \"") + file + QStringLiteral("\"!\r\nThe driver's data cannot be read.");
            break;
        default:
            text = QStringLiteral("Unable write file \"") + file + QStringLiteral("\"!\r\n") + RecordingWriteError();
            break;
    }
    qCWarning(lcSpooler) << "recording stopped:" << file << text;
    MsgBox(text, MB_OK | MB_ICONEXCLAMATION, AppTitle, this);
}

void frmMain::SetRecordingControls() {
    // While recording, ADC buttons 1 and 3, file button 1 and the rate, range, channel, title and
    // new-file inputs are disabled. File button 3 is not disabled but switches from imgStart[0] to
    // imgStart[1].
    const bool idle = !Recording;
    tbADC->ButtonDisable(1, !idle);
    tbADC->ButtonDisable(3, !idle);
    tbFile->ButtonDisable(1, !idle);
    tbFile->SetButtonIndex(3);
    tbFile->SetButtonImage(imgStart[idle ? 0 : 1]);
    for (QWidget* w : std::initializer_list<QWidget*>{cboRate, cboRange, lstChannels, txtChTitle, cmdChSel[0],
                                                      cmdChSel[1], lblNewFile}) {
        w->setEnabled(idle);
    }
    SetInputColors(idle);
}

}  // namespace spooler
