// The graph panel: division texts and scale numbers, the scale grid's phase,
// band layout, baselines and the vertical scroll bar, division steps, the
// graph count and the graph toolbar's commands.
#include "ChartView.h"
#include "Document.h"
#include "GDIutils.h"
#include "GraphPanel.h"

#include <QImage>
#include <QLocale>
#include <QScrollBar>

#include <vector>

#include <gtest/gtest.h>

namespace {

class GraphPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        InitScaleSteps();
        InitDocumentDefaults();
        Document.Header.GraphCount = 4;
        view.GraphHeight = 410;
        bar.setRange(0, GraphPanel::ScaleMax);
        panel.scScale = &bar;
    }
    ChartView view;
    GraphPanel panel{view};
    QScrollBar bar{Qt::Vertical};
};

}  // namespace

TEST(GraphPanelTexts, DivisionAndTickTexts) {
    QLocale::setDefault(QLocale::c());
    struct Case {
        float v;
        const char* text;
    } cases[] = {{0.5f, "0.5 V"}, {0.05f, "50 mV"}, {200, "0.2 kV"}, {1000, "1 kV"}, {0.001f, "1 mV"},
                 {1, "1 V"},      {20, "20 V"},    {0.2f, "0.2 V"}, {500, "0.5 kV"}, {0.1f, "0.1 V"}};
    for (const Case& c : cases) EXPECT_EQ(GraphPanel::DivisionText(c.v), QString::fromLatin1(c.text)) << c.v;

    // Scale numbers for 50 mV: millivolts without a unit.
    QStringList ticks;
    for (double value : {0.1, 0.05, 0.0, -0.05}) ticks << GraphPanel::TickText(value, 0.05f);
    EXPECT_EQ(ticks, (QStringList{"100", "50", "0", "-50"}));
    EXPECT_EQ(GraphPanel::TickText(-1.5, 0.5f), QStringLiteral("-1.5"));
    EXPECT_EQ(GraphPanel::TickText(400, 200), QStringLiteral("0.4"));
    EXPECT_EQ(GraphPanel::TickText(3000, 1000), QStringLiteral("3"));
}

TEST(GraphPanelTexts, ScaleGridPhase) {
    struct Case {
        std::int32_t y0;
        std::int32_t phase;
        double top;  // in divisions
    } cases[] = {{55, 16, 1}, {100, -19, 3}, {80, 1, 2}, {0, 1, 0}, {-75, 6, -2}, {19, -20, 1}, {20, -19, 1}};
    for (const Case& c : cases) {
        std::int32_t phase = 0;
        double top = 0;
        GraphPanel::ScaleGrid(c.y0, 1.0f, phase, top);
        EXPECT_EQ(phase, c.phase) << c.y0;
        EXPECT_EQ(top, c.top) << c.y0;
        // The line at the baseline's row (+1) carries 0.
        EXPECT_EQ(std::fmod(c.y0 + 1 - phase, 40), 0) << c.y0;
        EXPECT_EQ(top - (c.y0 + 1 - phase) / 40, 0) << c.y0;
    }
}

