/*
 * Draws the toolbar icons in code. Picture runs a drawing on a transparent 16x16 pixmap with a
 * 1-pixel black pen and no antialiasing. The builders Glyph, Page, Bars, Arrow and Both only
 * capture their parameters in std::function drawings, which can be nested, such as a page with a
 * glyph on it. The painting happens inside Picture. MainImages, ScaleImages and TimeImages return
 * the icons in button order, and the main list mixes in two standard style icons.
 */
#include "ToolImages.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QStyle>

#include <functional>

namespace {

using Drawing = std::function<void(QPainter&)>;

QIcon Picture(const Drawing& draw) {
    QPixmap pixmap(16, 16);
    // The transparent fill lets the toolbar background show around the strokes.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    draw(painter);
    return QIcon(pixmap);
}

// A short text in a small bold font, centred.
Drawing Glyph(const QString& text, QColor color = QColor(0, 0, 128)) {
    return [text, color](QPainter& p) {
        QFont font = QApplication::font();
        // Texts longer than two characters use 7-pixel type so three letters fit in 16 pixels;
        // shorter texts use 9.
        font.setPixelSize(text.size() > 2 ? 7 : 9);
        font.setBold(true);
        p.setFont(font);
        p.setPen(color);
        // The text is centred on the whole icon, on top of whatever an enclosing drawing painted
        // before it.
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
    };
}

Drawing Page(const Drawing& inner = {}) {
    return [inner](QPainter& p) {
        // A white page whose top-right corner is cut from 10,1 to 13,4; the inner drawing, if any,
        // is painted over it.
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)}));
        if (inner) inner(p);
    };
}

Drawing Bars(std::initializer_list<int> heights, QColor color) {
    // The heights are copied because the lambda outlives the initializer list. Bars are 2 pixels
    // wide, placed every 3 pixels from x 2 on a baseline at y 14, so four bars span x 2 to 12.
    std::vector<int> h(heights);
    return [h, color](QPainter& p) {
        p.drawLine(1, 14, 14, 14);
        int x = 2;
        for (int v : h) {
            p.fillRect(x, 14 - v, 2, v, color);
            x += 3;
        }
    };
}

Drawing Arrow(bool right, QColor color) {
    return [right, color](QPainter& p) {
        // The arrow is filled and outlined in one colour; the right arrow points at x 11, the left
        // at x 5.
        p.setBrush(color);
        p.setPen(color);
        if (right)
            p.drawPolygon(QPolygon({QPoint(5, 3), QPoint(11, 8), QPoint(5, 13)}));
        else
            p.drawPolygon(QPolygon({QPoint(11, 3), QPoint(5, 8), QPoint(11, 13)}));
    };
}

Drawing Both(const Drawing& a, const Drawing& b) {
    return [a, b](QPainter& p) {
        // a paints first, and b starts with the pen and brush a left set. A line drawn beside an
        // arrow therefore takes the arrow's colour.
        a(p);
        b(p);
    };
}

}  // namespace

