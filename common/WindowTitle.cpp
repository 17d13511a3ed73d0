#include "WindowTitle.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLayout>
#include <QSpacerItem>
#include <QWidget>

#include <algorithm>

int TitleBarWidth(const QString& title) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    // An icon and up to three buttons, each about a line high and square,
    // and the frame's edges.
    return metrics.horizontalAdvance(title) + 5 * metrics.height() + 16;
}

void KeepTitleWhole(QWidget* window) {
    const int width = TitleBarWidth(window->windowTitle());
    QLayout* layout = window->layout();
    if (!layout) {
        window->setMinimumWidth(std::max(window->minimumWidth(), width));
        return;
    }
    // A layout that fixes the window's size overrides the window's minimum,
    // so the room is an empty item of the layout itself.
    const QMargins margins = layout->contentsMargins();
    auto* room = new QSpacerItem(std::max(width - margins.left() - margins.right(), 0), 0, QSizePolicy::Fixed,
                                 QSizePolicy::Fixed);
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->addItem(room, grid->rowCount(), 0, 1, std::max(grid->columnCount(), 1));
    else
        layout->addItem(room);
}
