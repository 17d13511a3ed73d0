// The pictures of Spooler's toolbars and buffer gauge, drawn at start-up.
#pragma once

#include <QPixmap>

namespace spooler {

QPixmap ConverterPicture();   // choose the converter
QPixmap SettingsPicture();    // the driver's settings
QPixmap FilePicture();        // choose the output file
QPixmap StartPicture();       // start a recording
QPixmap StopPicture();        // stop it
// The buffer picture: 0 at rest, 1 recording, 2 the buffer was full at a poll.
QPixmap StatusPicture(int index);

}  // namespace spooler
