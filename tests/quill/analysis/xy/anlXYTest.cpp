// The X-Y view driven as a user would: its first state on a document, channel
// choices with the option buttons, the scale toolbars and the scale popup,
// dragging the zero lines, the copy keys, Escape, a resize, and pictures of
// the window for review.
#include "Screenshots.h"
#include "XYDocument.h"
#include "anlXY.h"
#include "anlXYGraphBox.h"
#include "anlXYLoad.h"
#include "anlXYScale.h"

#include "Formats.h"
#include "ProgramSettings.h"
#include "cRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using calctest::AddBlock;
using xytest::SetScale;

namespace {

// Channel 0 a sine, channel 1 the cosine, channel 3 the sine's codes on an
// inverted scale; channel 2 is not recorded.
std::int16_t Wave(std::int16_t channel, std::int32_t s) {
    const double phase = 2 * M_PI * s / 500.0;
    return static_cast<std::int16_t>(std::lrint(4000 * (channel == 1 ? std::cos(phase) : std::sin(phase))));
}

class anlXYTest : public ::testing::Test {
protected:
    void SetUp() override {
        xytest::ResetDocument();
        AppTitle = QStringLiteral("Quillmeter");
        InitFormats(AppTitle);
        InitRegistry();
        InitArrowPictures();
        ProgramRegistry().DeleteKey(HKEY_CURRENT_USER, RegKey + QStringLiteral("\\XY"));
        AddBlock({0, 1}, 300, Wave);
        const std::int16_t b = AddBlock({0, 1, 3}, 2000, Wave);
        SetScale(b, 3, -1000);
        Document.Header.CurBlock = 1;
        Document.Header.CurGraph = 0;
        Document.Graphs[0].Channel = 0;
        Document.Channels[1].Title = QStringLiteral("Pressure");
        Document.Channels[1].Color = 1;
    }
    void TearDown() override { calctest::ClearDocument(); }

    static QToolButton* ToolButton(anlXY& w, int axis, int button) {
        QToolBar* bar = w.tbScale[axis];
        return qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions()[button - 1]));
    }
    static void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    // A left-button drag on the graph box through the given points.
    static void DragOnGraph(anlXY& w, const std::vector<QPoint>& path) {
        Mouse(w.pbGraph, QEvent::MouseButtonPress, path.front(), Qt::LeftButton, Qt::LeftButton);
        for (std::size_t i = 1; i < path.size(); ++i)
            Mouse(w.pbGraph, QEvent::MouseMove, path[i], Qt::NoButton, Qt::LeftButton);
        Mouse(w.pbGraph, QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton);
    }
    static QString FirstLine(const anlXY& w) { return w.StatText().section(QStringLiteral("\r\n"), 0, 0); }
};

}  // namespace

