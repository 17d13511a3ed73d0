// The pictures of the live monitor's toolbar (its image list), drawn in code.
#pragma once

#include <QIcon>
#include <QList>

namespace AmplifierImages {

// 1 zoom in, 2 zoom out, 3 zero, 4 play, 5 stop, 6 and 7 fixed chart off and
// on, 8 line, 9 fill (index = number - 1).
QList<QIcon> ToolbarImages();

}  // namespace AmplifierImages
