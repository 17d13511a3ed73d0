// A picture kept as a ring of columns: picture column x is stored in column
// (x + Origin()) mod width of Storage(). The picture moves sideways by moving
// the origin, not its pixels, so a scroll costs only the uncovered strip.
// Everything read through it (pixel, equality, ToImage) is the picture as
// shown, whatever the origin. A ring other than at origin 0 has 32-bit pixels.
#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>

class RingImage {
public:
    RingImage() = default;
    // A straight picture (origin 0).
    RingImage(const QImage& picture) : storage_(picture) {}

    int width() const { return storage_.width(); }
    int height() const { return storage_.height(); }
    QSize size() const { return storage_.size(); }
    bool isNull() const { return storage_.isNull(); }
    QImage::Format format() const { return storage_.format(); }
    QRgb pixel(int x, int y) const { return storage_.pixel(Stored(x), y); }

    // Fills the picture; it is straight afterwards.
    void fill(const QColor& color);
    void fill(Qt::GlobalColor color);
    void fill(uint pixel);

    // Storage column of picture column x (0 <= x < width()).
    std::int32_t Stored(std::int32_t x) const {
        const std::int32_t s = x + origin_;
        return s < storage_.width() ? s : s - storage_.width();
    }
    std::int32_t Origin() const { return origin_; }
    // Moves the picture dx columns to the left (to the right when negative);
    // the columns it uncovers hold what happens to be stored there.
    void Scroll(std::int32_t dx);
    // Moves the pixels so that the origin is 0, the picture unchanged.
    void Straighten();

    const QImage& Storage() const { return storage_; }
    QImage& Storage() { return storage_; }
    // The picture in plain column order.
    QImage ToImage() const;

    // Equal when they show the same picture.
    bool operator==(const RingImage& other) const;

private:
    QImage storage_;
    std::int32_t origin_ = 0;
};
