// The statistics of the X-Y view's two channels over the analysed range:
// correlation, covariation and each channel's mean, variance, standard
// deviation and standard error, in volts, as the text under the plot.
#pragma once

#include "anlXYData.h"

#include <QString>

// The general text of a number: at most `significant` digits, the exponent
// form ("1.5E-07") for very small and very large magnitudes, the user's
// decimal separator and no thousands separator.
QString GeneralNumber(double value, int significant = 15);

// Sets both channels' Variance and the Covariance (volts squared) from the
// point pairs and returns the statistics text (lines joined by CR LF). Empty
// while a channel is unset or the range holds no sample. A channel without a
// scale shows "-" for its values and for what depends on them.
QString ComputeXYStatistics(anlXYData& data);
