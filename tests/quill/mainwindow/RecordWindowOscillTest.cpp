// The main road of Quill through the real window: the program starts with
// the signal generator (loaded through the converter manager from the
// build's bin/), records eight channels at 10 kHz while the graphs follow,
// stops; a timed start and a counted stop set in the trigger dialog give
// exactly the frames asked for. Pictures of the recording window are saved
// for review in the build's "screenshots" folder (not compared).
#include "DialogScript.h"
#include "Document.h"
#include "EventWait.h"
#include "PopupWait.h"
#include "FreshProcess.h"
#include "GDIutils.h"
#include "ModalDialogs.h"
#include "PictureBox.h"
#include "Screenshots.h"
#include "Record.h"
#include "TestSupport.h"
#include "Trigger.h"
#include "cRegistry.h"
#include "dlgTrigger.h"
#include "frmSplash.h"
#include "mADC.h"
#include "mMain.h"
#include "mOscillator.h"
#include "ucDTPicker.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>

namespace {

constexpr float kRate = 10000;
constexpr int kBits = 12;

QString ShotFolder() {
    const QString folder = QStringLiteral(QUILL_BUILD_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

void Shoot(QWidget* window, const char* name) {
    EXPECT_TRUE(window->grab().save(ShotFolder() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")))
        << name;
}

// The generator's code of channel c at frame k (from 0) of a recording.
std::int16_t GeneratorCode(int c, std::int64_t k) {
    const ChParam p = DefaultChParam(c, kBits);
    return WaveCode(p, FramePosition(p, kRate, k));
}

// Pixels of exactly the channel's colour within the band of graph g.
int CurvePixels(const QImage& picture, int g) {
    const GraphRec& graph = Document.Graphs[g];
    const std::int32_t rgb = ChannelColors[Document.Channels[graph.Channel].Color];
    const QRgb color = qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    const int half = (picture.height() - 10) / Document.Header.GraphCount / 2;
    int count = 0;
    for (int y = std::max(graph.Position - half, 0); y < std::min(graph.Position + half, picture.height()); ++y)
        for (int x = 0; x < picture.width(); ++x) count += picture.pixel(x, y) == color ? 1 : 0;
    return count;
}

class RecordWindowOscillTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString bin = QStringLiteral(QUILL_BUILD_BIN_DIR);
        const QStringList missing = quilltest::MissingFiles(bin, {"convsel.so", "Drivers/oscill.adc"});
        if (!missing.isEmpty()) GTEST_SKIP() << "not built: " << missing.join(QStringLiteral(", ")).toStdString();
        // A user who chose the generator for good and shows eight graphs.
        const QString key = QStringLiteral("Software\\Tesk\\Quillmeter\\2.1");
        cRegistry reg;
        reg.CreateKey(HKEY_CURRENT_USER, key);
        reg.SetStringValue(HKEY_CURRENT_USER, key, QString(), QStringLiteral("Quillmeter Recorder"));
        reg.SetStringValue(HKEY_CURRENT_USER, key, QStringLiteral("ADCName"), QStringLiteral("Oscillator"));
        reg.SetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("DefaultADC"), 1);
        reg.SetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("GCount"), 8);
        Trigger = TriggerSettings{};
        StartOptions options;
        options.ProgramFolder = bin;
        options.InstanceName = QStringLiteral("quill-record-") + QUuid::createUuid().toString(QUuid::Id128);
        options.CreateMainWindow = [] { return new Record; };
        frmSplash::ShowAtStart(options);
        Window = qobject_cast<Record*>(Main(options));
        ASSERT_NE(Window, nullptr);
        ASSERT_EQ(ADCInfo.Name, QStringLiteral("Oscillator"));
        ASSERT_EQ(ADCInfo.ChannelCount, 8);
        ASSERT_EQ(Document.Header.GraphCount, 8);
        Window->resize(960, 680);
        QApplication::processEvents();
        // The generator's maximum, and every graph one step coarser so that a
        // full-scale curve stays inside its band.
        Window->mnuRateMax->trigger();
        ASSERT_EQ(Document.Header.Rate, kRate);
        Window->mnuZoomAll[1]->trigger();
    }
    void TearDown() override {
        // A case cut short leaves no recording running into the next one.
        if (Window && Recording) Window->cmdStart->click();
        delete Window;
        SetDriver(nullptr);
    }

    // Clicks Start; returns false when no recording began.
    bool Start() {
        Window->cmdStart->click();
        return Recording;
    }

    quilltest::FreshProcess process;  // first made, last undone
    Record* Window = nullptr;
    DialogScript script;
    quilltest::ModalDeadline deadline;
};

}  // namespace

