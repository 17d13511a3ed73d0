// Recording control against a scripted driver: which channels are recorded,
// refused starts and what they leave behind, the poll interval, ticks that
// follow or keep the view, the last frames at the stop and the status readout.
#include "ScriptedADC.h"

#include "ChartView.h"
#include "DialogScript.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "RecordingControl.h"
#include "Trigger.h"
#include "mADC.h"
#include "mMain.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class RecordingControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        AppTitle = QStringLiteral("Quillmeter");
        InitFormats(AppTitle);
        InitScaleSteps();
        InitDocumentDefaults();
        Recording = false;
        AnalysisMode = false;
        Modified = false;
        Trigger = TriggerSettings{};
        ADCInfo = ADCInfoRec{};
        ADCInfo.Name = adc.Name;
        ADCInfo.Bits = 12;
        ADCInfo.ChannelCount = 4;
        ADCInfo.Ranges = {QStringLiteral("5 V"), QStringLiteral("1 V"), QStringLiteral("0.5 V"), QStringLiteral("0.1 V")};
        for (int c = 0; c < 4; ++c) ADCInfo.Channels.push_back({adc.ChannelNames[c], 0.0f});
        Driver = &adc;
        Document.Header.GraphCount = 2;  // channels 0 and 1
        Document.Header.Rate = 1000;
        view.GraphWidth = 500;
        view.GraphHeight = 200;
    }
    void TearDown() override {
        Driver = nullptr;
        Recording = false;
    }

    // A poll of n frames of the recorded list; row r of frame k holds base + k.
    void Poll(int n, int base = 0, std::deque<SAFEARRAY*>* queue = nullptr) {
        (queue ? *queue : adc.Polls).push_back(ScriptedADC::Generated(adc.RecordList(), n, [base](int, int k) { return base + k; }));
    }

    ScriptedADC adc{4};
    DialogScript dialogs;
    ChartView view;
    RecordingControl control{view};
};

}  // namespace

TEST(RecordingPollInterval, FollowsTheRate) {
    struct Case {
        float rate;
        std::int32_t interval;
    } cases[] = {{10, 100}, {10.5f, 20}, {100000, 20}, {1, 1000}, {0.5f, 2000}, {0.4f, 1250}, {0.3f, 1666}, {0.01f, 1562}};
    for (const Case& c : cases) EXPECT_EQ(RecordingControl::PollIntervalFor(c.rate), c.interval) << c.rate;
}

TEST_F(RecordingControlTest, OnlyTheGraphsTheConverterHasChooseTheChannels) {
    Document.Header.GraphCount = 8;
    for (int g = 0; g < 8; ++g) Document.Graphs[g].Channel = -1;
    Document.Graphs[0].Channel = 1;
    Document.Graphs[5].Channel = 2;  // beyond the 4 graphs examined
    Document.Channels[1].RangeIndex = 9;  // no such range: back to 0
    Document.Channels[0].RangeIndex = 2;
    ASSERT_TRUE(control.StartRecording());
    EXPECT_EQ(adc.RecordList(), (std::vector<std::int16_t>{1}));
    EXPECT_EQ(adc.ChannelRanges[0], 2);
    EXPECT_EQ(adc.ChannelRanges[1], 0);
    EXPECT_EQ(Document.Channels[1].RangeIndex, 0);
    control.StopRecording();

    // A level start's channel is recorded although no graph shows it.
    Trigger.StartSource = 2;
    Trigger.TrigChannel = 3;
    ASSERT_TRUE(control.StartRecording());
    EXPECT_EQ(adc.RecordList(), (std::vector<std::int16_t>{1, 3}));
    EXPECT_TRUE(control.WaitTrigger);
}

