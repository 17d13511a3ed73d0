#include "TextExport.h"

#include "Ansi.h"
#include "BlockStore.h"
#include "ChannelPoints.h"
#include "Document.h"
#include "ExportFormat.h"
#include "Formats.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString kTab = QStringLiteral("\t");
const QString kLineEnd = QStringLiteral("\r\n");

// The ANSI bytes of a text; plain ASCII (every number cell) skips the code page.
void AppendAnsi(std::string& out, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            const QByteArray bytes = ToAnsi(text);
            out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            return;
        }
    }
    for (const QChar c : text) out.push_back(static_cast<char>(c.unicode()));
}

// The text of a row being made: cells are written through a raw pointer,
// with room made before each one.
class RowBytes {
public:
    char* Begin() { return bytes_.data(); }
    // o, moved into a larger buffer when fewer than n bytes are left after it.
    char* Room(char* o, std::size_t n) {
        const auto at = static_cast<std::size_t>(o - bytes_.data());
        if (at + n > bytes_.size()) {
            bytes_.resize(std::max(2 * bytes_.size(), at + n + 65536));
            o = bytes_.data() + at;
        }
        return o;
    }
    static char* Put(char* o, const std::string& text) {
        std::memcpy(o, text.data(), text.size());
        return o + text.size();
    }

private:
    std::vector<char> bytes_;
};

// Cell bytes of one channel's codes, made once per distinct 16-bit code: the
// same text ValueCell gives, in the ANSI code page, in one flat table of
// Slot bytes per code. Longer cells are made each time they occur.
class CellTable {
public:
    static constexpr int Slot = 16;
    CellTable(float scale, float offset, const QLocale& locale, char point)
        : scale_(scale), offset_(offset), locale_(&locale), point_(point) {}

    // Writes the cell of code y at o (room for ExportFormat::CellBytes); the end.
    char* Put(std::int32_t y, char* o) {
        if (y < -32768 || y > 32767) return o + Make(y, o);
        if (!cells_) {
            cells_ = std::make_unique_for_overwrite<char[]>(std::size_t{65536} * Slot);
            lengths_.assign(65536, 0);
        }
        const auto i = static_cast<std::size_t>(y + 32768);
        char* cell = cells_.get() + i * Slot;
        std::uint8_t& length = lengths_[i];
        if (length == 0) {
            char bytes[ExportFormat::CellBytes];
            const int n = Make(y, bytes);
            length = n <= Slot ? static_cast<std::uint8_t>(n) : Long;
            if (length != Long) std::memcpy(cell, bytes, Slot);
        }
        if (length == Long) return o + Make(y, o);
        std::memcpy(o, cell, Slot);  // the whole slot: one fixed-size copy
        return o + length;
    }

private:
    static constexpr std::uint8_t Long = 0xff;

    // The cell's bytes at o; their count.
    int Make(std::int32_t y, char* o) const {
        const double value = double(y) / scale_ + offset_;
        const int n = point_ ? ExportFormat::ValueCellBytes(value, point_, o) : 0;
        if (n > 0) return n;
        std::string text;
        AppendAnsi(text, ExportFormat::ValueCell(value, *locale_));
        // Far shorter than CellBytes: a float scale and offset keep values below 10^55.
        const auto size = std::min(text.size(), static_cast<std::size_t>(ExportFormat::CellBytes));
        std::memcpy(o, text.data(), size);
        return static_cast<int>(size);
    }

    float scale_;
    float offset_;
    const QLocale* locale_;
    char point_;
    std::unique_ptr<char[]> cells_;
    std::vector<std::uint8_t> lengths_;
};

// Rows made and written per step: a bounded buffer whatever the block's size.
constexpr std::int32_t kRowsPerStep = 4096;

}  // namespace

