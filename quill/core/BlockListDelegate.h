// Draws the entries of a blocks list ("n." + tab + caption) with one tab
// stop at 20 dialog units, so the captions line up after the numbers.
#pragma once

#include <QStyledItemDelegate>

class BlockListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // 20 dialog units of a font: five average character widths.
    static qreal TabStop(const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // As wide as the entry drawn with that tab stop, so that the list
    // scrolls sideways only for a caption that does not fit.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
