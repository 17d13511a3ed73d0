// The main window's converter state: channel and rate items built from the
// converter, the rate commands, analysis mode, and the converter description.
#include "DialogScript.h"
#include "Document.h"
#include "FakeADC.h"
#include "Formats.h"
#include "GDIutils.h"
#include "ModalDialogs.h"
#include "ProgramSettings.h"
#include "Record.h"
#include "dlgRate.h"
#include "mADC.h"
#include "mMain.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Each test builds its Record windows on global state: SetUp sets the C locale, formats, drawing
// objects and document defaults, and each test then makes the fixture's fake the current converter
// through Choose.
class RecordAdcTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The C locale gives the expected captions, such as "2 kHz" or "1 k", the same digits and
        // separators on every machine.
        QLocale::setDefault(QLocale::c());
        AppTitle = QStringLiteral("Quillmeter");
        InitFormats(AppTitle);
        InitGDI();
        InitDocumentDefaults();
        ProgramSettings.GCount = 4;
    }
    // The process as a start finds it: no converter, no analysis mode.
    void TearDown() override {
        // The driver was set to the fixture's own fake, which is destroyed with the fixture, so
        // the global is cleared before that happens.
        SetDriver(nullptr);
        AnalysisMode = false;
        ADCInfo = ADCInfoRec{};
    }

    // The converter becomes current as the selection dialog makes it.
    void Choose(FakeADC& fake) {
        fake.AddRef();
        SetDriver(&fake);
        AnalysisMode = false;
        // ReadADCInfo runs last, after AnalysisMode is cleared, so the description, the document's
        // rate and its channels are read from this converter; tests that change the fake later
        // call ReadADCInfo and InitAdcUi again themselves.
        ReadADCInfo();
    }

    // The captions come back in the order of the mnuRate vector, lowest rate first, so the
    // comparison also checks the order.
    static QStringList RateCaptions(Record& window) {
        QStringList captions;
        for (QAction* item : window.mnuRate) captions << item->text();
        return captions;
    }

    // The one ticked rate item, by its control name.
    static QString TickedRate(Record& window) {
        // Every checked action under the rate menu is collected, so a second tick is caught; with
        // none ticked the result is an empty string, and with several it is their names joined by
        // commas.
        QStringList ticked;
        for (QAction* item : window.mnuShowRate->findChildren<QAction*>())
            if (item->isChecked()) ticked << item->objectName();
        return ticked.size() == 1 ? ticked.first() : ticked.join(QLatin1Char(','));
    }

    // One fake serves every case of a loop, so each case sets RateMaxValue and RateValue again
    // before Choose.
    FakeADC fake;
};

}  // namespace

// The 1-2-5 items stop below the maximum, which only the Max item shows: with a maximum of 1000,
// "1 k" would equal it, so the list ends at "500". "1 Hz" stays even when the maximum is 0.5 Hz,
// and a 2 MHz maximum ends at "1000 k".
TEST_F(RecordAdcTest, RateItemsFollowTheConvertersMaximum) {
    struct Case {
        float rateMax;
        QStringList captions;
        QString max;
    } cases[] = {
        {10000,
         {"1 Hz", "2", "5", "10", "20", "50", "100", "200", "500", "1 k", "2 k", "5 k"},
         QStringLiteral("Max - 10 kHz")},
        {1000, {"1 Hz", "2", "5", "10", "20", "50", "100", "200", "500"}, QStringLiteral("Max - 1 kHz")},
        {0.5f, {"1 Hz"}, QStringLiteral("Max - 30 /min")},
        {2000000,
         {"1 Hz", "2", "5", "10", "20", "50", "100", "200", "500", "1 k", "2 k", "5 k", "10 k", "20 k", "50 k",
          "100 k", "200 k", "500 k", "1000 k"},
         QStringLiteral("Max - 2 МHz")},
    };
    for (const Case& c : cases) {
        fake.RateMaxValue = c.rateMax;
        fake.RateValue = 0;
        Choose(fake);
        Record window;
        EXPECT_EQ(RateCaptions(window), c.captions) << c.rateMax;
        EXPECT_EQ(window.mnuRateMax->text(), c.max);
        // The items sit between the separators, in order, before "Max".
        const QList<QAction*> order = window.mnuShowRate->actions();
        // The offset of 2 leaves room for exactly one action, the separator, between the last rate
        // item and Max.
        EXPECT_EQ(order.indexOf(window.mnuRate.back()) + 2, order.indexOf(window.mnuRateMax));
        // Rebuilding for another converter replaces the items.
        fake.RateMaxValue = 100;
        ReadADCInfo();
        window.InitAdcUi();
        // A maximum of 100 leaves the items up to "50", since 100 equals the maximum.
        EXPECT_EQ(RateCaptions(window), (QStringList{"1 Hz", "2", "5", "10", "20", "50"}));
    }
}

