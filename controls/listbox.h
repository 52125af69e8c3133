#pragma once

#include <QAccessible>
#include <QList>
#include <QListView>

#include <optional>
#include <utility>

// A list box in the manner of the windows' designs: rows counted from 0, a current row
// (-1 when there is none) and a double-click that acts on the row under the pointer.
// It shows whatever list model it is given.
//
// Every row has the same height and is as wide as the viewport, so where a row stands is
// arithmetic: nothing is laid out per row, and inserting or removing a row costs no pass over
// the others. The list scrolls by whole rows. It stays a QListView for everything else (the
// item delegate, the selection, keyboard search, the list's accessible interface), but every
// answer about geometry comes from here, and so do the notices that tell screen readers which
// row is current and which rows come and go.
//
// What it leaves out of QListView, calling QAbstractItemView's or nothing instead:
// - its layout (doItemsLayout(), resizeEvent(), updateGeometries()), which places every row and
//   so passes over all of them at each change and resize;
// - its geometry and painting (visualRect(), indexAt(), scrollTo(), moveCursor(), the offsets,
//   setSelection(), visualRegionForSelection(), scrollContentsBy(), paintEvent()), which read
//   that layout;
// - its currentChanged() and selectionChanged(), which name the row to screen readers by that
//   layout, and without it would name the list instead of the row;
// - QAbstractItemView's verticalScrollbarValueChanged(), which asks where the pointer is at
//   every step of the scroll bar (on X11 a round trip to the server); the pointer's own events
//   tell it here.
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

    // The height of every row, in pixels: the delegate's size for one row of the view's font.
    int rowHeight() const;
    // The first row at the top of the viewport.
    int topRow() const;

    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;
    void setModel(QAbstractItemModel *model) override;

signals:
    // A left double-click on a row; that row is the current one when this is raised.
    // A double-click on the empty part of the list raises nothing. Enter on the current row
    // raises it too, so that what a double-click does can be done from the keyboard.
    void DblClick();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void verticalScrollbarValueChanged(int value) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // QListView's settings for other layouts, which this list box does not follow: every row
    // is one line of the same height in a single column, and every row is shown.
    using QListView::setBatchSize;
    using QListView::setFlow;
    using QListView::setGridSize;
    using QListView::setLayoutMode;
    using QListView::setMovement;
    using QListView::setResizeMode;
    using QListView::setRowHidden;
    using QListView::setSpacing;
    using QListView::setUniformItemSizes;
    using QListView::setViewMode;
    using QListView::setWordWrap;
    using QListView::setWrapping;

    int rowCount() const;
    // Whole rows that fit in the viewport, at least 1.
    int visibleRows() const;
    // The rows from `top` to `bottom` that the band of viewport ordinates meets, clamped to
    // the list; an empty range (first > last) when it meets none.
    std::pair<int, int> rowsIn(int top, int bottom) const;
    void updateScrollBars();
    // Tells screen readers that the rows from first to last have come or are about to go.
    void announceRows(QAccessible::Event event, int first, int last);
    // Tells screen readers that the current row has the focus, if the list has it.
    void tellCurrentRow();

    mutable int m_rowHeight = 0; // 0 until measured
    // Where the pointer was last seen over the viewport, from its events; none once it left.
    std::optional<QPoint> m_pointer;
    // While the list takes the focus: its current row is told once the list has been.
    bool m_takingFocus = false;
    QList<QMetaObject::Connection> m_rowConnections;
};