TEST_F(RecordWindowOscillTest, EightChannelsAtTenKilohertzForThreeSecondsWithTheWindowFollowing) {
    using Clock = std::chrono::steady_clock;
    // What the window shows half-way.
    struct Running {
        bool seen = false;
        QString button, entry, rate;
        QStringList values;
        bool scrollBar = true, following = false;
        std::int32_t samples = 0;
    } running;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        running.seen = true;
        running.button = Window->cmdStart->text();
        running.entry = Window->lstBlocks->count() ? Window->lstBlocks->item(Window->lstBlocks->count() - 1)->text() : QString();
        running.rate = Window->lblRate->text();
        running.values = Window->pbValues->text().split(QLatin1Char('\n'));
        running.scrollBar = Window->scTime->isEnabled();
        running.following = Window->View.LastViewRight == Window->View.ChartWidth && Window->View.ChartWidth > 0;
        running.samples = Document.Blocks.empty() ? 0 : Document.Blocks.back().Samples;
        Shoot(Window, "recording-window-running");
    });
    Clock::time_point stoppedAt, stopDoneAt;
    QTimer stopper;
    stopper.setSingleShot(true);
    stopper.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        stoppedAt = Clock::now();
        Window->cmdStart->click();
        stopDoneAt = Clock::now();
    });

    const Clock::time_point startedAt = Clock::now();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Window->tmrGet->interval(), 20);
    probe.start(1500);
    stopper.start(3000);
    ASSERT_TRUE(quilltest::WaitUntil([] { return !Recording; }, 60000));
    const double seconds = std::chrono::duration<double>(stoppedAt - startedAt).count();
    const double secondsToStopDone = std::chrono::duration<double>(stopDoneAt - startedAt).count();
    EXPECT_TRUE(script.Dialogs().empty());

    // Half-way: Stop on the button, the block's entry, the elapsed time, the
    // newest values, and the view at the newest data.
    ASSERT_TRUE(running.seen);
    EXPECT_EQ(running.button, QStringLiteral("S&top"));
    EXPECT_EQ(running.entry, QStringLiteral("<Recording>"));
    EXPECT_TRUE(running.rate.endsWith(QStringLiteral(" s"))) << running.rate.toStdString();
    ASSERT_GE(running.values.size(), 8);
    for (int c = 0; c < 8; ++c) EXPECT_TRUE(running.values[c].startsWith(QStringLiteral("Ch%1: \t").arg(c + 1)));
    EXPECT_FALSE(running.scrollBar);
    EXPECT_TRUE(running.following);
    EXPECT_GT(running.samples, 0);

    // The block: every frame up to the stop with the generator's codes.
    ASSERT_EQ(Document.Header.BlockCount, 1);
    const BlockRec& block = Document.Blocks[0];
    EXPECT_EQ(block.Rate, kRate);
    ASSERT_EQ(block.Columns, 8);
    // Paced by the clock: no frame before its time (a few frames of the
    // generator's tolerance). The stop itself may come late; it is timed.
    // However few frames a busy machine took, they are the generator's from
    // its first on, none lost or doubled (below), and the block keeps every
    // frame the window had half-way.
    EXPECT_GE(seconds, 3.0);
    EXPECT_LE(block.Samples, kRate * secondsToStopDone + 10);
    EXPECT_GE(block.Samples, running.samples);
    std::int64_t frame = 0;
    int wrong = 0;
    for (const PageRec& page : block.Pages) {
        for (int k = 1; k <= page.Count; ++k, ++frame) {
            for (int c = 0; c < 7; ++c) wrong += page.Data(c, k) != GeneratorCode(c, frame) ? 1 : 0;
            wrong += std::abs(page.Data(7, k)) > (1 << (kBits - 1)) - 1 ? 1 : 0;  // noise within full scale
        }
    }
    EXPECT_EQ(frame, block.Samples);
    EXPECT_EQ(wrong, 0);
    // Physical values: code / scale + offset, the scale the driver's unit scale.
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(block.ChannelOf[c], c);
        EXPECT_EQ(block.Scale[c], ADCInfo.Channels[c].UnitScale);
        EXPECT_GT(block.Scale[c], 0);
        EXPECT_EQ(block.Offset[c], 0.0f);
    }
    const int quarter = static_cast<int>(kRate / 4);  // the 1 Hz sine's crest
    const float crest = block.Pages[0].Data(0, quarter + 1) / block.Scale[0] + block.Offset[0];
    EXPECT_FLOAT_EQ(crest, ((1 << (kBits - 1)) - 1) / ADCInfo.Channels[0].UnitScale);

    // After the stop: the block listed and current, the commands back.
    EXPECT_EQ(Window->cmdStart->text(), QStringLiteral("S&tart"));
    ASSERT_EQ(Window->lstBlocks->count(), 1);
    EXPECT_TRUE(Window->lstBlocks->item(0)->text().startsWith(QStringLiteral("1.\t")));
    EXPECT_EQ(Window->lblBlocks->text(), QStringLiteral("Blocks: 1"));
    EXPECT_EQ(Document.Header.CurBlock, 0);
    EXPECT_TRUE(Window->mnuSave->isEnabled());
    EXPECT_TRUE(Window->mnuNew->isEnabled());
    EXPECT_FALSE(Window->tmrGet->isActive());
    EXPECT_TRUE(Modified);
    EXPECT_EQ(Document.Header.ViewRight, Window->View.ChartWidth);

    // The picture: each graph's curve in its band, the time axis labelled.
    const QImage& picture = Window->pbGraph->Image;
    ASSERT_EQ(picture.size(), Window->pbGraph->size());
    for (int g = 0; g < 8; ++g) EXPECT_GT(CurvePixels(picture, g), 100) << "graph " << g;
    int axisInk = 0;
    const QImage& axis = Window->pbTime->Image;
    for (int y = 9; y < axis.height(); ++y)
        for (int x = 0; x < axis.width(); ++x) axisInk += qGray(axis.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(axisInk, 20);
    Shoot(Window, "recording-window-stopped");
}

