#include "accessiblecontrols.h"

#include "explorertree.h"
#include "frame.h"
#include "hlink.h"
#include "label3d.h"
#include "shape.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QCompleter>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTextLayout>
#include <QTimer>
#include <QValidator>
#include <QWindow>

#ifdef KORVELA_ATSPI
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Tells screen readers that a state of the object has changed. Qt 6.4's bridge to the
// accessibility bus of Linux desktops passes on only the checked, active, disabled and focused
// states; the others (the expanded state of a folder, which Orca says as "expanded" or
// "collapsed") are sent here on the bridge's own connection to that bus, from the object's path
// there, as the bridge sends the ones it knows. A bridge that sends them too costs a repeated
// notice, which screen readers drop.
void tellStateChange(QAccessibleInterface *object, QAccessible::State changed,
                     [[maybe_unused]] const char *atSpiState, [[maybe_unused]] bool on)
{
    if (!QAccessible::isActive() || !object)
        return;
    QAccessibleStateChangeEvent event(object, changed);
    QAccessible::updateAccessibility(&event);
#ifdef KORVELA_ATSPI
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected())
        return;
    const QString path =
        QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(object));
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    signal << QString::fromLatin1(atSpiState) << int(on) << 0
           << QVariant::fromValue(QDBusVariant(0)) << QVariant::fromValue(QVariantMap());
    bus.send(signal);
#endif
}

const char *const partOfAnotherProperty = "korvelaPartOfAnother";

// Whether a screen reader meets the control on its own, hidden or not: not a rectangle, which
// only decorates what it frames, nor a control whose text another one reads with its own.
bool isExposable(const QWidget *control)
{
    return !qobject_cast<const Shape *>(control) &&
           !control->property(partOfAnotherProperty).toBool();
}

// The children a screen reader meets in a container: the controls that show when it shows.
// Controls kept hidden, which the user never sees, are left out, and so are those that are not
// exposed at all.
QList<QWidget *> shownChildren(const QWidget *container)
{
    QList<QWidget *> shown;
    for (QObject *object : container->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() && child->isVisibleTo(container) && isExposable(child))
            shown.append(child);
    }
    return shown;
}

// Screen readers hear nothing of the controls they do not meet: the rectangles that the about
// window shows and hides ten times a second, the hidden box that counts the steps (a window
// that has just closed is still told of, and so is a control as it is hidden). Events of other
// objects go on to the platform, as they would without this handler.
// Set on a text box from the moment the focus comes into it until screen readers are told of
// the focus: the box selects its text as the focus comes by Tab, and said then the selection
// is read before the box and again with it.
const char *const focusArrivingProperty = "korvelaFocusArriving";

void passExposedOnly(QAccessibleEvent *event)
{
    if (QObject *object = event->object();
        object && object->property(focusArrivingProperty).toBool()) {
        if (event->type() == QAccessible::TextSelectionChanged)
            return;
        if (event->type() == QAccessible::Focus)
            object->setProperty(focusArrivingProperty, false);
    }
    if (QObject *object = event->object(); object && object->isWidgetType()) {
        const auto *control = static_cast<const QWidget *>(object);
        const bool hiddenOnPurpose =
            !control->isWindow() && control->isHidden() && event->type() != QAccessible::ObjectHide;
        if (!isExposable(control) || hiddenOnPurpose)
            return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(passExposedOnly);
}

// A window or a frame, whose children are only those it shows.
class ContainerAccessible : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override { return int(shownChildren(widget()).size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> shown = shownChildren(widget());
        if (index < 0 || index >= shown.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(shown.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(shownChildren(widget()).indexOf(static_cast<QWidget *>(child->object())));
    }
};

// A control whose name, unless one was set for it, is the text it shows.
class CaptionedAccessible : public QAccessibleWidget
{
public:
    using Caption = QString (*)(const QWidget *);

    CaptionedAccessible(QWidget *widget, QAccessible::Role role, Caption caption)
        : QAccessibleWidget(widget, role), m_caption(caption)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && m_caption)
            return m_caption(widget());
        return QAccessibleWidget::text(t);
    }

private:
    Caption m_caption;
};

class LinkAccessible : public CaptionedAccessible
{
public:
    explicit LinkAccessible(Hlink *link)
        : CaptionedAccessible(link, QAccessible::Link, [](const QWidget *w) {
              return static_cast<const Hlink *>(w)->linktext();
          })
    {}

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + CaptionedAccessible::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            static_cast<Hlink *>(widget())->open();
        else
            CaptionedAccessible::doAction(actionName);
    }
};

