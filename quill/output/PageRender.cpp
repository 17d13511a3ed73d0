/*
 * Renders one printed page onto a cMetaDC recording, in page pixels. PageSpanOf picks the samples
 * a page covers. RenderPage creates the recording and draws, in order, the header, the time ruler
 * from the span's first sample, each graph's vertical scale at the left, and then each graph's
 * trace under a clip to the plot rectangle. The geometry comes from the PrintLayout that
 * ComputeLayout filled, while graph positions, zero lines and colours come from the global
 * Document. Scale and time labels pick a number pattern by band and format it through PatternText.
 */
#include "PageRender.h"

#include "ChannelPoints.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Draws a text with its top-left corner at (x, y).
void TextAt(QPainter& p, double x, double y, const QString& text) {
    // drawText puts the baseline at the given y, so the font's ascent is added to make y the top
    // of the text.
    p.drawText(QPointF(x, y + QFontMetricsF(p.font()).ascent()), text);
}

void Line(QPainter& p, double x0, double y0, double x1, double y1) { p.drawLine(QPointF(x0, y0), QPointF(x1, y1)); }

// The ruler below the graph area has 8 px major ticks every 100 px, each labelled with the time of
// its sample count, and 4 px minor ticks every 20 px.
void DrawTimeScale(QPainter& p, const PrintLayout& L, const PrintOptions& options, std::int32_t S) {
    const std::int32_t yT = L.HeaderHeight + L.GraphAreaHeight;
    const std::int32_t x0 = L.ChannelScaleWidth;
    if (options.ChannelScale) TextAt(p, 0, yT + 9, L.TimeLabel);
    // Division lines every 100 pixels, at multiples of 100 pixels' samples from the block's start.
    const std::int64_t spp = L.SamplesPerPixel;
    const std::int64_t division = spp * 100;
    // off is the pixel distance from the plot's left edge to the first division. Example: spp 10
    // (division 1000) and S 2501 give d 2, rest 500 and off (100 - 50) % 100 = 50, so the first
    // division is 50 px in and, once d is bumped to 3, reads 3000 samples. When rest is less than
    // one pixel's samples, off is 0 and the first division sits on the edge with d's label.
    std::int64_t d = (S - 1) / division;
    const std::int64_t rest = (S - 1) - d * division;
    const std::int64_t off = (100 - rest / spp) % 100;
    // The stretch before the first division gets its own baseline, with minor ticks counted back
    // from that division.
    if (off != 0) {
        ++d;
        Line(p, x0, yT, x0 + off, yT);
        for (std::int64_t j = 1; j <= off / 20; ++j) Line(p, x0 + off - 20 * j, yT, x0 + off - 20 * j, yT + 4);
    }
    const double pixelRate = static_cast<double>(L.Rate) / L.SamplesPerPixel;
    for (std::int64_t k = 0; k <= (L.PlotWidth - off) / 100; ++k) {
        const double x = x0 + off + 100 * k;
        Line(p, x, yT + 8, x, yT);
        Line(p, x, yT, x + 100, yT);
        for (int t = 20; t < 100; t += 20) Line(p, x + t, yT, x + t, yT + 4);
        const double samples = static_cast<double>((k + d) * division);
        // Milliseconds are used above 10000 pixels per second, the same threshold TimeScaleTexts
        // uses to choose the label and format.
        const double value = pixelRate > 10000 ? samples * 1000 / L.Rate : samples / L.Rate;
        TextAt(p, x, yT + 9, TimeText(value, L.TimeFormat));
    }
}

