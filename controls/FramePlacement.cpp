/*
 * Keeps a window's whole frame, not just its client area, inside its screen's free area. The
 * margins come from the window itself, from another visible top-level window, or from style-based
 * minimums. PlaceWindowOnScreen clamps a requested client top-left against them, and both centring
 * helpers work out a target and pass it through PlaceWindowOnScreen, so their results are clamped
 * as well.
 */
#include "FramePlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

QMargins KnownFrame(const QWidget* window) {
    // A hidden or null window gives zero margins, which sends the caller on to other windows.
    // Example: a frame at (100,70) with its client at (108,100) gives left 8 and top 30.
    if (!window || !window->isVisible()) return {};
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

QRect FreeArea(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Falls back to the primary screen, and then to a fixed 800x600 area when no screen is known.
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

}  // namespace

QMargins WindowFrameMargins(const QWidget* window) {
    QMargins known = KnownFrame(window);
    if (known.isNull()) {
        for (const QWidget* other : QApplication::topLevelWidgets()) {
            known = KnownFrame(other);
            if (!known.isNull()) break;
        }
    }
    // At least a title bar of the style's height and a thin border: a frame
    // reported before the window manager has made it may be too small, and
    // rather too much room than too little.
    const int border = 6;
    // Example: a title-bar metric of 20 and a font height of 16 give max(20, 26) = 26, so top is
    // at least 32. Unlike KnownFrame, this line needs a non-null window.
    const int title =
        std::max(window->style()->pixelMetric(QStyle::PM_TitleBarHeight), window->fontMetrics().height() + 10);
    return {std::max(known.left(), border), std::max(known.top(), title + border), std::max(known.right(), border),
            std::max(known.bottom(), border)};
}

void PlaceWindowOnScreen(QWidget* window, QPoint clientTopLeft) {
    const QMargins frame = WindowFrameMargins(window);
    const QRect area = FreeArea(window);
    const QSize size = window->size();
    // Left and top win where the window is larger than the area.
    const int maxX = area.right() + 1 - frame.right() - size.width();
    // Example: with area right 1919, frame right 6 and width 800, maxX is 1114, so a request for x
    // = 1500 lands on 1114.
    const int maxY = area.bottom() + 1 - frame.bottom() - size.height();
    const int x = std::max(std::min(clientTopLeft.x(), maxX), area.left() + frame.left());
    const int y = std::max(std::min(clientTopLeft.y(), maxY), area.top() + frame.top());
    window->setGeometry(QRect(QPoint(x, y), size));
}

void CentreWindowOnScreen(QWidget* window) {
    const QMargins frame = WindowFrameMargins(window);
    const QRect area = FreeArea(window);
    const QSize outer = window->size().grownBy(frame);
    PlaceWindowOnScreen(window, QPoint(area.x() + (area.width() - outer.width()) / 2 + frame.left(),
                                       area.y() + (area.height() - outer.height()) / 2 + frame.top()));
}

void CentreWindowOver(QWidget* window, const QWidget* owner) {
    if (!owner) {
        CentreWindowOnScreen(window);
        return;
    }
    // Centres the client area over the owner's client geometry and leaves the frame to the clamp.
    const QRect over = owner->geometry();
    PlaceWindowOnScreen(window, QPoint(over.x() + (over.width() - window->width()) / 2,
                                       over.y() + (over.height() - window->height()) / 2));
}
