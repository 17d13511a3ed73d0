// What differs between the DSP-board builds Kestrel, Merlin and Hobby: one
// row of quirks per board model, chosen by the driver's display name.
#pragma once

#include <QString>

#include <cstdint>

struct NorvikModel {
    const char* Name;          // class and display name
    std::int32_t BoardType;    // SET_BOARD_TYPE value
    const char* FirmwareName;  // base name of the firmware pair
    float RateMax;
    bool DspPort;  // digital port through DSP_INPBYTE / DSP_OUTBYTE
};

// Every build carries all three rows.
inline constexpr NorvikModel NorvikModels[] = {
    {"Kestrel", 3, "NBIOS009", 250000.0f, false},
    {"Merlin", 1, "NBIOS11", 250000.0f, false},
    {"Hobby", 8, "NBIOS12", 200000.0f, true},
};

// The row of a display name; null for any other name.
const NorvikModel* ModelByName(const QString& name);
