/*
 * Works the graph panel on the shared Document: texts for volts per division, band centres of the
 * graphs, baseline alignment, the vertical scroll bar, the scale box's picture and the graph
 * toolbar's commands. Graph positions, Zero offsets and the common ViewOffset are stored in
 * Document and view_, and every routine here reads and writes them there. A baseline's row on
 * screen is Position + Zero - ViewOffset. Each routine that changes a baseline or the offset ends
 * in UpdateScaleScroll, which moves the baselines and the offset by the same amount and then sets
 * the bar from the result. ScaleDraw leaves GridPhase for the graph picture to use.
 */
#include "GraphPanel.h"

#include "DivisionScale.h"
#include "Formats.h"
#include "GDIutils.h"
#include "NumberPattern.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A channel outside Document.Channels is drawn black. The colour index is clamped to 0..11 before
// the table is read, and the table entry holds red in its low byte, then green, then blue.
QColor ChannelColor(std::int16_t channel) {
    if (channel < 0 || channel >= static_cast<int>(Document.Channels.size())) return Qt::black;
    const std::int32_t rgb = ChannelColors[std::clamp<int>(Document.Channels[channel].Color, 0, 11)];
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The header's graph count, capped by the number of graph records, so that loops over graphs never
// index past Document.Graphs.
int Graphs() { return std::min<int>(Document.Header.GraphCount, static_cast<int>(Document.Graphs.size())); }

// Rounds to the nearest integer and keeps the result in the 16-bit range -32768..32767.
std::int32_t Round16(double v) { return std::clamp(NearestInt32(v), -32768, 32767); }

}  // namespace

// The unit follows the size of the value: 100 V and up is shown in kV (200 becomes 0.2), 1 V and
// up in V, 0.1 to 1 V in V with decimals, and anything smaller in mV (0.05 becomes 50).
QString GraphPanel::DivisionText(float v) {
    if (v >= 1000) return PatternNumber(v / 1000.0f, 0, 0) + QStringLiteral(" kV");
    if (v >= 100) return PatternNumber(v / 1000.0f, 1, 1) + QStringLiteral(" kV");
    if (v >= 1) return PatternNumber(v, 0, 0) + QStringLiteral(" V");
    if (v >= 0.1f) return PatternNumber(v, 1, 3) + QStringLiteral(" V");
    return PatternNumber(v * 1000.0f, 0, 0) + QStringLiteral(" mV");
}

// This and ScaleGrid pass straight through to the shared division helpers.
QString GraphPanel::TickText(double value, float v) { return DivisionTickText(value, v); }

void GraphPanel::ScaleGrid(std::int32_t y0, float v, std::int32_t& phase, double& top) { DivisionGrid(y0, v, phase, top); }

std::int16_t GraphPanel::SetGraphCount(std::int16_t n) {
    DocHeader& header = Document.Header;
    n = std::clamp<std::int16_t>(n, 1, static_cast<std::int16_t>(std::min<std::size_t>(Document.Graphs.size(), MaxGraphs)));
    // A new graph does not repeat a channel an earlier graph shows.
    for (int g = header.GraphCount; g < n; ++g) {
        // Each new graph is checked against every graph before it, including other new ones. The
        // first match clears its channel to -1. Example: going from 2 to 3 graphs where graph 2
        // shows graph 0's channel leaves graph 2 with none.
        for (int j = 0; j < g; ++j) {
            if (Document.Graphs[j].Channel == Document.Graphs[g].Channel) {
                Document.Graphs[g].Channel = -1;
                break;
            }
        }
    }
    header.GraphCount = n;
    std::int16_t select = -1;
    // The current graph is beyond the new count. The search runs downward from the last graph kept
    // and takes the first one that shows a channel. When the current graph is still in range,
    // select stays -1 and the caller's selection is left alone.
    if (header.CurGraph > n - 1) {
        for (int g = n - 1; g >= 0; --g) {
            if (Document.Graphs[g].Channel >= 0) {
                select = static_cast<std::int16_t>(g);
                break;
            }
        }
        if (select < 0) {
            select = 0;
            if (Document.Graphs[0].Channel < 0) Document.Graphs[0].Channel = 0;
        }
        header.CurGraph = select;
    }
    // false: a new graph count always brings the offset back to 0.
    LayoutGraphs(false);
    return select;
}