TEST_F(anlXYTest, OpensOnTheCurrentGraphsChannel) {
    anlXY w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("XY View - Block 2"));
    EXPECT_EQ(w.Data.View.PointCount, 2000);
    EXPECT_TRUE(w.optX[0]->isChecked());
    EXPECT_TRUE(w.optY[0]->isChecked());
    EXPECT_EQ(w.Data.ChannelX.Channel, 0);
    EXPECT_EQ(w.Data.ChannelY.Channel, 0);
    for (int ch : {0, 1, 3}) {
        EXPECT_TRUE(w.optX[ch]->isEnabled()) << ch;
        EXPECT_TRUE(w.optY[ch]->font().bold()) << ch;
    }
    for (int ch : {2, 4, 15}) {
        EXPECT_FALSE(w.optX[ch]->isEnabled()) << ch;
        EXPECT_FALSE(w.optY[ch]->isEnabled()) << ch;
    }
    EXPECT_EQ(w.optX[1]->palette().color(QPalette::WindowText), ColorFromRGB(ChannelColors[1]));
    EXPECT_EQ(w.optY[1]->toolTip(), QStringLiteral("Pressure"));
    EXPECT_EQ(w.optX[5]->toolTip(), QStringLiteral("Channel 6"));
    EXPECT_EQ(w.optX[15]->text(), QStringLiteral("16"));

    // Statistics of a channel against itself, shown in two tab-aligned columns.
    EXPECT_EQ(FirstLine(w), QStringLiteral("Correlation:\t1"));
    EXPECT_EQ(w.txtStat->toPlainText().split(QLatin1Char('\n')).size(), 7);
    EXPECT_GT(w.txtStat->tabStopDistance(), 50);

    // 5 V per division on both axes and a drawn curve the size of the box.
    EXPECT_EQ(w.Data.View.AxisX.DivStep, 7);
    EXPECT_EQ(w.Data.View.AxisY.DivStep, 7);
    EXPECT_EQ(w.Plot().Picture().size(), w.pbGraph->size());
    EXPECT_EQ(w.Plot().CurveRenders(), 1u);
    EXPECT_EQ(w.mnuCopy[0]->text(), QStringLiteral("&Copy XY Image"));
    EXPECT_EQ(w.mnuCopy[1]->text(), QStringLiteral("&Copy Statistics "));
    EXPECT_EQ(w.mnuDiv[13]->text(), QStringLiteral("50.0 mV"));

    // The placement key is set up at the first opening.
    QString marker;
    ASSERT_TRUE(ProgramRegistry().GetStringValue(HKEY_CURRENT_USER, RegKey + QStringLiteral("\\XY"), QString(), marker));
    EXPECT_EQ(marker, QStringLiteral("XY Window"));
}

TEST_F(anlXYTest, SelectionAndChannelsWithoutData) {
    Selection = SelectionRec{1, 0, 250, 50};
    Document.Graphs[0].Channel = 3;  // not in block 1
    anlXY w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("XY View - Selection in Block 1"));
    EXPECT_EQ(w.Data.View.PointCount, 201);
    EXPECT_FALSE(w.optX[3]->isEnabled());
    // Nothing chosen: no curve, no statistics, until both axes have a channel.
    EXPECT_EQ(w.Data.ChannelX.Channel, -1);
    EXPECT_FALSE(w.optX[0]->isChecked());
    EXPECT_EQ(w.StatText(), QString());
    EXPECT_EQ(w.Plot().CurveRenders(), 0u);
    w.show();
    QTest::mouseClick(w.optX[1], Qt::LeftButton);
    EXPECT_EQ(w.StatText(), QString());
    QTest::mouseClick(w.optY[0], Qt::LeftButton);
    EXPECT_TRUE(FirstLine(w).startsWith(QStringLiteral("Correlation:\t")));
    EXPECT_TRUE(w.StatText().contains(QStringLiteral("\tX - Channel 2\tY - Channel 1")));
    EXPECT_EQ(w.Plot().CurveRenders(), 1u);
}

TEST_F(anlXYTest, ChannelChoicesRecomputeTheStatistics) {
    anlXY w;
    w.show();
    QTest::mouseClick(w.optY[3], Qt::LeftButton);  // the inverted copy
    EXPECT_EQ(w.Data.ChannelY.Channel, 3);
    EXPECT_TRUE(w.optY[3]->isChecked());
    EXPECT_TRUE(w.optX[0]->isChecked());
    EXPECT_EQ(FirstLine(w), QStringLiteral("Correlation:\t-1"));
    EXPECT_TRUE(w.StatText().contains(QStringLiteral("\tX - Channel 1\tY - Channel 4")));

    QTest::mouseClick(w.optY[1], Qt::LeftButton);  // sine against cosine: a circle
    const double r = FirstLine(w).section(QLatin1Char('\t'), 1).toDouble();
    EXPECT_NEAR(r, 0, 1e-3);
    QTest::mouseClick(w.optX[1], Qt::LeftButton);
    EXPECT_EQ(FirstLine(w), QStringLiteral("Correlation:\t1"));
    // A disabled channel cannot be chosen.
    QTest::mouseClick(w.optX[2], Qt::LeftButton);
    EXPECT_EQ(w.Data.ChannelX.Channel, 1);
}

