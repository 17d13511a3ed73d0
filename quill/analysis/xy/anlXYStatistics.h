// The statistics of the X-Y view's two channels over the analysed range:
// correlation, covariation and each channel's mean, variance, standard
// deviation and standard error, in volts, as the text under the plot.
#pragma once

#include "anlXYData.h"

#include <QString>

// Sets both channels' Variance and the Covariance (volts squared) from the
// point pairs and returns the statistics text (lines joined by CR LF). Empty
// while a channel is unset or the range holds no sample. A channel without a
// scale shows "-" for its values and for what depends on them.
QString ComputeXYStatistics(anlXYData& data);
