// The data pad's measurements on known ramps (every line of the Statistic,
// Slope and Integral groups), the edge cases that matter (inverted channel,
// equal values, one sample, Scale 0, a long block's mean), and the window
// driven as a user would: groups, Add, Copy, Clear, the no-data message and
// the pad kept from one opening to the next.
#include "CalcDocument.h"
#include "DialogScript.h"
#include "DocumentFormats.h"
#include "Formats.h"
#include "GDIutils.h"
#include "anlDataPad.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace calctest;

namespace {

// Checks the data pad. BuildPadLine turns a PadContext (block, first and last sample, channel), a
// group and a measurement name into a tab-separated line: head, name with a colon, value.
// anlDataPad is the window that gathers such lines. DataPadTest builds on EmptyDocumentTest, adds
// blocks with AddBlock, and resets the global Selection and PadText, because both outlive a
// window: the pad text shows again at the next opening. The script member collects the message
// boxes shown, read back through Dialogs(), so the no-data message can be checked.
class DataPadTest : public EmptyDocumentTest {
protected:
    // A selection left by another test would add a Selection group. PadText is cleared because a
    // new window starts from it.
    void SetUp() override {
        EmptyDocumentTest::SetUp();
        Selection = SelectionRec{};
        PadText.clear();
    }
    void TearDown() override {
        EmptyDocumentTest::TearDown();
        Selection = SelectionRec{};
    }

    // Values 0 V .. 0.999 V in 1 mV steps at 1000 Hz: codes -500..499 around an offset of 0.5 V.
    std::int16_t RampBlock() {
        // Samples are numbered from 1, so sample 1 gives code -500 (0 V, the minimum at time 0)
        // and sample 1000 gives code 499 (0.999 V).
        return AddBlock(
            {0, 1}, 1000, [](std::int16_t, std::int32_t s) { return static_cast<std::int16_t>(s - 501); }, 1000, 0.5f,
            1000);
    }
    // Returns everything from the third tab-separated field on, the value.
    static QString Value(const QString& line) { return line.section(u'\t', 2); }
    static QString Measure(std::int16_t block, PadGroup group, const char* name, std::int32_t first = 1,
                           std::int32_t last = 0, std::int16_t channel = 0) {
        // A last of 0 or less means the whole block. first defaults to 1, the first sample.
        const PadContext c{block, first, last > 0 ? last : Document.Blocks[block].Samples, channel};
        return Value(BuildPadLine(c, group, QString::fromLatin1(name)));
    }

    DialogScript script;
};

}  // namespace