TEST_F(anlXYTest, LoadingAChannelShowsProgressAndCancelLeavesTheAxisUnset) {
    // Three pages a channel, so that a cancel comes before the last one.
    const std::int16_t b = AddBlock({0, 1}, 3 * PageSamples, Wave);
    Document.Header.CurBlock = b;
    SetXYLoadProgressDelay(0);
    int shown = 0;
    bool press = false;
    // Called before the load starts: a Cancel pressed here is one the load sees.
    SetXYLoadProgressHook([&](QProgressDialog& progress) {
        ++shown;
        EXPECT_EQ(progress.minimumDuration(), 0);
        if (press) progress.cancel();
    });
    {
        anlXY w;
        w.show();
        EXPECT_EQ(shown, 2);  // both axes at opening
        ASSERT_EQ(w.Data.ChannelX.Channel, 0);
        const std::uint64_t renders = w.Plot().CurveRenders();

        press = true;
        QTest::mouseClick(w.optY[1], Qt::LeftButton);
        EXPECT_EQ(shown, 3);
        EXPECT_EQ(w.Data.ChannelY.Channel, -1);
        EXPECT_FALSE(w.Data.Drawable());
        for (QRadioButton* button : w.optY) EXPECT_FALSE(button->isChecked());
        EXPECT_TRUE(w.optX[0]->isChecked());
        EXPECT_EQ(w.Data.XYPoints[PageSamples / 2].y, 0);
        EXPECT_EQ(w.Data.XYPoints[PageSamples / 2].x, Wave(0, PageSamples / 2 + 1));
        // No curve and no statistics without the Y channel.
        EXPECT_EQ(w.Plot().CurveRenders(), renders);
        EXPECT_TRUE(w.StatText().isEmpty());

        // Choosing again loads it in full.
        press = false;
        QTest::mouseClick(w.optY[1], Qt::LeftButton);
        EXPECT_EQ(shown, 4);
        EXPECT_EQ(w.Data.ChannelY.Channel, 1);
        EXPECT_TRUE(w.optY[1]->isChecked());
        EXPECT_EQ(w.Data.XYPoints[3 * PageSamples - 1].y, Wave(1, 3 * PageSamples));
        EXPECT_NEAR(FirstLine(w).section(QLatin1Char('\t'), 1).toDouble(), 0, 1e-2);
        EXPECT_EQ(w.Plot().CurveRenders(), renders + 1);
    }
    SetXYLoadProgressHook({});
    SetXYLoadProgressDelay(500);
}

TEST_F(anlXYTest, ScaleToolbarsActOnTheirOwnAxis) {
    anlXY w;
    w.show();
    QTest::mouseClick(ToolButton(w, 0, 2), Qt::LeftButton);  // X Zoom+
    EXPECT_EQ(w.Data.View.AxisX.DivStep, 8);
    EXPECT_FLOAT_EQ(w.Data.View.AxisX.VoltsPerDivision, 2);
    EXPECT_EQ(w.Data.View.AxisY.DivStep, 7);
    for (int i = 0; i < 3; ++i) QTest::mouseClick(ToolButton(w, 1, 3), Qt::LeftButton);  // Y Zoom- three times
    EXPECT_EQ(w.Data.View.AxisY.DivStep, 4);
    EXPECT_EQ(w.Data.View.AxisX.DivStep, 8);
    EXPECT_EQ(w.Plot().CurveRenders(), 5u);

    w.Data.View.AxisX.BaselineShift = 25;
    w.Data.View.AxisY.BaselineShift = -12;
    QTest::mouseClick(ToolButton(w, 1, 1), Qt::LeftButton);  // Y baseline back to the centre
    EXPECT_EQ(w.Data.View.AxisY.BaselineShift, 0);
    EXPECT_EQ(w.Data.View.AxisX.BaselineShift, 25);
    QTest::mouseClick(ToolButton(w, 0, 1), Qt::LeftButton);
    EXPECT_EQ(w.Data.View.AxisX.BaselineShift, 0);
}

