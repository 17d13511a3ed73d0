// The pictures of the main window's toolbars (the image lists ilTool and
// ilScale), drawn in code.
#pragma once

#include <QIcon>
#include <QList>

namespace ToolImages {

// Images of tbMain, one per command button in button order.
QList<QIcon> MainImages();
// Images of tbScale, one per command button in button order.
QList<QIcon> ScaleImages();
// Images of tbTime by button position - 1: Fixed Chart released, Fixed
// Chart pressed, one step finer, one step coarser.
QList<QIcon> TimeImages();

}  // namespace ToolImages
