// The main window around a recording, against a scripted driver whose polls
// the test hands over one tick at a time (or to the window's own timer): what
// the window shows while it records and after it stops, a block read while
// its next page is made, a recording too short to keep, Fixed Chart, the
// time-scale buttons and the graph panel's commands.
#include "ScriptedWindow.h"

#include "DialogScript.h"
#include "Document.h"
#include "DocumentFormats.h"
#include "EventWait.h"
#include "Formats.h"
#include "GDIutils.h"
#include "PictureBox.h"
#include "ProgramSettings.h"
#include "Record.h"
#include "RecordingControl.h"
#include "Trigger.h"
#include "mADC.h"
#include "mMain.h"

#include "MenuButton.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

class RecordWindowTest : public ScriptedWindow {
protected:
    // One poll of n frames of the recorded channels, codes base + k.
    void Tick(int n, int base = 0) {
        adc.Polls.push_back(ScriptedADC::Generated(adc.RecordList(), n, [base](int, int k) { return base + k; }));
        window->tmrGet_Timer();
    }

    QAction* Button(const char* key) const { return window->ToolButton(QLatin1String(key)); }

    static bool Blank(const QImage& picture) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) != qRgb(255, 255, 255)) return false;
        return true;
    }
};

}  // namespace

TEST_F(RecordWindowTest, WhileRecordingAndAfterTheStop) {
    Modified = false;
    window->cmdStart->click();
    ASSERT_TRUE(Recording);
    EXPECT_EQ(window->cmdStart->text(), QStringLiteral("S&top"));
    EXPECT_TRUE(window->tmrGet->isActive());
    EXPECT_EQ(window->tmrGet->interval(), 20);
    ASSERT_EQ(window->lstBlocks->count(), 1);
    EXPECT_EQ(window->lstBlocks->item(0)->text(), QStringLiteral("<Recording>"));
    EXPECT_EQ(window->mnuCh[2]->text(), QStringLiteral("Ch2: In2"));
    // Converter and data commands wait for the end of the recording.
    for (QAction* command : {window->mnuNew, window->mnuOpen, window->mnuADCSetup, window->mnuSave,
                             window->mnuBDelete, Button("ADCSelect"), Button("BDup")})
        EXPECT_FALSE(command->isEnabled()) << command->objectName().toStdString();
    EXPECT_FALSE(window->scTime->isEnabled());

    // Each poll: the block grows, the view follows, the status shows the newest frame.
    for (int i = 0; i < 5; ++i) Tick(300, 100 * i);
    EXPECT_EQ(Document.Blocks[0].Samples, 1500);
    EXPECT_EQ(Document.Header.ViewRight, window->View.ChartWidth);
    EXPECT_EQ(window->View.LastViewRight, window->View.ChartWidth);
    EXPECT_FALSE(Blank(window->pbGraph->Image));
    EXPECT_EQ(window->lblRate->text(), QStringLiteral("1.499 s"));
    const QStringList values = window->pbValues->text().split(QLatin1Char('\n'));
    ASSERT_GE(values.size(), 2);
    EXPECT_EQ(values[0], QStringLiteral("Ch1: \t") + FormatVolts(700.0f / 100));
    EXPECT_EQ(values[1], QStringLiteral("Ch2: \t") + FormatVolts(700.0f / 200));
    EXPECT_TRUE(window->pbValues->text().contains(QStringLiteral("Samples: 1500")));

    // The stop takes the driver's last frames and keeps the block.
    adc.AfterStop.push_back(ScriptedADC::Generated(adc.RecordList(), 20, [](int, int k) { return k; }));
    window->cmdStart->click();
    EXPECT_FALSE(Recording);
    EXPECT_EQ(adc.Stops, 1);
    EXPECT_FALSE(window->tmrGet->isActive());
    EXPECT_EQ(Document.Blocks[0].Samples, 1520);
    EXPECT_EQ(window->cmdStart->text(), QStringLiteral("S&tart"));
    ASSERT_EQ(window->lstBlocks->count(), 1);
    EXPECT_EQ(window->lstBlocks->item(0)->text(), BlockCaption(0, true));
    EXPECT_EQ(window->lblBlocks->text(), QStringLiteral("Blocks: 1"));
    EXPECT_EQ(window->lstBlocks->currentRow(), 0);
    EXPECT_EQ(Document.Header.CurBlock, 0);
    EXPECT_TRUE(window->pbValues->text().startsWith(QStringLiteral("Block 1")));
    EXPECT_EQ(window->lblRate->text(), window->lblRate->property("Tag").toString());
    for (QAction* command : {window->mnuNew, window->mnuADCSetup, window->mnuSave, window->mnuBDelete, Button("BDup")})
        EXPECT_TRUE(command->isEnabled()) << command->objectName().toStdString();
    // The chart is wider than the window: the bar is usable, at its end.
    EXPECT_TRUE(window->scTime->isEnabled());
    EXPECT_EQ(window->scTime->value(), window->scTime->maximum());
    EXPECT_TRUE(Modified);
    EXPECT_TRUE(dialogs.Dialogs().empty());
}

