// The main window's converter state: channel and rate items built from the
// converter, the sampling-rate commands and the converter commands.
#include "Record.h"

#include "BlockStore.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "dlgRate.h"
#include "mADC.h"
#include "mMain.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

namespace {

// The rate in Hz of a "Low" item: its count per minute over 60, as a 32-bit float.
float LowRate(const QAction* item) { return static_cast<float>(item->property("Tag").toString().toDouble() / 60.0); }

}  // namespace

// Without a driver only the command states are refreshed, so the channel captions, rate items and
// the header's converter name keep their last values. With a driver the steps run in a fixed
// order. The rate items must exist before CheckCurrentRate pairs them with ScaleSteps.
// SetRateLabel comes after CheckCurrentRate because that call can lower the header's rate to the
// converter's maximum.
void Record::InitAdcUi() {
    if (!Driver) {
        ShowAdcState();
        return;
    }
    DocHeader& header = Document.Header;

    // Document's converter name and the channel items.
    header.ADCName = DriverADCName();
    // Items 1 to 16 are always retitled. With n = 4, Ch1 to Ch4 get the driver's names for
    // channels 0 to 3, and Ch5 to Ch16 fall back to their bare number.
    const int n = DriverChannelsCount();
    for (int i = 1; i <= 16; ++i) {
        // Channels beyond 16 have no item.
        if (i <= n)
            mnuCh[i]->setText(QStringLiteral("Ch%1: ").arg(i) + DriverChannelName(static_cast<std::int16_t>(i - 1)));
        else
            mnuCh[i]->setText(QStringLiteral("Ch%1").arg(i));
    }

    // Rate items below the converter's maximum.
    while (mnuRate.size() > 1) {
        // Item 0, the fixed item built with the menus, stays. Deleting a QAction also takes it off
        // the menu.
        delete mnuRate.back();
        mnuRate.pop_back();
    }
    // Item i shows ScaleSteps[18 - i], the same pairing that CheckCurrentRate and mnuRate_Click
    // use. Because i counts up from 1 after the trim, each new item's index equals its place in
    // mnuRate. The loop ends at the first step that is not below RateMax, so a step equal to the
    // maximum is left to the Max item. A step of 5000 is captioned "5 k".
    for (int i = 1; i <= 18; ++i) {
        const std::int32_t s = ScaleSteps[18 - i];
        if (!(s < ADCInfo.RateMax)) break;
        AddRateItem(i, s >= 1000 ? QStringLiteral("%1 k").arg(s / 1000) : QString::number(s));
    }

    // The tags are counts per minute that LowRate reads back: "30" gives 0.5 Hz and "1" about
    // 0.0167 Hz. Until this line runs, the tags hold the captions set in BuildWindow.
    const char* counts[7] = {"1", "2", "5", "10", "15", "20", "30"};
    for (int i = 0; i < 7; ++i) mnuRateLow[i]->setProperty("Tag", QString::fromLatin1(counts[i]));
    mnuRateMax->setText(QStringLiteral("Max - ") + FormatRate(ADCInfo.RateMax));

    CheckCurrentRate();
    SetRateLabel();
    ShowAdcState();
}

QAction* Record::AddRateItem(int index, const QString& caption) {
    auto* item = new QAction(caption, mnuShowRate);
    item->setObjectName(QStringLiteral("mnuRate(%1)").arg(index));
    item->setCheckable(true);
    mnuShowRate->insertAction(mnuShowRate->findChild<QAction*>(QStringLiteral("mnuRateEnd")), item);
    // Qt has already flipped the tick by the time triggered arrives. Undoing that leaves
    // mnuRate_Click to set every tick, so clicking an item that is already ticked keeps it ticked.
    connect(item, &QAction::triggered, this, [this, item, index](bool checked) {
        item->setChecked(!checked);  // ticks follow the commands, not the clicks
        mnuRate_Click(index);
    });
    mnuRate.push_back(item);
    return item;
}

void Record::ShowAdcState() {
    // Enabling follows AnalysisMode alone, not whether a driver is loaded.
    const bool present = !AnalysisMode;

    imgRate->setPixmap(present ? ArrowPictures[ArrowDown] : ArrowPictures[ArrowDownInactive]);
    imgRate->setEnabled(present);

    for (QAction* command : {mnuIAmp, mnuShowRate->menuAction(), mnuADCSetup, mnuTrigger}) {
        command->setEnabled(present);
    }
    cmdStart->setEnabled(present);

    if (present) {
        const QString caption = QStringLiteral("\"") + ADCInfo.Name + QStringLiteral("\" Setup...");
        mnuADCSetup->setText(caption);
        ToolButton(QStringLiteral("ADCSetup"))->setToolTip(caption);
    } else {
        // The label's Tag is what a new document restores; without a
        // converter that is "No ADC" too.
        lblRate->setText(QStringLiteral("No ADC"));
        lblRate->setProperty("Tag", lblRate->text());
        lblRate->adjustSize();
        mnuADCSetup->setText(QStringLiteral("ADC Setup..."));
        ToolButton(QStringLiteral("ADCSetup"))->setToolTip(QStringLiteral("ADC Setup..."));
    }
    ApplyWindowAvailability();
}

