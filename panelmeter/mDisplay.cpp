/*
 * Holds the seven-segment drawing state that every read-out shares, and sets it up once at
 * start-up. InitDisplay builds the geometry of one digit cell, reads the screen depth and the
 * saved "DisplayColor" setting, and then derives the three colours through SetDisplayColors.
 * CharToSegments turns one character into the lit flags in SegmentOn. SaveDisplayStyle writes
 * DisplayStyle back under the same key. SetDisplayColors must run again whenever DisplayStyle
 * changes, or the colours keep the old scheme.
 */
#include "mDisplay.h"

#include "AppSettings.h"
#include "Formats.h"
#include "mADC.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <cmath>

namespace panelmeter {

std::array<std::array<QPoint, 4>, 6> SegmentPolygons;
std::array<QPoint, 6> MiddleSegment;
std::array<QPoint, 4> DotPolygon;
std::array<bool, 7> SegmentOn{};
std::int32_t ColourDepth = 0;
std::int16_t DisplayStyle = 0;
QColor BackgroundColour;
QColor UnlitColour;
QColor LitColour;

void BuildSegmentPolygons() {
    // Polygon k is segment 'a'+k in a cell 20 wide and 40 tall. Each one is a trapezoid whose long
    // side lies on the cell edge: a runs along y 0 from x 1 to 19 and narrows to x 4..16 at y 3.
    SegmentPolygons = {{
        {QPoint(1, 0), QPoint(19, 0), QPoint(16, 3), QPoint(4, 3)},
        {QPoint(20, 1), QPoint(20, 19), QPoint(17, 16), QPoint(17, 4)},
        {QPoint(20, 21), QPoint(20, 39), QPoint(17, 36), QPoint(17, 24)},
        {QPoint(1, 40), QPoint(19, 40), QPoint(16, 37), QPoint(4, 37)},
        {QPoint(0, 21), QPoint(0, 39), QPoint(3, 36), QPoint(3, 24)},
        {QPoint(0, 1), QPoint(0, 19), QPoint(3, 16), QPoint(3, 4)},
    }};
    // Segment g is a hexagon across the middle of the cell, y 18..22, pointed at both ends so it
    // meets the side segments.
    MiddleSegment = {QPoint(1, 20), QPoint(3, 18), QPoint(17, 18), QPoint(19, 20), QPoint(17, 22), QPoint(3, 22)};
    // The dot sits outside the 20-wide cell, at x 23..26 on the baseline.
    DotPolygon = {QPoint(23, 40), QPoint(23, 37), QPoint(26, 37), QPoint(26, 40)};
}

void CharToSegments(QChar c) {
    // Segments a..g of each character; anything else lights nothing.
    static const struct {
        char c;
        const char* on;
    } kMap[] = {{'0', "abcdef"}, {'1', "bc"},     {'2', "abdeg"},   {'3', "abcdg"},
                {'4', "bcfg"},   {'5', "acdfg"},  {'6', "acdefg"},  {'7', "abc"},
                {'8', "abcdefg"}, {'9', "abcdfg"}, {'E', "adefg"},   {'-', "g"}};
    // Cleared first, so a character missing from the table, such as a space, leaves every segment
    // dark rather than the previous character's segments.
    SegmentOn.fill(false);
    for (const auto& entry : kMap) {
        if (c != QLatin1Char(entry.c)) continue;
        // A letter becomes an index, 'a' to 0 through 'g' to 6; '7' lights indices 0, 1 and 2.
        for (const char* s = entry.on; *s; ++s) SegmentOn[std::size_t(*s - 'a')] = true;
        return;
    }
}

void InitDisplay() {
    BuildSegmentPolygons();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the depth counts as 32, which selects the deep colours.
    ColourDepth = screen ? screen->depth() : 32;
    const QString text =
        AppSettings(AppTitle).Value(QStringLiteral("Setting"), QStringLiteral("DisplayColor"), QStringLiteral("0"));
    bool numeric = false;
    const double number = text.trimmed().toDouble(&numeric);
    // Text that is not a finite number, or that rounds outside the 16-bit range, leaves
    // DisplayStyle as it was. A number that fits but lies outside 0..2, such as "3", selects 0.
    if (numeric && std::isfinite(number)) {
        const double rounded = RoundHalfEven(number);
        if (rounded >= -32768 && rounded <= 32767) {
            const auto style = std::int16_t(rounded);
            DisplayStyle = style >= 0 && style <= 2 ? style : 0;
        }
    }
    SetDisplayColors();
}

void SetDisplayColors() {
    // Above 8 bits per pixel, unlit segments get a dimmed shade. At 8 or fewer they take the
    // background colour and so vanish.
    const bool deep = ColourDepth > 8;
    switch (DisplayStyle) {
    case 1:
        BackgroundColour = Qt::black;
        UnlitColour = deep ? QColor(0, 68, 0) : QColor(Qt::black);
        LitColour = QColor(0, 255, 0);
        break;
    case 2:
        BackgroundColour = Qt::black;
        UnlitColour = deep ? QColor(68, 0, 0) : QColor(Qt::black);
        LitColour = QColor(255, 0, 0);
        break;
    default:
        BackgroundColour = deep ? QColor(143, 188, 139) : QGuiApplication::palette().color(QPalette::Base);
        UnlitColour = deep ? QColor(131, 179, 139) : BackgroundColour;
        LitColour = Qt::black;
        break;
    }
}

// Stored as decimal text, which InitDisplay parses back on the next start.
SaveResult SaveDisplayStyle() {
    return AppSettings(AppTitle).SetValue(QStringLiteral("Setting"), QStringLiteral("DisplayColor"),
                                          QString::number(DisplayStyle));
}

}  // namespace panelmeter
