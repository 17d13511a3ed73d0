/*
 * Saves and loads the document's binary image: a header, its graphs, the channel records and, for
 * a chart, every block with its pages of codes. Writers and readers walk the same fields in the
 * same order, so a change on one side must be matched on the other. Saving builds the whole image
 * inside SaveFile's callback. Loading reads into a separate DocumentRec, refuses the file at the
 * first failed check, and hands the result over only on success. A read on a worker thread gets
 * its cancel flag, progress counter and page events through thread-local state that ReadControl
 * installs for the length of that read.
 */
#include "DocFile.h"

#include "Ansi.h"
#include "BlockStore.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "DialogService.h"
#include "Document.h"
#include "Formats.h"
#include "SaveFile.h"
#include "mMain.h"

#include <QFile>
#include <QLoggingCategory>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <new>

// Page codes go between memory and file unconverted.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

// Log category for the refusals, open failures and out-of-memory notes written below.
Q_LOGGING_CATEGORY(lcDocFile, "quill.docfile")

namespace {

constexpr int kGraphImageSize = 24;
// The first Date the reader refuses: 1 January 10000 (all of 31 December
// 9999 is taken, as the importer takes it).
constexpr double kDateAfterLastDay = 2958466.0;

// Exporter for .txt saving, kept in a function-local static. It stays empty until SetTextExport
// sets it, and while it is empty SaveDocumentFile fails a .txt save without a message.
TextExportFunction& TextExport() {
    static TextExportFunction exporter;
    return exporter;
}

// Load failures are shown through this one message box, with an OK button and an exclamation icon.
void ShowFailure(const QString& text, const QString& title) { MsgBox(text, MB_OK | MB_ICONEXCLAMATION, title); }

// ---- writing ----

void WriteTag(ByteWriter& out, const Tag4& tag) { out.Bytes(tag.data(), 4); }

// Writes the dimension count as an i16, then each dimension's count and a lower bound of 0, 8
// bytes per dimension; ReadDescriptor refuses any other lower bound. A two-dimension page
// descriptor therefore takes 2 + 16 = 18 bytes.
void WriteDescriptor(ByteWriter& out, std::initializer_list<std::int32_t> counts) {
    out.I16(static_cast<std::int16_t>(counts.size()));
    for (std::int32_t count : counts) {
        out.I32(count);
        out.I32(0);  // lower bound
    }
}

// The field order must match ReadHeader byte for byte. The channel count written is always
// DocumentChannels, whatever h.ChannelCount holds, because ReadDocument refuses any other value.
void WriteHeader(ByteWriter& out, const DocHeader& h, const Tag4& magic) {
    WriteTag(out, magic);
    out.I16(h.VerMajor);
    out.I16(h.VerMinor);
    out.I16(h.VerRevision);
    out.I16(DocumentChannels);
    out.I16(h.GraphCount);
    out.I16(h.CurGraph);
    out.I16(h.BlockCount);
    out.I16(h.CurBlock);
    out.I32(h.TotalSamples);
    out.I16(h.TimeScale);
    out.Bytes(h.Gap.data(), h.Gap.size());
    out.I32(h.ViewRight);
    out.I32(h.ViewOffset);
    out.F32(h.Rate);
    out.Text(h.ADCName);
    out.Text(h.Notes);
    out.Bytes(h.Reserved.data(), h.Reserved.size());
}

void WriteGraph(ByteWriter& out, const GraphRec& g) {
    WriteTag(out, g.Tag);
    out.I16(g.Channel);
    out.Bytes(g.Gap.data(), g.Gap.size());
    out.I32(g.Position);
    out.I32(g.Zero);
    out.F32(g.VoltsPerDiv);
    out.Bytes(g.Reserved.data(), g.Reserved.size());
}

void WriteChannel(ByteWriter& out, const ChannelRec& c) {
    WriteTag(out, c.Tag);
    out.I16(c.Color);
    out.I16(c.Pattern);
    out.I16(c.DivIndex);
    out.I16(c.Reserved1);
    out.I16(c.RangeIndex);
    out.Bytes(c.Gap.data(), c.Gap.size());
    out.F32(c.Gain);
    out.F32(c.Offset);
    out.F32(c.PrintA);
    out.F32(c.PrintB);
    out.Text(c.Title);
    out.Text(c.Spare);
    out.Bytes(c.Reserved2.data(), c.Reserved2.size());
}

// A page image holds the tag, Count, a {columns, Count + 1} descriptor, and then Count + 1 slots
// of columns codes at 2 bytes each, slot 0 included.
void WritePage(ByteWriter& out, const PageRec& page, int columns) {
    WriteTag(out, page.Tag);
    out.I32(page.Count);
    WriteDescriptor(out, {columns, page.Count + 1});
    // Slots 0..Count, frame by frame, straight from the page's memory.
    const int stored = std::min(page.Count, page.Data.LastSlot());
    if (stored >= 0 && page.Data.Columns() == columns) {
        out.Bytes(page.Data.Frame(0), qint64(2) * columns * (stored + 1));
        out.Zeros(qint64(2) * columns * (page.Count - stored));
    } else {
        out.Zeros(qint64(2) * columns * (page.Count + 1));
    }
}

// Mirrors ReadBlock. Each per-column array carries a one-dimension descriptor, and the page count
// is written twice: as a plain i32 and as the Pages descriptor's count. The reader requires the
// two to agree.
void WriteBlock(ByteWriter& out, const BlockRec& b) {
    WriteTag(out, b.Tag);
    out.I32(b.Samples);
    out.F32(b.Rate);
    out.U8(b.Bits);
    out.Bytes(b.Gap.data(), b.Gap.size());
    out.Text(b.ADCName);
    out.Text(b.Title);
    out.Text(b.Note);
    out.F64(b.Start);
    out.Bytes(b.Reserved.data(), b.Reserved.size());
    out.I16(b.Columns);
    out.Bytes(b.Gap2.data(), b.Gap2.size());
    WriteDescriptor(out, {static_cast<std::int32_t>(b.ChannelOf.size())});
    for (std::int16_t ch : b.ChannelOf) out.I16(ch);
    WriteDescriptor(out, {static_cast<std::int32_t>(b.Scale.size())});
    for (float s : b.Scale) out.F32(s);
    WriteDescriptor(out, {static_cast<std::int32_t>(b.Offset.size())});
    for (float o : b.Offset) out.F32(o);
    out.I32(static_cast<std::int32_t>(b.Pages.size()));
    WriteDescriptor(out, {static_cast<std::int32_t>(b.Pages.size())});
    for (const PageRec& page : b.Pages) WritePage(out, page, b.Columns);
}

// A text whose ANSI bytes a u16 count cannot describe; empty when all fit.
QString TooLongText(bool withBlocks) {
    // The byte length after ANSI conversion decides, not the character count. The checks run in
    // file order, and the first text that is too long is the one named.
    const auto tooLong = [](const QString& text) { return ToAnsi(text).size() > ByteWriter::MaxTextBytes; };
    const DocHeader& h = Document.Header;
    if (tooLong(h.ADCName)) return QStringLiteral("the converter name");
    if (tooLong(h.Notes)) return QStringLiteral("the common notes");
    for (std::size_t c = 0; c < Document.Channels.size(); ++c) {
        const ChannelRec& rec = Document.Channels[c];
        if (tooLong(rec.Title) || tooLong(rec.Spare)) return QStringLiteral("the title of channel %1").arg(c + 1);
    }
    // A settings file holds no blocks, so block texts are checked only for a chart.
    if (!withBlocks) return {};
    for (std::size_t b = 0; b < Document.Blocks.size(); ++b) {
        const BlockRec& blk = Document.Blocks[b];
        if (tooLong(blk.ADCName) || tooLong(blk.Title)) return QStringLiteral("the title of block %1").arg(b + 1);
        if (tooLong(blk.Note)) return QStringLiteral("the note of block %1").arg(b + 1);
    }
    return {};
}

// Writes either a chart (chart magic, blocks included) or a settings file (settings magic; header,
// graphs and channels only). The texts are checked first, so a text that is too long fails the
// save before any file is touched.
FileResult WriteDocument(const QString& fileName, bool chart) {
    const QString tooLong = TooLongText(chart);
    if (!tooLong.isEmpty()) {
        return FileResult::Failure(QStringLiteral("Text too long to be saved: %1 holds more than %2 characters!")
                                       .arg(tooLong)
                                       .arg(ByteWriter::MaxTextBytes),
                                   AppTitle);
    }
    // A file beside the target replaces it only once complete and on the disk.
    QString failure;
    const SaveResult saved = SaveFile(fileName, [&](QIODevice& file) {
        ByteWriter out(file);
        const Tag4 magic = chart ? Tag4{'Q', 'M', 'C', '\0'} : Tag4{'Q', 'M', 'S', '\0'};
        WriteHeader(out, Document.Header, magic);
        // At most GraphCount graph records are written, which is the number ReadDocument reads
        // after the header.
        for (int g = 0; g < Document.Header.GraphCount && g < static_cast<int>(Document.Graphs.size()); ++g) {
            WriteGraph(out, Document.Graphs[g]);
        }
        for (const ChannelRec& c : Document.Channels) WriteChannel(out, c);
        if (chart) {
            for (const BlockRec& b : Document.Blocks) WriteBlock(out, b);
        }
        // The writer's own failure text is kept for the message, and out.Ok() tells SaveFile
        // whether the image was written completely.
        failure = out.Failure();
        return out.Ok();
    });
    // A failure that SaveFile reports with a code keeps its own reason; otherwise the writer's
    // failure text explains it.
    if (!saved) return FileResult::Failure(FileErrorText(fileName, saved.Code ? saved.Reason : failure), AppTitle);
    return FileResult::Success();
}

// Refuses without a message when there are fewer than two samples, which is the same floor the
// reader applies to charts. It commits calculated channels when asked, then trims page slots and
// writes the file.
FileResult SaveChart(const QString& fileName, bool commitCalculated) {
    DocHeader& h = Document.Header;
    if (h.TotalSamples < 2) return FileResult::Failure();
    bool committed = false;
    if (commitCalculated && HasCalculatedData()) {
        // Writes each channel's calculated points into its block columns, so the saved codes
        // include them.
        for (std::int16_t ch = 0; ch < DocumentChannels; ++ch) CommitCalculatedChannel(ch);
        committed = true;
    }
    // Keeps the header's channel count equal to the value the file records.
    h.ChannelCount = DocumentChannels;
    // A page keeps only the slots it fills, in memory as in the file.
    TrimPageSlots();
    FileResult written = WriteDocument(fileName, true);
    if (!written) {
        // The committed codes are in no file yet, and no Calculated flag
        // remembers them any more.
        if (committed) Modified = true;
        return written;
    }
    // The document in memory now matches the file on disk.
    Modified = false;
    return written;
}

// ---- reading ----

// Why a load failed: a check (empty description), or the reader's reason.
struct LoadFailure {
    bool versionMessage = false;
    QString text;
};

bool ReadTag(ByteReader& in, Tag4& tag) { return in.Bytes(tag.data(), 4); }

// Cancel and progress of the read running on this thread, if any.
thread_local const std::atomic<bool>* tCancel = nullptr;
thread_local std::atomic<qint64>* tBytesRead = nullptr;
// Only ReadControl's constructor resets tCancelled. Once a read is cancelled the flag stays set,
// so every later KeepReading in that read stops as well.
thread_local bool tCancelled = false;
thread_local PageReadObserver* tObserver = nullptr;

// Installs the cancel flag, progress counter and observer for reads on this thread while the
// object lives. The destructor clears them, including when the read throws.
class ReadControl {
public:
    ReadControl(const std::atomic<bool>* cancel, std::atomic<qint64>* bytesRead, PageReadObserver* observer) {
        tCancel = cancel;
        tBytesRead = bytesRead;
        tObserver = observer;
        tCancelled = false;
    }
    ~ReadControl() {
        tCancel = nullptr;
        tBytesRead = nullptr;
        tObserver = nullptr;
    }
    ReadControl(const ReadControl&) = delete;
    ReadControl& operator=(const ReadControl&) = delete;
};

// ReadInto uses this to tell a cancelled read from a refused one, so that a cancel shows no
// message.
bool ReadCancelled() { return tCancelled; }

// Between pages: reports the bytes read and stops once cancelled.
bool KeepReading(const ByteReader& in) {
    // Relaxed ordering is enough here: the counter only reports progress, and the flag is checked
    // again before every page.
    if (tBytesRead) tBytesRead->store(in.Position(), std::memory_order_relaxed);
    if (tCancel && tCancel->load(std::memory_order_relaxed)) tCancelled = true;
    return !tCancelled;
}

// A check that refuses the file: the user sees the one message of the
// reader, the log says which check it was and where.
bool Refuse(const ByteReader& in, const char* check) {
    // Always returns false, so a check can end its function with return Refuse(...).
    qCInfo(lcDocFile, "file refused at byte %lld: %s", static_cast<long long>(in.Position()), check);
    return false;
}

// An array descriptor of the given dimension counts, lower bounds 0.
bool ReadDescriptor(ByteReader& in, std::initializer_list<std::int32_t> counts, const char* what) {
    std::int16_t dims = 0;
    if (!in.I16(dims)) return false;
    if (dims != static_cast<std::int16_t>(counts.size())) return Refuse(in, what);
    for (std::int32_t expected : counts) {
        std::int32_t count = 0;
        std::int32_t lower = 0;
        if (!in.I32(count) || !in.I32(lower)) return false;
        if (count != expected || lower != 0) return Refuse(in, what);
    }
    return true;
}

// The && chain stops at the first field the file lacks. The order mirrors WriteHeader, and no
// field is checked here.
bool ReadHeader(ByteReader& in, DocHeader& h) {
    return ReadTag(in, h.Magic) && in.I16(h.VerMajor) && in.I16(h.VerMinor) && in.I16(h.VerRevision) &&
           in.I16(h.ChannelCount) && in.I16(h.GraphCount) && in.I16(h.CurGraph) && in.I16(h.BlockCount) &&
           in.I16(h.CurBlock) && in.I32(h.TotalSamples) && in.I16(h.TimeScale) && in.Bytes(h.Gap.data(), h.Gap.size()) &&
           in.I32(h.ViewRight) && in.I32(h.ViewOffset) && in.F32(h.Rate) && in.Text(h.ADCName) &&
           in.Text(h.Notes) && in.Bytes(h.Reserved.data(), h.Reserved.size());
}

bool ReadGraph(ByteReader& in, GraphRec& g) {
    return ReadTag(in, g.Tag) && in.I16(g.Channel) && in.Bytes(g.Gap.data(), g.Gap.size()) && in.I32(g.Position) && in.I32(g.Zero) &&
           in.F32(g.VoltsPerDiv) && in.Bytes(g.Reserved.data(), g.Reserved.size());
}

bool ReadChannel(ByteReader& in, ChannelRec& c) {
    return ReadTag(in, c.Tag) && in.I16(c.Color) && in.I16(c.Pattern) && in.I16(c.DivIndex) &&
           in.I16(c.Reserved1) && in.I16(c.RangeIndex) && in.Bytes(c.Gap.data(), c.Gap.size()) && in.F32(c.Gain) && in.F32(c.Offset) &&
           in.F32(c.PrintA) && in.F32(c.PrintB) && in.Text(c.Title) && in.Text(c.Spare) &&
           in.Bytes(c.Reserved2.data(), c.Reserved2.size());
}

// Count must fit a page (0..PageSamples), giving Count + 1 slots; with 16 columns and Count 16384
// that is 2 x 16 x 16385 = 524320 bytes.
bool ReadPage(ByteReader& in, PageRec& page, int columns) {
    if (!ReadTag(in, page.Tag) || !in.I32(page.Count)) return false;
    if (page.Count < 0 || page.Count > PageSamples) return Refuse(in, "page Count outside 0..16384");
    if (!ReadDescriptor(in, {columns, page.Count + 1}, "page data bounds differ from Columns and Count")) return false;
    const qint64 bytes = qint64(2) * columns * (page.Count + 1);
    if (!in.Need(bytes)) return false;  // before any allocation
    // The slots are left uninitialised because the next read fills every byte. If that read fails,
    // ReadInto discards the whole document.
    page.Data.ResetUninitialised(columns, page.Count);
    return in.Bytes(page.Data.Frame(0), bytes);
}

// A block image, checked field by field before anything is allocated.
bool ReadBlock(ByteReader& in, BlockRec& b, std::size_t index) {
    if (!ReadTag(in, b.Tag) || !in.I32(b.Samples) || !in.F32(b.Rate) || !in.U8(b.Bits) || !in.Bytes(b.Gap.data(), b.Gap.size()) ||
        !in.Text(b.ADCName) || !in.Text(b.Title) || !in.Text(b.Note) || !in.F64(b.Start) ||
        !in.Bytes(b.Reserved.data(), b.Reserved.size()) || !in.I16(b.Columns) || !in.Bytes(b.Gap2.data(), b.Gap2.size())) {
        return false;
    }
    // These checks run before the per-column arrays are sized. Writing the tests as !(x > 0) and
    // !(x >= 0) also refuses NaN.
    if (b.Bits < 1 || b.Bits > 16) return Refuse(in, "block Bits outside 1..16");
    if (!(b.Rate > 0) || !std::isfinite(b.Rate)) return Refuse(in, "block Rate not a finite value above 0");
    if (!(b.Start >= 0) || !(b.Start < kDateAfterLastDay)) return Refuse(in, "block Start outside the dates");
    if (b.Samples < 0) return Refuse(in, "block Samples negative");
    if (b.Columns < 1 || b.Columns > DocumentChannels) return Refuse(in, "block Columns outside 1..16");
    const int columns = b.Columns;

    if (!ReadDescriptor(in, {columns}, "ChannelOf bounds differ from Columns")) return false;
    b.ChannelOf.assign(columns, 0);
    for (std::int16_t& ch : b.ChannelOf) {
        if (!in.I16(ch)) return false;
        if (ch < 0 || ch >= DocumentChannels) return Refuse(in, "ChannelOf outside 0..15");
    }
    if (!ReadDescriptor(in, {columns}, "Scale bounds differ from Columns")) return false;
    b.Scale.assign(columns, 0.0f);
    for (float& s : b.Scale) {
        if (!in.F32(s)) return false;
        if (s == 0.0f || !std::isfinite(s)) return Refuse(in, "block Scale zero or not finite");
    }
    if (!ReadDescriptor(in, {columns}, "Offset bounds differ from Columns")) return false;
    b.Offset.assign(columns, 0.0f);
    for (float& o : b.Offset) {
        if (!in.F32(o)) return false;
        if (!std::isfinite(o)) return Refuse(in, "block Offset not finite");
    }

    if (!in.I32(b.PageCount)) return false;
    if (b.PageCount < 0) return Refuse(in, "PageCount negative");
    if (!ReadDescriptor(in, {b.PageCount}, "Pages bounds differ from PageCount")) return false;
    // Every page image takes at least its tag, count, descriptor and slot 0.
    const qint64 smallestPage = 4 + 4 + 18 + 2 * columns;
    // Bounds PageCount by the bytes left before resizing. With 16 columns each page needs at least
    // 4 + 4 + 18 + 32 = 58 bytes, so a million pages require 58000000 bytes still in the file.
    if (!in.Need(qint64(b.PageCount) * smallestPage)) return false;
    b.Pages.resize(b.PageCount);
    // Summed in 64 bits, so many large page counts cannot overflow before the comparison with
    // Samples.
    qint64 samples = 0;
    for (std::int32_t p = 0; p < b.PageCount; ++p) {
        if (!KeepReading(in)) return false;
        if (!ReadPage(in, b.Pages[p], columns)) return false;
        samples += b.Pages[p].Count;
        // The observer sees each page as it is read, then BeforePack and BlockRead once the block
        // is whole; BlockRead also learns whether packing moved the block's pages.
        if (tObserver) tObserver->PageRead(index, p);
    }
    if (samples != b.Samples) return Refuse(in, "block Samples differ from the sum of its page Counts");
    // Packed as each block is read, so the pages of a damaged or sparse block
    // never pile up beside the next block's.
    if (tObserver) tObserver->BeforePack(index);
    bool moved = false;
    if (!RepackBlockPages(b, &moved)) return Refuse(in, "block pages cannot be packed");
    if (tObserver) tObserver->BlockRead(index, moved);
    return true;
}

// Reads and checks in file order: header, graphs, the channel records, then blocks for a chart
// only. A settings file skips the sample and block checks. Out-of-range display values are
// repaired at the end rather than refused.
bool ReadDocument(ByteReader& in, DocumentRec& doc, LoadFailure& failure) {
    DocHeader& h = doc.Header;
    if (!ReadHeader(in, h)) return false;
    const bool setting = h.Magic == Tag4{'Q', 'M', 'S', '\0'};
    if (!setting && h.Magic != Tag4{'Q', 'M', 'C', '\0'}) return Refuse(in, "magic is neither chart nor setting");
    // Only a newer major version is refused, and it gets its own message; a newer minor version is
    // read normally.
    if (h.VerMajor > VersionMajor) {
        failure.versionMessage = true;
        failure.text = QStringLiteral("New version of the program (%1.%2) is required for this file!")
                           .arg(h.VerMajor)
                           .arg(h.VerMinor);
        return Refuse(in, "newer major version");
    }
    if (h.GraphCount < 1 || h.GraphCount > MaxGraphs) return Refuse(in, "GraphCount outside 1..16");
    if (h.CurGraph < 0 || h.CurGraph >= h.GraphCount) return Refuse(in, "CurGraph outside the graphs");
    if (h.TimeScale < 0 || h.TimeScale > 10) return Refuse(in, "TimeScale outside 0..10");
    if (h.ChannelCount != DocumentChannels) return Refuse(in, "ChannelCount is not 16");
    // A value that is not a number would reach every scale and drawing.
    if (!std::isfinite(h.Rate)) return Refuse(in, "header Rate not finite");
    // CurBlock may be -1. A chart must hold at least two samples, the same floor SaveChart
    // applies.
    if (!setting && (h.TotalSamples < 2 || h.BlockCount < 1 || h.CurBlock < -1 || h.CurBlock >= h.BlockCount)) {
        return Refuse(in, "chart TotalSamples, BlockCount or CurBlock out of range");
    }

    doc.Graphs.resize(h.GraphCount);
    for (GraphRec& g : doc.Graphs) {
        if (!ReadGraph(in, g)) return false;
        if (!std::isfinite(g.VoltsPerDiv)) return Refuse(in, "graph VoltsPerDiv not finite");
    }
    doc.Channels.resize(DocumentChannels);
    for (ChannelRec& c : doc.Channels) {
        if (!ReadChannel(in, c)) return false;
        if (!std::isfinite(c.Gain) || !std::isfinite(c.Offset) || !std::isfinite(c.PrintA) || !std::isfinite(c.PrintB))
            return Refuse(in, "channel Gain, Offset, PrintA or PrintB not finite");
    }
    if (!setting) {
        // No block image is smaller than this: bounds the count before allocating.
        constexpr qint64 smallestBlock = 88;
        if (!in.Need(qint64(h.BlockCount) * smallestBlock)) return false;
        doc.Blocks.resize(h.BlockCount);
        qint64 total = 0;
        for (std::size_t b = 0; b < doc.Blocks.size(); ++b) {
            if (!ReadBlock(in, doc.Blocks[b], b)) return false;
            // Each block's Samples already equals the sum of its pages, so the header's
            // TotalSamples must equal the sum over the blocks.
            total += doc.Blocks[b].Samples;
        }
        if (total != h.TotalSamples) return Refuse(in, "TotalSamples differ from the blocks' Samples");
    }

    // Repairs the program has always made.
    for (GraphRec& g : doc.Graphs) {
        // A graph channel outside -1..15 is set to -1 instead of refusing the file.
        if (g.Channel < -1 || g.Channel > 15) g.Channel = -1;
    }
    for (ChannelRec& c : doc.Channels) {
        // Out-of-range colours are folded into 0..11: -13 becomes 1 and 14 becomes 2.
        if (c.Color < 0 || c.Color > 11) c.Color = static_cast<std::int16_t>(std::abs(c.Color) % 12);
        // A fill or scale step the program does not have: the new channel's.
        if (c.Pattern < 0 || c.Pattern > 7) c.Pattern = 1;
        if (c.DivIndex < 0 || c.DivIndex > 18) c.DivIndex = 6;
    }
    return true;
}

}  // namespace