// A document rate above the maximum is lowered to it and then ticks Max. A rate equal to an item
// ticks that item: 200 is index 7 in 1, 2, 5, 10, 20, 50, 100, 200. 2/60 matches a per-minute
// item, and 0.3 matches none, so it ticks Custom.
TEST_F(RecordAdcTest, CurrentRateIsTickedOnce) {
    struct Case {
        float documentRate;
        float rateMax;
        QString ticked;
        float rateAfter;
    } cases[] = {
        {1000, 1000, QStringLiteral("mnuRateMax"), 1000},
        {5000, 1000, QStringLiteral("mnuRateMax"), 1000},  // lowered to the maximum
        {3, 0.5f, QStringLiteral("mnuRateMax"), 0.5f},
        {200, 1000, QStringLiteral("mnuRate(7)"), 200},
        {1, 1000, QStringLiteral("mnuRate(0)"), 1},
        {static_cast<float>(2 / 60.0), 1000, QStringLiteral("mnuRateLow(1)"), static_cast<float>(2 / 60.0)},
        {0.3f, 1000, QStringLiteral("mnuRateCustom"), 0.3f},
    };
    for (const Case& c : cases) {
        fake.RateMaxValue = c.rateMax;
        fake.RateValue = 0;  // the driver reports no rate: the document keeps its own
        Document.Header.Rate = c.documentRate;
        Choose(fake);
        Record window;
        EXPECT_EQ(TickedRate(window), c.ticked) << c.documentRate;
        EXPECT_FLOAT_EQ(Document.Header.Rate, c.rateAfter);
        EXPECT_EQ(window.lblRate->text(), QStringLiteral("Rate: ") + FormatRate(c.rateAfter));
        // The label's Tag property must always hold the same text as the label.
        EXPECT_EQ(window.lblRate->property("Tag").toString(), window.lblRate->text());
    }
}

TEST_F(RecordAdcTest, RateCommandsSetTheDocumentRate) {
    fake.RateMaxValue = 10000;
    Choose(fake);
    Record window;
    // Index 10 in the 1-2-5 series is 2000 Hz; mnuRateLow[4] below is 15 per minute.
    window.mnuRate[10]->trigger();
    EXPECT_FLOAT_EQ(Document.Header.Rate, 2000);
    EXPECT_EQ(TickedRate(window), QStringLiteral("mnuRate(10)"));
    EXPECT_EQ(window.lblRate->text(), QStringLiteral("Rate: 2 kHz"));
    window.mnuRateLow[4]->trigger();
    EXPECT_FLOAT_EQ(Document.Header.Rate, static_cast<float>(15 / 60.0));
    EXPECT_EQ(TickedRate(window), QStringLiteral("mnuRateLow(4)"));
    window.mnuRateMax->trigger();
    EXPECT_FLOAT_EQ(Document.Header.Rate, 10000);
    EXPECT_EQ(TickedRate(window), QStringLiteral("mnuRateMax"));
    // Choosing a rate from the menu must not mark the document as changed.
    EXPECT_FALSE(Modified);
}