void Record::UncheckRateItems() {
    for (QAction* item : mnuRate) item->setChecked(false);
    for (QAction* item : mnuRateLow) item->setChecked(false);
    mnuRateMax->setChecked(false);
    mnuRateCustom->setChecked(false);
}

// Matching uses exact float equality. It holds because each preset click stores a rate computed
// the same way as here; a rate such as 0.6 Hz matches no preset and ticks Custom. The clamp writes
// back to the header, so a rate above the converter's maximum is lowered in the document itself.
void Record::CheckCurrentRate() {
    DocHeader& header = Document.Header;
    UncheckRateItems();
    if (header.Rate > ADCInfo.RateMax) header.Rate = ADCInfo.RateMax;
    if (header.Rate == ADCInfo.RateMax) {
        mnuRateMax->setChecked(true);
        return;
    }
    for (std::size_t i = 0; i < mnuRate.size(); ++i) {
        if (static_cast<float>(ScaleSteps[18 - i]) == header.Rate) {
            mnuRate[i]->setChecked(true);
            return;
        }
    }
    for (QAction* item : mnuRateLow) {
        if (LowRate(item) == header.Rate) {
            item->setChecked(true);
            return;
        }
    }
    mnuRateCustom->setChecked(true);
}

void Record::SetRateLabel() {
    const QString text = QStringLiteral("Rate: ") + FormatRate(Document.Header.Rate);
    lblRate->setText(text);
    lblRate->setProperty("Tag", text);
    lblRate->adjustSize();
}

void Record::mnuRate_Click(int Index) {
    UncheckRateItems();
    mnuRate[Index]->setChecked(true);
    Document.Header.Rate = static_cast<float>(ScaleSteps[18 - Index]);
    SetRateLabel();
}

void Record::mnuRateLow_Click(int Index) {
    UncheckRateItems();
    mnuRateLow[Index]->setChecked(true);
    Document.Header.Rate = LowRate(mnuRateLow[Index]);
    SetRateLabel();
}

void Record::mnuRateMax_Click() {
    UncheckRateItems();
    mnuRateMax->setChecked(true);
    Document.Header.Rate = ADCInfo.RateMax;
    SetRateLabel();
}

void Record::mnuRateCustom_Click() {
    float r = Document.Header.Rate;
    dlgRate::GetCustomRate(r, true, this);
    // An unchanged or non-positive result is ignored. CheckCurrentRate then ticks a preset if the
    // typed rate equals one, so typing the converter's maximum ticks Max rather than Custom.
    if (r != Document.Header.Rate && r > 0) {
        Document.Header.Rate = r;
        SetRateLabel();
        CheckCurrentRate();
    }
}

void Record::mnuAdjustRate_Click() {
    DocHeader& header = Document.Header;
    // The method indexes Document.Caches by CurBlock, so it needs at least one block and CurBlock
    // within 0..BlockCount-1.
    if (header.BlockCount < 1 || header.CurBlock < 0 || header.CurBlock >= header.BlockCount) return;
    const std::int16_t block = header.CurBlock;
    const float old = Document.Caches[block].Rate;
    float r = old;
    dlgRate::GetCustomRate(r, false, this);
    if (r != old && r > 0) {
        AdjustRate(block, r);
        // The new rate is saved with the chart: closing must not lose it unasked.
        Modified = true;
        ShowBlockInfo(block);
        DrawTimeAxis();
    }
}

void Record::mnuADCSetup_Click() {
    if (AnalysisMode || !Driver) return;
    DriverShowSetting();
    // The settings dialog can change the converter, so its info is read again and InitAdcUi
    // rebuilds the rate items for a possibly new maximum.
    ReadADCInfo();
    InitAdcUi();
}

void Record::mnuADCSel_Click() {
    // A failed selection changes nothing. In analysis mode only the command states are refreshed.
    if (!SelectADC()) return;
    if (AnalysisMode)
        ShowAdcState();
    else
        InitAdcUi();
}
