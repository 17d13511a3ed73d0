// Device module of the mouse-position driver: the pointer read as two
// channels, X and Y in pixels from the centre of the primary screen (Y up),
// the acquisition engine and the settings.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct DriverState;

// The driver's per-process state, shared by every Cursor_XY object.
DriverState& CursorState();

// Device description: two channels X and Y, three ranges, 10 bits, 100 frames/s;
// takes the screen centre.
void InitChannelTable(DriverState& state);
// X for channel 0, Y for channel 1, 0 for any other index (without reading).
std::int16_t ReadChannel(std::int16_t index);
// One reading of the pointer for the whole record list: X for entry 0, Y for any other.
std::vector<std::int16_t> ReadFrame(const DriverState& state);
void AcquireFrame(const std::int16_t* list, std::int32_t count, std::int16_t* frame);

// Centre of the primary screen, taken when a driver object is created.
extern std::int32_t CentreX;
extern std::int32_t CentreY;

// Sets CentreX and CentreY for a screen of width x height pixels:
// width / 2 and height / 2 - 1, halves to even.
void SetScreenCentre(int width, int height);
// The pointer at `pos` (pixels of the primary screen, y down) as the two
// channel codes: x - CentreX and CentreY - y.
std::int16_t PointerX(QPoint pos);
std::int16_t PointerY(QPoint pos);

// The pointer position in pixels of the primary screen. Where the platform
// tells no global position (Wayland, no GUI), it is the centre: both
// channels then read 0.
QPoint ReadPointer();

// The text shown for the mouse: the first pointing device of `names`, else "Unknown device!".
QString MouseDescription(const QStringList& pointerDeviceNames);
// The names of the pointing devices the window system reports, in its order,
// printable.
QStringList PointerDeviceNames();
// A device name as text: without control characters, a terminating zero or
// bytes that were no text, and without spaces at its ends.
QString PrintableDeviceName(const QString& raw);
