// Graph rendering into the off-screen picture: the pixels of the grid, block
// boundaries, margin, baseline and fills, AND combination of graphs, spikes at
// coarse time scales, and scroll redraws against full renders.
#include "../mainwindow/ScriptedADC.h"

#include "AppendAcquiredData.h"
#include "BlockStore.h"
#include "ChartView.h"
#include "Document.h"
#include "GDIutils.h"
#include "CalculatedPoints.h"
#include "GraphRenderer.h"
#include "Trigger.h"
#include "mADC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kGrey = 0xFFC0C0C0u;
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kBlue = 0xFF0000FFu;

using Generator = std::function<std::int16_t(int column, std::int32_t sample)>;

// Appends a block of the given channels; codes from gen(column, sample from 1).
void AddBlock(const std::vector<std::int16_t>& channels, std::int32_t samples, const Generator& gen,
              float scale = 100) {
    BlockRec block;
    block.Rate = 1000;
    block.Columns = static_cast<std::int16_t>(channels.size());
    block.ChannelOf = channels;
    block.Scale.assign(channels.size(), scale);
    block.Offset.assign(channels.size(), 0.0f);
    std::int32_t n = 0;
    while (n < samples || block.Pages.empty()) {
        PageRec page;
        page.Data.Reset(block.Columns, PageSamples);
        for (int c = 0; c < block.Columns; ++c) page.Data(c, 0) = channels[c];
        page.Count = std::min(PageSamples, samples - n);
        for (int k = 1; k <= page.Count; ++k)
            for (int c = 0; c < block.Columns; ++c) page.Data(c, k) = gen(c, n + k);
        n += page.Count;
        block.Pages.push_back(std::move(page));
    }
    block.PageCount = static_cast<std::int32_t>(block.Pages.size());
    block.Samples = samples;
    Document.Blocks.push_back(std::move(block));
    Document.Caches.emplace_back();
    const auto b = static_cast<std::int16_t>(Document.Blocks.size() - 1);
    ReloadBlockCaches(b);
    Document.Header.BlockCount = static_cast<std::int16_t>(Document.Blocks.size());
    Document.Header.TotalSamples += samples;
}

class GraphRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitGDI();
        InitDocumentDefaults();
        Recording = false;
        Selection = SelectionRec{};
        Document.Header.GraphCount = 2;
        view.SetViewOffset(0);
        for (int g = 0; g < 2; ++g) {
            Document.Graphs[g].Position = 50 + 100 * g;
            Document.Graphs[g].Zero = 0;
            Document.Graphs[g].VoltsPerDiv = 1;  // with scale 100: k = 2.5 codes per pixel
        }
        renderer.Resize(400, 200);
        renderer.GridPhase = 41;
    }

    void Layout(std::int32_t spp, bool toEnd = true) {
        view.SamplesPerPixel = spp;
        view.UpdateTimeScroll(toEnd);
    }

    QRgb At(int x, int y) const { return renderer.Offscreen.pixel(x, y); }
    // Rows of column x that are not white or grid grey.
    std::vector<int> CurveRows(int x) const {
        std::vector<int> rows;
        for (int y = 0; y < renderer.Offscreen.height(); ++y)
            if (At(x, y) != kWhite && At(x, y) != kGrey) rows.push_back(y);
        return rows;
    }

    ChartView view;
    GraphRenderer renderer{view};
};

}  // namespace