TEST_F(RecordAdcTest, CustomRateTicksTheMatchingItem) {
    fake.RateMaxValue = 10000;
    Choose(fake);
    Record window;
    window.mnuRate[3]->trigger();  // 10 Hz
    struct Step {
        const char* typed;  // nullptr: Cancel
        float rate;
        QString ticked;
    } steps[] = {
        {"5000", 5000, QStringLiteral("mnuRate(11)")},  // a listed rate ticks its item
        {"123", 123, QStringLiteral("mnuRateCustom")},
        {nullptr, 123, QStringLiteral("mnuRateCustom")},
        {"123", 123, QStringLiteral("mnuRateCustom")},  // unchanged: nothing happens
    };
    // Each step arms WhenShown before the trigger, because the rate dialog is modal and is
    // answered from inside trigger's event loop; the lambda's reference to step stays valid for
    // that whole call.
    for (const Step& step : steps) {
        WhenShown<dlgRate>([&step](dlgRate* dialog) {
            if (!step.typed) {
                dialog->cmdCancel->click();
                return;
            }
            dialog->optTime[0]->setChecked(true);
            dialog->txtRate->setText(QString::fromLatin1(step.typed));
            dialog->cmdOk->click();
        });
        window.mnuRateCustom->trigger();
        EXPECT_FLOAT_EQ(Document.Header.Rate, step.rate);
        EXPECT_EQ(TickedRate(window), step.ticked);
    }
}

// A 20-channel converter gets a "Turn Off" item plus 16 channel items, and the document keeps 16
// channels. ADCInfo still describes all 20.
TEST_F(RecordAdcTest, ChannelItemsCoverSixteenChannelsAtMost) {
    fake.SetChannels(20);
    Choose(fake);
    Record window;
    EXPECT_EQ(window.mnuCh[0]->text(), QStringLiteral("Turn Off"));
    EXPECT_EQ(window.mnuCh[1]->text(), QStringLiteral("Ch1: c0"));
    EXPECT_EQ(window.mnuCh[16]->text(), QStringLiteral("Ch16: c15"));
    EXPECT_EQ(window.mnuShowADC->actions().size(), 17);
    EXPECT_EQ(ADCInfo.ChannelCount, 20);
    ASSERT_EQ(ADCInfo.Channels.size(), 20u);
    EXPECT_EQ(ADCInfo.Channels[19].Name, QStringLiteral("c19"));
    EXPECT_FLOAT_EQ(ADCInfo.Channels[19].UnitScale, 200);
    EXPECT_EQ(Document.Channels.size(), 16u);

    // Fewer channels: the rest keep plain captions.
    fake.SetChannels(3);
    ReadADCInfo();
    window.InitAdcUi();
    // Items up to the converter's channel count show the channel name. Item 4 and later revert to
    // the bare "ChN" caption.
    EXPECT_EQ(window.mnuCh[3]->text(), QStringLiteral("Ch3: c2"));
    EXPECT_EQ(window.mnuCh[4]->text(), QStringLiteral("Ch4"));
    EXPECT_EQ(Document.Header.ADCName, QStringLiteral("Fake"));
}

TEST_F(RecordAdcTest, AnalysisModeDisablesTheRecordingCommands) {
    fake.RateMaxValue = 1000;
    Choose(fake);
    {
        // The block destroys this window before the globals are switched to analysis mode below.
        Record window;
        EXPECT_TRUE(window.cmdStart->isEnabled());
        EXPECT_EQ(window.mnuADCSetup->text(), QStringLiteral("\"Fake\" Setup..."));
        EXPECT_EQ(window.ToolButton(QStringLiteral("ADCSetup"))->toolTip(), QStringLiteral("\"Fake\" Setup..."));
        window.mnuADCSetup->trigger();
        EXPECT_EQ(fake.SettingShows, 1);
    }
    AnalysisMode = true;
    SetDriver(nullptr);
    ADCInfo.Name.clear();
    Record window;
    EXPECT_EQ(window.lblRate->text(), QStringLiteral("No ADC"));
    for (QAction* command : {window.mnuIAmp, window.ToolButton(QStringLiteral("IAmp")), window.mnuShowRate->menuAction(),
                             window.mnuADCSetup, window.ToolButton(QStringLiteral("ADCSetup")), window.mnuTrigger})
        EXPECT_FALSE(command->isEnabled()) << command->objectName().toStdString();
    EXPECT_FALSE(window.cmdStart->isEnabled());
    EXPECT_FALSE(window.imgRate->isEnabled());
    EXPECT_EQ(window.mnuADCSetup->text(), QStringLiteral("ADC Setup..."));
    window.mnuADCSetup->trigger();
    // The count stays at 1: in analysis mode, with no driver, the setup command does not reach the
    // fake's setup.
    EXPECT_EQ(fake.SettingShows, 1);
}

