// The system's scroll-arrow and size-grip bitmaps, drawn in code at the size
// of a scroll-bar button and in the colours of the application palette.
#pragma once

#include <QImage>

#include <cstdint>

inline constexpr std::int32_t OBM_DNARROW = 32752;
inline constexpr std::int32_t OBM_UPARROW = 32753;
inline constexpr std::int32_t OBM_LFARROW = 32750;
inline constexpr std::int32_t OBM_RGARROW = 32751;
inline constexpr std::int32_t OBM_DNARROWD = 32742;
inline constexpr std::int32_t OBM_UPARROWD = 32743;
inline constexpr std::int32_t OBM_LFARROWD = 32740;
inline constexpr std::int32_t OBM_RGARROWD = 32741;
inline constexpr std::int32_t OBM_DNARROWI = 32736;
inline constexpr std::int32_t OBM_UPARROWI = 32737;
inline constexpr std::int32_t OBM_LFARROWI = 32734;
inline constexpr std::int32_t OBM_RGARROWI = 32735;
inline constexpr std::int32_t OBM_BTSIZE = 32761;

// Width of a vertical scroll bar and height of a horizontal one, in pixels.
int ScrollBarExtent();

// The bitmap (Format_RGB32) of a system bitmap identifier; a null image for
// an identifier the system does not have.
QImage LoadOEMBitmap(std::int32_t id);
