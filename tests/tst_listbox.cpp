/*
 * Drives a ListBox over a string list model through scroll bar, keys, mouse and model changes, and
 * checks what it reports and paints. Most tests share a model and a list that are made anew for
 * every test run, and showWithRows sizes that list so that row numbers and scroll positions can be
 * worked out by hand. Painting is checked in two ways: a recording delegate notes which rows were
 * asked for and in what state, or whole pictures are compared with those of a plain
 * QStyledItemDelegate. The tool tip tests send help events to the viewport and read the tip back
 * from QToolTip.
 */
#include "listbox.h"
#include "rowdelegate.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

// Records what each painted row was given, then paints it as usual.
class RecordingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    struct Painted
    {
        int row;
        QRect rect;
        QStyle::State state;
        Qt::LayoutDirection direction;
    };
    // paint() is const, so the record has to be mutable. It grows with every paint, and a test
    // clears it just before the repaint it wants to look at.
    mutable QList<Painted> painted;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        painted.append({index.row(), option.rect, option.state, option.direction});
        QStyledItemDelegate::paint(painter, option, index);
    }
};

QStringList numberedRows(int count)
{
    QStringList rows;
    for (int i = 0; i < count; ++i)
        rows.append(QStringLiteral("row %1").arg(i));
    return rows;
}

} // namespace

class TestListBox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void indexAtAndVisualRectAgreeAfterScrolling();
    void keyboardMovesTheCurrentRowIntoView_data();
    void keyboardMovesTheCurrentRowIntoView();
    void scrollToPlacesTheRow_data();
    void scrollToPlacesTheRow();
    void doubleClickOnARowOnly();
    void removingTheCurrentRowKeepsANeighbourCurrent_data();
    void removingTheCurrentRowKeepsANeighbourCurrent();
    void addedRowsCanBeScrolledTo();
    void aChangeIsLaidOutAndPaintedOnce_data();
    void aChangeIsLaidOutAndPaintedOnce();
    void theRowUnderThePointerIsHovered();
    void paintsTheShownRowsOnly_data();
    void paintsTheShownRowsOnly();
    void rowHeightFollowsTheFont();
    void rowsLookAsTheGeneralDelegateDrawsThem_data();
    void rowsLookAsTheGeneralDelegateDrawsThem();
    void rowsPaintedAgainFollowTheirChanges_data();
    void rowsPaintedAgainFollowTheirChanges();
    void lineBreaksShowAsAMark();
    void cutRowsShowTheWholeTextAsToolTip();
    void longToolTipsAreWrappedInsideTheScreen_data();
    void longToolTipsAreWrappedInsideTheScreen();

private:
    // The expected rows in the data tables are worked out for five rows; those written as plain
    // numbers, such as 26 or 95, have to be changed along with this.
    static constexpr int shownRows = 5;
    void showWithRows(int count);

    std::unique_ptr<QStringListModel> m_model;
    std::unique_ptr<ListBox> m_list;
};

void TestListBox::init()
{
    // Qt Test calls init and cleanup around every data row, so no scroll position, selection or
    // delegate carries over from one row to the next.
    m_model = std::make_unique<QStringListModel>();
    m_list = std::make_unique<ListBox>();
    m_list->setModel(m_model.get());
}

void TestListBox::cleanup()
{
    // The view does not own its model but refers to it, so the list goes first.
    m_list.reset();
    m_model.reset();
}

// Shows the list with `count` rows and room for exactly `shownRows` of them.
void TestListBox::showWithRows(int count)
{
    m_model->setStringList(numberedRows(count));
    // The frame takes its width at the top and at the bottom. The viewport is what is left, and
    // its height is checked below, because a viewport one pixel short would shift the expected top
    // rows.
    const int frame = 2 * m_list->frameWidth();
    m_list->resize(200, shownRows * m_list->rowHeight() + frame);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    QCOMPARE(m_list->viewport()->height(), shownRows * m_list->rowHeight());
}

