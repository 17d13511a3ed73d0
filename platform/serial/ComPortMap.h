// Which device each of COM1..COM8 stands for. The user's setting (string
// values "COM1".."COM8" under HKEY_CURRENT_USER\Software\Tesk\SerialPorts)
// names a device path or a registered simulated port ("sim:..."); without
// one, COMn is /dev/ttyS(n-1).
#pragma once

#include "SerialLine.h"

#include <QStringList>

#include <memory>

inline constexpr int kComPortCount = 8;

QUILL_PLATFORM_API QString ComPortDevice(int port);
QUILL_PLATFORM_API bool SetComPortDevice(int port, const QString& device);
// The devices a user can map a port to: /dev/ttyS0..7 and the USB and
// modem-class serial devices present now.
QUILL_PLATFORM_API QStringList OfferedComDevices();
// Opens a device path or a simulated port; null with *error.
QUILL_PLATFORM_API std::unique_ptr<SerialLine> OpenSerialDevice(const QString& device, QString* error);
