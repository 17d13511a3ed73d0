/*
 * Computes the amplitude spectra shown by the spectrum window and the texts and block made from
 * them. Load picks the analysed range, block rate and FFT sizes, then fills SpecChannels,
 * computing only the channel that is shown. FFT_PointL reads a channel's samples as volts into
 * SpecReal, transforms them, and stores each bin's amplitude as a rounded integer point scaled by
 * CodesPerVolt. SetFFTSize and SetShown recompute on demand. MaximaText, SpectrumText, Amplitude
 * and MakeSpectrumBlock read those stored points back, so every output shows the same rounded
 * values as the plot.
 */
#include "anlSpectrumData.h"

#include "ChannelPoints.h"
#include "Formats.h"
#include "GDIutils.h"
#include "NumberPattern.h"
#include "mFFT.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcSpectrum, "quill.spectrum")

namespace {

const QString Tab = QStringLiteral("\t");
const QString CrLf = QStringLiteral("\r\n");

// The point template: point i = (i - 1, 0), 16385 of them.
std::vector<QPoint> FreshPoints() {
    // When PointTemplate already has the full length it is copied; otherwise the same layout is
    // built here, so x of point k is k - 1.
    if (PointTemplate.size() == static_cast<std::size_t>(PageSamples + 1)) return PointTemplate;
    std::vector<QPoint> points(PageSamples + 1);
    for (int i = 0; i <= PageSamples; ++i) points[i] = QPoint(i - 1, 0);
    return points;
}

}  // namespace

// Example: count 1000 gives 128, 256, 512, because 1024 would exceed the samples. A count of 128
// or less, including zero or negative, gives {128} alone. The doubling is tested in 64 bits so it
// cannot overflow near the int32 limit.
std::vector<std::int32_t> SpectrumFFTSizes(std::int32_t count) {
    std::vector<std::int32_t> sizes{SmallestFFTSize};
    while (sizes.back() < LargestFFTSize && 2 * static_cast<std::int64_t>(sizes.back()) <= count)
        sizes.push_back(2 * sizes.back());
    return sizes;
}