TEST_F(GraphRendererTest, MarginBoundaryGridBaselineAndFill) {
    // Graph 0: red, solid fill, a constant 50 codes (20 pixels above its baseline).
    Document.Channels[0].Color = 0;
    Document.Channels[0].Pattern = 0;
    Document.Graphs[1].Channel = -1;
    AddBlock({0}, 100, [](int, std::int32_t) { return 50; });
    AddBlock({0}, 100, [](int, std::int32_t) { return 50; });
    Layout(1);
    ASSERT_TRUE(renderer.Render(true));
    BlockView first(Document.Caches[0]);
    BlockView second(Document.Caches[1]);
    ASSERT_EQ(first.ViewX(), 200);  // a chart of 200 pixels flush right
    ASSERT_EQ(second.ViewX(), 300);

    // White margin left of the chart, whatever the grid would have there.
    for (int x : {0, 1, 100, 199})
        for (int y : {0, 1, 2, 120, 199}) EXPECT_EQ(At(x, y), kWhite) << x << "," << y;
    // Block boundaries in black from top to bottom.
    for (int x : {200, 300})
        for (int y : {0, 10, 150, 199}) EXPECT_EQ(At(x, y), kBlack) << x << "," << y;
    // The grid's dots restart with each block (row phase 41: source row 41 + y).
    EXPECT_EQ(At(204, 19), kGrey);   // source row 60, a multiple of 20 but not of 40: every 4th column
    EXPECT_EQ(At(202, 19), kWhite);
    EXPECT_EQ(At(302, 79), kGrey);   // source row 120, a multiple of 40: every 2nd column
    EXPECT_EQ(At(301, 79), kWhite);
    EXPECT_EQ(At(220, 23), kGrey);   // column 20 of the block: dots every 4th row (source row 64)
    EXPECT_EQ(At(220, 22), kWhite);
    EXPECT_EQ(At(320, 23), kGrey);

    // Curve 20 pixels above the baseline at row 50; filled down to the baseline.
    const int curve = 50 - 20;
    for (int x : {210, 250, 310, 399}) {
        EXPECT_TRUE(At(x, curve - 1) == kWhite || At(x, curve - 1) == kGrey) << x;
        for (int y = curve; y <= 50; ++y) EXPECT_EQ(At(x, y) & 0x00FFFF, 0u) << x << "," << y;  // red AND background
        EXPECT_TRUE(At(x, 51) == kWhite || At(x, 51) == kGrey) << x << " nothing below the baseline";
    }
    // On the boundary column the black line wins (AND).
    EXPECT_EQ(At(300, 40), kBlack);
}

TEST_F(GraphRendererTest, GraphsCombineByAndAndOutlinesStayOutlines) {
    // Red outline (pattern 1) and blue solid fill on the same rows.
    Document.Channels[0].Color = 0;
    Document.Channels[0].Pattern = 1;
    Document.Channels[1].Color = 1;
    Document.Channels[1].Pattern = 0;
    Document.Graphs[1].Position = 50;  // both graphs share their baseline
    AddBlock({0, 1}, 400, [](int, std::int32_t) { return 25; });  // 10 pixels above
    Layout(1);
    ASSERT_TRUE(renderer.Render(true));
    for (int x : {10, 77, 399}) {
        EXPECT_EQ(At(x, 40), kBlack) << x;  // red & blue
        EXPECT_EQ(At(x, 45) & 0xFFFFFF, At(x, 45) == kBlue ? 0xFFu : 0xC0u) << x;  // blue fill only
        EXPECT_EQ(qBlue(At(x, 50)), At(x, 50) == kBlue ? 255 : 192) << x;  // blue baseline, no red one
        EXPECT_EQ(qRed(At(x, 50)), 0) << x;
    }
    // A hatched fill marks only the hatch's pixels.
    Document.Channels[1].Pattern = 3;  // vertical lines every 8 chart columns
    ASSERT_TRUE(renderer.Render(true));
    int marked = 0;
    for (int x = 0; x < 400; ++x) marked += qRed(At(x, 45)) == 0 ? 1 : 0;
    EXPECT_EQ(marked, 400 / 8);
}