TEST_F(RecordWindowTest, WhileRecordingTheGraphBoxShowsTheScrolledPictureItself) {
    window->cmdStart->click();
    ASSERT_TRUE(Recording);
    // Polls of a varying signal until the chart has scrolled past the box's seam.
    for (int i = 0; i < 12; ++i) {
        adc.Polls.push_back(ScriptedADC::Generated(adc.RecordList(), 170, [i](int r, int k) {
            return ((k + 170 * i) / 23 % 2 ? 300 : -200) * (r + 1) + (k % 7) * 9;
        }));
        window->tmrGet_Timer();
    }
    const RingImage& picture = window->Renderer.Offscreen;
    ASSERT_NE(picture.Origin(), 0);
    // No copy: the box holds the renderer's pixels and paints their ring in order.
    EXPECT_EQ(window->pbGraph->Image.constBits(), picture.Storage().constBits());
    const QImage painted = window->pbGraph->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(painted, picture.ToImage());
    EXPECT_EQ(window->pbGraph->Shown(), painted);
    // The same picture as a full redraw of the same view, which leaves it straight.
    window->Draw(true);
    EXPECT_EQ(picture.Origin(), 0);
    EXPECT_EQ(window->pbGraph->Image, painted);
    EXPECT_EQ(window->pbGraph->grab().toImage().convertToFormat(QImage::Format_RGB32), painted);
    window->cmdStart->click();
}

// Once the last page of a block is half full the next one is made on the
// pool while the window goes on reading and drawing the block; the race
// stage runs this case to see the two side by side. With Fixed Chart the
// ticks past the window's width draw nothing, so no drawing the pool helps
// with puts the window's reads in order after the page made there.
TEST_F(RecordWindowTest, ABlockPastHalfAPageIsReadWhileItsNextPageIsMade) {
    const auto code = [](int r, int k) { return static_cast<std::int16_t>((k * 7 + r * 131) % 4000 - 2000); };
    std::int32_t produced = 0;
    // A poll the window's own timer takes, continuing the codes.
    const auto poll = [&](int n) {
        const std::int32_t before = produced;
        adc.Polls.push_back(
            ScriptedADC::Generated(adc.RecordList(), n, [&code, before](int r, int k) { return code(r, before + k); }));
        produced += n;
        return quilltest::WaitUntil(
            [&] { return !Document.Blocks.empty() && Document.Blocks[0].Samples == produced && adc.Polls.empty(); },
            20000);
    };
    // Every frame of the block against what the driver produced.
    const auto holdsProduced = [&]() -> ::testing::AssertionResult {
        const BlockRec& block = Document.Blocks[0];
        std::int32_t k = 0;
        for (const PageRec& page : block.Pages) {
            for (int s = 1; s <= page.Count; ++s) {
                ++k;
                for (int c = 0; c < block.Columns; ++c)
                    if (page.Data(c, s) != code(c, k))
                        return ::testing::AssertionFailure() << "frame " << k << " column " << c;
            }
        }
        if (k != produced) return ::testing::AssertionFailure() << k << " frames of " << produced;
        return ::testing::AssertionSuccess();
    };

    QThreadPool* pool = QThreadPool::globalInstance();
    const auto poolIdle = [pool] { return pool->activeThreadCount() == 0; };
    Button("tbTime(1)")->trigger();
    window->cmdStart->click();
    ASSERT_TRUE(Recording);
    ASSERT_TRUE(window->tmrGet->isActive());
    const std::vector<std::int16_t> channels = adc.RecordList();
    ASSERT_EQ(channels.size(), 2u);
    // The first page, made at the start, is ready for the first poll, so the
    // tick past half a page asks for another.
    ASSERT_TRUE(quilltest::WaitUntil(poolIdle, 20000));
    ASSERT_TRUE(poll(5000));
    ASSERT_GT(window->View.ChartWidth, window->View.GraphWidth + 20);
    ASSERT_TRUE(poll(PageSamples / 2 - 5000 + 800));  // past half the page: its follower is asked for
    ASSERT_EQ(Document.Blocks[0].PageCount, 1);

    // The window reads the block as its readout does until the pool has made
    // the page, then reads every frame and draws it in full. Only light reads
    // meanwhile: the race detector keeps a bounded past of each thread and
    // drops a race whose earlier access it can no longer trace.
    int reads = 0, wrong = 0;
    ASSERT_TRUE(quilltest::WaitUntil(
        [&] {
            ++reads;
            const RecordingControl::RecordStatus status = RecordingControl::StatusOf(0, produced);
            if (!status.Shown || status.Lines.size() != 2 ||
                !status.Footer.contains(QStringLiteral("Samples: %1").arg(produced)))
                ++wrong;
            return poolIdle();
        },
        20000));
    EXPECT_EQ(wrong, 0) << reads;
    EXPECT_TRUE(holdsProduced());
    window->Draw(true);
    EXPECT_FALSE(Blank(window->pbGraph->Image));
    EXPECT_FALSE(Blank(window->pbGraph->grab().toImage()));

    // On into the next page, which takes the one made ahead.
    ASSERT_TRUE(poll(3000));
    ASSERT_TRUE(poll(PageSamples));
    window->cmdStart->click();
    ASSERT_FALSE(Recording);
    const BlockRec& block = Document.Blocks[0];
    ASSERT_EQ(block.PageCount, 2);
    EXPECT_EQ(block.Pages[0].Count, PageSamples);
    EXPECT_EQ(block.Pages[1].Count, produced - PageSamples);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(block.Pages[1].Data(c, 0), channels[c]) << c;
    EXPECT_TRUE(holdsProduced());
    DocumentRec copy = Document;
    copy.Graphs.resize(std::max<int>(copy.Header.GraphCount, 0));
    QString why;
    EXPECT_TRUE(CheckDocumentInvariants(copy, &why, InvariantCaches | InvariantPackedPages | InvariantCachePoints))
        << why.toStdString();
    EXPECT_EQ(Document.Caches[0].Samples, produced);
}

