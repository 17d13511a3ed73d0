// Carries a recording of the main window from its start to its end: checks
// and configures the driver, opens the block, arms the start and stop
// conditions, polls the driver and stops it. The window shows the results
// (captions, lists, commands, redraws) from what these routines report.
#pragma once

#include "ChartView.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;

class RecordingControl {
public:
    explicit RecordingControl(ChartView& view) : view_(view) {}

    // Block being recorded (the new block at the start, the last block at the stop).
    std::int16_t StatusBlock = 0;
    // Interval of the poll timer for the running recording, milliseconds.
    std::int32_t PollInterval = 20;
    // A timed or level start is armed: the values panel shows "Wait trigger...".
    bool WaitTrigger = false;

    // The Start command. True when the driver records: Recording is set and
    // the new block is the last one. False when the start was refused or the
    // driver failed; the reason has been shown and the document is as before.
    bool StartRecording(QWidget* owner = nullptr);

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
        bool Stop = false;  // the recording ended: run the window's stop
    };
    // One poll of the running recording.
    TickResult RecordTick(QWidget* owner = nullptr);

    struct StopResult {
        std::int16_t Block = -1;  // the recording's block
        bool Keep = false;        // it holds at least 2 samples; else the window deletes it
    };
    // Stops the driver, takes its last frames and disarms the start
    // condition; marks the document modified.
    StopResult StopRecording(QWidget* owner = nullptr);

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
    void Refuse(const QString& text, QWidget* owner);

    ChartView& view_;
    bool mismatch_ = false;  // the driver's data stopped the recording
};