TEST_F(anlXYTest, ScalePopupActsOnTheAxisOfItsArrow) {
    anlXY w;
    w.show();
    QTest::mousePress(w.imgScale[1], Qt::LeftButton);
    EXPECT_TRUE(w.mnuAxis->isVisible());
    EXPECT_EQ(w.ScaleAxis, 1);
    EXPECT_EQ(w.mnuScale->title(), QStringLiteral("Scale Y"));
    for (int i = 0; i < 19; ++i) EXPECT_EQ(w.mnuDiv[i]->isChecked(), i == 7) << i;
    EXPECT_EQ(w.imgScale[1]->pixmap().toImage(), ArrowPictures[ArrowDownPushed].toImage());
    w.mnuDiv[10]->trigger();  // 0.5 V
    w.mnuAxis->hide();
    // The press is over: later cases must not see a button held.
    QTest::mouseRelease(w.imgScale[1], Qt::LeftButton);
    EXPECT_EQ(w.imgScale[1]->pixmap().toImage(), ArrowPictures[ArrowDown].toImage());
    EXPECT_EQ(w.Data.View.AxisY.DivStep, 10);
    EXPECT_FLOAT_EQ(w.Data.View.AxisY.VoltsPerDivision, 0.5f);
    EXPECT_EQ(w.Data.View.AxisX.DivStep, 7);

    // From the X arrow (right button too): the check follows X, Zoom+ and
    // Set Baseline act on X only.
    w.Data.View.AxisX.BaselineShift = 9;
    w.Data.View.AxisY.BaselineShift = 9;
    QTest::mousePress(w.imgScale[0], Qt::RightButton);
    EXPECT_EQ(w.mnuScale->title(), QStringLiteral("Scale X"));
    EXPECT_TRUE(w.mnuDiv[7]->isChecked());
    EXPECT_FALSE(w.mnuDiv[10]->isChecked());
    w.mnuZoom[0]->trigger();
    w.mnuZero->trigger();
    w.mnuAxis->hide();
    QTest::mouseRelease(w.imgScale[0], Qt::RightButton);
    EXPECT_EQ(w.Data.View.AxisX.DivStep, 8);
    EXPECT_EQ(w.Data.View.AxisX.BaselineShift, 0);
    EXPECT_EQ(w.Data.View.AxisY.BaselineShift, 9);
    EXPECT_EQ(w.Data.View.AxisY.DivStep, 10);
    // Zoom- at 1 kV stays there.
    w.mnuDiv[0]->trigger();
    w.mnuZoom[1]->trigger();
    EXPECT_EQ(w.Data.View.AxisX.DivStep, 0);
}

