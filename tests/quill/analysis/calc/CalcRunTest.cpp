// Calculations on the document's channel caches: exact scale and offset
// changes, recomputed and re-quantised channels, refused blocks, cancel and
// the undo of the last calculation.
#include "CalcDocument.h"
#include "CalcPoints.h"
#include "CalcRun.h"
#include "CalculatedPoints.h"
#include "EvaluateFormula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace calctest;

namespace {

class CalcRunTest : public ::testing::Test {
protected:
    void SetUp() override { ClearDocument(); }
    void TearDown() override { ClearDocument(); }

    ChannelFormula Formula(const char* text, std::int16_t dst) {
        ChannelFormula f;
        f.DstCh = dst;
        ParseFormula(catalogue, QString::fromLatin1(text), f);
        EXPECT_TRUE(CheckFormula(catalogue, f)) << text;
        return f;
    }
    CalcRun::Report Run(const char* text, std::int16_t dst, std::vector<bool> selected = {}) {
        if (selected.empty()) selected.assign(Document.Caches.size(), true);
        return run.RunFormula(Formula(text, dst), selected);
    }
    ChannelCache& Cache(std::int16_t b, std::int16_t ch) { return Document.Caches[b].Channels[ch]; }

    CalcCatalogue catalogue;
    CalcRun run{catalogue};
};

std::int16_t Ramp(std::int16_t channel, std::int32_t k) {
    return static_cast<std::int16_t>((k * 37 + channel * 1000) % 20000 - 10000);
}

}  // namespace

TEST_F(CalcRunTest, ScaleAndOffsetFunctionsKeepTheCodes) {
    struct Case {
        const char* text;
        std::function<double(double)> value;  // of the source value
    } cases[] = {
        {"Copy(Ch1)", [](double x) { return x; }},
        {"Invert(Ch1)", [](double x) { return -x; }},
        {"ScaleUp(Ch1;2)", [](double x) { return 2 * x; }},
        {"ScaleUp(Ch1;-0.5)", [](double x) { return -0.5 * x; }},
        {"ScaleDown(Ch1;4)", [](double x) { return x / 4; }},
        {"Offset(Ch1;1.5)", [](double x) { return x + 1.5; }},
    };
    for (const Case& c : cases) {
        ClearDocument();
        AddBlock({0, 1}, 20000, Ramp, 1000, 0.25f);
        const std::vector<double> source = Values(0, 0);
        Run(c.text, 1);
        EXPECT_EQ(Codes(0, 1), Codes(0, 0)) << c.text;
        EXPECT_TRUE(Cache(0, 1).Calculated) << c.text;
        const std::vector<double> result = Values(0, 1);
        for (std::size_t i = 0; i < source.size(); i += 997) EXPECT_NEAR(result[i], c.value(source[i]), 1e-5) << c.text;
    }
}

TEST_F(CalcRunTest, OffsetsMoveTheMeanTheLargestAndTheSmallestValueToZero) {
    // Scale -1000: the largest value is the smallest code.
    for (float scale : {1000.0f, -1000.0f}) {
        ClearDocument();
        AddBlock({0}, 5000, Ramp, scale, 3);
        const std::vector<double> before = Values(0, 0);
        const double top = *std::max_element(before.begin(), before.end());
        const double bottom = *std::min_element(before.begin(), before.end());
        Run("OffsetMax(Ch1)", 0);
        std::vector<double> after = Values(0, 0);
        EXPECT_NEAR(*std::max_element(after.begin(), after.end()), 0, 1e-5) << scale;
        EXPECT_NEAR(*std::max_element(after.begin(), after.end()) - *std::min_element(after.begin(), after.end()),
                    top - bottom, 1e-4);
        Run("OffsetMin(Ch1)", 0);
        after = Values(0, 0);
        EXPECT_NEAR(*std::min_element(after.begin(), after.end()), 0, 1e-5) << scale;
    }
}

TEST_F(CalcRunTest, OffsetMeanOnTwoMillionSamplesIsWithinOneCode) {
    // Codes far from 0 with a mean that a float running sum would miss by many codes.
    AddBlock({0}, 2'000'000, [](std::int16_t, std::int32_t k) { return static_cast<std::int16_t>(30000 + k % 7); }, 100);
    const std::vector<std::int32_t> codes = Codes(0, 0);
    const double mean = std::accumulate(codes.begin(), codes.end(), 0.0) / static_cast<double>(codes.size());
    Run("OffsetMean(Ch1)", 0);
    const ChannelCache& c = Cache(0, 0);
    EXPECT_NEAR(mean / c.Scale + c.Offset, 0, 1.0 / c.Scale);
}

