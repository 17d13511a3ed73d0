// The zoom window driven as a user would: its first state on the third
// block, keys that move the view and the scale, the mouse reading out and
// measuring a sine, what it draws, and pictures for review.
#include "CalcDocument.h"
#include "Formats.h"
#include "GDIutils.h"
#include "MenuButton.h"
#include "anlZoom.h"
#include "anlZoomBox.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace calctest;

namespace {

// Channel 0: a sine of 1 V amplitude and 100 samples a period (0.1 s at
// 1000 Hz); channel 2: a ramp; channel 4: zero.
std::int16_t Signal(std::int16_t channel, std::int32_t k) {
    if (channel == 0) return static_cast<std::int16_t>(std::lround(1000 * std::sin(2 * M_PI * (k - 1) / 100.0)));
    if (channel == 2) return static_cast<std::int16_t>(k % 1000 - 500);
    return 0;
}

class anlZoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        InitFormats(QStringLiteral("Quillmeter"));
        InitGDI();
        red = ColorFromRGB(ChannelColors[0]);
        InitDocumentDefaults();
        ClearDocument();
        Document.Channels[0].DivIndex = 10;  // 0.5 V: the sine's crest 80 pixels above the zero line
        Document.Header.CurGraph = 0;
        Document.Graphs[0].Channel = 0;
    }
    void TearDown() override { ClearDocument(); }

    std::unique_ptr<anlZoom> OpenOn(std::int32_t samples) {
        AddBlock({0, 2, 4}, samples, Signal);
        auto w = std::make_unique<anlZoom>();
        w->show();
        return w;
    }
    // A move with buttons held, as the mouse sends it.
    static void Move(QWidget* widget, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    static QColor Pixel(const anlZoomBox* box, int x, int y) { return box->Image.pixelColor(x, y); }
    static int CountColor(const QImage& image, const QColor& color) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == color;
        return n;
    }
    QColor red;  // channel 1's colour
};

}  // namespace

TEST_F(anlZoomTest, FirstOpeningOnTheThirdBlock) {
    AddBlock({0, 2}, 500, Signal);
    AddBlock({0, 2}, 500, Signal);
    AddBlock({2, 4}, 500, Signal);  // the current graph's channel 1 has no samples here
    Document.Header.CurBlock = 2;
    Document.Channels[2].DivIndex = 9;
    anlZoom w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zoom View - Block 3"));
    EXPECT_EQ(w.State.ViewChannel, 2);
    EXPECT_TRUE(w.optCh[2]->isChecked());
    EXPECT_EQ(w.optCh[5]->text(), QStringLiteral("6"));
    for (int i = 0; i < 16; ++i) {
        const bool data = i == 2 || i == 4;
        EXPECT_EQ(w.optCh[i]->isEnabled(), data) << i;
        EXPECT_EQ(w.optCh[i]->font().bold(), data) << i;
    }
    EXPECT_EQ(w.optCh[2]->palette().color(QPalette::WindowText), ColorFromRGB(ChannelColors[Document.Channels[2].Color]));
    EXPECT_TRUE(w.mnuDiv[9]->isChecked());
    EXPECT_EQ(w.mnuDiv[9]->text(), QStringLiteral("1 V"));
    EXPECT_TRUE(w.mnuTScale[0]->isChecked());
    EXPECT_EQ(w.btnTZoom->Caption(), QStringLiteral("1:1"));
    EXPECT_EQ(w.lblTime->text(), QStringLiteral("Time:"));
    EXPECT_EQ(w.lblVoltage->text(), QStringLiteral("Voltage:"));
    EXPECT_EQ(w.mnuZoom[0]->text(), QStringLiteral("Zoom In\tCtrl+[+]"));
    // The layout gave the graph its size and drew the scales.
    EXPECT_EQ(w.State.PlotWidth, w.pbGraph->width());
    EXPECT_EQ(w.State.PlotCentre, ZoomRound(w.pbGraph->height() / 2.0));
    EXPECT_FALSE(w.pbScale->Image.isNull());
    EXPECT_EQ(w.pbTime->Image.size(), w.pbTime->size());

    // Choosing channel 5 keeps the scales and shows its range.
    QTest::mouseClick(w.optCh[4], Qt::LeftButton);
    EXPECT_EQ(w.State.ViewChannel, 4);
    EXPECT_EQ(w.State.DivStep, 9);
    EXPECT_TRUE(w.State.Channels[4].Loaded);

    // The window's size never falls below 300 x 290.
    w.resize(200, 200);
    EXPECT_GE(w.width(), 300);
    EXPECT_GE(w.height(), 290);
}