void TestListBox::indexAtAndVisualRectAgreeAfterScrolling()
{
    showWithRows(100);
    const int height = m_list->rowHeight();
    QVERIFY(height > 0);
    // The scroll bar counts rows, not pixels: with 100 rows and 5 shown the last top row is 95.
    QCOMPARE(m_list->verticalScrollBar()->maximum(), 100 - shownRows);

    // The start, a place in the middle and the very end of the scroll range.
    for (const int top : {0, 37, 100 - shownRows}) {
        m_list->verticalScrollBar()->setValue(top);
        QCOMPARE(m_list->topRow(), top);
        for (int row = top; row < top + shownRows; ++row) {
            const QModelIndex index = m_model->index(row);
            const QRect rect = m_list->visualRect(index);
            // Positions are relative to the viewport: with row 37 at the top, row 39 starts at
            // twice the row height.
            QCOMPARE(rect, QRect(0, (row - top) * height, m_list->viewport()->width(), height));
            QCOMPARE(m_list->indexAt(rect.topLeft()), index);
            // QRect's bottomRight() is the last pixel inside the rectangle, so it still belongs to
            // this row and not to the next one.
            QCOMPARE(m_list->indexAt(rect.bottomRight()), index);
        }
    }
    // Left of, right of and above the rows there is none.
    QVERIFY(!m_list->indexAt(QPoint(-1, 0)).isValid());
    // Columns run from 0 to width - 1, so x equal to the width is the first point outside.
    QVERIFY(!m_list->indexAt(QPoint(m_list->viewport()->width(), 0)).isValid());
    QVERIFY(!m_list->indexAt(QPoint(0, -1)).isValid());

    // Fewer rows than fit: nothing below the last one, and nothing to scroll.
    m_model->setStringList(numberedRows(2));
    QVERIFY(!m_list->indexAt(QPoint(5, 2 * height)).isValid());
    // Two rows of 20 pixels would fill y 0 to 39: y 39 is still row 1, and y 40 is already empty
    // ground.
    QCOMPARE(m_list->indexAt(QPoint(5, 2 * height - 1)), m_model->index(1));
    // QTRY_COMPARE runs the event loop while it waits, so the range may also be brought up to date
    // by a delayed layout.
    QTRY_COMPARE(m_list->verticalScrollBar()->maximum(), 0);
}

void TestListBox::keyboardMovesTheCurrentRowIntoView_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");

    QTest::newRow("down") << 3 << int(Qt::Key_Down) << 4;
    // Rows 0 to 4 are shown at first, so row 5 is the first one that needs scrolling.
    QTest::newRow("down past the shown rows") << 4 << int(Qt::Key_Down) << 5;
    QTest::newRow("down on the last row") << 99 << int(Qt::Key_Down) << 99;
    QTest::newRow("up") << 50 << int(Qt::Key_Up) << 49;
    QTest::newRow("up on the first row") << 0 << int(Qt::Key_Up) << 0;
    // A page is as many rows as are shown, here from 10 to 15.
    QTest::newRow("page down") << 10 << int(Qt::Key_PageDown) << 10 + shownRows;
    // 97 + 5 would be 102, so the move stops at the last row, 99.
    QTest::newRow("page down near the end") << 97 << int(Qt::Key_PageDown) << 99;
    QTest::newRow("page up") << 40 << int(Qt::Key_PageUp) << 40 - shownRows;
    // 2 - 5 would be -3, so the move stops at row 0.
    QTest::newRow("page up near the start") << 2 << int(Qt::Key_PageUp) << 0;
    QTest::newRow("home") << 60 << int(Qt::Key_Home) << 0;
    QTest::newRow("end") << 0 << int(Qt::Key_End) << 99;
    // An index of -1 means that no row is current; the first key press then picks row 0 and does
    // not step past it.
    QTest::newRow("down without a current row") << -1 << int(Qt::Key_Down) << 0;
}

