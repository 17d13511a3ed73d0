/*
 * Draws the scroll-arrow buttons and the size grip as RGB32 images sized by ScrollBarExtent, in
 * colours fetched through cDC::TranslateColor. LoadOEMBitmap maps each identifier to a direction
 * and a state. ArrowButton paints the button frame and then places a triangular glyph through
 * DrawGlyph, while SizeGrip paints diagonal ridges. Any other identifier gives a null image.
 */
#include "OEMBitmaps.h"

#include "cDC.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

enum class Direction { Down, Up, Left, Right };
enum class State { Normal, Pushed, Inactive };

// The index goes to TranslateColor with the top bit set; the callers name each colour in their
// comments.
QColor System(int index) { return ColorFromRGB(cDC::TranslateColor(static_cast<std::int32_t>(0x80000000u | index))); }

// The arrow glyph: a triangle of n rows (n, n-2 ... 1 pixels wide, doubled
// plus one) whose second row passes through the centre pixel c.
void DrawGlyph(QImage& image, Direction dir, int c, int n, QRgb color) {
    for (int k = 0; k < n; ++k) {
        // Row k is 2(n-1-k)+1 pixels wide, so n = 4 gives rows 7, 5, 3 and 1 wide. The widest row
        // sits one pixel behind the centre and the point two pixels past it.
        const int half = n - 1 - k;
        for (int t = -half; t <= half; ++t) {
            int x = 0, y = 0;
            switch (dir) {
                case Direction::Down: x = c + t; y = c - 1 + k; break;
                case Direction::Up: x = c + t; y = c + 1 - k; break;
                case Direction::Right: x = c - 1 + k; y = c + t; break;
                case Direction::Left: x = c + 1 - k; y = c + t; break;
            }
            // Pixels outside the image are skipped, so a glyph too large for its button is
            // clipped.
            if (image.rect().contains(x, y)) image.setPixel(x, y, color);
        }
    }
}

QImage ArrowButton(Direction dir, State state) {
    const int s = ScrollBarExtent();
    QImage image(s, s, QImage::Format_RGB32);
    image.fill(System(15));  // button face
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        if (state == State::Pushed) {
            p.setPen(System(16));  // flat: one shadow frame
            p.drawRect(0, 0, s - 1, s - 1);
        } else {
            p.setPen(System(22));  // 3D light, then highlight: top and left
            p.drawLine(0, 0, s - 2, 0);
            p.drawLine(0, 0, 0, s - 2);
            p.setPen(System(20));
            p.drawLine(1, 1, s - 3, 1);
            p.drawLine(1, 1, 1, s - 3);
            p.setPen(System(21));  // dark shadow, then shadow: bottom and right
            p.drawLine(0, s - 1, s - 1, s - 1);
            p.drawLine(s - 1, 0, s - 1, s - 1);
            p.setPen(System(16));
            p.drawLine(1, s - 2, s - 2, s - 2);
            p.drawLine(s - 2, 1, s - 2, s - 2);
        }
    }
    // For s = 16 this gives c = 7 and n = 4; the smallest extent, 8, still gets n = 2.
    const int c = static_cast<int>(std::nearbyint(s / 2.0 - 1));
    const int n = std::max(2, (s - 4) / 3);
    switch (state) {
        case State::Normal: DrawGlyph(image, dir, c, n, System(18).rgb()); break;
        // c serves as both coordinates, so c + 1 moves the glyph one pixel right and one pixel
        // down.
        case State::Pushed: DrawGlyph(image, dir, c + 1, n, System(18).rgb()); break;
        case State::Inactive:
            // Embossed: a highlight copy one pixel down and right under the grey glyph.
            DrawGlyph(image, dir, c + 1, n, System(20).rgb());
            DrawGlyph(image, dir, c, n, System(16).rgb());
            break;
    }
    return image;
}

QImage SizeGrip() {
    const int s = ScrollBarExtent();
    QImage image(s, s, QImage::Format_RGB32);
    image.fill(System(15));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Three ridges across the bottom right corner: a light line and two shadow lines each.
    for (int o = 2; o + 2 < s; o += 4) {
        p.setPen(System(20));
        p.drawLine(s - 1 - o, s - 1, s - 1, s - 1 - o);
        p.setPen(System(16));
        p.drawLine(s - o, s - 1, s - 1, s - o);
        p.drawLine(s - o + 1, s - 1, s - 1, s - o + 1);
    }
    return image;
}

}  // namespace

int ScrollBarExtent() {
    // Only a widget application has a style to ask; otherwise the extent is 16. A style's answer
    // below 8 is raised to 8.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::max(8, QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    return 16;
}

QImage LoadOEMBitmap(std::int32_t id) {
    switch (id) {
        case OBM_DNARROW: return ArrowButton(Direction::Down, State::Normal);
        case OBM_UPARROW: return ArrowButton(Direction::Up, State::Normal);
        case OBM_LFARROW: return ArrowButton(Direction::Left, State::Normal);
        case OBM_RGARROW: return ArrowButton(Direction::Right, State::Normal);
        case OBM_DNARROWD: return ArrowButton(Direction::Down, State::Pushed);
        case OBM_UPARROWD: return ArrowButton(Direction::Up, State::Pushed);
        case OBM_LFARROWD: return ArrowButton(Direction::Left, State::Pushed);
        case OBM_RGARROWD: return ArrowButton(Direction::Right, State::Pushed);
        case OBM_DNARROWI: return ArrowButton(Direction::Down, State::Inactive);
        case OBM_UPARROWI: return ArrowButton(Direction::Up, State::Inactive);
        case OBM_LFARROWI: return ArrowButton(Direction::Left, State::Inactive);
        case OBM_RGARROWI: return ArrowButton(Direction::Right, State::Inactive);
        case OBM_BTSIZE: return SizeGrip();
        default: return QImage();
    }
}