TEST_F(GraphPanelTest, BandsBaselinesAndTheScrollBar) {
    panel.LayoutGraphs(false);
    for (int g = 0; g < 4; ++g) EXPECT_EQ(Document.Graphs[g].Position, 55 + 100 * g);
    EXPECT_EQ(panel.VerticalExtent, 300 + 410);
    EXPECT_EQ(bar.value(), 15000);
    // A page is the graph box's height, a small step a tenth of it.
    EXPECT_EQ(bar.pageStep(), 8662);
    // No spread of baselines and no offset: the bar in the middle, a page of half its whole range.
    Document.Header.GraphCount = 1;
    panel.UpdateScaleScroll();
    EXPECT_EQ(panel.VerticalExtent, 410);
    EXPECT_EQ(bar.value(), 15000);
    EXPECT_EQ(bar.pageStep(), 15000);
    EXPECT_EQ(bar.singleStep(), 1500);
    Document.Header.GraphCount = 4;
    panel.LayoutGraphs(false);

    // Baselines spread: the uppermost comes to graph 0's centre, the picture stays.
    Document.Graphs[1].Zero = -130;  // baseline 25
    Document.Graphs[3].Zero = 45;    // baseline 400
    panel.UpdateScaleScroll();
    EXPECT_EQ(Document.Graphs[1].Position + Document.Graphs[1].Zero, 55);
    EXPECT_EQ(Document.Header.ViewOffset, 30);
    EXPECT_EQ(Document.Graphs[1].Position + Document.Graphs[1].Zero - Document.Header.ViewOffset, 25);
    EXPECT_EQ(panel.VerticalExtent, 375 + 410);

    // Alignments.
    panel.GraphAlign = 1;
    panel.ApplyGraphAlign();
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(Document.Graphs[g].Position + Document.Graphs[g].Zero - Document.Header.ViewOffset, 205) << g;
    panel.GraphAlign = 2;
    view.SetViewOffset(0);
    for (int g = 0; g < 4; ++g) Document.Graphs[g].Zero = 0;
    panel.ApplyGraphAlign();
    // 55 -> 40, 155 -> 160, 255 -> 240, 355 -> 360, then shifted under graph 0.
    const int shift = Document.Graphs[0].Zero - (40 - 55);
    EXPECT_EQ(Document.Graphs[2].Position + Document.Graphs[2].Zero - shift, 240);
    EXPECT_EQ(Document.Graphs[3].Position + Document.Graphs[3].Zero - shift, 360);
    // Keys in grid mode move by whole divisions only.
    Document.Header.CurGraph = 2;
    const int before = Document.Graphs[2].Zero - Document.Header.ViewOffset;
    panel.MoveBaseline(1);
    EXPECT_EQ(Document.Graphs[2].Zero - Document.Header.ViewOffset, before);
    panel.MoveBaseline(40);
    EXPECT_EQ(Document.Graphs[2].Zero - Document.Header.ViewOffset, before + 40);

    // Find Baseline brings the current graph's baseline to its band centre.
    panel.GraphAlign = 0;
    Document.Graphs[2].Zero = 70;
    panel.FindZero();
    EXPECT_EQ(Document.Graphs[2].Position + Document.Graphs[2].Zero - Document.Header.ViewOffset, 255);
}

TEST_F(GraphPanelTest, DivisionStepsStopAtTheTableEnds) {
    Document.Channels[0].DivIndex = 18;
    panel.StepDivision(0, 1);
    EXPECT_EQ(Document.Channels[0].DivIndex, 18);
    EXPECT_FLOAT_EQ(Document.Graphs[0].VoltsPerDiv, 0.001f);
    Document.Channels[0].DivIndex = 0;
    panel.StepDivision(0, -1);
    EXPECT_FLOAT_EQ(Document.Graphs[0].VoltsPerDiv, 1000.0f);
    panel.StepDivision(0, 9);
    EXPECT_FLOAT_EQ(Document.Graphs[0].VoltsPerDiv, 1.0f);
    Document.Graphs[1].Channel = -1;
    Document.Graphs[1].VoltsPerDiv = 7;
    panel.StepDivision(1, 1);
    EXPECT_EQ(Document.Graphs[1].VoltsPerDiv, 7);
}

TEST_F(GraphPanelTest, GraphCountChanges) {
    // A new graph repeating an earlier graph's channel gets none.
    Document.Graphs[4].Channel = 2;
    Document.Graphs[5].Channel = 9;
    EXPECT_EQ(panel.SetGraphCount(6), -1);
    EXPECT_EQ(Document.Graphs[4].Channel, -1);
    EXPECT_EQ(Document.Graphs[5].Channel, 9);
    EXPECT_EQ(Document.Header.GraphCount, 6);

    // Below the current graph: the highest remaining graph with a channel.
    Document.Header.CurGraph = 5;
    Document.Graphs[2].Channel = -1;
    EXPECT_EQ(panel.SetGraphCount(3), 1);
    EXPECT_EQ(Document.Header.CurGraph, 1);
    // None shows a channel: graph 0, given channel 0.
    Document.Header.CurGraph = 2;
    Document.Graphs[0].Channel = -1;
    Document.Graphs[1].Channel = -1;
    EXPECT_EQ(panel.SetGraphCount(2), 0);
    EXPECT_EQ(Document.Graphs[0].Channel, 0);
}

