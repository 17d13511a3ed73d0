// The one conversion between text and the "ANSI" bytes of files, registry
// strings, serial text and recording-file titles: Windows-1251, so Cyrillic
// units such as "мг/л" survive a round trip.
#pragma once

#include "PlatformApi.h"

#include <QByteArray>
#include <QString>

QUILL_PLATFORM_API QByteArray ToAnsi(const QString& text);
QUILL_PLATFORM_API QString FromAnsi(const QByteArray& bytes);
QUILL_PLATFORM_API QString FromAnsi(const char* data, qsizetype size);
