// Colours as the controls store them: with the high bit clear a red-green-
// blue value 0x00BBGGRR, with it set a system element whose index is the low
// 16 bits, resolved through the widget's palette.
#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

inline constexpr std::uint32_t SystemColorWindow = 0x80000005;
inline constexpr std::uint32_t SystemColorHighlight = 0x8000000D;
inline constexpr std::uint32_t SystemColorButtonFace = 0x8000000F;

// The colour a value stands for now.
QColor ResolveOleColor(std::uint32_t color, const QPalette& palette);
