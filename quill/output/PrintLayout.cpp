/*
 * Turns the print options, the measured text height, the chosen graph-area height and the
 * printer's pixel size into the PrintLayout that page rendering draws from. ComputeLayout sets the
 * bands, the page width, the samples per page and the page count. When the page or block cannot be
 * laid out, it returns false with a reason in why. TimeScaleTexts picks the time ruler's label and
 * number format.
 */
#include "PrintLayout.h"

#include "Formats.h"

#include <algorithm>
#include <climits>
#include <cmath>

// pixelRate is Rate over SamplesPerPixel, so a 100-pixel division spans 100 / pixelRate time
// units. In the first band a division is under 10 ms and shows milliseconds; in the last it is
// over 100 s and shows as a clock.
void TimeScaleTexts(double pixelRate, QString& label, QString& format) {
    if (pixelRate > 10000) {
        label = QStringLiteral("Time, ms:");
        format = QStringLiteral("#0.0#");
    } else if (pixelRate > 10) {
        label = QStringLiteral("Time, s:");
        format = QStringLiteral("#0.0##");
    } else if (pixelRate > 1) {
        label = QStringLiteral("Time, s:");
        format = QStringLiteral("#0");
    } else {
        label = QStringLiteral("Time:");
        format = QStringLiteral("h:mm:ss");
    }
}

bool ComputeLayout(PrintLayout& layout, const PrintOptions& options, std::int32_t textHeight,
                   std::int32_t graphAreaHeight, std::int32_t printerWidth, std::int32_t printerHeight,
                   QString* why) {
    layout.PrinterWidth = printerWidth;
    layout.PrinterHeight = printerHeight;
    layout.TextHeight = textHeight;
    layout.HeaderHeight = options.Header ? textHeight : 0;
    // The time scale takes a text row plus 12 pixels for its ticks, and DrawTimeScale places its
    // labels 9 px below the baseline.
    layout.TimeScaleHeight = options.TimeScale ? textHeight + 12 : 0;
    layout.ChannelScaleWidth = options.ChannelScale ? 60 : 0;
    layout.GraphAreaHeight = graphAreaHeight;
    layout.PageHeight = graphAreaHeight + layout.TimeScaleHeight + layout.HeaderHeight;
    layout.PageWidth = 0;
    if (printerHeight > 0) {
        // The page width follows the printer's aspect ratio, truncated: a page height of 700 on a
        // 4800 x 6600 printer gives 509.
        layout.PageWidth = static_cast<std::int32_t>(
            std::trunc(static_cast<double>(layout.PageHeight) * printerWidth / printerHeight));
    }
    layout.PlotWidth = layout.PageWidth - layout.ChannelScaleWidth;
    layout.SamplesPerPage = 0;
    layout.PageCount = 0;
    const auto fail = [&](const char* reason) {
        if (why) *why = QString::fromLatin1(reason);
        return false;
    };
    // A failure returns false but keeps the fields set so far.
    if (printerWidth <= 0 || printerHeight <= 0) return fail("The printer reports no printable area.");
    if (layout.PlotWidth <= 0 || layout.SamplesPerPixel <= 0) return fail("The page leaves no room for the graphs.");
    // 64 bits: 2000 samples per pixel on a wide page passes 2^31.
    const std::int64_t perPage = static_cast<std::int64_t>(layout.PlotWidth) * layout.SamplesPerPixel;
    layout.SamplesPerPage = static_cast<std::int32_t>(std::min<std::int64_t>(perPage, INT32_MAX));
    // Pages are a ceiling division: 2500 samples at 1000 per page give 3 pages, and an empty block
    // gives 0.
    const std::int64_t pages = layout.Count <= 0 ? 0 : (layout.Count + perPage - 1) / perPage;
    if (pages > 32767) return fail("The block needs more than 32767 pages at this time scale.");
    layout.PageCount = static_cast<std::int32_t>(pages);
    const std::int32_t graphs = layout.GraphCount > 0 ? layout.GraphCount : 1;
    // Each graph's scale band is its integer share of the area less half a text row. Example: 600
    // / 4 = 150, minus 7 for a text height of 14, gives 143.
    layout.ScaleBandHeight = static_cast<std::int32_t>(RoundHalfEven(graphAreaHeight / graphs - textHeight / 2.0));
    TimeScaleTexts(static_cast<double>(layout.Rate) / layout.SamplesPerPixel, layout.TimeLabel, layout.TimeFormat);
    layout.HeaderText =
        QStringLiteral("Block %1 (%2)").arg(layout.Block + 1).arg(FormatRate(layout.Rate));
    return true;
}
