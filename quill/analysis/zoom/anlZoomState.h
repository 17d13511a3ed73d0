// The zoom view's model: the block and channel shown, the time and voltage
// scales, the view position and the settings of the window's two scroll
// bars. Plain C++; the window mirrors the bars and draws from it.
#pragma once

#include "ChannelPoints.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What the window sets on one of its scroll bars.
struct ZoomScrollBar {
    std::int32_t Min = 0;
    std::int32_t Max = 32767;
    std::int32_t Value = 0;
    std::int32_t SmallChange = 1;
    std::int32_t LargeChange = 1;
    bool Enabled = false;
};

// One converter channel of the shown block. Its values are read from the
// channel's points as they are drawn or measured, so nothing the window does
// costs more for a longer block; the range comes from the block's summaries.
struct ZoomChannelData {
    bool Loaded = false;
    std::int16_t ColorIndex = 0;
    std::int32_t PointCount = 0;
    float CodeScale = 0;   // codes per volt
    float CodeOffset = 0;  // volts
    float MinValue = 0;
    float MaxValue = 0;
    std::optional<ChannelPoints> Points;

    // A channel measured with scale 0 has no values: nothing is drawn and
    // its readouts show "-".
    bool HasValues() const;
    // Value of sample k (1..PointCount) in volts.
    float Volts(std::int32_t sample) const;
    // Values of samples first.. into out; returns how many were read.
    std::int32_t ReadVolts(std::int32_t first, std::int32_t count, std::vector<float>& out) const;

private:
    mutable std::vector<std::int32_t> codes_;
};

struct ZoomState {
    std::int16_t ViewBlock = 0;
    float ViewRate = 0;
    std::int16_t ViewChannel = 0;
    std::int32_t ViewSamples = 0;
    std::int32_t PlotWidth = 0;
    std::int32_t PlotHeight = 0;
    std::int32_t HalfRange = 0;
    std::int32_t GridRowOffset = 41;
    std::int16_t TimeStep = 0;
    std::int32_t PixelsPerSample = 1;
    std::int32_t PlotCentre = 0;
    std::int32_t BaselineShift = 0;  // positive moves the curve down
    std::int16_t DivStep = 0;
    float VoltsPerDivision = 1;
    std::int32_t ViewStart = 0;  // samples left of the view
    std::array<ZoomChannelData, 16> Channels;

    ZoomScrollBar ScaleBar{-32767, 32767, 0, 1, 1, false};  // scScale
    ZoomScrollBar TimeBar{0, 0, 0, 1, 1, false};            // scTime
    std::int32_t DragStart = 0;

    static constexpr std::int16_t LastTimeStep = 6;
    static constexpr std::int16_t LastDivStep = 18;

    // Takes block `block` of the global Document and channel `channel`, or
    // the first channel with samples when it has none; the channel's
    // division, the scale 1:1. False when no channel of the block has samples.
    bool Load(std::int16_t block, std::int16_t channel);
    // Reads channel c's scale and range once per window.
    void LoadChannel(std::int16_t channel);
    const ZoomChannelData& Shown() const { return Channels[static_cast<std::size_t>(ViewChannel & 15)]; }

    // Samples the graph's width holds at the time scale.
    double Visible() const { return static_cast<double>(PlotWidth) / PixelsPerSample; }

    // DivStep moved by step within 0..18 and the volts per division from it.
    void ChangeDivision(std::int32_t step);
    void SetTimeStep(std::int16_t step);
    void ShiftBaseline(float delta);
    // The range of the shown channel against the graph's height: sets
    // HalfRange, limits the shift and sets up scScale.
    void UpdateScaleScroll(bool keepPosition);
    // The block's length against the graph's width: sets up scTime.
    void UpdateTimeScroll(bool keepPosition);
    // The bars moved by the user.
    void ScaleScrolled();
    void TimeScrolled();
    // pbGraph's new inner size.
    void GraphResized(std::int32_t width, std::int32_t height);
    // The time strip dragged to x; true when the view moved.
    bool DragTime(std::int32_t x);
    // One sample earlier or later; false at the block's ends.
    bool StepLeft();
    bool StepRight();
    // A shift beyond both the range and the graph comes back inside.
    void PullBackBaseline();

private:
    void KeepViewInBlock();
};

// Nearest integer, halves to even, held within 32 bits.
std::int32_t ZoomRound(double value);
