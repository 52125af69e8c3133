#include "listbox.h"

#include "rowdelegate.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

ListBox::ListBox(QWidget *parent) : QListView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new RowDelegate(this));
}

int ListBox::ListCount() const
{
    return rowCount();
}

int ListBox::ListIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ListBox::setListIndex(int row)
{
    if (!model() || row < 0 || row >= rowCount()) {
        setCurrentIndex(QModelIndex());
        return;
    }
    setCurrentIndex(model()->index(row, modelColumn(), rootIndex()));
}

QString ListBox::List(int row) const
{
    if (!model() || row < 0 || row >= rowCount())
        return QString();
    return model()->index(row, modelColumn(), rootIndex()).data(Qt::DisplayRole).toString();
}

int ListBox::rowHeight() const
{
    if (m_rowHeight > 0)
        return m_rowHeight;
    if (rowCount() > 0) {
        // Rows hold one line of text each, so the first row's size is every row's.
        const QModelIndex sample = model()->index(0, modelColumn(), rootIndex());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        m_rowHeight = std::max(1, itemDelegateForIndex(sample)->sizeHint(option, sample).height());
        return m_rowHeight;
    }
    // Nothing to measure yet; without rows the height only sets the scroll steps.
    return std::max(1, fontMetrics().height());
}

int ListBox::topRow() const
{
    // The scroll bar's range catches up with removed rows only when the delayed layout runs;
    // until then the rows stand where that layout will put them.
    return std::min(verticalScrollBar()->value(), std::max(0, rowCount() - visibleRows()));
}

int ListBox::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int ListBox::visibleRows() const
{
    return std::max(1, viewport()->height() / rowHeight());
}

std::pair<int, int> ListBox::rowsIn(int top, int bottom) const
{
    const int height = rowHeight();
    const int offset = verticalOffset();
    const int contentTop = std::max(0, top + offset);
    const int contentBottom = bottom + offset;
    if (contentBottom < 0 || contentBottom < contentTop)
        return {0, -1};
    return {contentTop / height, std::min(rowCount() - 1, contentBottom / height)};
}

QRect ListBox::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        index.column() != modelColumn())
        return QRect();
    const int height = rowHeight();
    return QRect(0, (index.row() - topRow()) * height, viewport()->width(), height);
}

QModelIndex ListBox::indexAt(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width() || point.y() < 0)
        return QModelIndex();
    const int row = topRow() + point.y() / rowHeight();
    if (row >= rowCount())
        return QModelIndex();
    return model()->index(row, modelColumn(), rootIndex());
}

void ListBox::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex())
        return;
    const int row = index.row();
    const int visible = visibleRows();
    const int top = topRow();
    int target = top;
    switch (hint) {
    case EnsureVisible:
        if (row < top)
            target = row;
        else if (row >= top + visible)
            target = row - visible + 1;
        break;
    case PositionAtTop:
        target = row;
        break;
    case PositionAtBottom:
        target = row - visible + 1;
        break;
    case PositionAtCenter:
        target = row - (visible - 1) / 2;
        break;
    }
    QScrollBar *bar = verticalScrollBar();
    // The range catches up with new rows only when the delayed layout runs; a row added
    // since may lie past it.
    if (target > bar->maximum())
        updateScrollBars();
    bar->setValue(target);
}

void ListBox::doItemsLayout()
{
    // Not QListView's layout, which places every row: here there is nothing to place.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): the skip is the point
    QAbstractItemView::doItemsLayout();
}

