#include "mFile.h"

#include "Ansi.h"
#include "DialogService.h"
#include "Formats.h"
#include "IADC.h"
#include "FileCalls.h"
#include "cRecordingStream.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcRecordingFile, "common.recordingfile")

// Frames go from the driver's array to the file unconverted.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

// The record of the file under way; the writer owns it.
RecordingFileRec File;

constexpr std::int16_t kVersionMajor = 2;
constexpr std::int16_t kVersionMinor = 1;

// The open recording file and the thread that appends its frames.
int Output = -1;
std::unique_ptr<cRecordingStream> Stream;
int WriteError = 0;         // errno of the first failed write of this file
RecordingFault Fault = RecordingFault::None;  // why this file takes no more frames
std::uint64_t SampleBytes = 0;  // sample bytes in the file, as far as known
// The channels of the head written so far; provisional while it comes from
// the driver's enabled channels because no poll has handed over an array yet.
std::vector<std::int16_t> HeadChannels;
bool ProvisionalHead = false;
QString ConfirmedFile;      // the chosen file, which the save dialog asked about
QString CreatedFile;        // the file this program created last, its own to replace

// Message boxes carry the program's title.
void ShowFailure(const QString& text) {
    MsgBox(text, MB_OK | MB_ICONEXCLAMATION, QGuiApplication::applicationDisplayName());
}

SystemTime LocalSystemTime() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    SystemTime s;
    s.Year = static_cast<std::uint16_t>(d.year());
    s.Month = static_cast<std::uint16_t>(d.month());
    s.DayOfWeek = static_cast<std::uint16_t>(d.dayOfWeek() % 7);
    s.Day = static_cast<std::uint16_t>(d.day());
    s.Hour = static_cast<std::uint16_t>(t.hour());
    s.Minute = static_cast<std::uint16_t>(t.minute());
    s.Second = static_cast<std::uint16_t>(t.second());
    s.Milliseconds = static_cast<std::uint16_t>(t.msec());
    return s;
}

// Writes all of size bytes at offset; false with errno set otherwise.
bool WriteAt(const char* bytes, std::size_t size, std::int64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(Output, bytes + done, size - done, offset + std::int64_t(done));
        if (n > 0) {
            done += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0) errno = ENOSPC;
            return false;
        }
    }
    return true;
}

void Fail(int code) {
    if (WriteError == 0) WriteError = code;
    Fault = RecordingFault::WriteFailed;
    qCWarning(lcRecordingFile) << "write failed:" << File.OutputFile << SystemErrorText(code);
}

// The UI thread's view of the bytes the stream has written.
void SyncByteCount() {
    if (!Stream) return;
    SampleBytes = Stream->Written();
    File.DataHeader.ByteCount = static_cast<std::uint32_t>(SampleBytes);
    if (Stream->Error() != 0) Fail(Stream->Error());
}

// A network file system or a full quota may refuse the bytes only now: the
// file is synced and closed, and either refusal counts as a failed write.
void CloseOutput() {
    if (Stream) Stream->Finish();
    Stream.reset();
    if (Output >= 0) {
        if (const int code = SyncAndCloseFile(Output)) Fail(code);
    }
    Output = -1;
}

QString SeriesFile(std::int32_t counter) {
    const QString extension = File.BinaryOutput ? QStringLiteral(".bin") : QStringLiteral(".dat");
    if (counter == 0) return File.OutputPath + extension;
    return File.OutputPath + QStringLiteral("%1").arg(counter, 2, 10, QLatin1Char('0')) + extension;
}

// The first poll's head: header with the driver's rows, channel records, data
// header. A provisional head is replaced before any frame follows it.
bool CompleteHead(const std::int16_t* channels, int rows, bool provisional) {
    // The file's channel records can describe channels 0..15 only.
    bool describable = rows <= 16;
    for (int i = 0; i < rows && describable; ++i) describable = channels[i] >= 0 && channels[i] <= 15;
    if (!describable) {
        Fault = RecordingFault::ChannelOutOfRange;
        return false;
    }
    const bool replacing = File.BytesPerFrame != 0;
    if (Stream) Stream->Finish();
    Stream.reset();
    File.BytesPerFrame = 2 * rows;
    File.DataHeader.ByteCount = 0;
    std::int64_t dataStart = 0;
    if (File.BinaryOutput) {
        File.RecordingHeader.ChannelCount = rows;
        std::vector<char> head(RecordingHeaderSize + RecordingChannelSize * rows + RecordingDataHeaderSize);
        char* out = head.data();
        EncodeRecordingFileHeader(File.RecordingHeader, out);
        out += RecordingHeaderSize;
        for (int i = 0; i < rows; ++i, out += RecordingChannelSize) {
            EncodeRecordingChannelRecord(File.ChannelRecords[channels[i]], out);
        }
        EncodeRecordingDataHeader(File.DataHeader, out);
        if (!WriteAt(head.data(), head.size(), 0)) {
            Fail(errno);
            return false;
        }
        dataStart = std::int64_t(head.size());
    }
    // A head with fewer rows than the one it replaces leaves no bytes of it.
    if (replacing && ::ftruncate(Output, dataStart) != 0) {
        Fail(errno);
        return false;
    }
    File.ByteCountPos = dataStart - 4;
    HeadChannels.assign(channels, channels + rows);
    ProvisionalHead = provisional;
    Stream = std::make_unique<cRecordingStream>(Output, dataStart);
    return true;
}

