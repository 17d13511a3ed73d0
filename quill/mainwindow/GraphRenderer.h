// Renders the graphs of the main window into a persistent off-screen picture:
// the grid and block boundaries of every visible block and each graph's curve
// from its channel caches, combined by AND; a scroll turns the picture's ring
// (no pixel moves) and renders only the uncovered strip. It only reads the
// document; the view's position, visible window and selection marks are the
// chart view's to set. A wide render shares its work over the cores: the
// pixel columns, then the background in bands of rows, then the curves in
// stripes of columns; the calling thread waits for all of it.
#pragma once

#include "ChartView.h"
#include "CurveSummary.h"
#include "RingImage.h"

#include <cstdint>

class GraphRenderer {
public:
    explicit GraphRenderer(ChartView& view) : view_(view) {}

    // The off-screen picture (RGB32, GraphWidth x GraphHeight); its content
    // always equals the last render. Scrolls leave it turned; a full render
    // leaves it straight (origin 0).
    RingImage Offscreen;
    // Source row of the grid for window row 0 (written by the scale drawing),
    // so that the grid's lines meet the scale's ticks.
    std::int32_t GridPhase = 41;

    // Sizes the picture to the graph box, cleared white, and gives the view
    // its size; the next scroll renders everything.
    void Resize(std::int32_t width, std::int32_t height);

    // The rendering part of Draw: with bFull the view position is first read
    // from the scroll bar and the visible window computed for the whole
    // window; then everything is rendered. False (picture unchanged) while the
    // document holds fewer than 2 samples.
    bool Render(bool bFull);
    // Renders for the current visible-window fields: shift 0 the whole window,
    // > 0 the strip at the right edge after a shift to the left, < 0 the strip
    // at the left edge after a shift to the right.
    void RenderGraphs(std::int32_t shift);
    // After the view may have moved: the view follows the scroll bar, the old
    // picture is shifted and the uncovered strip rendered (everything when
    // nothing was rendered before or the shift nears the window's width), and
    // the view places its visible window and selection marks anew. False when
    // the view did not move (nothing to show anew).
    bool ScrollRedraw();
    // Makes what the first render needs and would otherwise pay for (the
    // picture at the view's size, the grid in picture colours), so that the
    // first tick of a recording costs no more than the others.
    void Prepare();

    // Drops the pixel columns made so far; the next render makes them again
    // from the block store's summaries. Never needed for correctness: the
    // columns follow the caches' revisions.
    void ForgetColumns() { summary_.Clear(); }

private:
    // The picture's pixels as a render writes them: taken once before the
    // stripes are drawn on several threads (the picture's own accessors may
    // copy it), window column x stored at x + origin, past the seam at x - wrap.
    struct Canvas {
        uchar* bits = nullptr;
        qsizetype stride = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t origin = 0;
        std::int32_t Stored(std::int32_t x) const { return x + origin < width ? x + origin : x + origin - width; }
        QRgb& Pixel(std::int32_t x, std::int32_t y) const { return reinterpret_cast<QRgb*>(bits + y * stride)[Stored(x)]; }
    };

    // Gives the picture this size (white when made anew).
    void FitPicture(std::int32_t width, std::int32_t height);
    // Window columns x0..x1-1 of rows y0..y1-1 filled with color.
    static void FillRect(const Canvas& canvas, std::int32_t x0, std::int32_t x1, QRgb color, std::int32_t y0, std::int32_t y1);
    // Window columns x..x+width-1 of rows y0..y1-1 from the grid's columns sourceX...
    void CopyGrid(const Canvas& canvas, std::int32_t x, std::int32_t width, std::int32_t sourceX, std::int32_t y0,
                  std::int32_t y1) const;
    // Makes the pixel columns of every visible block the curves will read.
    void PrepareColumns();
    // The curves within window columns xa..xb-1.
    void DrawCurves(const Canvas& canvas, std::int32_t xa, std::int32_t xb) const;
    const QImage& GridImage();

    ChartView& view_;
    CurveSummary summary_;
    // Columns scrolled since the pixel columns were last dropped: a long
    // recording would otherwise keep every column it ever showed.
    std::int64_t scrolled_ = 0;
    QImage grid_;  // the grid bitmap in picture colours, large enough for the window
};