TEST_F(DataPadTest, MeasuresOfARamp) {
    const std::int16_t b = RampBlock();
    struct Case {
        PadGroup group;
        const char* name;
        const char* value;
    } cases[] = {
        {PadGroup::Statistic, "Number of Points", "1000"},
        {PadGroup::Statistic, "Maximum Value", "0.999 V"},
        {PadGroup::Statistic, "Time at Maximum", "999 ms"},
        {PadGroup::Statistic, "Minimum Value", "0 V"},
        {PadGroup::Statistic, "Time at Minimum", "0 s"},
        {PadGroup::Statistic, "Max - Min", "0.999 V"},
        {PadGroup::Statistic, "(Max + Min)/2", "0.5 V"},
        {PadGroup::Statistic, "1/3Max + 2/3Min", "0.333 V"},
        {PadGroup::Statistic, "Mean", "0.5 V"},
        // As many codes below 0 as from 0 up: the median is the value of code 0.
        {PadGroup::Statistic, "Median", "0.5 V"},
        // Every code once: the largest wins.
        {PadGroup::Statistic, "Mode", "0.999 V"},
        {PadGroup::Statistic, "RMS", "0.5769172"},
        {PadGroup::Statistic, "Variance", "0.08333325"},
        {PadGroup::Slope, "Average Slope", "1 V/s"},
        {PadGroup::Slope, "Maximum Slope", "1 V/s"},
        {PadGroup::Slope, "Time at Maximum Slope", "1 ms"},
        {PadGroup::Slope, "Minimum Slope", "1 V/s"},
        {PadGroup::Slope, "Time at Minimum Slope", "1 ms"},
        {PadGroup::Integral, "Integral", "0.4995 V*s"},
        {PadGroup::Integral, "Integral from Minimum", "0.4995 V*s"},
        {PadGroup::Integral, "Integral from Start", "0.4995 V*s"},
        {PadGroup::Integral, "Positive Integral", "0.4995 V*s"},
        {PadGroup::Integral, "Negative Integral", "0 V*s"},
    };
    // Times count from the block's first sample: sample 1000 at 1 kHz is 999 ms. Integral is the
    // plain sum times the interval: the values 0 .. 0.999 V add up to 499.5 V, and 499.5 V × 1 ms
    // = 0.4995 V*s. RMS: the mean square of 0 .. 0.999 V is 0.3328335 V², whose root is 0.5769172.
    // The Mean 0.4995 V shows as 0.5 V.
    for (const Case& c : cases) EXPECT_EQ(Measure(b, c.group, c.name), QString::fromLatin1(c.value)) << c.name;
    // The variance 0.08333325 V² is (1000² − 1)/12 mV², divided by n rather than n − 1. The
    // standard deviation is its root. The standard error is that root divided by √1000.
    EXPECT_NEAR(Measure(b, PadGroup::Statistic, "Standard Deviation").toDouble(), 0.288674990257209, 1e-12);
    EXPECT_NEAR(Measure(b, PadGroup::Statistic, "Standard Error").toDouble(), 0.00912870472739698, 1e-13);

    // The line's form: head, name with a colon, value.
    EXPECT_EQ(BuildPadLine({b, 1, 1000, 1}, PadGroup::Statistic, QStringLiteral("Mean")),
              QStringLiteral("Ch2\tMean:\t0.5 V"));
    // A range of the block: samples 101..300 are 0.1 V .. 0.299 V.
    EXPECT_EQ(Measure(b, PadGroup::Statistic, "Minimum Value", 101, 300), QStringLiteral("0.1 V"));
    // Times stay relative to the block, not the range: sample 101 is at 100 ms.
    EXPECT_EQ(Measure(b, PadGroup::Statistic, "Time at Minimum", 101, 300), QStringLiteral("100 ms"));
    // Integral from Start subtracts the range's first value: 0 .. 0.199 V sum to 19.9 V, times 1
    // ms.
    EXPECT_EQ(Measure(b, PadGroup::Integral, "Integral from Start", 101, 300), QStringLiteral("0.0199 V*s"));
    // Median of 5 distinct codes: the third smallest.
    EXPECT_EQ(Measure(b, PadGroup::Statistic, "Median", 601, 605), QStringLiteral("0.602 V"));
    // A range of one sample, sample 7, is code -494, which is 6 mV.
    EXPECT_EQ(Measure(b, PadGroup::Statistic, "Median", 7, 7), QStringLiteral("6.0 mV"));
}

