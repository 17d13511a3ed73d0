/*
 * Paints and measures block list entries so that their tab stops at TabStop's distance. The style
 * draws the entry's background, selection and focus with the text removed. The text is then drawn,
 * or laid out for the size hint, with a QTextOption that carries that tab stop.
 */
#include "BlockListDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

// Five average character widths: a font whose average character is 7 px wide gives a stop at 35
// px.
qreal BlockListDelegate::TabStop(const QFont& font) { return 20 * QFontMetrics(font).averageCharWidth() / 4.0; }

void BlockListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // Cleared so the style does not draw the text a second time without the tab stop.
    item.text.clear();
    QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
    QTextOption layout(Qt::AlignLeft | Qt::AlignVCenter);
    layout.setWrapMode(QTextOption::NoWrap);
    layout.setTabStopDistance(TabStop(item.font));
    painter->save();
    painter->setFont(item.font);
    // A selected entry takes the palette's highlighted text colour, so it reads against the
    // selection drawn above.
    painter->setPen(item.palette.color(item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRectF(area), text, layout);
    painter->restore();
}

QSize BlockListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // The style's size of an empty entry gives the margins around the text.
    item.text.clear();
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QSize frame = style->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), widget);
    QTextOption layoutOption(Qt::AlignLeft | Qt::AlignVCenter);
    layoutOption.setWrapMode(QTextOption::NoWrap);
    layoutOption.setTabStopDistance(TabStop(item.font));
    QTextLayout layout(text, item.font);
    layout.setTextOption(layoutOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // A line this wide never wraps, so its natural width is the whole entry including the tab.
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    const int width = line.isValid() ? static_cast<int>(std::ceil(line.naturalTextWidth())) : 0;
    // The width adds the style's margins to the measured text; the height stays the base
    // delegate's.
    return {frame.width() + width + 4, QStyledItemDelegate::sizeHint(option, index).height()};
}