// Replaces any exporter set earlier; an empty one turns .txt saving off again.
void SetTextExport(TextExportFunction exporter) { TextExport() = std::move(exporter); }

FileResult SaveDocumentFile(const QString& FileName, bool commitCalculated) {
    // The format is chosen by the last three letters of the name in any case, not by a full
    // extension, so a name ending in qmc without a dot also saves as a chart.
    const QString ext = FileName.right(3).toLower();
    if (ext == QLatin1String("txt")) {
        if (Document.Header.TotalSamples < 2 || !TextExport()) return FileResult::Failure();
        QString name = FileName;
        return TextExport()(name) ? FileResult::Success() : FileResult::Failure();
    }
    // A settings save writes no blocks and leaves Modified unchanged.
    if (ext == QLatin1String("qms")) return WriteDocument(FileName, false);
    if (ext == QLatin1String("qmc")) return SaveChart(FileName, commitCalculated);
    return FileResult::Failure(QStringLiteral("Unknown file format for saving!"), FileName);
}

// True exactly when SaveChart, if asked, would commit calculated points, so the caller can ask the
// user first.
bool SaveAsksAboutCalculatedData(const QString& FileName) {
    return FileName.right(3).toLower() == QLatin1String("qmc") && Document.Header.TotalSamples >= 2 &&
           HasCalculatedData();
}

