// The pictures of Panelmeter's toolbar, drawn at start-up.
#pragma once

#include "ToolPictures.h"

#include <QPixmap>

namespace panelmeter {

using ::ConverterPicture;
using ::SettingsPicture;
using ::StopPicture;

QPixmap ReadPicture();   // one reading
QPixmap StartPicture();  // start monitoring
QPixmap StylePicture();  // display style

}  // namespace panelmeter
