/*
 * Supplies the data pad's group and measurement names, and turns one chosen measurement into a
 * tab-separated pad line. BuildPadLine picks the head and dispatches by group. Block and selection
 * values come from the document's block record and the analysed range. Channel values come from a
 * DataPadMeasure built on the channel's points and clipped range. That class reads codes in chunks
 * of 4096 through ForEach. Minimum, maximum and slope results are left in its shared fields
 * MinCode, MaxCode, MinPos and MaxPos, so each measurement calls the matching Calc method just
 * before reading them. Median and mode come from a CodeCounts histogram rather than a sort.
 */
#include "anlDataPadCalc.h"

#include "ChannelPoints.h"
#include "CodeCounts.h"
#include "Document.h"
#include "DocumentFormats.h"
#include "Formats.h"
#include "LinearRegression.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

// Display names of the groups; an unknown value gives an empty string.
QString PadGroupName(PadGroup group) {
    switch (group) {
    case PadGroup::BlockInformation: return QStringLiteral("Block Information");
    case PadGroup::Selection: return QStringLiteral("Selection");
    case PadGroup::Statistic: return QStringLiteral("Statistic");
    case PadGroup::Slope: return QStringLiteral("Slope");
    case PadGroup::Integral: return QStringLiteral("Integral");
    }
    return {};
}

// Each name listed here must match a string tested in the matching *Value function below, or the
// line gets an empty value.
QStringList PadMeasurements(PadGroup group) {
    switch (group) {
    case PadGroup::BlockInformation:
        return {QStringLiteral("Block Title"),      QStringLiteral("Block Start Date"), QStringLiteral("Block Start Time"),
                QStringLiteral("Sampling Rate"),    QStringLiteral("Sample Interval"),  QStringLiteral("Block Duration"),
                QStringLiteral("Samples in Block"), QStringLiteral("ADC Name"),         QStringLiteral("ADC Resolution")};
    case PadGroup::Selection:
        return {QStringLiteral("Start Point"), QStringLiteral("Start Time"),       QStringLiteral("End Point"),
                QStringLiteral("End Time"),    QStringLiteral("Number of Points"), QStringLiteral("Duration")};
    case PadGroup::Statistic:
        return {QStringLiteral("Number of Points"), QStringLiteral("Maximum Value"),   QStringLiteral("Time at Maximum"),
                QStringLiteral("Minimum Value"),    QStringLiteral("Time at Minimum"), QStringLiteral("Max - Min"),
                QStringLiteral("(Max + Min)/2"),    QStringLiteral("1/3Max + 2/3Min"), QStringLiteral("Mean"),
                QStringLiteral("Median"),           QStringLiteral("Mode"),            QStringLiteral("RMS"),
                QStringLiteral("Variance"),         QStringLiteral("Standard Deviation"),
                QStringLiteral("Standard Error")};
    case PadGroup::Slope:
        return {QStringLiteral("Average Slope"), QStringLiteral("Maximum Slope"), QStringLiteral("Time at Maximum Slope"),
                QStringLiteral("Minimum Slope"), QStringLiteral("Time at Minimum Slope")};
    case PadGroup::Integral:
        return {QStringLiteral("Integral"), QStringLiteral("Integral from Minimum"), QStringLiteral("Integral from Start"),
                QStringLiteral("Positive Integral"), QStringLiteral("Negative Integral")};
    }
    return {};
}

// Block Information and Selection come from the block record and range alone, so only these three
// groups need a loaded channel.
bool PadGroupReadsChannel(PadGroup group) {
    return group == PadGroup::Statistic || group == PadGroup::Slope || group == PadGroup::Integral;
}

// Formats to digits significant figures in the default locale, without group separators.
QString GeneralNumberText(double value, int digits) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'G', digits);
}

