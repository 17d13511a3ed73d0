#include "DocImport.h"

#include "Ansi.h"
#include "BinTypes.h"
#include "ByteReader.h"
#include "DialogService.h"
#include "Document.h"
#include "cFileDlg.h"
#include "GDIutils.h"

#include <QFile>
#include <QGuiApplication>
#include <QtGlobal>

#include <cmath>
#include <cstdlib>
#include <cstring>

// Frames go from the file into the pages unconverted.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

const QString kNotEnoughData = QStringLiteral("Not enough data in the file!");
const QString kBadFormat = QStringLiteral("Error binary file format!");

// The hourglass while the samples are read (when there is a screen at all).
class WaitCursor {
public:
    WaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};

bool SameTag(const char* bytes, const char* tag) { return std::memcmp(bytes, tag, 4) == 0; }

QString FormatName(std::int32_t format) {
    switch (format) {
    case 1: return QStringLiteral("Long");
    case 2: return QStringLiteral("Single");
    case 3: return QStringLiteral("Double");
    default: return QString();
    }
}

// A graph for a channel record beyond the current document's graphs.
GraphRec DefaultGraph(std::int16_t channel, const ChannelRec& rec) {
    GraphRec g;
    g.Channel = channel;
    const int div = std::clamp<int>(rec.DivIndex, 0, 18);
    g.VoltsPerDiv = static_cast<float>(ScaleSteps[div]) / 1000.0f;
    return g;
}

bool Import(ByteReader& in, const QString& fileName, DocumentRec& doc, QString& failure) {
    const auto fail = [&failure](const QString& text) {
        failure = text;
        return false;
    };
    if (in.Remaining() < 4) return fail(kNotEnoughData);

    char head[RecordingHeaderSize];
    if (!in.Bytes(head, 4)) return fail(kNotEnoughData);
    if (!SameTag(head, "ABIN")) return fail(QStringLiteral("Load \"DAT\" files unsupported in this version!"));
    if (!in.Bytes(head + 4, RecordingHeaderSize - 4)) return fail(kNotEnoughData);
    const RecordingFileHeader header = DecodeRecordingFileHeader(head);
    if (header.VersionMajor != VersionMajor || header.VersionMinor < 0 || header.VersionMinor > VersionMinor) {
        return fail(QStringLiteral("Unknown format of the binary file!"));
    }
    if (!(header.SampleRate > 0) || !std::isfinite(header.SampleRate)) return fail(kBadFormat);
    if (header.SampleFormat != SampleFormatInt16) {
        return fail(QStringLiteral("Unsupport \"%1\" data format!").arg(FormatName(header.SampleFormat)));
    }
    const std::int32_t n = header.ChannelCount;
    if (n < 1 || n > DocumentChannels) return fail(QStringLiteral("Wrong number of Channels!"));
    const SystemTime& t = header.StartTime;
    const QDate date(t.Year, t.Month, t.Day);
    const QTime time(t.Hour, t.Minute, t.Second);
    if (!date.isValid() || !time.isValid() || date < QDate(1899, 12, 30)) return fail(kBadFormat);

    doc.Blocks.assign(1, BlockRec{});
    BlockRec& block = doc.Blocks[0];
    block.Rate = header.SampleRate;
    block.Columns = static_cast<std::int16_t>(n);
    block.ChannelOf.assign(n, 0);
    block.Scale.assign(n, 0.0f);
    block.Offset.assign(n, 0.0f);
    doc.Channels = Document.Channels;
    if (doc.Channels.size() != DocumentChannels) doc.Channels.resize(DocumentChannels);
    doc.Graphs.resize(n);

    for (int i = 0; i < n; ++i) {
        char image[RecordingChannelSize];
        if (!in.Bytes(image, RecordingChannelSize)) return fail(kNotEnoughData);
        if (!SameTag(image, "ADCh")) return fail(kBadFormat);
        const RecordingChannelRecord record = DecodeRecordingChannelRecord(image);
        // Channel numbers only name the document's 16 channel records.
        const auto ch = static_cast<std::int16_t>(std::llabs(static_cast<long long>(record.Channel)) % 256);
        if (ch >= DocumentChannels) return fail(kBadFormat);
        block.ChannelOf[i] = ch;
        doc.Graphs[i] = i < static_cast<int>(Document.Graphs.size()) ? Document.Graphs[i]
                                                                      : DefaultGraph(ch, doc.Channels[ch]);
        doc.Graphs[i].Channel = ch;
        const auto* end = static_cast<const char*>(std::memchr(record.Title.data(), 0, RecordingTitleSize));
        doc.Channels[ch].Title = FromAnsi(record.Title.data(), end ? end - record.Title.data() : RecordingTitleSize);
        const float codesPerUnit = 1.0f / record.Scale;
        if (record.Scale == 0.0f || !std::isfinite(record.Scale) || !std::isfinite(codesPerUnit) ||
            codesPerUnit == 0.0f) {
            return fail(kBadFormat);
        }
        block.Scale[i] = codesPerUnit;
        block.Offset[i] = 0.0f;
    }

    char dataHeader[RecordingDataHeaderSize];
    if (!in.Bytes(dataHeader, RecordingDataHeaderSize)) return fail(kNotEnoughData);
    if (!SameTag(dataHeader, "data")) return fail(kBadFormat);

    // The frames run to the end of the file; ByteCount is not needed.
    const qint64 frames = in.Remaining() / (2 * n);
    if (frames < 2) return fail(kNotEnoughData);
    if (frames > std::numeric_limits<std::int32_t>::max()) return fail(kBadFormat);

    WaitCursor wait;
    block.Samples = 0;
    block.Pages.assign(1, PageRec{});
    block.Pages[0].Data.Reset(n, PageSamples);
    for (int c = 0; c < n; ++c) block.Pages[0].Data(c, 0) = block.ChannelOf[c];
    qint64 next = 1;
    for (;;) {
        PageRec& page = block.Pages.back();
        const auto take = static_cast<std::int32_t>(std::min<qint64>(frames - next + 1, PageSamples));
        if (!in.Bytes(page.Data.Frame(1), qint64(2) * n * take)) return fail(in.Failure());
        page.Count = take;
        block.Samples += take;
        next += take;
        if (frames - next + 1 <= 0) break;
        PageRec copy = page;
        copy.Count = 0;
        block.Pages.push_back(std::move(copy));
    }
    block.PageCount = static_cast<std::int32_t>(block.Pages.size());

    block.Start = DateFromDateTime(QDateTime(date, time));
    block.Title = cFileDlg::ExtractFileTitle(fileName);
    block.Bits = 16;

    doc.Header = Document.Header;
    DocHeader& h = doc.Header;
    h.ADCName = QStringLiteral("Binary");
    h.BlockCount = 1;
    h.CurBlock = 0;
    h.GraphCount = static_cast<std::int16_t>(n);
    h.CurGraph = 0;
    h.ChannelCount = DocumentChannels;
    h.TotalSamples = block.Samples;
    h.ViewRight = 0;
    h.ViewOffset = 0;
    return true;
}

