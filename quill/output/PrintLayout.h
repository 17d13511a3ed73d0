// The geometry of a printed page: how the main window's graph area, an
// optional header line, time-scale band and channel-scale column fit the
// printer's paper, and how many samples each page covers.
#pragma once

#include <QString>

#include <cstdint>

struct PrintLayout {
    std::int16_t Block = 0;
    float Rate = 0;
    std::int32_t SamplesPerPixel = 1;
    std::int32_t TextHeight = 0;
    std::int16_t GraphCount = 1;
    std::int32_t ScaleBandHeight = 0;
    std::int32_t Count = 0;
    std::int32_t SamplesPerPage = 0;
    std::int32_t PageCount = 0;
    std::int32_t HeaderHeight = 0;
    std::int32_t TimeScaleHeight = 0;
    std::int32_t ChannelScaleWidth = 0;
    std::int32_t PlotWidth = 0;
    std::int32_t GraphAreaHeight = 0;
    std::int32_t PageWidth = 0;
    std::int32_t PageHeight = 0;
    QString DeviceName;
    std::int32_t PrinterWidth = 0;
    std::int32_t PrinterHeight = 0;
    bool Color = true;
    std::int32_t LineWidth = 0;  // 0 for "1 pt" .. 7 for "8 pt"
    QString HeaderText;
    QString TimeLabel;
    QString TimeFormat;
    // Resolution of the printer in dots per inch: turns the line width in
    // points into page pixels.
    std::int32_t PrinterResolution = 72;
};

// What the page parts are switched on.
struct PrintOptions {
    bool Header = true;
    bool TimeScale = true;
    bool ChannelScale = true;
};

// Fills the layout fields from the block fields already set (Block, Rate,
// SamplesPerPixel, GraphCount, Count) and the measures given. False, with the
// reason, when the page leaves no room for the plot; the page count is then 0.
bool ComputeLayout(PrintLayout& layout, const PrintOptions& options, std::int32_t textHeight,
                   std::int32_t graphAreaHeight, std::int32_t printerWidth, std::int32_t printerHeight,
                   QString* why = nullptr);

// Caption and number format of the time-scale labels at a pixel rate
// (samples per second over samples per pixel).
void TimeScaleTexts(double pixelRate, QString& label, QString& format);
