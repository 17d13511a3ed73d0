/*
 * Holds the program's shared document state, builds the default document, converts between the
 * Date day count and QDateTime, reports held modifier keys, and checks the rules that blocks,
 * pages and caches keep. CheckDocumentInvariants checks the header counts first. It then passes
 * each block to CheckBlockInvariants and, when asked, each channel cache to CheckCache, which
 * reads points back through ChannelPoints. Every check stops at the first broken rule and reports
 * it through Fail.
 */
#include "Document.h"

#include "ChannelPoints.h"

#include "Formats.h"
#include "GDIutils.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

DocumentRec Document;
// The importer fills LoadDocument rather than Document, so a refused or failed import leaves the
// open Document as it was.
DocumentRec LoadDocument;
SelectionRec Selection;
bool Modified = false;
bool Recording = false;
QString NextBlockTitle;
QString NextBlockNote;

namespace {

// Day 0 of Date: a Date of 1.5 is noon on 31 December 1899.
const QDate kDateZero(1899, 12, 30);
constexpr double kMsecsPerDay = 86400000.0;

// Always false, so a check can end with return Fail(...); why may be null when the caller wants
// only the verdict.
bool Fail(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
}

// A cache with no column that is not Calculated must be entirely empty. Otherwise its column must
// hold this channel, and a loaded cache needs one page cache per block page, with counts matching
// the block's. With InvariantCachePoints, every point and every run summary is compared with
// ChannelPoints.
bool CheckCache(const DocumentRec& document, int b, int ch, unsigned checks, QString* why) {
    const BlockRec& block = document.Blocks[b];
    const ChannelCache& cache = document.Caches[b].Channels[ch];
    const QString where = QStringLiteral("channel %1 cache: ").arg(ch);
    if (cache.Column < 0 && !cache.Calculated) {
        // -1 is the only negative Column an empty cache may carry.
        if (cache.Column != -1 || cache.PagesLoaded != 0 || !cache.Pages.empty() || cache.Samples != 0)
            return Fail(why, where + QStringLiteral("a cache without a column must be empty"));
        return true;
    }
    if (cache.Column >= 0 && (cache.Column >= block.Columns || block.ChannelOf[cache.Column] != ch))
        return Fail(why, where + QStringLiteral("column %1 does not hold the channel").arg(cache.Column));
    if (cache.PagesLoaded != static_cast<std::int32_t>(cache.Pages.size()))
        return Fail(why, where + QStringLiteral("PagesLoaded differs from its pages"));
    // A cache with no pages loaded needs no further checks.
    if (cache.PagesLoaded == 0) return true;
    if (cache.PagesLoaded != block.PageCount)
        return Fail(why, where + QStringLiteral("%1 page caches for %2 pages").arg(cache.PagesLoaded).arg(block.PageCount));
    if (cache.Samples != block.Samples)
        return Fail(why, where + QStringLiteral("Samples %1, block %2").arg(cache.Samples).arg(block.Samples));
    const ChannelPoints points(document, static_cast<std::int16_t>(b), static_cast<std::int16_t>(ch));
    for (int p = 0; p < cache.PagesLoaded; ++p) {
        const PageCache& pc = cache.Pages[p];
        const PageRec& page = block.Pages[p];
        if (pc.Count != page.Count)
            return Fail(why, where + QStringLiteral("page %1 holds %2 points for %3 samples").arg(p).arg(pc.Count).arg(page.Count));
        // Own y values sit in either Short or Wide, with index 0 unused, so a page of Count points
        // needs Count + 1 of them.
        const std::size_t own = std::max(pc.Short.size(), pc.Wide.size());
        if (own == 0 && cache.Column < 0)
            return Fail(why, where + QStringLiteral("page %1 has neither a column nor values").arg(p));
        if (own != 0 && own < static_cast<std::size_t>(pc.Count) + 1)
            return Fail(why, where + QStringLiteral("page %1 holds %2 values for %3 points").arg(p).arg(own).arg(pc.Count));
        if (!(checks & InvariantCachePoints)) continue;
        const std::int32_t start = points.PageStart(p);
        std::int32_t lo = 0, hi = 0;
        for (int k = 1; k <= pc.Count; ++k) {
            const QPoint point = points.PagePoint(p, k);
            if (point.x() != k - 1 || point.y() != points.Y(start + k) ||
                (!cache.Calculated && own == 0 && point.y() != page.Data(cache.Column, k)))
                return Fail(why, where + QStringLiteral("page %1 point %2 is not slot %2").arg(p).arg(k));
            // The summaries of the store cover every point and match them.
            if ((k - 1) % SummaryRun == 0) lo = hi = point.y();
            lo = std::min(lo, point.y());
            hi = std::max(hi, point.y());
            if (k % SummaryRun == 0 || k == pc.Count) {
                const std::size_t r = static_cast<std::size_t>((k - 1) / SummaryRun);
                if (pc.Summarised != pc.Count || pc.Runs.size() <= 2 * r + 1 || pc.Runs[2 * r] != lo ||
                    pc.Runs[2 * r + 1] != hi)
                    return Fail(why, where + QStringLiteral("page %1 run %2 summary is stale").arg(p).arg(r));
            }
        }
        // Point 0 of the first page repeats point 1's y at x 0. Point 0 of a later page sits at x
        // -1 with the y of the previous page's last point.
        const QPoint join = p == 0 ? QPoint(0, points.PagePoint(0, 1).y())
                                   : QPoint(-1, points.PagePoint(p - 1, cache.Pages[p - 1].Count).y());
        if (points.PagePoint(p, 0) != join) return Fail(why, where + QStringLiteral("page %1 point 0 does not join").arg(p));
    }
    return true;
}

}  // namespace

