/*
 * Lays the document's blocks side by side in pixels and keeps the view position, the time scroll
 * bar and the selection consistent with that layout. UpdateTimeScroll adds each block's PixelWidth
 * into ChartWidth and maps Header.ViewRight to the bar's value. Header.ViewRight is the chart
 * column at the window's right edge. ViewFromScroll and ScrollByPixels map the bar back to
 * ViewRight. ComputeViewWindow fills the view fields of each visible block for a window strip, and
 * PlaceSelectionMarks reads those fields to place the selection band. WheelHeld stops a place
 * chosen by the wheel from being rounded to the bar's coarser step.
 */
#include "ChartView.h"

#include "Formats.h"
#include "GDIutils.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

std::int32_t NearestInt32(double v) {
    // NaN gives 0, and results at or beyond the 32-bit limits saturate: 3.0e9 gives 2147483647.
    if (std::isnan(v)) return 0;
    const double r = RoundHalfEven(v);
    if (r >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (r <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

namespace {

// Division rounded up, and 0 for an empty block or a non-positive scale: 1000 samples at 300 per
// pixel give 3 + 1 = 4 columns.
std::int32_t Ceiling(std::int32_t samples, std::int32_t perPixel) {
    if (samples <= 0 || perPixel <= 0) return 0;
    return samples / perPixel + (samples % perPixel > 0 ? 1 : 0);
}

// Keeps bar values and steps inside the 16-bit range that ScrollMax is capped to.
std::int32_t Nearest16(double v) { return std::clamp(NearestInt32(v), -32768, 32767); }

// The view fields of one block as the chart view computes them.
class BlockViewFields {
public:
    // Writable twin of BlockView over the same View array. The indices must match BlockView's
    // accessors.
    explicit BlockViewFields(BlockCache& cache) : v_(cache.View) {}
    std::int32_t& ViewX() { return v_[0]; }
    std::int32_t& PixelWidth() { return v_[1]; }
    std::int32_t& FirstPixel() { return v_[2]; }
    std::int32_t& VisiblePixels() { return v_[3]; }
    std::int32_t& FirstSample() { return v_[4]; }
    std::int32_t& VisibleSamples() { return v_[5]; }
    std::int32_t& StepX() { return v_[6]; }
    std::int32_t& StepSample() { return v_[7]; }
    std::int32_t& StepPixels() { return v_[8]; }
    std::int32_t& FirstPage() { return v_[9]; }
    std::int32_t& FirstIndex() { return v_[10]; }

private:
    std::array<std::int32_t, 12>& v_;
};

}  // namespace

// Without an attached scroll bar, the view's own ScrollValue and ScrollMax serve as the bar.
std::int32_t ChartView::BarValue() const { return scTime ? scTime->value() : ScrollValue; }
std::int32_t ChartView::BarMax() const { return scTime ? scTime->maximum() : ScrollMax; }

// With a bar, ScrollValue is read back after setValue so that it holds the bar's own clamping.
// Without a bar, the value is clamped to 0..ScrollMax here.
void ChartView::SetBarValue(std::int32_t value) {
    if (scTime) {
        scTime->setValue(value);
        ScrollValue = scTime->value();
    } else {
        ScrollValue = std::clamp(value, 0, ScrollMax);
    }
}

void ChartView::SetTimeScale(std::int16_t timeScale) {
    timeScale = std::clamp<std::int16_t>(timeScale, 0, 10);
    const std::int32_t old = SamplesPerPixel;
    // ScaleSteps is read from index 8 (scale 10) to index 18 (scale 0).
    const std::int32_t next = ScaleSteps[18 - timeScale];
    DocHeader& header = Document.Header;
    const float ratio = static_cast<float>(old) / static_cast<float>(next);
    const double centre = GraphWidth / 2.0;
    // Scaling the distance from the window's centre by old/next keeps the same samples at the
    // centre. With GraphWidth 800 and ViewRight 1000, going from 4 to 2 samples per pixel gives 2
    // x (1000 - 400) + 400 = 1600.
    header.ViewRight = NearestInt32(static_cast<double>(ratio) * (header.ViewRight - centre) + centre);
    header.TimeScale = timeScale;
    SamplesPerPixel = next;
    // A zoom ends any place the wheel held.
    WheelHeld = false;
}

void ChartView::UpdateTimeScroll(bool toEnd) {
    DocHeader& header = Document.Header;
    // The chart's width in pixels at the current time scale.
    std::int64_t width = 0;
    // Each block's PixelWidth is recomputed here because SamplesPerPixel may have changed.
    // ComputeViewWindow and GrowLastBlock rely on these widths being current.
    for (BlockCache& cache : Document.Caches) {
        BlockViewFields view(cache);
        view.PixelWidth() = Ceiling(cache.Samples, SamplesPerPixel);
        width += view.PixelWidth();
    }
    // The sum is kept in 64 bits and saturated, so many long blocks cannot overflow ChartWidth.
    ChartWidth = static_cast<std::int32_t>(std::min<std::int64_t>(width, std::numeric_limits<std::int32_t>::max()));
    // ViewRight travels from GraphWidth - ChartMargin, where chart column 0 sits at window x
    // ChartMargin, up to ChartWidth.
    ScrollRange = ChartWidth - (GraphWidth - ChartMargin);
    // Too little to scroll, or following a recording: the view sits at the end.
    if (toEnd || header.ViewRight > ChartWidth) header.ViewRight = ChartWidth;
    if (ScrollRange < 2 || (Recording && !FixedChart)) {
        header.ViewRight = ChartWidth;
        WheelHeld = false;
        ScrollEnabled = false;
        if (scTime) scTime->setEnabled(false);
        return;
    }
    // Otherwise the bar mirrors the view's place in the chart.
    if (header.ViewRight < GraphWidth - ChartMargin) header.ViewRight = GraphWidth - ChartMargin;
    ScrollGuard = true;
    // The bar has at most 32767 steps, so on a longer chart one step spans several pixels.
    ScrollMax = std::min(ScrollRange, 32767);
    const float share = static_cast<float>(static_cast<double>(GraphWidth) / ChartWidth);
    // The page step is the window's share of the chart applied to the bar's steps. GraphWidth 800
    // of ChartWidth 8000 with ScrollMax 7000 gives 0.1 x 6999 + 1, which rounds to 701.
    ScrollLargeChange = Nearest16(static_cast<double>(share) * (ScrollMax - 1) + 1);
    // The page step is never less than 2.5% of the bar, so a very long chart can still be paged
    // through in about 40 clicks.
    if (ScrollMax * 0.025 > ScrollLargeChange) ScrollLargeChange = Nearest16(ScrollMax * 0.025);
    if (toEnd) {
        ScrollValue = ScrollMax;
    } else {
        // Otherwise the bar value is ViewRight's fraction of ScrollRange, scaled to ScrollMax and
        // clamped to 0..ScrollMax.
        const float at = static_cast<float>(static_cast<double>(header.ViewRight - (GraphWidth - ChartMargin)) / ScrollRange);
        ScrollValue = std::clamp(Nearest16(static_cast<double>(at) * ScrollMax), 0, ScrollMax);
    }
    ScrollEnabled = true;
    if (scTime) {
        scTime->setMaximum(ScrollMax);
        scTime->setPageStep(ScrollLargeChange);
        // An arrow click or a wheel step moves about a tenth of the window.
        scTime->setSingleStep(std::max(1, ScrollLargeChange / 10));
        scTime->setValue(ScrollValue);
        scTime->setEnabled(true);
    }
    ScrollGuard = false;
    // The wheel's place holds while the view did not move; the bar's step
    // for it may have changed.
    WheelHeld = WheelHeld && !toEnd && header.ViewRight == WheelViewRight;
    // ViewFromScroll compares this step to decide whether the held place still stands.
    WheelBarValue = BarValue();
}

void ChartView::ViewFromScroll() {
    DocHeader& header = Document.Header;
    const std::int32_t value = BarValue();
    const std::int32_t max = BarMax();
    // A held wheel place survives only while the bar value, ViewRight and the chart's ability to
    // scroll are all unchanged.
    if (WheelHeld && value == WheelBarValue && header.ViewRight == WheelViewRight && ScrollRange >= 2 &&
        !(Recording && !FixedChart))
        return;
    WheelHeld = false;
    // The bar's end, an empty bar, or a chart that cannot scroll pins the view to the chart's end,
    // so a growing chart stays in sight.
    if (value == max || max <= 0 || ScrollRange < 2 || (Recording && !FixedChart)) {
        header.ViewRight = ChartWidth;
        return;
    }
    // Linear map from 0..max onto GraphWidth - ChartMargin .. ChartWidth. Value 350 of 700 with
    // ScrollRange 7200 puts the view 3600 pixels right of the leftmost position.
    header.ViewRight =
        NearestInt32((GraphWidth - ChartMargin) + static_cast<double>(ScrollRange) * value / max);
}

void ChartView::ScrollByPixels(std::int32_t pixels) {
    if (!ScrollEnabled || ScrollRange < 2 || pixels == 0) return;
    DocHeader& header = Document.Header;
    const std::int64_t left = GraphWidth - ChartMargin;
    // ViewRight stays between the leftmost view and the chart's end. The sums are done in 64 bits
    // so they cannot overflow near the 32-bit limit.
    const std::int64_t right =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(header.ViewRight) + pixels, left, ChartWidth);
    header.ViewRight = static_cast<std::int32_t>(right);
    const std::int32_t max = BarMax();
    // The bar goes to the step nearest ViewRight, or to exactly max at the chart's end so that
    // ViewFromScroll keeps following the end.
    const std::int32_t value =
        right == ChartWidth ? max
                            : std::clamp(NearestInt32(static_cast<double>(right - left) / ScrollRange * max), 0, max);
    ScrollGuard = true;
    SetBarValue(value);
    ScrollGuard = false;
    // The held place lets a later ViewFromScroll keep ViewRight as it is instead of rounding it to
    // the bar's step.
    WheelHeld = true;
    WheelViewRight = header.ViewRight;
    WheelBarValue = BarValue();
}

void ChartView::ComputeViewWindow(std::int32_t stripX, std::int32_t stripWidth) {
    const DocHeader& header = Document.Header;
    const std::int32_t stripEnd = stripX + stripWidth;
    // The strip's first chart column.
    std::int64_t x = stripX;
    // c is the chart column under window x stripX, because window x GraphWidth shows column
    // ViewRight. A negative c lies in the margin, so x moves right to where column 0 appears.
    std::int64_t c = static_cast<std::int64_t>(header.ViewRight) - GraphWidth + stripX;
    if (c < 0) {
        x -= c;
        c = 0;
    }
    // The blocks the strip shows, and their visible pixels.
    FirstViewBlock = -1;
    LastViewBlock = -1;
    std::int64_t start = 0;
    // Only blocks present in both Caches and Blocks are laid out.
    const auto blocks = static_cast<std::int16_t>(std::min(Document.Caches.size(), Document.Blocks.size()));
    for (std::int16_t b = 0; b < blocks; ++b) {
        BlockViewFields view(Document.Caches[b]);
        // A block is in view once its end reaches c. Blocks wholly left of c only add to start.
        if (start + view.PixelWidth() >= c) {
            view.ViewX() = static_cast<std::int32_t>(x);
            view.FirstPixel() = static_cast<std::int32_t>(c - start);
            view.VisiblePixels() = view.PixelWidth() - view.FirstPixel();
            // The last block in view is cut at the strip's end.
            if (view.ViewX() + view.VisiblePixels() > stripEnd) view.VisiblePixels() = stripEnd - view.ViewX();
            if (FirstViewBlock == -1) FirstViewBlock = b;
            LastViewBlock = b;
            c += view.VisiblePixels();
            x += view.VisiblePixels();
            if (x >= stripEnd) break;
        }
        start += view.PixelWidth();
    }
    // Where each visible block's drawing starts.
    for (std::int16_t b = FirstViewBlock; b >= 0 && b <= LastViewBlock; ++b) {
        BlockViewFields view(Document.Caches[b]);
        const std::int32_t samples = Document.Caches[b].Samples;
        // Drawing restarts at the 100-pixel step at or before FirstPixel. FirstPixel 250 at 4
        // samples per pixel gives StepSample 800 and StepX = ViewX - 50.
        view.StepSample() = (view.FirstPixel() / 100) * 100 * SamplesPerPixel;
        view.StepX() = view.ViewX() - (view.FirstPixel() % 100);
        // StepPixels counts from StepX, so it adds the columns between StepX and ViewX.
        view.StepPixels() = view.VisiblePixels() + (view.ViewX() - view.StepX());
        view.FirstSample() = view.FirstPixel() * SamplesPerPixel + 1;
        // VisibleSamples covers VisiblePixels + 1 columns, then is cut so that FirstSample +
        // VisibleSamples - 1 does not pass the block's last sample.
        view.VisibleSamples() = (view.VisiblePixels() + 1) * SamplesPerPixel;
        if (static_cast<std::int64_t>(view.FirstSample()) + view.VisibleSamples() - 1 > samples)
            view.VisibleSamples() = samples - view.FirstSample() + 1;
        const BlockRec& block = Document.Blocks[b];
        std::int32_t r = view.FirstSample();
        view.FirstPage() = 0;
        const std::int32_t pages = std::min<std::int32_t>(block.PageCount, block.Pages.size());
        // Subtracts page counts until FirstSample falls inside a page, leaving r as its 1-based
        // slot there. With pages of 1000, FirstSample 2500 gives page 2, slot 500. Samples past
        // all pages leave the last page and the remainder.
        for (std::int32_t p = 0; p < pages; ++p) {
            view.FirstPage() = p;
            if (r <= block.Pages[p].Count) break;
            r -= block.Pages[p].Count;
        }
        view.FirstIndex() = r;
    }
}

void ChartView::ClearView() {
    WheelHeld = false;
    ScrollEnabled = false;
    if (scTime) scTime->setEnabled(false);
    DocHeader& header = Document.Header;
    // The document header is emptied with the view, so no field still describes a chart that is
    // gone.
    header.BlockCount = 0;
    header.CurBlock = -1;
    header.TotalSamples = 0;
    header.ViewRight = 0;
    ClearSelection();
    ChartWidth = 0;
    ScrollRange = 0;
    // LastViewRight 0 makes the next ScrollFromBar render the whole window.
    LastViewRight = 0;
    FirstViewBlock = -1;
    LastViewBlock = -1;
}

void ChartView::GrowLastBlock() {
    if (Document.Caches.empty()) return;
    BlockCache& cache = Document.Caches.back();
    BlockViewFields view(cache);
    // Only the last block's width is swapped in ChartWidth. The other blocks' PixelWidth must
    // already be current at this SamplesPerPixel.
    ChartWidth -= view.PixelWidth();
    view.PixelWidth() = Ceiling(cache.Samples, SamplesPerPixel);
    ChartWidth += view.PixelWidth();
    ScrollRange = ChartWidth - (GraphWidth - ChartMargin);
}

void ChartView::SetGraphSize(std::int32_t width, std::int32_t height) {
    GraphWidth = width;
    GraphHeight = height;
    // LastViewRight 0 forces a full render on the next ScrollFromBar.
    LastViewRight = 0;
}

void ChartView::ScrollTo(std::int32_t viewRight) {
    Document.Header.ViewRight = viewRight;
    // An explicit place ends any wheel hold, so the bar's value counts again.
    WheelHeld = false;
}

void ChartView::FollowEnd() {
    Document.Header.ViewRight = ChartWidth;
    WheelHeld = false;
}

void ChartView::SetViewOffset(std::int32_t viewOffset) { Document.Header.ViewOffset = viewOffset; }

void ChartView::TakeLoadedChart() {
    WheelHeld = false;
    // The loaded ViewRight counts as rendered, so the first scroll shifts relative to it.
    LastViewRight = Document.Header.ViewRight;
    FirstViewBlock = -1;
    LastViewBlock = -1;
    Selection.Present = 0;
    Selection.MarksShown = 0;
    Selection.Block = -1;
    // The serial changes even though the selection's ends are untouched, because nothing is
    // selected any more.
    ++selectionSerial_;
}

void ChartView::ViewWholeWindow() {
    ViewFromScroll();
    ComputeViewWindow(0, GraphWidth);
    // The marks stay hidden until PlaceSelectionMarks runs for the new window.
    Selection.MarksShown = 0;
}

ChartView::ScrollStep ChartView::ScrollFromBar(bool pictureFits) {
    ViewFromScroll();
    const std::int32_t dx = Document.Header.ViewRight - LastViewRight;
    if (dx == 0) return {};
    const std::int32_t W = GraphWidth;
    // A full render is needed when nothing was rendered yet, when the picture is another size, or
    // when the shift leaves 5 or fewer old columns.
    if (LastViewRight == 0 || !pictureFits || std::abs(static_cast<std::int64_t>(dx)) >= W - 5) {
        ComputeViewWindow(0, W);
        return {true, 0};
    }
    // The strip the shift uncovers, with the column it shares with the old picture.
    if (dx > 0)
        ComputeViewWindow(W - dx - 1, dx + 1);
    else
        ComputeViewWindow(0, 1 - dx);
    return {true, dx};
}

void ChartView::FinishScroll(std::int32_t shift) {
    // After a shifted render, the strip's fields are replaced by the whole window's, which
    // PlaceSelectionMarks reads.
    if (shift != 0) ComputeViewWindow(0, GraphWidth);
    // The serial changes only when a selection is actually dropped.
    if (Recording && Selection.Present) {
        Selection.Present = 0;
        ++selectionSerial_;
    }
    PlaceSelectionMarks();
}

// ScrollFromBar measures its next shift from this ViewRight.
void ChartView::Rendered() { LastViewRight = Document.Header.ViewRight; }

void ChartView::SetSelection(std::int16_t block, std::int32_t sampleA, std::int32_t sampleB) {
    Selection.Present = 1;
    Selection.Block = block;
    Selection.SampleA = sampleA;
    Selection.SampleB = sampleB;
    ++selectionSerial_;
}

void ChartView::ClearSelection() {
    Selection.Present = 0;
    Selection.MarksShown = 0;
    ++selectionSerial_;
}

void ChartView::StartSelection(std::int16_t block) {
    ClearSelection();
    Selection.Block = block;
}

void ChartView::SetSelectionEnd(std::int32_t sampleB) {
    // An unchanged end leaves the serial as it is.
    if (Selection.SampleB == sampleB) return;
    Selection.SampleB = sampleB;
    ++selectionSerial_;
}

void ChartView::SelectionBlockInserted(std::int16_t at) {
    // A selected block at or after the insertion point moves up by one. The serial stays, because
    // the range itself is unchanged.
    if (Selection.Present && Selection.Block >= at) Selection.Block = static_cast<std::int16_t>(Selection.Block + 1);
}

void ChartView::SelectionBlocksSwapped(std::int16_t n, std::int16_t m) {
    // The swap is applied even when no selection is present, so a started selection's block
    // follows too.
    if (Selection.Block == n)
        Selection.Block = m;
    else if (Selection.Block == m)
        Selection.Block = n;
}

void ChartView::PlaceSelectionMarks() {
    Selection.MarksShown = 0;
    const std::int16_t b = Selection.Block;
    // Marks need a present selection whose block is among those in view after the last
    // ComputeViewWindow.
    if (!Selection.Present || b < FirstViewBlock || b > LastViewBlock || b < 0 ||
        b >= static_cast<int>(Document.Caches.size()))
        return;
    const BlockView view(Document.Caches[b]);
    const std::int32_t lo = std::min(Selection.SampleA, Selection.SampleB);
    const std::int32_t hi = std::max(Selection.SampleA, Selection.SampleB);
    const std::int32_t spp = std::max(SamplesPerPixel, 1);
    // The window x is ViewX plus the sample's distance from FirstSample in columns. FirstSample
    // 801, ViewX 34, 4 samples per pixel and sample 1001 give 34 + 50 = 84.
    Selection.MarkX1 = view.ViewX() + (lo - view.FirstSample()) / spp;
    Selection.MarkX2 = view.ViewX() + (hi - view.FirstSample()) / spp;
    // The band is shown while it overlaps the window at all; either end may lie outside it.
    Selection.MarksShown = Selection.MarkX1 < GraphWidth && Selection.MarkX2 >= 0;
}