// The program lists only its open windows: a window that has been closed but not yet destroyed,
// or a tool tip that has faded, is no longer there for the user.
class ApplicationAccessible : public QAccessibleApplication
{
public:
    int childCount() const override { return int(openWindows().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> open = openWindows();
        if (index < 0 || index >= open.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(open.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(openWindows().indexOf(static_cast<QWidget *>(child->object())));
    }

private:
    static QList<QWidget *> openWindows()
    {
        QList<QWidget *> open;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (!window->isVisible() || window->type() == Qt::Popup)
                continue;
            QAccessibleInterface *root = window->accessibleRoot();
            if (root && root->object() && root->object()->isWidgetType())
                open.append(static_cast<QWidget *>(root->object()));
        }
        return open;
    }
};

// An entry of the folder tree: its name, where that name stands, and whether the entry is
// current, selected, expanded. Its place on the screen is the name's, so that a screen reader's
// click on it lands where a click changes the folder.
class FolderItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    FolderItemAccessible(ExplorerTree *tree, const QModelIndex &index)
        : m_tree(tree), m_index(index)
    {}

    bool isValid() const override { return m_tree && m_index.isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_tree ? m_tree->window()->windowHandle() : nullptr; }

    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_tree.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return QString();
        return m_index.data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect name = m_tree->nameRect(m_tree->itemFromIndex(m_index));
        const QRect shown = name.intersected(m_tree->viewport()->rect());
        if (shown.isEmpty())
            return QRect();
        return QRect(m_tree->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        state.focused = m_tree->hasFocus() && m_tree->currentIndex() == m_index;
        const QItemSelectionModel *selection = m_tree->selectionModel();
        state.selected = selection && selection->isSelected(m_index);
        state.disabled = !m_index.flags().testFlag(Qt::ItemIsEnabled);
        if (m_tree->model()->hasChildren(m_index)) {
            state.expandable = true;
            state.expanded = m_tree->isExpanded(m_index);
            state.collapsed = !state.expanded;
        }
        state.offscreen = rect().isEmpty();
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }

    QStringList actionNames() const override
    {
        QStringList names{setFocusAction()};
        if (isValid() && m_tree->model()->hasChildren(m_index))
            names.append(toggleAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (!isValid())
            return;
        if (actionName == setFocusAction()) {
            m_tree->setCurrentIndex(m_index);
            m_tree->setFocus();
        } else if (actionName == toggleAction()) {
            m_tree->setExpanded(m_index, !m_tree->isExpanded(m_index));
        }
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    QModelIndex index() const { return m_index; }
    const ExplorerTree *tree() const { return m_tree; }

private:
    QPointer<ExplorerTree> m_tree;
    QPersistentModelIndex m_index;
};

// The folder tree as a tree of its entries as they are laid out, top to bottom: the entries
// of the top level and those of every expanded entry. Its header is hidden and is not offered.
class FolderTreeAccessible : public QAccessibleWidget
{
public:
    explicit FolderTreeAccessible(ExplorerTree *tree) : QAccessibleWidget(tree, QAccessible::Tree)
    {
        const auto forget = [this] { forgetRows(); };
        QAbstractItemModel *model = tree->model();
        m_connections = {
            QObject::connect(tree, &QTreeView::expanded, tree,
                             [this](const QModelIndex &index) { toggled(index, true); }),
            QObject::connect(tree, &QTreeView::collapsed, tree,
                             [this](const QModelIndex &index) { toggled(index, false); }),
            QObject::connect(model, &QAbstractItemModel::rowsInserted, tree, forget),
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, tree, forget),
            QObject::connect(model, &QAbstractItemModel::rowsMoved, tree, forget),
            QObject::connect(model, &QAbstractItemModel::modelReset, tree, forget),
            QObject::connect(model, &QAbstractItemModel::layoutChanged, tree, forget),
        };
    }

    ~FolderTreeAccessible() override
    {
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            QObject::disconnect(connection);
        for (const auto &[index, id] : m_items)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(rows().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const std::vector<QPersistentModelIndex> &shown = rows();
        if (index < 0 || index >= int(shown.size()))
            return nullptr;
        return item(shown[size_t(index)]);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || child->role() != QAccessible::TreeItem || child->object())
            return -1;
        const auto *entry = static_cast<const FolderItemAccessible *>(child);
        if (entry->tree() != tree())
            return -1;
        return rowOf(entry->index());
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint point = tree()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = tree()->indexAt(point);
        return index.isValid() ? item(index) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = tree()->currentIndex();
        return tree()->hasFocus() && current.isValid() ? item(current) : nullptr;
    }

    // The entry's place among the laid-out entries; -1 when it is not laid out.
    int rowOf(const QModelIndex &index) const
    {
        const std::vector<QPersistentModelIndex> &shown = rows();
        for (size_t row = 0; row < shown.size(); ++row) {
            if (shown[row] == index)
                return int(row);
        }
        return -1;
    }

private:
    ExplorerTree *tree() const { return static_cast<ExplorerTree *>(widget()); }

    const std::vector<QPersistentModelIndex> &rows() const
    {
        if (!m_rows) {
            m_rows.emplace();
            const QAbstractItemModel *model = tree()->model();
            const auto walk = [&](const auto &self, const QModelIndex &parent) -> void {
                for (int row = 0, count = model->rowCount(parent); row < count; ++row) {
                    const QModelIndex index = model->index(row, 0, parent);
                    if (tree()->isRowHidden(row, parent))
                        continue;
                    m_rows->emplace_back(index);
                    if (tree()->isExpanded(index))
                        self(self, index);
                }
            };
            walk(walk, tree()->rootIndex());
        }
        return *m_rows;
    }

    QAccessibleInterface *item(const QModelIndex &index) const
    {
        for (const auto &[known, id] : m_items) {
            if (known == index)
                return QAccessible::accessibleInterface(id);
        }
        auto *entry = new FolderItemAccessible(tree(), index);
        m_items.emplace_back(QPersistentModelIndex(index),
                             QAccessible::registerAccessibleInterface(entry));
        return entry;
    }

    // The entry's branch opened or closed: its rows change, and so does its state.
    void toggled(const QModelIndex &index, bool expanded)
    {
        forgetRows();
        if (!QAccessible::isActive() || rowOf(index) < 0)
            return;
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        tellStateChange(item(index), changed, "expanded", expanded);
    }

    void forgetRows()
    {
        m_rows.reset();
        // Entries that are gone go with their interfaces; the others keep theirs.
        std::erase_if(m_items, [](const std::pair<QPersistentModelIndex, QAccessible::Id> &entry) {
            if (entry.first.isValid())
                return false;
            QAccessible::deleteAccessibleInterface(entry.second);
            return true;
        });
    }

    mutable std::optional<std::vector<QPersistentModelIndex>> m_rows;
    mutable std::vector<std::pair<QPersistentModelIndex, QAccessible::Id>> m_items;
    QList<QMetaObject::Connection> m_connections;
};

// Only a frame with a border shows its caption, and a frame that shows a caption is a group
// named by it; any other is a plain pane, which screen readers pass over.
class FrameAccessible : public ContainerAccessible
{
public:
    explicit FrameAccessible(Frame *frame) : ContainerAccessible(frame, QAccessible::Grouping) {}

    QAccessible::Role role() const override
    {
        return shownCaption().isEmpty() && widget()->accessibleName().isEmpty()
                   ? QAccessible::Pane
                   : QAccessible::Grouping;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return shownCaption();
        return ContainerAccessible::text(t);
    }

private:
    const Frame *frame() const { return static_cast<const Frame *>(widget()); }
    QString shownCaption() const
    {
        return frame()->borderStyle() == Frame::None ? QString() : frame()->caption().trimmed();
    }
};

const char *const textBoxProperty = "korvelaTextBox";

// A text box: Qt's own interface for it, but with one run of attributes that covers the text.
// Qt's interface cannot be extended (it is not exported), so the little of it that screen
// readers use is written again here from the box's public functions.
class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface
{
public:
    explicit TextBoxAccessible(QLineEdit *box) : QAccessibleWidget(box, QAccessible::EditableText)
    {}

    QString text(QAccessible::Text t) const override
    {
        QString text;
        if (t == QAccessible::Value && box()->echoMode() == QLineEdit::Normal)
            text = box()->text();
        else if (t == QAccessible::Value && box()->echoMode() != QLineEdit::NoEcho)
            text = QString(box()->text().size(), u'*');
        if (text.isEmpty())
            text = QAccessibleWidget::text(t);
        if (text.isEmpty() && t == QAccessible::Description)
            text = box()->placeholderText();
        return text;
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        QString checked = text;
        int position = 0;
        if (box()->validator() &&
            box()->validator()->validate(checked, position) != QValidator::Acceptable)
            return;
        box()->setText(checked);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = box()->isReadOnly();
        state.passwordEdit = box()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        state.supportsAutoCompletion = box()->completer() != nullptr;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The text has no attributes of its own: one run, from its start to its end.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        const int count = characterCount();
        if (offset < 0 || offset > count) {
            *startOffset = *endOffset = -1;
            return QString();
        }
        *startOffset = 0;
        *endOffset = count;
        return QString();
    }

    int characterCount() const override { return int(box()->text().size()); }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }

    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset || box()->echoMode() != QLineEdit::Normal)
            return QString();
        return box()->text().mid(startOffset, endOffset - startOffset);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        if (!hidesNothing(startOffset, endOffset))
            return QString();
        return QAccessibleTextInterface::textBeforeOffset(atCursor(offset), boundary, startOffset,
                                                          endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        if (!hidesNothing(startOffset, endOffset))
            return QString();
        return QAccessibleTextInterface::textAfterOffset(atCursor(offset), boundary, startOffset,
                                                         endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        if (!hidesNothing(startOffset, endOffset))
            return QString();
        return QAccessibleTextInterface::textAtOffset(atCursor(offset), boundary, startOffset,
                                                      endOffset);
    }

    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !box()->hasSelectedText())
            return;
        *startOffset = box()->selectionStart();
        *endOffset = box()->selectionEnd();
    }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            box()->setSelection(startOffset, endOffset - startOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            box()->deselect();
    }

    // Where the box draws the character: its place in a layout of the text as the box lays it
    // out, put where the box draws its cursor.
    QRect characterRect(int offset) const override
    {
        const QString shown = box()->displayText();
        if (offset < 0 || offset >= shown.size())
            return QRect();
        QTextLayout layout(shown, box()->font());
        QTextOption option;
        option.setTextDirection(box()->layoutDirection());
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        // The box's cursor rectangle stands 5 pixels before the cursor's place.
        const QRect cursor = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const qreal origin = cursor.x() + 5 - line.cursorToX(box()->cursorPosition());
        const qreal from = line.cursorToX(offset);
        const qreal to = line.cursorToX(offset + 1);
        const QRect place(int(origin + std::min(from, to)), cursor.y(),
                          std::max(1, qRound(std::abs(to - from))), box()->fontMetrics().height());
        return QRect(box()->mapToGlobal(place.topLeft()), place.size());
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint inBox = box()->mapFromGlobal(point);
        if (!box()->rect().contains(inBox))
            return -1;
        return box()->cursorPositionAt(inBox);
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        box()->setCursorPosition(endIndex);
        box()->setCursorPosition(startIndex);
    }

    void deleteText(int startOffset, int endOffset) override
    {
        box()->setText(box()->text().remove(startOffset, endOffset - startOffset));
    }
    void insertText(int offset, const QString &text) override
    {
        box()->setText(box()->text().insert(offset, text));
    }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        box()->setText(box()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    QLineEdit *box() const { return static_cast<QLineEdit *>(widget()); }
    int atCursor(int offset) const { return offset == -2 ? cursorPosition() : offset; }
    // A password's letters are not told.
    bool hidesNothing(int *startOffset, int *endOffset) const
    {
        if (box()->echoMode() == QLineEdit::Normal)
            return true;
        *startOffset = *endOffset = -1;
        return false;
    }
};

