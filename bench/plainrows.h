#pragma once

#include <QStringList>
#include <QWidget>

class QScrollBar;

// The least a list does to show its first rows: a window as big as the list, each row's text
// cut short with an ellipsis where it is too long and drawn, and a scroll bar. It stands for
// the paint in the lower bounds of the scenarios that end when a list has painted new rows.
class PlainRows : public QWidget
{
public:
    PlainRows();

    // Takes the size, font and row height of `list`.
    void lookLike(const QWidget *list, int rowHeight);
    // The rows to show from the top, and the number of all rows for the scroll bar; then
    // paints them before it returns.
    void showRows(const QStringList &rows, int count);
    // How many rows fit.
    int visibleRows() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QScrollBar *m_bar;
    QStringList m_rows;
    int m_rowHeight = 1;
};