namespace {

// The reader without a window: the document read, or the text to show.
bool ReadInto(QIODevice& device, DocumentRec& doc, QString& message) {
    ByteReader in(device);
    LoadFailure failure;
    try {
        if (ReadDocument(in, doc, failure)) return true;
    } catch (const std::bad_alloc&) {
        // What was read so far goes; the open document never was touched.
        if (tObserver) tObserver->ReadFailed();
        doc = DocumentRec{};
        qCWarning(lcDocFile, "out of memory at byte %lld", static_cast<long long>(in.Position()));
        message = QStringLiteral("Not enough memory to load the file!");
        return false;
    }
    // On any failure other than running out of memory, the observer is told and the half-read
    // document is emptied.
    if (tObserver) tObserver->ReadFailed();
    doc = DocumentRec{};
    // A cancelled read ends with an empty message, so the caller shows nothing.
    if (ReadCancelled()) {
        message.clear();
        return false;
    }
    // Refuse has already logged its check, so this logs only a failure of the reader itself, such
    // as a short file, and never a version refusal.
    if (!failure.versionMessage && !in.Ok())
        qCInfo(lcDocFile, "file refused at byte %lld: %s", static_cast<long long>(in.Position()),
               qUtf8Printable(in.Failure()));
    message = failure.versionMessage ? failure.text : QStringLiteral("Bad file format!\r\n") + in.Failure();
    return false;
}

}  // namespace