TEST_F(RecordingControlTest, AStartReadsTheConverterBackAndOpensTheBlock) {
    adc.RateValue = 0;
    adc.RateMaxValue = 800;  // the driver lowers the rate asked for
    NextBlockTitle = QStringLiteral("Next");
    adc.UnitScales[1] = 4096;
    ASSERT_TRUE(control.StartRecording());
    EXPECT_TRUE(Recording);
    EXPECT_EQ(ADCInfo.Rate, 800);
    EXPECT_EQ(ADCInfo.Channels[1].UnitScale, 4096);
    EXPECT_EQ(ADCInfo.Channels[3].UnitScale, 400);
    ASSERT_EQ(Document.Header.BlockCount, 1);
    EXPECT_EQ(control.StatusBlock, 0);
    const BlockRec& block = Document.Blocks[0];
    EXPECT_EQ(block.Rate, 800);
    EXPECT_EQ(block.Title, QStringLiteral("Next"));
    EXPECT_EQ(block.ADCName, adc.Name);
    EXPECT_EQ(block.PageCount, 0);
    EXPECT_EQ(Document.Caches[0].Rate, 800);
    EXPECT_EQ(control.PollInterval, 20);
    EXPECT_EQ(adc.Starts, 1);
    EXPECT_FALSE(control.WaitTrigger);
    // The first data take the scale read back at this start.
    Poll(3);
    control.RecordTick();
    EXPECT_EQ(Document.Blocks[0].Scale, (std::vector<float>{100, 4096}));
}

TEST_F(RecordingControlTest, RefusedStartsLeaveTheDocumentAsItWas) {
    struct Case {
        const char* what;
        std::function<void(ScriptedADC&)> arrange;
        QString text;
        int icon;
        QString title;
        int starts;
    } cases[] = {
        {"busy", [](ScriptedADC& a) { a.BusyValue = true; },
         QStringLiteral("Unable start recording!\r\n\"Scripted\" busy!"), MB_ICONINFORMATION, QStringLiteral("Quillmeter"), 0},
        {"no channel", [](ScriptedADC&) { Document.Graphs[0].Channel = -1; Document.Graphs[1].Channel = 7; },
         QStringLiteral("No ADC channels selected!"), MB_ICONEXCLAMATION, QStringLiteral("Quillmeter"), 0},
        {"rate 0", [](ScriptedADC& a) { a.RateFixed = true; a.RateValue = 0; },
         QStringLiteral("The ADC reports no valid sampling rate!"), MB_ICONEXCLAMATION, QStringLiteral("Quillmeter"), 0},
        {"rate NaN", [](ScriptedADC& a) { a.RateFixed = true; a.RateValue = std::numeric_limits<float>::quiet_NaN(); },
         QStringLiteral("The ADC reports no valid sampling rate!"), MB_ICONEXCLAMATION, QStringLiteral("Quillmeter"), 0},
        {"unit scale 0", [](ScriptedADC& a) { a.UnitScales[1] = 0; },
         QStringLiteral("Unit scale of channel 2 \"In2\" is 0!"), MB_ICONEXCLAMATION, QStringLiteral("Quillmeter"), 0},
        {"delay too long", [](ScriptedADC&) { Trigger.StartSource = 1; Trigger.StartTime = 0.99; Document.Header.Rate = 100000; },
         QStringLiteral("Start delay is beyond the sample range!"), MB_ICONEXCLAMATION, QStringLiteral("Quillmeter"), 0},
        {"driver fails", [](ScriptedADC& a) { a.StartResult = false; Trigger.StartSource = 2; },
         QStringLiteral("Device refused"), MB_ICONEXCLAMATION, QStringLiteral("Scripted"), 1},
    };
    for (Case& c : cases) {
        SetUp();
        ScriptedADC local(4);
        Driver = &local;
        c.arrange(local);
        const std::size_t shown = dialogs.Dialogs().size();
        Trigger.Waiting = true;
        const RecordingControl::StartResult start = control.StartRecording();
        EXPECT_FALSE(start) << c.what;
        EXPECT_FALSE(Recording) << c.what;
        EXPECT_EQ(Document.Header.BlockCount, 0) << c.what;
        EXPECT_TRUE(Document.Blocks.empty() && Document.Caches.empty()) << c.what;
        EXPECT_EQ(local.Starts, c.starts) << c.what;
        // The reason goes to the window, which shows it.
        EXPECT_EQ(dialogs.Dialogs().size(), shown) << c.what;
        EXPECT_EQ(start.Refusal.Text, c.text) << c.what;
        EXPECT_EQ(start.Refusal.Style & 0xF0, c.icon) << c.what;
        EXPECT_EQ(start.Refusal.Caption, c.title) << c.what;
        // A start armed before and never fired is disarmed.
        EXPECT_FALSE(Trigger.Waiting) << c.what;
    }
    // A refused start keeps the blocks there were.
    SetUp();
    Driver = &adc;
    ASSERT_TRUE(control.StartRecording());
    Poll(10);
    control.RecordTick();
    ASSERT_TRUE(control.StopRecording().Keep);
    adc.StartResult = false;
    EXPECT_FALSE(control.StartRecording());
    EXPECT_EQ(Document.Header.BlockCount, 1);
    EXPECT_EQ(Document.Blocks.size(), 1u);
    EXPECT_EQ(Document.Blocks[0].Samples, 10);
}