TEST_F(anlZoomTest, KeysMoveTheViewAndTheScale) {
    auto w = OpenOn(5000);
    ZoomState& s = w->State;
    ASSERT_TRUE(w->scTime->isEnabled());
    QTest::keyClick(w.get(), Qt::Key_Left);
    EXPECT_EQ(s.ViewStart, 0);  // already at the start
    QTest::keyClick(w.get(), Qt::Key_Right);
    EXPECT_EQ(s.ViewStart, 1);
    QTest::keyClick(w.get(), Qt::Key_End);
    EXPECT_EQ(s.ViewStart, ZoomRound(5000 - s.Visible()));
    EXPECT_EQ(w->scTime->value(), w->scTime->maximum());
    QTest::keyClick(w.get(), Qt::Key_Right);  // at the end
    EXPECT_EQ(s.ViewStart, ZoomRound(5000 - s.Visible()));
    QTest::keyClick(w.get(), Qt::Key_Home);
    EXPECT_EQ(s.ViewStart, 0);

    QTest::keyClick(w.get(), Qt::Key_PageUp);  // the zero line one division down
    EXPECT_EQ(s.BaselineShift, 40);
    QTest::keyClick(w.get(), Qt::Key_Up);
    EXPECT_EQ(s.BaselineShift, 39);
    QTest::keyClick(w.get(), Qt::Key_Down);
    QTest::keyClick(w.get(), Qt::Key_PageDown);
    EXPECT_EQ(s.BaselineShift, 0);
    QTest::keyClick(w.get(), Qt::Key_PageUp);
    w->mnuZero->trigger();  // Set Baseline
    EXPECT_EQ(s.BaselineShift, 0);

    QTest::keyClick(w.get(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(s.DivStep, 11);
    EXPECT_TRUE(w->mnuDiv[11]->isChecked());
    EXPECT_FALSE(w->mnuDiv[10]->isChecked());
    QTest::keyClick(w.get(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(s.DivStep, 10);
    w->mnuDiv[18]->trigger();
    QTest::keyClick(w.get(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(s.DivStep, 18);  // 1 mV stays

    QTest::keyClick(w.get(), Qt::Key_Minus, Qt::AltModifier);
    EXPECT_EQ(s.TimeStep, 0);  // 1:1 is the coarsest
    QTest::keyClick(w.get(), Qt::Key_Right);
    QTest::keyClick(w.get(), Qt::Key_Plus, Qt::AltModifier);
    EXPECT_EQ(s.TimeStep, 1);
    EXPECT_EQ(s.PixelsPerSample, 2);
    EXPECT_EQ(s.ViewStart, 1);  // the left edge keeps its sample
    EXPECT_EQ(w->btnTZoom->Caption(), QStringLiteral("1:2"));
    EXPECT_TRUE(w->mnuTScale[1]->isChecked());
    w->mnuTScale[6]->trigger();
    EXPECT_EQ(w->btnTZoom->Caption(), QStringLiteral("1:100"));
    QTest::keyClick(w.get(), Qt::Key_Plus, Qt::AltModifier);
    EXPECT_EQ(s.TimeStep, 6);

    // Escape is not one of the window's keys.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(anlZoomTest, StripsDragTheViewAndTheBaseline) {
    auto w = OpenOn(5000);
    ZoomState& s = w->State;
    w->mnuTScale[2]->trigger();  // 5 pixels a sample
    QTest::mousePress(w->pbTime, Qt::LeftButton, {}, QPoint(200, 5));
    Move(w->pbTime, {198, 5}, Qt::LeftButton);
    EXPECT_EQ(s.ViewStart, 0);
    Move(w->pbTime, {150, 5}, Qt::LeftButton);
    EXPECT_EQ(s.ViewStart, 10);
    EXPECT_EQ(w->scTime->value(), ZoomRound(10.0 * w->scTime->maximum() / (5000 - s.Visible())));
    QTest::mouseRelease(w->pbTime, Qt::LeftButton, {}, QPoint(150, 5));

    QTest::mousePress(w->pbScale, Qt::LeftButton, {}, QPoint(5, 50));
    Move(w->pbScale, {5, 62}, Qt::LeftButton);
    EXPECT_EQ(s.BaselineShift, 12);
    Move(w->pbScale, {5, 40}, Qt::LeftButton);
    EXPECT_EQ(s.BaselineShift, -10);
    QTest::mouseRelease(w->pbScale, Qt::LeftButton, {}, QPoint(5, 40));
}

TEST_F(anlZoomTest, MouseMeasuresPeriodAndAmplitudeOfASine) {
    auto w = OpenOn(1000);
    ZoomState& s = w->State;
    w->mnuTScale[1]->trigger();  // 2 pixels a sample
    ASSERT_GT(s.PlotWidth, 250);
    const int zero = s.PlotCentre;

    // Hovering: the marker rides on the nearest sample.
    Move(w->pbGraph, {50, 30});  // sample 26, the first crest
    EXPECT_EQ(w->MarkerSample, 26);
    EXPECT_EQ(w->MarkerX, 50);
    EXPECT_EQ(w->MarkerY, zero - 80);
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("Time: 25 ms"));
    EXPECT_EQ(w->lblVoltage->text(), QStringLiteral("Voltage: 1.0 V"));
    EXPECT_TRUE(w->pbGraph->HasMarks());
    // The marker inverts the picture under it, only on the screen.
    EXPECT_NE(w->pbGraph->Shown().pixelColor(50, zero - 80), w->pbGraph->Image.pixelColor(50, zero - 80));

    // Crest to trough: half a period and twice the amplitude.
    QTest::mousePress(w->pbGraph, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(w->MarkerSample, 0);
    EXPECT_EQ(w->AnchorSample, 26);
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("Time: 0 s"));
    EXPECT_EQ(w->lblVoltage->text(), QStringLiteral("Voltage: 0 V"));
    Move(w->pbGraph, {150, 30}, Qt::LeftButton);
    EXPECT_EQ(w->EndSample, 76);
    EXPECT_EQ(w->EndY, zero + 80);
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("Time: \u0394 50 ms"));
    EXPECT_EQ(w->lblVoltage->text(), QStringLiteral("Voltage: \u0394 -2.0 V"));
    // Crest to crest: the period.
    Move(w->pbGraph, {250, 30}, Qt::LeftButton);
    EXPECT_EQ(w->EndSample, 126);
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("Time: \u0394 100 ms"));
    EXPECT_EQ(w->lblVoltage->text(), QStringLiteral("Voltage: \u0394 0 V"));
    // Back before the anchor: the time difference stays positive.
    Move(w->pbGraph, {0, 30}, Qt::LeftButton);
    EXPECT_EQ(w->EndSample, 1);
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("Time: \u0394 25 ms"));
    EXPECT_EQ(w->lblVoltage->text(), QStringLiteral("Voltage: \u0394 -1.0 V"));
    // Left of the block's first sample nothing changes.
    Move(w->pbGraph, {-30, 30}, Qt::LeftButton);
    EXPECT_EQ(w->EndSample, 1);
    // Released outside: the line goes, the differences stay.
    QTest::mouseRelease(w->pbGraph, Qt::LeftButton, {}, QPoint(-30, 30));
    EXPECT_EQ(w->AnchorSample, 0);
    EXPECT_FALSE(w->pbGraph->HasMarks());
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("Time: \u0394 25 ms"));

    // Released inside: the hover readout comes back.
    QTest::mousePress(w->pbGraph, Qt::LeftButton, {}, QPoint(50, 30));
    Move(w->pbGraph, {150, 30}, Qt::LeftButton);
    QTest::mouseRelease(w->pbGraph, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(w->MarkerSample, 51);
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("Time: 50 ms"));
    // A right-button press measures nothing.
    QTest::mousePress(w->pbGraph, Qt::RightButton, {}, QPoint(100, 30));
    EXPECT_EQ(w->AnchorSample, 0);
    EXPECT_EQ(w->MarkerSample, 51);
    QTest::mouseRelease(w->pbGraph, Qt::RightButton, {}, QPoint(100, 30));

    // Leaving the graph takes the marker away.
    Move(w->pbGraph, {100, s.PlotHeight + 3});
    EXPECT_EQ(w->MarkerSample, 0);
    EXPECT_FALSE(w->pbGraph->HasMarks());
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("Time:"));
    EXPECT_EQ(w->lblVoltage->text(), QStringLiteral("Voltage:"));
}

