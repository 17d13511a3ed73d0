// The firmware pairs every DSP-board build carries inside its own file
// (resource types NBIOS_BIN and NBIOS_DSL, named by firmware name).
#pragma once

#include <QByteArrayView>

// The image; empty for an unknown type or name. type is "NBIOS_BIN" or "NBIOS_DSL".
QByteArrayView FirmwareResource(const char* type, const QString& name);