TEST_F(DataPadTest, FallingInvertedRampAndEqualValues) {
    // Codes rise while the values fall (Scale -100): 1 V .. -0.99 V at 100 Hz.
    const std::int16_t falling = AddBlock(
        {0}, 200, [](std::int16_t, std::int32_t s) { return static_cast<std::int16_t>(s - 101); }, -100, 0, 100);
    // Sample 1 is code -100; at Scale -100 that is 1 V. Sample 200 is code 99, -0.99 V. Time at
    // Minimum is (200 − 1)/100 s.
    EXPECT_EQ(Measure(falling, PadGroup::Statistic, "Maximum Value"), QStringLiteral("1.0 V"));
    EXPECT_EQ(Measure(falling, PadGroup::Statistic, "Time at Maximum"), QStringLiteral("0 s"));
    EXPECT_EQ(Measure(falling, PadGroup::Statistic, "Minimum Value"), QStringLiteral("-0.99 V"));
    EXPECT_EQ(Measure(falling, PadGroup::Statistic, "Time at Minimum"), QStringLiteral("1.99 s"));
    EXPECT_EQ(Measure(falling, PadGroup::Slope, "Maximum Slope"), QStringLiteral("-1 V/s"));
    EXPECT_EQ(Measure(falling, PadGroup::Slope, "Average Slope"), QStringLiteral("-1 V/s"));
    EXPECT_EQ(Measure(falling, PadGroup::Statistic, "Median"), QStringLiteral("0 V"));
    // Positive and negative parts add up to the whole.
    EXPECT_EQ(Measure(falling, PadGroup::Integral, "Integral"), QStringLiteral("0.01 V*s"));
    // Codes -100 .. -1 give 1 .. 0.01 V, summing to 50.5 V; times 0.01 s that is 0.505. Codes 1 ..
    // 99 give -49.5 V, so -0.495. Together they make the 0.01 above.
    EXPECT_EQ(Measure(falling, PadGroup::Integral, "Positive Integral"), QStringLiteral("0.505 V*s"));
    EXPECT_EQ(Measure(falling, PadGroup::Integral, "Negative Integral"), QStringLiteral("-0.495 V*s"));

    // Code 250 at Scale 100 is 2.5 V on every sample, so every slope and the range are zero.
    const std::int16_t flat = AddBlock({0}, 50, [](std::int16_t, std::int32_t) { return std::int16_t(250); }, 100);
    EXPECT_EQ(Measure(flat, PadGroup::Statistic, "Max - Min"), QStringLiteral("0 V"));
    EXPECT_EQ(Measure(flat, PadGroup::Statistic, "Mode"), QStringLiteral("2.5 V"));
    EXPECT_EQ(Measure(flat, PadGroup::Statistic, "Median"), QStringLiteral("2.5 V"));
    EXPECT_EQ(Measure(flat, PadGroup::Slope, "Maximum Slope"), QStringLiteral("0 V/s"));
    EXPECT_EQ(Measure(flat, PadGroup::Slope, "Minimum Slope"), QStringLiteral("0 V/s"));
    EXPECT_EQ(Measure(flat, PadGroup::Integral, "Integral from Minimum"), QStringLiteral("0 V*s"));

    // Mode of two codes of equal count: the larger value.
    const std::int16_t codes[] = {-3, 5, -3, 5, 1};
    // Codes -3 and 5 appear twice each and code 1 once.
    const std::int16_t two = AddBlock({0}, 5, [&](std::int16_t, std::int32_t s) { return codes[s - 1]; }, 1);
    EXPECT_EQ(Measure(two, PadGroup::Statistic, "Mode"), QStringLiteral("5.0 V"));
}

TEST_F(DataPadTest, StepsAcrossPagesAndOneSample) {
    // The steepest step is the one from the last sample of page 1 to the first of page 2.
    const std::int16_t b = AddBlock(
        {0}, 20000, [](std::int16_t, std::int32_t s) { return static_cast<std::int16_t>(s <= PageSamples ? 0 : 40); }, 10, 0,
        10);
    // With Scale 10 and 10 Hz, the jump is 4 V in 0.1 s. Its time is that of the later sample,
    // PageSamples + 1, at PageSamples/10 s.
    EXPECT_EQ(Measure(b, PadGroup::Slope, "Maximum Slope"), QStringLiteral("40 V/s"));
    EXPECT_EQ(Measure(b, PadGroup::Slope, "Time at Maximum Slope"), FormatSeconds(PageSamples / 10.0));
    // A single sample has no slope.
    EXPECT_EQ(Measure(b, PadGroup::Slope, "Average Slope", 5, 5), QStringLiteral("-"));
    EXPECT_EQ(Measure(b, PadGroup::Slope, "Maximum Slope", 5, 5), QStringLiteral("-"));
    // The mean of one sample is still defined, unlike its slope.
    EXPECT_EQ(Measure(b, PadGroup::Statistic, "Mean", 5, 5), QStringLiteral("0 V"));
}

TEST_F(DataPadTest, ScaleZeroShowsNoValue) {
    const std::int16_t b = RampBlock();
    // Scale is changed on the cached channel. The expectation is that every measurement of the
    // three groups then shows "-".
    Document.Caches[b].Channels[0].Scale = 0;
    for (PadGroup group : {PadGroup::Statistic, PadGroup::Slope, PadGroup::Integral}) {
        for (const QString& name : PadMeasurements(group)) {
            EXPECT_EQ(Value(BuildPadLine({b, 1, 1000, 0}, group, name)), QStringLiteral("-")) << name.toStdString();
        }
    }
}

// The codes summed one by one in single precision stop adding up once the sum
// passes 2^24; the mean of a long block must still be exact.
TEST_F(DataPadTest, MeanOfALongBlockKeepsEveryCode) {
    // s % 2 gives codes 4 and 3 alternately. Six million of them sum to 21,000,000, which is past
    // 2^24. That is 3.5 mV each at 1000 codes per volt, and 21,000 V × 1 ms gives 21 V*s.
    const std::int16_t b = AddBlock({0}, 6'000'000, [](std::int16_t, std::int32_t s) { return static_cast<std::int16_t>(3 + s % 2); },
                                    1000, 0, 1000);
    EXPECT_EQ(Measure(b, PadGroup::Statistic, "Mean"), QStringLiteral("3.5 mV"));
    EXPECT_EQ(Measure(b, PadGroup::Integral, "Integral"), QStringLiteral("21 V*s"));
}

