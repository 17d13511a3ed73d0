/*
 * Fills and keeps the data behind the X-Y view: the sample range to plot, the code pair of each
 * point, and each axis channel's scale, offset and code statistics. LoadXYRange must run first,
 * since it sizes XYPoints from the range and clears both channels. LoadXYChannel then fills one
 * coordinate of the points from the view block's channel, and Drawable reports when both axes can
 * be drawn. PointsRevision goes up on every range load and every channel load.
 */
#include "anlXYData.h"

#include "ChannelPoints.h"
#include "Document.h"

#include <algorithm>
#include <limits>

void XYView::SetBox(std::int32_t width, std::int32_t height) {
    BoxWidth = width;
    BoxHeight = height;
    // The plot area is the box less the left and bottom margins; e.g. a 300-pixel box with a
    // 34-pixel left margin leaves 266, centred at x = 34 + 133 = 167.
    PlotWidth = BoxWidth - LeftMargin;
    PlotHeight = BoxHeight - BottomMargin;
    PlotCentreX = LeftMargin + PlotWidth / 2;
    PlotCentreY = PlotHeight / 2;
}

void anlXYData::LoadXYRange() {
    if (Selection.Present) {
        View.ViewBlock = Selection.Block;
        View.RangeFirst = std::min(Selection.SampleA, Selection.SampleB);
        View.RangeLast = std::max(Selection.SampleA, Selection.SampleB);
        Caption = QStringLiteral("XY View - Selection in Block ") + QString::number(View.ViewBlock + 1);
    } else {
        View.ViewBlock = Document.Header.CurBlock;
        View.RangeFirst = 1;
        const auto block = static_cast<std::size_t>(View.ViewBlock);
        View.RangeLast = block < Document.Blocks.size() ? Document.Blocks[block].Samples : 0;
        Caption = QStringLiteral("XY View - Block ") + QString::number(View.ViewBlock + 1);
    }
    // A missing block gives RangeLast 0 and so zero points, and XYPoints keeps one spare entry;
    // e.g. a selection from 50 back to 20 covers 20..50, 31 points in 32 entries.
    View.PointCount = std::max(View.RangeLast - View.RangeFirst + 1, 0);
    XYPoints.assign(static_cast<std::size_t>(View.PointCount) + 1, XYPoint{});
    ChannelX = XYChannel{};
    ChannelY = XYChannel{};
    Covariance = 0;
    ++PointsRevision;
}

bool anlXYData::ChannelHasData(std::int16_t channel) const {
    if (channel < 0 || channel >= DocumentChannels) return false;
    if (View.ViewBlock < 0 || static_cast<std::size_t>(View.ViewBlock) >= Document.Caches.size()) return false;
    return ChannelPoints(View.ViewBlock, channel).Loaded();
}

bool anlXYData::Drawable() const {
    return ChannelX.Channel >= 0 && ChannelY.Channel >= 0 && ChannelX.CodeScale != 0 && ChannelY.CodeScale != 0;
}

bool anlXYData::LoadXYChannel(bool isY, const std::atomic<bool>* cancel, std::atomic<std::int64_t>* loaded) {
    XYChannel& axis = isY ? ChannelY : ChannelX;
    const XYChannel& other = isY ? ChannelX : ChannelY;
    std::int32_t XYPoint::*coordinate = isY ? &XYPoint::y : &XYPoint::x;
    std::int32_t XYPoint::*otherCoordinate = isY ? &XYPoint::x : &XYPoint::y;
    ++PointsRevision;

    // When both axes show the same channel, its statistics and codes are copied from the other
    // axis with no read.
    if (axis.Channel == other.Channel) {
        const std::int16_t channel = axis.Channel;
        axis = other;
        axis.Channel = channel;
        for (XYPoint& point : XYPoints) point.*coordinate = point.*otherCoordinate;
        return true;
    }

    axis.CodeScale = 0;
    axis.CodeOffset = 0;
    axis.MeanCode = 0;
    axis.Variance = 0;
    // These extremes are set so that the first code read replaces both of them.
    axis.MaxCode = std::numeric_limits<std::int32_t>::min();
    axis.MinCode = std::numeric_limits<std::int32_t>::max();
    std::int32_t k = 0;
    if (ChannelHasData(axis.Channel)) {
        const ChannelPoints points(View.ViewBlock, axis.Channel);
        axis.CodeScale = points.Scale();
        axis.CodeOffset = points.Offset();
        // Page-sized reads keep the walk sequential without a second copy of the range.
        std::vector<std::int32_t> codes(PageSamples);
        double sum = 0;
        while (k < View.PointCount) {
            const std::int32_t want = std::min<std::int32_t>(PageSamples, View.PointCount - k);
            const std::int32_t got = points.Read(View.RangeFirst + k, want, codes.data());
            for (std::int32_t i = 0; i < got; ++i) {
                const std::int32_t c = codes[static_cast<std::size_t>(i)];
                XYPoints[static_cast<std::size_t>(k + i)].*coordinate = c;
                sum += c;
                axis.MaxCode = std::max(axis.MaxCode, c);
                axis.MinCode = std::min(axis.MinCode, c);
            }
            k += got;
            if (loaded) *loaded = k;
            // A short read ends the range. Cancelling is checked after each page and undoes this
            // axis only.
            if (got < want) break;
            if (cancel && *cancel) {
                axis = XYChannel{};
                for (XYPoint& point : XYPoints) point.*coordinate = 0;
                return false;
            }
        }
        if (k > 0) axis.MeanCode = sum / k;
    }
    // Samples the channel does not reach read as code 0, never as the previous channel's codes.
    for (std::size_t i = static_cast<std::size_t>(k); i < XYPoints.size(); ++i) XYPoints[i].*coordinate = 0;
    // With no codes read the extremes would still be at their start values, so both become 0.
    if (k == 0) {
        axis.MaxCode = 0;
        axis.MinCode = 0;
    }
    // A negative scale reverses the order of the values, so the extremes are swapped to keep them
    // in scaled order.
    if (axis.CodeScale < 0) std::swap(axis.MaxCode, axis.MinCode);
    return true;
}