TEST_F(CalcRunTest, RecomputedChannelsAreRequantised) {
    struct Case {
        const char* text;
        std::function<std::int16_t(std::int16_t, std::int32_t)> code;
        float scale, offset;
        std::int32_t first, last;  // codes of the first and last point
    } cases[] = {
        // A constant result: codes 0, scale 1000, the constant as offset.
        {"Sign(Ch1)", [](std::int16_t, std::int32_t k) { return static_cast<std::int16_t>(k % 1000 + 10); }, 1000, 1, 0,
         0},
        // A result spanning -1..+1: codes -32000..+32000.
        {"ShiftLeft(Ch1;1)", [](std::int16_t, std::int32_t k) { return static_cast<std::int16_t>(k % 2 ? -1000 : 1000); },
         32000, 0, 32000, -32000},
    };
    for (const Case& c : cases) {
        ClearDocument();
        AddBlock({0}, 40001, c.code);
        Run(c.text, 0);
        const ChannelCache& r = Cache(0, 0);
        EXPECT_EQ(r.Scale, c.scale) << c.text;
        EXPECT_EQ(r.Offset, c.offset) << c.text;
        EXPECT_TRUE(r.Calculated) << c.text;
        const std::vector<std::int32_t> codes = Codes(0, 0);
        ASSERT_EQ(codes.size(), 40001u);
        EXPECT_EQ(codes.front(), c.first) << c.text;
        EXPECT_EQ(codes.back(), c.last) << c.text;
        // Join points: page 0 to its own first point, later pages to the page before.
        const ChannelPoints points(0, 0);
        ASSERT_EQ(points.PageCount(), 3);
        EXPECT_EQ(points.PagePoint(0, 0), QPoint(0, points.PagePoint(0, 1).y()));
        for (int p = 1; p < points.PageCount(); ++p)
            EXPECT_EQ(points.PagePoint(p, 0).y(), points.PagePoint(p - 1, points.PagePoints(p - 1)).y()) << p;
    }
}

TEST_F(CalcRunTest, OperatorOnTwoChannelsAcrossPages) {
    AddBlock({0, 1}, 40000, Ramp, 1000, 0);
    const std::vector<double> a = Values(0, 0);
    const std::vector<double> b = Values(0, 1);
    Run("Ch1 - Ch2", 0);
    const std::vector<double> r = Values(0, 0);
    double top = -1e9, bottom = 1e9;
    for (std::size_t i = 0; i < a.size(); ++i) {
        top = std::max(top, a[i] - b[i]);
        bottom = std::min(bottom, a[i] - b[i]);
    }
    const double code = (top - bottom) / 64000;  // one code of the re-quantised result
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(r[i], a[i] - b[i], code) << i;
}

// The codes, scale and offset a recomputed channel must get, worked out the
// plain way: every value read one by one, evaluated, re-quantised.
struct Requantised {
    float Scale = 0, Offset = 0;
    std::vector<std::int32_t> Codes;
};
Requantised Reference(const ChannelFormula& f, std::int16_t b) {
    const std::int32_t n = Document.Blocks[b].Samples;
    const auto read = [n](std::int16_t b, std::int16_t ch) {
        std::vector<float> v(static_cast<std::size_t>(n) + 1, 0.0f);
        v[0] = Document.Caches[b].Rate;
        const ChannelPoints points(b, ch);
        for (std::int32_t s = 1; s <= std::min(n, points.Samples()); ++s)
            v[s] = static_cast<float>(points.Y(s) / static_cast<double>(points.Scale()) + points.Offset());
        return v;
    };
    std::vector<float> a = read(b, f.SrcCh), r = read(b, f.DstCh);
    EXPECT_TRUE(EvaluateFormula(f, a, r));
    const auto [lo, hi] = std::minmax_element(r.begin() + 1, r.end());
    Requantised q;
    q.Scale = static_cast<float>(64000.0 / (static_cast<double>(*hi) - *lo));
    q.Offset = static_cast<float>((static_cast<double>(*hi) + *lo) / 2);
    for (std::int32_t s = 1; s <= n; ++s)
        q.Codes.push_back(static_cast<std::int32_t>(std::nearbyint((static_cast<double>(r[s]) - q.Offset) * q.Scale)));
    return q;
}

