#include "mFile.h"

#include "Ansi.h"
#include "DialogService.h"

#include <QGuiApplication>
#include <QDateTime>
#include <QFile>

#include <QtGlobal>

#include <memory>

RecordingFileHeader RecordingHeader;
std::array<RecordingChannelRecord, 16> ChannelRecords;
RecordingDataHeader DataHeader;
QString OutputFile;
bool BinaryOutput = true;
std::int32_t BytesPerFrame = 0;
std::int64_t ByteCountPos = 0;
std::int32_t TotalFrames = 0;
std::int32_t LastFrames = 0;

// Frames go from the driver's array to the file unconverted.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

constexpr std::int16_t kVersionMajor = 2;
constexpr std::int16_t kVersionMinor = 1;

std::unique_ptr<QFile> Output;  // the open recording file, if any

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

void CloseOutput() {
    if (Output) Output->close();
    Output.reset();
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

bool CreateRecordingFile() {
    CloseOutput();
    RecordingHeader.StartTime = LocalSystemTime();
    auto file = std::make_unique<QFile>(OutputFile);
    if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        ShowFailure(file->errorString());
        return false;
    }
    char image[RecordingHeaderSize];
    EncodeRecordingFileHeader(RecordingHeader, image);
    if (file->write(image, RecordingHeaderSize) != RecordingHeaderSize || !file->flush()) {
        const QString reason = file->errorString();
        file->close();
        ShowFailure(reason);
        return false;
    }
    // A data-only file starts its frames over the provisional header.
    if (!BinaryOutput) file->seek(0);
    Output = std::move(file);
    return true;
}

bool WriteRecordingBlock(const std::int16_t* data, int rows, int frames) {
    if (!Output || !data || rows < 1) return false;
    if (BytesPerFrame == 0) {
        // The file's channel records can describe channels 0..15 only.
        if (rows > 16) return false;
        for (int i = 0; i < rows; ++i) {
            if (data[i] < 0 || data[i] > 15) return false;
        }
        BytesPerFrame = 2 * rows;
        DataHeader.ByteCount = 0;
        if (BinaryOutput) {
            RecordingHeader.ChannelCount = rows;
            char image[RecordingChannelSize];
            Output->seek(0);
            EncodeRecordingFileHeader(RecordingHeader, image);
            Output->write(image, RecordingHeaderSize);
            for (int i = 0; i < rows; ++i) {
                EncodeRecordingChannelRecord(ChannelRecords[data[i]], image);
                Output->write(image, RecordingChannelSize);
            }
            EncodeRecordingDataHeader(DataHeader, image);
            Output->write(image, RecordingDataHeaderSize);
        }
        ByteCountPos = Output->pos() - 4;
    }
    TotalFrames += frames;
    LastFrames = frames;
    if (frames > 0) {
        // The array's memory from element (0, 1) on holds the frames exactly as
        // the file lays them out: one write, no conversion.
        const qint64 written =
            Output->write(reinterpret_cast<const char*>(data + rows), static_cast<qint64>(rows) * frames * 2);
        if (written > 0) DataHeader.ByteCount += static_cast<std::uint32_t>(written);
    }
    return true;
}

void CloseRecordingFile() {
    if (!Output) return;
    if (BinaryOutput && ByteCountPos > 0) {
        char image[RecordingDataHeaderSize];
        EncodeRecordingDataHeader(DataHeader, image);
        Output->seek(ByteCountPos);
        Output->write(image + 4, 4);
    }
    if (!BinaryOutput) {
        // The frames of a data-only file start at 0, so the position is their
        // byte count (ByteCount has 32 bits and wraps on long recordings).
        const qint64 sampleBytes = Output->pos();
        if (sampleBytes < RecordingHeaderSize) {
            // No byte of the provisional header may stay in a data-only file.
            Output->flush();
            Output->resize(sampleBytes);
        }
    }
    CloseOutput();
}