TEST_F(anlXYTest, DraggingMovesTheZeroLinesAndDrawsTheCurveOnRelease) {
    anlXY w;
    w.show();
    const XYView& view = w.Data.View;
    const std::uint64_t renders = w.Plot().CurveRenders();
    const int inPlot = view.LeftMargin + 60;

    // Inside the plot: both zero lines follow the pointer; the curve is only moved meanwhile.
    Mouse(w.pbGraph, QEvent::MouseButtonPress, {inPlot, 50}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(w.DragMode, DragBoth);
    Mouse(w.pbGraph, QEvent::MouseMove, {inPlot + 10, 45}, Qt::NoButton, Qt::LeftButton);
    Mouse(w.pbGraph, QEvent::MouseMove, {inPlot + 30, 60}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(view.AxisX.BaselineShift, -30);
    EXPECT_EQ(view.AxisY.BaselineShift, 10);
    EXPECT_EQ(w.Plot().CurveRenders(), renders);
    // The moved zero line is in the picture: the "0" tick of Y sits on it.
    const std::vector<ScaleTick> ticks = YScaleTicks(view);
    EXPECT_TRUE(std::any_of(ticks.begin(), ticks.end(), [&](const ScaleTick& t) {
        return t.Label == QStringLiteral("0") && t.Position == view.PlotCentreY + 10;
    }));
    Mouse(w.pbGraph, QEvent::MouseButtonRelease, {inPlot + 30, 60}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.DragMode, DragNone);
    EXPECT_EQ(w.Plot().CurveRenders(), renders + 1);

    // The Y strip moves only the horizontal zero line, the X strip only the vertical one.
    DragOnGraph(w, {{5, 40}, {25, 20}});
    EXPECT_EQ(view.AxisX.BaselineShift, -30);
    EXPECT_EQ(view.AxisY.BaselineShift, -10);
    DragOnGraph(w, {{inPlot, view.PlotHeight + 3}, {inPlot - 15, view.PlotHeight + 10}});
    EXPECT_EQ(view.AxisX.BaselineShift, -15);
    EXPECT_EQ(view.AxisY.BaselineShift, -10);
    // The corner and the right button start no drag.
    DragOnGraph(w, {{5, view.PlotHeight + 5}, {60, 30}});
    Mouse(w.pbGraph, QEvent::MouseButtonPress, {inPlot, 50}, Qt::RightButton, Qt::RightButton);
    Mouse(w.pbGraph, QEvent::MouseMove, {inPlot + 20, 70}, Qt::NoButton, Qt::RightButton);
    Mouse(w.pbGraph, QEvent::MouseButtonRelease, {inPlot + 20, 70}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(view.AxisX.BaselineShift, -15);
    EXPECT_EQ(view.AxisY.BaselineShift, -10);
}

TEST_F(anlXYTest, CopyKeysAndEscape) {
    anlXY w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::clipboard()->clear();
    QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), w.StatText());
    EXPECT_TRUE(w.StatText().contains(QStringLiteral("\r\nMean:\t")));
    // Ctrl+C is the picture even while the statistics box has the focus.
    w.txtStat->setFocus();
    QTest::keyClick(w.txtStat, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->image().size(), w.pbGraph->size());
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              w.Plot().Picture().convertToFormat(QImage::Format_RGB32));

    w.resize(520, 430);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    qint32 width = 0;
    ProgramRegistry().GetDWORDValue(HKEY_CURRENT_USER, RegKey + QStringLiteral("\\XY"), QStringLiteral("Width"), width);
    EXPECT_EQ(width, qRound(520 * 1440.0 / w.logicalDpiX()));
}

TEST_F(anlXYTest, ResizeKeepsTheStripsInTheirPlaces) {
    anlXY w;
    w.show();
    const QRect optY0 = w.optY[0]->geometry();
    for (QSize size : {QSize(700, 640), QSize(420, 330)}) {
        w.resize(size);
        EXPECT_EQ(w.txtStat->geometry().bottom(), size.height() - 1);
        EXPECT_LT(w.pbX->geometry().bottom(), w.txtStat->y());
        EXPECT_LT(w.pbGraph->geometry().bottom(), w.pbX->y());
        EXPECT_GT(w.pbGraph->y(), w.tbScale[0]->geometry().bottom());
        EXPECT_EQ(w.optY[0]->geometry(), optY0);
        EXPECT_EQ(w.Data.View.BoxWidth, w.pbGraph->width());
        EXPECT_EQ(w.Data.View.BoxHeight, w.pbGraph->height());
        EXPECT_EQ(w.Plot().Picture().size(), w.pbGraph->size());
        // The top strip: Y's tools left of X's, all above the graph box.
        EXPECT_LT(w.tbScale[1]->geometry().right(), w.lblScale[0]->x());
    }
}

TEST_F(anlXYTest, Screenshots) {
    anlXY w;  // at its design size
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    screenshots::Save(&w, QStringLiteral("xy-view-opening"));
    QTest::mouseClick(w.optY[1], Qt::LeftButton);  // sine against cosine
    QTest::mouseClick(ToolButton(w, 0, 2), Qt::LeftButton);
    QTest::mouseClick(ToolButton(w, 1, 2), Qt::LeftButton);
    DragOnGraph(w, {{w.Data.View.LeftMargin + 100, 100}, {w.Data.View.LeftMargin + 140, 80}});
    screenshots::Save(&w, QStringLiteral("xy-view-circle-moved"));
    QTest::mouseClick(w.optY[3], Qt::LeftButton);
    w.mnuDiv[13]->trigger();  // 50 mV on X: millivolt labels, curve beyond the plot
    w.resize(420, 330);
    QApplication::processEvents();
    screenshots::Save(&w, QStringLiteral("xy-view-small-inverted"));
}