void DrawChannelScale(QPainter& p, const PrintLayout& L, const GraphRec& graph) {
    const double th = L.TextHeight;
    TextAt(p, 0, L.HeaderHeight + graph.Position - th, QStringLiteral("Ch%1").arg(graph.Channel + 1));
    TextAt(p, 0, L.HeaderHeight + graph.Position, ScaleCaption(graph.VoltsPerDiv));
    const std::int32_t band = L.ScaleBandHeight;
    const std::int32_t top = L.HeaderHeight + graph.Position - band / 2;
    // z is the zero line's row within the band. Ticks fall every 40 px on rows level with it, and
    // q counts the whole divisions from the band's top down to zero. Example: band 120 and z 100
    // give q 2, rem 20 and m 2, with ticks at top+20, top+60 and top+100 labelled 2, 1 and 0
    // divisions.
    const std::int32_t z = band / 2 + graph.Zero - Document.Header.ViewOffset;
    const std::int32_t q = static_cast<std::int32_t>(std::floor(z / 40.0));
    const std::int32_t rem = z - 40 * q;
    const std::int32_t y0 = top + rem;
    const std::int32_t m = std::max((band - rem) / 40, 0);
    const std::int32_t xA = L.ChannelScaleWidth - 2;
    // With no whole division below the first tick, a single division's bracket is centred on that
    // tick, with half-ticks 20 px above and below.
    if (m == 0) {
        Line(p, xA, y0 - 20, xA, y0 + 20);
        Line(p, xA - 4, y0 - 20, xA, y0 - 20);
        Line(p, xA - 8, y0, xA, y0);
        Line(p, xA - 4, y0 + 20, xA, y0 + 20);
    } else {
        Line(p, xA, y0, xA, y0 + 40 * m);
        for (std::int32_t j = 0; j <= m; ++j) {
            Line(p, xA - 8, y0 + 40 * j, xA, y0 + 40 * j);
            if (j < m) Line(p, xA - 4, y0 + 40 * j + 20, xA, y0 + 40 * j + 20);
        }
    }
    const QFontMetricsF metrics(p.font());
    for (std::int32_t j = 0; j <= m; ++j) {
        const QString text = ScaleValueText(graph.VoltsPerDiv, static_cast<double>(q - j) * graph.VoltsPerDiv);
        const double w = metrics.horizontalAdvance(text);
        // Each value is right-aligned 10 px left of the axis and vertically centred on its tick.
        TextAt(p, xA + RoundHalfEven(-w - 10), y0 + RoundHalfEven(40.0 * j - th / 2), text);
    }
}

