#include "DocImport.h"

#include "Ansi.h"
#include "BinTypes.h"
#include "ByteReader.h"
#include "DialogService.h"
#include "DocFile.h"
#include "Document.h"
#include "cFileDlg.h"
#include "GDIutils.h"
#include "WaitCursor.h"

#include <QFile>
#include <QGuiApplication>
#include <QtGlobal>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// Frames go from the file into the pages unconverted.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

const QString kNotEnoughData = QStringLiteral("Not enough data in the file!");
const QString kBadFormat = QStringLiteral("Error binary file format!");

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

    char tag[4];
    if (!in.Bytes(tag, 4)) return false;
    if (!SameTag(tag, "ABIN")) return fail(QStringLiteral("Load \"DAT\" files unsupported in this version!"));
    const QString unknownFormat = QStringLiteral("Unknown format of the binary file!");
    std::int16_t major = 0, minor = 0;
    if (!in.I16(major)) return false;
    if (major != VersionMajor) return fail(unknownFormat, "major version differs");
    if (!in.I16(minor)) return false;
    if (minor < 0 || minor > VersionMinor) return fail(unknownFormat, "minor version newer");
    SystemTime t;
    for (std::uint16_t* field : {&t.Year, &t.Month, &t.DayOfWeek, &t.Day, &t.Hour, &t.Minute, &t.Second,
                                 &t.Milliseconds}) {
        if (!in.U16(*field)) return false;
    }
    const QDate date(t.Year, t.Month, t.Day);
    const QTime time(t.Hour, t.Minute, t.Second);
    // The chart reader's range of dates, so what is imported can be saved and opened again.
    if (!date.isValid() || !time.isValid() || date < QDate(1899, 12, 30) || date > QDate(9999, 12, 31))
        return fail(kBadFormat, "start date or time invalid");
    float rate = 0.0f;
    if (!in.F32(rate)) return false;
    if (!(rate > 0) || !std::isfinite(rate)) return fail(kBadFormat, "rate not a finite value above 0");
    std::int32_t format = 0;
    if (!in.I32(format)) return false;
    if (format != SampleFormatInt16) {
        return fail(QStringLiteral("Unsupport \"%1\" data format!").arg(FormatName(format)));
    }
    std::int32_t n = 0;
    if (!in.I32(n)) return false;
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
        if (!in.Bytes(tag, 4)) return false;
        if (!SameTag(tag, "ADCh")) return fail(kBadFormat, "channel tag is not ADCh");
        std::int32_t channel = 0;
        if (!in.I32(channel)) return false;
        // Channel numbers only name the document's 16 channel records.
        const auto ch = static_cast<std::int16_t>(std::llabs(static_cast<long long>(channel)) % 256);
        if (ch >= DocumentChannels) return fail(kBadFormat, "channel number beyond 15");
        block.ChannelOf[i] = ch;
        doc.Graphs[i] = i < static_cast<int>(Document.Graphs.size()) ? Document.Graphs[i]
                                                                      : DefaultGraph(ch, doc.Channels[ch]);
        doc.Graphs[i].Channel = ch;
        char title[RecordingTitleSize];
        if (!in.Bytes(title, RecordingTitleSize)) return false;
        const auto* end = static_cast<const char*>(std::memchr(title, 0, RecordingTitleSize));
        doc.Channels[ch].Title = FromAnsi(title, end ? end - title : RecordingTitleSize);
        float scale = 0.0f;
        if (!in.F32(scale)) return false;
        const float codesPerUnit = 1.0f / scale;
        if (scale == 0.0f || !std::isfinite(scale) || !std::isfinite(codesPerUnit) || codesPerUnit == 0.0f) {
            return fail(kBadFormat, "channel scale zero or not finite");
        }
        block.Scale[i] = codesPerUnit;
        block.Offset[i] = 0.0f;
    }

    if (!in.Bytes(tag, 4)) return false;
    if (!SameTag(tag, "data")) return fail(kBadFormat, "data tag missing");
    // The frames run to the end of the file; ByteCount is not needed.
    std::uint32_t byteCount = 0;
    if (!in.U32(byteCount)) return false;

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

void ShowImportFailure(const QString& fileName, const QString& text) {
    MsgBox(QStringLiteral("Error loading \"%1\"!\r\n\r\n%2").arg(fileName, text), MB_OK | MB_ICONEXCLAMATION,
           QStringLiteral("Load binary file"));
}

}  // namespace

bool ImportBinaryStream(QIODevice& device, const QString& FileName) {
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
        ShowImportFailure(FileName, failure.isEmpty() ? in.Failure() : failure);
        return false;
    }
    LoadDocument = std::move(doc);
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