TEST_F(DataPadTest, BlockAndSelectionLines) {
    // The first block is only filler, so b is index 1 and its head reads B2.
    RampBlock();
    const std::int16_t b = RampBlock();
    BlockRec& block = Document.Blocks[b];
    block.Title = QStringLiteral("Ramp");
    block.ADCName = QStringLiteral("Generator");
    block.Bits = 12;
    // Date and time are compared through ShortDateText and LongTimeText, so the expectations
    // follow the formatting of the locale.
    const QDateTime start(QDate(2026, 12, 14), QTime(9, 30, 15));
    block.Start = DateFromDateTime(start);
    const PadContext c{b, 201, 800, 0};
    const auto line = [&](PadGroup g, const char* name) { return BuildPadLine(c, g, QString::fromLatin1(name)); };
    EXPECT_EQ(line(PadGroup::BlockInformation, "Samples in Block"), QStringLiteral("B2\tSamples in Block:\t1000"));
    EXPECT_EQ(Value(line(PadGroup::BlockInformation, "Block Title")), QStringLiteral("Ramp"));
    EXPECT_EQ(Value(line(PadGroup::BlockInformation, "Block Start Date")), ShortDateText(start.date()));
    EXPECT_EQ(Value(line(PadGroup::BlockInformation, "Block Start Time")), LongTimeText(start.time()));
    EXPECT_EQ(Value(line(PadGroup::BlockInformation, "Sampling Rate")), QStringLiteral("1 kHz"));
    EXPECT_EQ(Value(line(PadGroup::BlockInformation, "Sample Interval")), QStringLiteral("1 ms"));
    EXPECT_EQ(Value(line(PadGroup::BlockInformation, "Block Duration")), QStringLiteral("1 s"));
    EXPECT_EQ(Value(line(PadGroup::BlockInformation, "ADC Name")), QStringLiteral("Generator"));
    EXPECT_EQ(Value(line(PadGroup::BlockInformation, "ADC Resolution")), QStringLiteral("12 bit"));
    EXPECT_EQ(line(PadGroup::Selection, "Start Point"), QStringLiteral("Selection\tStart Point:\t201"));
    // Start and End Time read as the point numbers in ms. Duration is their difference, 800 − 201
    // = 599 ms.
    EXPECT_EQ(Value(line(PadGroup::Selection, "Start Time")), QStringLiteral("201 ms"));
    EXPECT_EQ(Value(line(PadGroup::Selection, "End Point")), QStringLiteral("800"));
    EXPECT_EQ(Value(line(PadGroup::Selection, "End Time")), QStringLiteral("800 ms"));
    EXPECT_EQ(Value(line(PadGroup::Selection, "Number of Points")), QStringLiteral("600"));
    EXPECT_EQ(Value(line(PadGroup::Selection, "Duration")), QStringLiteral("599 ms"));
}