std::int32_t SpectrumCodesPerVolt(float maxAmplitude) {
    // The negated test also sends NaN, zero and negative amplitudes to 1. Example: a largest
    // amplitude of 0.5 V gives 32000 / 0.5 = 64000 codes per volt.
    if (!(maxAmplitude > 0)) return 1;
    const double codes = RoundHalfEven(32000.0 / maxAmplitude);
    // Amplitudes of 64 kV and more would round to 0 codes per volt and every
    // value would be divided by it; below 15 uV the codes overflow.
    return static_cast<std::int32_t>(std::clamp(codes, 1.0, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

anlSpectrumData::anlSpectrumData() = default;

bool anlSpectrumData::Load() {
    const DocHeader& header = Document.Header;
    FromSelection = Selection.Present != 0;
    if (FromSelection) {
        ViewBlock = Selection.Block;
        RangeFirst = std::min(Selection.SampleA, Selection.SampleB);
        RangeLast = std::max(Selection.SampleA, Selection.SampleB);
    } else {
        ViewBlock = header.CurBlock;
        RangeFirst = 1;
        // Without a selection the whole block is used, from sample 1 to its last sample; an
        // invalid current block gives an empty range, and the check below then rejects it.
        RangeLast = 0 <= ViewBlock && ViewBlock < static_cast<std::int16_t>(Document.Blocks.size())
                        ? Document.Blocks[ViewBlock].Samples
                        : 0;
    }
    if (ViewBlock < 0 || ViewBlock >= static_cast<std::int16_t>(Document.Blocks.size()) ||
        ViewBlock >= static_cast<std::int16_t>(Document.Caches.size()))
        return false;
    RangeFirst = std::max(RangeFirst, 1);

    const std::int32_t count = RangeLast - RangeFirst + 1;
    FFTSizes = SpectrumFFTSizes(count);
    // A long range is cut to the largest offered size. Example: samples 1..1000 give FFTSize 512
    // and RangeLast 512. A range of 128 samples or fewer keeps its end, and FFT_PointL repeats its
    // samples to fill 128.
    if (count > SmallestFFTSize) RangeLast = RangeFirst + FFTSizes.back() - 1;
    FFTSize = FFTSizes.back();
    BlockRate = Document.Caches[ViewBlock].Rate;
    // Example: a rate of 1000 with FFTSize 512 gives a bin spacing of about 1.953 Hz.
    FreqStep = BlockRate / static_cast<float>(FFTSize);

    const std::int16_t current = 0 <= header.CurGraph && header.CurGraph < static_cast<std::int16_t>(Document.Graphs.size())
                                     ? Document.Graphs[header.CurGraph].Channel
                                     : -1;
    SpecChannels = {};
    std::int16_t first = -1;
    for (std::int16_t c = 0; c < DocumentChannels; ++c) {
        const ChannelCache& cache = Document.Caches[ViewBlock].Channels[c];
        // Channels with no loaded page or no samples stay HasData false, so SetShown cannot tick
        // them. A channel with scale 0 still counts as having data, but FFT_PointL leaves it
        // uncomputed.
        if (cache.PagesLoaded < 1 || cache.Samples < 1) continue;
        SpectrumChannel& channel = SpecChannels[c];
        channel.Color = c < static_cast<std::int16_t>(Document.Channels.size()) ? Document.Channels[c].Color : 0;
        channel.HasData = true;
        channel.Unscaled = cache.Scale == 0;
        channel.Points = FreshPoints();
        if (first < 0) first = c;
        if (c == current) {
            FFT_PointL(c);
            channel.Shown = true;
        }
    }
    // The fallback runs only when the current graph's channel was not among those with data. Load
    // still returns true when no channel has data.
    if (first >= 0 && ShownChannels().empty()) {
        FFT_PointL(first);
        SpecChannels[first].Shown = true;
    }
    return true;
}

void anlSpectrumData::SetFFTSize(std::int32_t N, bool compute) {
    FFTSize = std::clamp(N, SmallestFFTSize, LargestFFTSize);
    FreqStep = BlockRate / static_cast<float>(FFTSize);
    if (!compute) return;
    for (std::int16_t c = 0; c < DocumentChannels; ++c) {
        // Every flag is cleared before recomputing. A shown channel that FFT_PointL cannot compute
        // therefore stays uncomputed and prints "-".
        SpecChannels[c].Computed = false;
        if (SpecChannels[c].Shown) FFT_PointL(c);
    }
}

void anlSpectrumData::SetShown(std::int16_t c, bool shown) {
    if (c < 0 || c >= DocumentChannels) return;
    SpectrumChannel& channel = SpecChannels[c];
    if (!shown) {
        channel.Shown = false;
        return;
    }
    if (!channel.HasData) return;
    // The spectrum is computed lazily, only on the first tick after the size last changed.
    if (!channel.Computed) FFT_PointL(c);
    channel.Shown = true;
}

void anlSpectrumData::ForwardFFT(std::int32_t N) {
    if (N < 2 || SpecReal.size() < static_cast<std::size_t>(N) || SpecImag.size() < static_cast<std::size_t>(N)) return;
    FourierTransform(SpecReal.data(), SpecImag.data(), N, false);
}

void anlSpectrumData::FFT_PointL(std::int16_t c) {
    if (c < 0 || c >= DocumentChannels) return;
    SpectrumChannel& channel = SpecChannels[c];
    const ChannelPoints points(ViewBlock, c);
    if (!points.Loaded()) return;
    if (points.Scale() == 0) {
        qCDebug(lcSpectrum) << "channel" << c << "of block" << ViewBlock << "has scale 0; no spectrum";
        return;
    }
    if (channel.Points.size() != static_cast<std::size_t>(PageSamples + 1)) channel.Points = FreshPoints();

    const std::int32_t N = FFTSize;
    // The buffers are refilled with zeros on each call, so SpecImag starts at zero and unread
    // positions stay zero.
    SpecReal.assign(static_cast<std::size_t>(N) + 1, 0.0f);
    SpecImag.assign(static_cast<std::size_t>(N) + 1, 0.0f);
    SpecAmp.assign(static_cast<std::size_t>(N) + 1, 0.0f);

    // The range's samples, at most N of them, as volts.
    const std::int32_t last = std::min(RangeLast, points.Samples());
    const std::int32_t wanted = std::clamp(last - RangeFirst + 1, 0, N);
    std::vector<std::int32_t> codes(static_cast<std::size_t>(wanted));
    // Read may return fewer samples than requested. Only the returned count is used as loaded.
    const std::int32_t loaded = wanted > 0 ? points.Read(RangeFirst, wanted, codes.data()) : 0;
    const float scale = points.Scale();
    const float offset = points.Offset();
    for (std::int32_t i = 0; i < loaded; ++i) SpecReal[i] = static_cast<float>(codes[i]) / scale + offset;
    // A short range is repeated until N values are there.
    if (loaded > 0) {
        // Example: 100 loaded samples with N = 128 put samples 0..27 again at positions 100..127.
        // If nothing was loaded, the input stays all zero and so does every amplitude.
        for (std::int32_t i = loaded; i < N; ++i) SpecReal[i] = SpecReal[i - loaded];
    }

    ForwardFFT(N);

    // Bin 0, the mean value, is skipped. Bins 1..N/2 are scaled by 2/N, so a sine of amplitude A
    // centred on a bin reads A volts.
    const std::int32_t half = N / 2;
    channel.MaxAmplitude = 0;
    channel.MaxBin = 0;
    for (std::int32_t k = 1; k <= half; ++k) {
        const float re = SpecReal[k];
        const float im = SpecImag[k];
        SpecAmp[k] = 2.0f * std::sqrt(re * re + im * im) / static_cast<float>(N);
        // The strict comparison keeps the lowest bin when several bins share the maximum.
        if (SpecAmp[k] > channel.MaxAmplitude) {
            channel.MaxAmplitude = SpecAmp[k];
            channel.MaxBin = k;
        }
    }
    channel.CodesPerVolt = SpectrumCodesPerVolt(channel.MaxAmplitude);
    const double codesPerVolt = channel.CodesPerVolt;
    for (std::int32_t k = 1; k <= half; ++k) {
        // Example: 0.25 V at 64000 codes per volt is stored as y = 16000.
        const double y = std::min(RoundHalfEven(SpecAmp[k] * codesPerVolt), static_cast<double>(std::numeric_limits<std::int32_t>::max()));
        channel.Points[k] = QPoint(k - 1, static_cast<int>(y));
    }
    channel.Computed = true;
}

float anlSpectrumData::Amplitude(std::int16_t c, std::int32_t k) const {
    const SpectrumChannel& channel = SpecChannels[c];
    if (k < 0 || k >= static_cast<std::int32_t>(channel.Points.size())) return 0;
    // This divides the stored rounded code rather than using SpecAmp, so the readout matches the
    // plotted point.
    return static_cast<float>(channel.Points[k].y()) / static_cast<float>(channel.CodesPerVolt);
}

std::vector<std::int16_t> anlSpectrumData::ShownChannels() const {
    std::vector<std::int16_t> shown;
    for (std::int16_t c = 0; c < DocumentChannels; ++c) {
        if (SpecChannels[c].Shown) shown.push_back(c);
    }
    return shown;
}

QString anlSpectrumData::MaximaText() const {
    // Each line is ended by CrLf.
    QString text = QStringLiteral("Max") + Tab + QStringLiteral("A, V") + Tab + QStringLiteral("F, Hz") + Tab + CrLf;
    for (std::int16_t c : ShownChannels()) {
        const SpectrumChannel& channel = SpecChannels[c];
        text += QStringLiteral("Ch%1:").arg(c + 1) + Tab;
        if (channel.Computed) {
            text += PatternNumber(channel.MaxAmplitude, 1, 4) + Tab +
                    PatternNumber(static_cast<float>(channel.MaxBin) * FreqStep, 1, 3);
        } else {
            text += QStringLiteral("-") + Tab + QStringLiteral("-");
        }
        text += CrLf;
    }
    return text;
}

QString anlSpectrumData::SpectrumText() const {
    const std::vector<std::int16_t> shown = ShownChannels();
    QString text = QStringLiteral("F[Hz]");
    for (std::int16_t c : shown) text += Tab + QStringLiteral("Ch%1[V]").arg(c + 1);
    const std::int32_t half = FFTSize / 2;
    text.reserve(text.size() + half * (12 + 12 * static_cast<int>(shown.size())));
    for (std::int32_t k = 1; k <= half; ++k) {
        // Eight decimals need more digits than a float holds: the values are
        // worked out in double.
        text += CrLf + PatternNumber(k * static_cast<double>(FreqStep), 1, 8);
        for (std::int16_t c : shown) {
            const SpectrumChannel& channel = SpecChannels[c];
            text += Tab;
            text += channel.Computed
                        ? PatternNumber(static_cast<double>(channel.Points[k].y()) / channel.CodesPerVolt, 1, 8)
                        : QStringLiteral("-");
        }
    }
    return text;
}

bool anlSpectrumData::MakeSpectrumBlock(BlockRec& block) const {
    std::vector<std::int16_t> columns;
    for (std::int16_t c : ShownChannels()) {
        // Shown channels that are not computed are left out of the block rather than written as
        // zeros.
        if (SpecChannels[c].Computed) columns.push_back(c);
    }
    if (columns.empty()) return false;
    const std::int32_t samples = FFTSize / 2;
    block = BlockRec{};
    block.Samples = samples;
    // The block's samples are frequency bins, so the rate is the reciprocal of the bin spacing.
    // Example: a spacing of 1.953 Hz gives a rate of 0.512.
    block.Rate = 1.0f / FreqStep;
    block.Bits = 16;
    block.ADCName = QStringLiteral("Spectrum");
    block.Title = QStringLiteral("Spectrum");
    block.Start = DateFromDateTime(QDateTime::currentDateTime());
    block.Columns = static_cast<std::int16_t>(columns.size());
    block.ChannelOf = columns;
    block.Offset.assign(columns.size(), 0.0f);
    block.PageCount = 1;
    PageRec page;
    page.Count = samples;
    page.Data.Reset(block.Columns, PageSamples);
    for (std::size_t col = 0; col < columns.size(); ++col) {
        const SpectrumChannel& channel = SpecChannels[columns[col]];
        // The scale is the channel's codes per volt, so the stored codes read back as the plotted
        // volts.
        block.Scale.push_back(static_cast<float>(channel.CodesPerVolt));
        const int column = static_cast<int>(col);
        page.Data(column, 0) = columns[col];
        page.Data(column, 1) = 0;
        // Bin k - 1 is sample k; bin N/2 has no sample.
        for (std::int32_t k = 2; k <= samples; ++k) {
            const int y = channel.Points[k - 1].y();
            // CodesPerVolt puts the largest amplitude near 32000, so clamping to 16 bits only
            // affects values outside that.
            page.Data(column, k) = static_cast<std::int16_t>(std::clamp(y, -32768, 32767));
        }
    }
    block.Pages.push_back(std::move(page));
    return true;
}