// Keeps a text box's selection while the focus is elsewhere, and shows it only while the box
// has the focus, as a Windows text box does.
class SelectionKeeper : public QObject
{
public:
    explicit SelectionKeeper(QLineEdit *box) : QObject(box), m_box(box)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box)
            return false;
        if (event->type() == QEvent::FocusIn) {
            m_box->setProperty(focusArrivingProperty, true);
            QTimer::singleShot(0, m_box,
                               [box = m_box] { box->setProperty(focusArrivingProperty, false); });
        }
        if (event->type() == QEvent::FocusIn && m_hidden) {
            m_hidden = false;
            m_box->setPalette(m_ownPalette ? *m_ownPalette : QPalette());
            m_ownPalette.reset();
        }
        if (event->type() != QEvent::FocusOut || m_replacing)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A menu of the box itself leaves its selection as it is, and shown.
        if (reason == Qt::PopupFocusReason)
            return false;
        hideSelection();
        if (reason == Qt::ActiveWindowFocusReason)
            return false;
        // The box drops its selection when the focus goes to another control, unless it goes
        // because the window is no longer active: it is told so.
        QFocusEvent kept(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        m_replacing = true;
        QCoreApplication::sendEvent(m_box, &kept);
        m_replacing = false;
        return true;
    }

private:
    void hideSelection()
    {
        if (m_hidden)
            return;
        m_hidden = true;
        if (m_box->testAttribute(Qt::WA_SetPalette))
            m_ownPalette = m_box->palette();
        QPalette hidden = m_box->palette();
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            hidden.setColor(group, QPalette::Highlight, hidden.color(group, QPalette::Base));
            hidden.setColor(group, QPalette::HighlightedText, hidden.color(group, QPalette::Text));
        }
        m_box->setPalette(hidden);
    }

    QLineEdit *m_box;
    bool m_replacing = false;
    bool m_hidden = false;
    std::optional<QPalette> m_ownPalette;
};

