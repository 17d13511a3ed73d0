// A window's position, size and state kept per user under the program's
// settings key: a marker text as the key's default value says the values
// below it were written by that window; the rectangle is in twips.
#pragma once

#include <QRect>
#include <QString>

class QWidget;

struct StoredPlacement {
    bool Marked = false;  // the marker was found; when not, it has just been written
    qint32 State = 0;     // 0 normal, 2 maximized or minimized at the last close
    QRect Twips;          // left, top, width, height as stored (0 where unreadable)
};

double TwipsPerPixel(const QWidget* widget);

// Reads the values under Key; when its marker differs (case counts), creates
// the key and writes the marker instead, and nothing else is read.
StoredPlacement ReadPlacement(const QString& key, const QString& marker);

// Writes State 2 alone for a window that is not in the normal state (the
// last normal rectangle stays), else State 0 and Pixels in twips. Write
// failures are ignored.
void WritePlacement(const QString& key, const QWidget* window, const QRect& pixels);

// The stored twips rectangle in pixels of the window's screen.
QRect PlacementPixels(const QWidget* window, const QRect& twips);

// Centres the window on its screen at its current size.
void CentreOnScreen(QWidget* window);
