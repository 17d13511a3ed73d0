#include "GraphRenderer.h"

#include "GDIutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kGridGrey = 0xFFC0C0C0u;
// Pixel columns kept while scrolling: about this many windows' worth.
constexpr std::int64_t kKeptWindows = 8;

QRgb PictureColor(std::int32_t rgb) { return qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

// Vertical mapping of one graph in one block: the extents and origins that
// turn a converter code into a window row, E codes to V pixels upward.
struct Mapping {
    double E = 1;
    double V = 1;
    std::int32_t t = 0;    // logical origin (codes)
    std::int32_t vy = 0;   // window row of the logical origin
    std::int32_t off = 0;  // the code of physical value 0

    std::int32_t Y(std::int32_t code) const {
        const double y = std::nearbyint(vy - static_cast<double>(code - t) * V / E);
        return static_cast<std::int32_t>(std::clamp(y, -1.0e9, 1.0e9));
    }
};

double Sign(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// False when the scale gives no mapping (k is 0 or not a number): the graph
// is not drawn in this block.
bool MapGraph(const GraphRec& graph, const ChannelCache& cache, std::int32_t viewOffset, Mapping& m) {
    const float k = graph.VoltsPerDiv * cache.Scale / 40.0f;
    if (!(k != 0) || !std::isfinite(k)) return false;
    const double kd = k;
    std::int32_t y0 = graph.Position + graph.Zero - viewOffset;
    m.off = NearestInt32(-static_cast<double>(cache.Offset * cache.Scale));
    m.t = 0;
    const double a = std::fabs(kd);
    if (a < 1) {
        m.E = NearestInt32(10000 * kd);
        if (m.E == 0) m.E = 1;
        m.V = 10000;
        m.t = NearestInt32(graph.Zero * kd);
        if (std::abs(static_cast<std::int64_t>(m.t)) >= 32768) m.t = NearestInt32(32767 * Sign(m.t));
        y0 = NearestInt32(y0 - m.t / kd);
        const std::int32_t q = NearestInt32(y0 + m.off / kd);
        if (std::abs(static_cast<std::int64_t>(q)) >= 32768)
            m.off = NearestInt32(Sign(q) * (32767 - std::abs(static_cast<std::int64_t>(y0))) * kd);
    } else if (a < 100) {
        m.E = NearestInt32(100 * kd);
        m.V = 100;
    } else if (a < 32768) {
        m.E = NearestInt32(kd);
        m.V = 1;
    } else {
        m.E = 32767;
        m.V = 1;
    }
    m.vy = NearestInt32(y0 + m.off / kd);
    return std::isfinite(m.E) && m.E != 0;
}

// Hatch styles 0..5 (horizontal, vertical, falling and rising diagonals,
// cross, diagonal cross) in 8-pixel cells anchored to the chart, so that a
// scrolled picture matches a fresh one.
bool HatchBit(int style, std::int32_t x, std::int32_t y) {
    const int cx = static_cast<int>(((x % 8) + 8) % 8);
    const int cy = y % 8;
    switch (style) {
        case 0: return cy == 0;
        case 1: return cx == 0;
        case 2: return (cx - cy + 8) % 8 == 0;
        case 3: return (cx + cy) % 8 == 7;
        case 4: return cx == 0 || cy == 0;
        case 5: return (cx - cy + 8) % 8 == 0 || (cx + cy) % 8 == 7;
        default: return true;
    }
}

}  // namespace

void GraphRenderer::Resize(std::int32_t width, std::int32_t height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    Offscreen = QImage(width, height, QImage::Format_RGB32);
    Offscreen.fill(kWhite);
    view_.SetGraphSize(width, height);
    grid_ = QImage();
}

const QImage& GraphRenderer::GridImage() {
    const int width = Offscreen.width() + 100;
    if (grid_.width() >= width && grid_.height() == 40) return grid_;
    // The grid repeats every 100 columns and 40 rows: one cell of the shared
    // grid bitmap, tiled across the window's width.
    QImage mono = GridBitmap().hBitmap();
    if (mono.width() < 100 || mono.height() < 40) {
        InitGridBitmap();
        mono = GridBitmap().hBitmap();
    }
    grid_ = QImage(width, 40, QImage::Format_RGB32);
    grid_.fill(kWhite);
    if (mono.width() >= 100 && mono.height() >= 40) {
        const bool blackIsZero = mono.colorCount() < 1 || qGray(mono.color(0)) < 128;
        for (int y = 0; y < 40; ++y) {
            auto* line = reinterpret_cast<QRgb*>(grid_.scanLine(y));
            for (int x = 0; x < 100; ++x) {
                const bool dot = (mono.pixelIndex(x, y) == 0) == blackIsZero;
                if (dot) {
                    for (int t = x; t < width; t += 100) line[t] = kGridGrey;
                }
            }
        }
    }
    return grid_;
}

void GraphRenderer::FillRect(std::int32_t x0, std::int32_t x1, QRgb color) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, Offscreen.width());
    if (x0 >= x1) return;
    // The columns in storage order: at most two runs, split where the ring wraps.
    const std::int32_t origin = Offscreen.Origin();
    const std::int32_t wrap = Offscreen.width() - origin;
    QImage& picture = Offscreen.Storage();
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        if (x0 < wrap) std::fill(line + origin + x0, line + origin + std::min(x1, wrap), color);
        if (x1 > wrap) std::fill(line + std::max(x0, wrap) - wrap, line + x1 - wrap, color);
    }
}

