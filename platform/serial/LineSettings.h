// The line settings string of the serial control, "9600,n,8,1": speed,
// parity letter (e o n m s, either case), data bits, stop bits (1, 1.5, 2).
#pragma once

#include "PlatformApi.h"

#include <QString>

struct LineSettings {
    int Speed = 9600;
    char Parity = 'n';  // lower case
    int DataBits = 8;
    int StopBits2 = 2;  // stop bits times two: 2, 3 or 4
};

// False when the text is not a valid settings string.
QUILL_PLATFORM_API bool ParseLineSettings(const QString& text, LineSettings* settings);