void InitDocumentDefaults() {
    // The old Document is replaced wholesale, so any blocks and caches are dropped.
    Document = DocumentRec{};
    DocHeader& header = Document.Header;
    header.Magic = {'Q', 'M', 'C', '\0'};
    header.VerMajor = VersionMajor;
    header.VerMinor = VersionMinor;
    header.VerRevision = VersionRevision;
    header.ChannelCount = DocumentChannels;
    header.GraphCount = MaxGraphs;
    header.Rate = 10.0f;
    Document.Channels.assign(DocumentChannels, ChannelRec{});
    Document.Graphs.assign(MaxGraphs, GraphRec{});
    for (int i = 0; i < DocumentChannels; ++i) {
        ChannelRec& channel = Document.Channels[i];
        channel.Tag = {'A', 'D', 'C', 'h'};
        // Colors cycle through 12 values: channel 13 gets color 1.
        channel.Color = static_cast<std::int16_t>(i % 12);
        channel.Pattern = 1;
        channel.DivIndex = 6;
        GraphRec& graph = Document.Graphs[i];
        graph.Tag = {'Q', 'M', 'G', 'r'};
        graph.Channel = static_cast<std::int16_t>(i);
        graph.Zero = 0;
        graph.VoltsPerDiv = static_cast<float>(ScaleSteps[channel.DivIndex]) / 1000.0f;
    }
}

bool IsKeyDown(std::int32_t key) {
    Qt::KeyboardModifier modifier;
    switch (key) {
    case 16: modifier = Qt::ShiftModifier; break;
    case 17: modifier = Qt::ControlModifier; break;
    case 18: modifier = Qt::AltModifier; break;
    default: return false;
    }
    // Without a QGuiApplication instance the keyboard cannot be queried, so the answer is false.
    if (!qGuiApp) return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(modifier);
}

Date DateFromDateTime(const QDateTime& time) {
    // An invalid time gives 0, which is day 0 itself.
    if (!time.isValid()) return 0;
    // Date counts local days, so the time is converted to local time before the date and time of
    // day are taken. Noon on 31 December 1899 gives 1 + 43200000 / 86400000 = 1.5.
    const QDateTime local = time.toLocalTime();
    return static_cast<double>(kDateZero.daysTo(local.date())) + local.time().msecsSinceStartOfDay() / kMsecsPerDay;
}