void GraphRenderer::CopyGrid(std::int32_t x, std::int32_t width, std::int32_t sourceX) {
    if (x < 0) {
        sourceX -= x;
        width += x;
        x = 0;
    }
    width = std::min(width, Offscreen.width() - x);
    if (width <= 0 || sourceX < 0) return;
    const QImage& grid = GridImage();
    if (sourceX + width > grid.width()) return;
    // The columns in storage order: at most two runs, split where the ring wraps.
    const std::int32_t first = std::clamp(Offscreen.width() - Offscreen.Origin() - x, 0, width);
    QImage& picture = Offscreen.Storage();
    for (int y = 0; y < picture.height(); ++y) {
        const int row = static_cast<int>(((static_cast<std::int64_t>(GridPhase) + y) % 40 + 40) % 40);
        uchar* line = picture.scanLine(y);
        const uchar* source = grid.constScanLine(row) + 4 * sourceX;
        if (first > 0) std::memcpy(line + 4 * Offscreen.Stored(x), source, 4 * static_cast<std::size_t>(first));
        if (first < width)
            std::memcpy(line + 4 * Offscreen.Stored(x + first), source + 4 * first, 4 * static_cast<std::size_t>(width - first));
    }
}

void GraphRenderer::RenderGraphs(std::int32_t shift) {
    if (Document.Header.TotalSamples < 2) return;
    const std::int32_t W = view_.GraphWidth;
    const std::int32_t H = view_.GraphHeight;
    if (W < 1 || H < 1) return;
    FitPicture(W, H);
    // A full render leaves the picture straight, as the graph box and
    // whoever reads the picture expect after a redraw.
    if (shift == 0) Offscreen.Straighten();
    view_.Rendered();
    const std::int16_t first = view_.FirstViewBlock;
    const std::int16_t last = view_.LastViewBlock;
    if (first < 0 || last < first || last >= static_cast<int>(Document.Caches.size())) return;

    // Margin left of the chart.
    {
        BlockView block0(Document.Caches[0]);
        if (first == 0 && block0.FirstPixel() == 0 && block0.ViewX() > 0) FillRect(0, block0.ViewX(), kWhite);
    }
    // Background of each visible block; a strip keeps the column it shares
    // with the old picture.
    for (std::int16_t b = first; b <= last; ++b) {
        BlockView view(Document.Caches[b]);
        std::int32_t x = view.ViewX();
        std::int32_t width = view.VisiblePixels();
        std::int32_t sourceX = view.FirstPixel() % 100;
        if (shift > 0 && b == first) {
            ++x;
            --width;
            ++sourceX;
        } else if (shift < 0 && b == last) {
            --width;
        }
        CopyGrid(x, width, sourceX);
        if (view.FirstPixel() == 0 && view.ViewX() >= 0 && view.ViewX() < W) {
            QImage& picture = Offscreen.Storage();
            const std::int32_t column = Offscreen.Stored(view.ViewX());
            for (int y = 0; y < H; ++y) reinterpret_cast<QRgb*>(picture.scanLine(y))[column] &= kBlack;
        }
    }
    DrawCurves();
}

