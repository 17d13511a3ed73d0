// The numbers of the live monitor, apart from its window: the sweep of single
// readings, the smoothed value and the extremes, volts per division, the zero
// line's shift and the channel's sign and offset. The window reads the
// driver, hands each reading in here and draws what this keeps.
#pragma once

#include "Document.h"

#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The monitor's own store of single readings: page 0 the sweep being filled,
// page 1 the previous complete one. Point k (1..Count) has x = k - 1 and the
// code as y, ready for a polyline.
struct SweepPage {
    std::int32_t Count = 0;
    std::vector<QPoint> Points;
};
struct SweepStore {
    float Scale = 0;  // the channel's codes per volt
    std::int32_t Samples = 0;
    std::array<SweepPage, 2> Pages;
};

class AmplifierState {
public:
    // Graph geometry: 5 samples share a column, so one sweep fills the width.
    static constexpr std::int32_t SweepLength = 1005;
    static constexpr std::int32_t GraphWidth = 201;
    static constexpr std::int32_t GraphHeight = 181;
    static constexpr std::int32_t CentreY = 90;
    static constexpr std::int32_t DivisionPixels = 40;

    // What a reading asks the window to refresh.
    enum class Refresh { Nothing, Voltage, AllReadouts };

    AmplifierState();

    // The working copy of the converter's channels and the shifts, per channel;
    // bits is the converter's resolution.
    void Reset(const std::vector<ChannelRec>& channels, std::uint8_t bits);

    // Forgets the sweep and the extremes (a new channel or range).
    void ClearSweep();
    // One reading of the loop: wraps the sweep when it is full, stores the
    // code, follows smoothed value and extremes.
    Refresh AddReading(std::int16_t code);

    // Steps the division index of the shown channel (clamped to the table)
    // and recomputes VoltsPerDiv and HalfRange.
    void ChangeScale(std::int32_t delta);
    // Extremes of the sweep just completed (auto-scale at a wrap).
    void ScanSweepExtremes();
    // Volts per division and position that show the extremes on 4.5
    // divisions around the centre row; the window then redraws.
    void FitScaleToSweep();
    // Moves the zero line (pixels), kept within +-HalfRange by ClampShift.
    void ShiftOffset(double delta);
    void ClampShift();

    // Volts of a converter code of the shown channel; false when the channel
    // has no unit scale (nothing can be converted).
    bool HasScale() const;
    double Volts(double code) const;
    QString VoltageText() const;
    QString MaxText() const;
    QString MinText() const;

    // The offset slider: limits from the resolution, the text of a slider
    // value in volts, and the slider value a typed text commits.
    std::int32_t SliderMaximum() const;
    std::int32_t SliderStep() const;
    QString OffsetText(std::int32_t slider, bool unit) const;
    std::int32_t SliderValueOfText(const QString& text) const;

    // Converter codes per pixel row.
    double CodesPerPixel() const;
    // Row of the graph where a code is drawn (the scale panel is one row lower).
    double RowOfCode(double code) const;

    ChannelRec& Local() { return LocalChannels[static_cast<std::size_t>(Channel)]; }
    const ChannelRec& Local() const { return LocalChannels[static_cast<std::size_t>(Channel)]; }
    std::int32_t& Shift() { return ZeroShift[static_cast<std::size_t>(Channel)]; }
    std::int32_t Shift() const { return ZeroShift[static_cast<std::size_t>(Channel)]; }
    float Offset() const { return Local().Offset; }

    std::int16_t Channel = 0;
    std::int32_t Sign = 1;
    bool AutoScale = false;
    std::int32_t SmoothCode = 0;
    std::int32_t MaxCode = 0;
    std::int32_t MinCode = 0;
    bool ReadingsChanged = false;
    float VoltsPerDiv = 0;
    std::int32_t HalfRange = 0;
    std::uint8_t Bits = 12;
    std::vector<ChannelRec> LocalChannels;
    std::vector<std::int32_t> ZeroShift;
    SweepStore Sweep;
};

// The leading number of a text, a comma read as the decimal point; 0 when the
// text does not start with one.
double LeadingNumber(const QString& text);