void TestListBox::keyboardMovesTheCurrentRowIntoView()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);

    showWithRows(100);
    m_list->setListIndex(start);
    QCOMPARE(m_list->ListIndex(), start);
    QTest::keyClick(m_list.get(), Qt::Key(key));
    QCOMPARE(m_list->ListIndex(), expected);
    // Moving by key has to carry the selection along with the current row.
    QVERIFY(m_list->selectionModel()->isSelected(m_model->index(expected)));
    const QRect rect = m_list->visualRect(m_model->index(expected));
    // The whole row has to be inside the viewport; a row cut by its edge fails.
    QVERIFY2(m_list->viewport()->rect().contains(rect),
             qPrintable(QStringLiteral("top row %1").arg(m_list->topRow())));
}

void TestListBox::scrollToPlacesTheRow_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("hint");
    QTest::addColumn<int>("expectedTop");

    using V = QAbstractItemView;
    QTest::newRow("shown: stays") << 10 << 12 << int(V::EnsureVisible) << 10;
    // Row 30 as the last of five shown rows puts 30 - 4 = 26 at the top.
    QTest::newRow("below: becomes the bottom row") << 10 << 30 << int(V::EnsureVisible) << 26;
    QTest::newRow("above: becomes the top row") << 10 << 3 << int(V::EnsureVisible) << 3;
    QTest::newRow("at the top") << 0 << 30 << int(V::PositionAtTop) << 30;
    QTest::newRow("at the bottom") << 0 << 30 << int(V::PositionAtBottom) << 26;
    // Two of the five rows stand above the middle one, so the top is 30 - 2 = 28.
    QTest::newRow("at the centre") << 0 << 30 << int(V::PositionAtCenter) << 28;
    // Row 98 cannot reach the top, as the scroll range ends at 100 - 5 = 95.
    QTest::newRow("at the top, near the end") << 0 << 98 << int(V::PositionAtTop) << 95;
    // 1 - 4 would be -3, so the list stops at its start.
    QTest::newRow("at the bottom, near the start") << 50 << 1 << int(V::PositionAtBottom) << 0;
}

void TestListBox::scrollToPlacesTheRow()
{
    QFETCH(int, top);
    QFETCH(int, row);
    QFETCH(int, hint);
    QFETCH(int, expectedTop);

    showWithRows(100);
    m_list->verticalScrollBar()->setValue(top);
    m_list->scrollTo(m_model->index(row), QAbstractItemView::ScrollHint(hint));
    QCOMPARE(m_list->topRow(), expectedTop);
}

void TestListBox::doubleClickOnARowOnly()
{
    // Three rows in a space for five leave two empty row heights at the bottom for the click below
    // the last row.
    showWithRows(3);
    QSignalSpy spy(m_list.get(), &ListBox::DblClick);

    const QPoint row1 = m_list->visualRect(m_model->index(1)).center();
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, row1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_list->ListIndex(), 1);

    // The count stays at 1, so the signal belongs to the left button alone.
    QTest::mouseDClick(m_list->viewport(), Qt::RightButton, {}, row1);
    QCOMPARE(spy.count(), 1);

    // Below the last row.
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {},
                       QPoint(5, m_list->viewport()->height() - 2));
    QCOMPARE(spy.count(), 1);

    // Enter does from the keyboard what a double-click does, on the current row only.
    m_list->setFocus();
    QTest::keyClick(m_list.get(), Qt::Key_Return);
    // The Enter key of the number pad has a key code of its own and comes with the keypad
    // modifier. One double-click, Return and this Enter make 3 signals.
    QTest::keyClick(m_list.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(spy.count(), 3);
    // Without a current row Return has nothing to act on, and the count has to stay at 3.
    m_list->setListIndex(-1);
    QTest::keyClick(m_list.get(), Qt::Key_Return);
    QCOMPARE(spy.count(), 3);
}