// Clips the range to 1..Samples(); a range lying wholly outside gives n_ = 0 instead of a negative
// count.
DataPadMeasure::DataPadMeasure(const ChannelPoints& points, std::int32_t rangeFirst, std::int32_t rangeLast)
    : points_(points), scale_(points.Scale()), offset_(points.Offset()) {
    first_ = std::max(rangeFirst, 1);
    last_ = std::min(rangeLast, points.Samples());
    n_ = std::max(last_ - first_ + 1, 0);
}

// Reads up to 4096 codes per call and stops early on a short read of 0 or less; visit gets the
// 1-based sample index and its raw code.
template <typename Visit>
void DataPadMeasure::ForEach(Visit visit) const {
    std::array<std::int32_t, 4096> chunk;
    for (std::int32_t s = first_; s <= last_;) {
        const std::int32_t n = points_.Read(s, std::min<std::int32_t>(chunk.size(), last_ - s + 1), chunk.data());
        if (n <= 0) return;
        for (std::int32_t i = 0; i < n; ++i) visit(s + i, chunk[i]);
        s += n;
    }
}

// Compares raw codes, then swaps for a negative scale, so MaxCode always names the largest value
// and MinCode the smallest.
void DataPadMeasure::CalcMinMax() {
    if (n_ < 1) return;
    // Seeded from the first sample; ForEach visits it again, which cannot change the result.
    MinCode = MaxCode = points_.Y(first_);
    MinPos = MaxPos = first_;
    ForEach([this](std::int32_t s, std::int32_t code) {
        if (code < MinCode) {
            MinCode = code;
            MinPos = s;
        }
        if (code > MaxCode) {
            MaxCode = code;
            MaxPos = s;
        }
    });
    // An inverted channel's largest code is its smallest value.
    if (scale_ < 0) {
        std::swap(MinCode, MaxCode);
        std::swap(MinPos, MaxPos);
    }
}

// MinCode and MaxCode are reused here for the steps (code differences) of smallest and largest
// magnitude, with MinPos and MaxPos set to the later sample of each step.
bool DataPadMeasure::CalcMinMaxSlope() {
    if (n_ < 2) return false;
    // The reader gives the codes in order across pages, so the step over a
    // page boundary needs no bookkeeping in the cache.
    std::int32_t previous = points_.Y(first_);
    // Seeded with the first step, so fewer than two samples return false before this is reached.
    MinCode = MaxCode = points_.Y(first_ + 1) - previous;
    MinPos = MaxPos = first_ + 1;
    bool started = false;
    ForEach([&](std::int32_t s, std::int32_t code) {
        if (!started) {  // the first sample has no step of its own
            started = true;
            previous = code;
            return;
        }
        // Codes 10, 13, 11 give steps +3 at sample 2 and -2 at sample 3: MaxCode becomes 3 and
        // MinCode -2.
        const std::int32_t d = code - previous;
        previous = code;
        // Strict comparisons keep the earliest step among equal magnitudes.
        if (std::abs(d) < std::abs(MinCode)) {
            MinCode = d;
            MinPos = s;
        }
        if (std::abs(d) > std::abs(MaxCode)) {
            MaxCode = d;
            MaxPos = s;
        }
    });
    return true;
}

// Value of the first sample in the range, or 0 for an empty range.
double DataPadMeasure::FirstValue() const { return n_ > 0 ? Value(points_.Y(first_)) : 0.0; }

double DataPadMeasure::CalcMean() const {
    std::int64_t sum = 0;
    ForEach([&](std::int32_t, std::int32_t code) { sum += code; });
    // Sums integer codes exactly and converts once: codes 10, 20, 30 at scale 10 give Value(0) +
    // 2.
    return n_ > 0 ? Value(0) + static_cast<double>(sum) / n_ / scale_ : 0.0;
}

// Two passes: the mean first, then squared deviations divided by n (not n - 1).
double DataPadMeasure::CalcVariance() const {
    const double mean = CalcMean();
    double sum = 0;
    ForEach([&](std::int32_t, std::int32_t code) {
        const double d = Value(code) - mean;
        sum += d * d;
    });
    return n_ > 0 ? sum / n_ : 0.0;
}