bool WriteExportText(ExportJob& job, const std::function<bool(const QByteArray&)>& write, const ExportProgress& progress,
                     const std::function<bool()>& cancelled) {
    if (job.Block < 0 || job.Block >= static_cast<int>(Document.Blocks.size()) ||
        job.Block >= static_cast<int>(Document.Caches.size()) || job.Reduction < 1) {
        return true;
    }
    const QLocale locale;
    const BlockRec& block = Document.Blocks[job.Block];
    const BlockCache& caches = Document.Caches[job.Block];
    const std::int32_t reduction = job.Reduction;
    job.RowRate = static_cast<float>(block.Rate / reduction);

    std::int32_t first = 1;
    std::int32_t last = caches.Samples;
    if (job.ExportMode == ExportSelectionToClipboard || job.ExportMode == ExportSelectionToFile) {
        first = std::min(Selection.SampleA, Selection.SampleB);
        last = std::max(Selection.SampleA, Selection.SampleB);
    }
    const std::int64_t rows = last < first ? 0 : (static_cast<std::int64_t>(last) - first) / reduction + 1;

    QString head;
    if (job.WithInfo) {
        head = QStringLiteral("Block ") + QString::number(job.Block + 1) + kTab + block.Title + kLineEnd +
               QStringLiteral("Started:") + kTab + ExportFormat::GeneralDate(block.Start, locale) + kLineEnd +
               QStringLiteral("Interval:") + kTab + FormatSeconds(1.0 / job.RowRate) + kLineEnd +
               QStringLiteral("Samples:") + kTab + QString::number(rows) + kLineEnd;
    }
    const QString blockText = QStringLiteral("Status: Block ") + QString::number(job.Block + 1);
    std::vector<std::int16_t> channels;
    QString heading;
    for (int c = std::max<int>(job.FirstChannel, 0); c < 16; ++c) {
        if (!job.Selected[c]) continue;
        heading += (heading.isEmpty() ? QString() : kTab) + QStringLiteral("Ch") + QString::number(c + 1) +
                   QStringLiteral(",V");
        channels.push_back(static_cast<std::int16_t>(c));
    }
    if (job.WithTime) heading = ExportFormat::TimeHeading(job.RowRate) + kTab + heading;
    if (job.WithHeading) head += heading + kLineEnd;
    if (!write(ToAnsi(head))) return false;

    const char point = ExportFormat::AsciiDecimalPoint(locale);
    std::vector<ChannelPoints> points;
    std::vector<CellTable> tables;
    points.reserve(channels.size());
    tables.reserve(channels.size());
    for (std::int16_t c : channels) {
        points.emplace_back(job.Block, c);
        tables.emplace_back(points.back().Scale(), points.back().Offset(), locale, point);
    }
    std::vector<std::vector<std::int32_t>> values(channels.size());
    RowBytes text;
    std::string slow;
    // The dialog's bar counts one step per column: the steps are spread over the rows.
    const std::int64_t columns = static_cast<std::int64_t>(channels.size()) + (job.WithTime ? 1 : 0);
    std::int64_t reported = 0;
    const auto report = [&](std::int64_t upTo) {
        for (; progress && reported < std::min(upTo, columns); ++reported) {
            progress(reported < static_cast<std::int64_t>(channels.size())
                         ? blockText + QStringLiteral(" - Channel ") + QString::number(channels[reported] + 1)
                         : blockText + QStringLiteral(" - Time"));
        }
    };
    constexpr std::size_t CellRoom = ExportFormat::CellBytes + 4;  // a cell and the separators around it
    for (std::int64_t row = 0; row < rows; row += kRowsPerStep) {
        if (cancelled && cancelled()) return false;
        report(row * columns / rows + 1);
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kRowsPerStep, rows - row));
        const std::int64_t firstSample = first + row * reduction;
        // Each channel's points of this step, one bulk read when contiguous.
        for (std::size_t i = 0; i < channels.size(); ++i) {
            std::vector<std::int32_t>& v = values[i];
            v.assign(static_cast<std::size_t>(n), 0);
            if (reduction == 1) {
                points[i].Read(static_cast<std::int32_t>(firstSample), n, v.data());
            } else {
                for (std::int32_t r = 0; r < n; ++r) v[r] = points[i].Y(static_cast<std::int32_t>(firstSample + std::int64_t(r) * reduction));
            }
        }
        char* o = text.Begin();
        for (std::int32_t r = 0; r < n; ++r) {
            o = text.Room(o, CellRoom);
            if (row + r > 0) {
                *o++ = '\r';
                *o++ = '\n';
            }
            if (job.WithTime) {
                const auto at = static_cast<std::int32_t>(row + r);
                const int bytes = point ? ExportFormat::TimeCellBytes(job.RowRate, at, point, o) : 0;
                if (bytes > 0) {
                    o += bytes;
                } else {
                    slow.clear();
                    AppendAnsi(slow, ExportFormat::TimeCell(job.RowRate, at, locale));
                    o = RowBytes::Put(text.Room(o, slow.size() + 1), slow);
                }
                *o++ = '\t';
            }
            const std::int64_t sample = firstSample + std::int64_t(r) * reduction;
            for (std::size_t i = 0; i < channels.size(); ++i) {
                o = text.Room(o, CellRoom);
                if (i > 0) *o++ = '\t';
                // A sample the cache lacks shows "-".
                if (sample > points[i].Samples()) {
                    *o++ = '-';
                } else {
                    o = tables[i].Put(values[i][r], o);
                }
            }
        }
        const auto size = static_cast<qsizetype>(o - text.Begin());
        if (!write(QByteArray::fromRawData(text.Begin(), size))) return false;
    }
    report(columns);
    return true;
}

QString BuildExportText(ExportJob& job, const ExportProgress& progress) {
    QByteArray bytes;
    WriteExportText(job, [&bytes](const QByteArray& part) {
        bytes += part;
        return true;
    }, progress);
    return FromAnsi(bytes);
}
