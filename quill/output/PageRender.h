// Draws one printed page in screen pixels on a metafile surface: the header
// line, the time scale, the graphs' vertical scales and their traces, each
// trace clipped to the plot area.
#pragma once

#include "PrintLayout.h"
#include "cMetaDC.h"

#include <QFont>
#include <QString>

#include <cstdint>

// Samples page `page` (0-based) of the run First..Last covers.
struct PageSpan {
    std::int32_t S = 0;  // first sample
    std::int32_t n = 0;  // samples on the page, 0 for a page past the end
    std::int32_t E = 0;  // last sample
};
PageSpan PageSpanOf(const PrintLayout& layout, std::int32_t First, std::int32_t Last, std::int32_t page);

// Records the page on a new recording of the surface, sized PageWidth x
// PageHeight. False, leaving the surface untouched, when the page holds no
// sample. The font is the one the layout's TextHeight was measured in.
bool RenderPage(cMetaDC& surface, const PrintLayout& layout, const PrintOptions& options, std::int32_t First,
                std::int32_t Last, std::int32_t page, const QFont& font);

// Number texts of the page's number patterns ("#0", "#0.0", "#0.0#",
// "#0.0##"): at least one integer digit, the pattern's fixed and optional
// decimals, the user's decimal separator.
QString PatternText(double value, const QString& pattern);
// The time-scale label of t seconds in the layout's TimeFormat; "h:mm:ss"
// shows whole seconds as a time of day.
QString TimeText(double seconds, const QString& format);
// Caption and grid-value text of a graph's vertical scale.
QString ScaleCaption(float voltsPerDiv);
QString ScaleValueText(float voltsPerDiv, double value);
