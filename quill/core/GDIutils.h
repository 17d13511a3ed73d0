// Drawing resources every graph of Quill shares, built once at start-up.
#pragma once

#include <array>
#include <cstdint>

// The 1-2-5 table, 1000000 down to 1: millivolts per division, sampling
// rates in Hz and time-scale factors all index it.
extern std::array<std::int32_t, 19> ScaleSteps;

void InitScaleSteps();