// Reads into a local document, so LoadDocument is replaced only on success; on failure it is
// cleared and the message is shown. The caches are emptied after the move, so none arrives with
// the read document.
bool LoadDocumentStream(QIODevice& device) {
    DocumentRec doc;
    QString message;
    if (!ReadInto(device, doc, message)) {
        ClearLoadDocument();
        ShowFailure(message, AppTitle);
        return false;
    }
    LoadDocument = std::move(doc);
    LoadDocument.Caches.clear();
    return true;
}

// The read without a window. It resets document first, installs cancel, progress and observer for
// this read only, and returns the message instead of showing it.
bool ReadDocumentFile(const QString& FileName, DocumentRec& document, QString& message,
                      const std::atomic<bool>* cancel, std::atomic<qint64>* bytesRead, PageReadObserver* observer) {
    document = DocumentRec{};
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCInfo(lcDocFile, "cannot open %s: %s", qUtf8Printable(FileName), qUtf8Printable(file.errorString()));
        message = QStringLiteral("Bad file format!\r\n") + file.errorString();
        return false;
    }
    const ReadControl control(cancel, bytesRead, observer);
    return ReadInto(file, document, message);
}

// If the file cannot be opened, LoadDocument is cleared and the open error is shown in the same
// way as a bad file.
bool LoadDocumentFile(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ClearLoadDocument();
        qCInfo(lcDocFile, "cannot open %s: %s", qUtf8Printable(FileName), qUtf8Printable(file.errorString()));
        ShowFailure(QStringLiteral("Bad file format!\r\n") + file.errorString(), AppTitle);
        return false;
    }
    return LoadDocumentStream(file);
}
