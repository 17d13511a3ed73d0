#include "GraphRenderer.h"

#include "GDIutils.h"
#include "ParallelTasks.h"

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
// Window columns of curves one core draws at least, and pixels of
// background: a full window is a dozen or so tasks, a recording's strip one.
constexpr std::int32_t kStripeColumns = 128;
constexpr std::int64_t kTaskPixels = 128 * 1024;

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
        const double y = Nearest(vy - static_cast<double>(code - t) * V / E);
        return static_cast<std::int32_t>(std::clamp(y, -1.0e9, 1.0e9));
    }
    // std::nearbyint (ties to even) without the library call: adding and
    // taking away 1.5 x 2^52 leaves the nearest integer of any |v| < 2^51.
    static double Nearest(double v) {
        constexpr double kShift = 6755399441055744.0;
        return std::fabs(v) < 2251799813685248.0 ? (v + kShift) - kShift : std::nearbyint(v);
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

void GraphRenderer::FillRect(const Canvas& canvas, std::int32_t x0, std::int32_t x1, QRgb color, std::int32_t y0,
                             std::int32_t y1) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, canvas.width);
    if (x0 >= x1) return;
    // The columns in storage order: at most two runs, split where the ring wraps.
    const std::int32_t wrap = canvas.width - canvas.origin;
    for (std::int32_t y = y0; y < y1; ++y) {
        auto* line = reinterpret_cast<QRgb*>(canvas.bits + y * canvas.stride);
        if (x0 < wrap) std::fill(line + canvas.origin + x0, line + canvas.origin + std::min(x1, wrap), color);
        if (x1 > wrap) std::fill(line + std::max(x0, wrap) - wrap, line + x1 - wrap, color);
    }
}

