// The picture of the spectrum window's graph box: the spectra of the shown
// channels over a dotted grid, one pixel per bin, 40 pixels per amplitude
// division, with the frequency and amplitude scales, and the values under
// the mouse. Draws into an image; the window shows it.
#pragma once

#include "anlSpectrumData.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

class anlSpectrumPlot {
public:
    anlSpectrumPlot();

    // Margins from the text size of the box's font.
    void SetFont(const QFont& font);
    // Tick distance for a bin width and the grid that goes with it.
    void SetFrequencyScale(float freqStep);
    // Size of the graph box; the plot is what the margins leave.
    void Resize(std::int32_t width, std::int32_t height);
    // DivStep += step within 0..18 and the volts per division it gives.
    void ChangeDivStep(std::int32_t step);
    // The smallest division whose plot height holds maxAmplitude; false
    // (DivStep kept) when none does.
    bool FitDivStep(float maxAmplitude);

    // The whole picture: grid, frequency scale, spectra, amplitude scale.
    void DrawSpectrum(const anlSpectrumData& data);
    void DrawFrequencyAxis(const anlSpectrumData& data);
    void DrawAmplitudeAxis();
    // The labelled rows of the amplitude scale: the first at y = off, then
    // every 40 pixels down to the zero line, rows + 1 of them; the first
    // carries the value top.
    void AmplitudeRows(std::int32_t& off, double& top, std::int32_t& rows) const;

    // Bin under box column x; the readout text and, per shown channel, the
    // row of its marker (-1: none). False when x lies on no bin.
    bool Readout(const anlSpectrumData& data, std::int32_t x, QString& text,
                 std::array<std::int32_t, DocumentChannels>& markY) const;
    // Row of an amplitude in volts (clamped far outside the box).
    double RowOfAmplitude(double volts) const;

    QImage Picture;  // the box's persistent picture
    QFont Font;
    std::int32_t LeftMargin = 0;
    std::int32_t BottomMargin = 0;
    std::int32_t BoxWidth = 0;
    std::int32_t BoxHeight = 0;
    std::int32_t PlotWidth = 0;
    std::int32_t PlotHeight = 0;
    std::int32_t FirstBin = 1;
    std::int32_t BinCount = 0;
    float TickScale = 1;
    float FreqStep = 1;
    std::int32_t DivStep = 8;
    float VoltsPerDivision = 2;

private:
    void BuildGridBitmap();
    void MaskSegment(std::int32_t xa, std::int64_t ya, std::int32_t xb, std::int64_t yb, QRgb pen);

    QImage grid_;
};
