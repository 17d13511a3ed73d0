#include "mFile.h"

#include "Ansi.h"
#include "DialogService.h"
#include "Formats.h"
#include "IADC.h"
#include "cRecordingStream.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcRecordingFile, "common.recordingfile")

RecordingFileHeader RecordingHeader;
std::array<RecordingChannelRecord, 16> ChannelRecords;
RecordingDataHeader DataHeader;
QString OutputFile;
bool BinaryOutput = true;
std::int32_t BytesPerFrame = 0;
std::int64_t ByteCountPos = 0;
std::int32_t TotalFrames = 0;
std::int32_t LastFrames = 0;
QString OutputPath;
QString OutputTitle;
std::int32_t FileCounter = 0;
std::int32_t BufferFrames = 0;

// Frames go from the driver's array to the file unconverted.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

constexpr std::int16_t kVersionMajor = 2;
constexpr std::int16_t kVersionMinor = 1;

// The open recording file and the thread that appends its frames.
int Output = -1;
std::unique_ptr<cRecordingStream> Stream;
int WriteError = 0;         // errno of the first failed write of this file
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
    qCWarning(lcRecordingFile) << "write failed:" << OutputFile << SystemErrorText(code);
}

// The UI thread's view of the bytes the stream has written.
void SyncByteCount() {
    if (!Stream) return;
    DataHeader.ByteCount = static_cast<std::uint32_t>(Stream->Written());
    if (Stream->Error() != 0) Fail(Stream->Error());
}

void CloseOutput() {
    if (Stream) Stream->Finish();
    Stream.reset();
    if (Output >= 0 && ::close(Output) != 0) Fail(errno);
    Output = -1;
}

QString SeriesFile(std::int32_t counter) {
    const QString extension = BinaryOutput ? QStringLiteral(".bin") : QStringLiteral(".dat");
    if (counter == 0) return OutputPath + extension;
    return OutputPath + QStringLiteral("%1").arg(counter, 2, 10, QLatin1Char('0')) + extension;
}

// The first poll's head: header with the driver's rows, channel records, data header.
bool CompleteHead(const std::int16_t* channels, int rows) {
    // The file's channel records can describe channels 0..15 only.
    if (rows > 16) return false;
    for (int i = 0; i < rows; ++i) {
        if (channels[i] < 0 || channels[i] > 15) return false;
    }
    BytesPerFrame = 2 * rows;
    DataHeader.ByteCount = 0;
    std::int64_t dataStart = 0;
    if (BinaryOutput) {
        RecordingHeader.ChannelCount = rows;
        std::vector<char> head(RecordingHeaderSize + RecordingChannelSize * rows + RecordingDataHeaderSize);
        char* out = head.data();
        EncodeRecordingFileHeader(RecordingHeader, out);
        out += RecordingHeaderSize;
        for (int i = 0; i < rows; ++i, out += RecordingChannelSize) {
            EncodeRecordingChannelRecord(ChannelRecords[channels[i]], out);
        }
        EncodeRecordingDataHeader(DataHeader, out);
        if (!WriteAt(head.data(), head.size(), 0)) {
            Fail(errno);
            return false;
        }
        dataStart = std::int64_t(head.size());
    }
    ByteCountPos = dataStart - 4;
    Stream = std::make_unique<cRecordingStream>(Output, dataStart);
    return true;
}

}  // namespace

std::int32_t FourCC(const QString& text) {
    QByteArray bytes = ToAnsi(text).left(4);
    bytes.append(4 - bytes.size(), '\0');
    return static_cast<std::int32_t>(static_cast<std::uint8_t>(bytes[0]) | static_cast<std::uint8_t>(bytes[1]) << 8 |
                                     static_cast<std::uint8_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[3])) << 24);
}

void InitRecordingFile() {
    RecordingHeader = RecordingFileHeader{};
    RecordingHeader.Tag = FourCC("ABIN");
    RecordingHeader.VersionMajor = kVersionMajor;
    RecordingHeader.VersionMinor = kVersionMinor;
    for (int k = 0; k < 16; ++k) {
        ChannelRecords[k] = RecordingChannelRecord{};
        ChannelRecords[k].Tag = FourCC("ADCh");
        ChannelRecords[k].Channel = k;
    }
    DataHeader = RecordingDataHeader{};
    DataHeader.Tag = FourCC("data");
}

