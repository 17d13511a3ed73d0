#include "anlHistogramBins.h"

#include "ChannelPoints.h"
#include "Formats.h"
#include "GDIutils.h"
#include "anlDataPadCalc.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

void CountChannelCodes(HistChannel& record, const ChannelPoints& points, std::int32_t first, std::int32_t last) {
    record.Counts.Count(points, first, last, record.CodeScale < 0 ? -1 : 1);
    const std::int64_t n = record.Counts.PosCount + record.Counts.NegCount;
    record.MeanCode = n > 0 ? static_cast<std::int32_t>(RoundHalfEven(static_cast<double>(record.Counts.Sum) / n)) : 0;
    record.CodeScale = std::fabs(record.CodeScale);
    record.Counted = true;
}

void SetupIntervals(const HistChannel& record, std::int16_t& widestStep, std::int16_t& narrowestStep) {
    if (record.CodeScale == 0) return;
    const float resolution = 1 / record.CodeScale;
    const float span = (record.Counts.MaxCode - record.Counts.MinCode) / record.CodeScale;
    const auto width = [](int i) { return ScaleSteps[i] / 1000.0f; };
    int narrowest = 18;
    while (narrowest > 0 && !(width(narrowest) > resolution)) --narrowest;
    int widest = narrowest;
    while (widest >= 0 && !(width(widest) > span)) --widest;
    if (widest < 0) widest = widestStep;
    // No more than 200 bins over the span.
    while (narrowest > 0 && span * 1000 / ScaleSteps[narrowest] > 200) --narrowest;
    narrowestStep = static_cast<std::int16_t>(narrowest);
    widestStep = static_cast<std::int16_t>(std::clamp(widest, 0, narrowest));
}

int MiddleInterval(std::int16_t widestStep, std::int16_t narrowestStep) {
    return (widestStep + narrowestStep) / 2 - widestStep;
}

QString IntervalText(std::int16_t step) {
    const double mv = ScaleSteps[std::clamp<int>(step, 0, 18)];
    if (mv < 100) return GeneralNumberText(mv, 7) + QStringLiteral("mV");
    if (mv < 100000) return GeneralNumberText(mv / 1000, 7) + QStringLiteral(" V");
    return GeneralNumberText(mv / 1000000, 7) + QStringLiteral("kV");
}

namespace {

// The decimal a float stands for: its shortest text that reads back as the
// same float (0.005 for 0.005f, which is 0.004999999888).
double DecimalOf(float value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double decimal = value;
    if (written.ec == std::errc()) std::from_chars(text, written.ptr, decimal);
    return decimal;
}

}  // namespace

HistogramBins ComputeBins(const HistChannel& record, float interval) {
    HistogramBins bins;
    bins.Interval = interval;
    const CodeCounts& counts = record.Counts;
    if (!(interval > 0) || record.CodeScale == 0 || counts.Empty()) return bins;
    const float minV = counts.MinCode / record.CodeScale + record.CodeOffset;
    float centre = minV < 0 ? std::floor((minV + interval / 2) / interval) * interval : std::trunc(minV / interval) * interval;
    if (centre + interval / 2 < minV) centre += interval;

    // A bin holds the codes whose values lie from its lower edge up to, not
    // including, its upper edge. The edges are laid at the decimals the
    // centre and the width stand for, in double: a float centre near a large
    // offset is off by a sizeable share of a code (its step at 1000 V is
    // 6e-5 V), which moved codes between bins once the offset was added. What
    // is left is the scale's float step and double rounding: an edge within
    // that of a code counts as on it.
    const double width = DecimalOf(interval);
    const double scale = record.CodeScale;
    const double offset = record.CodeOffset;
    double first = std::nearbyint(centre / width);  // the centre of bin 0 is first x width
    const auto edge = [&](std::int32_t j) { return ((first + j - 0.5) * width - offset) * scale; };
    const auto slack = [&](std::int32_t j) {
        const double e = edge(j);
        const double rounding = 4 * std::numeric_limits<double>::epsilon() *
                                (std::fabs((first + j - 0.5) * width) + std::fabs(offset)) * std::fabs(scale);
        return 1e-4 + 0x1p-22 * std::fabs(e) + rounding;
    };
    const auto firstCode = [&](std::int32_t j) {
        return static_cast<std::int32_t>(std::clamp(std::ceil(edge(j) - slack(j)), -2.0e9, 2.0e9));
    };
    // Bin 0 holds the lowest code by these edges too; the float minimum can
    // lie a hair across an edge that the code lies on.
    if (firstCode(0) > counts.MinCode) {
        --first;
    } else if (firstCode(1) <= counts.MinCode) {
        ++first;
    }
    bins.FirstCentre = static_cast<float>(first * width);
    // The last bin is the first whose upper edge reaches the highest code (a
    // code on that edge counts in it). With the lowest code in bin 0, one bin
    // more than the span needs always reaches it.
    const auto reaches = [&](std::int32_t n) { return edge(n) + slack(n) >= counts.MaxCode; };
    const double enough = std::ceil((counts.MaxCode - counts.MinCode) / (width * std::fabs(scale))) + 1;
    auto n = static_cast<std::int32_t>(std::clamp(enough, 1.0, 2.0e9));
    while (n > 1 && reaches(n - 1)) --n;

    bins.HistBins.resize(n);
    std::int32_t lo = counts.MinCode;
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t hi = j + 1 < n ? std::min(firstCode(j + 1) - 1, counts.MaxCode) : counts.MaxCode;
        bins.HistBins[j] = static_cast<std::int32_t>(counts.Between(lo, hi));
        lo = std::max(lo, hi + 1);
    }
    return bins;
}

QString DecimalsText(double value, int minDecimals, int maxDecimals) {
    QString text = QString::number(RoundHalfEven(value, maxDecimals), 'f', maxDecimals);
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) {
        qsizetype keep = text.size();
        while (keep > point + 1 + minDecimals && text[keep - 1] == u'0') --keep;
        text.truncate(keep == point + 1 ? point : keep);
    }
    // A negative value that rounds to zero reads as zero.
    if (text.startsWith(u'-') && !std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
        text.remove(0, 1);
    return text.replace(u'.', QLocale().decimalPoint());
}

QString HistogramText(const HistogramBins& bins, const QString& title) {
    QString text = QStringLiteral("Voltage[V]\tN(\"") + title + QStringLiteral("\")");
    for (std::int32_t j = 0; j < bins.HistBinCount(); ++j) {
        const float centre = bins.FirstCentre + j * bins.Interval;
        text += QStringLiteral("\r\n") + DecimalsText(centre, 1, 4) + u'\t' + QString::number(bins.HistBins[j]);
    }
    return text;
}

QString HistogramStatistics(const HistChannel& record) {
    const CodeCounts& c = record.Counts;
    const auto volts = [&](std::int32_t code) {
        return record.CodeScale == 0 ? QStringLiteral("-") : FormatVolts(code / record.CodeScale + record.CodeOffset);
    };
    return QStringLiteral("Points:\t") + QString::number(c.PosCount + c.NegCount) + QStringLiteral("\r\nMax:\t") +
           volts(c.MaxCode) + QStringLiteral("\r\nMin:\t") + volts(c.MinCode) + QStringLiteral("\r\nMean:\t") +
           volts(record.MeanCode) + QStringLiteral("\r\n");
}
