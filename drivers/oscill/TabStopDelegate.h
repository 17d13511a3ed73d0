// Draws the tab-separated columns of a list line at fixed tab stops, as a
// list box with tab stops shows them.
#pragma once

#include <QStyledItemDelegate>
#include <QVector>

class TabStopDelegate : public QStyledItemDelegate {
public:
    // stops: left edges of the columns after the first, in pixels.
    TabStopDelegate(QVector<int> stops, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QVector<int> stops_;
};
