#include "accessiblecontrols.h"

#include "frame.h"
#include "hlink.h"
#include "label3d.h"
#include "shape.h"

#include <QAccessibleWidget>

namespace {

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

// Only a frame with a border shows its caption; one without is a plain pane.
class FrameAccessible : public CaptionedAccessible
{
public:
    explicit FrameAccessible(Frame *frame)
        : CaptionedAccessible(frame, QAccessible::Grouping, [](const QWidget *w) {
              const auto *frame = static_cast<const Frame *>(w);
              return frame->borderStyle() == Frame::None ? QString() : frame->caption().trimmed();
          })
    {}

    QAccessible::Role role() const override
    {
        return static_cast<const Frame *>(widget())->borderStyle() == Frame::None
                   ? QAccessible::Pane
                   : QAccessible::Grouping;
    }
};

QAccessibleInterface *controlInterface(const QString &className, QObject *object)
{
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