TEST_F(GraphPanelTest, ScaleBoxPicture) {
    InitTickMarks(QSize(2000, 1000));
    InitColors();
    panel.LayoutGraphs(false);
    Document.Header.CurGraph = 0;
    Document.Graphs[0].VoltsPerDiv = 0.05f;
    QImage box(94, 410, QImage::Format_RGB32);
    panel.ScaleDraw(box, QFont(), 16, 410);
    EXPECT_EQ(panel.GridPhase, 41 - 16);  // baseline 55: lines at rows 16, 56, 96, ...
    // Long ticks every 40 rows end in 4 black pixels at the right edge.
    EXPECT_EQ(box.pixel(93, 56), qRgb(0, 0, 0));
    EXPECT_EQ(box.pixel(89, 56), qRgb(255, 0, 0));  // channel 0's colour
    EXPECT_EQ(box.pixel(93, 76), qRgb(255, 0, 0));  // short ticks have no black end
    EXPECT_EQ(box.pixel(89, 76), box.pixel(89, 70));

    // The number of the line at row 416 would be cut by a box 420 rows high: it is left out.
    QImage taller(94, 420, QImage::Format_RGB32);
    panel.ScaleDraw(taller, QFont(), 16, 410);
    int ink = 0;
    for (int y = 400; y < 420; ++y)
        for (int x = 0; x < 80; ++x) ink += qGray(taller.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_EQ(ink, 0);
}

TEST(GraphPanelToolbar, ButtonsRunTheirCommands) {
    using C = GraphPanel::Command;
    struct Case {
        int button;
        bool shift;
        C kind;
        int index;
    } cases[] = {{1, false, C::SetZero, 0}, {1, true, C::AlignGraphs, 0}, {2, false, C::Zoom, 0},
                 {2, true, C::ZoomAll, 0},  {3, false, C::Zoom, 1},       {3, true, C::ZoomAll, 1},
                 {4, false, C::None, 0},    {6, false, C::AlignGraphs, 1}, {7, true, C::AlignGraphs, 2},
                 {9, false, C::GoTo, 0},    {12, false, C::GoTo, 3},      {14, false, C::SelectionToBlock, 0},
                 {15, false, C::DeleteSelection, 0}, {17, false, C::DuplicateBlock, 0},
                 {18, false, C::DeleteBlock, 0}, {20, false, C::MoveBlock, 0}, {21, false, C::MoveBlock, 1},
                 {19, false, C::None, 0}, {22, false, C::None, 0}};
    for (const Case& c : cases) {
        const GraphPanel::ToolCommand command = GraphPanel::tbScale_ButtonClick(c.button, c.shift);
        EXPECT_EQ(command.Kind, c.kind) << c.button;
        EXPECT_EQ(command.Index, c.index) << c.button;
    }
}

TEST_F(GraphPanelTest, TheBarReachesEveryGraphAndNoFurther) {
    // Four bands centred at 55, 155, 255, 355 in a box 410 high; one
    // baseline moved, then the bar's ends.
    struct Case {
        const char* what;
        int graph;
        std::int32_t zero;
        std::int32_t lowest, highest;  // offsets at the bar's ends
    } cases[] = {
        {"every baseline at its band", 0, 0, 0, 0},
        {"the last one 400 below the box", 3, 400, 0, 400},
        {"the first one 300 above the box", 0, -300, 0, 300},
        // The other three span less than the box: only the offset shown and 0.
        {"the first one moved down onto the last", 0, 300, -100, 0},
    };
    const auto offsetAt = [this](int value) {
        return NearestInt32(panel.VerticalExtent * (2.0 * value / GraphPanel::ScaleMax - 1));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int g = 0; g < 4; ++g) Document.Graphs[g].Zero = 0;
        panel.LayoutGraphs(false);
        Document.Graphs[c.graph].Zero = c.zero;
        panel.UpdateScaleScroll();
        EXPECT_NEAR(offsetAt(bar.minimum()), c.lowest, 1);
        EXPECT_NEAR(offsetAt(bar.maximum()), c.highest, 1);
        EXPECT_EQ(offsetAt(bar.value()), Document.Header.ViewOffset);
        // Every graph can be brought into the box; at either end one is in it.
        for (int g = 0; g < 4; ++g) {
            const std::int32_t base = Document.Graphs[g].Position + Document.Graphs[g].Zero;
            bool reached = false;
            for (int v = bar.minimum(); v <= bar.maximum() && !reached; v += std::max(1, bar.singleStep() / 4))
                reached = base - offsetAt(v) >= 0 && base - offsetAt(v) <= 410;
            reached = reached || (base - offsetAt(bar.maximum()) >= 0 && base - offsetAt(bar.maximum()) <= 410);
            EXPECT_TRUE(reached) << g;
        }
        for (int end : {bar.minimum(), bar.maximum()}) {
            bool shown = false;
            for (int g = 0; g < 4; ++g) {
                const std::int32_t row = Document.Graphs[g].Position + Document.Graphs[g].Zero - offsetAt(end);
                shown = shown || (row >= 0 && row <= 410);
            }
            EXPECT_TRUE(shown) << end;
        }
        // One page moves the graphs by the box's height.
        EXPECT_NEAR(offsetAt(15000 + bar.pageStep()) - offsetAt(15000), 410, 1);
    }
}

