// Process-wide state of the seven-segment read-outs: the segment geometry of
// one digit cell, the current colour scheme and its three colours.
#pragma once

#include "SaveFile.h"

#include <QColor>
#include <QPoint>

#include <array>
#include <cstdint>

namespace panelmeter {

extern std::array<std::array<QPoint, 4>, 6> SegmentPolygons;  // a..f
extern std::array<QPoint, 6> MiddleSegment;                   // g
extern std::array<QPoint, 4> DotPolygon;
extern std::array<bool, 7> SegmentOn;  // a..g of the last CharToSegments
extern std::int32_t ColourDepth;       // bits per pixel; 0 until InitDisplay
// 0 LCD, 1 green LED, 2 red LED; saved as the setting "DisplayColor".
extern std::int16_t DisplayStyle;
extern QColor BackgroundColour;
extern QColor UnlitColour;
extern QColor LitColour;

// Geometry, screen depth, the "DisplayColor" setting, colours.
void InitDisplay();
void SetDisplayColors();
void CharToSegments(QChar c);
void BuildSegmentPolygons();

// The "DisplayColor" setting in the program's settings store; a refused
// save keeps the file as it was.
SaveResult SaveDisplayStyle();

}  // namespace panelmeter