TEST_F(RecordWindowOscillTest, TimedStartAndCountedStopFromTheTriggerDialogGiveExactlyTheFramesAskedFor) {
    WhenShown<dlgTrigger>([](dlgTrigger* dialog) {
        dialog->cboSource[0]->setCurrentIndex(1);
        dialog->ucTimer[0]->SetValueTime(1.0 / 86400);  // 00:00:01
        dialog->cboSource[1]->setCurrentIndex(2);
        dialog->cboCounter->setEditText(QStringLiteral("5000"));
        dialog->cmdOk->click();
    });
    Window->mnuTrigger->trigger();
    EXPECT_EQ(Trigger.StartSource, 1);
    EXPECT_EQ(Trigger.StopSource, 2);
    EXPECT_EQ(Trigger.StopCount, 5000);

    ASSERT_TRUE(Start());
    EXPECT_EQ(Window->pbValues->text(), QStringLiteral("Wait trigger..."));
    // While the start is awaited the rate label counts the time down.
    const QString rateText = Window->lblRate->property("Tag").toString();
    EXPECT_TRUE(quilltest::WaitUntil([&] { return Window->lblRate->text() != rateText; }, 30000));
    EXPECT_TRUE(Window->lblRate->text().endsWith(QStringLiteral(" ms"))) << Window->lblRate->text().toStdString();
    ASSERT_TRUE(quilltest::WaitUntil([] { return !Recording; }, 60000));

    ASSERT_EQ(Document.Header.BlockCount, 1);
    const BlockRec& block = Document.Blocks[0];
    ASSERT_EQ(block.Samples, 5000);
    // Frames 0..10000 passed before the start (a delay of 1 s is 10001 frames).
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(block.Pages[0].Data(c, 1), GeneratorCode(c, 10000)) << c;
        EXPECT_EQ(block.Pages[0].Data(c, 5000), GeneratorCode(c, 14999)) << c;
    }
    EXPECT_FALSE(Trigger.Waiting);
    EXPECT_EQ(Window->cmdStart->text(), QStringLiteral("S&tart"));
    EXPECT_EQ(Window->lblRate->text(), rateText);
    EXPECT_EQ(Window->lstBlocks->count(), 1);
    EXPECT_TRUE(script.Dialogs().empty());
}