void TestListBox::removingTheCurrentRowKeepsANeighbourCurrent_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("expected");

    // After row 50 is gone the old row 51 has number 50, so the index stays the same while the
    // text under it changes.
    QTest::newRow("a middle row: the next one moves up into its place") << 100 << 50 << 50;
    QTest::newRow("the first row") << 100 << 0 << 0;
    QTest::newRow("the last row: the one before") << 100 << 99 << 98;
    QTest::newRow("the only row: none") << 1 << 0 << -1;
}

void TestListBox::removingTheCurrentRowKeepsANeighbourCurrent()
{
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(int, expected);

    showWithRows(count);
    m_list->setListIndex(current);
    // Read before the removal, while the neighbour still has its old number. For the last row
    // current + 1 lies past the end, but there expected differs from current and the text is not
    // compared.
    const QString next = m_list->List(current + 1);
    QVERIFY(m_model->removeRow(current));
    QCOMPARE(m_list->ListCount(), count - 1);
    QCOMPARE(m_list->ListIndex(), expected);
    if (expected >= 0) {
        QVERIFY(m_list->selectionModel()->isSelected(m_model->index(expected)));
        QVERIFY(m_list->viewport()->rect().contains(m_list->visualRect(m_model->index(expected))));
        // The same index alone would not show that the right row moved up, so its text is compared
        // with the one read before.
        if (expected == current)
            QCOMPARE(m_list->List(expected), next);
    }
}

// Rows added at the end can be made current and shown at once, before any layout ran.
void TestListBox::addedRowsCanBeScrolledTo()
{
    showWithRows(shownRows);
    QCOMPARE(m_list->verticalScrollBar()->maximum(), 0);
    // The list starts exactly full with nothing to scroll. 20 more rows make 25, so the last one
    // is row 24 and the scroll range has to grow from 0 to 20 before it can be shown.
    QVERIFY(m_model->insertRows(shownRows, 20));
    m_list->setListIndex(shownRows + 19);
    // No events are processed between the insertion and this check, so the list has to bring its
    // scroll range up to date by itself when the row is set.
    QCOMPARE(m_list->topRow(), 20);
    QVERIFY(
        m_list->viewport()->rect().contains(m_list->visualRect(m_model->index(shownRows + 19))));
}

void TestListBox::aChangeIsLaidOutAndPaintedOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a row removed") << "remove";
    QTest::newRow("rows added") << "insert";
    QTest::newRow("the rows replaced") << "reset";
}