TEST_F(CalcRunTest, ChainedOperatorsGiveExactlyTheReferenceCodes) {
    // Three pages of block columns; channel 3 holds its own values beyond 16
    // bits, channel 2 only its first two pages.
    AddBlock({0, 1, 2}, 2 * PageSamples + 7000, Ramp, 3276.7f, 0.25f);
    CalculatedPoints wide(0, 2);
    for (std::int32_t s = 1; s <= wide.Samples(); ++s) wide.Set(s, (s * 7919) % 200001 - 100000);
    wide.SetScale(1234.5f, -3.0f);
    ASSERT_TRUE(wide.Commit());
    ASSERT_FALSE(Cache(0, 2).Pages[0].Wide.empty());
    Cache(0, 1).PagesLoaded = 2;
    ASSERT_EQ(ChannelPoints(0, 1).Samples(), 2 * PageSamples);
    struct Case {
        const char* text;
        std::int16_t dst;
    };
    // Block columns, a column with a missing page, then calculated 16- and 32-bit points as operands.
    for (const Case k : {Case{"Ch1 + Ch2", 0}, Case{"Ch2 * Ch1", 1}, Case{"Ch3 - Ch1", 2}, Case{"Ch1 / Ch3", 0},
                         Case{"Ch2 ^ Ch2", 1}}) {
        const ChannelFormula f = Formula(k.text, k.dst);
        const Requantised expected = Reference(f, 0);
        Run(k.text, k.dst);
        EXPECT_EQ(Cache(0, k.dst).Scale, expected.Scale) << k.text;
        EXPECT_EQ(Cache(0, k.dst).Offset, expected.Offset) << k.text;
        ASSERT_EQ(Codes(0, k.dst), expected.Codes) << k.text;
    }
}

// A list of formulas as a job runs it, with the channels it reads kept in
// order between formulas: every result is the reference worked out on the
// document as the formula before left it, over full pages and over a block
// whose pages are not full (as a cut leaves them).
TEST_F(CalcRunTest, AListWithKeptChannelsGivesExactlyTheReferenceCodes) {
    struct Step {
        const char* text;
        std::int16_t dst;
    };
    // Kept channels read while recorded, after a calculation changed them, and
    // after their block's codes were rewritten in place.
    const std::vector<Step> steps{{"Ch1 + Ch2", 0}, {"Ch2 * Ch3", 1}, {"Ch4 - Ch3", 3}, {"Ch3 + Ch4", 2},
                                  {"Ch1 / Ch4", 0}, {"Ch4 + Ch2", 3}};
    for (const bool shortPages : {false, true}) {
        SCOPED_TRACE(shortPages ? "pages not full" : "full pages");
        ClearDocument();
        AddBlock({0, 1, 2, 3}, 2 * PageSamples + 5000, Ramp, 3276.7f, 0.25f);
        if (shortPages) {
            Document.Blocks[0].Pages[0].Count = 9000;
            Document.Blocks[0].Samples -= PageSamples - 9000;
            ReloadBlockCaches(0);
        }
        std::vector<ChannelFormula> formulas;
        for (const Step& step : steps) formulas.push_back(Formula(step.text, step.dst));
        run.KeepColumnsFor(formulas);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (i == 3) {
                // Channel 3's codes rewritten in the block (as a save does): a copy made earlier is stale.
                CalculatedPoints rewritten(0, 3);
                for (std::int32_t s = 1; s <= rewritten.Samples(); ++s) rewritten.Set(s, (s * 13) % 3000 - 1500);
                ASSERT_TRUE(rewritten.Commit());
                CommitChannelInBlock(0, 3);
                ASSERT_FALSE(Cache(0, 3).Calculated);
            }
            const Requantised expected = Reference(formulas[i], 0);
            ASSERT_TRUE(run.RunFormula(formulas[i], {true}).NotFinite.empty());
            EXPECT_EQ(Cache(0, steps[i].dst).Scale, expected.Scale) << steps[i].text;
            EXPECT_EQ(Cache(0, steps[i].dst).Offset, expected.Offset) << steps[i].text;
            ASSERT_EQ(Codes(0, steps[i].dst), expected.Codes) << steps[i].text;
        }
        run.NoColumnsKept();
    }
}

