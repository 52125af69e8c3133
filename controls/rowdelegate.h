#pragma once

#include <QStyledItemDelegate>

// Draws the rows of a list box: one line of text each, elided when it does not fit, over the
// style's row background. The text is shaped once per row painted; the general delegate
// shapes it again to measure it and to elide it, and that is most of the cost of showing a
// list of Arabic names.
class RowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
