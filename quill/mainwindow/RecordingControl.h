// Carries a recording of the main window from its start to its end: checks
// and configures the driver, opens the block, arms the start and stop
// conditions, polls the driver and stops it. The window shows the results
// (captions, lists, commands, redraws, messages) from what these routines
// report; none of them shows anything itself.
#pragma once

#include "ChartView.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class RecordingControl {
public:
    explicit RecordingControl(ChartView& view) : view_(view) {}

    // Block being recorded (the new block at the start, the last block at the stop).
    std::int16_t StatusBlock = 0;
    // Interval of the poll timer for the running recording, milliseconds.
    std::int32_t PollInterval = 20;
    // A timed or level start is armed: the values panel shows "Wait trigger...".
    bool WaitTrigger = false;

    // A message for the window to show: text, style (icon) and caption;
    // style 0 when there is none.
    struct Message {
        QString Text;
        int Style = 0;
        QString Caption;
    };

    struct StartResult {
        bool Started = false;
        Message Refusal;  // why the start was refused or the driver failed
        explicit operator bool() const { return Started; }
    };
    // The Start command. Started when the driver records: Recording is set
    // and the new block is the last one. Otherwise the start was refused or
    // the driver failed (Refusal says why) and the document is as before.
    StartResult StartRecording();

    enum class TickView {
        None,         // nothing arrived
        Redraw,       // the geometry was recomputed: Draw(true)
        ScrollRange,  // Fixed Chart: only the scroll range grew (already set)
        Follow,       // the view moved to the newest data: ScrollRedraw
    };
    struct TickResult {
        std::int32_t Appended = 0;
        TickView View = TickView::None;
        QString WaitText;   // the time left of a timed start, for the rate label
        QString Error;      // why the data stopped the recording, to be shown first
        bool Stop = false;  // the recording ended (Recording is cleared): run the window's stop
    };
    // One poll of the running recording. When the poll reports the end, the
    // recording is over: Recording is cleared here.
    TickResult RecordTick();

    struct StopResult {
        std::int16_t Block = -1;  // the recording's block
        bool Keep = false;        // it holds at least 2 samples; else the window deletes it
        QString Error;            // why the last frames could not be taken
    };
    // Stops the driver, takes its last frames and disarms the start
    // condition; marks the document modified.
    StopResult StopRecording();

    // Poll interval for a rate: 20 ms above 10 Hz, else 1000 / rate, halved
    // while above 2000 ms (rounded halves to even).
    static std::int32_t PollIntervalFor(float rate);

    // The live readout of a block holding at least n samples.
    struct RecordStatus {
        bool Shown = false;   // false: the block holds fewer samples, nothing changes
        QString Elapsed;      // the rate label's caption
        QStringList Lines;    // "Ch<n>: <tab><value>" of the newest frame, in black
        QString Footer;       // start, rate and samples, after the lines
    };
    static RecordStatus StatusOf(std::int16_t block, std::int32_t n);

private:
    void DropNewBlock();
    StartResult Refuse(const QString& text, int style, const QString& caption);

    ChartView& view_;
    bool mismatch_ = false;  // the driver's data stopped the recording
};
