// The main window around a recording: the Start/Stop button, the poll timer,
// the live status readout, the time toolbar and scale, Fixed Chart and the
// start and stop conditions. RecordingControl does the driver's part.
#include "Record.h"

#include "BlockStore.h"
#include "DialogService.h"
#include "Document.h"
#include "DocumentFormats.h"
#include "GDIutils.h"
#include "MenuButton.h"
#include "PictureBox.h"
#include "ToolImages.h"
#include "dlgTrigger.h"
#include "mADC.h"
#include "mMain.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>

void Record::cmdStart_Click() {
    if (AnalysisMode) return;
    if (Recording)
        StopRecording();
    else
        StartRecording();
}

void Record::StartRecording() {
    const RecordingControl::StartResult start = Control.StartRecording();
    if (!start) {
        // Refused, or the driver did not start: the document is as it was.
        const RecordingControl::Message& why = start.Refusal;
        if (why.Style != 0) MsgBox(why.Text, why.Style, why.Caption, this);
        lblRate->setText(lblRate->property("Tag").toString());
        lblRate->adjustSize();
        return;
    }
    // The readout of the last pointer position goes: the view follows the
    // new recording, whose converter may have other channels.
    HideCursorValues();
    // The channel items carry the names the driver gives now.
    const int named = std::min<int>(static_cast<int>(ADCInfo.Channels.size()), 16);
    for (int c = 0; c < named; ++c)
        mnuCh[c + 1]->setText(QStringLiteral("Ch%1: ").arg(c + 1) + ADCInfo.Channels[c].Name);
    // The first tick draws no more than the others.
    Renderer.Prepare();
    // A timed or level start is awaited.
    if (Control.WaitTrigger) ShowValues(QStringLiteral("Wait trigger..."));
    tmrGet->setInterval(Control.PollInterval);
    cmdStart->setText(QStringLiteral("S&top"));
    if (!View.FixedChart) scTime->setEnabled(false);
    tmrGet->start();
    UpdateDataCommands(false);
    UpdateAdcCommands(false);
    lstBlocks->addItem(QStringLiteral("<Recording>"));
}

void Record::tmrGet_Timer() {
    if (!Recording) {
        tmrGet->stop();
        return;
    }
    RecordTick();
}

void Record::RecordTick() {
    const RecordingControl::TickResult tick = Control.RecordTick();
    if (!tick.Error.isEmpty()) MsgBox(tick.Error, MB_ICONEXCLAMATION, AppTitle, this);
    if (!tick.WaitText.isEmpty()) {
        lblRate->setText(tick.WaitText);
        lblRate->adjustSize();
    }
    if (tick.Appended >= 1) {
        switch (tick.View) {
            case RecordingControl::TickView::Redraw: Draw(true); break;
            case RecordingControl::TickView::Follow: ScrollRedraw(); break;
            default: break;  // Fixed Chart: only the scroll range grew
        }
        const std::int16_t block = Control.StatusBlock;
        if (block >= 0 && block < static_cast<int>(Document.Caches.size()))
            ShowRecordStatus(block, Document.Caches[block].Samples);
    }
    if (tick.Stop) StopRecording();
}

void Record::ShowRecordStatus(std::int16_t block, std::int32_t n) {
    // A minimized window shows nothing.
    if (isMinimized()) return;
    const RecordingControl::RecordStatus status = RecordingControl::StatusOf(block, n);
    if (!status.Shown) return;
    lblRate->setText(status.Elapsed);
    lblRate->adjustSize();
    ShowValues(status.Lines.join(QStringLiteral("\r\n")) + status.Footer);
}

void Record::StopRecording() {
    // The driver stops and gives its last frames.
    tmrGet->stop();
    const RecordingControl::StopResult stop = Control.StopRecording();
    if (!stop.Error.isEmpty()) MsgBox(stop.Error, MB_ICONEXCLAMATION, AppTitle, this);
    DocHeader& header = Document.Header;
    // The block stays with at least 2 samples.
    if (stop.Keep) {
        const QString caption = BlockCaption(stop.Block, true);
        if (lstBlocks->count() < header.BlockCount)
            lstBlocks->addItem(caption);
        else
            lstBlocks->item(header.BlockCount - 1)->setText(caption);
        lblBlocks->setText(QStringLiteral("Blocks: %1").arg(header.BlockCount));
        SelectBlockEntry(stop.Block);
    } else {
        DeleteBlock(stop.Block);
        ShowValues(QString());
    }
    cmdStart->setText(QStringLiteral("S&tart"));
    lblRate->setText(lblRate->property("Tag").toString());
    lblRate->adjustSize();
    UpdateAdcCommands(true);
    UpdateDataCommands(header.TotalSamples > 2);
    View.UpdateTimeScroll(!View.FixedChart);
    Draw(true);
    Modified = true;
}

void Record::tbTime_ButtonClick(int index) {
    const std::int16_t timeScale = Document.Header.TimeScale;
    switch (index) {
        case 1: mnuFixed_Click(); break;
        case 3:
            if (timeScale > 0) mnuTScale_Click(timeScale - 1);
            break;
        case 4:
            if (timeScale < 10) mnuTScale_Click(timeScale + 1);
            break;
        default: break;
    }
}

// Without a recording only the tick and the button change; the view stays.
void Record::mnuFixed_Click() {
    View.FixedChart = !View.FixedChart;
    mnuFixed->setChecked(View.FixedChart);
    // The button follows the item's tick; its picture shows the state.
    ToolButton(QStringLiteral("tbTime(1)"))->setIcon(ToolImages::TimeImages().value(View.FixedChart ? 1 : 0));
    if (!Recording) return;
    if (View.FixedChart) {
        lblRate->setText(lblRate->property("Tag").toString());
        lblRate->adjustSize();
        View.UpdateTimeScroll(true);
    } else {
        scTime->setEnabled(false);
    }
    Draw(true);
}

void Record::mnuTScale_Click(int Index) {
    if (Index < 0 || Index > 10 || Index == Document.Header.TimeScale) return;
    // The time at the middle of the graphs stays in the middle.
    View.SetTimeScale(static_cast<std::int16_t>(Index));
    for (QAction* scale : mnuTScale) scale->setChecked(false);
    mnuTScale[Index]->setChecked(true);
    btnTZoom->SetCaption(mnuTScale[Index]->text());
    if (!Renderer.Offscreen.isNull()) Renderer.Offscreen.fill(Qt::white);
    View.UpdateTimeScroll(Recording && !View.FixedChart);
    Draw(true);
}

void Record::mnuTrigger_Click() { dlgTrigger::ShowTrigger(this); }
