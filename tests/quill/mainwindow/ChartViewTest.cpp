// Chart geometry and time scrolling: block widths, the scroll range and bar,
// the view position from the bar and the visible window of each block.
#include "ChartView.h"

#include "Document.h"
#include "GDIutils.h"
#include "QuillProcess.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

class ChartViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitScaleSteps();
        InitDocumentDefaults();
        quilltest::ResetQuillProcess();
        view.GraphWidth = 500;
        view.GraphHeight = 300;
    }
    // Cases that play a recording leave none behind for a window made later.
    void TearDown() override { quilltest::ResetQuillProcess(); }

    // Blocks of the given samples, in pages of 16384 (counts only).
    void Blocks(const std::vector<std::int32_t>& samples) {
        Document.Blocks.clear();
        Document.Caches.clear();
        for (std::int32_t n : samples) {
            BlockRec block;
            block.Samples = n;
            for (std::int32_t left = n; left > 0 || block.Pages.empty(); left -= PageSamples) {
                PageRec page;
                page.Count = std::min(std::max(left, 0), PageSamples);
                block.Pages.push_back(page);
            }
            block.PageCount = static_cast<std::int32_t>(block.Pages.size());
            Document.Blocks.push_back(block);
            BlockCache cache;
            cache.Samples = n;
            Document.Caches.push_back(cache);
        }
        Document.Header.BlockCount = static_cast<std::int16_t>(samples.size());
    }

    BlockView Of(int b) { return BlockView(Document.Caches[b]); }

    ChartView view;
};

}  // namespace

TEST_F(ChartViewTest, BlockWidthsAreCeilingsAtTheTimeScale) {
    struct Case {
        std::int16_t timeScale;
        std::int32_t samples;
        std::int32_t width;
    } cases[] = {{0, 1000, 1000}, {10, 1000, 1}, {10, 2001, 2}, {10, 2000, 1}, {3, 0, 0}, {3, 1, 1}};
    for (const Case& c : cases) {
        Blocks({c.samples, 7});
        view.SamplesPerPixel = ScaleSteps[18 - c.timeScale];
        view.UpdateTimeScroll(false);
        EXPECT_EQ(Of(0).PixelWidth(), c.width) << c.timeScale << " " << c.samples;
        EXPECT_EQ(view.ChartWidth, c.width + Of(1).PixelWidth());
    }
}

TEST_F(ChartViewTest, AShortChartIsDrawnFlushRightWithTheBarDisabled) {
    Blocks({300});
    view.ScrollTo(12);
    view.UpdateTimeScroll(false);
    EXPECT_EQ(view.ScrollRange, -166);
    EXPECT_FALSE(view.ScrollEnabled);
    EXPECT_EQ(Document.Header.ViewRight, 300);
    view.ComputeViewWindow(0, view.GraphWidth);
    EXPECT_EQ(view.FirstViewBlock, 0);
    EXPECT_EQ(view.LastViewBlock, 0);
    EXPECT_EQ(Of(0).ViewX(), 200);
    EXPECT_EQ(Of(0).FirstPixel(), 0);
    EXPECT_EQ(Of(0).VisiblePixels(), 300);
}

