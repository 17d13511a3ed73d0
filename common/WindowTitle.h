// Room for a window's title: a small dialog laid out at its contents' size
// would otherwise leave the title bar too narrow and the title elided.
#pragma once

#include <QString>

class QWidget;

// Width a title bar needs to show the title whole: the title in the bar's
// bold font and room for the window's icon and buttons.
int TitleBarWidth(const QString& title);

// Widens a window laid out at its contents' size (a grid or a vertical box)
// to at least TitleBarWidth of its present title.
void KeepTitleWhole(QWidget* window);
