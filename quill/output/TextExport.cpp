#include "TextExport.h"

#include "BlockStore.h"
#include "ChannelPoints.h"
#include "Document.h"
#include "ExportFormat.h"
#include "Formats.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

const QString kTab = QStringLiteral("\t");
const QString kLineEnd = QStringLiteral("\r\n");
const QString kNoData = QStringLiteral("-");

// The exported samples first, first + r, ... of one channel into cells[0..n];
// a sample the cache lacks leaves its cell "-".
void FillColumn(std::int16_t b, std::int16_t ch, std::int32_t first, std::int32_t reduction,
                std::vector<QString>& cells, const QLocale& locale) {
    std::fill(cells.begin(), cells.end(), kNoData);
    const ChannelPoints points(b, ch);
    if (!points.Loaded()) return;
    std::int64_t pos = first;
    for (std::size_t i = 0; i < cells.size() && pos <= points.Samples(); ++i, pos += reduction) {
        const double y = points.Y(static_cast<std::int32_t>(pos));
        cells[i] = ExportFormat::ValueCell(y / points.Scale() + points.Offset(), locale);
    }
}

}  // namespace

QString BuildExportText(ExportJob& job, const ExportProgress& progress) {
    if (job.Block < 0 || job.Block >= static_cast<int>(Document.Blocks.size()) ||
        job.Block >= static_cast<int>(Document.Caches.size()) || job.Reduction < 1) {
        return QString();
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
    last = static_cast<std::int32_t>(first + (rows - 1) * reduction);
    std::vector<QString> lines(static_cast<std::size_t>(rows));
    std::vector<QString> cells(static_cast<std::size_t>(rows));

    QString info;
    if (job.WithInfo) {
        info = QStringLiteral("Block ") + QString::number(job.Block + 1) + kTab + block.Title + kLineEnd +
               QStringLiteral("Started:") + kTab + ExportFormat::GeneralDate(block.Start, locale) + kLineEnd +
               QStringLiteral("Interval:") + kTab + FormatSeconds(1.0 / job.RowRate) + kLineEnd +
               QStringLiteral("Samples:") + kTab + QString::number(rows) + kLineEnd;
    }

    const QString blockText = QStringLiteral("Status: Block ") + QString::number(job.Block + 1);
    QString heading;
    for (int c = std::max<int>(job.FirstChannel, 0); c < 16; ++c) {
        if (!job.Selected[c]) continue;
        const bool firstColumn = heading.isEmpty();
        if (progress) progress(blockText + QStringLiteral(" - Channel ") + QString::number(c + 1));
        heading += (firstColumn ? QString() : kTab) + QStringLiteral("Ch") + QString::number(c + 1) +
                   QStringLiteral(",V");
        FillColumn(job.Block, static_cast<std::int16_t>(c), first, reduction, cells, locale);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!firstColumn) lines[i] += kTab;
            lines[i] += cells[i];
        }
    }
    if (job.WithTime) {
        if (progress) progress(blockText + QStringLiteral(" - Time"));
        heading = ExportFormat::TimeHeading(job.RowRate) + kTab + heading;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            lines[i].prepend(ExportFormat::TimeCell(job.RowRate, static_cast<std::int32_t>(i), locale) + kTab);
        }
    }

    QString text = info;
    if (job.WithHeading) text += heading + kLineEnd;
    qsizetype size = text.size();
    for (const QString& line : lines) size += line.size() + 2;
    text.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += kLineEnd;
        text += lines[i];
    }
    return text;
}
