// Geometry of the main window's chart: the blocks side by side in pixels at
// the current time scale, the view position (Header.ViewRight), the time
// scroll bar and the visible part of each block for the renderers.
#pragma once

#include "Document.h"

#include <cstdint>

class QScrollBar;

// Pixels left of chart pixel 0 at the leftmost view position.
inline constexpr std::int32_t ChartMargin = 34;

// The view fields of one block, kept in its BlockCache (View[0..10]), as
// everyone but the chart view reads them; only ChartView computes them.
// PixelWidth lasts between computations; the others describe the last strip.
class BlockView {
public:
    explicit BlockView(const BlockCache& cache) : v_(cache.View) {}
    std::int32_t ViewX() const { return v_[0]; }          // window x where the visible part begins
    std::int32_t PixelWidth() const { return v_[1]; }     // ceil(Samples / SamplesPerPixel)
    std::int32_t FirstPixel() const { return v_[2]; }     // first visible column, from the block's start
    std::int32_t VisiblePixels() const { return v_[3]; }  // columns inside the strip
    std::int32_t FirstSample() const { return v_[4]; }    // FirstPixel x SamplesPerPixel + 1
    std::int32_t VisibleSamples() const { return v_[5]; } // one column more than shown, within the block
    std::int32_t StepX() const { return v_[6]; }          // window x of the 100-pixel step at or before ViewX
    std::int32_t StepSample() const { return v_[7]; }     // 0-based sample offset of that step
    std::int32_t StepPixels() const { return v_[8]; }     // visible columns counted from the step
    std::int32_t FirstPage() const { return v_[9]; }      // page holding FirstSample
    std::int32_t FirstIndex() const { return v_[10]; }    // slot of FirstSample in that page

private:
    const std::array<std::int32_t, 12>& v_;
};

// The one writer of the view fields (Header.ViewRight, Header.ViewOffset, the
// blocks' view fields) and of the selection (Selection, its marks included):
// windows and renderers move the view and the selection through these members.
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
    // ViewRight from the scroll bar's value; a place the wheel chose stays
    // until the bar is moved.
    void ViewFromScroll();
    // The wheel over the graphs: the view moves by `pixels` (< 0 back in
    // time) within the chart, and the bar to its nearest step without its
    // change handling. On a long chart a step of the bar spans many screens,
    // so the view keeps the exact place while the bar stays on that step.
    void ScrollByPixels(std::int32_t pixels);
    bool WheelHeld = false;             // the wheel's place holds
    std::int32_t WheelViewRight = 0;    // ViewRight the wheel chose
    std::int32_t WheelBarValue = 0;     // the bar's step for it
    // Empties the view: no blocks, no selection, nothing rendered. The window
    // clears its boxes and updates the selection commands.
    void ClearView();
    // Recording tick: the last block grew; its PixelWidth, ChartWidth and
    // ScrollRange follow without summing every block.
    void GrowLastBlock();

    // The graph box's size; the next scroll renders everything.
    void SetGraphSize(std::int32_t width, std::int32_t height);
    // ViewRight as given (a place in the chart, in pixels); the caller then
    // runs UpdateTimeScroll.
    void ScrollTo(std::int32_t viewRight);
    // The view at the chart's end, following a recording.
    void FollowEnd();
    // The common vertical offset of the graphs (Header.ViewOffset).
    void SetViewOffset(std::int32_t viewOffset);
    // A chart read from a file: its view position counts as rendered, no block
    // is in view and nothing is selected.
    void TakeLoadedChart();

    // For a render of the whole window: ViewRight from the scroll bar, the
    // visible window computed for the whole window, the marks to be placed anew.
    void ViewWholeWindow();
    // For a scroll redraw: ViewRight from the scroll bar and the strip the
    // renderer must render. Moved is false when the view did not move; Shift
    // is what the old picture moves left (< 0: right), 0 when everything must
    // be rendered (nothing rendered yet, a picture of another size, or a
    // shift near the window's width). The visible window describes the strip.
    struct ScrollStep {
        bool Moved = false;
        std::int32_t Shift = 0;
    };
    ScrollStep ScrollFromBar(bool pictureFits);
    // After the strip of a scroll was rendered: the visible window of the
    // whole window again and the selection marks at the new position (a
    // recording drops the selection).
    void FinishScroll(std::int32_t shift);
    // The renderer drew the window at the current ViewRight.
    void Rendered();

    // The selection. SetSelection makes a range of samples a..b (either
    // order) of a block; ClearSelection drops it and its marks.
    void SetSelection(std::int16_t block, std::int32_t sampleA, std::int32_t sampleB);
    void ClearSelection();
    // A press starts a selection in block (-1: none): nothing selected yet.
    void StartSelection(std::int16_t block);
    // The range's moving end, while and after a drag.
    void SetSelectionEnd(std::int32_t sampleB);
    // The selection follows its block when a block is inserted at `at` or
    // blocks n and m change places.
    void SelectionBlockInserted(std::int16_t at);
    void SelectionBlocksSwapped(std::int16_t n, std::int16_t m);
    // MarkX1, MarkX2 and MarksShown for the visible window: the band of the
    // range where its block is in view.
    void PlaceSelectionMarks();
    // Changes whenever the selection gets other ends, another block's range
    // or none; a block numbered anew under the range leaves it as it is.
    std::uint64_t SelectionSerial() const { return selectionSerial_; }

    // The bar's current value and maximum (the scroll bar's when attached).
    std::int32_t BarValue() const;
    std::int32_t BarMax() const;
    // Moves the bar as a person would (the scroll bar's own change handling
    // follows when one is attached).
    void SetBarValue(std::int32_t value);

private:
    std::uint64_t selectionSerial_ = 0;
};

// Integer nearest to v, halves to even, saturated to 32 bits.
std::int32_t NearestInt32(double v);