// Long channel titles beside the scale numbers, at every phase of the grid:
// what the titles add to the picture never touches a number, and the titles
// are still there.
TEST_F(GraphPanelTest, TitlesKeepClearOfTheScaleNumbers) {
    InitTickMarks(QSize(2000, 1000));
    InitColors();
    Document.Header.GraphCount = 8;
    for (int g = 0; g < 8; ++g) Document.Graphs[g].Channel = static_cast<std::int16_t>(g);
    panel.LayoutGraphs(false);
    Document.Header.CurGraph = 0;
    QFont font;
    font.setPixelSize(13);
    const int W = 94;
    int titleInk = 0;
    for (std::int32_t zero = 0; zero < 40; zero += 3) {
        Document.Graphs[0].Zero = zero;
        for (auto& channel : Document.Channels) channel.Title.clear();
        QImage plain(W, 410, QImage::Format_RGB32);
        panel.ScaleDraw(plain, font, 16, 410);
        for (auto& channel : Document.Channels) channel.Title = QStringLiteral("A rather long channel title");
        QImage titled(W, 410, QImage::Format_RGB32);
        panel.ScaleDraw(titled, font, 16, 410);
        // The numbers' ink: dark pixels of the plain picture right of the division texts.
        std::vector<bool> numbers(W * 410, false);
        for (int y = 0; y < 410; ++y)
            for (int x = 40; x < W - 12; ++x) numbers[y * W + x] = qGray(plain.pixel(x, y)) < 100;
        for (int y = 0; y < 410; ++y) {
            for (int x = 0; x < W; ++x) {
                if (titled.pixel(x, y) == plain.pixel(x, y)) continue;
                ++titleInk;
                // No title pixel on or right beside a number's ink.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || nx >= W || ny < 0 || ny >= 410) continue;
                        ASSERT_FALSE(numbers[ny * W + nx]) << "zero " << zero << " at " << x << "," << y;
                    }
            }
        }
    }
    EXPECT_GT(titleInk, 0);
}