// Scrolled to the end, a change moves the scroll bar: the list lays itself out at once, and the
// rows and the scroll bar are painted in one paint.
void TestListBox::aChangeIsLaidOutAndPaintedOnce()
{
    QFETCH(QString, change);
    showWithRows(100);
    m_list->setListIndex(99);
    QCOMPARE(m_list->topRow(), 100 - shownRows);
    // Works off the paints still waiting from showing and scrolling, so that the counter put in
    // next sees only those of the change.
    QCoreApplication::processEvents();

    int paints = 0;
    struct PaintCounter : QObject
    {
        int *paints;
        explicit PaintCounter(int *count) : paints(count) {}
        // Returning false lets the event go on to the viewport, so counting does not change what
        // is painted. The counter is destroyed before the list is, and Qt then drops it from the
        // viewport's filters.
        bool eventFilter(QObject *, QEvent *event) override
        {
            *paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter(&paints);
    m_list->viewport()->installEventFilter(&counter);

    // Removing one row and replacing the rows both end with 99, so only the insertion sets another
    // count.
    int count = 99;
    if (change == "remove") {
        QVERIFY(m_model->removeRow(50));
    } else if (change == "insert") {
        QVERIFY(m_model->insertRows(100, 3));
        count = 103;
    } else {
        m_model->setStringList(numberedRows(count));
    }
    // Laid out before the event loop runs.
    QCOMPARE(m_list->verticalScrollBar()->maximum(), count - shownRows);
    // A paint can post another event that asks for a further paint; several passes give such a
    // second one the chance to be counted.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    QCOMPARE(paints, 1);
}

// The row under the pointer is drawn hovered, also when the rows move under a pointer that
// stands still; once the pointer has left, no row is.
void TestListBox::theRowUnderThePointerIsHovered()
{
    // A view does not take ownership of its delegate, so the list is made its parent and deletes
    // it.
    auto *delegate = new RecordingDelegate(m_list.get());
    m_list->setItemDelegate(delegate);
    showWithRows(20);
    // repaint() paints at once, without the event loop, so the record is complete when it returns.
    // The result is the list of rows drawn with the hover state: one row, or none.
    const auto hovered = [&] {
        delegate->painted.clear();
        m_list->viewport()->repaint();
        QList<int> rows;
        for (const RecordingDelegate::Painted &row : std::as_const(delegate->painted)) {
            if (row.state.testFlag(QStyle::State_MouseOver))
                rows.append(row.row);
        }
        return rows;
    };

    const QPoint row2 = m_list->visualRect(m_model->index(2)).center();
    QTest::mouseMove(m_list->viewport(), row2);
    // The move may reach the viewport only through the event loop, so the test waits until the
    // viewport knows that the pointer is over it.
    QTRY_VERIFY(m_list->viewport()->underMouse());
    QCOMPARE(hovered(), QList<int>{2});
    // The pointer stays over the third shown row while the top becomes row 3, so row 3 + 2 = 5
    // comes under it without a mouse move.
    m_list->verticalScrollBar()->setValue(3);
    QCOMPARE(hovered(), QList<int>{5});
    // A row taken out above: the next row comes under the pointer (a current row in view
    // keeps the list where it is).
    m_list->setListIndex(6);
    // Current row 6 becomes row 5 and the top stays at 3. The pointer is again over row 3 + 2 = 5,
    // which was row 6 before the removal.
    QVERIFY(m_model->removeRow(0));
    QCOMPARE(m_list->topRow(), 3);
    QCOMPARE(hovered(), QList<int>{5});

    // Sent straight to the viewport, so the check does not depend on where the real pointer goes.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_list->viewport(), &leave);
    QCOMPARE(hovered(), QList<int>{});
}

void TestListBox::paintsTheShownRowsOnly_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << Qt::LeftToRight;
    QTest::newRow("right to left") << Qt::RightToLeft;
}

void TestListBox::paintsTheShownRowsOnly()
{
    QFETCH(Qt::LayoutDirection, direction);

    auto *delegate = new RecordingDelegate(m_list.get());
    m_list->setItemDelegate(delegate);
    m_list->setLayoutDirection(direction);
    showWithRows(100);
    m_list->setFocus();
    m_list->verticalScrollBar()->setValue(40);
    m_list->setListIndex(42);
    // Adds row 43 to the selection but leaves 42 current, so that being selected and having the
    // focus can be told apart below.
    m_list->selectionModel()->select(m_model->index(43), QItemSelectionModel::Select);

    // Showing and scrolling have painted rows already; without clearing them the count would be
    // too high.
    delegate->painted.clear();
    m_list->viewport()->repaint();
    QCOMPARE(delegate->painted.size(), shownRows);
    for (int i = 0; i < shownRows; ++i) {
        const RecordingDelegate::Painted &row = delegate->painted[i];
        QCOMPARE(row.row, 40 + i);
        QCOMPARE(row.rect, m_list->visualRect(m_model->index(row.row)));
        QCOMPARE(row.direction, direction);
        QCOMPARE(row.state.testFlag(QStyle::State_Selected), row.row == 42 || row.row == 43);
        // Whether the list gets the focus depends on the window system, so the expected state
        // follows hasFocus() instead of assuming it.
        QCOMPARE(row.state.testFlag(QStyle::State_HasFocus), row.row == 42 && m_list->hasFocus());
    }

    // A partly covered area paints the rows it meets.
    delegate->painted.clear();
    const int height = m_list->rowHeight();
    // With rows of 20 pixels the area covers y 21 to 40: it starts inside the second shown row and
    // takes in just the first line of the third, rows 41 and 42.
    m_list->viewport()->repaint(QRect(0, height + 1, 10, height));
    QCOMPARE(delegate->painted.size(), 2);
    QCOMPARE(delegate->painted[0].row, 41);
    QCOMPARE(delegate->painted[1].row, 42);
}

void TestListBox::rowHeightFollowsTheFont()
{
    showWithRows(10);
    const int before = m_list->rowHeight();
    QFont big = m_list->font();
    // The new pixel size is three times the old line height. Asking for more than double the row
    // height leaves room for spacing that does not grow with the font.
    big.setPixelSize(3 * QFontMetrics(big).height());
    m_list->setFont(big);
    const int after = m_list->rowHeight();
    QVERIFY2(after > 2 * before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    // Read right after the font change: the positions of rows and the hit test have to use the new
    // height at once.
    QCOMPARE(m_list->visualRect(m_model->index(1)).top(), after);
    QCOMPARE(m_list->indexAt(QPoint(5, after + 1)), m_model->index(1));
}

void TestListBox::rowsLookAsTheGeneralDelegateDrawsThem_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << Qt::LeftToRight;
    QTest::newRow("right to left") << Qt::RightToLeft;
}

void TestListBox::rowsLookAsTheGeneralDelegateDrawsThem()
{
    QFETCH(Qt::LayoutDirection, direction);
    // Arabic and Latin names, one with an emoji (a fallback font), one too long for the row, the
    // current one selected with focus.
    const QStringList names{QStringLiteral("01 مقدمة.mp3"), QStringLiteral("02 Night Drive.mp3"),
                            QStringLiteral("03 😀 happy.mp3"),
                            QStringLiteral("a name far too long to fit into a row of this list "
                                           "box, so that it is cut short.mp3"),
                            QStringLiteral("نسيم")};
    QStringListModel model(names);
    // Given nullptr, the list keeps the delegate it has by itself. Everything else is the same in
    // both calls, so a difference in the pictures comes from the delegate.
    const auto draw = [&](QAbstractItemDelegate *delegate) {
        ListBox list;
        list.setLayoutDirection(direction);
        list.resize(180, 120);
        list.setModel(&model);
        if (delegate)
            list.setItemDelegate(delegate);
        list.show();
        if (!QTest::qWaitForWindowExposed(&list))
            return QImage();
        list.setFocus();
        list.setListIndex(1);
        return list.grab().toImage();
    };
    // Stands outside the lambda, so it outlives the list that uses it; the list does not own it.
    QStyledItemDelegate general;
    const QImage own = draw(nullptr);
    // Both pictures are null if no window was exposed, and two null images compare equal, so this
    // has to be ruled out first.
    QVERIFY(!own.isNull());
    QCOMPARE(own, draw(&general));
}

void TestListBox::rowsPaintedAgainFollowTheirChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("narrower") << "narrower";
    QTest::newRow("font") << "font";
    QTest::newRow("direction") << "direction";
    QTest::newRow("text") << "text";
}