void ListBox::setModel(QAbstractItemModel *model)
{
    m_rowHeight = 0;
    for (const QMetaObject::Connection &connection : std::as_const(m_rowConnections))
        disconnect(connection);
    m_rowConnections.clear();
    QListView::setModel(model);
    if (!model)
        return;

    // Connected after the view's own handlers, so that the accessible list has taken in each
    // change before the rows it concerns are named. The view then lays itself out at once
    // rather than from the event loop: the rows that a change moves and the scroll bar are
    // painted in the same paint as the current row and the selection that it changes.
    m_rowConnections = {
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &parent, int first, int last) {
                    if (parent != rootIndex())
                        return;
                    announceRows(QAccessible::ObjectCreated, first, last);
                    executeDelayedItemsLayout();
                }),
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &parent, int first, int last) {
                    if (parent == rootIndex())
                        announceRows(QAccessible::ObjectDestroyed, first, last);
                }),
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &parent) {
                    if (parent == rootIndex())
                        executeDelayedItemsLayout();
                }),
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                [this] { announceRows(QAccessible::ObjectDestroyed, 0, rowCount() - 1); }),
        connect(model, &QAbstractItemModel::modelReset, this,
                [this] {
                    announceRows(QAccessible::ObjectCreated, 0, rowCount() - 1);
                    executeDelayedItemsLayout();
                }),
    };
}

void ListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Not QListView's, which names the row by a layout that this list does not keep and so
    // tells screen readers of the list instead of the row.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): the skip is the point
    QAbstractItemView::currentChanged(current, previous);
    if (!m_takingFocus)
        tellCurrentRow();
}

void ListBox::focusInEvent(QFocusEvent *event)
{
    // Screen readers settle on the last control told to have the focus. Qt tells of the list
    // only after this handler, in which the view may also make its first row current: the row
    // is told after the list, so that the row is what the reader says, not "list with 6 items".
    m_takingFocus = true;
    QListView::focusInEvent(event);
    m_takingFocus = false;
    if (QAccessible::isActive())
        QMetaObject::invokeMethod(this, &ListBox::tellCurrentRow, Qt::QueuedConnection);
}

void ListBox::tellCurrentRow()
{
    const QModelIndex current = currentIndex();
    if (!QAccessible::isActive() || !current.isValid() || !hasFocus())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(current.row());
    QAccessible::updateAccessibility(&event);
}

void ListBox::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // Not QListView's, for the same reason as the current row's.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): the skip is the point
    QAbstractItemView::selectionChanged(selected, deselected);
    if (!QAccessible::isActive())
        return;
    const auto tell = [this](const QItemSelection &rows, QAccessible::Event type) {
        const QModelIndexList indexes = rows.indexes();
        if (indexes.isEmpty())
            return;
        QAccessibleEvent event(this, type);
        event.setChild(indexes.constFirst().row());
        QAccessible::updateAccessibility(&event);
    };
    tell(selected, QAccessible::SelectionAdd);
    tell(deselected, QAccessible::SelectionRemove);
}

void ListBox::announceRows(QAccessible::Event event, int first, int last)
{
    // Screen readers learn of rows that come and go from these events; the view's own
    // notice of a changed model does not reach them. A hidden list has nothing to tell.
    if (!QAccessible::isActive() || !isVisible())
        return;
    for (int row = first; row <= last; ++row) {
        QAccessibleEvent rowEvent(this, event);
        rowEvent.setChild(row);
        QAccessible::updateAccessibility(&rowEvent);
    }
}

QModelIndex ListBox::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int count = rowCount();
    if (count == 0)
        return QModelIndex();
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : -1;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = current.isValid() ? row - 1 : 0;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row = current.isValid() ? row - visibleRows() : 0;
        break;
    case MovePageDown:
        row += visibleRows();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        row = std::max(row, 0);
        break;
    }
    return model()->index(std::clamp(row, 0, count - 1), modelColumn(), rootIndex());
}

int ListBox::horizontalOffset() const
{
    return 0;
}

int ListBox::verticalOffset() const
{
    return topRow() * rowHeight();
}

bool ListBox::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void ListBox::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!model() || !selectionModel())
        return;
    const QRect band = rect.normalized();
    QItemSelection selection;
    if (band.right() >= 0 && band.left() < viewport()->width()) {
        const auto [first, last] = rowsIn(band.top(), band.bottom());
        if (first <= last) {
            selection.select(model()->index(first, modelColumn(), rootIndex()),
                             model()->index(last, modelColumn(), rootIndex()));
        }
    }
    selectionModel()->select(selection, command);
}