TEST_F(GraphRendererTest, MappingOfCodesToRows) {
    // VoltsPerDiv x Scale = 20: k = 0.5, two pixels per code, code 0 at Position.
    Document.Graphs[0].VoltsPerDiv = 0.5f;
    Document.Graphs[1].Channel = -1;
    Document.Channels[0].Pattern = 1;
    AddBlock({0}, 400, [](int, std::int32_t s) { return static_cast<std::int16_t>(s <= 200 ? 0 : 10); }, 40);
    Layout(1);
    ASSERT_TRUE(renderer.Render(true));
    EXPECT_EQ(CurveRows(100), (std::vector<int>{50}));
    EXPECT_EQ(CurveRows(300), (std::vector<int>{30}));
    // The step between samples 200 and 201 is a line: half on each column.
    std::vector<int> left = CurveRows(199), right = CurveRows(200);
    EXPECT_EQ(left.front(), 41);
    EXPECT_EQ(left.back(), 50);
    EXPECT_EQ(right.front(), 30);
    EXPECT_EQ(right.back(), 40);
    // A baseline moved by Zero and the common offset.
    Document.Graphs[0].Zero = 7;
    view.SetViewOffset(3);
    ASSERT_TRUE(renderer.Render(true));
    EXPECT_EQ(CurveRows(100), (std::vector<int>{54}));
}

TEST_F(GraphRendererTest, AOneSampleSpikeShowsAt2000SamplesPerPixel) {
    Document.Graphs[1].Channel = -1;
    Document.Channels[0].Pattern = 1;
    const std::int32_t spike = 834567;
    AddBlock({0}, 2000 * 600, [](int, std::int32_t s) { return static_cast<std::int16_t>(s == spike ? 100 : 0); });
    Layout(2000);
    ASSERT_TRUE(renderer.Render(true));
    BlockView block(Document.Caches[0]);
    const int x = block.ViewX() + (spike - 1) / 2000 - block.FirstPixel();
    ASSERT_GE(x, 0);
    EXPECT_EQ(CurveRows(x).front(), 50 - 40);  // 100 codes at 2.5 codes per pixel
    EXPECT_EQ(CurveRows(x).back(), 50);
    EXPECT_EQ(CurveRows(x - 2), (std::vector<int>{50}));
    EXPECT_EQ(CurveRows(x + 2), (std::vector<int>{50}));

    // Calculated points show at the next render: the columns follow the revision.
    const std::int32_t moved = spike + 2000 * 2;
    CalculatedPoints calc(0, 0);
    calc.Set(moved, -100);
    ASSERT_TRUE(calc.Commit());
    ASSERT_TRUE(renderer.Render(false));
    EXPECT_EQ(CurveRows(x + 2).back(), 50 + 40);
}

TEST_F(GraphRendererTest, AGraphWithScaleZeroLeavesTheOthersDrawn) {
    Document.Graphs[0].VoltsPerDiv = 0;
    Document.Channels[1].Color = 1;
    Document.Channels[0].Pattern = 1;
    Document.Channels[1].Pattern = 1;
    AddBlock({0, 1}, 400, [](int, std::int32_t) { return 0; });
    Layout(1);
    ASSERT_TRUE(renderer.Render(true));
    EXPECT_TRUE(CurveRows(100) == std::vector<int>{150});
    EXPECT_EQ(At(100, 150) & 0xFFFFFF, 0xFFu);
    // A channel cache with scale 0 is skipped the same way.
    Document.Graphs[0].VoltsPerDiv = 1;
    Document.Caches[0].Channels[0].Scale = 0;
    ASSERT_TRUE(renderer.Render(true));
    EXPECT_TRUE(CurveRows(100) == std::vector<int>{150});
}