// Choose resets Gain and Offset to 0 for the converter's three channels and alternates RangeIndex
// 0, 1, 0. Channel 3 keeps its -1 because the converter does not cover it.
TEST_F(RecordAdcTest, DescriptionResetsTheConvertersChannels) {
    fake.SetChannels(3);
    for (ChannelRec& record : Document.Channels) {
        record.Gain = -1;
        record.Offset = 7;
    }
    Choose(fake);
    EXPECT_EQ(ADCInfo.Name, QStringLiteral("Fake"));
    EXPECT_EQ(ADCInfo.Bits, 12);
    EXPECT_EQ(ADCInfo.BasePort, -1);
    EXPECT_EQ(ADCInfo.Ranges, (QStringList{"10 V", "1 V"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Document.Channels[i].RangeIndex, i % 2);
        EXPECT_FLOAT_EQ(Document.Channels[i].Gain, 0);
        EXPECT_FLOAT_EQ(Document.Channels[i].Offset, 0);
    }
    EXPECT_FLOAT_EQ(Document.Channels[3].Gain, -1);  // not a channel of this converter
}

// Only a positive, finite driver rate replaces the document's rate: 250 is taken, while 0, -1, NaN
// and infinity leave 10. With a driver rate of 0, a document rate of 5000 is still lowered to the
// maximum of 1000, and a maximum of 0 or NaN lowers nothing.
TEST_F(RecordAdcTest, DriverRateThatIsNoPositiveNumberNeverBecomesTheDocuments) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float driverRate;
        float rateMax;
        float documentRate;
        float expected;
    } cases[] = {
        {250, 1000, 10, 250}, {0, 1000, 10, 10},   {0, 1000, 5000, 1000}, {-1, 1000, 10, 10},
        {nan, 1000, 10, 10},  {inf, 1000, 10, 10}, {0, 0, 10, 10},        {nan, nan, 10, 10},
    };
    for (const Case& c : cases) {
        fake.RateValue = c.driverRate;
        fake.RateMaxValue = c.rateMax;
        Document.Header.Rate = c.documentRate;
        Choose(fake);
        EXPECT_FLOAT_EQ(Document.Header.Rate, c.expected) << c.driverRate << " " << c.rateMax;
    }
}

// The block and its cache are filled in by hand, with Caches at the same index as Blocks and
// CurBlock at 0, so Adjust Rate has a current block to change.
TEST_F(RecordAdcTest, AdjustRateChangesOnlyTheCurrentBlock) {
    fake.RateMaxValue = 1000;
    Choose(fake);
    Record window;
    BlockRec block;
    block.Rate = 100;
    block.Samples = 0;
    Document.Blocks.push_back(block);
    Document.Caches.push_back(BlockCache{});
    Document.Caches[0].Rate = 100;
    Document.Header.BlockCount = 1;
    Document.Header.CurBlock = 0;
    window.mnuAdjustRate->setEnabled(true);  // as for a document with data
    const float documentRate = Document.Header.Rate;
    // The dialog answers 0, 100 and 250 in turn, and only the last rate must remain: the block and
    // its cache end at 250 while the document's own rate stays unchanged.
    for (const char* typed : {"0", "100", "250"}) {
        WhenShown<dlgRate>([typed](dlgRate* dialog) {
            dialog->optTime[0]->setChecked(true);
            dialog->txtRate->setText(QString::fromLatin1(typed));
            dialog->cmdOk->click();
        });
        window.mnuAdjustRate->trigger();
    }
    EXPECT_FLOAT_EQ(Document.Blocks[0].Rate, 250);
    EXPECT_FLOAT_EQ(Document.Caches[0].Rate, 250);
    EXPECT_FLOAT_EQ(Document.Header.Rate, documentRate);
    EXPECT_TRUE(window.pbValues->text().contains(QStringLiteral("Rate: 250 Hz")));
    // The new rate is saved with the chart, so closing asks first.
    EXPECT_TRUE(Modified);
}
