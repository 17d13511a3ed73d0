// What lies under the mouse on the graphs: the block and sample at a column of
// the graph box, each graph's value there and the row of its marker, and the
// two clipboard lines. Plain data; the window draws it.
#pragma once

#include "ChartView.h"

#include <QString>

#include <cstdint>
#include <vector>

class QFontMetrics;

struct CursorGraphValue {
    std::int16_t Channel = -1;  // the channel the graph shows; -1 none (no box)
    bool Held = false;          // the block holds the channel
    float Value = 0;            // volts
    std::int32_t MarkY = 0;     // row of the value on the graph box
    bool Marked = false;        // the marker is drawn (at most 20 pixels outside the box)
    QString Text;               // the value box: the volts, or "..."
};

struct CursorReading {
    std::int16_t Block = -1;  // -1: no block under the column
    std::int32_t Sample = 0;  // counted from 1
    float Time = 0;           // seconds from the block's start
    std::vector<CursorGraphValue> Graphs;  // graphs 0..GraphCount-1
    QString Heading;          // "Time, s", then "Ch<n>" per value
    QString Values;           // the time, then the values, tab-separated

    // The clipboard's text: both lines, or the value line alone.
    QString ClipboardText(bool valuesOnly) const;
};

// The visible block whose columns hold x (the last one where blocks meet);
// -1 when x falls on none.
std::int16_t BlockUnder(ChartView& view, double x);
// Sample under column x of a block, counted from 1 (not limited to the block).
std::int32_t SampleAt(ChartView& view, std::int16_t block, double x);
// The readout of the global document at column x of the graph box.
CursorReading ReadCursor(ChartView& view, double x);
// The time readout left of the time strip, within `room` pixels: the caption
// and the value when they fit, else the value alone, so that the readout
// never runs into the strip's first label.
QString TimeReadoutText(const QString& caption, const QString& value, const QFontMetrics& metrics, int room);
// A 32-bit float in its shortest form with the locale's decimal point.
QString SingleText(float value);