QDateTime DateTimeFromDate(Date date) {
    // Non-finite values and anything beyond 3e6 days from day 0 give an invalid QDateTime.
    if (!std::isfinite(date) || std::fabs(date) > 3.0e6) return QDateTime();
    // floor keeps the fraction positive for negative dates: -0.25 gives days -1 and fraction 0.75,
    // which is 18:00 on 29 December 1899.
    double days = std::floor(date);
    double msecs = RoundHalfEven((date - days) * kMsecsPerDay);
    // Rounding can reach a whole day, for example a fraction of 0.9999999999. That day is carried,
    // giving 00:00 of the next day.
    if (msecs >= kMsecsPerDay) {
        days += 1;
        msecs -= kMsecsPerDay;
    }
    return QDateTime(kDateZero.addDays(static_cast<qint64>(days)), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

bool CheckBlockInvariants(const BlockRec& block, QString* why, bool packedPages) {
    // ChannelOf, Scale and Offset are indexed by column, so each needs exactly Columns entries.
    if (block.Columns < 0 || block.ChannelOf.size() != static_cast<std::size_t>(block.Columns) ||
        block.Scale.size() != static_cast<std::size_t>(block.Columns) ||
        block.Offset.size() != static_cast<std::size_t>(block.Columns))
        return Fail(why, QStringLiteral("ChannelOf, Scale and Offset must have Columns (%1) elements").arg(block.Columns));
    for (float scale : block.Scale) {
        if (scale == 0) return Fail(why, QStringLiteral("a column has Scale 0"));
    }
    // Written as !(Rate > 0) so that NaN fails as well.
    if (!(block.Rate > 0)) return Fail(why, QStringLiteral("Rate %1 is not above 0").arg(block.Rate));
    if (block.PageCount != static_cast<std::int32_t>(block.Pages.size()))
        return Fail(why, QStringLiteral("PageCount %1 for %2 pages").arg(block.PageCount).arg(block.Pages.size()));
    // The sum is taken in 64 bits so that many pages cannot wrap it before the comparison with
    // Samples.
    std::int64_t sum = 0;
    for (int p = 0; p < block.PageCount; ++p) {
        const PageRec& page = block.Pages[p];
        if (page.Count < 0 || page.Count > PageSamples)
            return Fail(why, QStringLiteral("page %1 holds %2 samples").arg(p).arg(page.Count));
        // Samples occupy slots 1..Count, so the data must reach slot Count.
        if (page.Data.Columns() != block.Columns || page.Data.LastSlot() < page.Count)
            return Fail(why, QStringLiteral("page %1 data do not hold its samples").arg(p));
        // Only packed blocks require every page but the last to be full.
        if (packedPages && p + 1 < block.PageCount && page.Count != PageSamples)
            return Fail(why, QStringLiteral("page %1 of %2 is not full (%3)").arg(p).arg(block.PageCount).arg(page.Count));
        sum += page.Count;
    }
    if (sum != block.Samples)
        return Fail(why, QStringLiteral("Samples %1, pages hold %2").arg(block.Samples).arg(sum));
    return true;
}

bool CheckDocumentInvariants(const DocumentRec& document, QString* why, unsigned checks) {
    const DocHeader& header = document.Header;
    if (document.Channels.size() != DocumentChannels)
        return Fail(why, QStringLiteral("%1 channel records").arg(document.Channels.size()));
    // GraphCount must lie in 1..MaxGraphs and match the graph records actually held.
    if (header.GraphCount < 1 || header.GraphCount > MaxGraphs ||
        document.Graphs.size() != static_cast<std::size_t>(header.GraphCount))
        return Fail(why, QStringLiteral("GraphCount %1 for %2 graphs").arg(header.GraphCount).arg(document.Graphs.size()));
    if (header.BlockCount != static_cast<std::int32_t>(document.Blocks.size()))
        return Fail(why, QStringLiteral("BlockCount %1 for %2 blocks").arg(header.BlockCount).arg(document.Blocks.size()));
    // Caches are compared with Blocks only when InvariantCaches is set; LoadDocument, which has no
    // caches, is checked without it.
    if ((checks & InvariantCaches) && document.Caches.size() != document.Blocks.size())
        return Fail(why, QStringLiteral("%1 caches for %2 blocks").arg(document.Caches.size()).arg(document.Blocks.size()));
    std::int64_t total = 0;
    for (std::size_t b = 0; b < document.Blocks.size(); ++b) {
        const BlockRec& block = document.Blocks[b];
        QString blockWhy;
        if (!CheckBlockInvariants(block, &blockWhy, checks & InvariantPackedPages))
            return Fail(why, QStringLiteral("block %1: ").arg(b) + blockWhy);
        total += block.Samples;
        if (!(checks & InvariantCaches)) continue;
        const BlockCache& cache = document.Caches[b];
        // The cache's Rate must equal the block's exactly, as a float comparison with ==.
        if (cache.Samples != block.Samples || cache.Rate != block.Rate)
            return Fail(why, QStringLiteral("block %1: cache Samples or Rate differ from the block").arg(b));
        for (int ch = 0; ch < DocumentChannels; ++ch) {
            if (!CheckCache(document, static_cast<int>(b), ch, checks, &blockWhy))
                return Fail(why, QStringLiteral("block %1 ").arg(b) + blockWhy);
        }
    }
    // The header's total is checked only after every block has passed, so a failing block is
    // reported before the total.
    if (total != header.TotalSamples)
        return Fail(why, QStringLiteral("TotalSamples %1, blocks hold %2").arg(header.TotalSamples).arg(total));
    return true;
}