TEST_F(RecordWindowTest, ARecordingOfFewerThanTwoSamplesIsDropped) {
    // A first recording stays.
    window->cmdStart->click();
    Tick(50);
    window->cmdStart->click();
    ASSERT_EQ(Document.Header.BlockCount, 1);

    // A timed start that never fired: "Wait trigger...", then nothing kept.
    Trigger.StartSource = 1;
    Trigger.StartTime = 10.0 / 86400;
    Modified = false;
    window->cmdStart->click();
    ASSERT_TRUE(Recording);
    EXPECT_EQ(window->pbValues->text(), QStringLiteral("Wait trigger..."));
    EXPECT_EQ(window->lstBlocks->count(), 2);
    Tick(100);
    EXPECT_TRUE(window->lblRate->text().endsWith(QStringLiteral(" s")));
    window->cmdStart->click();
    EXPECT_FALSE(Recording);
    EXPECT_EQ(Document.Header.BlockCount, 1);
    EXPECT_EQ(Document.Blocks.size(), 1u);
    EXPECT_EQ(Document.Header.TotalSamples, 50);
    ASSERT_EQ(window->lstBlocks->count(), 1);
    EXPECT_EQ(window->lstBlocks->item(0)->text(), BlockCaption(0, true));
    EXPECT_EQ(window->lblBlocks->text(), QStringLiteral("Blocks: 1"));
    EXPECT_EQ(Document.Header.CurBlock, 0);
    EXPECT_TRUE(window->mnuSave->isEnabled());
    EXPECT_TRUE(Modified);
    EXPECT_FALSE(Trigger.Waiting);

    // The only block of one sample: the document is empty again.
    OpenWindow();
    Trigger = TriggerSettings{};
    window->cmdStart->click();
    Tick(1);
    window->cmdStart->click();
    EXPECT_EQ(Document.Header.BlockCount, 0);
    EXPECT_EQ(window->lstBlocks->count(), 0);
    EXPECT_EQ(window->lblBlocks->text(), QStringLiteral("Blocks: 0"));
    EXPECT_FALSE(window->mnuSave->isEnabled());
    EXPECT_FALSE(window->scTime->isEnabled());
    EXPECT_TRUE(Blank(window->pbGraph->Image));
}

