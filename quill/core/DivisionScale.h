// Vertical scales cut into 40-pixel divisions (the main window's graphs, the
// live monitor, the zoom view): where the division lines fall for a given
// baseline row and the numbers written on them.
#pragma once

#include <QString>

#include <cstdint>

// A scale number (no unit) for a step of voltsPerDiv volts: kilovolts from
// 100 V per division, millivolts below 0.1 V.
QString DivisionTickText(double value, float voltsPerDiv);

// Rows and values of the scale for a baseline at row y0: division line k
// (k = 0, 1, ...) lies at row 40 k + phase (-20 <= phase <= 20) and carries
// top - k x voltsPerDiv.
void DivisionGrid(std::int32_t y0, float voltsPerDiv, std::int32_t& phase, double& top);