void GraphPanel::LayoutGraphs(bool keepOffset) {
    const int graphs = Graphs();
    if (graphs >= 1) {
        // Five rows are left free at the top and bottom, and the rest is split into equal bands
        // with each graph at its band's centre. Example: a height of 410 with 2 graphs gives step
        // 200 and positions 105 and 305.
        const float step = static_cast<float>(view_.GraphHeight - 10) / static_cast<float>(graphs);
        for (int g = 0; g < graphs; ++g) Document.Graphs[g].Position = NearestInt32(step * (g + 0.5) + 5);
    }
    if (!keepOffset) view_.SetViewOffset(0);
    // ApplyGraphAlign ends in UpdateScaleScroll itself. Mode 0 keeps the Zeros as they are and
    // only updates the bar.
    if (GraphAlign != 0) {
        ApplyGraphAlign();
    } else {
        UpdateScaleScroll();
    }
}

void GraphPanel::UpdateScaleScroll() {
    const DocHeader& header = Document.Header;
    const int graphs = Graphs();
    if (graphs < 1) return;
    std::int32_t lo = Document.Graphs[0].Position + Document.Graphs[0].Zero;
    std::int32_t hi = lo;
    for (int g = 1; g < graphs; ++g) {
        const std::int32_t s = Document.Graphs[g].Position + Document.Graphs[g].Zero;
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    // shift is how far the topmost baseline lies from graph 0's band centre. Taking it from every
    // Zero and from ViewOffset leaves every row on screen unchanged. Example: baselines at 85 and
    // 305 with graph 0 at 105 give shift -20, and both the Zeros and the offset grow by 20.
    const std::int32_t shift = lo - Document.Graphs[0].Position;
    const std::int32_t spread = hi - lo;
    for (int g = 0; g < graphs; ++g) Document.Graphs[g].Zero -= shift;
    VerticalExtent = spread + view_.GraphHeight;
    // The guard is raised while the offset and the bar are written. It is lowered at the end on
    // every path, including when VerticalExtent is 0.
    view_.ScrollGuard = true;
    view_.SetViewOffset(header.ViewOffset - shift);
    if (VerticalExtent != 0) {
        // The bar's value v stands for the offset VerticalExtent x (2 v / Max - 1).
        const auto valueOf = [this](double offset) { return Round16(ScaleMax * (offset / VerticalExtent + 1) / 2); };
        const std::int32_t value = valueOf(header.ViewOffset);
        // A page moves the graphs by the graph box's height, a small step by a tenth of it.
        const std::int32_t large = Round16(static_cast<double>(ScaleMax) * view_.GraphHeight / (2.0 * VerticalExtent));
        // Example: GraphHeight 410 and extent 630 give large = 9762 and small = 977.
        const std::int32_t small = Round16(large / 10.0 + 0.5);
        // The bar reaches from the graphs' top (offset 0) to where the lowest
        // baseline's band ends at the box's bottom, and the offset shown now:
        // every graph can be brought into view, none scrolled past.
        const std::int32_t last = Document.Graphs[graphs - 1].Position;
        // reach is graph 0's position plus the spread, less the last graph's position. With
        // positions 105 and 305 and spread 220 it is 20.
        const std::int32_t reach = std::max(0, Document.Graphs[0].Position + spread - last);
        // The range is widened to take in the current value, then clamped so that 0 <= low <= high
        // <= ScaleMax.
        const std::int32_t low = std::clamp(std::min(valueOf(std::min(0, header.ViewOffset)), value), 0, ScaleMax);
        const std::int32_t high =
            std::clamp(std::max(valueOf(std::max(reach, header.ViewOffset)), value), low, ScaleMax);
        // A value outside the bar's range leaves the bar as it was.
        if (value >= 0 && value <= ScaleMax) ScaleValue = value;
        ScaleLow = low;
        ScaleHigh = high;
        // A step that rounds below 1 keeps the previous step.
        if (large >= 1) ScaleLargeChange = large;
        if (small >= 1) ScaleSmallChange = small;
        if (scScale) {
            scScale->setRange(low, high);
            // The value is set only after the range, and only when it fits the bar's new range.
            if (value >= scScale->minimum() && value <= scScale->maximum()) scScale->setValue(value);
            if (large >= 1) scScale->setPageStep(large);
            if (small >= 1) scScale->setSingleStep(small);
        }
    }
    view_.ScrollGuard = false;
}

void GraphPanel::ApplyGraphAlign() {
    const int graphs = Graphs();
    switch (GraphAlign) {
        case 0:
            // Mode 0: every baseline at its band centre, with no offset.
            for (int g = 0; g < graphs; ++g) Document.Graphs[g].Zero = 0;
            view_.SetViewOffset(0);
            break;
        case 1:
            view_.SetViewOffset(0);
            // Mode 1: each Zero cancels its Position, so every baseline row is GraphHeight / 2.
            for (int g = 0; g < graphs; ++g) Document.Graphs[g].Zero = view_.GraphHeight / 2 - Document.Graphs[g].Position;
            break;
        case 2:
            for (int g = 0; g < graphs; ++g) {
                GraphRec& graph = Document.Graphs[g];
                const std::int32_t base = graph.Position + graph.Zero;
                // The nearest multiple of 40, halfway values towards zero.
                const double q = base / 40.0;
                double n = std::round(q);
                // Example: base 100 gives q = 2.5, which goes to 2, so the baseline lands on 80.
                // Base -60 gives -1.5, which goes to -1, so it lands on -40.
                if (std::fabs(q - std::trunc(q)) == 0.5) n = std::trunc(q);
                graph.Zero = static_cast<std::int32_t>(n) * 40 - graph.Position;
            }
            break;
        default:
            break;
    }
    UpdateScaleScroll();
}

void GraphPanel::StepDivision(std::int16_t g, std::int16_t delta) {
    if (g < 0 || g >= static_cast<int>(Document.Graphs.size())) return;
    GraphRec& graph = Document.Graphs[g];
    const std::int16_t ch = graph.Channel;
    if (ch < 0 || ch >= static_cast<int>(Document.Channels.size())) return;
    ChannelRec& channel = Document.Channels[ch];
    // The index belongs to the channel, so other graphs showing it share the new index, yet only
    // this graph's VoltsPerDiv is updated. The table entry is divided by 1000 to get volts.
    channel.DivIndex = static_cast<std::int16_t>(std::clamp(channel.DivIndex + delta, 0, 18));
    graph.VoltsPerDiv = static_cast<float>(ScaleSteps[channel.DivIndex]) / 1000.0f;
}

void GraphPanel::MoveBaseline(float delta) {
    const DocHeader& header = Document.Header;
    const std::int16_t c = header.CurGraph;
    if (c < 0 || c >= static_cast<int>(Document.Graphs.size())) return;
    GraphRec& graph = Document.Graphs[c];
    switch (GraphAlign) {
        // Mode 2 moves in whole grid cells: a delta of 50 gives 1.25, which rounds to 1, so the
        // baseline moves by 40.
        case 2: graph.Zero += NearestInt32(delta / 40.0) * 40; break;
        // In mode 1 every baseline sits at the middle, so the common offset moves instead, the
        // opposite way.
        case 1: view_.SetViewOffset(NearestInt32(header.ViewOffset - static_cast<double>(delta))); break;
        default: graph.Zero = NearestInt32(graph.Zero + static_cast<double>(delta)); break;
    }
    UpdateScaleScroll();
}

void GraphPanel::SetZero() {
    const DocHeader& header = Document.Header;
    const std::int16_t c = header.CurGraph;
    if (c < 0 || c >= static_cast<int>(Document.Graphs.size())) return;
    switch (GraphAlign) {
        case 1: view_.SetViewOffset(Document.Graphs[0].Position - Document.Graphs[c].Position); break;
        // In mode 2 and in the default case the current graph's baseline ends up shown at its own
        // band centre, since Zero equals ViewOffset.
        case 2: view_.SetViewOffset(Document.Graphs[c].Zero); break;
        default: Document.Graphs[c].Zero = header.ViewOffset; break;
    }
    UpdateScaleScroll();
}

void GraphPanel::FindZero() {
    const DocHeader& header = Document.Header;
    const std::int16_t c = header.CurGraph;
    if (c < 0 || c >= static_cast<int>(Document.Graphs.size())) return;
    // With the offset equal to this graph's Zero, its baseline is shown at its band centre.
    view_.SetViewOffset(Document.Graphs[c].Zero);
    UpdateScaleScroll();
}

void GraphPanel::ScaleDraw(QImage& box, const QFont& font, std::int32_t markerHeight, std::int32_t graphBoxHeight) {
    const DocHeader& header = Document.Header;
    const int graphs = Graphs();
    // The current graph is clamped into the graphs in use. max keeps the upper bound at 0 or more
    // when there are none.
    const std::int16_t C = std::clamp<std::int16_t>(header.CurGraph, 0, static_cast<std::int16_t>(std::max(graphs - 1, 0)));
    if (graphs < 1) {
        box.fill(QApplication::palette().color(QPalette::Button));
        return;
    }
    const GraphRec& current = Document.Graphs[C];
    // The current graph's baseline row on screen, from which ScaleGrid finds the grid phase and
    // the top value.
    const std::int32_t y0 = current.Position + current.Zero - header.ViewOffset;
    const float v = current.VoltsPerDiv;
    const std::int32_t W = box.width();
    const QColor colorC = ChannelColor(current.Channel);
    const QPalette palette = QApplication::palette();

    std::int32_t p = 0;
    double top = 0;
    ScaleGrid(y0, v, p, top);
    // The number of whole 40-row grid cells in the graph box, rounded to nearest.
    const std::int32_t n = NearestInt32(graphBoxHeight / 40.0);
    box.fill(palette.color(QPalette::Button));
    QPainter painter(&box);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    auto centred = [&](const QString& text, int x, std::int32_t position, const QColor& color) {
        painter.setPen(color);
        // The text is centred on the row: its top sits half a line height above the row, and the
        // ascent brings it down to the baseline.
        painter.drawText(x, position - metrics.height() / 2 + metrics.ascent(), text);
    };

    // Every graph's division and its channel's title.
    for (int g = 0; g < graphs; ++g) {
        const GraphRec& graph = Document.Graphs[g];
        if (graph.Channel < 0) continue;
        // Grey, not the highlight text colour, which vanishes on the button face.
        centred(DivisionText(graph.VoltsPerDiv), 2, graph.Position, QColor(Qt::darkGray));
    }
    // The numbers of the grid lines, placed first so that the titles keep clear of them.
    struct Number {
        QString text;
        int x = 0;
        std::int32_t row = 0;  // baseline
        bool zero = false;
    };
    std::vector<Number> numbers;
    const std::int32_t hh = metrics.height() / 2 + 1;
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    // Grid line k lies at row p + 40k. Running k to n + 1 covers the box plus one line past it.
    // Example: p = 15 and k = 2 give the line at row 95.
    for (std::int32_t k = 0; k <= n + 1; ++k) {
        const double value = top - k * static_cast<double>(v);
        const std::int32_t row = p + 40 * k - hh + metrics.ascent();
        // A number the box would cut at its top or bottom edge is left out.
        if (row - metrics.ascent() < 0 || row + metrics.descent() > box.height()) continue;
        // A value left near zero by floating subtraction counts as the zero line.
        if (std::fabs(value) >= 0.00001) {
            const QString text = TickText(value, v);
            // Numbers are right-aligned 12 pixels from the right edge, leaving room for the ticks.
            numbers.push_back({text, W - 12 - metrics.horizontalAdvance(text), row, false});
        } else {
            numbers.push_back({QStringLiteral("0"), W - 12 - boldMetrics.horizontalAdvance(QStringLiteral("0")), row, true});
        }
    }

    // A title's baseline stands this far above the graph's position: half a marker image plus one
    // text line.
    const std::int32_t d = markerHeight / 2 + metrics.height() - 1;
    for (int g = 0; g < graphs; ++g) {
        const GraphRec& graph = Document.Graphs[g];
        if (graph.Channel < 0 || graph.Channel >= static_cast<int>(Document.Channels.size())) continue;
        const QString& title = Document.Channels[graph.Channel].Title;
        if (title.isEmpty()) continue;
        // A long title is shortened where a number stands beside it: the
        // title's letters reach from its top to its descent, a number's
        // digits from the cap height to the baseline.
        const std::int32_t baseline = graph.Position - d + metrics.ascent();
        int room = W;
        for (const Number& number : numbers) {
            if (number.row - metrics.capHeight() - 1 <= baseline + metrics.descent() &&
                baseline - metrics.ascent() <= number.row + 1)
                room = std::min(room, number.x - 4);
        }
        painter.setPen(ChannelColor(graph.Channel));
        // A title is cut to the room left beside any overlapping number, never to a negative
        // width.
        painter.drawText(0, baseline, metrics.elidedText(title, Qt::ElideRight, std::max(room, 0)));
    }

    // Ticks at the right edge: long ones every 40 rows with a black end.
    const std::size_t points = std::min<std::size_t>(6 * static_cast<std::size_t>(std::max(n + 1, 0)), TickMarksY.size());
    // A polyline needs at least two points.
    if (points > 1) {
        painter.save();
        painter.translate(W, p);
        painter.setPen(colorC);
        painter.drawPolyline(TickMarksY.data(), static_cast<int>(points));
        painter.translate(4, 0);
        painter.setPen(Qt::black);
        painter.drawPolyline(TickMarksY.data(), static_cast<int>(points));
        painter.restore();
    }

    // Numbers of the grid lines; the zero in bold with a coloured shadow.
    for (const Number& number : numbers) {
        if (!number.zero) {
            painter.setPen(Qt::black);
            painter.drawText(number.x, number.row, number.text);
        } else {
            // The bold font is set only for the zero and restored straight after, so later texts
            // use the normal font.
            painter.setFont(bold);
            painter.setPen(colorC);
            painter.drawText(number.x + 1, number.row + 1, number.text);
            painter.setPen(Qt::black);
            painter.drawText(number.x, number.row, number.text);
            painter.setFont(font);
        }
    }

    // The current graph's division stands out.
    centred(DivisionText(v), 3, current.Position, colorC);
    // The coloured copy, drawn one pixel to the right, shows as a shadow behind the button-text
    // copy.
    centred(DivisionText(v), 2, current.Position, palette.color(QPalette::ButtonText));
    // Example: a phase of 15 gives GridPhase 26.
    GridPhase = 41 - p;
}

GraphPanel::ToolCommand GraphPanel::tbScale_ButtonClick(int button, bool shift) {
    // Any index not listed gives Command::None. Shift turns button 1 into aligning the graphs and
    // turns the zoom buttons into zoom-all. Buttons in a run give their offset within it as the
    // menu index, for example button 7 gives alignment 2.
    switch (button) {
        case 1: return shift ? ToolCommand{Command::AlignGraphs, 0} : ToolCommand{Command::SetZero, 0};
        case 2: return {shift ? Command::ZoomAll : Command::Zoom, 0};
        case 3: return {shift ? Command::ZoomAll : Command::Zoom, 1};
        case 5: case 6: case 7: return {Command::AlignGraphs, button - 5};
        case 9: case 10: case 11: case 12: return {Command::GoTo, button - 9};
        case 14: return {Command::SelectionToBlock, 0};
        case 15: return {Command::DeleteSelection, 0};
        case 17: return {Command::DuplicateBlock, 0};
        case 18: return {Command::DeleteBlock, 0};
        case 20: case 21: return {Command::MoveBlock, button - 20};
        default: return {};
    }
}
