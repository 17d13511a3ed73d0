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
#include <string>
#include <vector>

namespace {

const QString kTab = QStringLiteral("\t");
const QString kLineEnd = QStringLiteral("\r\n");
const QString kNoData = QStringLiteral("-");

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

// Cell bytes of one channel's codes, made once per distinct code: the same
// text ValueCell gives, in the ANSI code page (short enough to need no heap).
class CellTable {
public:
    CellTable(float scale, float offset, const QLocale& locale) : scale_(scale), offset_(offset), locale_(&locale) {}
    void Append(std::int32_t y, std::string& out) {
        if (y < -32768 || y > 32767) {
            AppendAnsi(out, ExportFormat::ValueCell(double(y) / scale_ + offset_, *locale_));
            return;
        }
        if (cells_.empty()) cells_.resize(65536);
        std::string& cell = cells_[static_cast<std::size_t>(y + 32768)];
        if (cell.empty()) AppendAnsi(cell, ExportFormat::ValueCell(double(y) / scale_ + offset_, *locale_));
        out += cell;
    }

private:
    float scale_;
    float offset_;
    const QLocale* locale_;
    std::vector<std::string> cells_;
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

    std::vector<ChannelPoints> points;
    std::vector<CellTable> tables;
    points.reserve(channels.size());
    tables.reserve(channels.size());
    for (std::int16_t c : channels) {
        points.emplace_back(job.Block, c);
        tables.emplace_back(points.back().Scale(), points.back().Offset(), locale);
    }
    const std::string tab = "\t";
    const std::string lineEnd = "\r\n";
    const std::string noData = "-";
    std::vector<std::vector<std::int32_t>> values(channels.size());
    std::string text;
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
        text.clear();
        for (std::int32_t r = 0; r < n; ++r) {
            if (row + r > 0) text += lineEnd;
            if (job.WithTime) {
                AppendAnsi(text, ExportFormat::TimeCell(job.RowRate, static_cast<std::int32_t>(row + r), locale));
                text += tab;
            }
            const std::int64_t sample = firstSample + std::int64_t(r) * reduction;
            for (std::size_t i = 0; i < channels.size(); ++i) {
                if (i > 0) text += tab;
                // A sample the cache lacks shows "-".
                if (sample > points[i].Samples()) {
                    text += noData;
                } else {
                    tables[i].Append(values[i][r], text);
                }
            }
        }
        if (!write(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())))) return false;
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
