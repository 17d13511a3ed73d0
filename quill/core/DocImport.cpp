#include "DocImport.h"

#include "Ansi.h"
#include "BinTypes.h"
#include "ByteReader.h"
#include "DocFile.h"
#include "Document.h"
#include "cFileDlg.h"
#include "GDIutils.h"
#include "WaitCursor.h"

#include <QFile>
#include <QGuiApplication>
#include <QtGlobal>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// Frames go from the file into the pages unconverted.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

const QString kNotEnoughData = QStringLiteral("Not enough data in the file!");
const QString kBadFormat = QStringLiteral("Error binary file format!");

// A tag's value as the records hold it: four characters, the first in the low byte.
constexpr std::int32_t TagValue(const char (&tag)[5]) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned char>(tag[0])) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(tag[1])) << 8 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(tag[2])) << 16 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(tag[3])) << 24);
}

// The bytes of one record the file still holds (zeros beyond them), for its
// decoder: each field is checked in file order even in a file cut short
// inside the record, and only a field the cut reaches fails as a short read.
template <int Size>
class RecordBytes {
public:
    bool Read(ByteReader& in) {
        got_ = static_cast<int>(std::min<qint64>(in.Remaining(), Size));
        return in.Bytes(bytes_.data(), got_);
    }
    const char* Data() const { return bytes_.data(); }
    // True when the bytes up to offset end were there; else the reader fails
    // as a read past the end.
    bool Has(ByteReader& in, int end) const { return got_ >= end || in.Need(Size - got_ + 1); }

private:
    std::array<char, Size> bytes_{};
    int got_ = 0;
};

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