// One graph's trace of samples S..E. Where a device pixel of the printer
// covers more than two samples, each pixel column gets the extremes of its
// samples (as the screen draws them), so the page is right however many
// samples lie behind it and the spool file stays small.
void DrawTrace(cMetaDC& surface, QPainter& p, const PrintLayout& L, const GraphRec& graph, std::int32_t S,
               std::int32_t E) {
    const ChannelPoints trace(L.Block, graph.Channel);
    if (!trace.Loaded()) return;
    E = std::min(E, trace.Samples());
    if (E < S) return;
    // Codes per pixel are volts per division times trace.Scale() over 40 pixels per division. A
    // zero or non-finite result leaves nothing to draw.
    const double cpp = static_cast<double>(graph.VoltsPerDiv) * trace.Scale() / 40;  // codes per pixel
    if (!std::isfinite(cpp) || cpp == 0) return;

    QColor color(Qt::black);
    const std::int32_t channel = graph.Channel;
    if (L.Color && channel < static_cast<int>(Document.Channels.size())) {
        const int index = Document.Channels[channel].Color;
        if (index >= 0 && index < static_cast<int>(ChannelColors.size())) color = ColorFromRGB(ChannelColors[index]);
    }
    // The width chosen in points, at least one printer pixel.
    const double devicePixel = static_cast<double>(L.PageWidth) / std::max(L.PrinterWidth, 1);
    // LineWidth + 1 points become printer pixels through resolution / 72, then page pixels through
    // devicePixel.
    const double width = std::max((L.LineWidth + 1) * L.PrinterResolution / 72.0 * devicePixel, devicePixel);
    // The trace is recorded in whole sixteenths of a page pixel: finer than
    // any printer pixel, and half the picture of fractional points.
    constexpr double kSub = 16;
    // Clamping keeps a row times 16 well inside int range for lround, whatever code a sample
    // holds.
    constexpr double kFar = 1e6;  // page pixels; farther points are clamped, far off the plot either way
    p.save();
    // Scaling by 1/16 lets the integer points below carry sixteenths of a page pixel. The pen
    // width is multiplied back by 16 so it prints at the chosen width.
    p.scale(1 / kSub, 1 / kSub);
    surface.SethPen(QPen(color, width * kSub, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // zeroY is the zero line's row within the graph area. c0 is minus the channel's offset in
    // codes, the code drawn on that line, so a code is drawn (code - c0) / cpp rows above it.
    const double zeroY = graph.Position + graph.Zero - Document.Header.ViewOffset;
    const double c0 = RoundHalfEven(-static_cast<double>(trace.Offset()) * trace.Scale());
    const double spp = L.SamplesPerPixel;
    const auto X = [&](double s) { return static_cast<int>(std::lround((L.ChannelScaleWidth + (s - S) / spp) * kSub)); };
    const auto Y = [&](double code) {
        return static_cast<int>(std::lround(std::clamp(L.HeaderHeight + zeroY - (code - c0) / cpp, -kFar, kFar) * kSub));
    };

    // Each page starts at its own first sample: a line in from the sample
    // before would stroke that sample's value again at the plot's left edge.
    std::vector<QPoint> points;
    // Up to two samples per printer pixel, each sample read becomes its own point.
    const double perColumn = spp * devicePixel;  // samples per printer pixel
    if (perColumn <= 2) {
        std::vector<std::int32_t> codes(static_cast<std::size_t>(E - S) + 1);
        const std::int32_t read = trace.Read(S, static_cast<std::int32_t>(codes.size()), codes.data());
        points.reserve(static_cast<std::size_t>(read));
        for (std::int32_t i = 0; i < read; ++i) points.emplace_back(X(S + i), Y(codes[i]));
    } else {
        // Column c covers samples from S + floor(c * perColumn) to one before the next column's
        // start. With perColumn 2.5, column 0 is S..S+1 and column 1 is S+2..S+4.
        for (std::int64_t c = 0;; ++c) {
            const std::int64_t a = S + static_cast<std::int64_t>(std::floor(c * perColumn));
            if (a > E) break;
            const std::int64_t b = std::min<std::int64_t>(S + static_cast<std::int64_t>(std::floor((c + 1) * perColumn)) - 1, E);
            std::int32_t lo = 0, hi = 0;
            trace.Range(static_cast<std::int32_t>(a), static_cast<std::int32_t>(std::max(a, b)), lo, hi);
            const int x = X(static_cast<double>(a));
            const int yLo = Y(lo), yHi = Y(hi);
            // The extreme nearer the previous point goes first, so the vertical stroke continues
            // from it instead of doubling back. Example: a previous row of 100 with lo at 120 and
            // hi at 60 gives lo first (20 away), then hi. The first column starts with lo.
            const int last = points.empty() ? yLo : points.back().y();
            if (std::abs(last - yLo) <= std::abs(last - yHi)) {
                points.emplace_back(x, yLo);
                if (hi != lo) points.emplace_back(x, yHi);
            } else {
                points.emplace_back(x, yHi);
                if (hi != lo) points.emplace_back(x, yLo);
            }
            // The loop stops once a column has reached E.
            if (b >= E) break;
        }
    }
    // A lone sample is a point.
    if (points.size() == 1) {
        p.drawPoint(points.front());
    } else {
        p.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
    p.restore();
}

}  // namespace

PageSpan PageSpanOf(const PrintLayout& layout, std::int32_t First, std::int32_t Last, std::int32_t page) {
    PageSpan span;
    // Page starts step by SamplesPerPage from First, in 64 bits so the product cannot overflow.
    // Example: First 1, Last 2500 and 1000 per page give page 2 the span 2001..2500 with n 500,
    // while page 3 gets n 0.
    const std::int64_t s = First + static_cast<std::int64_t>(page) * layout.SamplesPerPage;
    if (layout.SamplesPerPage <= 0 || s > Last) return span;
    span.S = static_cast<std::int32_t>(s);
    span.n = std::min<std::int64_t>(layout.SamplesPerPage, static_cast<std::int64_t>(Last) - s + 1);
    span.E = span.S + span.n - 1;
    return span;
}

bool RenderPage(cMetaDC& surface, const PrintLayout& layout, const PrintOptions& options, std::int32_t First,
                std::int32_t Last, std::int32_t page, const QFont& font) {
    const PageSpan span = PageSpanOf(layout, First, Last, page);
    if (span.n <= 0) return false;
    // The recording is created before the painter is asked for, and drawing goes through that
    // painter.
    surface.Create(layout.PageWidth, layout.PageHeight);
    QPainter* p = surface.hDC();
    if (!p) return false;
    // A transparent background keeps text from painting boxes over the ruler's lines.
    p->setBackgroundMode(Qt::TransparentMode);
    p->setFont(font);
    if (options.Header) TextAt(*p, 0, 0, layout.HeaderText + QStringLiteral(" - Page %1").arg(page + 1));
    if (options.TimeScale) DrawTimeScale(*p, layout, options, span.S);
    // Only graphs that both the layout counts and the document holds are drawn.
    const int graphs = std::min<int>(layout.GraphCount, static_cast<int>(Document.Graphs.size()));
    // The scales are drawn before the clip is set, because they lie left of the plot rectangle.
    if (options.ChannelScale) {
        for (int g = 0; g < graphs; ++g) {
            if (Document.Graphs[g].Channel >= 0) DrawChannelScale(*p, layout, Document.Graphs[g]);
        }
    }
    p->setClipRect(QRectF(layout.ChannelScaleWidth, layout.HeaderHeight, layout.PlotWidth, layout.GraphAreaHeight));
    for (int g = 0; g < graphs; ++g) {
        const GraphRec& graph = Document.Graphs[g];
        if (graph.Channel >= 0 && graph.Channel < DocumentChannels) DrawTrace(surface, *p, layout, graph, span.S, span.E);
    }
    p->setClipping(false);
    return true;
}

QString PatternText(double value, const QString& pattern) {
    const int point = pattern.indexOf(u'.');
    // minDecimals counts the pattern's zeros less the integer one, and maxDecimals counts
    // everything after the point. "#0.0##" gives 1 and 3; "#0" gives 0 and 0.
    const int minDecimals = point < 0 ? 0 : static_cast<int>(pattern.count(u'0')) - 1;
    const int maxDecimals = point < 0 ? 0 : static_cast<int>(pattern.size()) - point - 1;
    const QLocale locale;
    if (!std::isfinite(value)) return locale.toString(value);
    // The value is formatted at maxDecimals, then trailing zeros are trimmed down to minDecimals.
    // With "#0.0##", 2.5 goes from "2.500" to "2.5" and 3 becomes "3.0". When no decimals are
    // left, the point goes too.
    QString text = QString::number(RoundHalfEven(value, maxDecimals), 'f', maxDecimals);
    if (const int dot = text.indexOf(u'.'); dot >= 0) {
        int keep = static_cast<int>(text.size());
        while (keep > dot + 1 + minDecimals && text[keep - 1] == u'0') --keep;
        if (keep == dot + 1) keep = dot;
        text.truncate(keep);
        text.replace(dot, 1, locale.decimalPoint());
    }
    // A negative value that rounds to zero reads as zero.
    const bool zero = std::all_of(text.begin(), text.end(), [](QChar c) { return !c.isDigit() || c == u'0'; });
    if (zero && text.startsWith(u'-')) text.remove(0, 1);
    return text;
}

QString TimeText(double seconds, const QString& format) {
    if (format == QLatin1String("h:mm:ss")) {
        // Seconds are rounded to whole ones and the hours wrap at 24, so 3725 gives "1:02:05".
        const auto whole = static_cast<std::int64_t>(RoundHalfEven(seconds));
        const std::int64_t h = (whole / 3600) % 24, m = (whole / 60) % 60, s = whole % 60;
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
    }
    return PatternText(seconds, format);
}

QString ScaleCaption(float voltsPerDiv) {
    // The unit follows the band of volts per division: 200 reads "0.2 kV", 0.5 reads "0.5 V" and
    // 0.05 reads "50 mV".
    if (voltsPerDiv >= 1000) return PatternText(voltsPerDiv / 1000.0, QStringLiteral("#0")) + QStringLiteral(" kV");
    if (voltsPerDiv >= 100) return PatternText(voltsPerDiv / 1000.0, QStringLiteral("#0.0")) + QStringLiteral(" kV");
    if (voltsPerDiv >= 1) return PatternText(voltsPerDiv, QStringLiteral("#0")) + QStringLiteral(" V");
    if (voltsPerDiv >= 0.1f) return PatternText(voltsPerDiv, QStringLiteral("#0.0##")) + QStringLiteral(" V");
    return PatternText(voltsPerDiv * 1000.0, QStringLiteral("#0")) + QStringLiteral(" mV");
}

QString ScaleValueText(float voltsPerDiv, double value) {
    // Values within 1e-6 of zero print a plain "0". Others use ScaleCaption's bands, so the grid
    // reads in the caption's unit.
    if (std::abs(value) <= 0.000001) return QStringLiteral("0");
    if (voltsPerDiv >= 1000) return PatternText(value / 1000, QStringLiteral("#0"));
    if (voltsPerDiv >= 100) return PatternText(value / 1000, QStringLiteral("#0.0"));
    if (voltsPerDiv >= 1) return PatternText(value, QStringLiteral("#0"));
    if (voltsPerDiv >= 0.1f) return PatternText(value, QStringLiteral("#0.0##"));
    return PatternText(value * 1000, QStringLiteral("#0"));
}
