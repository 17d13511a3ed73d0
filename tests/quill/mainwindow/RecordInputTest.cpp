// The main window's keys and mouse as a user drives them: the key table, the
// graph markers and the channel menu, the arrow popups and the time-scale
// button, the splitter, a selection dragged on the time strip, the wheel,
// Start/Stop from the keyboard and the window's smallest size.
#include "DocumentWindow.h"

#include "ChartView.h"
#include "EventWait.h"
#include "MenuButton.h"
#include "PictureBox.h"
#include "Screenshots.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTest>
#include <QTimer>

namespace {

class RecordInputTest : public DocumentWindow {
protected:
    // Closes the next popup menu once it shows and notes its name; the
    // watch ends with the window.
    void ClosePopup() {
        QTimer::singleShot(50, window.get(), [this] { CloseNow(); });
    }
    void CloseNow() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popups << popup->objectName();
            popup->close();
        } else if (++tries < 100) {
            QTimer::singleShot(20, window.get(), [this] { CloseNow(); });
        }
    }
    QStringList popups;
    int tries = 0;
};

}  // namespace

TEST_F(RecordInputTest, KeyTable) {
    RecordBlock(200, 1);
    const auto division = [] { return Document.Channels[Document.Graphs[Document.Header.CurGraph].Channel].DivIndex; };
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        int divisionStep;  // of the current graph
        int graphStep;     // of the current graph number
        int zeroStep;      // of the current graph's baseline
    };
    const Case cases[] = {
        {"Ctrl+keypad plus", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 1, 0, 0},
        {"Ctrl+=", Qt::Key_Equal, Qt::ControlModifier, 1, 0, 0},
        {"Ctrl+-", Qt::Key_Minus, Qt::ControlModifier, -1, 0, 0},
        {"Ctrl+keypad minus", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, -1, 0, 0},
        {"Ctrl+Shift+= (all graphs)", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 1, 0, 0},
        {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier, 0, 1, 0},
        {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier, 0, -1, 0},
        {"Ctrl+Alt+Up does nothing", Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier, 0, 0, 0},
        {"Alt+= does nothing", Qt::Key_Equal, Qt::AltModifier, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document.Header.CurGraph = 0;
        for (ChannelRec& channel : Document.Channels) channel.DivIndex = 9;
        const int graph = Document.Header.CurGraph;
        const std::int32_t zero = Document.Graphs[0].Zero;
        QTest::keyClick(window.get(), static_cast<Qt::Key>(c.key), c.modifiers);
        EXPECT_EQ(Document.Header.CurGraph, (graph + c.graphStep + 2) % 2);
        EXPECT_EQ(Document.Channels[Document.Graphs[0].Channel].DivIndex, 9 + c.divisionStep);
        EXPECT_EQ(Document.Graphs[0].Zero, zero + c.zeroStep);
    }
    // Ctrl+Shift+- zooms every graph out.
    for (ChannelRec& channel : Document.Channels) channel.DivIndex = 9;
    QTest::keyClick(window.get(), Qt::Key_Underscore, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Document.Channels[Document.Graphs[0].Channel].DivIndex, 8);
    EXPECT_EQ(Document.Channels[Document.Graphs[1].Channel].DivIndex, 8);
    // Ctrl+Down and Ctrl+Page Down move the current graph's baseline.
    Document.Header.CurGraph = 0;
    EXPECT_TRUE(window->FormKeyDown(34, 2));
    EXPECT_FALSE(window->FormKeyDown(34, 6));
    (void)division;
}

TEST_F(RecordInputTest, MarkersChooseTheGraphAndItsChannel) {
    ProgramSettings.GCount = 3;
    OpenWindow();
    RecordBlock(300, 2);
    // Clicking graph 2's marker makes it current and opens the Graph menu.
    ClosePopup();
    QTest::mouseClick(window->imgGraph[2], Qt::LeftButton);
    EXPECT_EQ(Document.Header.CurGraph, 2);
    EXPECT_EQ(popups, QStringList{QStringLiteral("mnuGraph")});
    // Zoom now acts on graph 2.
    const float volts = Document.Graphs[2].VoltsPerDiv;
    window->mnuZoom[0]->trigger();
    EXPECT_FLOAT_EQ(Document.Graphs[2].VoltsPerDiv, volts / 2);
    // Its channel menu gives graph 2 another channel.
    window->mnuCh[4]->trigger();
    EXPECT_EQ(Document.Graphs[2].Channel, 3);
    EXPECT_EQ(window->lblGraph[2]->text(), QStringLiteral("4"));
    // A click on graph 1's number label selects it; Ctrl on its marker
    // scrolls to its baseline.
    QTest::mouseClick(window->lblGraph[1], Qt::LeftButton);
    EXPECT_EQ(Document.Header.CurGraph, 1);
    Document.Graphs[0].Zero = 25;
    QTest::mouseClick(window->imgGraph[0], Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Document.Header.CurGraph, 0);
    EXPECT_EQ(popups.size(), 1);
}

