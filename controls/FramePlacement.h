// Where the companion programs' windows open: each window with its frame
// wholly on the screen's free area, so its title bar can always be taken.
#pragma once

#include <QMargins>
#include <QPoint>

class QWidget;

// The frame a window manager puts around `window`: its own once it has one,
// else that of another framed window of the program, never less than a
// title bar of the style's height and a thin border.
QMargins WindowFrameMargins(const QWidget* window);

// Moves the window's client area as near to `clientTopLeft` as the screen
// allows with the frame on it.
void PlaceWindowOnScreen(QWidget* window, QPoint clientTopLeft);
// The window centred on its screen's free area.
void CentreWindowOnScreen(QWidget* window);
// The window centred over `owner`, then moved onto the screen.
void CentreWindowOver(QWidget* window, const QWidget* owner);
