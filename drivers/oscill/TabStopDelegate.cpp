/*
 * Paints a list row in two passes. First the style draws the background, focus and selection with
 * the text removed. Then each tab-separated piece is drawn by hand at the first stop to the right
 * of where the previous piece ended.
 */
#include "TabStopDelegate.h"

#include <QApplication>
#include <QPainter>

TabStopDelegate::TabStopDelegate(QVector<int> stops, QObject* parent)
    : QStyledItemDelegate(parent), stops_(std::move(stops)) {}

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    const QStringList columns = background.text.split('\t');
    // With the text cleared, the style paints only the row's frame and highlight, so no text is
    // drawn twice.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &background, widget);
    painter->save();
    painter->setFont(background.font);
    painter->setPen(background.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
    int left = text.left();
    for (int column = 0; column < columns.size(); ++column) {
        if (column > 0) {
            // The next stop right of the text so far, as a list box does.
            int next = left;
            // With stops 20, 80 and 160 and a first piece 7 pixels wide, the second piece starts
            // at 20; if that piece ends at 48, the third starts at 80. A piece that runs past
            // every stop follows the previous one with no gap.
            for (int stop : stops_)
                if (text.left() + stop > left) {
                    next = text.left() + stop;
                    break;
                }
            left = next;
        }
        const QRect cell(left, text.top(), text.right() - left, text.height());
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, columns[column]);
        left += painter->fontMetrics().horizontalAdvance(columns[column]);
    }
    painter->restore();
}