// The passes shared out over the cores: extremes with NaN or an infinity in
// any place, and re-quantised codes straight into pages equal to the values
// path, rounding half to even.
TEST_F(CalcRunTest, ExtremesAndRequantisingHoldAtEveryPlace) {
    std::vector<float> v(70001);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>((static_cast<double>(i) * 7919.0) / 1000.0 - 250.0);
    v[12345] = -1e6f;
    v[70000] = 1e6f;
    ValueExtremes e = FindValueExtremes(v);
    EXPECT_TRUE(e.Finite);
    EXPECT_EQ(e.Min, -1e6f);
    EXPECT_EQ(e.Max, 1e6f);
    for (const std::size_t at : {std::size_t{0}, std::size_t{3}, std::size_t{16384}, std::size_t{69999}, std::size_t{70000}}) {
        for (const float bad : {std::nanf(""), INFINITY, -INFINITY}) {
            std::vector<float> w = v;
            w[at] = bad;
            EXPECT_FALSE(FindValueExtremes(w).Finite) << at << " " << bad;
        }
    }

    AddBlock({0}, 2 * PageSamples + 3, Ramp);
    Document.Blocks[0].Pages[1].Count = 1000;  // a page not full, as after a cut
    Document.Blocks[0].Samples -= PageSamples - 1000;
    ReloadBlockCaches(0);
    const std::int32_t n = Document.Blocks[0].Samples;
    std::vector<float> values(static_cast<std::size_t>(n) + 1);
    // Halves fall on both sides of zero: ties go to the even code.
    for (std::int32_t s = 1; s <= n; ++s) values[s] = static_cast<float>((s % 41) - 20) * 0.5f;
    CalculatedPoints plain(0, 0, CalculatedPoints::AllWritten{});
    WriteCalculatedPoints(plain, values, 1.0f, 0.0f);
    for (std::int32_t s = 1; s <= n; ++s) ASSERT_EQ(plain.Y(s), std::nearbyint(values[s])) << s;
    CalculatedPoints paged(0, 0, CalculatedPoints::AllWritten{});
    ASSERT_TRUE(WriteCalculatedPages(paged, 0, 0, values, 1.0f, 0.0f));
    ASSERT_TRUE(plain.Commit());
    const ChannelCache fromValues = Cache(0, 0);
    ASSERT_TRUE(paged.Commit());
    const ChannelCache& fromPages = Cache(0, 0);
    ASSERT_EQ(fromPages.Pages.size(), fromValues.Pages.size());
    for (std::size_t p = 0; p < fromPages.Pages.size(); ++p) {
        EXPECT_EQ(fromPages.Pages[p].Short, fromValues.Pages[p].Short) << p;
        EXPECT_EQ(fromPages.Pages[p].Runs, fromValues.Pages[p].Runs) << p;
        EXPECT_EQ(fromPages.Pages[p].Runs2, fromValues.Pages[p].Runs2) << p;
        EXPECT_EQ(fromPages.Pages[p].Count, Document.Blocks[0].Pages[p].Count) << p;
    }
}

// A destination the block lacks shows a copy of the source when an operator
// has nothing to combine or a function refuses the block; like a Copy it is
// calculated data, so a save asks for it and writes it.
TEST_F(CalcRunTest, CopyIntoAMissingChannelIsCalculatedData) {
    AddBlock({0}, 100, Ramp);
    for (const char* text : {"Ch3 + Ch1", "Smooth(Ch1;1)"}) {
        SCOPED_TRACE(text);
        Run(text, 2);
        EXPECT_EQ(Codes(0, 2), Codes(0, 0));
        EXPECT_TRUE(Cache(0, 2).Calculated);
        EXPECT_TRUE(run.UndoCaches[0].has_value());
        ASSERT_TRUE(run.UndoCalculation());
    }
}