double DataPadMeasure::CalcRMS() const {
    double sum = 0;
    ForEach([&](std::int32_t, std::int32_t code) {
        const double v = Value(code);
        sum += v * v;
    });
    return n_ > 0 ? std::sqrt(sum / n_) : 0.0;
}

// The code table is sign-normalised, so a larger code means a larger value; dividing by |scale|
// and adding offset_ turns the chosen code into a value.
double DataPadMeasure::CalcMedianMode(bool mode) const {
    const int sign = scale_ < 0 ? -1 : 1;
    CodeCounts counts;
    counts.Count(points_, first_, last_, sign);
    // Both bounds are widened to include 0 because the walks start from code 0.
    const std::int32_t kmax = std::max(counts.MaxCode, 0);
    const std::int32_t kmin = std::min(counts.MinCode, 0);
    std::int32_t result = 0;
    // Negatives use a strict test and positives use >=, so for equal counts the code nearest 0
    // among negatives loses to any positive, and larger positives win.
    if (mode) {
        // Among codes of equal count the largest wins.
        std::uint32_t best = 0;
        for (std::int32_t k = 1; k <= -kmin; ++k) {
            if (counts.Second(k) > best) {
                best = counts.Second(k);
                result = -k;
            }
        }
        for (std::int32_t k = 0; k <= kmax; ++k) {
            if (counts.First(k) >= best) {
                best = counts.First(k);
                result = k;
            }
        }
    } else {
        // Walk outwards from code 0 into the larger half to the middle sample.
        const std::int64_t p = counts.PosCount, m = counts.NegCount;
        // The middle sample lies among the negative codes when there are more of them; p = 3, m =
        // 5 gives r = 1, so the first code below 0 with a count is the result.
        if (p == 0 || m > p) {
            std::int64_t r = (m - p + 1) / 2;
            for (std::int32_t k = 1; k <= -kmin; ++k) {
                if (r - counts.Second(k) <= 0) {
                    result = -k;
                    break;
                }
                r -= counts.Second(k);
            }
        } else {
            // Otherwise walk 0, 1, 2, ...; p = 6, m = 2 gives r = 2, skipping codes until the
            // running count reaches 2.
            std::int64_t r = (p - m + 1) / 2;
            for (std::int32_t k = 0; k <= kmax; ++k) {
                if (r - counts.First(k) <= 0) {
                    result = k;
                    break;
                }
                r -= counts.First(k);
            }
        }
    }
    return result / std::fabs(static_cast<double>(scale_)) + offset_;
}

// Needs at least two samples; LinearRegression gets the values at indices 1..n_ and returns the
// slope per sample.
bool DataPadMeasure::GetAverageSlope(float& slope) const {
    if (n_ < 2) return false;
    // Index 0 is unused so that sample first_ lands at index 1.
    std::vector<float> values(static_cast<std::size_t>(n_) + 1);
    // offset_ is left out because it shifts every value equally.
    ForEach([&](std::int32_t s, std::int32_t code) { values[s - first_ + 1] = code / scale_; });
    float intercept = 0;
    return LinearRegression(values, slope, intercept, 1, n_);
}

// Sum of (code / scale_ + offset_ - base) over the range, done with one exact integer sum of codes
// and a single conversion.
double DataPadMeasure::SumFrom(double base) const {
    std::int64_t sum = 0;
    ForEach([&](std::int32_t, std::int32_t code) { sum += code; });
    return static_cast<double>(sum) / scale_ + n_ * (offset_ - base);
}

// Sums only values above 0; SumNegative mirrors it for values below 0.
double DataPadMeasure::SumPositive() const {
    double sum = 0;
    ForEach([&](std::int32_t, std::int32_t code) {
        const double v = Value(code);
        if (v > 0) sum += v;
    });
    return sum;
}

double DataPadMeasure::SumNegative() const {
    double sum = 0;
    ForEach([&](std::int32_t, std::int32_t code) {
        const double v = Value(code);
        if (v < 0) sum += v;
    });
    return sum;
}