// The object name of a window's announcement: a widget of no size that screen readers meet as
// a notification while it is shown.
const QString announcementName = QStringLiteral("qt_korvela_announcement");
// The object name of the text that a window draws itself.
const QString drawnTextName = QStringLiteral("qt_korvela_drawntext");

// Stands for the text that its window draws itself: the lines, each where it is drawn, and the
// whole text, lines joined by line feeds, as its name.
class DrawnText : public QWidget
{
public:
    using QWidget::QWidget;

    QList<AccessibleControls::DrawnLine> lines;
};

// The text that a window draws itself: one static text, read whole by its name, whose lines a
// screen reader finds where they are drawn.
class DrawnTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit DrawnTextAccessible(DrawnText *text) : QAccessibleWidget(text, QAccessible::StaticText)
    {}

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? widget()->accessibleName() : QString();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.focusable = false;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(int startOffset, int endOffset) const override
    {
        return whole().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(whole().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    int selectionCount() const override { return 0; }
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        const bool inside = offset >= 0 && offset <= characterCount();
        *startOffset = inside ? 0 : -1;
        *endOffset = inside ? characterCount() : -1;
        return QString();
    }

    // The character's place as its line is drawn: laid out in the window's font and direction,
    // at the line's leading edge.
    QRect characterRect(int offset) const override
    {
        const auto [line, at] = lineOf(offset);
        if (!line || at >= line->text.size())
            return QRect();
        const qreal from = layoutX(*line, at);
        const qreal to = layoutX(*line, at + 1);
        const QRect place(line->place.left() + int(std::min(from, to)), line->place.top(),
                          std::max(1, qRound(std::abs(to - from))), line->place.height());
        return QRect(drawingWindow()->mapToGlobal(place.topLeft()), place.size());
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint at = drawingWindow()->mapFromGlobal(point);
        int start = 0;
        for (const AccessibleControls::DrawnLine &line : drawn()) {
            if (line.place.contains(at)) {
                for (int i = 0; i < line.text.size(); ++i) {
                    const qreal from = line.place.left() + layoutX(line, i);
                    const qreal to = line.place.left() + layoutX(line, i + 1);
                    if (at.x() >= std::min(from, to) && at.x() < std::max(from, to))
                        return start + i;
                }
                return -1;
            }
            start += int(line.text.size()) + 1;
        }
        return -1;
    }

private:
    // The lines' places are the window's.
    const QWidget *drawingWindow() const { return widget()->parentWidget(); }
    const QList<AccessibleControls::DrawnLine> &drawn() const
    {
        return static_cast<const DrawnText *>(widget())->lines;
    }
    QString whole() const { return widget()->accessibleName(); }

    // The line that holds the offset of the whole text, and the offset within it.
    std::pair<const AccessibleControls::DrawnLine *, int> lineOf(int offset) const
    {
        int start = 0;
        for (const AccessibleControls::DrawnLine &line : drawn()) {
            if (offset >= start && offset <= start + line.text.size())
                return {&line, offset - start};
            start += int(line.text.size()) + 1;
        }
        return {nullptr, 0};
    }

    qreal layoutX(const AccessibleControls::DrawnLine &line, int at) const
    {
        QTextLayout layout(line.text, widget()->font());
        QTextOption option(Qt::AlignLeading);
        option.setTextDirection(widget()->layoutDirection());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine laid = layout.createLine();
        laid.setLineWidth(line.place.width());
        layout.endLayout();
        return laid.cursorToX(at);
    }
};