TEST_F(DataPadTest, WindowAddsCopiesClearsAndKeepsThePad) {
    RampBlock();
    RampBlock();
    // CurBlock 1 titles the window Block 2. Graph 3's channel 1 preselects combo index 1.
    Document.Header.CurBlock = 1;
    Document.Header.CurGraph = 3;
    Document.Graphs[3].Channel = 1;
    {
        anlDataPad w;
        w.show();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Data Pad - Block 2"));
        ASSERT_EQ(w.lstGroup->count(), 4);  // no Selection group without a selection
        EXPECT_EQ(w.cboChannel->count(), 16);
        EXPECT_EQ(w.cboChannel->currentIndex(), 1);
        // The channel combo is disabled while the first group is current, and enabled once
        // Statistic is chosen.
        EXPECT_FALSE(w.cboChannel->isEnabled());
        EXPECT_FALSE(w.cmdCopy->isEnabled());
        EXPECT_FALSE(w.cmdClear->isEnabled());
        EXPECT_FALSE(w.cmdHelp->isVisible());

        QTest::mouseClick(w.cmdAdd, Qt::LeftButton);  // Block Title of an untitled block
        w.lstGroup->setCurrentRow(1);                 // Statistic
        EXPECT_TRUE(w.cboChannel->isEnabled());
        EXPECT_EQ(w.lstFunc->count(), 15);
        w.lstFunc->setCurrentRow(8);  // Mean
        QTest::mouseClick(w.cmdAdd, Qt::LeftButton);
        // Lines are joined with CR LF, and the untitled block leaves an empty value.
        EXPECT_EQ(w.Text(), QStringLiteral("B2\tBlock Title:\t\r\nCh2\tMean:\t0.5 V"));
        EXPECT_TRUE(w.cmdCopy->isEnabled());
        QTest::mouseClick(w.cmdCopy, Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), w.Text());

        // A channel this block does not hold.
        w.cboChannel->setCurrentIndex(5);
        QTest::mouseClick(w.cmdAdd, Qt::LeftButton);
        ASSERT_EQ(script.Dialogs().size(), 1u);
        EXPECT_EQ(script.Dialogs()[0].Text, QStringLiteral("No data in Channel 6 of Block 2!"));
        EXPECT_EQ(script.Dialogs()[0].Title, QStringLiteral("DataPad"));
        EXPECT_EQ(script.Dialogs()[0].Style, MB_ICONINFORMATION);
        EXPECT_EQ(w.txtData->toPlainText().count(u'\n'), 1);

        QTest::mouseClick(w.cmdClear, Qt::LeftButton);
        EXPECT_TRUE(w.txtData->toPlainText().isEmpty());
        EXPECT_FALSE(w.cmdCopy->isEnabled());
        EXPECT_FALSE(w.cmdClear->isEnabled());
        w.cboChannel->setCurrentIndex(0);
        w.lstGroup->setCurrentRow(3);  // Integral
        QTest::mouseClick(w.cmdAdd, Qt::LeftButton);
        // Escape hides the window. Leaving the scope then destroys it, and PadText keeps its last
        // text.
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(PadText, QStringLiteral("Ch1\tIntegral:\t0.4995 V*s"));  // no CR LF at its end

    // The next opening shows the pad and can copy and clear it at once.
    Selection = SelectionRec{1, 0, 800, 201};
    anlDataPad again;
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Data Pad - Selection in Block 1"));
    EXPECT_EQ(again.Text(), PadText);
    EXPECT_TRUE(again.cmdCopy->isEnabled());
    EXPECT_TRUE(again.cmdClear->isEnabled());
    // The Selection group takes row 1 and moves Statistic to row 2.
    ASSERT_EQ(again.lstGroup->count(), 5);
    again.lstGroup->setCurrentRow(1);
    EXPECT_EQ(again.lstGroup->currentItem()->text(), QStringLiteral("Selection"));
    EXPECT_FALSE(again.cboChannel->isEnabled());
    QTest::mouseClick(again.cmdAdd, Qt::LeftButton);
    EXPECT_TRUE(again.Text().endsWith(QStringLiteral("\r\nSelection\tStart Point:\t201")));
    again.lstGroup->setCurrentRow(2);
    QTest::mouseClick(again.cmdAdd, Qt::LeftButton);  // Number of Points of the selection
    // Number of Points uses the selection's range, 201 .. 800, on the graph's channel.
    EXPECT_TRUE(again.Text().endsWith(QStringLiteral("\r\nCh2\tNumber of Points:\t600")));
}

// A picture for review (not compared): the pad after a few lines.
TEST_F(DataPadTest, Picture) {
    RampBlock();
    Document.Blocks[0].Title = QStringLiteral("Ramp");
    Selection = SelectionRec{1, 0, 900, 101};
    anlDataPad w;
    w.show();
    // Each pair is a group row and a measurement row. With the selection set, all five groups are
    // there.
    const std::pair<int, int> lines[] = {{0, 0}, {0, 3}, {1, 0}, {1, 4}, {2, 1}, {2, 8}, {2, 13}, {3, 0}, {3, 1}, {4, 2}};
    for (const auto& [group, measurement] : lines) {
        w.lstGroup->setCurrentRow(group);
        w.lstFunc->setCurrentRow(measurement);
        w.cmdAdd->click();
    }
    // The image is written under the build's screenshots folder. Only the result of saving it is
    // checked.
    const QString folder = QStringLiteral(QUILL_BUILD_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/anlDataPad.png")));
}