TEST_F(RecordingControlTest, AFullDocumentRefusesTheStart) {
    // A chart file may hold 32767 blocks; one more would wrap the 16-bit count.
    Document.Header.BlockCount = std::numeric_limits<std::int16_t>::max();
    Document.Blocks.resize(std::size_t(Document.Header.BlockCount));
    Document.Caches.resize(std::size_t(Document.Header.BlockCount));
    Trigger.Waiting = true;
    const RecordingControl::StartResult start = control.StartRecording();
    EXPECT_FALSE(start);
    EXPECT_FALSE(Recording);
    EXPECT_EQ(Document.Header.BlockCount, std::numeric_limits<std::int16_t>::max());
    EXPECT_EQ(Document.Blocks.size(), std::size_t(Document.Header.BlockCount));
    EXPECT_EQ(adc.Starts, 0);
    EXPECT_EQ(start.Refusal.Text, QStringLiteral("The document cannot hold more blocks!"));
    EXPECT_FALSE(Trigger.Waiting);
}

TEST_F(RecordingControlTest, TicksFollowTheDataAndTheStopTakesTheLastFrames) {
    view.SamplesPerPixel = 1;
    ASSERT_TRUE(control.StartRecording());
    RecordingControl::TickResult tick = control.RecordTick();
    EXPECT_EQ(tick.Appended, 0);
    EXPECT_EQ(tick.View, RecordingControl::TickView::None);
    EXPECT_FALSE(tick.Stop);
    for (int i = 0; i < 5; ++i) {
        Poll(200, i * 200);
        tick = control.RecordTick();
        EXPECT_EQ(tick.Appended, 200);
        EXPECT_EQ(tick.View, RecordingControl::TickView::Follow);
        EXPECT_EQ(Document.Header.ViewRight, view.ChartWidth);
    }
    EXPECT_EQ(view.ChartWidth, 1000);
    // Fixed Chart: only the scroll range grows once the chart is 20 pixels wider than the window.
    view.FixedChart = true;
    Poll(10, 1000);
    EXPECT_EQ(control.RecordTick().View, RecordingControl::TickView::ScrollRange);
    EXPECT_NE(Document.Header.ViewRight, view.ChartWidth);

    // Frames the driver hands over only once it has stopped are recorded too:
    // without the last poll at the stop they would be lost.
    Poll(7, 1010, &adc.AfterStop);
    const RecordingControl::StopResult stop = control.StopRecording();
    EXPECT_EQ(adc.Stops, 1);
    EXPECT_FALSE(Recording);
    EXPECT_TRUE(stop.Keep);
    EXPECT_EQ(stop.Block, 0);
    EXPECT_EQ(Document.Blocks[0].Samples, 1017);
    EXPECT_EQ(Document.Header.TotalSamples, 1017);
    EXPECT_TRUE(Modified);
}