// Reads the fields in file order and checks each one as soon as it is read,
// so a damaged field is named even in a file cut short after it. A failed
// read returns false with failure empty: the reader's own reason is shown.
bool Import(ByteReader& in, const QString& fileName, DocumentRec& doc, QString& failure) {
    const auto fail = [&failure, &in](const QString& text, const char* check = nullptr) {
        failure = text;
        qCInfo(lcDocFile, "recording refused at byte %lld: %s", static_cast<long long>(in.Position()),
               check ? check : qUtf8Printable(text));
        return false;
    };
    if (in.Remaining() < 4) return fail(kNotEnoughData);

    // Fields are checked in the order the records hold them.
    RecordBytes<RecordingHeaderSize> head;
    if (!head.Read(in)) return false;
    const RecordingFileHeader header = DecodeRecordingFileHeader(head.Data());
    if (header.Tag != TagValue("ABIN")) return fail(QStringLiteral("Load \"DAT\" files unsupported in this version!"));
    const QString unknownFormat = QStringLiteral("Unknown format of the binary file!");
    if (!head.Has(in, 6)) return false;
    if (header.VersionMajor != VersionMajor) return fail(unknownFormat, "major version differs");
    if (!head.Has(in, 8)) return false;
    if (header.VersionMinor < 0 || header.VersionMinor > VersionMinor) return fail(unknownFormat, "minor version newer");
    if (!head.Has(in, 24)) return false;
    const SystemTime& t = header.StartTime;
    const QDate date(t.Year, t.Month, t.Day);
    const QTime time(t.Hour, t.Minute, t.Second);
    // The chart reader's range of dates, so what is imported can be saved and opened again.
    if (!date.isValid() || !time.isValid() || date < QDate(1899, 12, 30) || date > QDate(9999, 12, 31))
        return fail(kBadFormat, "start date or time invalid");
    if (!head.Has(in, 28)) return false;
    const float rate = header.SampleRate;
    if (!(rate > 0) || !std::isfinite(rate)) return fail(kBadFormat, "rate not a finite value above 0");
    if (!head.Has(in, 32)) return false;
    if (header.SampleFormat != SampleFormatInt16) {
        return fail(QStringLiteral("Unsupport \"%1\" data format!").arg(FormatName(header.SampleFormat)));
    }
    if (!head.Has(in, RecordingHeaderSize)) return false;
    const std::int32_t n = header.ChannelCount;
    if (n < 1 || n > DocumentChannels) return fail(QStringLiteral("Wrong number of Channels!"));

    doc.Blocks.assign(1, BlockRec{});
    BlockRec& block = doc.Blocks[0];
    block.Rate = rate;
    block.Columns = static_cast<std::int16_t>(n);
    block.ChannelOf.assign(n, 0);
    block.Scale.assign(n, 0.0f);
    block.Offset.assign(n, 0.0f);
    doc.Channels = Document.Channels;
    if (doc.Channels.size() != DocumentChannels) doc.Channels.resize(DocumentChannels);
    doc.Graphs.resize(n);

    for (int i = 0; i < n; ++i) {
        RecordBytes<RecordingChannelSize> bytes;
        if (!bytes.Read(in) || !bytes.Has(in, 4)) return false;
        const RecordingChannelRecord record = DecodeRecordingChannelRecord(bytes.Data());
        if (record.Tag != TagValue("ADCh")) return fail(kBadFormat, "channel tag is not ADCh");
        if (!bytes.Has(in, 8)) return false;
        // Channel numbers only name the document's 16 channel records.
        const auto ch = static_cast<std::int16_t>(std::llabs(static_cast<long long>(record.Channel)) % 256);
        if (ch >= DocumentChannels) return fail(kBadFormat, "channel number beyond 15");
        block.ChannelOf[i] = ch;
        doc.Graphs[i] = i < static_cast<int>(Document.Graphs.size()) ? Document.Graphs[i]
                                                                      : DefaultGraph(ch, doc.Channels[ch]);
        doc.Graphs[i].Channel = ch;
        if (!bytes.Has(in, RecordingChannelSize)) return false;
        const char* title = record.Title.data();
        const auto* end = static_cast<const char*>(std::memchr(title, 0, RecordingTitleSize));
        doc.Channels[ch].Title = FromAnsi(title, end ? end - title : RecordingTitleSize);
        const float scale = record.Scale;
        const float codesPerUnit = 1.0f / scale;
        if (scale == 0.0f || !std::isfinite(scale) || !std::isfinite(codesPerUnit) || codesPerUnit == 0.0f) {
            return fail(kBadFormat, "channel scale zero or not finite");
        }
        block.Scale[i] = codesPerUnit;
        block.Offset[i] = 0.0f;
    }

    RecordBytes<RecordingDataHeaderSize> data;
    if (!data.Read(in) || !data.Has(in, 4)) return false;
    if (DecodeRecordingDataHeader(data.Data()).Tag != TagValue("data")) return fail(kBadFormat, "data tag missing");
    // The frames run to the end of the file; ByteCount is not needed.
    if (!data.Has(in, RecordingDataHeaderSize)) return false;

    const qint64 frames = in.Remaining() / (2 * n);
    if (frames < 2) return fail(kNotEnoughData, "fewer than 2 frames");
    if (frames > std::numeric_limits<std::int32_t>::max()) return fail(kBadFormat, "more frames than a block holds");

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

// A refusal as the window shows it: the file named, then the reason.
FileResult ImportFailure(const QString& fileName, const QString& text) {
    return FileResult::Failure(QStringLiteral("Error loading \"%1\"!\r\n\r\n%2").arg(fileName, text),
                               QStringLiteral("Load binary file"));
}

}  // namespace

FileResult ImportBinaryStream(QIODevice& device, const QString& FileName) {
    ByteReader in(device);
    DocumentRec doc;
    QString failure;
    bool read = false;
    try {
        read = Import(in, FileName, doc, failure);
    } catch (const std::bad_alloc&) {
        // The open document is untouched; only what was read here is dropped.
        doc = DocumentRec{};
        qCWarning(lcDocFile, "out of memory importing at byte %lld", static_cast<long long>(in.Position()));
        failure = QStringLiteral("Not enough memory to load the file!");
    }
    if (!read) {
        ClearLoadDocument();
        if (failure.isEmpty())
            qCInfo(lcDocFile, "recording refused at byte %lld: %s", static_cast<long long>(in.Position()),
                   qUtf8Printable(in.Failure()));
        return ImportFailure(FileName, failure.isEmpty() ? in.Failure() : failure);
    }
    LoadDocument = std::move(doc);
    LoadDocument.Caches.clear();
    return FileResult::Success();
}

FileResult ImportBinaryFile(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ClearLoadDocument();
        return ImportFailure(FileName, file.errorString());
    }
    return ImportBinaryStream(file, FileName);
}

FileResult ImportTextFile(const QString&) {
    return FileResult::Failure(QStringLiteral("Unsupported in this version!"), QStringLiteral("Open Text Files"));
}

FileResult ImportSoundFile(const QString&) {
    return FileResult::Failure(QStringLiteral("Unsupported in this version!"), QStringLiteral("Open Sound Files"));
}