void ChooseOutputName(const QString& fileName, const QString& fileTitle) {
    OutputPath = fileName.left(fileName.size() - 4);
    OutputTitle = fileTitle.left(fileTitle.size() - 4);
    BinaryOutput = fileTitle.right(3).toLower() == QStringLiteral("bin");
    FileCounter = 0;
    ConfirmedFile = fileName;
    OutputFile = SeriesFile(FileCounter);
    SkipExistingOutputFiles();
}

void NextOutputFile() {
    ++FileCounter;
    OutputFile = SeriesFile(FileCounter);
    SkipExistingOutputFiles();
}

bool SkipExistingOutputFiles() {
    if (OutputPath.isEmpty()) return false;
    const std::int32_t first = FileCounter;
    const auto mayReplace = [](const QString& name) { return name == ConfirmedFile || name == CreatedFile; };
    while (QFileInfo::exists(SeriesFile(FileCounter)) && !mayReplace(SeriesFile(FileCounter))) {
        ++FileCounter;
    }
    OutputFile = SeriesFile(FileCounter);
    return FileCounter != first;
}

QString OutputFileTitle() {
    const QString extension = BinaryOutput ? QStringLiteral(".bin") : QStringLiteral(".dat");
    if (FileCounter == 0) return OutputTitle + extension;
    return OutputTitle + QStringLiteral("%1").arg(FileCounter, 2, 10, QLatin1Char('0')) + extension;
}

bool CreateRecordingFile() {
    CloseOutput();
    WriteError = 0;
    RecordingHeader.StartTime = LocalSystemTime();
    const QByteArray path = QFile::encodeName(OutputFile);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        ShowFailure(SystemErrorText(errno));
        return false;
    }
    Output = fd;
    CreatedFile = OutputFile;
    char image[RecordingHeaderSize];
    EncodeRecordingFileHeader(RecordingHeader, image);
    if (!WriteAt(image, RecordingHeaderSize, 0)) {
        const QString reason = SystemErrorText(errno);
        ::close(Output);
        Output = -1;
        ShowFailure(reason);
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
    if (Output < 0 || WriteError != 0) return false;
    if (!data) return true;  // nothing handed over
    std::int32_t low1 = 0, high1 = -1, low2 = 0, high2 = -1;
    VARTYPE vt = VT_EMPTY;
    if (SafeArrayGetDim(data.get()) != 2 || FAILED(SafeArrayGetVartype(data.get(), &vt)) || vt != VT_I2 ||
        FAILED(SafeArrayGetLBound(data.get(), 1, &low1)) || FAILED(SafeArrayGetUBound(data.get(), 1, &high1)) ||
        FAILED(SafeArrayGetLBound(data.get(), 2, &low2)) || FAILED(SafeArrayGetUBound(data.get(), 2, &high2))) {
        return false;
    }
    const int rows = high1 - low1 + 1;
    const int frames = high2 - low2;  // column low2 holds the channel numbers
    if (rows < 1 || frames < 0) return false;
    const auto* codes = static_cast<const std::int16_t*>(data->pvData);
    if (BytesPerFrame == 0 && !CompleteHead(codes, rows)) return false;
    SyncByteCount();
    if (WriteError != 0) return false;
    TotalFrames += frames;
    LastFrames = frames;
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
    if (Output < 0 || WriteError != 0 || !data || rows < 1 || frames < 0) return false;
    if (BytesPerFrame == 0 && !CompleteHead(data, rows)) return false;
    TotalFrames += frames;
    LastFrames = frames;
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
    if (BinaryOutput && ByteCountPos > 0) {
        char image[RecordingDataHeaderSize];
        EncodeRecordingDataHeader(DataHeader, image);
        if (!WriteAt(image + 4, 4, ByteCountPos)) Fail(errno);
    }
    // No byte of the provisional header may stay in a data-only file.
    if (!BinaryOutput && sampleBytes < RecordingHeaderSize && ::ftruncate(Output, sampleBytes) != 0) Fail(errno);
    CloseOutput();
    return WriteError == 0;
}

QString RecordingWriteError() { return WriteError ? SystemErrorText(WriteError) : QString(); }
