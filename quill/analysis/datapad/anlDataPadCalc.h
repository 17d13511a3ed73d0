// The data pad's measurements of one channel over a range of a block, and
// the pad lines that report them. Plain computations: the window only picks
// the group, the measurement and the channel.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class ChannelPoints;

// The measurement groups in list order; Selection is listed only when a
// selection is measured.
enum class PadGroup { BlockInformation, Selection, Statistic, Slope, Integral };

QString PadGroupName(PadGroup group);
QStringList PadMeasurements(PadGroup group);
// The groups that measure a channel (and need its points).
bool PadGroupReadsChannel(PadGroup group);

// Measurements of samples RangeFirst..RangeLast (1-based, inclusive) of one
// channel. Sums and means are kept in double: long blocks would lose whole
// codes in single precision.
class DataPadMeasure {
public:
    DataPadMeasure(const ChannelPoints& points, std::int32_t rangeFirst, std::int32_t rangeLast);

    // A Scale of 0 gives no values.
    bool Measurable() const { return scale_ != 0 && n_ > 0; }
    std::int32_t N() const { return n_; }

    // Samples and codes of the smallest and largest value (first occurrence).
    void CalcMinMax();
    // Samples and code steps of the flattest and steepest sample-to-sample
    // step, with their signs; false for a range of one sample.
    bool CalcMinMaxSlope();
    std::int32_t MinPos = 0, MaxPos = 0, MinCode = 0, MaxCode = 0;

    double Value(std::int32_t code) const { return code / static_cast<double>(scale_) + offset_; }
    double FirstValue() const;
    double CalcMean() const;
    // Population variance and root mean square of the values.
    double CalcVariance() const;
    double CalcRMS() const;
    // Median or mode of the values, from a count of every code.
    double CalcMedianMode(bool mode) const;
    // Least-squares slope in volts per sample; false for a range of one sample.
    bool GetAverageSlope(float& slope) const;
    // Sum of (value - base) over the range; positive/negative: only the values above/below 0.
    double SumFrom(double base) const;
    double SumPositive() const;
    double SumNegative() const;

    float Scale() const { return scale_; }

private:
    template <typename Visit>
    void ForEach(Visit visit) const;

    const ChannelPoints& points_;
    std::int32_t first_ = 1, last_ = 0, n_ = 0;
    float scale_ = 0, offset_ = 0;
};

// What a pad line is about.
struct PadContext {
    std::int16_t ViewBlock = 0;
    std::int32_t RangeFirst = 1;
    std::int32_t RangeLast = 0;
    std::int16_t PadChannel = 0;
};

// The line of one measurement: "B2<Tab>Samples in Block:<Tab>5000",
// "Selection<Tab>...", "Ch1<Tab>Mean:<Tab>1.25 V". Channel values read as "-"
// when the channel's Scale is 0.
QString BuildPadLine(const PadContext& context, PadGroup group, const QString& measurement);

// The platform's shortest text of a number, 7 significant digits for single
// precision and 15 for double, the user's decimal separator.
QString GeneralNumberText(double value, int digits);