TEST_F(RecordInputTest, ArrowsAndTheTimeScaleButtonDropTheirMenus) {
    // Each press is released once its menu has closed, so that no button
    // stays held for the next test.
    ClosePopup();
    QTest::mousePress(window->imgRate, Qt::LeftButton);
    QTest::mouseRelease(window->imgRate, Qt::LeftButton);
    ClosePopup();
    QTest::mousePress(window->imgAllGraph, Qt::LeftButton);
    QTest::mouseRelease(window->imgAllGraph, Qt::LeftButton);
    ClosePopup();
    QTest::mousePress(window->btnTZoom, Qt::LeftButton);
    QTest::mouseRelease(window->btnTZoom, Qt::LeftButton);
    EXPECT_EQ(popups, (QStringList{QStringLiteral("mnuShowRate"), QStringLiteral("mnuAllGraphs"),
                                   QStringLiteral("mnuTime")}));
    // The button shows the whole caption of the coarsest scale.
    window->mnuTScale[10]->trigger();
    EXPECT_EQ(window->btnTZoom->Caption(), QStringLiteral("2k:1"));
    EXPECT_GE(window->btnTZoom->width(), window->btnTZoom->fontMetrics().horizontalAdvance(QStringLiteral("2k:1")) + 4);
}

TEST_F(RecordInputTest, DraggingASelectionDescribesTheRange) {
    RecordBlock(1000, 3);
    window->mnuGoTo[0]->trigger();
    ASSERT_EQ(window->View.SamplesPerPixel, 1);
    const int x0 = BlockView(Document.Caches[0]).ViewX() - 1;  // sample 1 lies at ViewX
    const QImage clean = window->pbGraph->Image.copy();
    QTest::mousePress(window->pbTime, Qt::LeftButton, {}, QPoint(x0 + 500, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(x0 + 100, 5), window->pbTime->mapToGlobal(QPointF(x0 + 100, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->pbTime, &move);
    EXPECT_EQ(window->pbValues->text(), QStringLiteral("Selection in Block 1\nStart Point: 100\nEnd Point: 500\n"
                                                       "N of Points: 401\nStart Time: ") +
                                            FormatDuration(99, 0) + QStringLiteral("\nEnd Time: ") +
                                            FormatDuration(499, 0) + QStringLiteral("\nDuration: ") +
                                            FormatDuration(400, 0) + QStringLiteral("\n"));
    EXPECT_EQ(window->lblTime->text(), QStringLiteral("Time: \u0394 ") + FormatDuration(400, 0));
    EXPECT_TRUE(Selection.MarksShown);
    // Each graph's change over the range beside its marker, over the scale's picture.
    ASSERT_EQ(window->pbScale->Boxes.size(), 2u);
    EXPECT_TRUE(window->pbScale->Boxes[0].Text.startsWith(QStringLiteral("\u0394 ")));
    QTest::mouseRelease(window->pbTime, Qt::LeftButton, {}, QPoint(x0 + 100, 5));
    EXPECT_TRUE(Selection.Present);
    EXPECT_EQ(Selection.SampleA, 500);
    EXPECT_EQ(Selection.SampleB, 100);
    EXPECT_TRUE(window->mnuSelAdd->isEnabled());
    EXPECT_TRUE(window->pbValues->text().startsWith(QStringLiteral("Block 1\n")));
    // The band is inverted over the graphs, not into their picture, and a
    // redraw keeps it in place.
    EXPECT_EQ(window->pbGraph->Image, clean);
    const QImage banded = window->pbGraph->Shown();
    EXPECT_EQ(banded.pixel(x0 + 300, 5), ~clean.pixel(x0 + 300, 5) | 0xFF000000u);
    EXPECT_EQ(banded.pixel(x0 + 600, 5), clean.pixel(x0 + 600, 5));
    window->Draw(false);
    EXPECT_EQ(window->pbGraph->Shown(), banded);
    // A press and release in place leaves no range, and no band.
    QTest::mouseClick(window->pbTime, Qt::LeftButton, {}, QPoint(x0 + 300, 5));
    EXPECT_FALSE(Selection.Present);
    EXPECT_FALSE(window->mnuSelAdd->isEnabled());
    EXPECT_EQ(window->pbGraph->Shown(), clean);
}

TEST_F(RecordInputTest, SplitterKeepsItsLimitsAndShareAcrossResizes) {
    RecordBlock(100, 4);
    const int height = window->View.GraphHeight;
    ASSERT_GT(height, 200);
    auto drag = [this](int y) {
        QTest::mousePress(window->lblRecord, Qt::LeftButton, {}, QPoint(5, 4));
        EXPECT_TRUE(window->SplitterDrag);
        QMouseEvent move(QEvent::MouseMove, QPointF(5, y), window->lblRecord->mapToGlobal(QPointF(5, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->lblRecord, &move);
        QTest::mouseRelease(window->lblRecord, Qt::LeftButton, {}, QPoint(5, y));
        EXPECT_FALSE(window->SplitterDrag);
    };
    drag(-1000);
    EXPECT_EQ(window->SplitterY, 50);
    drag(5000);
    EXPECT_EQ(window->SplitterY, height - 80);
    drag(100 - window->lblRecord->y() + 2);
    EXPECT_EQ(window->SplitterY, 100);
    EXPECT_FLOAT_EQ(window->Layout.ListShare, 100.0f / height);
    EXPECT_EQ(window->pbValues->height(), 98);
    // A taller window keeps the share.
    window->resize(window->width(), window->height() + 200);
    QApplication::processEvents();
    EXPECT_EQ(window->SplitterY, static_cast<int>(std::nearbyint(100.0 / height * window->View.GraphHeight)));
}

TEST_F(RecordInputTest, WheelScrollsTimeAndStartStopHasItsKey) {
    RecordBlock(5000, 5);
    window->mnuGoTo[3]->trigger();
    const std::int32_t end = Document.Header.ViewRight;
    ASSERT_GT(window->scTime->singleStep(), 1);
    EXPECT_NEAR(window->scTime->singleStep(), window->scTime->pageStep() / 10, 1);
    QWheelEvent wheel(QPointF(50, 50), window->pbGraph->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window->pbGraph, &wheel);
    EXPECT_EQ(Document.Header.ViewRight, end - window->View.GraphWidth / 10);

    // Start/Stop answers Alt+T; no menu takes that letter.
    EXPECT_EQ(window->cmdStart->text(), QStringLiteral("S&tart"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The key clicks the button the way a mnemonic does (animated).
    QTest::keyClick(window.get(), Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(quilltest::WaitUntil([] { return Recording; }, 30000));
    QTest::keyClick(window.get(), Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(quilltest::WaitUntil([] { return !Recording; }, 30000));
}

TEST_F(RecordInputTest, TheWindowKeepsItsSmallestClientSize) {
    window->resize(520, 200);
    QApplication::processEvents();
    EXPECT_GE(window->centralWidget()->height(), 270);
    EXPECT_GE(window->pbGraph->width(), 100);
    // The graph box and the right panel do not overlap.
    EXPECT_LE(window->scScale->x() + window->scScale->width(), window->pbRight->x());
}

TEST_F(RecordInputTest, ScaleBoxDragMovesTheBaselineByWholeDivisionsOnTheGrid) {
    RecordBlock(200, 6);
    window->mnuGAlign[2]->trigger();
    const auto baseline = [] {
        const GraphRec& g = Document.Graphs[Document.Header.CurGraph];
        return g.Position + g.Zero - Document.Header.ViewOffset;
    };
    // A press beside graph 1's band centre (not 10 pixels off) makes it current.
    const int y1 = Document.Graphs[1].Position;
    QTest::mousePress(window->pbScale, Qt::LeftButton, {}, QPoint(20, y1 + 10));
    EXPECT_EQ(Document.Header.CurGraph, 0);
    QTest::mouseRelease(window->pbScale, Qt::LeftButton, {}, QPoint(20, y1 + 10));
    QTest::mousePress(window->pbScale, Qt::LeftButton, {}, QPoint(20, y1 + 9));
    EXPECT_EQ(Document.Header.CurGraph, 1);
    struct Step {
        int dy;         // from the press
        int moved;      // baseline movement so far
        int dragY;      // ScaleDragY - press y
    };
    const int start = baseline();
    // Small moves accumulate; 60 pixels at once is 1.5 divisions, rounded to 2.
    const Step steps[] = {{15, 0, 0}, {21, 40, 40}, {45, 40, 40}, {-10, 0, 0}, {60, 80, 80}};
    for (const Step& s : steps) {
        QMouseEvent move(QEvent::MouseMove, QPointF(20, y1 + 9 + s.dy), window->pbScale->mapToGlobal(QPointF(20, y1 + 9 + s.dy)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->pbScale, &move);
        EXPECT_EQ(baseline() - start, s.moved) << s.dy;
        EXPECT_EQ(window->ScaleDragY - (y1 + 9), s.dragY) << s.dy;
    }
    QTest::mouseRelease(window->pbScale, Qt::LeftButton, {}, QPoint(20, y1));
    EXPECT_FALSE(window->ScaleDragActive);
    // A press right of x 40 keeps the current graph.
    QTest::mousePress(window->pbScale, Qt::LeftButton, {}, QPoint(41, Document.Graphs[0].Position));
    EXPECT_EQ(Document.Header.CurGraph, 1);
    QTest::mouseRelease(window->pbScale, Qt::LeftButton, {}, QPoint(41, Document.Graphs[0].Position));
}

TEST_F(RecordInputTest, StatusbarKeepsAStripAtTheBottom) {
    EXPECT_FALSE(window->mnuStatusBar->isChecked());
    EXPECT_EQ(window->Layout.StatusHeight, 0);
    const int graphHeight = window->pbGraph->height();
    const QRect start = window->cmdStart->geometry();
    window->mnuStatusBar->trigger();
    EXPECT_TRUE(window->mnuStatusBar->isChecked());
    const int strip = window->imgGrip->height() + 4;
    EXPECT_EQ(window->Layout.StatusHeight, strip);
    EXPECT_EQ(window->pbGraph->height(), graphHeight - strip);
    for (QWidget* box : window->StatusBoxes) {
        EXPECT_TRUE(box->isVisibleTo(window.get()));
        EXPECT_GE(box->y(), window->cmdStart->geometry().bottom());
    }
    window->mnuStatusBar->trigger();
    EXPECT_FALSE(window->mnuStatusBar->isChecked());
    EXPECT_EQ(window->pbGraph->height(), graphHeight);
    EXPECT_EQ(window->cmdStart->geometry(), start);
    for (QWidget* box : window->StatusBoxes) EXPECT_FALSE(box->isVisibleTo(window.get()));
}

TEST_F(RecordInputTest, SunkenFramesSurroundTheGraphsAndTheTimeStrip) {
    const QImage shot = window->grab().toImage();
    const QColor face = window->palette().color(QPalette::Window);
    auto at = [&](QWidget* box, int x, int y) { return QColor(shot.pixel(box->mapTo(window.get(), QPoint(x, y)))); };
    const int mid = window->pbGraph->height() / 2;
    EXPECT_NE(at(window->scScale, window->scScale->width() + 1, mid), face);  // right of the graphs' scroll bar
    EXPECT_NE(at(window->scTime, 10, window->scTime->height() + 1), face);    // under the time strip
    EXPECT_NE(at(window->pbTime, window->pbTime->width() + 1, 10), face);  // right of the time strip
}

TEST_F(RecordInputTest, TheTimeBarTakesTheKeyboardAndItsArrowsScrollTime) {
    RecordBlock(5000, 5);
    window->mnuGoTo[0]->trigger();
    QScrollBar* bar = window->scTime;
    ASSERT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->focusPolicy() & Qt::StrongFocus, Qt::StrongFocus);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // A click on the bar gives it the keyboard.
    window->lstBlocks->setFocus();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() - 2, bar->height() / 2));
    EXPECT_TRUE(bar->hasFocus());
    const int start = bar->value();
    const double right = Document.Header.ViewRight;
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->value(), start + bar->singleStep());
    EXPECT_GT(Document.Header.ViewRight, right);
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(bar->value(), start);
    QTest::keyClick(bar, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(bar, Qt::Key_Home);
    EXPECT_EQ(bar->value(), start - bar->singleStep());
    // The window's key table still comes first: Ctrl+Down moves the baseline, not time.
    const std::int32_t zero = Document.Graphs[Document.Header.CurGraph].Zero - Document.Header.ViewOffset;
    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), start);
    EXPECT_EQ(Document.Graphs[Document.Header.CurGraph].Zero - Document.Header.ViewOffset, zero + 1);
    // Tab reaches it from the blocks list.
    window->lstBlocks->setFocus();
    bool reached = false;
    for (int i = 0; i < 20 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = bar->hasFocus();
    }
    EXPECT_TRUE(reached);
    bar->setFocus();
    screenshots::Save(window.get(), QStringLiteral("main-window-time-bar-focused"));
}

TEST_F(RecordInputTest, OverTheBarsAndTheScalesOneWheelNotchIsOneSmallStep) {
    RecordBlock(5000, 5);
    window->mnuGoTo[3]->trigger();
    // A baseline far below the box gives the vertical bar a way to go.
    window->Panel.MoveBaseline(2.0f * window->View.GraphHeight);
    window->scScale->setValue(window->scScale->maximum());
    const auto notch = [](QWidget* over) {
        const QPointF at(over->width() / 2.0, over->height() / 2.0);
        QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
    };
    struct Case {
        const char* over;
        QWidget* widget;
        QScrollBar* bar;
    } cases[] = {{"time bar", window->scTime, window->scTime},
                 {"scales", window->pbScale, window->scScale},
                 {"vertical bar", window->scScale, window->scScale}};
    for (const Case& c : cases) {
        const int before = c.bar->value();
        ASSERT_GT(c.bar->singleStep(), 0) << c.over;
        ASSERT_GE(before - c.bar->minimum(), c.bar->singleStep()) << c.over;
        notch(c.widget);
        EXPECT_EQ(c.bar->value(), before - c.bar->singleStep()) << c.over;
    }
    window->scScale->setValue(window->scScale->maximum());
    screenshots::Save(window.get(), QStringLiteral("main-window-vertical-bar-at-its-end"));
}

// Over the graphs a notch moves a tenth of the window at every time scale,
// also where one step of the time bar spans several pixels; the bar then
// moves by its own rule again.
TEST_F(RecordInputTest, OverTheGraphsOneWheelNotchMovesATenthOfTheWindowAtEveryScale) {
    RecordBlock(200000, 3);
    const auto notch = [this](int turn) {
        const QPointF at(window->pbGraph->width() / 2.0, window->pbGraph->height() / 2.0);
        QWheelEvent wheel(at, window->pbGraph->mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->pbGraph, &wheel);
    };
    for (const int scale : {0, 2, 4}) {
        SCOPED_TRACE(scale);
        window->mnuTScale[scale]->trigger();
        ChartView& view = window->View;
        ASSERT_TRUE(window->scTime->isEnabled());
        if (scale == 0) {
            ASSERT_GT(view.ScrollRange / window->scTime->maximum(), 5) << "a bar step spans pixels";
        }
        window->scTime->setValue(window->scTime->maximum() / 2);
        const std::int32_t middle = Document.Header.ViewRight;
        const std::int32_t tenth = view.GraphWidth / 10;
        ASSERT_GT(tenth, 10);
        notch(120);
        EXPECT_EQ(Document.Header.ViewRight, middle - tenth);
        EXPECT_EQ(view.LastViewRight, middle - tenth) << "drawn there";
        notch(-240);
        EXPECT_EQ(Document.Header.ViewRight, middle + tenth);
        EXPECT_EQ(view.LastViewRight, middle + tenth);
        // The bar's own moves still place the view by its steps.
        window->scTime->setValue(0);
        EXPECT_EQ(Document.Header.ViewRight, view.GraphWidth - ChartMargin);
        notch(120);
        EXPECT_EQ(Document.Header.ViewRight, view.GraphWidth - ChartMargin) << "the chart's start holds";
        window->scTime->setValue(window->scTime->maximum());
        notch(-120);
        EXPECT_EQ(Document.Header.ViewRight, view.ChartWidth) << "the chart's end holds";
    }
}

TEST_F(RecordInputTest, TheWindowOpensOverMostOfTheScreenCentred) {
    Record fresh;
    const QRect area = fresh.screen()->availableGeometry();
    const QRect placed = fresh.geometry();
    EXPECT_GE(placed.width(), std::min(area.width(), std::max(760, area.width() * 85 / 100)));
    EXPECT_GE(placed.height(), std::min(area.height(), std::max(540, area.height() * 85 / 100)));
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y();
    EXPECT_NEAR(placed.center().x(), area.center().x(), 1);
    EXPECT_NEAR(placed.center().y(), area.center().y(), 1);
    fresh.show();
    QApplication::processEvents();
    screenshots::Save(&fresh, QStringLiteral("main-window-first-placement"));
}

TEST_F(RecordInputTest, TheBlocksListScrollsSidewaysOnlyForACaptionThatDoesNotFit) {
    struct Case {
        const char* caption;
        bool scrolls;
    } cases[] = {{"12:04:31", false}, {"Warm-up", false}, {"A caption far too long for the narrow list", true}};
    for (const Case& c : cases) {
        window->lstBlocks->clear();
        window->lstBlocks->addItem(QStringLiteral("1.\tShort"));
        window->lstBlocks->addItem(QStringLiteral("10.\t") + QLatin1String(c.caption));
        window->lstBlocks->doItemsLayout();
        QApplication::processEvents();
        EXPECT_EQ(window->lstBlocks->horizontalScrollBar()->isVisible(), c.scrolls) << c.caption;
    }
}