TEST_F(anlZoomTest, MarkerStaysOnTheLastSample) {
    auto w = OpenOn(150);
    ASSERT_GT(w->State.PlotWidth, 200);
    Move(w->pbGraph, {200, 20});
    EXPECT_EQ(w->MarkerSample, 150);
    EXPECT_EQ(w->MarkerX, 149);
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("Time: 149 ms"));
    // A redraw takes the marks with the old picture.
    QTest::keyClick(w.get(), Qt::Key_Up);
    EXPECT_EQ(w->MarkerSample, 0);
    EXPECT_FALSE(w->pbGraph->HasMarks());
}

TEST_F(anlZoomTest, CurveIsALineAtCoarseScalesAndBoxesFromOneToFive) {
    auto w = OpenOn(1000);
    ZoomState& s = w->State;
    const int zero = s.PlotCentre;
    // 1:1: a polyline through the samples, no boxes.
    EXPECT_EQ(Pixel(w->pbGraph, 0, zero), red);        // sample 1 is 0 V
    EXPECT_EQ(Pixel(w->pbGraph, 25, zero - 80), red); // sample 26 is 1 V
    EXPECT_EQ(CountColor(w->pbGraph->Image, Qt::black), 0);
    // The grid's light dots lie behind it.
    EXPECT_GT(CountColor(w->pbGraph->Image, QColor(192, 192, 192)), 100);
    // 1:5: boxes with black edges on the samples.
    w->mnuTScale[2]->trigger();
    EXPECT_EQ(Pixel(w->pbGraph, 125, zero - 80), red);
    EXPECT_EQ(Pixel(w->pbGraph, 123, zero - 82), QColor(Qt::black));
    EXPECT_EQ(Pixel(w->pbGraph, 127, zero - 78), QColor(Qt::black));
    EXPECT_GT(CountColor(w->pbGraph->Image, Qt::black), 25 * 16);

    // A channel measured with scale 0 draws nothing and reads "-".
    Document.Caches[0].Channels[2].Scale = 0;
    QTest::mouseClick(w->optCh[2], Qt::LeftButton);
    EXPECT_EQ(s.ViewChannel, 2);
    EXPECT_EQ(CountColor(w->pbGraph->Image, ColorFromRGB(ChannelColors[Document.Channels[2].Color])), 0);
    Move(w->pbGraph, {40, 40});
    EXPECT_EQ(w->lblVoltage->text(), QStringLiteral("Voltage: -"));
}

// Pictures for review (not compared): the sine at 1:5 with the marker, and
// a measurement across half a period.
TEST_F(anlZoomTest, Pictures) {
    auto w = OpenOn(20000);
    w->resize(640, 400);
    w->mnuTScale[2]->trigger();
    QTest::keyClick(w.get(), Qt::Key_Plus, Qt::ControlModifier);  // 0.1 V: the scale bar is needed
    const QString folder = QStringLiteral(QUILL_BUILD_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    Move(w->pbGraph, {15, 40});
    EXPECT_EQ(w->MarkerSample, 4);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/anlZoom.png")));
    QTest::mousePress(w->pbGraph, Qt::LeftButton, {}, QPoint(15, 40));
    Move(w->pbGraph, {265, 40}, Qt::LeftButton);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/anlZoom-measure.png")));
    QTest::mouseRelease(w->pbGraph, Qt::LeftButton, {}, QPoint(265, 40));
    w->mnuTScale[0]->trigger();
    w->mnuDiv[9]->trigger();
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/anlZoom-1to1.png")));
}