QRegion ListBox::visualRegionForSelection(const QItemSelection &selection) const
{
    const int height = rowHeight();
    const int offset = verticalOffset();
    const QRect shown = viewport()->rect();
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.parent() != rootIndex() || range.left() > modelColumn() ||
            range.right() < modelColumn())
            continue;
        const QRect rows(0, range.top() * height - offset, shown.width(),
                         (range.bottom() - range.top() + 1) * height);
        region += rows.intersected(shown);
    }
    return region;
}

void ListBox::updateGeometries()
{
    updateScrollBars();
    // Not QListView's, which sizes the scroll bars from its own layout.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): the skip is the point
    QAbstractItemView::updateGeometries();
}

void ListBox::updateScrollBars()
{
    const int visible = visibleRows();
    QScrollBar *bar = verticalScrollBar();
    bar->setSingleStep(1);
    bar->setPageStep(visible);
    bar->setRange(0, std::max(0, rowCount() - visible));
    horizontalScrollBar()->setRange(0, 0);
}

void ListBox::scrollContentsBy(int, int)
{
    // Painting the few rows shown costs about what moving the viewport's pixels costs, but a
    // repaint waits for the next paint event, so many scroll steps in a row (a row taken out
    // under the current one, a dragged scroll bar) cost one paint, not one copy each.
    viewport()->update();
}

void ListBox::paintEvent(QPaintEvent *event)
{
    if (!model())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QPainter painter(viewport());

    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QItemSelectionModel *selections = selectionModel();
    const QStyle::State state = option.state;
    const bool enabled = state.testFlag(QStyle::State_Enabled);
    // The row under the pointer, which may have moved under a pointer that stands still.
    const QModelIndex hover =
        m_pointer && viewport()->underMouse() ? indexAt(*m_pointer) : QModelIndex();

    const QRect area = event->rect();
    const auto [first, last] = rowsIn(area.top(), area.bottom());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        option.rect = visualRect(index);
        option.state = state;
        if (selections && selections->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool itemEnabled = model()->flags(index).testFlag(Qt::ItemIsEnabled);
            option.state.setFlag(QStyle::State_Enabled, itemEnabled);
            option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal
                                                            : QPalette::Disabled);
        }
        if (focus && index == current)
            option.state |= QStyle::State_HasFocus;
        option.state.setFlag(QStyle::State_MouseOver, index == hover);
        option.features.setFlag(QStyleOptionViewItem::Alternate,
                                alternatingRowColors() && row % 2 == 1);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

bool ListBox::viewportEvent(QEvent *event)
{
    // The pointer is followed from its events rather than asked for when painting, which on
    // X11 costs a round trip to the server.
    switch (event->type()) {
    case QEvent::Enter:
        m_pointer = static_cast<QEnterEvent *>(event)->position().toPoint();
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        m_pointer = static_cast<QHoverEvent *>(event)->position().toPoint();
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        m_pointer = static_cast<QMouseEvent *>(event)->position().toPoint();
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        m_pointer.reset();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void ListBox::verticalScrollbarValueChanged(int value)
{
    // Not QAbstractItemView's, which asks where the pointer is at every step of the scroll bar
    // (a round trip to the X server) to find the row under it; this list knows it from the
    // pointer's events.
    if (model() && value == verticalScrollBar()->maximum() && model()->canFetchMore(rootIndex()))
        model()->fetchMore(rootIndex());
}

void ListBox::resizeEvent(QResizeEvent *event)
{
    // Not QListView's, which lays the rows out again.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): the skip is the point
    QAbstractItemView::resizeEvent(event);
}

void ListBox::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_rowHeight = 0;
        updateGeometries();
        viewport()->update();
    }
}

bool ListBox::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Every change of the current row asks whether to start editing, and QListView prepares
    // a full style option for the question; a trigger that is off needs no such answer.
    if (!event && !editTriggers().testFlag(trigger))
        return false;
    return QListView::edit(index, trigger, event);
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (currentIndex().isValid())
            emit DblClick();
        return;
    }
    QListView::keyPressEvent(event);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        emit DblClick();
}
