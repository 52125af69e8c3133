#pragma once

#include <QListView>

// A list box in the manner of the windows' designs: rows counted from 0, a current row
// (-1 when there is none) and a double-click that acts on the row under the pointer.
// It shows whatever list model it is given.
class ListBox : public QListView
{
    Q_OBJECT

public:
    explicit ListBox(QWidget *parent = nullptr);

    // Counts and positions are 16-bit in the designs; a list holds at most this many rows.
    static constexpr int maxCount = 32767;

    int ListCount() const;
    int ListIndex() const;
    void setListIndex(int row);
    QString List(int row) const;

signals:
    // A left double-click on a row; that row is the current one when this is raised.
    // A double-click on the empty part of the list raises nothing.
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