// The rows are painted once, then again after a change: they look as the general delegate draws
// them after the same change.
void TestListBox::rowsPaintedAgainFollowTheirChanges()
{
    QFETCH(QString, change);
    const QStringList names{
        QStringLiteral("02 Night Drive.mp3"),
        QStringLiteral("a name long enough to be cut short in a narrow row.mp3"),
        QStringLiteral("نسيم الليل.ogg")};
    const auto draw = [&](QAbstractItemDelegate *delegate) {
        // Made anew in each call, because the text change alters the model and the second picture
        // has to start from the same names.
        QStringListModel model(names);
        ListBox list;
        list.resize(260, 120);
        list.setModel(&model);
        if (delegate)
            list.setItemDelegate(delegate);
        list.show();
        if (!QTest::qWaitForWindowExposed(&list))
            return QImage();
        // This first picture is thrown away. It makes the delegate paint the old state, so that
        // anything it keeps from one paint to the next is there when the change comes.
        list.grab();
        if (change == QLatin1StringView("narrower")) {
            list.resize(150, 120);
        } else if (change == QLatin1StringView("font")) {
            QFont font = list.font();
            font.setPointSizeF(font.pointSizeF() * 1.5);
            list.setFont(font);
        } else if (change == QLatin1StringView("direction")) {
            list.setLayoutDirection(Qt::RightToLeft);
        } else {
            model.setData(model.index(0), QStringLiteral("03 Morning.mp3"));
        }
        return list.grab().toImage();
    };
    QStyledItemDelegate general;
    const QImage own = draw(nullptr);
    QVERIFY(!own.isNull());
    QCOMPARE(own, draw(&general));
}

