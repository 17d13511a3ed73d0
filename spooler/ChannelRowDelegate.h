// Draws a channel row's tab-separated fields (number, range, title) in
// columns, after the row's check box.
#pragma once

#include <QStyledItemDelegate>

namespace spooler {

class ChannelRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace spooler