// A widget that only stands for a text, its name, in a role: a window's announcement (a
// notification).
class TextOnlyAccessible : public QAccessibleWidget
{
public:
    TextOnlyAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? widget()->accessibleName() : QString();
    }
};

// For tests: where every announcement is noted.
QStringList *announcementRecord = nullptr;
// As a window becomes active Orca says its name and its focus, and cuts short what it was
// saying: an announcement comes at least this long after the activation.
constexpr qint64 activationMs = 700;
// Since the program's focus window last changed.
QElapsedTimer sinceActivation;

// Shows an announcement: showing it is what screen readers hear. It stays long enough for a
// screen reader to ask what it says, then goes.
void showAnnouncement(QWidget *note)
{
    note->show();
    QTimer::singleShot(5000, note, &QObject::deleteLater);
}

QAccessibleInterface *controlInterface(const QString &className, QObject *object)
{
    if (object && object == qApp && className == QLatin1String("QApplication"))
        return new ApplicationAccessible;
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("Label3D")) {
        return new CaptionedAccessible(widget, QAccessible::StaticText, [](const QWidget *w) {
            return static_cast<const Label3D *>(w)->caption();
        });
    }
    if (className == QLatin1String("QLineEdit") && widget->property(textBoxProperty).toBool())
        return new TextBoxAccessible(static_cast<QLineEdit *>(widget));
    if (className == QLatin1String("Hlink"))
        return new LinkAccessible(static_cast<Hlink *>(widget));
    if (className == QLatin1String("ExplorerTree"))
        return new FolderTreeAccessible(static_cast<ExplorerTree *>(widget));
    if (className == QLatin1String("Frame"))
        return new FrameAccessible(static_cast<Frame *>(widget));
    if (className == QLatin1String("Shape") || className == QLatin1String("Picture"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    // Screen readers announce and list the top-level windows by these roles; a plain widget
    // would read as a mere filler.
    if (className == QLatin1String("QDialog"))
        return new ContainerAccessible(widget, QAccessible::Dialog);
    if (className == QLatin1String("QWidget") && widget->isWindow())
        return new ContainerAccessible(widget, QAccessible::Window);
    if (className == QLatin1String("QWidget") && widget->objectName() == announcementName)
        return new TextOnlyAccessible(widget, QAccessible::Notification);
    if (widget->objectName() == drawnTextName) {
        if (auto *drawn = dynamic_cast<DrawnText *>(widget))
            return new DrawnTextAccessible(drawn);
    }
    return nullptr;
}

} // namespace

