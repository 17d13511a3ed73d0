// Geometry of the main window's chart: the blocks side by side in pixels at
// the current time scale, the view position (Header.ViewRight), the time
// scroll bar and the visible part of each block for the renderers.
#pragma once

#include "Document.h"

#include <cstdint>

class QScrollBar;

// Pixels left of chart pixel 0 at the leftmost view position.
inline constexpr std::int32_t ChartMargin = 34;

// The view fields of one block, kept in its BlockCache (View[0..10]).
// PixelWidth lasts between computations; the others describe the last strip.
class BlockView {
public:
    explicit BlockView(BlockCache& cache) : v_(cache.View) {}
    std::int32_t& ViewX() { return v_[0]; }          // window x where the visible part begins
    std::int32_t& PixelWidth() { return v_[1]; }     // ceil(Samples / SamplesPerPixel)
    std::int32_t& FirstPixel() { return v_[2]; }     // first visible column, from the block's start
    std::int32_t& VisiblePixels() { return v_[3]; }  // columns inside the strip
    std::int32_t& FirstSample() { return v_[4]; }    // FirstPixel x SamplesPerPixel + 1
    std::int32_t& VisibleSamples() { return v_[5]; } // one column more than shown, within the block
    std::int32_t& StepX() { return v_[6]; }          // window x of the 100-pixel step at or before ViewX
    std::int32_t& StepSample() { return v_[7]; }     // 0-based sample offset of that step
    std::int32_t& StepPixels() { return v_[8]; }     // visible columns counted from the step
    std::int32_t& FirstPage() { return v_[9]; }      // page holding FirstSample
    std::int32_t& FirstIndex() { return v_[10]; }    // slot of FirstSample in that page

private:
    std::array<std::int32_t, 12>& v_;
};

class ChartView {
public:
    // Window fields of the view.
    bool FixedChart = false;    // while recording the view does not follow the data
    bool ScrollGuard = false;   // set while the view itself sets scTime
    std::int32_t SamplesPerPixel = 1;
    std::int32_t GraphWidth = 0;
    std::int32_t GraphHeight = 0;
    std::int16_t FirstViewBlock = -1;
    std::int16_t LastViewBlock = -1;
    std::int32_t LastViewRight = 0;  // ViewRight at the last render; 0: nothing rendered
    std::int32_t ChartWidth = 0;
    std::int32_t ScrollRange = 0;    // ChartWidth - (GraphWidth - ChartMargin)

    // The time scroll bar; without one the view keeps the bar's values itself.
    QScrollBar* scTime = nullptr;
    std::int32_t ScrollMax = 0;
    std::int32_t ScrollValue = 0;
    std::int32_t ScrollLargeChange = 1;
    bool ScrollEnabled = false;

    // Sets the time scale (0..10) and SamplesPerPixel, keeping the chart
    // position at the window's centre. The caller then runs UpdateTimeScroll.
    void SetTimeScale(std::int16_t timeScale);
    // Every block's PixelWidth, ChartWidth, ScrollRange, ViewRight and the
    // scroll bar (disabled while the chart does not fill the window or while
    // the view follows a recording). Draws nothing.
    void UpdateTimeScroll(bool toEnd);
    // The visible-window fields of every block in the window strip
    // [stripX, stripX + stripWidth); FirstViewBlock = -1 when none is in it.
    void ComputeViewWindow(std::int32_t stripX, std::int32_t stripWidth);
    // ViewRight from the scroll bar's value.
    void ViewFromScroll();
    // Empties the view: no blocks, no selection, nothing rendered. The window
    // clears its boxes and updates the selection commands.
    void ClearView();
    // Recording tick: the last block grew; its PixelWidth, ChartWidth and
    // ScrollRange follow without summing every block.
    void GrowLastBlock();

    // The bar's current value and maximum (the scroll bar's when attached).
    std::int32_t BarValue() const;
    std::int32_t BarMax() const;
    // Moves the bar as a person would (the scroll bar's own change handling
    // follows when one is attached).
    void SetBarValue(std::int32_t value);
};

// Integer nearest to v, halves to even, saturated to 32 bits.
std::int32_t NearestInt32(double v);
