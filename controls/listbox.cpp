#include "listbox.h"

#include <QMouseEvent>

ListBox::ListBox(QWidget *parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int ListBox::ListCount() const
{
    return model() ? model()->rowCount() : 0;
}

int ListBox::ListIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ListBox::setListIndex(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount()) {
        setCurrentIndex(QModelIndex());
        return;
    }
    setCurrentIndex(model()->index(row, 0));
}

QString ListBox::List(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return QString();
    return model()->index(row, 0).data(Qt::DisplayRole).toString();
}

void ListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit DblClick();
}
