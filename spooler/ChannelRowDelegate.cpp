/*
 * Paints a list row by letting the style draw its background, check box and selection with the
 * text removed. It then splits the row's text on tabs and draws up to three fields in left-aligned
 * columns. The first two column widths come from the font's width of sample strings; the third
 * runs to the right edge.
 */
#include "ChannelRowDelegate.h"

#include <QApplication>
#include <QPainter>

namespace spooler {

void ChannelRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QStringList fields = opt.text.split(QLatin1Char('\t'));
    // Clearing the text keeps the style from drawing the raw tab-separated string over the
    // columns.
    opt.text.clear();
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    // Number, range and title columns.
    const int number = opt.fontMetrics.horizontalAdvance(QStringLiteral("000"));
    const int range = opt.fontMetrics.horizontalAdvance(QStringLiteral("+-10.24 V  "));
    // Column start offsets within the text rectangle; fields past the third are not drawn.
    const int starts[] = {0, number, number + range};
    painter->save();
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    for (int i = 0; i < fields.size() && i < 3; ++i) {
        QRect cell = text.adjusted(starts[i], 0, 0, 0);
        if (i < 2) cell.setWidth(starts[i + 1] - starts[i]);
        // Each field is elided with an ellipsis to fit its cell.
        painter->drawText(cell, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          opt.fontMetrics.elidedText(fields[i], Qt::ElideRight, cell.width()));
    }
    painter->restore();
}

}  // namespace spooler
