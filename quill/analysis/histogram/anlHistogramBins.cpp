#include "anlHistogramBins.h"

#include "ChannelPoints.h"
#include "Formats.h"
#include "GDIutils.h"
#include "anlDataPadCalc.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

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
// same float (0.005 for 0.005f, which is 0.004999999888), as Digits x
// 10^Exponent with at most 9 digits, and that decimal's nearest double.
struct Decimal {
    std::int64_t Digits = 0;
    int Exponent = 0;
    double Value = 0;
};

Decimal DecimalOf(float value) {
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    Decimal d;
    std::from_chars(text, end, d.Value);
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    bool point = false;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') {
            point = true;
        } else {
            d.Digits = d.Digits * 10 + (*p - '0');
            if (point) --d.Exponent;
        }
    }
    if (p < end) {
        int exponent = 0;
        std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
        d.Exponent += exponent;
    }
    // "1234567900" has the 8 digits of 1.2345679e9.
    while (d.Digits != 0 && d.Digits % 10 == 0) {
        d.Digits /= 10;
        ++d.Exponent;
    }
    if (negative) d.Digits = -d.Digits;
    return d;
}

// A non-negative integer of up to 512 bits, enough for the terms of an exact
// edge test at any float's exponent (they stay below 2^410).
class WideUInt {
public:
    explicit WideUInt(std::uint64_t value) {
        limbs_[0] = static_cast<std::uint32_t>(value);
        limbs_[1] = static_cast<std::uint32_t>(value >> 32);
        size_ = limbs_[1] != 0 ? 2 : limbs_[0] != 0 ? 1 : 0;
    }
    void Multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            carry += static_cast<std::uint64_t>(limbs_[i]) * factor;
            limbs_[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        if (factor == 0) size_ = 0;
        if (carry != 0 && size_ < limbs_.size()) limbs_[size_++] = static_cast<std::uint32_t>(carry);
    }
    void MultiplyByPowerOf10(int n) {
        static constexpr std::uint32_t powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        for (; n >= 9; n -= 9) Multiply(1000000000);
        Multiply(powers[n]);
    }
    void Add(const WideUInt& other) {
        std::uint64_t carry = 0;
        const std::size_t n = std::max(size_, other.size_);
        for (std::size_t i = 0; i < n; ++i) {
            carry += std::uint64_t{i < size_ ? limbs_[i] : 0} + (i < other.size_ ? other.limbs_[i] : 0);
            limbs_[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        size_ = n;
        if (carry != 0 && size_ < limbs_.size()) limbs_[size_++] = static_cast<std::uint32_t>(carry);
    }
    static int Order(const WideUInt& a, const WideUInt& b) {
        if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
        for (std::size_t i = a.size_; i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }

private:
    // Only the first size_ limbs are set.
    std::array<std::uint32_t, 16> limbs_;
    std::size_t size_ = 0;
};

std::uint64_t Magnitude(std::int64_t x) {
    return x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
}

// Bin k is centred at k x width and holds the values from its lower edge
// (k - 1/2) x width up to, not including, (k + 1/2) x width. Scale, offset
// and width are the decimals their floats stand for, so that an offset that
// is a whole number of widths moves every code by whole bins. Bin indexes
// stay within +-2^60.
class BinEdges {
    using Int = __int128;

public:
    static constexpr std::int64_t Limit = std::int64_t{1} << 60;

    BinEdges(float scale, float offset, float width)
        : scale_(DecimalOf(scale)), offset_(DecimalOf(offset)), width_(DecimalOf(width)),
          widthExponent_(width_.Exponent + scale_.Exponent), offsetExponent_(offset_.Exponent + scale_.Exponent),
          lowest_(std::min({0, widthExponent_, offsetExponent_})) {
        // Terms below 2^125 add up in 128 bits.
        const Int limit = Int{1} << 125;
        if (TimesPowerOf10(2, -lowest_, codeFactor_) &&
            TimesPowerOf10(Int{width_.Digits} * scale_.Digits, widthExponent_ - lowest_, widthFactor_) &&
            TimesPowerOf10(2 * Int{offset_.Digits} * scale_.Digits, offsetExponent_ - lowest_, offsetTerm_) &&
            offsetTerm_ < limit && -offsetTerm_ < limit) {
            codeBound_ = limit / codeFactor_;
            oddBound_ = limit / widthFactor_;
        }
    }

    double Width() const { return width_.Value; }
    double ValueOf(std::int32_t code) const { return code / scale_.Value + offset_.Value; }
    // The lower edge of bin k in codes, in double.
    double Edge(std::int64_t k) const { return (Lower(k) - offset_.Value) * scale_.Value; }

    // Where code c lies against the lower edge of bin k: -1 below, 0 on it,
    // 1 above. The edge in double is off by less than a few roundings of the
    // terms that make it (2^-49 of them covers it); only a code that close is
    // decided exactly.
    int Compare(std::int64_t c, std::int64_t k) const {
        const double d = static_cast<double>(c) - Edge(k);
        const double rounding = 0x1p-49 * (std::fabs(Lower(k)) + std::fabs(offset_.Value)) * scale_.Value;
        if (d > rounding) return 1;
        if (d < -rounding) return -1;
        return ExactCompare(c, k);
    }

private:
    double Lower(std::int64_t k) const { return (static_cast<double>(k) - 0.5) * width_.Value; }

    static bool TimesPowerOf10(Int x, int n, Int& product) {
        for (; n > 0; --n)
            if (__builtin_mul_overflow(x, 10, &x)) return false;
        product = x;
        return true;
    }

    // The sign of c - ((k - 1/2) w - o) s, taken as
    // 2c + 2 o s - (2k - 1) w s in whole multiples of the smallest power of
    // ten among the terms. Edges that fall on codes come to this for every
    // bin, so it runs in 128 bits where the terms fit, which they do unless
    // the exponents lie far apart.
    int ExactCompare(std::int64_t c, std::int64_t k) const {
        const std::int64_t odd = 2 * k - 1;
        if (Int{c} < codeBound_ && -Int{c} < codeBound_ && Int{odd} < oddBound_ && -Int{odd} < oddBound_) {
            const Int sum = c * codeFactor_ + offsetTerm_ - odd * widthFactor_;
            return (sum > 0) - (sum < 0);
        }
        const auto scaleDigits = static_cast<std::uint32_t>(scale_.Digits);
        WideUInt positive(0), negative(0);
        const auto add = [&](bool isNegative, WideUInt&& term, int exponent) {
            term.MultiplyByPowerOf10(exponent - lowest_);
            (isNegative ? negative : positive).Add(term);
        };
        add(c < 0, WideUInt(Magnitude(2 * c)), 0);
        WideUInt offsetTerm(Magnitude(2 * offset_.Digits));
        offsetTerm.Multiply(scaleDigits);
        add(offset_.Digits < 0, std::move(offsetTerm), offsetExponent_);
        WideUInt widthTerm(Magnitude(odd));
        widthTerm.Multiply(static_cast<std::uint32_t>(width_.Digits));
        widthTerm.Multiply(scaleDigits);
        add(odd > 0, std::move(widthTerm), widthExponent_);
        return WideUInt::Order(positive, negative);
    }

    Decimal scale_, offset_, width_;
    int widthExponent_, offsetExponent_, lowest_;
    // 2 x 10^-lowest_, w s and 2 o s in those units, and the codes c and
    // odd numbers 2k - 1 that keep the terms below 2^125 (none when they
    // leave 128 bits on their own).
    Int codeFactor_ = 0, widthFactor_ = 0, offsetTerm_ = 0;
    Int codeBound_ = 0, oddBound_ = 0;
};

// The first x of lo..hi for which holds(x) is true, holds being false
// before it and true from it on and taken as true at hi: searched outwards
// from a guess in steps that double, then by halving.
template <class Holds>
std::int64_t FirstHolding(std::int64_t lo, std::int64_t hi, std::int64_t guess, Holds holds) {
    const auto test = [&](std::int64_t x) { return x >= hi || holds(x); };
    std::int64_t no = lo - 1, yes = hi;
    guess = std::clamp(guess, lo, hi);
    if (test(guess)) {
        yes = guess;
        for (std::int64_t step = 1; yes - lo >= step; step *= 2) {
            if (!test(yes - step)) {
                no = yes - step;
                break;
            }
            yes -= step;
        }
    } else {
        no = guess;
        for (std::int64_t step = 1; hi - no > step; step *= 2) {
            if (test(no + step)) {
                yes = no + step;
                break;
            }
            no += step;
        }
    }
    while (yes - no > 1) {
        const std::int64_t mid = no + (yes - no) / 2;
        (test(mid) ? yes : no) = mid;
    }
    return yes;
}

}  // namespace

HistogramBins ComputeBins(const HistChannel& record, float interval) {
    HistogramBins bins;
    bins.Interval = interval;
    const CodeCounts& counts = record.Counts;
    if (!(interval > 0) || record.CodeScale == 0 || counts.Empty()) return bins;
    if (!std::isfinite(interval) || !std::isfinite(record.CodeScale) || !std::isfinite(record.CodeOffset)) return bins;

    // A bin holds the codes whose values lie from its lower edge up to, not
    // including, its upper edge, decided exactly (see BinEdges). Bin 0 is
    // the bin of the lowest code: the last whose lower edge is not above it.
    const BinEdges edges(std::fabs(record.CodeScale), record.CodeOffset, interval);
    const std::int32_t minCode = counts.MinCode, maxCode = counts.MaxCode;
    const double guess = std::floor(edges.ValueOf(minCode) / edges.Width() + 0.5);
    if (!(std::fabs(guess) < BinEdges::Limit / 2)) return bins;
    const std::int64_t first =
        FirstHolding(-BinEdges::Limit, BinEdges::Limit, static_cast<std::int64_t>(guess),
                     [&](std::int64_t k) { return edges.Compare(minCode, k) < 0; }) - 1;
    bins.FirstCentre = static_cast<float>(static_cast<double>(first) * edges.Width());
    // The last bin is the first whose upper edge reaches the highest code (a
    // code on that edge counts in it).
    const double endGuess = std::clamp(std::ceil(edges.ValueOf(maxCode) / edges.Width() + 0.5), -0x1p60, 0x1p60);
    const std::int64_t end = FirstHolding(first + 1, BinEdges::Limit, static_cast<std::int64_t>(endGuess),
                                          [&](std::int64_t k) { return edges.Compare(maxCode, k) <= 0; });
    if (end - first > HistogramBins::MostBins) return bins;
    const auto n = static_cast<std::int32_t>(end - first);

    // The first code of bin j: the first at or above its lower edge. The
    // search starts at the code nearest the edge, so that an edge on a code
    // takes two tests.
    const auto firstCode = [&](std::int32_t j) {
        const std::int64_t k = first + j;
        const double start = std::clamp(std::ceil(edges.Edge(k) - 0.5), static_cast<double>(minCode), maxCode + 1.0);
        const std::int64_t code = FirstHolding(minCode, std::int64_t{maxCode} + 1, static_cast<std::int64_t>(start),
                                               [&](std::int64_t c) { return edges.Compare(c, k) >= 0; });
        return static_cast<std::int32_t>(code);
    };
    bins.HistBins.resize(n);
    std::int32_t lo = minCode;
    for (std::int32_t j = 0; j < n; ++j) {
        const std::int32_t hi = j + 1 < n ? std::min(firstCode(j + 1) - 1, maxCode) : maxCode;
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