namespace {

QString Volts(double v) { return FormatVolts(static_cast<float>(v)); }
// Rounds to float first, so the value prints with float precision at 7 digits.
QString Single(double v) { return GeneralNumberText(static_cast<float>(v), 7); }

QString BlockValue(const PadContext& c, const QString& name) {
    const BlockRec& block = Document.Blocks[c.ViewBlock];
    const float rate = block.Rate;
    if (name == QLatin1String("Block Title")) return block.Title;
    if (name == QLatin1String("Block Start Date")) return ShortDateText(DateTimeFromDate(block.Start).date());
    if (name == QLatin1String("Block Start Time")) return LongTimeText(DateTimeFromDate(block.Start).time());
    if (name == QLatin1String("Sampling Rate")) return FormatRate(rate);
    if (name == QLatin1String("Sample Interval")) return FormatSeconds(1.0 / rate);
    // Duration is samples over rate: 10000 samples at 1000 Hz give 10 s.
    if (name == QLatin1String("Block Duration")) return FormatSeconds(block.Samples / static_cast<double>(rate));
    if (name == QLatin1String("Samples in Block")) return QString::number(block.Samples);
    if (name == QLatin1String("ADC Name")) return block.ADCName;
    if (name == QLatin1String("ADC Resolution")) return QString::number(block.Bits) + QStringLiteral(" bit");
    return {};
}

QString SelectionValue(const PadContext& c, const QString& name) {
    const double rate = Document.Blocks[c.ViewBlock].Rate;
    if (name == QLatin1String("Start Point")) return QString::number(c.RangeFirst);
    // Point numbers are divided by the rate as they stand.
    if (name == QLatin1String("Start Time")) return FormatSeconds(c.RangeFirst / rate);
    if (name == QLatin1String("End Point")) return QString::number(c.RangeLast);
    if (name == QLatin1String("End Time")) return FormatSeconds(c.RangeLast / rate);
    if (name == QLatin1String("Number of Points")) return QString::number(c.RangeLast - c.RangeFirst + 1);
    // Duration counts intervals, not points: points 1..1000 at 1000 Hz give 999 ms while Number of
    // Points gives 1000.
    if (name == QLatin1String("Duration")) return FormatSeconds((c.RangeLast - c.RangeFirst) / rate);
    return {};
}

QString StatisticValue(DataPadMeasure& m, double rate, const QString& name) {
    // Measurements before CalcMinMax return without the extra min/max pass.
    if (name == QLatin1String("Number of Points")) return QString::number(m.N());
    const double scale = m.Scale();
    if (name == QLatin1String("Mean")) return Volts(m.CalcMean());
    if (name == QLatin1String("Median")) return Volts(m.CalcMedianMode(false));
    if (name == QLatin1String("Mode")) return Volts(m.CalcMedianMode(true));
    if (name == QLatin1String("RMS")) return Single(m.CalcRMS());
    if (name == QLatin1String("Variance")) return Single(m.CalcVariance());
    // Square roots are printed with 15 digits, not through Single.
    if (name == QLatin1String("Standard Deviation")) return GeneralNumberText(std::sqrt(m.CalcVariance()), 15);
    if (name == QLatin1String("Standard Error")) return GeneralNumberText(std::sqrt(m.CalcVariance() / m.N()), 15);
    m.CalcMinMax();
    if (name == QLatin1String("Maximum Value")) return Volts(m.Value(m.MaxCode));
    // Sample 1 is time 0, so (pos - 1) / rate: sample 501 at 1000 Hz is 0.5 s.
    if (name == QLatin1String("Time at Maximum")) return FormatSeconds((m.MaxPos - 1) / rate);
    if (name == QLatin1String("Minimum Value")) return Volts(m.Value(m.MinCode));
    if (name == QLatin1String("Time at Minimum")) return FormatSeconds((m.MinPos - 1) / rate);
    // After the swap in CalcMinMax this stays positive for a negative scale: raw codes -50..30 at
    // scale -10 give (-50 - 30) / -10 = 8.
    if (name == QLatin1String("Max - Min")) return Volts((m.MaxCode - m.MinCode) / scale);
    if (name == QLatin1String("(Max + Min)/2")) return Volts((m.Value(m.MaxCode) + m.Value(m.MinCode)) / 2);
    if (name == QLatin1String("1/3Max + 2/3Min")) return Volts(m.Value(m.MaxCode) / 3 + 2 * m.Value(m.MinCode) / 3);
    return {};
}

QString SlopeValue(DataPadMeasure& m, double rate, const QString& name) {
    const QString perSecond = QStringLiteral(" V/s");
    if (name == QLatin1String("Average Slope")) {
        float slope = 0;
        // Fewer than two samples or a failed regression show "-".
        if (!m.GetAverageSlope(slope)) return QStringLiteral("-");
        return Single(slope * rate) + perSecond;
    }
    if (!m.CalcMinMaxSlope()) return QStringLiteral("-");
    // Code step per sample over scale, times rate, gives volts per second.
    if (name == QLatin1String("Maximum Slope")) return Single(m.MaxCode / m.Scale() * rate) + perSecond;
    if (name == QLatin1String("Time at Maximum Slope")) return FormatSeconds((m.MaxPos - 1) / rate);
    if (name == QLatin1String("Minimum Slope")) return Single(m.MinCode / m.Scale() * rate) + perSecond;
    if (name == QLatin1String("Time at Minimum Slope")) return FormatSeconds((m.MinPos - 1) / rate);
    return {};
}

// Sum of values times the sample interval: 500 samples of 2 at 1000 Hz give 1000 / 1000 = 1 V*s.
QString IntegralValue(DataPadMeasure& m, double rate, const QString& name) {
    double sum = 0;
    if (name == QLatin1String("Integral")) {
        sum = m.SumFrom(0);
    } else if (name == QLatin1String("Integral from Minimum")) {
        m.CalcMinMax();
        sum = m.SumFrom(m.Value(m.MinCode));
    } else if (name == QLatin1String("Integral from Start")) {
        sum = m.SumFrom(m.FirstValue());
    } else if (name == QLatin1String("Positive Integral")) {
        sum = m.SumPositive();
    } else if (name == QLatin1String("Negative Integral")) {
        sum = m.SumNegative();
    } else {
        return {};
    }
    return Single(sum / rate) + QStringLiteral(" V*s");
}

}  // namespace