void GraphRenderer::CopyGrid(const Canvas& canvas, std::int32_t x, std::int32_t width, std::int32_t sourceX,
                             std::int32_t y0, std::int32_t y1) const {
    if (x < 0) {
        sourceX -= x;
        width += x;
        x = 0;
    }
    width = std::min(width, canvas.width - x);
    if (width <= 0 || sourceX < 0 || sourceX + width > grid_.width()) return;
    // The columns in storage order: at most two runs, split where the ring wraps.
    const std::int32_t first = std::clamp(canvas.width - canvas.origin - x, 0, width);
    for (std::int32_t y = y0; y < y1; ++y) {
        const int row = static_cast<int>(((static_cast<std::int64_t>(GridPhase) + y) % 40 + 40) % 40);
        uchar* line = canvas.bits + y * canvas.stride;
        const uchar* source = grid_.constScanLine(row) + 4 * sourceX;
        if (first > 0) std::memcpy(line + 4 * canvas.Stored(x), source, 4 * static_cast<std::size_t>(first));
        if (first < width)
            std::memcpy(line + 4 * canvas.Stored(x + first), source + 4 * first, 4 * static_cast<std::size_t>(width - first));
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

    // What is drawn, window columns lo..hi-1 at most: the margin left of the
    // chart, the background of each visible block (a strip keeps the column
    // it shares with the old picture) and the block's first column, then the
    // curves.
    std::int32_t lo = W, hi = 0;
    const auto reach = [&](std::int64_t x0, std::int64_t x1) {
        x0 = std::max<std::int64_t>(x0, 0);
        x1 = std::min<std::int64_t>(x1, W);
        if (x0 >= x1) return;
        lo = std::min(lo, static_cast<std::int32_t>(x0));
        hi = std::max(hi, static_cast<std::int32_t>(x1));
    };
    std::int32_t margin = 0;
    {
        BlockView block0(Document.Caches[0]);
        if (first == 0 && block0.FirstPixel() == 0 && block0.ViewX() > 0) margin = block0.ViewX();
        reach(0, margin);
    }
    struct Background {
        std::int32_t x, width, sourceX, boundary;
    };
    std::vector<Background> backgrounds;
    for (std::int16_t b = first; b <= last; ++b) {
        BlockView view(Document.Caches[b]);
        Background background{view.ViewX(), view.VisiblePixels(), view.FirstPixel() % 100, -1};
        if (shift > 0 && b == first) {
            ++background.x;
            --background.width;
            ++background.sourceX;
        } else if (shift < 0 && b == last) {
            --background.width;
        }
        if (view.FirstPixel() == 0 && view.ViewX() >= 0 && view.ViewX() < W) background.boundary = view.ViewX();
        backgrounds.push_back(background);
        reach(background.x, static_cast<std::int64_t>(background.x) + background.width);
        reach(background.boundary, background.boundary + 1);
        reach(view.ViewX(), static_cast<std::int64_t>(view.ViewX()) + view.VisiblePixels());
    }
    if (lo >= hi) return;
    GridImage();
    PrepareColumns();
    QImage& picture = Offscreen.Storage();
    const Canvas canvas{picture.bits(), picture.bytesPerLine(), W, H, Offscreen.Origin()};
    // The background in bands of rows, whole rows copying fastest; a scroll's
    // strip is one band.
    const auto area = static_cast<std::int64_t>(hi - lo) * H;
    const auto bands = static_cast<std::int32_t>(std::clamp<std::int64_t>(area / kTaskPixels, 1, H));
    const std::int32_t rows = (H + bands - 1) / bands;
    RunParallelTasks(bands, [&](std::int32_t band) {
        const std::int32_t y0 = band * rows;
        const std::int32_t y1 = std::min(H, y0 + rows);
        FillRect(canvas, 0, margin, kWhite, y0, y1);
        for (const Background& background : backgrounds) {
            CopyGrid(canvas, background.x, background.width, background.sourceX, y0, y1);
            if (background.boundary >= 0)
                for (std::int32_t y = y0; y < y1; ++y) canvas.Pixel(background.boundary, y) &= kBlack;
        }
    });
    // The curves in stripes of columns, each drawn whole by one core: no
    // pixel has two writers.
    const std::int32_t stripes = std::max((hi - lo) / kStripeColumns, 1);
    const std::int32_t columns = (hi - lo + stripes - 1) / stripes;
    RunParallelTasks(stripes, [&](std::int32_t s) {
        const std::int32_t xa = lo + s * columns;
        DrawCurves(canvas, xa, std::min(hi, xa + columns));
    });
}

void GraphRenderer::PrepareColumns() {
    const DocHeader& header = Document.Header;
    const std::int32_t W = Offscreen.width();
    const std::int32_t spp = std::max(view_.SamplesPerPixel, 1);
    const int graphs = std::min<int>(header.GraphCount, static_cast<int>(Document.Graphs.size()));
    // The columns of every graph of a block are made together: the channels
    // share their passes over the block's codes.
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
}

void GraphRenderer::DrawCurves(const Canvas& canvas, std::int32_t xa, std::int32_t xb) const {
    const DocHeader& header = Document.Header;
    const std::int32_t H = canvas.height;
    const std::int32_t spp = std::max(view_.SamplesPerPixel, 1);
    const std::int64_t chartLeft = static_cast<std::int64_t>(header.ViewRight) - view_.GraphWidth;
    auto andSpan = [&](std::int32_t x, std::int32_t y0, std::int32_t y1, QRgb color) {
        y0 = std::max(y0, 0);
        y1 = std::min(y1, H - 1);
        uchar* pixel = canvas.bits + y0 * canvas.stride + 4 * static_cast<qsizetype>(canvas.Stored(x));
        for (std::int32_t y = y0; y <= y1; ++y, pixel += canvas.stride) *reinterpret_cast<QRgb*>(pixel) &= color;
    };

    const int graphs = std::min<int>(header.GraphCount, static_cast<int>(Document.Graphs.size()));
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
            const std::int32_t x0 = std::max(view.ViewX(), xa);
            const std::int32_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(view.ViewX()) + view.VisiblePixels(), xb);
            if (x0 >= x1) continue;
            Mapping map;
            if (!MapGraph(graph, cache, header.ViewOffset, map)) continue;
            CurveSummary::Reader columns = summary_.Read(b, ch, spp);
            const std::int32_t n = columns.Samples();
            if (n < 1) continue;
            const std::int32_t baseline = map.Y(map.off);
            // Each column's rows are carried to the next: its last sample's
            // row, and the next column with its first sample's row.
            const std::int64_t column0 = static_cast<std::int64_t>(view.FirstPixel()) + (x0 - view.ViewX());
            if (column0 * spp + 1 > n) continue;
            ColumnEnvelope here = columns.Column(column0);
            std::int32_t firstRow = map.Y(here.First);
            std::int32_t lastRowBefore = column0 * spp + 1 > 1 ? map.Y(columns.Column(column0 - 1).Last) : 0;
            for (std::int32_t x = x0; x < x1; ++x) {
                // The samples of the column, and the halves of the steps to
                // its neighbours' nearest samples (a polyline's pixels).
                const std::int64_t column = column0 + (x - x0);
                const std::int64_t from = column * spp + 1;
                if (from > n) break;
                const std::int32_t low = map.Y(here.Low);
                const std::int32_t high = map.Y(here.High);
                const std::int32_t lastRow = map.Y(here.Last);
                std::int32_t top = std::min(low, high);
                std::int32_t bottom = std::max(low, high);
                if (from > 1) {
                    const std::int32_t a = lastRowBefore;
                    const std::int32_t c = firstRow;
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
                    here = columns.Column(column + 1);
                    const std::int32_t a = lastRow;
                    const std::int32_t c = map.Y(here.First);
                    const std::int32_t d = c - a;
                    const std::int32_t mine = (std::abs(d) - 1) / 2;
                    if (mine > 0) {
                        const std::int32_t reach = d > 0 ? a + mine : a - mine;
                        top = std::min(top, reach);
                        bottom = std::max(bottom, reach);
                    }
                    firstRow = c;
                }
                lastRowBefore = lastRow;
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
                        if (HatchBit(hatch, static_cast<std::int32_t>(chartX % 8), y)) canvas.Pixel(x, y) &= color;
                    }
                }
                if (baseline >= 0 && baseline < H) canvas.Pixel(x, baseline) &= color;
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
