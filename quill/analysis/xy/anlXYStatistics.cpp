/*
 * Computes population statistics of two channels' paired samples and formats them as tab-separated
 * rows. It reads the first PointCount entries of XYPoints against each channel's precomputed
 * MeanCode. It writes Variance and Covariance back into data, and it converts codes to volts by
 * dividing by CodeScale, adding CodeOffset for the mean.
 */
#include "anlXYStatistics.h"

#include "anlDataPadCalc.h"

#include <QStringList>

#include <cmath>

namespace {

// Statistics are doubles: 15 significant digits.
QString GeneralNumber(double value) { return GeneralNumberText(value, 15); }

const QString Tab = QStringLiteral("\t");
const QString Missing = QStringLiteral("-");

}  // namespace

QString ComputeXYStatistics(anlXYData& data) {
    XYChannel& x = data.ChannelX;
    XYChannel& y = data.ChannelY;
    const std::int32_t n = data.View.PointCount;
    // A channel of -1 counts as unset; this also returns early when the range has no points, so
    // the loop never divides by a zero n.
    if (x.Channel < 0 || y.Channel < 0 || n < 1) return QString();

    // Sums of the code deviations, in double whatever the range's length.
    double sxx = 0, syy = 0, sxy = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        const XYPoint& point = data.XYPoints[static_cast<std::size_t>(k)];
        const double dx = point.x - x.MeanCode;
        const double dy = point.y - y.MeanCode;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    const double sx = x.CodeScale, sy = y.CodeScale;
    const bool xScaled = sx != 0, yScaled = sy != 0;
    // Dividing by n, not n - 1, gives the population variance, and the square of CodeScale turns
    // codes into volts: sxx = 400, CodeScale 10 and n = 4 give 400 / (100 * 4) = 1 V².
    x.Variance = xScaled ? sxx / (sx * sx * n) : 0;
    y.Variance = yScaled ? syy / (sy * sy * n) : 0;
    data.Covariance = xScaled && yScaled ? sxy / (n * sx * sy) : 0;

    const auto value = [](bool usable, double v) { return usable ? GeneralNumber(v) : Missing; };
    QStringList lines;
    if (!xScaled || !yScaled) {
        lines << QStringLiteral("Correlation:") + Tab + Missing;
    } else if (x.Variance != 0 && y.Variance != 0) {
        const double r = data.Covariance / std::sqrt(x.Variance * y.Variance);
        lines << QStringLiteral("Correlation:") + Tab + GeneralNumber(r);
    } else {
        // If either variance is zero, the correlation is undefined; this branch also adds an empty
        // line after its row.
        lines << QStringLiteral("Correlation:") + Tab + QStringLiteral("Division by zero!") << QString();
    }
    lines << QStringLiteral("Covariation:") + Tab + value(xScaled && yScaled, data.Covariance);
    // Channel numbers are shown counting from 1.
    lines << QStringLiteral(" ") + Tab + QStringLiteral("X - Channel ") + QString::number(x.Channel + 1) + Tab +
                 QStringLiteral("Y - Channel ") + QString::number(y.Channel + 1);
    const auto row = [&](const QString& name, double vx, double vy) {
        lines << name + Tab + value(xScaled, vx) + Tab + value(yScaled, vy);
    };
    // The 0 passed for an unscaled channel never shows, because value() prints - in its place.
    row(QStringLiteral("Mean:"), xScaled ? x.MeanCode / sx + x.CodeOffset : 0, yScaled ? y.MeanCode / sy + y.CodeOffset : 0);
    row(QStringLiteral("Variance:"), x.Variance, y.Variance);
    row(QStringLiteral("Std. Deviation:"), std::sqrt(x.Variance), std::sqrt(y.Variance));
    row(QStringLiteral("Std. Error:"), std::sqrt(x.Variance / n), std::sqrt(y.Variance / n));
    return lines.join(QStringLiteral("\r\n"));
}
