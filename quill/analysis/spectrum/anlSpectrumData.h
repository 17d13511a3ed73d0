// The amplitude spectra the spectrum window shows: the analysed range of one
// block and its FFT sizes, one spectrum per converter channel, and the texts
// and the block made from them. Plain C++ over the document's channel caches.
#pragma once

#include "Document.h"

#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Smallest and largest number of points transformed.
inline constexpr std::int32_t SmallestFFTSize = 128;
inline constexpr std::int32_t LargestFFTSize = 32768;

struct SpectrumChannel {
    std::int16_t Color = 0;
    bool HasData = false;
    // The cache's scale is 0: its codes mean no voltage, so no spectrum is
    // made and its values read "-".
    bool Unscaled = false;
    bool Computed = false;
    // Point k = 1..N/2: (k - 1, amplitude of bin k x CodesPerVolt, rounded).
    std::vector<QPoint> Points;
    float MaxAmplitude = 0;
    std::int32_t MaxBin = 0;
    std::int32_t CodesPerVolt = 1;
    bool Shown = false;
};

// The FFT sizes offered for a range of count samples: 128 alone up to 128
// samples, else 128 doubling while twice the last still fits, at most 32768.
std::vector<std::int32_t> SpectrumFFTSizes(std::int32_t count);

// Codes per volt that put the largest amplitude near 32000 (1 for none);
// kept within 1..2^31 - 1 where the amplitude is too small or too large.
std::int32_t SpectrumCodesPerVolt(float maxAmplitude);

class anlSpectrumData {
public:
    anlSpectrumData();

    // Range, rate and channels of the selection, else of the current block;
    // the largest FFT size is chosen and the current graph's channel (else
    // the first one with data) is computed and shown. False when the
    // document has no such block.
    bool Load();
    // A new FFT size: the shown channels are computed again, the others
    // marked not computed. compute false only sets the size.
    void SetFFTSize(std::int32_t N, bool compute = true);
    // The spectrum of channel c for the current size (nothing for a channel
    // without data).
    void FFT_PointL(std::int16_t c);
    // Ticks or unticks a channel; a ticked one is computed when it is not.
    void SetShown(std::int16_t c, bool shown);

    // "Max" Tab "A, V" Tab "F, Hz" Tab, then a line per shown channel.
    QString MaximaText() const;
    // The frequency and amplitude of every bin 1..N/2 of the shown channels.
    QString SpectrumText() const;
    // The amplitude of bin k of channel c in volts, as plotted.
    float Amplitude(std::int16_t c, std::int32_t k) const;
    // The shown channels in ascending order.
    std::vector<std::int16_t> ShownChannels() const;
    // Convert to Block's block: a column per shown channel whose samples are
    // the amplitudes of bins 0..N/2 - 1. False when no channel can be converted.
    bool MakeSpectrumBlock(BlockRec& block) const;

    std::int16_t ViewBlock = 0;
    std::int32_t RangeFirst = 1;
    std::int32_t RangeLast = 0;
    bool FromSelection = false;
    float BlockRate = 0;
    std::int32_t FFTSize = SmallestFFTSize;
    float FreqStep = 0;
    std::vector<std::int32_t> FFTSizes;
    std::vector<float> SpecReal;
    std::vector<float> SpecImag;
    std::vector<float> SpecAmp;
    std::array<SpectrumChannel, DocumentChannels> SpecChannels;

private:
    // Forward transform of SpecReal/SpecImag elements 0..N-1, in place.
    void ForwardFFT(std::int32_t N);
};