TEST_F(ChartViewTest, ScrollBarRangeStepAndPositions) {
    QScrollBar bar(Qt::Horizontal);
    view.scTime = &bar;
    int changes = 0;
    QObject::connect(&bar, &QScrollBar::valueChanged, [&] {
        if (!view.ScrollGuard) ++changes;
    });

    Blocks({10000});
    view.UpdateTimeScroll(false);
    EXPECT_EQ(view.ScrollRange, 9534);
    EXPECT_EQ(bar.maximum(), 9534);
    EXPECT_EQ(bar.pageStep(), 478);
    EXPECT_TRUE(bar.isEnabled());
    EXPECT_EQ(Document.Header.ViewRight, 466);  // raised to the leftmost position
    EXPECT_EQ(bar.value(), 0);
    view.ComputeViewWindow(0, view.GraphWidth);
    EXPECT_EQ(Of(0).ViewX(), ChartMargin);  // chart pixel 0 at window x 34

    // toEnd moves the bar to its end without a change of its own.
    view.UpdateTimeScroll(true);
    EXPECT_EQ(bar.value(), 9534);
    EXPECT_EQ(Document.Header.ViewRight, 10000);
    EXPECT_EQ(changes, 0);

    // Wider than the bar's range: values are scaled, the end is exact.
    Blocks({100000});
    view.UpdateTimeScroll(false);
    EXPECT_EQ(bar.maximum(), 32767);
    EXPECT_EQ(bar.pageStep(), NearestInt32(32767 * 0.025));
    view.SetBarValue(32767);
    view.ViewFromScroll();
    EXPECT_EQ(Document.Header.ViewRight, 100000);
    view.SetBarValue(1);
    view.ViewFromScroll();
    EXPECT_EQ(Document.Header.ViewRight, 469);
    // The bar's value follows the view position.
    view.ScrollTo(50233);
    view.UpdateTimeScroll(false);
    EXPECT_EQ(bar.value(), NearestInt32(static_cast<float>((50233.0 - 466) / 99534) * 32767.0));

    // A recording the view follows: at the end, bar disabled, whatever the bar says.
    Recording = true;
    view.UpdateTimeScroll(false);
    EXPECT_FALSE(bar.isEnabled());
    EXPECT_EQ(Document.Header.ViewRight, 100000);
    view.FixedChart = true;
    view.UpdateTimeScroll(false);
    EXPECT_TRUE(bar.isEnabled());
    view.SetBarValue(0);
    view.ViewFromScroll();
    EXPECT_EQ(Document.Header.ViewRight, 466);
    view.FixedChart = false;
    view.ViewFromScroll();
    EXPECT_EQ(Document.Header.ViewRight, 100000);
}

TEST_F(ChartViewTest, VisibleWindowOfEachBlock) {
    // Two blocks of 50 pixels; the strip begins at chart pixel 50.
    Blocks({50, 50, 1000});
    view.UpdateTimeScroll(false);
    view.ScrollTo(550);  // window shows chart pixels 50..549
    view.ComputeViewWindow(0, view.GraphWidth);
    EXPECT_EQ(view.FirstViewBlock, 0);
    EXPECT_EQ(view.LastViewBlock, 2);
    EXPECT_EQ(Of(0).VisiblePixels(), 0);
    EXPECT_EQ(Of(1).ViewX(), 0);
    EXPECT_EQ(Of(1).FirstPixel(), 0);
    EXPECT_EQ(Of(1).VisiblePixels(), 50);
    EXPECT_EQ(Of(2).ViewX(), 50);
    EXPECT_EQ(Of(2).VisiblePixels(), 450);
    EXPECT_EQ(Of(2).VisibleSamples(), 451);  // one column more than shown

    // 20 samples per pixel, a block seen from its column 250 on, across pages.
    Blocks({100000});
    view.SamplesPerPixel = 20;
    view.UpdateTimeScroll(false);
    ASSERT_EQ(view.ChartWidth, 5000);
    view.ScrollTo(750);
    view.ComputeViewWindow(0, view.GraphWidth);
    BlockView b = Of(0);
    EXPECT_EQ(b.FirstPixel(), 250);
    EXPECT_EQ(b.FirstSample(), 5001);
    EXPECT_EQ(b.StepSample(), 200 * 20);
    EXPECT_EQ(b.StepX(), -50);
    EXPECT_EQ(b.StepPixels(), 550);
    EXPECT_EQ(b.FirstPage(), 0);
    EXPECT_EQ(b.FirstIndex(), 5001);
    view.ScrollTo(1500);  // first sample 20001, on page 1
    view.ComputeViewWindow(0, view.GraphWidth);
    EXPECT_EQ(b.FirstPage(), 1);
    EXPECT_EQ(b.FirstIndex(), 20001 - PageSamples);
    // At the end of the chart the last column holds only what the block has.
    view.ScrollTo(5000);
    view.ComputeViewWindow(0, view.GraphWidth);
    EXPECT_EQ(b.FirstSample() + b.VisibleSamples() - 1, 100000);

    // A strip: only the columns asked for.
    view.ComputeViewWindow(480, 20);
    EXPECT_EQ(b.ViewX(), 480);
    EXPECT_EQ(b.VisiblePixels(), 20);
    EXPECT_EQ(b.FirstPixel(), 4980);

    // Nothing in view beyond the chart.
    view.ScrollTo(20000);
    view.ComputeViewWindow(0, view.GraphWidth);
    EXPECT_EQ(view.FirstViewBlock, -1);
    Blocks({});
    view.ComputeViewWindow(0, view.GraphWidth);
    EXPECT_EQ(view.LastViewBlock, -1);
}