TEST_F(GraphRendererTest, ScrollRedrawsMatchAFullRender) {
    // Three blocks of noise with steps and spikes, every fill style.
    std::mt19937 random(7);
    std::vector<std::int16_t> noise(300000);
    for (auto& v : noise) v = static_cast<std::int16_t>(std::normal_distribution<double>(0, 30)(random));
    for (int i = 0; i < 40; ++i) noise[random() % noise.size()] = static_cast<std::int16_t>(random() % 400) - 200;
    Document.Header.GraphCount = 4;
    for (int g = 0; g < 4; ++g) {
        Document.Graphs[g].Channel = static_cast<std::int16_t>(g);
        Document.Graphs[g].Position = 25 + 50 * g;
        Document.Graphs[g].VoltsPerDiv = 0.5f;
        Document.Channels[g].Color = static_cast<std::int16_t>(g);
        Document.Channels[g].Pattern = static_cast<std::int16_t>(std::vector<int>{0, 1, 4, 7}[g]);
    }
    AddBlock({0, 1, 2, 3}, 70000, [&](int c, std::int32_t s) { return static_cast<std::int16_t>(noise[(s * 7 + c * 1013) % noise.size()] + (s / 5000 % 2) * 60); });
    AddBlock({1, 3}, 513, [&](int c, std::int32_t s) { return noise[(s + c * 99) % noise.size()]; });
    AddBlock({0, 1, 2, 3}, 160000, [&](int c, std::int32_t s) { return static_cast<std::int16_t>(noise[(s * 3 + c) % noise.size()] / 2); });

    for (std::int32_t spp : {1, 5, 20, 2000}) {
        Layout(spp, false);
        view.ScrollTo(view.ChartWidth);
        view.UpdateTimeScroll(true);
        ASSERT_TRUE(renderer.Render(true));
        ChartView freshView = view;
        GraphRenderer fresh(freshView);
        fresh.Resize(view.GraphWidth, view.GraphHeight);
        fresh.GridPhase = renderer.GridPhase;
        for (int step = 0; step < 60; ++step) {
            const int max = view.BarMax();
            int value = view.BarValue();
            switch (random() % 4) {
                case 0: value += static_cast<int>(random() % 7) - 3; break;
                case 1: value += static_cast<int>(random() % 200) - 100; break;
                case 2: value = static_cast<int>(random() % (max + 1)); break;
                default: value += static_cast<int>(random() % 800) - 400; break;
            }
            view.SetBarValue(std::clamp(value, 0, max));
            renderer.ScrollRedraw();
            freshView.ScrollValue = view.ScrollValue;
            ASSERT_TRUE(fresh.Render(true));
            ASSERT_EQ(renderer.Offscreen, fresh.Offscreen) << "spp " << spp << " step " << step << " at " << Document.Header.ViewRight;
        }
    }
}

TEST_F(GraphRendererTest, RecordingScrollRedrawsMatchAFullRender) {
    ScriptedADC adc(2);
    Driver = &adc;
    ADCInfo = ADCInfoRec{};
    ADCInfo.Rate = 1000;
    for (int c = 0; c < 2; ++c) ADCInfo.Channels.push_back({QStringLiteral("c"), 100.0f});
    Document.Channels[0].Pattern = 0;
    Document.Channels[1].Pattern = 5;
    Document.Channels[1].Color = 1;
    std::mt19937 random(3);
    for (std::int32_t spp : {1, 20, 2000}) {
        Document.Blocks.clear();
        Document.Caches.clear();
        Document.Header.TotalSamples = 0;
        Document.Blocks.emplace_back();
        Document.Blocks.back().Rate = 1000;
        Document.Caches.emplace_back();
        Document.Header.BlockCount = 1;
        Trigger = TriggerSettings{};
        ASSERT_TRUE(ArmTrigger(1000));
        Recording = true;
        view.SamplesPerPixel = spp;
        view.UpdateTimeScroll(true);
        renderer.Resize(400, 200);
        std::int32_t sample = 0;
        for (int tick = 0; tick < 80; ++tick) {
            const int n = static_cast<int>(random() % (spp * 9)) + 1;
            adc.Polls.push_back(ScriptedADC::Generated({0, 1}, n, [&](int r, int k) {
                const std::int32_t s = sample + k;
                return static_cast<int>((s / (7 * spp + 3)) % 2 ? 90 : -40) + (s % 97 == 0 ? 150 : 0) * (r ? -1 : 1);
            }));
            sample += n;
            if (AppendAcquiredData().Appended < 1) continue;
            view.GrowLastBlock();
            view.FollowEnd();
            renderer.ScrollRedraw();
        }
        GraphRenderer fresh(view);
        const std::int32_t viewRight = view.LastViewRight;
        fresh.Resize(400, 200);
        view.LastViewRight = viewRight;
        ASSERT_TRUE(fresh.Render(true));
        EXPECT_EQ(renderer.Offscreen, fresh.Offscreen) << "spp " << spp;
    }
    Recording = false;
    Driver = nullptr;
}