// The head for the rows of an array: the first one, or one that differs from
// a provisional head.
bool HeadFor(const std::int16_t* channels, int rows) {
    if (File.BytesPerFrame != 0 &&
        (!ProvisionalHead || std::equal(channels, channels + rows, HeadChannels.begin(), HeadChannels.end()))) {
        ProvisionalHead = false;
        return true;
    }
    return CompleteHead(channels, rows, false);
}

// The channels the driver records, in ascending order: the rows its first
// array will have.
std::vector<std::int16_t> EnabledChannels(IADC& driver) {
    std::vector<std::int16_t> channels;
    std::int16_t count = 0;
    if (FAILED(driver.get_ChannelsCount(&count))) return channels;
    for (std::int16_t i = 0; i < count; ++i) {
        std::int16_t index = i;
        VARIANT_BOOL enabled = VARIANT_FALSE;
        if (SUCCEEDED(driver.get_ChannelEnabled(&index, &enabled)) && enabled != VARIANT_FALSE) channels.push_back(i);
    }
    return channels;
}

}  // namespace

RecordingFileRec& RecordingFile() { return File; }

std::int32_t FourCC(const QString& text) {
    QByteArray bytes = ToAnsi(text).left(4);
    bytes.append(4 - bytes.size(), '\0');
    return static_cast<std::int32_t>(static_cast<std::uint8_t>(bytes[0]) | static_cast<std::uint8_t>(bytes[1]) << 8 |
                                     static_cast<std::uint8_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[3])) << 24);
}

void InitRecordingFile() {
    File.RecordingHeader = RecordingFileHeader{};
    File.RecordingHeader.Tag = FourCC("ABIN");
    File.RecordingHeader.VersionMajor = kVersionMajor;
    File.RecordingHeader.VersionMinor = kVersionMinor;
    for (int k = 0; k < 16; ++k) {
        File.ChannelRecords[k] = RecordingChannelRecord{};
        File.ChannelRecords[k].Tag = FourCC("ADCh");
        File.ChannelRecords[k].Channel = k;
    }
    File.DataHeader = RecordingDataHeader{};
    File.DataHeader.Tag = FourCC("data");
}

void ChooseOutputName(const QString& fileName, const QString& fileTitle) {
    File.OutputPath = fileName.left(fileName.size() - 4);
    File.OutputTitle = fileTitle.left(fileTitle.size() - 4);
    File.BinaryOutput = fileTitle.right(3).toLower() == QStringLiteral("bin");
    File.FileCounter = 0;
    ConfirmedFile = fileName;
    File.OutputFile = SeriesFile(File.FileCounter);
    SkipExistingOutputFiles();
}

void NextOutputFile() {
    ++File.FileCounter;
    File.OutputFile = SeriesFile(File.FileCounter);
    SkipExistingOutputFiles();
}

bool SkipExistingOutputFiles() {
    if (File.OutputPath.isEmpty()) return false;
    const std::int32_t first = File.FileCounter;
    const auto mayReplace = [](const QString& name) { return name == ConfirmedFile || name == CreatedFile; };
    while (QFileInfo::exists(SeriesFile(File.FileCounter)) && !mayReplace(SeriesFile(File.FileCounter))) {
        ++File.FileCounter;
    }
    File.OutputFile = SeriesFile(File.FileCounter);
    return File.FileCounter != first;
}

QString OutputFileTitle() {
    const QString extension = File.BinaryOutput ? QStringLiteral(".bin") : QStringLiteral(".dat");
    if (File.FileCounter == 0) return File.OutputTitle + extension;
    return File.OutputTitle + QStringLiteral("%1").arg(File.FileCounter, 2, 10, QLatin1Char('0')) + extension;
}

