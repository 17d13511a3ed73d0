// What the X-Y view holds of the document: the analysed range of one block,
// the code pairs of the two chosen channels, and the view state of both axes
// with the plot's geometry. Plain data and loading, no widgets.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

// One analysed sample: the code of the X channel and of the Y channel.
struct XYPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct XYAxisView {
    std::int16_t DivStep = 7;        // ScaleSteps index 0..18
    float VoltsPerDivision = 5;      // ScaleSteps(DivStep) / 1000
    std::int32_t BaselineShift = 0;  // pixels the zero line is moved from the plot centre
};

struct XYView {
    std::int16_t ViewBlock = 0;
    std::int32_t PointCount = 0;  // RangeLast - RangeFirst + 1
    std::int32_t RangeFirst = 1;  // samples of the block, from 1, inclusive
    std::int32_t RangeLast = 0;
    std::int32_t BoxWidth = 0;    // the graph box
    std::int32_t BoxHeight = 0;
    std::int32_t BottomMargin = 0;  // X-scale strip
    std::int32_t LeftMargin = 0;    // Y-scale strip
    std::int32_t PlotWidth = 0;
    std::int32_t PlotHeight = 0;
    std::int32_t PlotCentreX = 0;
    std::int32_t PlotCentreY = 0;
    XYAxisView AxisX;
    XYAxisView AxisY;

    // The plot's geometry for a box of that size (margins already set).
    void SetBox(std::int32_t width, std::int32_t height);
};

struct XYChannel {
    std::int16_t Channel = -1;  // converter channel 0..15, -1: none chosen
    float CodeScale = 0;        // codes per volt in the analysed block
    float CodeOffset = 0;       // volts added after scaling
    std::int32_t MaxCode = 0;   // code of the largest value of the range
    std::int32_t MinCode = 0;   // code of the smallest value
    double MeanCode = 0;
    double Variance = 0;        // volts squared, after the statistics
};

class anlXYData {
public:
    XYView View;
    XYChannel ChannelX;
    XYChannel ChannelY;
    // PointCount + 1 pairs; sample s of the range at index s - RangeFirst, the
    // last element stays (0, 0).
    std::vector<XYPoint> XYPoints;
    double Covariance = 0;
    // "XY View - Block n" or "XY View - Selection in Block n".
    QString Caption;
    // Bumped whenever a channel's codes are loaded anew, so that a cached
    // picture of the curve knows it is stale.
    std::uint64_t PointsRevision = 0;

    // The selection when there is one (its ends in either order), else the
    // whole current block of the global Document; the points start at zero
    // and both channels unset.
    void LoadXYRange();
    // Loads the chosen channel of one axis (isY: the vertical one); a
    // channel already on the other axis is copied from it. `loaded` counts
    // the samples read so far; when `cancel` is set the axis is left unset
    // (no channel, codes 0) and the result is false.
    bool LoadXYChannel(bool isY, const std::atomic<bool>* cancel = nullptr,
                       std::atomic<std::int64_t>* loaded = nullptr);
    // The channel has points in the analysed block.
    bool ChannelHasData(std::int16_t channel) const;
    // Both axes have a channel with a usable scale, so the curve can be drawn.
    bool Drawable() const;
};
