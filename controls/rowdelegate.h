#pragma once

#include <QStyledItemDelegate>

// Draws the rows of a list box: one line of text each, elided when it does not fit, over the
// style's row background. The text is shaped once per row painted; the general delegate
// shapes it again to measure it and to elide it, and that is most of the cost of showing a
// list of Arabic names.
//
// A line break inside a text shows as a mark ("↵"), so the row shows the whole text on its one
// line; the text itself is not changed. A row cut short has the whole text as its tool tip; the
// other rows leave the tool tip to the list.
class RowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    // Whether the row draws its text cut short.
    bool isElided(const QStyleOptionViewItem &option, const QModelIndex &index) const;
};