// Lines have the form head TAB measurement: TAB value, matching the two tab stops set in the pad
// window.
QString BuildPadLine(const PadContext& c, PadGroup group, const QString& measurement) {
    const QChar tab(u'\t');
    QString value;
    QString head;
    if (group == PadGroup::BlockInformation) {
        head = QStringLiteral("B") + QString::number(c.ViewBlock + 1);
        value = BlockValue(c, measurement);
    } else if (group == PadGroup::Selection) {
        head = QStringLiteral("Selection");
        value = SelectionValue(c, measurement);
    } else {
        head = QStringLiteral("Ch") + QString::number(c.PadChannel + 1);
        // Channel groups read the chosen channel over the analysed range; a range the measure
        // finds unmeasurable shows "-".
        const ChannelPoints points(c.ViewBlock, c.PadChannel);
        DataPadMeasure m(points, c.RangeFirst, c.RangeLast);
        const double rate = Document.Blocks[c.ViewBlock].Rate;
        if (!m.Measurable()) {
            value = QStringLiteral("-");
        } else if (group == PadGroup::Statistic) {
            value = StatisticValue(m, rate, measurement);
        } else if (group == PadGroup::Slope) {
            value = SlopeValue(m, rate, measurement);
        } else {
            value = IntegralValue(m, rate, measurement);
        }
    }
    // An unknown measurement name still gives a line, with an empty value.
    return head + tab + measurement + u':' + tab + value;
}