namespace AccessibleControls {

void notifyFolderEntry(ExplorerTree *tree, const QModelIndex &index, QAccessible::Event event)
{
    if (!QAccessible::isActive() || !index.isValid())
        return;
    auto *accessible =
        dynamic_cast<FolderTreeAccessible *>(QAccessible::queryAccessibleInterface(tree));
    const int row = accessible ? accessible->rowOf(index) : -1;
    if (row < 0)
        return;
    QAccessibleEvent entryEvent(tree, event);
    entryEvent.setChild(row);
    QAccessible::updateAccessibility(&entryEvent);
}

void announce(QWidget *control, const QString &text)
{
    if (!control || text.isEmpty())
        return;
    if (announcementRecord)
        announcementRecord->append(text);
    // With no screen reader there is no one to tell.
    if (!QAccessible::isActive())
        return;
    QWidget *window = control->window();
    // Each announcement is a notification of its own, its text never changed: a screen reader
    // asks for the text after it hears of it, and would otherwise be given a later one's.
    auto *note = new QWidget(window);
    note->setObjectName(announcementName);
    note->setFocusPolicy(Qt::NoFocus);
    note->setAttribute(Qt::WA_TransparentForMouseEvents);
    note->setGeometry(0, 0, 0, 0);
    note->hide();
    note->setAccessibleName(text);
    install();
    if (window->isActiveWindow()) {
        const qint64 since = sinceActivation.isValid() ? sinceActivation.elapsed() : activationMs;
        if (since >= activationMs)
            showAnnouncement(note);
        else
            QTimer::singleShot(activationMs - since, note, [note] { showAnnouncement(note); });
        return;
    }
    // A window that is not the active one (the main window while the dialog over it closes) is
    // not the one the screen reader follows: the announcement waits until it is active again.
    auto activation = std::make_shared<QMetaObject::Connection>();
    *activation = QObject::connect(
        qApp, &QGuiApplication::focusWindowChanged, note, [note, activation](QWindow *focus) {
            if (!focus || focus != note->window()->windowHandle())
                return;
            QObject::disconnect(*activation);
            QTimer::singleShot(activationMs, note, [note] { showAnnouncement(note); });
        });
}

void recordAnnouncements(QStringList *record)
{
    announcementRecord = record;
}

void setPartOfAnother(QWidget *control)
{
    control->setProperty(partOfAnotherProperty, true);
}

void makeTextBox(QLineEdit *box)
{
    install();
    if (box->property(textBoxProperty).toBool())
        return;
    box->setProperty(textBoxProperty, true);
    new SelectionKeeper(box);
    // An interface made for the box before (as its name was set) gives way to this one.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(box);
    if (made && !dynamic_cast<TextBoxAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void showDrawnText(QWidget *window, const QList<DrawnLine> &lines)
{
    install();
    auto *text = window->findChild<DrawnText *>(drawnTextName, Qt::FindDirectChildrenOnly);
    if (!text) {
        text = new DrawnText(window);
        text->setObjectName(drawnTextName);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        text->setFocusPolicy(Qt::NoFocus);
        text->show();
    }
    text->lines = lines;
    QStringList whole;
    QRect place;
    for (const DrawnLine &line : lines) {
        whole.append(line.text);
        place |= line.place;
    }
    // Where the text stands, and nowhere else: a screen reader's look at a point of the window
    // finds the window's controls there.
    text->setGeometry(place);
    text->setAccessibleName(whole.join(u'\n'));
}

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlInterface);
        QAccessible::installUpdateHandler(passExposedOnly);
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp,
                         [] { sinceActivation.start(); });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace AccessibleControls