TEST_F(ChartViewTest, TimeScaleChangeKeepsTheWindowCentre) {
    Blocks({1000000});
    view.SamplesPerPixel = 1;
    view.ScrollTo(10250);  // centre at chart pixel 10000
    view.SetTimeScale(2);               // 5 samples per pixel
    EXPECT_EQ(view.SamplesPerPixel, 5);
    EXPECT_EQ(Document.Header.TimeScale, 2);
    EXPECT_EQ(Document.Header.ViewRight, 2250);  // centre 2000 = sample 10000 / 5
    view.SetTimeScale(0);
    EXPECT_EQ(Document.Header.ViewRight, 10250);
}

TEST_F(ChartViewTest, TimeScaleChangeTable) {
    Blocks({1000000});
    struct Case {
        std::int32_t width, viewRight;
        std::int16_t from, to;
        std::int32_t expected;
    };
    const Case cases[] = {
        {600, 3300, 0, 2, 900},    // 300 + 3000 / 5
        {600, 900, 2, 0, 3300},    // and back
        {600, 300, 0, 10, 300},    // the centre at the chart's start stays there
        {601, 3300, 0, 1, 1800},   // odd width: 300.5 + 2999.5 / 2 = 1800.25
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        view.GraphWidth = c.width;
        view.SetTimeScale(c.from);
        view.ScrollTo(c.viewRight);
        view.SetTimeScale(c.to);
        EXPECT_EQ(Document.Header.ViewRight, c.expected);
    }
}

TEST_F(ChartViewTest, RecordingGrowthAndClearing) {
    Blocks({100, 0});
    view.SamplesPerPixel = 10;
    view.UpdateTimeScroll(false);
    EXPECT_EQ(view.ChartWidth, 10);
    Document.Caches[1].Samples = 4001;
    view.GrowLastBlock();
    EXPECT_EQ(Of(1).PixelWidth(), 401);
    EXPECT_EQ(view.ChartWidth, 411);
    EXPECT_EQ(view.ScrollRange, 411 - 466);

    view.SetSelection(0, 1, 2);
    view.LastViewRight = 33;
    view.ClearView();
    EXPECT_EQ(Document.Header.BlockCount, 0);
    EXPECT_EQ(Document.Header.CurBlock, -1);
    EXPECT_EQ(Document.Header.ViewRight, 0);
    EXPECT_EQ(Selection.Present, 0);
    EXPECT_EQ(view.LastViewRight, 0);
    EXPECT_EQ(view.ChartWidth, 0);
}

TEST_F(ChartViewTest, SelectionMarksAndTheBlockTheSelectionFollows) {
    // The window shows chart pixels 1000..1499: block 1 from its first column.
    Blocks({1000, 1000});
    view.UpdateTimeScroll(false);
    view.ScrollTo(1500);
    view.ComputeViewWindow(0, view.GraphWidth);
    ASSERT_EQ(view.FirstViewBlock, 0);
    ASSERT_EQ(Of(1).ViewX(), 0);
    struct Case {
        bool present;
        std::int16_t block;
        std::int32_t a, b;
        bool shown;
        std::int32_t x1, x2;
    } cases[] = {
        {true, 1, 201, 101, true, 100, 200},    // either order
        {true, 1, 400, 900, true, 399, 899},    // running past the right edge
        {true, 1, 501, 700, false, 0, 0},       // wholly right of the window
        {true, 0, 10, 20, false, 0, 0},         // wholly left of it
        {false, 1, 101, 201, false, 0, 0},      // nothing selected
        {true, 5, 101, 201, false, 0, 0},       // no such block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.block << ": " << c.a << ".." << c.b);
        view.SetSelection(c.block, c.a, c.b);
        if (!c.present) view.ClearSelection();
        view.PlaceSelectionMarks();
        EXPECT_EQ(Selection.MarksShown != 0, c.shown);
        if (c.shown) {
            EXPECT_EQ(Selection.MarkX1, c.x1);
            EXPECT_EQ(Selection.MarkX2, c.x2);
        }
    }

    // A press starts afresh; the drag moves the second end only.
    view.StartSelection(1);
    EXPECT_EQ(Selection.Present, 0);
    EXPECT_EQ(Selection.MarksShown, 0);
    view.SetSelection(1, 50, 50);
    view.SetSelectionEnd(60);
    EXPECT_EQ(Selection.SampleA, 50);
    EXPECT_EQ(Selection.SampleB, 60);

    // The selection moves with its block.
    view.SetSelection(1, 5, 9);
    view.SelectionBlockInserted(1);
    EXPECT_EQ(Selection.Block, 2);
    view.SelectionBlockInserted(3);
    EXPECT_EQ(Selection.Block, 2);
    view.SelectionBlocksSwapped(2, 3);
    EXPECT_EQ(Selection.Block, 3);
    view.SelectionBlocksSwapped(0, 3);
    EXPECT_EQ(Selection.Block, 0);
    view.SelectionBlocksSwapped(1, 2);
    EXPECT_EQ(Selection.Block, 0);
    view.ClearSelection();
    view.SelectionBlockInserted(0);  // nothing selected: the block number stays
    EXPECT_EQ(Selection.Block, 0);

    // A chart read from a file: nothing selected, nothing in view, rendered where it stands.
    view.SetSelection(1, 5, 9);
    view.ScrollTo(1234);
    view.TakeLoadedChart();
    EXPECT_EQ(Selection.Present, 0);
    EXPECT_EQ(Selection.Block, -1);
    EXPECT_EQ(view.LastViewRight, 1234);
    EXPECT_EQ(view.FirstViewBlock, -1);
    EXPECT_EQ(view.LastViewBlock, -1);
}