TEST_F(GraphRendererTest, LongScrollsMatchAFullRender) {
    // Scrolled across many windows' widths in steps, left to right and back:
    // the pixel columns dropped on the way are made again alike, and the
    // picture's ring turns through every origin.
    Document.Channels[0].Pattern = 0;
    Document.Graphs[1].Channel = -1;
    AddBlock({0}, 60000, [](int, std::int32_t s) { return static_cast<std::int16_t>((s / 37) % 5 * 20 - 40 + (s % 11 == 0 ? 60 : 0)); });
    Layout(1, false);
    view.ScrollTo(view.GraphWidth);
    view.UpdateTimeScroll(false);
    ASSERT_TRUE(renderer.Render(true));
    for (const int step : {157, -211}) {
        for (int k = 0; k < 120; ++k) {
            view.SetBarValue(std::clamp(view.BarValue() + step, 0, view.BarMax()));
            renderer.ScrollRedraw();
            if (k % 20 != 19) continue;
            ChartView freshView = view;
            GraphRenderer fresh(freshView);
            fresh.Resize(view.GraphWidth, view.GraphHeight);
            fresh.GridPhase = renderer.GridPhase;
            ASSERT_TRUE(fresh.Render(true));
            ASSERT_EQ(renderer.Offscreen, fresh.Offscreen) << "step " << step << " k " << k;
        }
    }
    // Right after a full render, a short step back to the chart's start:
    // the strip and the white margin left of the chart cross the ring's seam.
    for (const int from : {3, 9, 20}) {
        view.SetBarValue(from);
        ASSERT_TRUE(renderer.Render(true));
        view.SetBarValue(0);
        ASSERT_TRUE(renderer.ScrollRedraw());
        ASSERT_NE(renderer.Offscreen.Origin(), 0);
        ChartView freshView = view;
        GraphRenderer fresh(freshView);
        fresh.Resize(view.GraphWidth, view.GraphHeight);
        fresh.GridPhase = renderer.GridPhase;
        ASSERT_TRUE(fresh.Render(true));
        EXPECT_EQ(renderer.Offscreen, fresh.Offscreen) << "from " << from;
    }
}

TEST_F(GraphRendererTest, ScrollRedrawPlacesTheSelectionMarks) {
    Document.Graphs[1].Channel = -1;
    AddBlock({0}, 2000, [](int, std::int32_t) { return 0; });
    Layout(1);
    view.SetSelection(0, 1900, 1700);
    view.SetBarValue(view.BarMax() - 1);
    ASSERT_TRUE(renderer.ScrollRedraw());
    BlockView block(Document.Caches[0]);
    EXPECT_EQ(Selection.MarkX1, block.ViewX() + (1700 - block.FirstSample()));
    EXPECT_EQ(Selection.MarkX2, block.ViewX() + (1900 - block.FirstSample()));
    EXPECT_TRUE(Selection.MarksShown);
    // Wholly left of the window: no band.
    view.SetSelection(0, 5, 10);
    view.SetBarValue(view.BarMax());
    ASSERT_TRUE(renderer.ScrollRedraw());
    EXPECT_FALSE(Selection.MarksShown);
    EXPECT_FALSE(renderer.ScrollRedraw());  // no move, nothing to do
}