void GraphRenderer::DrawCurves() {
    const DocHeader& header = Document.Header;
    const std::int32_t W = Offscreen.width();
    const std::int32_t H = Offscreen.height();
    const std::int32_t spp = std::max(view_.SamplesPerPixel, 1);
    const std::int64_t chartLeft = static_cast<std::int64_t>(header.ViewRight) - view_.GraphWidth;
    uchar* bits = Offscreen.Storage().bits();
    const qsizetype stride = Offscreen.Storage().bytesPerLine();
    // Window column x is stored at x + origin, or x - wrap past the ring's seam.
    const std::int32_t origin = Offscreen.Origin();
    const std::int32_t wrap = W - origin;
    auto pixel = [&](std::int32_t x, std::int32_t y) -> QRgb& {
        return reinterpret_cast<QRgb*>(bits + y * stride)[x < wrap ? x + origin : x - wrap];
    };
    auto andSpan = [&](std::int32_t x, std::int32_t y0, std::int32_t y1, QRgb color) {
        y0 = std::max(y0, 0);
        y1 = std::min(y1, H - 1);
        for (std::int32_t y = y0; y <= y1; ++y) pixel(x, y) &= color;
    };

    const int graphs = std::min<int>(header.GraphCount, static_cast<int>(Document.Graphs.size()));
    // The columns of every graph of a block are made together first: the
    // channels share their passes over the block's codes.
    std::vector<std::int16_t> drawn;
    for (std::int16_t b = view_.FirstViewBlock; b >= 0 && b <= view_.LastViewBlock; ++b) {
        drawn.clear();
        for (int g = 0; g < graphs; ++g) {
            const std::int16_t ch = Document.Graphs[g].Channel;
            if (ch < 0 || ch >= DocumentChannels || ch >= static_cast<int>(Document.Channels.size())) continue;
            const ChannelCache& cache = Document.Caches[b].Channels[ch];
            Mapping map;
            if (cache.Samples >= 1 && MapGraph(Document.Graphs[g], cache, header.ViewOffset, map)) drawn.push_back(ch);
        }
        BlockView view(Document.Caches[b]);
        const std::int32_t x0 = std::max(view.ViewX(), 0);
        const std::int32_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(view.ViewX()) + view.VisiblePixels(), W);
        if (drawn.empty() || x0 >= x1) continue;
        const std::int64_t column0 = static_cast<std::int64_t>(view.FirstPixel()) + (x0 - view.ViewX());
        summary_.Prepare(b, drawn, spp, column0 - 1, column0 + (x1 - x0));
    }
    for (int g = 0; g < graphs; ++g) {
        const GraphRec& graph = Document.Graphs[g];
        const std::int16_t ch = graph.Channel;
        if (ch < 0 || ch >= DocumentChannels || ch >= static_cast<int>(Document.Channels.size())) continue;
        const ChannelRec& channel = Document.Channels[ch];
        const QRgb color = PictureColor(ChannelColors[std::clamp<int>(channel.Color, 0, 11)]);
        const bool filled = channel.Pattern != 1;
        const int hatch = channel.Pattern >= 2 && channel.Pattern <= 7 ? channel.Pattern - 2 : -1;

        for (std::int16_t b = view_.FirstViewBlock; b >= 0 && b <= view_.LastViewBlock; ++b) {
            BlockView view(Document.Caches[b]);
            const ChannelCache& cache = Document.Caches[b].Channels[ch];
            if (cache.Samples < 1) continue;
            Mapping map;
            if (!MapGraph(graph, cache, header.ViewOffset, map)) continue;
            if (!summary_.Open(b, ch, spp)) continue;
            const std::int32_t n = summary_.Samples();
            const std::int32_t baseline = map.Y(map.off);
            const std::int32_t x0 = std::max(view.ViewX(), 0);
            const std::int32_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(view.ViewX()) + view.VisiblePixels(), W);
            for (std::int32_t x = x0; x < x1; ++x) {
                // The samples of the column, and the halves of the steps to
                // its neighbours' nearest samples (a polyline's pixels).
                const std::int64_t column = static_cast<std::int64_t>(view.FirstPixel()) + (x - view.ViewX());
                const std::int64_t from = column * spp + 1;
                if (from > n) break;
                const ColumnEnvelope here = summary_.Column(column);
                std::int32_t top = std::min(map.Y(here.Low), map.Y(here.High));
                std::int32_t bottom = std::max(map.Y(here.Low), map.Y(here.High));
                if (from > 1) {
                    const std::int32_t a = map.Y(summary_.Column(column - 1).Last);
                    const std::int32_t c = map.Y(here.First);
                    const std::int32_t d = c - a;
                    const std::int32_t between = std::abs(d) - 1;
                    if (between > 0) {
                        const std::int32_t mine = between - between / 2;
                        const std::int32_t reach = d > 0 ? c - mine : c + mine;
                        top = std::min(top, reach);
                        bottom = std::max(bottom, reach);
                    }
                }
                if (from + spp <= n) {
                    const std::int32_t a = map.Y(here.Last);
                    const std::int32_t c = map.Y(summary_.Column(column + 1).First);
                    const std::int32_t d = c - a;
                    const std::int32_t mine = (std::abs(d) - 1) / 2;
                    if (mine > 0) {
                        const std::int32_t reach = d > 0 ? a + mine : a - mine;
                        top = std::min(top, reach);
                        bottom = std::max(bottom, reach);
                    }
                }
                andSpan(x, top, bottom, color);
                if (!filled) continue;
                // The area down (or up) to the baseline, and the baseline itself.
                std::int32_t f0 = 0, f1 = -1;
                if (baseline > bottom) {
                    f0 = bottom + 1;
                    f1 = baseline - 1;
                } else if (baseline < top) {
                    f0 = baseline + 1;
                    f1 = top - 1;
                }
                if (hatch < 0) {
                    andSpan(x, f0, f1, color);
                } else {
                    const std::int64_t chartX = chartLeft + x;
                    for (std::int32_t y = std::max(f0, 0); y <= std::min(f1, H - 1); ++y) {
                        if (HatchBit(hatch, static_cast<std::int32_t>(chartX % 8), y)) pixel(x, y) &= color;
                    }
                }
                if (baseline >= 0 && baseline < H) pixel(x, baseline) &= color;
            }
        }
    }
}