TEST_F(RecordWindowTest, FixedChartKeepsTheViewOnceTheChartOutgrowsTheWindow) {
    Button("tbTime(1)")->trigger();
    EXPECT_TRUE(window->View.FixedChart);
    EXPECT_TRUE(window->mnuFixed->isChecked());
    EXPECT_TRUE(Button("tbTime(1)")->isChecked());
    window->cmdStart->click();
    const std::int32_t width = window->View.GraphWidth;
    // Up to 20 pixels beyond the window's chart span the view still follows.
    Tick(width - ChartMargin + 20);
    EXPECT_EQ(Document.Header.ViewRight, window->View.ChartWidth);
    const std::int32_t kept = Document.Header.ViewRight;
    Tick(500);
    Tick(500);
    EXPECT_EQ(Document.Header.ViewRight, kept);
    EXPECT_TRUE(window->scTime->isEnabled());
    // The bar moves the view while recording: at its start the chart begins at the margin.
    window->scTime->setValue(0);
    EXPECT_EQ(Document.Header.ViewRight, width - ChartMargin);
    EXPECT_EQ(window->View.LastViewRight, width - ChartMargin);
    window->cmdStart->click();
    EXPECT_EQ(Document.Header.ViewRight, width - ChartMargin);
    // Fixed Chart off again without a recording: only the tick and the button change.
    window->mnuFixed->trigger();
    EXPECT_FALSE(window->View.FixedChart);
    EXPECT_FALSE(Button("tbTime(1)")->isChecked());
    EXPECT_EQ(Document.Header.ViewRight, width - ChartMargin);
    window->mnuFixed->trigger();
    EXPECT_TRUE(window->mnuFixed->isChecked());
    EXPECT_EQ(Document.Header.ViewRight, width - ChartMargin);
}

TEST_F(RecordWindowTest, TimeScaleButtonsAndMenu) {
    window->cmdStart->click();
    Tick(4000);
    window->cmdStart->click();
    // The finer button at 1 sample per pixel does nothing.
    Button("tbTime(3)")->trigger();
    EXPECT_EQ(Document.Header.TimeScale, 0);
    // The coarser one keeps the time at the window's middle in the middle.
    window->scTime->setValue(window->scTime->maximum() / 2);
    const std::int32_t width = window->View.GraphWidth;
    const std::int32_t before = Document.Header.ViewRight;
    ASSERT_LT(before, 3000);
    Button("tbTime(4)")->trigger();
    EXPECT_EQ(Document.Header.TimeScale, 1);
    EXPECT_EQ(window->View.SamplesPerPixel, 2);
    EXPECT_TRUE(window->mnuTScale[1]->isChecked());
    EXPECT_FALSE(window->mnuTScale[0]->isChecked());
    EXPECT_EQ(window->btnTZoom->Caption(), QStringLiteral("2:1"));
    EXPECT_EQ(window->View.ChartWidth, 2000);
    EXPECT_NEAR(Document.Header.ViewRight, (before - width / 2.0) / 2 + width / 2.0, 1.0);
    // The menu to the coarsest scale; the coarser button then does nothing.
    window->mnuTScale[10]->trigger();
    EXPECT_EQ(window->View.SamplesPerPixel, 2000);
    EXPECT_EQ(window->View.ChartWidth, 2);
    EXPECT_EQ(Document.Header.ViewRight, 2);  // a short chart lies flush right
    Button("tbTime(4)")->trigger();
    EXPECT_EQ(Document.Header.TimeScale, 10);
    EXPECT_EQ(window->btnTZoom->Caption(), QStringLiteral("2k:1"));
}