TEST_F(GraphRendererTest, ColumnsKeptAcrossScalesAndDocumentChangesMatchAFreshRender) {
    // Graphs of one channel twice, of a calculated channel, and of a channel
    // one block lacks; the columns of all are made together per block.
    std::mt19937 random(5);
    std::vector<std::int16_t> noise(100000);
    for (auto& v : noise) v = static_cast<std::int16_t>(std::normal_distribution<double>(0, 40)(random));
    Document.Header.GraphCount = 4;
    const std::int16_t channelOf[4] = {0, 2, 3, 0};
    for (int g = 0; g < 4; ++g) {
        Document.Graphs[g].Channel = channelOf[g];
        Document.Graphs[g].Position = 25 + 50 * g;
        Document.Graphs[g].VoltsPerDiv = 0.5f;
        Document.Channels[g].Color = static_cast<std::int16_t>(g);
        Document.Channels[g].Pattern = static_cast<std::int16_t>(g % 2);
    }
    const auto gen = [&](int c, std::int32_t s) { return static_cast<std::int16_t>(noise[(s * 5 + c * 777) % noise.size()] + (s / 3000 % 2) * 50); };
    AddBlock({0, 2, 3}, 90000, gen);
    AddBlock({2, 0}, 40000, gen);
    CalculatedPoints calc(0, 2);
    for (std::int32_t s = 1; s <= 90000; s += 7) calc.Set(s, (s % 3 - 1) * 70000);
    ASSERT_TRUE(calc.Commit());

    const auto matchesFresh = [&](const char* when) {
        ASSERT_TRUE(renderer.Render(true));
        ChartView freshView = view;
        GraphRenderer fresh(freshView);
        fresh.Resize(view.GraphWidth, view.GraphHeight);
        fresh.GridPhase = renderer.GridPhase;
        ASSERT_TRUE(fresh.Render(true));
        ASSERT_EQ(renderer.Offscreen, fresh.Offscreen) << when << " at " << view.SamplesPerPixel << " samples per pixel";
    };
    for (const std::int32_t spp : {200, 5, 200, 1000, 20, 1, 500}) {
        Layout(spp, spp % 2 == 0);
        matchesFresh("scale change");
    }
    CutBlockBefore(0, 12345);
    Document.Header.TotalSamples = Document.Blocks[0].Samples + Document.Blocks[1].Samples;
    matchesFresh("cut");
    CalculatedPoints again(1, 0);
    again.Set(20000, 900);
    ASSERT_TRUE(again.Commit());
    matchesFresh("calculation");
}

TEST_F(GraphRendererTest, ColumnsReadMatchThePointsWhetherPreparedOnTheCoresOrMadeOnTheSpot) {
    // Four pages of two channels, one of them with calculated values beyond
    // 16 bits; columns prepared over a stretch (shared out over the cores),
    // the others made by the reader as it is asked for them.
    std::mt19937 random(3);
    constexpr std::int32_t kSamples = 50000;
    std::vector<std::vector<std::int32_t>> y(2, std::vector<std::int32_t>(kSamples + 1));
    for (auto& channel : y)
        for (std::int32_t s = 1; s <= kSamples; ++s) channel[s] = std::uniform_int_distribution<int>(-3000, 3000)(random);
    AddBlock({0, 1}, kSamples, [&](int c, std::int32_t s) { return static_cast<std::int16_t>(y[c][s]); });
    CalculatedPoints calc(0, 1);
    for (std::int32_t s = 1; s <= kSamples; s += 997) {
        y[1][s] = (s % 2 ? 1 : -1) * 90000;
        calc.Set(s, y[1][s]);
    }
    ASSERT_TRUE(calc.Commit());

    CurveSummary summary;
    for (const std::int32_t spp : {1, 7, 64, 1000, 5000}) {
        const std::int64_t columns = (kSamples + spp - 1) / spp;
        summary.Prepare(0, {0, 1}, spp, columns / 4, columns / 4 + 600);
        for (std::int16_t ch = 0; ch < 2; ++ch) {
            CurveSummary::Reader reader = summary.Read(0, ch, spp);
            ASSERT_EQ(reader.Samples(), kSamples);
            for (std::int64_t c = 0; c < columns; ++c) {
                const auto a = static_cast<std::int32_t>(c * spp + 1);
                const std::int32_t b = std::min(a + spp - 1, kSamples);
                const auto [lo, hi] = std::minmax_element(y[ch].begin() + a, y[ch].begin() + b + 1);
                const ColumnEnvelope column = reader.Column(c);
                ASSERT_TRUE(column.Low == *lo && column.High == *hi && column.First == y[ch][a] && column.Last == y[ch][b])
                    << "channel " << ch << ", column " << c << " at " << spp << " samples per column";
            }
        }
    }
}