bool GraphRenderer::Render(bool bFull) {
    if (Document.Header.TotalSamples <= 1) return false;
    if (bFull) view_.ViewWholeWindow();
    RenderGraphs(0);
    return true;
}

bool GraphRenderer::ScrollRedraw() {
    const std::int32_t W = view_.GraphWidth;
    const std::int32_t H = view_.GraphHeight;
    const ChartView::ScrollStep step = view_.ScrollFromBar(Offscreen.width() == W && Offscreen.height() == H);
    if (!step.Moved) return false;
    const std::int32_t dx = step.Shift;
    Offscreen.Scroll(dx);
    // Only the strip is drawn from here on: the columns scrolled far out of
    // the window are dropped now and then (made again if ever shown), so that
    // they do not grow with the recording.
    scrolled_ += std::abs(static_cast<std::int64_t>(dx));
    if (scrolled_ > kKeptWindows * static_cast<std::int64_t>(std::max(W, 1))) {
        summary_.Clear();
        scrolled_ = 0;
    }
    RenderGraphs(dx);
    view_.FinishScroll(dx);
    return true;
}

void GraphRenderer::FitPicture(std::int32_t width, std::int32_t height) {
    if (Offscreen.width() != width || Offscreen.height() != height || Offscreen.format() != QImage::Format_RGB32) {
        Offscreen = QImage(width, height, QImage::Format_RGB32);
        Offscreen.fill(kWhite);
        grid_ = QImage();
    }
}

void GraphRenderer::Prepare() {
    if (view_.GraphWidth < 1 || view_.GraphHeight < 1) return;
    FitPicture(view_.GraphWidth, view_.GraphHeight);
    GridImage();
}
