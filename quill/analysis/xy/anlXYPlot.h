// The picture of the X-Y view's graph box: the dotted grid, the zero lines,
// the curve of the point pairs, the white scale strips and both scales. The
// curve is kept as a layer of its own, so that moving the zero lines only
// moves that layer; it is drawn anew when the scales, the channels or the
// box change, or when asked to after a drag.
#pragma once

#include "anlXYData.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>

class anlXYPlot {
public:
    // The screen-sized dotted grid, dense lines every 40 pixels and sparse
    // ones halfway, kept in the shared work surface for this opening.
    static void BuildGridPattern(QSize screen);

    // Draws the whole box. With reuseCurve the curve drawn last is moved to
    // the current zero lines instead of being drawn again, unless something
    // besides the zero lines changed since.
    void DrawXYPlot(const anlXYData& data, const QFont& font, bool reuseCurve = false);

    // The box's picture.
    const QImage& Picture() const { return picture_; }
    // The curve layer as last drawn: plot-sized, transparent but for the curve.
    const QImage& CurveLayer() const { return curve_; }
    // Times the curve layer was drawn from the points.
    std::uint64_t CurveRenders() const { return curveRenders_; }

private:
    // What the curve layer depends on besides the zero lines.
    struct CurveKey {
        std::uint64_t Revision = 0;
        std::int16_t ChannelX = -1, ChannelY = -1;
        float ScaleX = 0, ScaleY = 0, OffsetX = 0, OffsetY = 0;
        float VoltsX = 0, VoltsY = 0;
        std::int32_t Width = 0, Height = 0, CentreX = 0, CentreY = 0;
        bool operator==(const CurveKey&) const = default;
    };
    static CurveKey KeyOf(const anlXYData& data);

    void RenderCurve(const anlXYData& data);
    void DrawXScale(QPainter& painter, const XYView& view, const QFont& font) const;
    void DrawYScale(QPainter& painter, const XYView& view, const QFont& font) const;

    QImage picture_;
    QImage curve_;  // the plot rectangle's curve on transparent pixels
    CurveKey curveKey_;
    bool curveValid_ = false;
    std::int32_t curveShiftX_ = 0;  // the baselines the layer was drawn at
    std::int32_t curveShiftY_ = 0;
    std::uint64_t curveRenders_ = 0;
};