TEST_F(RecordWindowTest, GraphPanelCommandsRescaleAndRedraw) {
    window->cmdStart->click();
    Tick(600, 1000);
    window->cmdStart->click();
    const QImage before = window->pbGraph->Image;
    const float volts = Document.Graphs[0].VoltsPerDiv;
    // Zoom in on the current graph: one step smaller, scale and graphs redrawn.
    const QImage scale = window->pbScale->Image;
    Button("GZoom+")->trigger();
    EXPECT_FLOAT_EQ(Document.Graphs[0].VoltsPerDiv, volts / 2);
    EXPECT_FLOAT_EQ(Document.Graphs[1].VoltsPerDiv, volts);
    EXPECT_NE(window->pbScale->Image, scale);
    EXPECT_NE(window->pbGraph->Image, before);
    // Zoom out on every graph.
    window->mnuZoomAll[1]->trigger();
    EXPECT_FLOAT_EQ(Document.Graphs[0].VoltsPerDiv, volts);
    EXPECT_FLOAT_EQ(Document.Graphs[1].VoltsPerDiv, volts * 2);
    // Aligning the baselines presses its button and moves them to the middle.
    Button("GAlign1")->trigger();
    EXPECT_TRUE(Button("GAlign1")->isChecked());
    EXPECT_TRUE(window->mnuGAlign[1]->isChecked());
    EXPECT_EQ(Document.Graphs[0].Position + Document.Graphs[0].Zero,
              Document.Graphs[1].Position + Document.Graphs[1].Zero);
    Button("GAlign0")->trigger();
    EXPECT_FALSE(Button("GAlign1")->isChecked());
    // The vertical bar moves every baseline together, as far as brings the
    // lowest one (moved off the box) back to its band.
    window->Panel.MoveBaseline(window->View.GraphHeight);
    const auto rows = [] {
        std::vector<int> row;
        for (int g = 0; g < Document.Header.GraphCount; ++g)
            row.push_back(Document.Graphs[g].Position + Document.Graphs[g].Zero - Document.Header.ViewOffset);
        return row;
    };
    const std::vector<int> low = rows();
    ASSERT_GT(low[0], window->View.GraphHeight);
    window->scScale->setValue(window->scScale->maximum());
    const std::vector<int> high = rows();
    for (std::size_t g = 1; g < low.size(); ++g) EXPECT_EQ(high[g] - low[g], high[0] - low[0]) << g;
    EXPECT_NEAR(high[0], Document.Graphs[Document.Header.GraphCount - 1].Position, 1);
    Button("GAlign0")->trigger();
    // Four graphs: the new ones get bands, markers and labels.
    window->mnuGraphCount[3]->trigger();
    EXPECT_EQ(Document.Header.GraphCount, 4);
    EXPECT_TRUE(window->mnuGraphCount[3]->isChecked());
    EXPECT_TRUE(window->imgGraph[3]->isVisible());
    EXPECT_EQ(window->lblGraph[3]->text(), QStringLiteral("4"));
    EXPECT_EQ(Document.Header.ViewOffset, 0);
    const int top = window->imgGraph[3]->y() + window->imgGraph[3]->height() / 2 - window->pbGraph->y();
    EXPECT_NEAR(top, Document.Graphs[3].Position, 1);
}

TEST_F(RecordWindowTest, TheWindowShowsWhyARecordingWasRefusedOrStopped) {
    // A busy driver: the start is refused with the control's reason.
    adc.BusyValue = true;
    window->cmdStart->click();
    EXPECT_FALSE(Recording);
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].Text, QStringLiteral("Unable start recording!\r\n\"Scripted\" busy!"));
    EXPECT_EQ(dialogs.Dialogs()[0].Style & 0xF0, MB_ICONINFORMATION);
    EXPECT_EQ(dialogs.Dialogs()[0].Title, QStringLiteral("Quillmeter"));
    EXPECT_EQ(window->cmdStart->text(), QStringLiteral("S&tart"));

    // A driver that does not start: its own error, under its name.
    adc.BusyValue = false;
    adc.StartResult = false;
    window->cmdStart->click();
    EXPECT_FALSE(Recording);
    ASSERT_EQ(dialogs.Dialogs().size(), 2u);
    EXPECT_EQ(dialogs.Dialogs()[1].Title, QStringLiteral("Scripted"));

    // Data that do not fit the block: the message, then the window's stop.
    adc.StartResult = true;
    window->cmdStart->click();
    ASSERT_TRUE(Recording);
    Tick(50);
    adc.Polls.push_back(ScriptedADC::Generated({0, 1, 2}, 20, [](int, int) { return 9; }));
    window->tmrGet_Timer();
    EXPECT_FALSE(Recording);
    ASSERT_EQ(dialogs.Dialogs().size(), 3u);
    EXPECT_EQ(dialogs.Dialogs()[2].Text, QStringLiteral("ADC data do not match the recording!"));
    EXPECT_EQ(dialogs.Dialogs()[2].Style & 0xF0, MB_ICONEXCLAMATION);
    EXPECT_EQ(window->cmdStart->text(), QStringLiteral("S&tart"));
    EXPECT_EQ(Document.Blocks[0].Samples, 50);
}
