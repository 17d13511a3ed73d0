// The histogram's counting and binning: every code of a channel's range is
// counted once, and bins of a chosen width add up the counts of the codes
// they cover, so changing the width never reads the samples again.
#pragma once

#include "CodeCounts.h"

#include <QString>

#include <cstdint>
#include <vector>

class ChannelPoints;

// One channel of the histogram's list and its counts.
struct HistChannel {
    std::int16_t Channel = 0;
    std::int16_t ColorIndex = 0;
    bool Counted = false;
    float CodeScale = 0;  // codes per volt; its magnitude once counted
    float CodeOffset = 0;
    CodeCounts Counts;
    std::int32_t MeanCode = 0;
};

// Counts samples first..last of the channel's points into the record.
void CountChannelCodes(HistChannel& record, const ChannelPoints& points, std::int32_t first, std::int32_t last);

// The bin widths offered for a counted record, as ScaleSteps indexes from
// the widest to the narrowest: wider than one code, not wider than needed to
// hold the span in one bin (widest keeps its value when none is that wide),
// and never more than 200 bins over the span.
void SetupIntervals(const HistChannel& record, std::int16_t& widestStep, std::int16_t& narrowestStep);
// The entry chosen when the widths are offered: the middle one.
int MiddleInterval(std::int16_t widestStep, std::int16_t narrowestStep);
// "1kV", "0.5 V", "20mV".
QString IntervalText(std::int16_t step);

struct HistogramBins {
    // A width wider than one code gives at most this many bins over the
    // codes -32768..32768.
    static constexpr std::int32_t MostBins = 2 * CodeCounts::Largest + 2;

    float Interval = 0;     // bin width, volts
    float FirstCentre = 0;  // value at the centre of bin 0
    std::vector<std::int32_t> HistBins;
    std::int32_t HistBinCount() const { return static_cast<std::int32_t>(HistBins.size()); }
};

// The bins of width `interval` volts over the record's values; none for
// values more than 2^59 widths from zero, beyond a bin index, and none when
// the width is narrower than one code and the span would need more bins than
// a channel has codes (one code of kilovolts, from a calculation or a
// damaged file).
HistogramBins ComputeBins(const HistChannel& record, float interval);

// "Voltage[V]<Tab>N("title")" and one "centre<Tab>count" line per bin, CR LF between lines.
QString HistogramText(const HistogramBins& bins, const QString& title);
// A value with at least one integer digit and minDecimals..maxDecimals
// decimals ("#0", "#0.0", "#0.0###"), the user's decimal separator.
QString DecimalsText(double value, int minDecimals, int maxDecimals);
// Points, Max, Min and Mean, each line ending with CR LF.
QString HistogramStatistics(const HistChannel& record);
