/*
 * Implements the column ring behind RingImage. The fills and Straighten reset the origin to 0, and
 * Scroll moves only the origin. ToImage and equality rebuild the plain picture whenever the origin
 * is not 0.
 */
#include "RingImage.h"

#include <algorithm>
#include <cstring>

void RingImage::fill(const QColor& color) {
    origin_ = 0;
    storage_.fill(color);
}

void RingImage::fill(Qt::GlobalColor color) {
    origin_ = 0;
    storage_.fill(color);
}

void RingImage::fill(uint pixel) {
    origin_ = 0;
    storage_.fill(pixel);
}

void RingImage::Scroll(std::int32_t dx) {
    const std::int32_t w = storage_.width();
    if (w < 1 || storage_.depth() != 32) return;
    // The origin is reduced mod width in 64 bits so a large dx cannot overflow, and the added w
    // keeps it non-negative: width 100, origin 10, dx -30 gives 80. Rings whose pixels are not
    // 32-bit never scroll.
    origin_ = static_cast<std::int32_t>(((static_cast<std::int64_t>(origin_) + dx) % w + w) % w);
}

void RingImage::Straighten() {
    if (origin_ == 0) return;
    const int w = storage_.width();
    for (int y = 0; y < storage_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(storage_.scanLine(y));
        std::rotate(line, line + origin_, line + w);
    }
    origin_ = 0;
}

QImage RingImage::ToImage() const {
    if (origin_ == 0) return storage_;
    QImage straight(storage_.size(), storage_.format());
    // Each row copies storage columns origin..width-1 to the front and 0..origin-1 after them, at
    // 4 bytes per pixel.
    const std::size_t right = 4 * static_cast<std::size_t>(storage_.width() - origin_);
    const std::size_t left = 4 * static_cast<std::size_t>(origin_);
    for (int y = 0; y < storage_.height(); ++y) {
        const uchar* from = storage_.constScanLine(y);
        uchar* to = straight.scanLine(y);
        std::memcpy(to, from + left, right);
        std::memcpy(to + right, from, left);
    }
    return straight;
}

bool RingImage::operator==(const RingImage& other) const {
    // With the same origin the storage is compared directly; otherwise both sides are rebuilt as
    // plain pictures.
    if (origin_ == other.origin_) return storage_ == other.storage_;
    return ToImage() == other.ToImage();
}