TEST_F(RecordWindowOscillTest, AUserDrivesTheGraphsWithMouseAndKeys) {
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    auto mouseMove = [](QWidget* widget, QPoint at, Qt::MouseButtons held, Qt::KeyboardModifiers keys = {}) {
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(QPointF(at)), Qt::NoButton, held, keys);
        QApplication::sendEvent(widget, &move);
    };
    // Closes the next popup once it shows, first taking a picture of the screen with it.
    QString popup;
    auto closePopup = [this, &popup](const char* shot) {
        popup.clear();
        quilltest::CloseNextPopup(Window, [&popup, shot](QWidget* shown) {
            popup = shown->objectName();
            if (shot) screenshots::Save(shown->window(), QLatin1String(shot));
        });
    };

    // Start and stop from the keyboard.
    // The key clicks the button the way a mnemonic does (animated).
    QTest::keyClick(Window, Qt::Key_T, Qt::AltModifier);
    ASSERT_TRUE(quilltest::WaitUntil([] { return Recording; }, 30000));
    // Stopped once the block is wider than the graphs, so that the clicks
    // below, from its start, all land on recorded frames.
    const std::int64_t frames = std::int64_t{Window->View.SamplesPerPixel} * (Window->pbGraph->width() + 100);
    ASSERT_TRUE(quilltest::WaitUntil(
        [frames] { return !Document.Blocks.empty() && Document.Blocks.back().Samples >= frames; }, 60000));
    QTest::keyClick(Window, Qt::Key_T, Qt::AltModifier);
    ASSERT_TRUE(quilltest::WaitUntil([] { return !Recording; }, 30000));
    ASSERT_EQ(Document.Header.BlockCount, 1);
    Window->mnuGoTo[0]->trigger();

    // Four graphs, so that channels are free to choose.
    Window->mnuGraphCount[3]->trigger();
    ASSERT_EQ(Document.Header.GraphCount, 4);
    // Graph 3's marker makes it current and drops the Graph menu; Ctrl+= zooms it.
    closePopup(nullptr);
    QTest::mouseClick(Window->imgGraph[2], Qt::LeftButton);
    EXPECT_EQ(popup, QStringLiteral("mnuGraph"));
    EXPECT_EQ(Document.Header.CurGraph, 2);
    const float volts = Document.Graphs[2].VoltsPerDiv;
    QTest::keyClick(Window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(Document.Graphs[2].VoltsPerDiv, volts / 2);
    // Graph 3 gets channel 6 instead of channel 3.
    Window->mnuCh[6]->trigger();
    EXPECT_EQ(Document.Graphs[2].Channel, 5);
    EXPECT_EQ(Window->lblGraph[2]->text(), QStringLiteral("6"));
    screenshots::Save(Window, QStringLiteral("user-graph3-zoomed-channel6"));

    // A selection dragged over the graphs.
    QWidget* graph = Window->pbGraph;
    const int x0 = BlockView(Document.Caches[0]).ViewX();
    QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(x0 + 100, 60));
    mouseMove(graph, QPoint(x0 + 250, 60), Qt::LeftButton);
    QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(x0 + 250, 60));
    EXPECT_TRUE(Selection.Present);
    EXPECT_TRUE(Window->mnuSelAdd->isEnabled());

    // The readout under the mouse, copied with Ctrl.
    mouseMove(graph, QPoint(x0 + 400, 120), Qt::NoButton);
    EXPECT_FALSE(Window->pbGraph->Marks.empty());
    EXPECT_TRUE(Window->lblTime->text().startsWith(QStringLiteral("Time: ")));
    QTest::mouseClick(graph, Qt::LeftButton, Qt::ControlModifier, QPoint(x0 + 400, 120));
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Time, s\tCh1\tCh2\tCh6\tCh4"));
    EXPECT_EQ(lines[1].split(QLatin1Char('\t')).size(), 5);
    screenshots::Save(Window, QStringLiteral("user-selection-and-readout"));

    // The splitter moved 60 pixels down.
    const float share = Window->Layout.ListShare;
    QTest::mousePress(Window->lblRecord, Qt::LeftButton, {}, QPoint(5, 4));
    mouseMove(Window->lblRecord, QPoint(5, 64), Qt::LeftButton);
    QTest::mouseRelease(Window->lblRecord, Qt::LeftButton, {}, QPoint(5, 64));
    EXPECT_GT(Window->Layout.ListShare, share);

    // The rate popup from its arrow, and the status strip shown.
    closePopup("user-rate-popup");
    QTest::mousePress(Window->imgRate, Qt::LeftButton);
    QTest::mouseRelease(Window->imgRate, Qt::LeftButton);  // no button stays held for the next test
    EXPECT_EQ(popup, QStringLiteral("mnuShowRate"));
    Window->mnuStatusBar->trigger();
    EXPECT_TRUE(Window->mnuStatusBar->isChecked());
    screenshots::Save(Window, QStringLiteral("user-splitter-and-statusbar"));
}