void ShowImportFailure(const QString& fileName, const QString& text) {
    MsgBox(QStringLiteral("Error loading \"%1\"!\r\n\r\n%2").arg(fileName, text), MB_OK | MB_ICONEXCLAMATION,
           QStringLiteral("Load binary file"));
}

void ClearLoadDocument() {
    LoadDocument.Graphs.clear();
    LoadDocument.Channels.clear();
    LoadDocument.Blocks.clear();
    LoadDocument.Caches.clear();
}

}  // namespace

bool ImportBinaryStream(QIODevice& device, const QString& FileName) {
    ByteReader in(device);
    DocumentRec doc;
    QString failure;
    if (!Import(in, FileName, doc, failure)) {
        ClearLoadDocument();
        ShowImportFailure(FileName, failure.isEmpty() ? in.Failure() : failure);
        return false;
    }
    LoadDocument.Header = std::move(doc.Header);
    LoadDocument.Graphs = std::move(doc.Graphs);
    LoadDocument.Channels = std::move(doc.Channels);
    LoadDocument.Blocks = std::move(doc.Blocks);
    LoadDocument.Caches.clear();
    return true;
}

bool ImportBinaryFile(QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ClearLoadDocument();
        ShowImportFailure(FileName, file.errorString());
        return false;
    }
    return ImportBinaryStream(file, FileName);
}

bool ImportTextFile(const QString&) {
    MsgBox(QStringLiteral("Unsupported in this version!"), MB_OK | MB_ICONEXCLAMATION, QStringLiteral("Open Text Files"));
    return false;
}

bool ImportSoundFile(const QString&) {
    MsgBox(QStringLiteral("Unsupported in this version!"), MB_OK | MB_ICONEXCLAMATION, QStringLiteral("Open Sound Files"));
    return false;
}
