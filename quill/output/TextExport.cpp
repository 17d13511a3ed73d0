#include "TextExport.h"

#include "BlockStore.h"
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

// The exported samples first, first + r, ... of one channel into cells[0..n].
// Pages are walked with their own sample offsets, stepping by the reduction
// inside each page; a sample the cache lacks leaves its cell "-".
void FillColumn(std::int16_t b, const BlockRec& block, const ChannelCache& cache, std::int32_t first, std::int32_t last,
                std::int32_t reduction, std::vector<QString>& cells, const QLocale& locale) {
    const std::size_t rows = cells.size();
    std::fill(cells.begin(), cells.end(), kNoData);
    if (cache.PagesLoaded <= 0 || rows == 0) return;
    const std::int32_t firstPage = PageOfSample(b, first);
    std::int64_t start = 0;  // samples of the pages before page p
    for (std::int32_t p = 0; p < firstPage && p < block.PageCount; ++p) start += block.Pages[p].Count;
    std::int64_t pos = first;
    std::size_t i = 0;
    for (std::int32_t p = firstPage; p < block.PageCount && i < rows && pos <= last; ++p) {
        const std::int32_t count = block.Pages[p].Count;
        if (p < cache.PagesLoaded) {
            const PageCache& page = cache.Pages[p];
            const std::int64_t end = std::min<std::int64_t>(start + count, last);
            for (; pos <= end && i < rows; pos += reduction, ++i) {
                const std::int64_t k = pos - start;
                if (k >= 1 && k <= page.Count && k < static_cast<std::int64_t>(page.Points.size())) {
                    const double y = page.Points[k].y();
                    cells[i] = ExportFormat::ValueCell(y / cache.Scale + cache.Offset, locale);
                }
            }
        }
        start += count;
        // Samples of a page the cache lacks are skipped, keeping the rows in step.
        while (pos <= start && pos <= last && i < rows) {
            pos += reduction;
            ++i;
        }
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
        FillColumn(job.Block, block, caches.Channels[c], first, last, reduction, cells, locale);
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
