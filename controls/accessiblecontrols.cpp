#include "accessiblecontrols.h"

#include "frame.h"
#include "hlink.h"
#include "label3d.h"
#include "shape.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QWindow>

namespace {

// The children a screen reader meets in a container: the controls that show when it shows.
// Controls kept hidden, which the user never sees, are left out, and so are the rectangles,
// which only decorate what they frame.
QList<QWidget *> shownChildren(const QWidget *container)
{
    QList<QWidget *> shown;
    for (QObject *object : container->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() && child->isVisibleTo(container) &&
            !qobject_cast<Shape *>(child))
            shown.append(child);
    }
    return shown;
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

// Only a frame with a border shows its caption; one without is a plain pane.
class FrameAccessible : public ContainerAccessible
{
public:
    explicit FrameAccessible(Frame *frame) : ContainerAccessible(frame, QAccessible::Grouping) {}

    QAccessible::Role role() const override
    {
        return frame()->borderStyle() == Frame::None ? QAccessible::Pane : QAccessible::Grouping;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return frame()->borderStyle() == Frame::None ? QString() : frame()->caption().trimmed();
        return ContainerAccessible::text(t);
    }

private:
    const Frame *frame() const { return static_cast<const Frame *>(widget()); }
};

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
    if (className == QLatin1String("Hlink"))
        return new LinkAccessible(static_cast<Hlink *>(widget));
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
    return nullptr;
}

} // namespace

namespace AccessibleControls {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace AccessibleControls
