/*
 * Reads the chart under a column of the graph box. BlockUnder finds the visible block from the
 * view fields ComputeViewWindow left, and SampleAt turns the column into a sample number.
 * ReadCursor adds the time, each graph's value and its marker row, and builds the tab-separated
 * Heading and Values lines as it goes. The chart view's visible-block fields must be current for
 * the window shown.
 */
#include "CursorReadout.h"

#include "ChannelPoints.h"
#include "Document.h"
#include "Formats.h"

#include <QFontMetrics>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

std::int16_t BlockUnder(ChartView& view, double x) {
    for (std::int16_t b = view.LastViewBlock; b >= view.FirstViewBlock && b >= 0; --b) {
        // Block numbers past the caches are skipped, so stale view fields cannot index out of
        // range.
        if (b >= static_cast<int>(Document.Caches.size())) continue;
        BlockView v(Document.Caches[b]);
        if (v.ViewX() <= x && x < v.ViewX() + v.PixelWidth()) return b;
    }
    return -1;
}

std::int32_t SampleAt(ChartView& view, std::int16_t block, double x) {
    BlockView v(Document.Caches[block]);
    // Example: FirstSample 801, ViewX 34 and 4 samples per pixel at x 40.5 give 801 + 26 = 827.
    return static_cast<std::int32_t>(std::nearbyint(v.FirstSample() + (x - v.ViewX()) * view.SamplesPerPixel));
}

QString SingleText(float value) {
    char buffer[32];
    // to_chars with no format writes the shortest text that reads back as the same float. The
    // exponent letter is then upper-cased.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    text.replace(QLatin1Char('e'), QLatin1Char('E'));
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

QString TimeReadoutText(const QString& caption, const QString& value, const QFontMetrics& metrics, int room) {
    const QString full = caption + value;
    return metrics.horizontalAdvance(full) <= room ? full : value;
}

QString CursorReading::ClipboardText(bool valuesOnly) const {
    return valuesOnly ? Values : Heading + QStringLiteral("\r\n") + Values;
}

CursorReading ReadCursor(ChartView& view, double x) {
    CursorReading r;
    r.Block = BlockUnder(view, x);
    if (r.Block < 0 || r.Block >= static_cast<int>(Document.Blocks.size())) {
        r.Block = -1;
        return r;
    }
    const std::int16_t b = r.Block;
    // The last column of a block may reach past its last sample at coarse scales.
    r.Sample = std::clamp(SampleAt(view, b, x), 1, std::max(Document.Blocks[b].Samples, 1));
    const float rate = Document.Blocks[b].Rate;
    // Sample 1 is at 0 s, so sample 501 at 1000 samples/s is 0.5 s. A non-positive rate gives 0.
    r.Time = rate > 0 ? static_cast<float>(r.Sample - 1) / rate : 0.0f;
    r.Heading = QStringLiteral("Time, s");
    r.Values = SingleText(r.Time);

    const DocHeader& header = Document.Header;
    const int graphs = std::clamp<int>(header.GraphCount, 0, static_cast<int>(Document.Graphs.size()));
    // At most 16 graphs are read, and never more than GraphCount or the Graphs list allows.
    for (int g = 0; g < graphs && g < 16; ++g) {
        const GraphRec& graph = Document.Graphs[g];
        CursorGraphValue value;
        if (graph.Channel >= 0 && graph.Channel < DocumentChannels) {
            value.Channel = graph.Channel;
            // The text stays "..." when the channel's points are not loaded or their scale is zero
            // or not finite.
            value.Text = QStringLiteral("...");
            const ChannelPoints points(b, graph.Channel);
            if (points.Loaded() && points.Scale() != 0 && std::isfinite(points.Scale())) {
                // The sample is clamped to the channel's own length, which can be shorter than the
                // block's.
                const std::int32_t code = points.Y(std::min(r.Sample, points.Samples()));
                value.Held = true;
                value.Value = static_cast<float>(code) / points.Scale() + points.Offset();
                value.Text = FormatVolts(value.Value);
                r.Heading += QStringLiteral("\tCh%1").arg(graph.Channel + 1);
                r.Values += QLatin1Char('\t') + SingleText(value.Value);
                // The baseline minus value x 40 / volts per division.
                const double k = static_cast<double>(graph.VoltsPerDiv) * points.Scale() / 40.0;
                if (k != 0 && std::isfinite(k)) {
                    // The code is negated, so a larger value gives a smaller row. A row too large
                    // for 32 bits leaves the marker undrawn.
                    const double row = std::nearbyint((-code - static_cast<double>(points.Offset()) * points.Scale()) / k);
                    if (std::fabs(row) < 1.0e9) {
                        value.MarkY = static_cast<std::int32_t>(row) + graph.Position + graph.Zero - header.ViewOffset;
                        value.Marked = -20 < value.MarkY && value.MarkY < view.GraphHeight + 20;
                    }
                }
            }
        }
        r.Graphs.push_back(value);
    }
    return r;
}