// A text with a line break is drawn on its one line with a mark for each break (one for a carriage
// return and line feed, as in messages), as the general delegate draws the marked text; the list
// still gives the text as it is.
void TestListBox::lineBreaksShowAsAMark()
{
    // Three kinds of break: a line feed, a carriage return with line feed, and the Unicode
    // paragraph separator.
    const QStringList names{QStringLiteral("one\ntwo.mp3"), QStringLiteral("a\r\nb"),
                            QStringLiteral("x\u2029y")};
    QStringListModel model(names);
    QStringListModel marked(
        {QStringLiteral("one↵two.mp3"), QStringLiteral("a↵b"), QStringLiteral("x↵y")});
    const auto draw = [](QAbstractItemModel *shown, QAbstractItemDelegate *delegate) {
        ListBox list;
        list.resize(180, 120);
        list.setModel(shown);
        if (delegate)
            list.setItemDelegate(delegate);
        list.show();
        if (!QTest::qWaitForWindowExposed(&list))
            return QImage();
        return list.grab().toImage();
    };
    QStyledItemDelegate general;
    const QImage own = draw(&model, nullptr);
    QVERIFY(!own.isNull());
    // The list's own delegate gets the raw text and the general one the text already marked, so
    // equal pictures mean that the marks are put in while painting.
    QCOMPARE(own, draw(&marked, &general));

    ListBox list;
    list.setModel(&model);
    QCOMPARE(list.List(0), names[0]);
}

// A row cut short shows its whole text in a tool tip; the other rows and the empty part of the
// list show the list's own tool tip, if it has one.
void TestListBox::cutRowsShowTheWholeTextAsToolTip()
{
    const QString longName = QStringLiteral("a name far too long for this narrow list.mp3");
    const QString markup = QStringLiteral("<b>bold</b> and a name far too long for this list");
    m_model->setStringList({QStringLiteral("short"), longName, markup,
                            QStringLiteral("two lines\nof a name far too long for this list")});
    // Six row heights for four rows leave empty ground at the bottom, where the last check points.
    m_list->resize(120, 6 * m_list->rowHeight());
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    // The tip starts with a mark of the row's direction.
    const auto tipAt = [this](QPoint point) {
        // Sent to the viewport directly, so the tip is asked for at once, without a resting
        // pointer and its delay.
        QHelpEvent help(QEvent::ToolTip, point, m_list->viewport()->mapToGlobal(point));
        QApplication::sendEvent(m_list->viewport(), &help);
        QString tip = QToolTip::text();
        // Takes off a left-to-right mark, U+200E, at the start, so that the rest can be compared
        // with the plain name.
        return tip.startsWith(QChar(0x200E)) ? tip.mid(1) : tip;
    };
    const auto row = [this](int row) { return m_list->visualRect(m_model->index(row)).center(); };

    QCOMPARE(tipAt(row(0)), QString());
    QCOMPARE(tipAt(row(1)), longName);
    QCOMPARE(tipAt(row(3)), QStringLiteral("two lines↵of a name far too long for this list"));
    // Markup in a name is shown as written.
    const QString shown = tipAt(row(2));
    // The tip is rich text here, so the angle brackets have to arrive escaped; otherwise the name
    // would turn bold and lose its tags.
    QVERIFY2(shown.contains(QStringLiteral("&lt;b&gt;bold")), qPrintable(shown));

    const QString own = QStringLiteral("الملفات المطلوب وضعها في الملف ");
    m_list->setToolTip(own);
    // The short row fits and had an empty tip before; now it falls back to the list's own one,
    // while the cut row below keeps its whole name.
    QCOMPARE(tipAt(row(0)), own);
    QCOMPARE(tipAt(row(1)), longName);
    QCOMPARE(tipAt(QPoint(5, m_list->viewport()->height() - 2)), own);
}

