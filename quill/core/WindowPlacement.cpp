/*
 * Converts window geometry between pixels and the twips stored in the registry. Each window has
 * its own key, whose default value is a marker, and all access goes through the shared
 * ProgramRegistry object. Callers read with ReadPlacement, turn the rectangle into pixels with
 * PlacementPixels and save with WritePlacement.
 */
#include "WindowPlacement.h"

#include "ProgramSettings.h"
#include "cRegistry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Rounds half to even, as the stored values always were.
qint32 Round(double value) {
    // std::nearbyint follows the current rounding mode, which by default rounds halves to even, so
    // 2.5 gives 2. The clamp keeps the cast inside the int32 range.
    return static_cast<qint32>(std::clamp(std::nearbyint(value), -2147483648.0, 2147483647.0));
}

}  // namespace

// Twips per pixel is 1440 twips per inch over the horizontal logical DPI. At 96 DPI that is 15
// twips per pixel, and a DPI below 1 counts as 1.
double TwipsPerPixel(const QWidget* widget) { return 1440.0 / std::max(widget->logicalDpiX(), 1); }

StoredPlacement ReadPlacement(const QString& key, const QString& marker) {
    cRegistry& registry = ProgramRegistry();
    StoredPlacement stored;
    QString found;
    registry.GetStringValue(HKEY_CURRENT_USER, key, QString(), found);
    if (found != marker) {
        registry.CreateKey(HKEY_CURRENT_USER, key);
        registry.SetStringValue(HKEY_CURRENT_USER, key, QString(), marker);
        // A key that was just marked returns the all-zero record with Marked false.
        return stored;
    }
    stored.Marked = true;
    qint32 left = 0, top = 0, width = 0, height = 0;
    registry.GetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("State"), stored.State);
    registry.GetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("Left"), left);
    registry.GetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("Top"), top);
    registry.GetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("Width"), width);
    registry.GetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("Height"), height);
    stored.Twips = QRect(left, top, width, height);
    return stored;
}

void WritePlacement(const QString& key, const QWidget* window, const QRect& pixels) {
    cRegistry& registry = ProgramRegistry();
    registry.CreateKey(HKEY_CURRENT_USER, key);
    const bool normal = !(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    registry.SetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("State"), normal ? 0 : 2);
    if (!normal) return;
    const double twips = TwipsPerPixel(window);
    // At 15 twips per pixel, a window 100 pixels from the left is stored as 1500.
    registry.SetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("Left"), Round(pixels.x() * twips));
    registry.SetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("Top"), Round(pixels.y() * twips));
    registry.SetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("Width"), Round(pixels.width() * twips));
    registry.SetDWORDValue(HKEY_CURRENT_USER, key, QStringLiteral("Height"), Round(pixels.height() * twips));
}

QRect PlacementPixels(const QWidget* window, const QRect& twips) {
    const double perPixel = TwipsPerPixel(window);
    // std::lround rounds halves away from zero. For example, 1507 twips at 15 per pixel is 100.47,
    // which gives 100 pixels.
    const auto px = [perPixel](qint32 t) { return static_cast<int>(std::lround(t / perPixel)); };
    return QRect(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height()));
}

void CentreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The whole screen geometry is used, not the available area. An 800-pixel-wide window on a
    // 1920-pixel screen starting at x 0 lands at x 560.
    const QRect area = screen->geometry();
    window->move(area.x() + (area.width() - window->width()) / 2, area.y() + (area.height() - window->height()) / 2);
}
