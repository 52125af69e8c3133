#include "hlink.h"

#include "accessiblecontrols.h"
#include "biditext.h"
#include "messages.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QUrl>

namespace {

// A plain address: a dot-separated local part, "@" and a domain of at least two labels. Nothing
// that a mail program would read as more than an address gets through: no scheme, no query
// ("?subject=", "&cc="), no second address, no blanks or line breaks.
bool isPlainMailAddress(const QString &text)
{
    static const QRegularExpression address(QStringLiteral(
        "\\A[A-Za-z0-9_%+-]+(\\.[A-Za-z0-9_%+-]+)*"
        "@[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)+\\z"));
    return address.match(text).hasMatch();
}

} // namespace

Hlink::Hlink(QWidget *parent) : QWidget(parent)
{
    AccessibleControls::install();
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab and opened with Space or Enter, as links elsewhere on the desktop.
    setFocusPolicy(Qt::TabFocus);
}

bool Hlink::open()
{
    const QUrl url = mailUrl();
    if (!url.isValid())
        return false;
    if (!QDesktopServices::openUrl(url)) {
        // Without a mail program the desktop opens nothing: say so instead of staying silent,
        // from the event loop (not inside the click or the key) and over no other box.
        const QString text =
            QStringLiteral("لم يُفتح العنوان «%1»: لا يوجد برنامج بريد معدّ لفتحه على هذا الحاسوب.")
                .arg(BidiText::isolate(m_linktext));
        Messages::whenNoneOpen(this, [this, text] {
            Messages::tell(window(), window()->windowTitle(), text, QMessageBox::Warning);
        });
        return false;
    }
    emit opened(url);
    return true;
}

void Hlink::setLinktext(const QString &text)
{
    m_linktext = text;
    updateGeometry();
    update();
}

void Hlink::setBackstyle(BackStyle style)
{
    m_backstyle = style;
    update();
}

QUrl Hlink::mailUrl() const
{
    if (!isPlainMailAddress(m_linktext))
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(m_linktext);
    return url;
}

QSize Hlink::sizeHint() const
{
    const QFontMetrics metrics(linkFont());
    return QSize(metrics.horizontalAdvance(m_linktext), metrics.height());
}

void Hlink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_backstyle != Transparent)
        painter.fillRect(rect(), palette().window());

    painter.setLayoutDirection(layoutDirection());
    painter.setFont(linkFont());
    painter.setPen(palette().color(QPalette::Link));
    painter.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, m_linktext);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void Hlink::mousePressEvent(QMouseEvent *event)
{
    // Taking the press makes the release come here too.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void Hlink::mouseReleaseEvent(QMouseEvent *event)
{
    // A click is a press and a release on the link; letting go elsewhere opens nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    open();
}

void Hlink::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        open();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

QFont Hlink::linkFont() const
{
    // A link is always underlined, whatever font it was given.
    QFont linkFont = font();
    linkFont.setUnderline(true);
    return linkFont;
}
