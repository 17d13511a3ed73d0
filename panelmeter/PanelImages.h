// The pictures of Panelmeter's toolbar, drawn at start-up.
#pragma once

#include <QPixmap>

namespace panelmeter {

QPixmap ConverterPicture();
QPixmap SettingsPicture();
QPixmap ReadPicture();   // one reading
QPixmap StartPicture();  // start monitoring
QPixmap StopPicture();
QPixmap StylePicture();  // display style

}  // namespace panelmeter