TEST_F(CalcRunTest, NonFiniteResultsRefuseTheBlock) {
    const CodeOf rising = [](std::int16_t, std::int32_t k) { return static_cast<std::int16_t>(100 * k); };
    AddBlock({0}, 100, rising);  // 0.1..10 V
    AddBlock({0}, 100, [](std::int16_t, std::int32_t k) { return static_cast<std::int16_t>(k); });  // 0.001..0.1 V
    AddBlock({0}, 100, rising);
    const std::vector<std::int32_t> before0 = Codes(0, 0);
    // Exp of 100 overflows a float: blocks 1 and 3 refused, block 2 calculated.
    const auto scaled = Run("ScaleUp(Ch1;10)", 0, {true, false, true});
    EXPECT_TRUE(scaled.NotFinite.empty());
    const CalcRun::Report report = Run("Exp(Ch1)", 0);
    EXPECT_EQ(report.NotFinite, (std::vector<std::int16_t>{0, 2}));
    EXPECT_EQ(NotFiniteMessage(report.NotFinite),
              QStringLiteral("The result is not a finite number in block 1,3; the block is left unchanged."));
    EXPECT_TRUE(Cache(1, 0).Calculated);
    for (std::int16_t b : {0, 2}) {
        EXPECT_EQ(Codes(b, 0), before0) << b;
        EXPECT_EQ(Cache(b, 0).Scale, 100.0f) << b;
    }
    // A scale or an offset that would become infinite is refused too.
    EXPECT_EQ(Run("ScaleUp(Ch1;1e-40)", 0, {true, false, false}).NotFinite, std::vector<std::int16_t>{0});
    EXPECT_EQ(Cache(0, 0).Scale, 100.0f);
    EXPECT_TRUE(Run("Offset(Ch1;3e38)", 0, {true, false, false}).NotFinite.empty());
    EXPECT_EQ(Run("Offset(Ch1;3e38)", 0, {true, false, false}).NotFinite, std::vector<std::int16_t>{0});
    EXPECT_EQ(Cache(0, 0).Offset, 3e38f);
}

TEST_F(CalcRunTest, UndoRestoresOnlyTheCalculatedBlocksOnce) {
    AddBlock({0, 1}, 300, Ramp);
    AddBlock({0, 1}, 300, Ramp);
    AddBlock({0}, 300, Ramp);  // no source channel: skipped
    const std::vector<std::int32_t> before0 = Codes(0, 0), before1 = Codes(1, 0);
    const float scale0 = Cache(0, 0).Scale;
    Run("Smooth(Ch2;5)", 0, {true, false, true});
    EXPECT_TRUE(Cache(0, 0).Calculated);
    EXPECT_EQ(Codes(1, 0), before1);
    EXPECT_FALSE(Cache(2, 0).Calculated);
    EXPECT_EQ(run.UndoChannel, 0);
    EXPECT_TRUE(run.UndoCaches[0].has_value());
    EXPECT_FALSE(run.UndoCaches[1].has_value());
    EXPECT_FALSE(run.UndoCaches[2].has_value());

    ASSERT_TRUE(run.UndoCalculation());
    EXPECT_EQ(Codes(0, 0), before0);
    EXPECT_EQ(Cache(0, 0).Scale, scale0);
    EXPECT_TRUE(Cache(0, 0).Calculated);  // restored points count as calculated data
    EXPECT_EQ(run.UndoChannel, -1);
    EXPECT_FALSE(run.UndoCalculation());

    // Into a channel no block holds (recomputed, copied by an operator, or a
    // Copy): undone, nothing calculated is left to save.
    ReloadBlockCaches(0);
    for (const char* text : {"Abs(Ch1)", "Ch9 + Ch1", "Copy(Ch1)"}) {
        SCOPED_TRACE(text);
        Run(text, 8);
        ASSERT_TRUE(ChannelHasCalculatedData(8));
        ASSERT_TRUE(run.UndoCalculation());
        EXPECT_FALSE(HasCalculatedData());
        for (std::int16_t b = 0; b < 3; ++b) EXPECT_TRUE(Codes(b, 8).empty()) << b;
    }
}

TEST_F(CalcRunTest, CancelBetweenBlocksLeavesTheDoneBlocksUndoable) {
    for (int i = 0; i < 4; ++i) AddBlock({0}, 1000, Ramp);
    CalcRun::Control control;
    int applied = 0;
    // The hook that changes the document sees each finished block; cancel after the second.
    const CalcRun::Report report =
        run.RunFormula(Formula("Abs(Ch1)", 0), std::vector<bool>(4, true), &control, [&](const std::function<void()>& fn) {
            fn();
            if (control.Block >= 0 && ++applied == 2) control.Cancel = true;
        });
    EXPECT_TRUE(report.Cancelled);
    EXPECT_TRUE(Cache(0, 0).Calculated);
    EXPECT_TRUE(Cache(1, 0).Calculated);
    EXPECT_FALSE(Cache(2, 0).Calculated);
    EXPECT_EQ(control.Percent, 50);
    EXPECT_EQ(run.UndoChannel, 0);
    ASSERT_TRUE(run.UndoCalculation());
    EXPECT_EQ(Codes(0, 0), Codes(3, 0));
    EXPECT_EQ(Codes(1, 0), Codes(3, 0));
}