bool CreateRecordingFile() {
    CloseOutput();
    WriteError = 0;
    Fault = RecordingFault::None;
    SampleBytes = 0;
    HeadChannels.clear();
    ProvisionalHead = false;
    File.RecordingHeader.StartTime = LocalSystemTime();
    const QByteArray path = QFile::encodeName(File.OutputFile);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        ShowFailure(FileErrorText(File.OutputFile, SystemErrorText(errno)));
        return false;
    }
    Output = fd;
    CreatedFile = File.OutputFile;
    char image[RecordingHeaderSize];
    EncodeRecordingFileHeader(File.RecordingHeader, image);
    if (!WriteAt(image, RecordingHeaderSize, 0)) {
        const QString reason = SystemErrorText(errno);
        ::close(Output);
        Output = -1;
        ShowFailure(FileErrorText(File.OutputFile, reason));
        return false;
    }
    // A data-only file starts its frames over the provisional header.
    return true;
}

bool WriteRecordingBlock(IADC& driver) {
    SAFEARRAY* raw = nullptr;
    if (FAILED(driver.get_InputData(&raw)) || !raw) {
        raw = nullptr;
    }
    SafeArrayPtr data(raw);
    if (Output < 0 || Fault != RecordingFault::None) return false;
    if (!data) {
        // Nothing handed over yet (serial drivers before their first frame):
        // the first poll still completes the head, with the channels the
        // driver was told to record.
        File.LastFrames = 0;
        if (File.BytesPerFrame != 0) return true;
        const std::vector<std::int16_t> channels = EnabledChannels(driver);
        return channels.empty() || CompleteHead(channels.data(), int(channels.size()), true);
    }
    std::int32_t low1 = 0, high1 = -1, low2 = 0, high2 = -1;
    VARTYPE vt = VT_EMPTY;
    if (SafeArrayGetDim(data.get()) != 2 || FAILED(SafeArrayGetVartype(data.get(), &vt)) || vt != VT_I2 ||
        FAILED(SafeArrayGetLBound(data.get(), 1, &low1)) || FAILED(SafeArrayGetUBound(data.get(), 1, &high1)) ||
        FAILED(SafeArrayGetLBound(data.get(), 2, &low2)) || FAILED(SafeArrayGetUBound(data.get(), 2, &high2))) {
        Fault = RecordingFault::BadData;
        return false;
    }
    const int rows = high1 - low1 + 1;
    const int frames = high2 - low2;  // column low2 holds the channel numbers
    if (rows < 1 || frames < 0) {
        Fault = RecordingFault::BadData;
        return false;
    }
    const auto* codes = static_cast<const std::int16_t*>(data->pvData);
    if (!HeadFor(codes, rows)) return false;
    SyncByteCount();
    if (WriteError != 0) return false;
    File.TotalFrames += frames;
    File.LastFrames = frames;
    if (frames > 0) {
        // The array's memory from element (0, 1) on holds the frames exactly as
        // the file lays them out: one write, no conversion, no copy.
        const char* bytes = reinterpret_cast<const char*>(codes + rows);
        const std::size_t size = std::size_t(rows) * std::size_t(frames) * 2;
        if (!Stream->Append(std::move(data), bytes, size)) {
            SyncByteCount();
            return false;
        }
    }
    return true;
}

bool WriteRecordingBlock(const std::int16_t* data, int rows, int frames) {
    if (Output < 0 || Fault != RecordingFault::None || !data || rows < 1 || frames < 0) return false;
    if (!HeadFor(data, rows)) return false;
    File.TotalFrames += frames;
    File.LastFrames = frames;
    if (frames > 0) {
        Stream->Append(reinterpret_cast<const char*>(data + rows), std::size_t(rows) * std::size_t(frames) * 2);
        Stream->Drain();
    }
    SyncByteCount();
    return WriteError == 0;
}

bool CloseRecordingFile() {
    if (Output < 0) return WriteError == 0;
    std::int64_t sampleBytes = 0;
    if (Stream) {
        Stream->Finish();
        SyncByteCount();
        sampleBytes = std::int64_t(Stream->Written());
    }
    if (File.BinaryOutput && File.ByteCountPos > 0) {
        char image[RecordingDataHeaderSize];
        EncodeRecordingDataHeader(File.DataHeader, image);
        if (!WriteAt(image + 4, 4, File.ByteCountPos)) Fail(errno);
    }
    // No byte of the provisional header may stay in a data-only file.
    if (!File.BinaryOutput && sampleBytes < RecordingHeaderSize && ::ftruncate(Output, sampleBytes) != 0) Fail(errno);
    CloseOutput();
    return WriteError == 0;
}

QString RecordingWriteError() { return WriteError ? SystemErrorText(WriteError) : QString(); }

RecordingFault LastRecordingFault() { return Fault; }

std::uint64_t RecordedSampleBytes() { return SampleBytes; }
