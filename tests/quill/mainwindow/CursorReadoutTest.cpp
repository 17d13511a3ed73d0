// The cursor readout over the graphs: markers and value boxes that follow the
// mouse and leave nothing behind, the time beside the time strip, the
// clipboard copies of a Ctrl click, the Edit menu on the right button, and
// the float texts of the copies.
#include "DocumentWindow.h"
#include "PopupWait.h"

#include "ChannelPoints.h"
#include "ChartView.h"
#include "CursorReadout.h"
#include "PictureBox.h"
#include "TimeAxis.h"

#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

namespace {

class CursorReadoutTest : public DocumentWindow {
protected:
    // Column of sample s of block 0 at one sample per pixel.
    static int Column(int s) { return BlockView(Document.Caches[0]).ViewX() + s - 1; }

    void MoveTo(int x, int y = 30) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), window->pbGraph->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window->pbGraph, &move);
    }

    // Volts of the block's column for channel ch at sample s, as the copies give them.
    static QString Volts(int ch, int s, int seed) {
        const BlockRec& block = Document.Blocks[0];
        for (std::size_t r = 0; r < block.ChannelOf.size(); ++r) {
            if (block.ChannelOf[r] == ch)
                return SingleText(static_cast<float>(Code(seed, static_cast<int>(r), s)) / block.Scale[r] + block.Offset[r]);
        }
        return QString();
    }

    std::vector<QString> BoxTexts() const {
        std::vector<QString> texts;
        for (const PictureBox::TextBox& box : window->pbScale->Boxes) texts.push_back(box.Text);
        return texts;
    }

    // A recorded block shown at ten samples a pixel, wider than the window.
    void RecordAtTenToOne() {
        RecordBlock(20000, 4);
        window->mnuTScale[3]->trigger();
        ASSERT_EQ(window->View.SamplesPerPixel, 10);
    }

    // A press at column x1 of the graphs and a drag to x2, the button held.
    void PressAndDrag(int x1, int x2, int y = 40) {
        QTest::mousePress(window->pbGraph, Qt::LeftButton, {}, QPoint(x1, y));
        QMouseEvent drag(QEvent::MouseMove, QPointF(x2, y), window->pbGraph->mapToGlobal(QPointF(x2, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->pbGraph, &drag);
    }
    void Release(int x, int y = 40) { QTest::mouseRelease(window->pbGraph, Qt::LeftButton, {}, QPoint(x, y)); }

    // One wheel notch over the graphs at column x, forward in time.
    void WheelNotch(int x, Qt::MouseButtons held) {
        const QPointF at(x, 40);
        QWheelEvent wheel(at, window->pbGraph->mapToGlobal(at), QPoint(), QPoint(0, -120), held, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->pbGraph, &wheel);
    }

    // Any difference in the readout is the one of the selection the view
    // holds: its length in the time caption, each graph's change over it in
    // the graph's box.
    ::testing::AssertionResult DifferenceOfTheSelectionOrNone() const {
        const QString sign = DifferenceSign();
        const QString time = window->lblTime->text();
        const std::vector<QString> boxes = BoxTexts();
        const bool shown = time.contains(sign) ||
                           std::any_of(boxes.begin(), boxes.end(), [&](const QString& t) { return t.contains(sign); });
        if (!shown) return ::testing::AssertionSuccess();
        if (!Selection.Present)
            return ::testing::AssertionFailure() << "\"" << time.toStdString() << "\" without a selection";
        const std::int16_t b = Selection.Block;
        const QString length = QStringLiteral("Time: ") + sign + QLatin1Char(' ') +
                               FormatDuration(std::abs(Selection.SampleB - Selection.SampleA), b);
        if (time != length)
            return ::testing::AssertionFailure() << "\"" << time.toStdString() << "\" for a selection of \""
                                                 << length.toStdString() << "\"";
        std::vector<QString> changes;
        for (int g = 0; g < Document.Header.GraphCount; ++g) {
            const std::int16_t ch = Document.Graphs[g].Channel;
            if (ch < 0) continue;
            const ChannelPoints points(b, ch);
            if (!points.Loaded()) {
                changes.push_back(QStringLiteral("..."));
                continue;
            }
            const std::int32_t a = points.Y(Selection.SampleA), z = points.Y(Selection.SampleB);
            changes.push_back(sign + QLatin1Char(' ') + FormatVolts(static_cast<float>((z - a) / points.Scale())));
        }
        if (boxes != changes)
            return ::testing::AssertionFailure() << "the graphs' boxes show the change over another range";
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

TEST_F(CursorReadoutTest, CtrlClickCopiesTheValuesUnderTheMouse) {
    RecordBlock(1000, 5);
    window->mnuGoTo[0]->trigger();
    ASSERT_EQ(window->View.SamplesPerPixel, 1);
    ASSERT_EQ(Document.Header.GraphCount, 2);
    const int ch0 = Document.Graphs[0].Channel, ch1 = Document.Graphs[1].Channel;
    ASSERT_GE(ch0, 0);
    ASSERT_GE(ch1, 0);
    const QString heading =
        QStringLiteral("Time, s\tCh%1\tCh%2").arg(ch0 + 1).arg(ch1 + 1);
    struct Case {
        const char* what;
        Qt::KeyboardModifiers keys;
        int sample;
        bool copied;      // the clipboard changes
        bool valuesOnly;  // only the value line, without a line end
    };
    const Case cases[] = {
        {"Ctrl: heading and values", Qt::ControlModifier, 101, true, false},
        {"Ctrl+Alt: values alone", Qt::ControlModifier | Qt::AltModifier, 101, true, true},
        {"Ctrl+Shift counts as Ctrl", Qt::ControlModifier | Qt::ShiftModifier, 1, true, false},
        {"a plain click starts a selection and copies nothing", Qt::NoModifier, 400, false, false},
    };
    const float rate = Document.Blocks[0].Rate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(window->pbGraph, Qt::LeftButton, c.keys, QPoint(Column(c.sample), 40));
        const QString values = SingleText(static_cast<float>(c.sample - 1) / rate) + QLatin1Char('\t') +
                               Volts(ch0, c.sample, 5) + QLatin1Char('\t') + Volts(ch1, c.sample, 5);
        const QString expected = !c.copied ? QStringLiteral("before")
                                 : c.valuesOnly ? values
                                                : heading + QStringLiteral("\r\n") + values;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    }
    // The time of sample 101 at 1000 per second, in its shortest float text.
    ASSERT_EQ(rate, 1000.0f);
    QTest::mouseClick(window->pbGraph, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, QPoint(Column(101), 40));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("0.1\t")));

    // A graph without channel adds nothing; one whose channel the block lacks
    // shows "..." and adds nothing either.
    Document.Graphs[1].Channel = -1;
    QTest::mouseClick(window->pbGraph, Qt::LeftButton, Qt::ControlModifier, QPoint(Column(11), 40));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Time, s\tCh%1\r\n0.01\t").arg(ch0 + 1) + Volts(ch0, 11, 5));
    EXPECT_EQ(BoxTexts().size(), 1u);
    Document.Graphs[1].Channel = 9;
    QTest::mouseClick(window->pbGraph, Qt::LeftButton, Qt::ControlModifier, QPoint(Column(11), 40));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Time, s\tCh%1\r\n0.01\t").arg(ch0 + 1) + Volts(ch0, 11, 5));
    ASSERT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(BoxTexts()[1], QStringLiteral("..."));

    // A Ctrl click leaves a dragged selection as it is.
    QTest::mousePress(window->pbGraph, Qt::LeftButton, {}, QPoint(Column(50), 40));
    QMouseEvent drag(QEvent::MouseMove, QPointF(Column(80), 40), window->pbGraph->mapToGlobal(QPointF(Column(80), 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->pbGraph, &drag);
    QTest::mouseRelease(window->pbGraph, Qt::LeftButton, {}, QPoint(Column(80), 40));
    ASSERT_TRUE(Selection.Present);
    QTest::mouseClick(window->pbGraph, Qt::LeftButton, Qt::ControlModifier, QPoint(Column(300), 40));
    EXPECT_TRUE(Selection.Present);
    EXPECT_EQ(Selection.SampleA, 50);
    EXPECT_EQ(Selection.SampleB, 80);
}

TEST_F(CursorReadoutTest, MarkersFollowTheMouseAndLeaveNothingBehind) {
    RecordBlock(1000, 2);
    window->mnuGoTo[0]->trigger();
    // Codes up to 15000 at 100 or 200 codes per volt: 1 kV a division keeps
    // every value within its graph.
    window->mnuDivAll[0]->trigger();
    const QImage clean = window->pbGraph->Image.copy();
    const int x = Column(200);
    MoveTo(x);
    EXPECT_EQ(window->lblTime->text(), QStringLiteral("Time: ") + FormatDuration(199, 0));
    EXPECT_TRUE(window->pbValues->text().startsWith(QStringLiteral("Block 1\n")));
    ASSERT_EQ(BoxTexts().size(), 2u);
    const CursorReading reading = ReadCursor(window->View, x);
    for (int g = 0; g < 2; ++g) EXPECT_EQ(BoxTexts()[g], reading.Graphs[g].Text);

    // One marker per graph on its value's row; a second move at the same place
    // takes the old marker away and draws it again.
    auto markers = [&] {
        std::vector<QPoint> expected;
        for (int g = 0; g < 2; ++g)
            if (reading.Graphs[g].Marked) expected.push_back(QPoint(x - 5, reading.Graphs[g].MarkY - 5));
        return expected;
    };
    ASSERT_FALSE(markers().empty());
    EXPECT_EQ(window->pbGraph->Marks, markers());
    MoveTo(x);
    EXPECT_EQ(window->pbGraph->Marks, markers());
    EXPECT_NE(window->pbGraph->Shown(), clean);
    EXPECT_EQ(window->pbGraph->Image, clean);  // the picture itself is untouched

    // Left of the first block the readout goes and the caption is "Time" again.
    MoveTo(BlockView(Document.Caches[0]).ViewX() - 2);
    EXPECT_TRUE(window->pbGraph->Marks.empty());
    EXPECT_TRUE(window->pbScale->Boxes.empty());
    EXPECT_EQ(window->lblTime->text(), QStringLiteral("Time"));
    EXPECT_EQ(window->pbGraph->Shown(), clean);
    // Back in the block, then out of the box.
    MoveTo(x + 10);
    EXPECT_FALSE(window->pbGraph->Marks.empty());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window->pbGraph, &leave);
    EXPECT_TRUE(window->pbGraph->Marks.empty());
    EXPECT_EQ(window->lblTime->text(), QStringLiteral("Time"));
    // A render forgets the markers it has replaced.
    MoveTo(x);
    window->Draw(false);
    EXPECT_TRUE(window->pbGraph->Marks.empty());
    EXPECT_FALSE(window->CursorMarks.Shown);
}

// The readout describes one document at one place: when that document is
// emptied or replaced, or a recording starts, none of it is left.
TEST_F(CursorReadoutTest, TheReadoutGoesWithTheDocumentItDescribes) {
    RecordBlock(1000, 3);
    const QString chart = File("readout.qmc");
    AnswerSave(chart);
    window->mnuSaveAs->trigger();
    ASSERT_TRUE(QFile::exists(chart));
    const auto open = [&] {
        dialogs.AnswerFile(chart);
        window->mnuOpen->trigger();
    };
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"File > New", [&] { window->mnuNew->trigger(); }},
        {"File > Open", open},
        {"a new recording", [&] { window->cmdStart->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (Document.Header.TotalSamples < 2) open();
        window->mnuGoTo[0]->trigger();
        ASSERT_EQ(window->View.SamplesPerPixel, 1);
        MoveTo(Column(200));
        ASSERT_EQ(BoxTexts().size(), 2u);
        ASSERT_NE(window->lblTime->text(), QStringLiteral("Time"));
        c.act();
        EXPECT_TRUE(window->pbScale->Boxes.empty());
        EXPECT_TRUE(window->pbGraph->Marks.empty());
        EXPECT_EQ(window->lblTime->text(), QStringLiteral("Time"));
        EXPECT_FALSE(window->CursorMarks.Shown);
        EXPECT_EQ(window->CursorMarks.InfoBlock, -1);
        if (Recording) window->cmdStart->click();
        ASSERT_FALSE(Recording);
    }
}

// A jump of the view (the GoTo commands, Find Block) takes away the readout
// of the place it leaves, the time caption too; the next move reads the new
// place.
TEST_F(CursorReadoutTest, AJumpOfTheViewTakesTheReadoutAway) {
    RecordBlock(1000, 1);
    RecordBlock(1000, 2);
    RecordBlock(1000, 3);
    window->mnuGoTo[0]->trigger();
    ASSERT_EQ(window->View.SamplesPerPixel, 1);
    ASSERT_LT(window->View.GraphWidth, 2000) << "the chart does not fit the window";
    const int x = window->View.GraphWidth / 2;
    struct Case {
        const char* what;
        QAction* command;
    };
    const Case cases[] = {
        {"Start of Chart", window->mnuGoTo[0]}, {"Previous Block", window->mnuGoTo[1]},
        {"Next Block", window->mnuGoTo[2]},     {"End of Chart", window->mnuGoTo[3]},
        {"Find Block", window->mnuBFind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // From block 2 placed at the left edge, block 3 current, every command moves the view.
        window->lstBlocks->setCurrentRow(1);
        window->mnuBFind->trigger();
        window->lstBlocks->setCurrentRow(2);
        const std::int32_t before = Document.Header.ViewRight;
        MoveTo(x);
        ASSERT_EQ(BoxTexts().size(), 2u);
        ASSERT_NE(window->lblTime->text(), QStringLiteral("Time"));
        c.command->trigger();
        ASSERT_NE(Document.Header.ViewRight, before) << "the view did not move";
        EXPECT_EQ(window->lblTime->text(), QStringLiteral("Time"));
        EXPECT_TRUE(window->pbScale->Boxes.empty());
        EXPECT_TRUE(window->pbGraph->Marks.empty());
        EXPECT_FALSE(window->CursorMarks.Shown);
        EXPECT_EQ(window->CursorMarks.InfoBlock, -1);
        MoveTo(x);
        const CursorReading reading = ReadCursor(window->View, x);
        ASSERT_GE(reading.Block, 0);
        EXPECT_EQ(window->lblTime->text(), QStringLiteral("Time: ") + FormatDuration(reading.Sample - 1, reading.Block));
        EXPECT_EQ(BoxTexts().size(), 2u);
    }
}

// Every move of the view under a still pointer (the wheel, the time bar, its
// keys, a time scale) leaves no readout of the place it left: the readout is
// gone or reads the place now under the pointer, and the next move reads it.
TEST_F(CursorReadoutTest, AMoveOfTheViewUnderAStillPointerLeavesNoTimeOfTheOldPlace) {
    RecordBlock(1000, 1);
    RecordBlock(1000, 2);
    RecordBlock(1000, 3);
    window->mnuTScale[0]->trigger();
    ASSERT_LT(window->View.GraphWidth, 2000) << "the chart does not fit the window";
    const int x = window->View.GraphWidth / 2;
    QScrollBar* bar = window->scTime;
    struct Case {
        const char* what;
        std::function<void()> move;
    };
    const Case cases[] = {
        {"a wheel notch over the graphs",
         [&] {
             const QPointF at(x, 30);
             QWheelEvent wheel(at, window->pbGraph->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(window->pbGraph, &wheel);
         }},
        {"a click on the time bar's track", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"the time bar's thumb dragged",
         [&] {
             bar->setSliderDown(true);
             bar->setValue(bar->value() + bar->pageStep());
         }},
        {"Right on the time bar", [&] { QTest::keyClick(bar, Qt::Key_Right); }},
        {"Page Down on the time bar", [&] { QTest::keyClick(bar, Qt::Key_PageDown); }},
        {"End on the time bar", [&] { QTest::keyClick(bar, Qt::Key_End); }},
        {"a coarser time scale", [&] { window->ToolButton(QStringLiteral("tbTime(4)"))->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->mnuTScale[0]->trigger();
        window->mnuGoTo[0]->trigger();
        ASSERT_EQ(window->View.SamplesPerPixel, 1);
        ASSERT_TRUE(bar->isEnabled());
        const std::pair<std::int32_t, std::int32_t> before(Document.Header.ViewRight, window->View.SamplesPerPixel);
        MoveTo(x);
        const QString old = window->lblTime->text();
        ASSERT_EQ(BoxTexts().size(), 2u);
        ASSERT_NE(old, QStringLiteral("Time"));
        c.move();
        ASSERT_NE(std::make_pair(Document.Header.ViewRight, window->View.SamplesPerPixel), before)
            << "the view did not move";
        const CursorReading reading = ReadCursor(window->View, x);
        ASSERT_GE(reading.Block, 0);
        const QString now = QStringLiteral("Time: ") + FormatDuration(reading.Sample - 1, reading.Block);
        ASSERT_NE(now, old);
        if (window->lblTime->text() == QStringLiteral("Time")) {
            EXPECT_TRUE(window->pbScale->Boxes.empty());
            EXPECT_TRUE(window->pbGraph->Marks.empty());
            EXPECT_FALSE(window->CursorMarks.Shown);
        } else {
            EXPECT_EQ(window->lblTime->text(), now);
            EXPECT_EQ(BoxTexts().size(), 2u);
            EXPECT_EQ(window->CursorMarks.InfoBlock, reading.Block);
        }
        if (bar->isSliderDown()) bar->setSliderDown(false);
        MoveTo(x);
        EXPECT_EQ(window->lblTime->text(), now);
        EXPECT_EQ(BoxTexts().size(), 2u);
    }
}

// The readout shows the selection that is drawn, or nothing: whatever takes
// the range away or gives it other ends leaves no difference of the old one.
TEST_F(CursorReadoutTest, NoDifferenceOutlivesTheRangeItDescribes) {
    ASSERT_NO_FATAL_FAILURE(RecordAtTenToOne());
    const int x1 = 100, x2 = 134;
    struct Case {
        const char* what;
        std::function<void()> act;  // after the drag from x1 to x2, the button held
    };
    const Case cases[] = {
        {"Selection to Block, then Delete Selection answered Yes",
         [&] {
             Release(x2);
             window->mnuSelAdd->trigger();
             ASSERT_EQ(Document.Header.BlockCount, 2);
             dialogs.AnswerMsgBox(IDYES);
             window->mnuSelDelete->trigger();
             ASSERT_EQ(Document.Header.BlockCount, 1);
             ASSERT_FALSE(Selection.Present);
         }},
        {"a wheel notch during the drag, then the release",
         [&] {
             const std::int32_t before = Document.Header.ViewRight;
             WheelNotch(x2, Qt::LeftButton);
             ASSERT_NE(Document.Header.ViewRight, before) << "the view did not move";
             Release(x2);
             // The drawn range now ends at the pointer's new place.
             ASSERT_TRUE(Selection.Present);
             ASSERT_TRUE(Selection.MarksShown);
             ASSERT_EQ(Selection.SampleB, SampleAt(window->View, 0, x2));
         }},
        {"a click that drops the range",
         [&] {
             Release(x2);
             QTest::mouseClick(window->pbGraph, Qt::LeftButton, {}, QPoint(x1 + 200, 40));
             ASSERT_FALSE(Selection.Present);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->mnuGoTo[0]->trigger();
        ASSERT_TRUE(window->scTime->isEnabled()) << "the chart fits the window";
        ASSERT_EQ(BlockUnder(window->View, x1), 0);
        PressAndDrag(x1, x2);
        ASSERT_TRUE(window->lblTime->text().contains(DifferenceSign()));
        ASSERT_TRUE(DifferenceOfTheSelectionOrNone());
        const QString dragged = window->lblTime->text();
        c.act();
        EXPECT_TRUE(DifferenceOfTheSelectionOrNone()) << "dragged: " << dragged.toStdString();
    }
}

// A render of a view that did not move keeps the reading under the pointer;
// a render while a range is dragged keeps its difference, wherever the view
// went, and a release where the drag left off keeps it too.
TEST_F(CursorReadoutTest, ARedrawKeepsTheReadingOfAStillViewAndTheDifferenceOfADrag) {
    ASSERT_NO_FATAL_FAILURE(RecordAtTenToOne());
    const int x1 = 100, x2 = 134;
    struct Case {
        const char* what;
        bool drag;  // a range is being dragged, else the pointer reads the graphs
        std::function<void()> redraw;
        bool moves;  // the view moves
    };
    const Case cases[] = {
        {"reading: the graphs redrawn", false, [&] { window->Draw(false); }, false},
        {"reading: the graphs, time strip and band redrawn", false, [&] { window->Draw(true); }, false},
        {"drag: the graphs redrawn", true, [&] { window->Draw(false); }, false},
        {"drag: the graphs, time strip and band redrawn", true, [&] { window->Draw(true); }, false},
        {"drag: a wheel notch", true, [&] { WheelNotch(x2, Qt::LeftButton); }, true},
        {"drag: a page of the time bar", true,
         [&] { window->scTime->triggerAction(QAbstractSlider::SliderPageStepAdd); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->mnuGoTo[0]->trigger();
        ASSERT_TRUE(window->scTime->isEnabled()) << "the chart fits the window";
        if (c.drag)
            PressAndDrag(x1, x2);
        else
            MoveTo(x2);
        const QString time = window->lblTime->text();
        const std::vector<QString> boxes = BoxTexts();
        ASSERT_NE(time, QStringLiteral("Time"));
        ASSERT_EQ(time.contains(DifferenceSign()), c.drag);
        ASSERT_EQ(boxes.size(), 2u);
        const std::int32_t before = Document.Header.ViewRight;
        c.redraw();
        ASSERT_EQ(Document.Header.ViewRight != before, c.moves);
        EXPECT_EQ(window->lblTime->text(), time);
        EXPECT_EQ(BoxTexts(), boxes);
        if (!c.drag) continue;
        Release(x2);
        if (c.moves) continue;
        EXPECT_EQ(window->lblTime->text(), time) << "after the release";
        EXPECT_EQ(BoxTexts(), boxes) << "after the release";
    }
}

TEST_F(CursorReadoutTest, NoReadoutWithoutTwoSamplesAndTheRightButtonOpensEdit) {
    RecordBlock(1, 1);
    MoveTo(Column(1));
    EXPECT_TRUE(window->pbGraph->Marks.empty());
    EXPECT_EQ(window->lblTime->text(), QStringLiteral("Time"));

    QString popup;
    quilltest::CloseNextPopup(window.get(), [&popup](QWidget* shown) { popup = shown->objectName(); });
    QTest::mouseClick(window->pbGraph, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(popup, QStringLiteral("mnuEdit"));
}

// A long 10 kHz chart at 2k:1, scrolled so that the time strip's first label
// stands at the strip's left end: the time under the mouse reads as its
// sample gives it, without the digits a float's rounding adds, and the
// readout keeps clear of that label, nothing of it cut off, also in a font
// too large for the caption to fit beside the time.
TEST_F(CursorReadoutTest, TheTimeReadsToTheSampleAndKeepsClearOfTheTimeStrip) {
    Document.Header.Rate = 10000;
    RecordBlock(1200000, 1);
    ASSERT_EQ(Document.Blocks[0].Rate, 10000.0f);
    window->mnuTScale[10]->trigger();
    ASSERT_EQ(window->View.SamplesPerPixel, 2000);

    // The first label whose box reaches into the strip, at each place of the bar.
    const QFont stripFont = window->pbTime->font();
    const auto firstLabel = [&] {
        for (const TimeAxis::Label& label : TimeAxis::Labels(window->View)) {
            const QRect box = TimeAxis::LabelBox(label, stripFont);
            if (box.right() >= 0) return box;
        }
        return QRect();
    };
    int place = -1;
    int nearest = 1000000;
    for (int v = window->scTime->minimum(); v <= window->scTime->maximum(); ++v) {
        window->scTime->setValue(v);
        const QRect box = firstLabel();
        if (box.isValid() && box.left() >= 0 && box.left() < nearest) {
            nearest = box.left();
            place = v;
        }
    }
    ASSERT_GE(place, 0);
    window->scTime->setValue(place);
    const QRect label = firstLabel().translated(window->pbTime->pos());
    ASSERT_LT(label.left() - window->pbTime->x(), label.width()) << "a label at the strip's left end";

    // Every column holds a sample 2000 after the last: a whole tenth of a second.
    const auto exact = [](std::int32_t sample) {
        const std::int32_t tenths = (sample - 1) / 1000;
        const QString tenth = tenths % 10 ? QStringLiteral(".%1").arg(tenths % 10) : QString();
        if (tenths == 0) return QStringLiteral("0 s");
        if (tenths < 10) return QStringLiteral("%1 ms").arg(tenths * 100);
        if (tenths < 600) return QStringLiteral("%1%2 s").arg(tenths / 10).arg(tenth);
        return QStringLiteral("%1:%2:%3%4")
            .arg(tenths / 36000)
            .arg(tenths / 600 % 60, 2, 10, QLatin1Char('0'))
            .arg(tenths / 10 % 60, 2, 10, QLatin1Char('0'))
            .arg(tenth);
    };
    const BlockView block(Document.Caches[0]);
    // The column of 86.6 s, then columns across the graphs.
    std::vector<int> columns{block.ViewX() + 866000 / 2000 - block.FirstPixel()};
    ASSERT_GE(columns.front(), 0);
    ASSERT_LT(columns.front(), window->pbGraph->width());
    for (int x = 0; x < window->pbGraph->width(); x += 29) columns.push_back(x);

    const QFont systemFont = window->lblTime->font();
    for (double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        QFont font = systemFont;
        font.setPointSizeF(systemFont.pointSizeF() * scale);
        window->lblTime->setFont(font);
        bool clock = false;
        for (int x : columns) {
            SCOPED_TRACE(x);
            MoveTo(x);
            const std::int32_t sample = ReadCursor(window->View, x).Sample;
            ASSERT_EQ((sample - 1) % 1000, 0);
            const QString value = exact(sample);
            const QString shown = window->lblTime->text();
            EXPECT_TRUE(shown == QStringLiteral("Time: ") + value || shown == value) << shown.toStdString();
            clock = clock || value.contains(u':');
            const QRect readout = window->lblTime->geometry();
            EXPECT_GE(readout.width(), window->lblTime->fontMetrics().horizontalAdvance(shown)) << "cut off";
            EXPECT_FALSE(readout.intersects(label)) << shown.toStdString() << " runs into the strip's first label";
        }
        EXPECT_TRUE(clock) << "no column past a minute";
        MoveTo(columns.front());
        EXPECT_TRUE(window->lblTime->text().endsWith(QStringLiteral("0:01:26.6")));
    }
}

TEST(SingleText, ShortestFloatWithTheLocalePoint) {
    const QLocale saved;
    struct Case {
        float value;
        const char* c;       // in the C locale
        const char* german;  // with a decimal comma
    };
    const Case cases[] = {
        {0.1f, "0.1", "0,1"},  // not the double's 0.10000000149011612
        {-2.5f, "-2.5", "-2,5"},
        {3.0f, "3", "3"},
        {1.5e-7f, "1.5E-07", "1,5E-07"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale::c());
        EXPECT_EQ(SingleText(c.value), QLatin1String(c.c));
        QLocale::setDefault(QLocale(QLocale::German));
        EXPECT_EQ(SingleText(c.value), QLatin1String(c.german));
    }
    QLocale::setDefault(saved);
}