namespace ToolImages {

QList<QIcon> MainImages() {
    QStyle* style = QApplication::style();
    const QColor navy(0, 0, 128);
    // One icon per tbMain button, in button order, as the trailing names mark.
    return {
        Picture(Page()),                                           // New
        style->standardIcon(QStyle::SP_DirOpenIcon),               // Open
        style->standardIcon(QStyle::SP_DialogSaveButton),          // Save
        Picture(Page(Glyph(QStringLiteral("[ ]"), navy))),         // SelCopy
        Picture(Page(Glyph(QStringLiteral("[S]"), navy))),         // SelSave
        Picture(Page(Glyph(QStringLiteral("B"), navy))),           // BCopy
        Picture(Page(Glyph(QStringLiteral("BS"), navy))),          // BSave
        Picture(Glyph(QStringLiteral("ADC"), QColor(0, 128, 0))),  // ADCSelect
        Picture(Glyph(QStringLiteral("ADC"), QColor(128, 0, 0))),  // ADCSetup
        Picture([](QPainter& p) {                                  // IAmp
            // A pale filled triangle outlined with the default black pen.
            p.setBrush(QColor(255, 255, 192));
            p.drawPolygon(QPolygon({QPoint(3, 2), QPoint(13, 8), QPoint(3, 14)}));
        }),
        Picture(Glyph(QStringLiteral("Ch"), navy)),                         // ChProp
        Picture(Glyph(QStringLiteral("f(x)"), navy)),                       // Calc
        Picture(Page([](QPainter& p) {                                      // Notes
            // Three lines at y 5, 8 and 11 on the page.
            for (int y = 5; y <= 11; y += 3) p.drawLine(5, y, 11, y);
        })),
        Picture([](QPainter& p) {  // ZoomView
            // A circle with a line running from it to the lower right.
            p.drawEllipse(2, 2, 8, 8);
            p.drawLine(9, 9, 14, 14);
        }),
        Picture(Page(Glyph(QStringLiteral("#"), navy))),                  // DataPad
        Picture(Glyph(QStringLiteral("XY"), navy)),                        // XY
        Picture(Bars({10, 4, 7, 2}, QColor(0, 0, 255))),                   // Spectrum
        Picture(Bars({3, 7, 11, 6}, QColor(0, 128, 0))),                   // Histogram
    };
}

QList<QIcon> ScaleImages() {
    const QColor navy(0, 0, 128);
    const QColor green(0, 128, 0);
    // One icon per tbScale button, in button order.
    return {
        Picture(Glyph(QStringLiteral("0"), navy)),                          // GCenter
        Picture(Glyph(QStringLiteral("+"), navy)),                          // GZoom+
        Picture(Glyph(QStringLiteral("-"), navy)),                          // GZoom-
        Picture([](QPainter& p) {                                           // GAlign0
            // Three lines at y 3, 8 and 13.
            for (int y = 3; y <= 13; y += 5) p.drawLine(2, y, 13, y);
        }),
        Picture([](QPainter& p) { p.drawLine(1, 8, 14, 8); p.drawLine(1, 7, 14, 7); }),  // GAlign1
        Picture([](QPainter& p) {                                           // GAlign2
            // Two dotted rows, one point every other pixel.
            for (int x = 1; x <= 14; x += 2) {
                p.drawPoint(x, 4);
                p.drawPoint(x, 11);
            }
        }),
        Picture(Both(Arrow(false, green), [](QPainter& p) { p.drawLine(3, 3, 3, 13); })),   // GoTo0
        Picture(Arrow(false, green)),                                                      // GoTo1
        Picture(Arrow(true, green)),                                                       // GoTo2
        Picture(Both(Arrow(true, green), [](QPainter& p) { p.drawLine(12, 3, 12, 13); })),  // GoTo3
        Picture(Glyph(QStringLiteral("[+]"), navy)),                        // SelAdd
        Picture(Glyph(QStringLiteral("[x]"), QColor(128, 0, 0))),           // SelDel
        Picture(Glyph(QStringLiteral("B+"), navy)),                         // BDup
        Picture(Glyph(QStringLiteral("Bx"), QColor(128, 0, 0))),            // BDel
        Picture(Glyph(QStringLiteral("B>"), navy)),                         // BMove0
        Picture(Glyph(QStringLiteral("<B"), navy)),                         // BMove1
    };
}

QList<QIcon> TimeImages() {
    const QColor navy(0, 0, 128);
    // The first two icons are the released and pressed states of the Fixed Chart button.
    return {
        Picture(Glyph(QStringLiteral("|>"), navy)),  // Fixed Chart, released
        Picture(Glyph(QStringLiteral("||"), navy)),  // Fixed Chart, pressed
        Picture(Glyph(QStringLiteral("+"), navy)),   // one step finer
        Picture(Glyph(QStringLiteral("-"), navy)),   // one step coarser
    };
}

}  // namespace ToolImages