TEST_F(RecordingControlTest, StopsAndWhatTheyKeep) {
    // A counted stop ends the recording on the tick that reaches it.
    Trigger.StopSource = 2;
    Trigger.StopCount = 250;
    ASSERT_TRUE(control.StartRecording());
    Poll(200);
    EXPECT_FALSE(control.RecordTick().Stop);
    Poll(200);
    EXPECT_TRUE(control.RecordTick().Stop);
    Poll(5, 0, &adc.AfterStop);
    control.StopRecording();
    EXPECT_EQ(Document.Blocks[0].Samples, 250);

    // A level start that never fired: the empty block is dropped, Waiting cleared.
    SetUp();
    Trigger.StartSource = 2;
    Trigger.TrigChannel = 0;
    Trigger.Level = 30000;
    ASSERT_TRUE(control.StartRecording());
    EXPECT_TRUE(Trigger.Waiting);
    Poll(100);
    EXPECT_EQ(control.RecordTick().Appended, 0);
    const RecordingControl::StopResult stop = control.StopRecording();
    EXPECT_FALSE(stop.Keep);
    EXPECT_FALSE(Trigger.Waiting);
    EXPECT_TRUE(Modified);

    // The driver stopping on its own with nothing left ends the recording.
    SetUp();
    ASSERT_TRUE(control.StartRecording());
    Poll(1);
    control.RecordTick();
    adc.BusyValue = false;
    EXPECT_TRUE(control.RecordTick().Stop);
    EXPECT_FALSE(control.StopRecording().Keep);  // one sample only
}

TEST_F(RecordingControlTest, DataThatDoNotFitTheBlockStopTheRecordingWithAMessage) {
    ASSERT_TRUE(control.StartRecording());
    Poll(50);
    control.RecordTick();
    adc.Polls.push_back(ScriptedADC::Generated({0, 1, 2}, 20000, [](int, int) { return 9; }));
    Poll(5, 0, &adc.AfterStop);
    const RecordingControl::TickResult tick = control.RecordTick();
    EXPECT_TRUE(tick.Stop);
    EXPECT_FALSE(Recording);  // the tick ends the recording the poll reported ended
    EXPECT_EQ(tick.Error, QStringLiteral("ADC data do not match the recording!"));
    EXPECT_TRUE(dialogs.Dialogs().empty());  // the window shows it
    control.StopRecording();
    EXPECT_EQ(Document.Blocks[0].Samples, 50);  // nothing after the mismatch, not even the last frames
    EXPECT_EQ(Document.Blocks[0].PageCount, 1);
}

TEST_F(RecordingControlTest, StatusReadoutOfTheNewestFrame) {
    Document.Channels[1].Offset = 200;  // 200 / unit scale 200 = 1 unit
    ASSERT_TRUE(control.StartRecording());
    adc.Polls.push_back(ScriptedADC::Frames({0, 1}, {{10, 20}, {50, -100}}));
    control.RecordTick();
    const RecordingControl::RecordStatus status = RecordingControl::StatusOf(0, 2);
    ASSERT_TRUE(status.Shown);
    EXPECT_EQ(status.Elapsed, QStringLiteral("1 ms"));
    EXPECT_EQ(status.Lines, (QStringList{QStringLiteral("Ch1: \t0.5 V"), QStringLiteral("Ch2: \t0.5 V")}));
    EXPECT_TRUE(status.Footer.startsWith(QStringLiteral("\r\nStart:\t")));
    EXPECT_TRUE(status.Footer.endsWith(QStringLiteral("\r\nRate:\t1 kHz\r\nSamples: 2\r\n")));
    EXPECT_FALSE(RecordingControl::StatusOf(0, 3).Shown);
}
