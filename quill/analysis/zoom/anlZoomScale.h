// What the zoom view writes on its scales: the captions of its division and
// time-scale menus, the rows and numbers of the voltage scale and the labels
// of the time axis. Plain C++; anlZoomRender draws them.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Caption of a volts-per-division step given in millivolts ("1 kV", "0.5 V", "50.0 mV").
QString ZoomDivisionCaption(std::int32_t millivolts);
// Caption of time scale 0..6: "1:1" .. "1:100".
QString ZoomTimeScaleCaption(std::int16_t step);

struct ZoomScaleRow {
    std::int32_t Y = 0;  // row of the division line in the graph
    QString Text;        // the zero line's number is "0", drawn bold
    bool Zero = false;
};

struct ZoomScaleRows {
    std::int32_t Phase = 0;           // row of the first division line, -20..19
    std::int32_t GridRowOffset = 41;  // source row of the grid, so that its lines meet the ticks
    std::int32_t Lines = 0;           // division lines below the first one
    QString Unit;
    std::vector<ZoomScaleRow> Rows;
};

// The scale of a graph plotHeight pixels high whose zero line lies at row
// zeroRow, at voltsPerDivision volts per 40 pixels.
ZoomScaleRows ZoomScale(std::int32_t zeroRow, std::int32_t plotHeight, float voltsPerDivision);

struct ZoomTimeLabel {
    std::int32_t X = 0;  // left end, in graph pixels
    QString Text;
};

struct ZoomTimeAxis {
    std::int32_t Offset = 0;      // pixels of the block left of the graph beyond the last 100-pixel mark
    std::int32_t TickPoints = 0;  // points of the tick polyline (3 a tick)
    std::vector<ZoomTimeLabel> Labels;
};

// The time axis under a graph plotWidth pixels wide whose left edge shows
// sample viewStart + 1 at pixelsPerSample pixels a sample of a block at rate Hz.
ZoomTimeAxis ZoomTimeLabels(std::int32_t viewStart, std::int32_t pixelsPerSample, float rate, std::int32_t plotWidth);
// A time label: seconds at pixelsPerSecond (decimals by density), or a
// clock time of day "h:mm:ss" at 10 pixels a second and fewer.
QString ZoomTimeText(double seconds, float pixelsPerSecond);
