// The pictures of Spooler's toolbars and buffer gauge, drawn at start-up.
#pragma once

#include "ToolPictures.h"

#include <QPixmap>

namespace spooler {

using ::ConverterPicture;
using ::SettingsPicture;
using ::StopPicture;

QPixmap FilePicture();        // choose the output file
QPixmap StartPicture();       // start a recording
// The buffer picture: 0 at rest, 1 recording, 2 the buffer was full at a poll.
QPixmap StatusPicture(int index);

}  // namespace spooler