void TestListBox::longToolTipsAreWrappedInsideTheScreen_data()
{
    // Names made of a part repeated until they are half as wide again as the screen (240
    // characters are on a screen 1280 pixels wide).
    QTest::addColumn<QString>("part");
    QTest::newRow("one long word") << "n";
    QTest::newRow("words") << "word ";
    QTest::newRow("arabic words") << "أغنية ";
}

// A name longer than the screen is wide shows in a tip of several lines, inside the screen,
// broken between words where it can and inside a word too long for a line (Qt breaks a tip only
// between words), and read back whole once the breaks are taken out.
void TestListBox::longToolTipsAreWrappedInsideTheScreen()
{
    QFETCH(QString, part);
    // Measured in the font of the tips, not that of the list, since it is the tip that has to
    // outgrow the screen.
    const QFontMetrics metrics(QToolTip::font());
    const int screenWidth = m_list->screen()->availableGeometry().width();
    QString name = QStringLiteral("x.mp3");
    // On a screen 1280 pixels wide the name grows until it measures at least 1920, so one line
    // cannot hold it. The part is put in front, so the ending stays last.
    while (metrics.horizontalAdvance(name) < screenWidth * 3 / 2)
        name.prepend(part);
    m_model->setStringList({name});
    m_list->resize(120, 3 * m_list->rowHeight());
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    const QPoint point = m_list->visualRect(m_model->index(0)).center();
    QHelpEvent help(QEvent::ToolTip, point, m_list->viewport()->mapToGlobal(point));
    QApplication::sendEvent(m_list->viewport(), &help);

    QWidget *tip = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // The window of a tip is a private class of Qt, so it is found by its class name among the
        // top-level windows.
        if (window->inherits("QTipLabel") && window->isVisible())
            tip = window;
    }
    QVERIFY(tip);
    const QRect screen = tip->screen()->availableGeometry();
    QVERIFY2(
        screen.contains(tip->geometry()),
        qPrintable(QStringLiteral("%1 wide, the screen %2").arg(tip->width()).arg(screen.width())));
    // The height of two lines shows that the text was really broken and not just cut off at the
    // edge of the screen.
    QVERIFY(tip->height() >= 2 * tip->fontMetrics().lineSpacing());
    QString text = QToolTip::text();
    // Takes out the line breaks and the direction marks of both kinds, U+200E and U+200F; what is
    // left has to be the name, with no character lost or added at a break.
    text.remove(u'\n').remove(QChar(0x200E)).remove(QChar(0x200F));
    QCOMPARE(text, name);
    // The tip is a window of its own and would otherwise stay open after the test is done.
    QToolTip::hideText();
}

QTEST_MAIN(TestListBox)
#include "tst_listbox.moc"
