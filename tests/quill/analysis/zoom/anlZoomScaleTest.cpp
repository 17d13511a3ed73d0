// What the zoom view writes on its scales: menu captions, the voltage
// scale's rows for a few divisions, and the time labels by density.
#include "GDIutils.h"
#include "anlZoomScale.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

class anlZoomScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        InitScaleSteps();
    }
};

QStringList Texts(const ZoomScaleRows& scale) {
    QStringList texts;
    for (const ZoomScaleRow& row : scale.Rows) texts << row.Text;
    return texts;
}

}  // namespace

TEST_F(anlZoomScaleTest, MenuCaptions) {
    QStringList divisions;
    for (std::int32_t v : ScaleSteps) divisions << ZoomDivisionCaption(v);
    EXPECT_EQ(divisions, (QStringList{"1 kV", "0.5 kV", "0.2 kV", "0.1 kV", "50 V", "20 V", "10 V", "5 V", "2 V", "1 V",
                                      "0.5 V", "0.2 V", "0.1 V", "50.0 mV", "20.0 mV", "10.0 mV", "5.0 mV", "2.0 mV",
                                      "1.0 mV"}));
    QStringList times;
    for (std::int16_t i = 0; i <= 6; ++i) times << ZoomTimeScaleCaption(i);
    EXPECT_EQ(times, (QStringList{"1:1", "1:2", "1:5", "1:10", "1:20", "1:50", "1:100"}));

    QLocale::setDefault(QLocale(QLocale::German));  // the user's decimal separator
    EXPECT_EQ(ZoomDivisionCaption(500), QStringLiteral("0,5 V"));
    EXPECT_EQ(ZoomDivisionCaption(20), QStringLiteral("20,0 mV"));
}

TEST_F(anlZoomScaleTest, RowsOfAGraph200PixelsHigh) {
    // Zero line in the middle (row 100): division lines from row -19 on, the
    // one just under the zero line carries a bold "0".
    struct Case {
        float volts;
        QStringList texts;
        const char* unit;
    } cases[] = {
        {1.0f, {"3", "2", "1", "0", "-1", "-2"}, "V"},
        {0.5f, {"1.5", "1.0", "0.5", "0", "-0.5", "-1.0"}, "V"},
        {0.05f, {"150", "100", "50", "0", "-50", "-100"}, "mV"},
        {200.0f, {"0.6", "0.4", "0.2", "0", "-0.2", "-0.4"}, "kV"},
        {1000.0f, {"3", "2", "1", "0", "-1", "-2"}, "kV"},
    };
    for (const Case& c : cases) {
        const ZoomScaleRows scale = ZoomScale(100, 200, c.volts);
        EXPECT_EQ(Texts(scale), c.texts) << c.volts;
        EXPECT_EQ(scale.Unit, QString::fromLatin1(c.unit)) << c.volts;
        ASSERT_EQ(scale.Rows.size(), 6u);
        for (std::size_t i = 0; i < scale.Rows.size(); ++i) {
            EXPECT_EQ(scale.Rows[i].Y, -19 + 40 * static_cast<int>(i));
            EXPECT_EQ(scale.Rows[i].Zero, i == 3);
        }
        EXPECT_EQ(scale.GridRowOffset, 60);  // grid row 40 (a dense line) meets the zero line
    }

    // Shifted down by 30: the rows follow the zero line and stay within -20..19 of the top.
    const ZoomScaleRows shifted = ZoomScale(130, 200, 1.0f);
    EXPECT_EQ(shifted.Phase, 11);
    EXPECT_EQ(Texts(shifted), (QStringList{"3", "2", "1", "0", "-1", "-2"}));
    EXPECT_TRUE(shifted.Rows[3].Zero);
    EXPECT_EQ(shifted.Rows[3].Y, 131);
}

TEST_F(anlZoomScaleTest, TimeLabelsByDensity) {
    struct Case {
        float rate;
        std::int32_t pixelsPerSample;
        QStringList texts;
    } cases[] = {
        {1000, 1, {"0.0", "0.1", "0.2", "0.3", "0.4"}},
        {5, 1, {"0:00:00", "0:00:20", "0:00:40", "0:01:00", "0:01:20"}},
        {5, 5, {"0", "4", "8", "12", "16"}},
        {10000, 1, {"0.0", "0.01", "0.02", "0.03", "0.04"}},
    };
    for (const Case& c : cases) {
        const ZoomTimeAxis axis = ZoomTimeLabels(0, c.pixelsPerSample, c.rate, 300);
        QStringList texts;
        for (const ZoomTimeLabel& label : axis.Labels) texts << label.Text;
        EXPECT_EQ(texts, c.texts) << c.rate << " Hz 1:" << c.pixelsPerSample;
        EXPECT_EQ(axis.Labels[1].X, 100);
        EXPECT_EQ(axis.TickPoints, 400 / 20 * 3);
    }
    // A clock time of day: a whole day drops out.
    EXPECT_EQ(ZoomTimeText(86400 + 3723.4, 1), QStringLiteral("1:02:03"));
}

TEST_F(anlZoomScaleTest, ScrollingMovesTicksAndLabels) {
    // At 1:100 one sample is one label step: the labels move by 100 pixels.
    const ZoomTimeAxis first = ZoomTimeLabels(10, 100, 1000, 300);
    const ZoomTimeAxis next = ZoomTimeLabels(11, 100, 1000, 300);
    EXPECT_EQ(first.Offset, 0);
    EXPECT_EQ(first.Labels[0].Text, QStringLiteral("0.01"));
    EXPECT_EQ(next.Labels[0].Text, QStringLiteral("0.011"));
    // Part of the way: the first label starts left of the graph at its long tick.
    const ZoomTimeAxis partway = ZoomTimeLabels(37, 1, 1000, 300);
    EXPECT_EQ(partway.Offset, 37);
    EXPECT_EQ(partway.Labels[0].X, -37);
    EXPECT_EQ(partway.Labels[0].Text, QStringLiteral("0.0"));
    // A block far beyond 32 bits of pixels at 1:100.
    const ZoomTimeAxis far = ZoomTimeLabels(30000000, 100, 1000, 300);
    EXPECT_EQ(far.Labels[0].Text, QStringLiteral("30000.0"));
    // No rate: no labels, only ticks.
    EXPECT_TRUE(ZoomTimeLabels(0, 1, 0, 300).Labels.empty());
}