TEST_F(ChartViewTest, AScrollAsksForTheUncoveredStripOnly) {
    Blocks({5000});
    view.UpdateTimeScroll(true);
    ASSERT_EQ(view.ScrollRange, 5000 - (500 - ChartMargin));
    // Nothing rendered yet: the whole window.
    ChartView::ScrollStep step = view.ScrollFromBar(true);
    EXPECT_TRUE(step.Moved);
    EXPECT_EQ(step.Shift, 0);
    EXPECT_EQ(Of(0).VisiblePixels(), 500);
    view.Rendered();
    EXPECT_EQ(view.LastViewRight, 5000);
    EXPECT_FALSE(view.ScrollFromBar(true).Moved);

    // 30 pixels back: the old picture moves right, the left 31 columns are new.
    view.SetBarValue(view.BarMax() - 30);
    step = view.ScrollFromBar(true);
    EXPECT_TRUE(step.Moved);
    EXPECT_EQ(step.Shift, -30);
    EXPECT_EQ(Document.Header.ViewRight, 4970);
    EXPECT_EQ(Of(0).ViewX(), 0);
    EXPECT_EQ(Of(0).VisiblePixels(), 31);
    view.Rendered();
    view.FinishScroll(step.Shift);
    EXPECT_EQ(Of(0).VisiblePixels(), 500);

    // 10 pixels on: the right 11 columns are new.
    view.SetBarValue(view.BarMax() - 20);
    step = view.ScrollFromBar(true);
    EXPECT_EQ(step.Shift, 10);
    EXPECT_EQ(Of(0).ViewX(), 489);
    EXPECT_EQ(Of(0).VisiblePixels(), 11);
    view.Rendered();
    view.FinishScroll(step.Shift);

    // A picture of another size, or a jump near the window's width: everything.
    view.SetBarValue(view.BarMax() - 25);
    step = view.ScrollFromBar(false);
    EXPECT_TRUE(step.Moved);
    EXPECT_EQ(step.Shift, 0);
    EXPECT_EQ(Of(0).VisiblePixels(), 500);
    view.Rendered();
    view.SetBarValue(view.BarValue() - 495);
    step = view.ScrollFromBar(true);
    EXPECT_EQ(step.Shift, 0);
    view.Rendered();
    view.SetBarValue(view.BarValue() + 494);
    EXPECT_EQ(view.ScrollFromBar(true).Shift, 494);

    // After the strip the marks follow the new place; a recording drops the selection.
    view.Rendered();
    view.FinishScroll(494);
    view.SetSelection(0, Of(0).FirstSample(), Of(0).FirstSample() + 9);
    view.FinishScroll(0);
    EXPECT_TRUE(Selection.MarksShown);
    EXPECT_EQ(Selection.MarkX1, 0);
    EXPECT_EQ(Selection.MarkX2, 9);
    Recording = true;
    view.FinishScroll(0);
    Recording = false;
    EXPECT_EQ(Selection.Present, 0);
    EXPECT_EQ(Selection.MarksShown, 0);
}
