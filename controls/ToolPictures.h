// Toolbar pictures both companion programs show: choose the converter, its
// settings, stop.
#pragma once

#include <QPixmap>

// A transparent square picture of side pixels.
QPixmap BlankPicture(int side = 16);
QPixmap ConverterPicture();
QPixmap SettingsPicture();
QPixmap StopPicture();
